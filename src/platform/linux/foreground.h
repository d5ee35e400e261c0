// Who owns the foreground window: a source asked once per look of the foreground watcher.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::linux_platform {

struct ForegroundWindow {
  std::uint64_t id = 0;  // the window (X) or container (sway); never 0
  int processId = 0;     // 0 when the window names none
};

class ForegroundSource {
 public:
  virtual ~ForegroundSource() = default;
  // The window in front now; nothing when none is.
  virtual std::optional<ForegroundWindow> Current() = 0;
};

}  // namespace kx::linux_platform
