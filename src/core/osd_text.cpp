/*
 * Turns a mode-change text and the OSD_Color setting into what the OSD program receives: OsdColour
 * picks the colour, and BuildOsdRequest fills the record with it, the fixed numbers and font, then
 * encodes it.
 */
#include "core/osd_text.h"

#include <string>

namespace kx::core {

COLORREF OsdColour(int osdColorSetting) {
  switch (osdColorSetting) {
    case 1:
      return Rgb(255, 85, 0);
    case 2:
      return Rgb(0, 255, 0);
    // Setting 0, negative or unknown values all give red.
    default:
      return Rgb(255, 0, 0);
  }
}

protocol::OsdRecordBytes BuildOsdRequest(std::u16string_view text, COLORREF colour) {
  protocol::OsdRecord record;
  record.text = std::u16string(text);
  record.param1 = kOsdParam1;
  record.param2 = kOsdParam2;
  record.param3 = kOsdParam3;
  record.colour = colour;
  record.param5 = kOsdParam5;
  record.fontFace = std::u16string(kOsdFontFace);
  return protocol::EncodeOsdRecord(record);
}

}  // namespace kx::core
