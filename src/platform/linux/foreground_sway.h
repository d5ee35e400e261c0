// The foreground window on sway (and wlroots compositors that speak its IPC): the focused node
// of the tree that $SWAYSOCK gives, and its process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/foreground.h"

namespace kx::linux_platform {

class SwayForeground final : public ForegroundSource {
 public:
  explicit SwayForeground(std::string socketPath) : socketPath_(std::move(socketPath)) {}
  std::optional<ForegroundWindow> Current() override;

 private:
  std::string socketPath_;
};

// The focused node of a GET_TREE answer; nothing for malformed text or no focus.
std::optional<ForegroundWindow> FocusedNode(std::string_view treeJson);

}  // namespace kx::linux_platform
