/*
 * Reads the root window's _NET_ACTIVE_WINDOW, then that window's _NET_WM_PID, on each call; no
 * active window gives nothing, and a missing pid gives 0.
 */
#include "platform/linux/foreground_x11.h"

namespace kx::linux_platform {

std::optional<ForegroundWindow> X11Foreground::Current() {
  const auto active = display_.CardinalProperty(
      display_.Root(), display_.Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (!active || *active == XCB_WINDOW_NONE) return std::nullopt;
  const auto pid =
      display_.CardinalProperty(*active, display_.Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
  return ForegroundWindow{*active, pid ? static_cast<int>(*pid) : 0};
}

}  // namespace kx::linux_platform
