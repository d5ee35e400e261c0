// The backend's one connection to the X server, when there is a display: the foreground
// window, the keyboard repeat delay, the screen size and the progress window use it, all on the
// agent's thread.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kx::linux_platform {

class X11Display {
 public:
  // Connects to $DISPLAY; null without a display or when the server refuses.
  static std::unique_ptr<X11Display> Open();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  xcb_connection_t* Connection() const { return connection_; }
  xcb_screen_t* Screen() const { return screen_; }
  xcb_window_t Root() const { return screen_->root; }
  // An atom by name, created when missing (XCB_ATOM_NONE when the server fails).
  xcb_atom_t Atom(const std::string& name);
  // A 32-bit property of one item (a window or a cardinal); nothing when it is not set.
  std::optional<std::uint32_t> CardinalProperty(xcb_window_t window, xcb_atom_t property,
                                                xcb_atom_t type);

 private:
  X11Display(xcb_connection_t* connection, xcb_screen_t* screen)
      : connection_(connection), screen_(screen) {}

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace kx::linux_platform
