/*
 * Reads and sets the keyboard repeat delay through the XKB controls of the core keyboard, and
 * reports the screen size from the X display. UseXkb asks the server for the extension once and
 * caches the answer in xkb_. Both delay methods need that answer, and every reply xcb allocates
 * here is freed by its caller.
 */
#include "platform/linux/linux_system_settings.h"

// The keyboard extension's header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

#include "platform/messages.h"

namespace kx::linux_platform {

namespace {

// The delays the interface accepts run from 0 to kSteps - 1.
constexpr UINT kSteps = 4;

xcb_xkb_get_controls_reply_t* Controls(xcb_connection_t* connection) {
  return xcb_xkb_get_controls_reply(
      connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
}

}  // namespace

LinuxSystemSettings::LinuxSystemSettings(X11Display* display) : display_(display) {}

bool LinuxSystemSettings::UseXkb() const {
  if (display_ == nullptr) return false;
  if (xkb_ < 0) {
    xcb_connection_t* c = display_->Connection();
    xcb_xkb_use_extension_reply_t* reply = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    // A missing reply counts as the server lacking the extension and is not asked again.
    xkb_ = reply != nullptr && reply->supported ? 1 : 0;
    std::free(reply);
  }
  return xkb_ == 1;
}

bool LinuxSystemSettings::SetKeyboardDelay(UINT delay) {
  if (delay >= kSteps || !UseXkb()) return false;
  xcb_connection_t* c = display_->Connection();
  // The current controls are read first so that the set request can send them back unchanged.
  xcb_xkb_get_controls_reply_t* now = Controls(c);
  if (now == nullptr) return false;
  // Only the repeat delay changes; the rate and every other control stay.
  xcb_void_cookie_t cookie = xcb_xkb_set_controls_checked(
      c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, now->mouseKeysDfltBtn, now->groupsWrap,
      now->accessXOption, 0, 0, XCB_XKB_BOOL_CTRL_REPEAT_KEYS, RepeatDelayMs(delay),
      now->repeatInterval, now->slowKeysDelay, now->debounceDelay, now->mouseKeysDelay,
      now->mouseKeysInterval, now->mouseKeysTimeToMax, now->mouseKeysMaxSpeed, now->mouseKeysCurve,
      now->accessXTimeout, now->accessXTimeoutMask, now->accessXTimeoutValues,
      now->accessXTimeoutOptionsMask, now->accessXTimeoutOptionsValues, now->perKeyRepeat);
  // The reply's fields were passed to the request by value, so it can be freed before the check.
  std::free(now);
  // The checked request lets xcb_request_check wait for the server's answer; an error means the
  // delay was refused.
  xcb_generic_error_t* error = xcb_request_check(c, cookie);
  const bool ok = error == nullptr;
  std::free(error);
  return ok;
}

bool LinuxSystemSettings::GetKeyboardDelay(UINT* delay) const {
  if (delay == nullptr || !UseXkb()) return false;
  xcb_xkb_get_controls_reply_t* now = Controls(display_->Connection());
  if (now == nullptr) return false;
  // The nearest step; delays beyond the last count as it.
  const UINT step = (now->repeatDelay + 125) / 250;
  *delay = step == 0 ? 0 : step - 1 < kSteps ? step - 1 : kSteps - 1;
  std::free(now);
  return true;
}

int LinuxSystemSettings::GetSystemMetrics(int index) const {
  if (display_ == nullptr) return 0;
  if (index == SM_CXSCREEN) return display_->Screen()->width_in_pixels;
  if (index == SM_CYSCREEN) return display_->Screen()->height_in_pixels;
  return 0;
}

}  // namespace kx::linux_platform
