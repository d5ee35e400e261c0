// The OSD on X11: an override-redirect window, top-most, shaped to the text's pixels and with an
// empty input shape (clicks go through to the windows below), centred on the screen, drawn with
// cairo in the record's colour, font and height.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>

#include "osd_shower.h"
#include "platform/linux/x11_display.h"

namespace kx::linux_osd {

class X11Osd final : public OsdShower {
 public:
  // Null without a display.
  static std::unique_ptr<X11Osd> Open();
  ~X11Osd() override;

  void Show(const protocol::OsdRecord& record) override;
  int EventFd() const override;
  void TakeEvents() override;
  int MsUntilHide() const override;
  void HideIfDue() override;

  // The window (for tests and tools looking at the screen).
  xcb_window_t Window() const { return window_; }

 private:
  explicit X11Osd(std::unique_ptr<linux_platform::X11Display> display);
  void Draw();

  std::unique_ptr<linux_platform::X11Display> display_;
  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  std::optional<protocol::OsdRecord> shown_;
  std::chrono::steady_clock::time_point hideAt_;
};

}  // namespace kx::linux_osd
