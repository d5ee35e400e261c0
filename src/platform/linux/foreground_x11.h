// The foreground window on X11: the window manager's _NET_ACTIVE_WINDOW and its _NET_WM_PID.
#pragma once

#include "platform/linux/foreground.h"
#include "platform/linux/x11_display.h"

namespace kx::linux_platform {

class X11Foreground final : public ForegroundSource {
 public:
  explicit X11Foreground(X11Display& display) : display_(display) {}
  std::optional<ForegroundWindow> Current() override;

 private:
  X11Display& display_;
};

}  // namespace kx::linux_platform
