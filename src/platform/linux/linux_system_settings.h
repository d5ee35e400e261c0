// System parameters on Linux: the keyboard repeat delay through the X server's keyboard
// extension (XKB) and the screen's size, when there is a display. Without one nothing can be
// set and the screen has no size.
#pragma once

#include "platform/linux/x11_display.h"
#include "platform/system_settings.h"

namespace kx::linux_platform {

// The repeat delay in milliseconds that the system's steps 0-3 stand for.
constexpr std::uint16_t RepeatDelayMs(UINT step) {
  return static_cast<std::uint16_t>(250 * (step + 1));
}

class LinuxSystemSettings final : public SystemSettings {
 public:
  // display: null without a display.
  explicit LinuxSystemSettings(X11Display* display);

  bool SetKeyboardDelay(UINT delay) override;
  bool GetKeyboardDelay(UINT* delay) const override;
  int GetSystemMetrics(int index) const override;

 private:
  bool UseXkb() const;

  X11Display* display_;
  mutable int xkb_ = -1;  // -1: not asked yet, 0: the server lacks it, 1: in use
};

}  // namespace kx::linux_platform
