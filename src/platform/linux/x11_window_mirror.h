// Shows the agent's own visible top-level windows (the progress window) on the X display: each
// as an override-redirect X window whose background is the window's picture as the software
// raster renders it, shaped by the window's region (the X shape extension), named by its title
// (so window lists and screenshot tools find it). The server repaints
// it from that picture by itself, so nothing here needs the X event stream; the picture is
// renewed after every message that can change it.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <string>

#include "platform/linux/x11_display.h"
#include "platform/local/local_window_system.h"
#include "platform/sim/sim_graphics.h"

namespace kx::linux_platform {

class X11WindowMirror {
 public:
  // shown: whether a window is one of the agent's own that a person should see (not a stand-in
  // for another program's).
  X11WindowMirror(X11Display& display, local::LocalWindowSystem& windows,
                  sim::SimGraphics& graphics, std::function<bool(HWND)> shown);
  ~X11WindowMirror();
  X11WindowMirror(const X11WindowMirror&) = delete;
  X11WindowMirror& operator=(const X11WindowMirror&) = delete;

  // After a window handled a message (the user-interface thread).
  void AfterMessage(const Msg& message);
  // The X window showing a window; XCB_WINDOW_NONE when none does.
  xcb_window_t XWindowOf(HWND window) const;

 private:
  struct Mirror {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_pixmap_t picture = XCB_PIXMAP_NONE;
    RECT rect;
    std::u16string title;
  };

  void Sync(HWND window);
  void Hide(HWND window);
  void Draw(HWND window, Mirror& mirror);

  X11Display& display_;
  local::LocalWindowSystem& windows_;
  sim::SimGraphics& graphics_;
  std::function<bool(HWND)> shown_;
  std::map<HWND, Mirror> mirrors_;
  bool hasShape_ = false;
};

}  // namespace kx::linux_platform
