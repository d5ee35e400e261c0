// What the agent sends the OSD program for a mode change: the text, the fixed numbers and the
// font the OSD program is always given, and the text colour of each OSD_Color setting. The
// record's layout is the protocol's (protocol/osd_record.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/types.h"
#include "protocol/osd_record.h"

namespace kx::core {

inline constexpr std::uint32_t kOsdParam1 = 0;
inline constexpr std::uint32_t kOsdParam2 = 1500;
inline constexpr std::uint32_t kOsdParam3 = 0;
inline constexpr std::uint32_t kOsdParam5 = 40;
inline constexpr std::u16string_view kOsdFontFace = u"Arial";

// The text colour for the setting OSD_Color: 1 orange, 2 green, anything else red.
COLORREF OsdColour(int osdColorSetting);

// The record's bytes for a text (cut to its field, never inside a surrogate pair) in a colour.
protocol::OsdRecordBytes BuildOsdRequest(std::u16string_view text, COLORREF colour);

}  // namespace kx::core
