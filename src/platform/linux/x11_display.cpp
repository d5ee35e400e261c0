/*
 * Opens the X connection named by $DISPLAY and selects its screen, then serves atoms through a
 * per-connection cache and reads single 32-bit window properties. Open retries only the socket
 * error, with at most five connects 100 ms apart, and disconnects on every failed path before
 * returning null.
 */
#include "platform/linux/x11_display.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kx::linux_platform {

std::unique_ptr<X11Display> X11Display::Open() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = nullptr;
  // A server busy with other clients connecting (a session starting) can refuse a connection
  // for a moment: the socket's error is tried again a few times; any other error is final.
  for (int attempt = 0;; ++attempt) {
    connection = xcb_connect(display, &screenNumber);
    const int error = xcb_connection_has_error(connection);
    if (error == 0) break;
    xcb_disconnect(connection);
    // attempt runs from 0 to 4, so at most five connects are made, and the sleep only follows a
    // failure that will be tried again.
    if (error != XCB_CONN_ERROR || attempt == 4) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps the roots iterator screenNumber times; a screen number past the last screen leaves rem
  // at zero, which the check below turns into null.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i)
    xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11Display>(new X11Display(connection, it.data));
}

X11Display::~X11Display() {
  xcb_disconnect(connection_);
}

xcb_atom_t X11Display::Atom(const std::string& name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  // Only atoms the server returned are cached, so a failed lookup goes to the server again on the
  // next call.
  if (atom != XCB_ATOM_NONE) atoms_[name] = atom;
  return atom;
}

std::optional<std::uint32_t> X11Display::CardinalProperty(xcb_window_t window, xcb_atom_t property,
                                                          xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1), nullptr);
  std::optional<std::uint32_t> value;
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    std::uint32_t v = 0;
    std::memcpy(&v, xcb_get_property_value(reply), sizeof v);
    value = v;
  }
  std::free(reply);
  return value;
}

}  // namespace kx::linux_platform
