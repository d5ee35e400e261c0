// Where the OSD program shows a text: an X window when there is a display, else a desktop
// notification.
#pragma once

#include <cstdint>

#include "protocol/osd_record.h"

namespace kx::linux_osd {

class OsdShower {
 public:
  virtual ~OsdShower() = default;
  // Shows the record's text in its colour and font for its time; a new text starts anew.
  virtual void Show(const protocol::OsdRecord& record) = 0;
  // The X connection's file to wait on (-1: none), and what came on it.
  virtual int EventFd() const { return -1; }
  virtual void TakeEvents() {}
  // Milliseconds until the text is to go (-1: nothing shown), and hiding it when due.
  virtual int MsUntilHide() const { return -1; }
  virtual void HideIfDue() {}
};

}  // namespace kx::linux_osd
