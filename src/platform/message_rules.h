// What the system's window manager knows about the standard messages below WM_USER, shared by
// every backend so they refuse and drop the same messages.
#pragma once

#include "platform/windows_h_order.h"

#include "platform/types.h"

namespace kx {

// A system message whose parameters carry a pointer (WM_SETTEXT, WM_COPYDATA, the list and
// combo box string messages ...). The system refuses to post these: a pointer means nothing in
// another process, and not after the sender went on either. WM_DEVICECHANGE carries one only
// for the events with bit 0x8000 set.
bool IsPointerMessage(UINT message, WPARAM wParam);

// A message that only the system itself may deliver, as part of a window's creation or end or
// of the message loop's end: WM_CREATE, WM_NCCREATE, WM_NCDESTROY and WM_QUIT. A copy of one
// taken from a queue was posted by somebody and is dropped unread.
bool IsLifecycleMessage(UINT message);

}  // namespace kx
