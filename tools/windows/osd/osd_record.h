// How the OSD program reads the agent's record (protocol/osd_record.h): the copy-data id must
// be 0 and the size the record's; the text keeps at most 255 characters and the face the
// system's longest (31); a time or height of 0 takes the program's default, others are held
// within what it can show.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/osd_record.h"

namespace kx::osd {

inline constexpr std::size_t kRecordSize = protocol::kOsdRecordBytes;

// The record as the program shows it; nothing when the copy-data id or the size is wrong.
std::optional<protocol::OsdRecord> DecodeOsdRecord(std::uintptr_t copyDataId,
                                                   std::span<const std::uint8_t> bytes);
// How long the text stays (param2): 100 to 60000 ms, 1500 for 0.
std::uint32_t DisplayMs(const protocol::OsdRecord& record);
// The character height in pixels (param5): 8 to 200, 40 for 0.
int FontHeight(const protocol::OsdRecord& record);
// The text colour: the COLORREF without its top byte.
std::uint32_t TextColour(const protocol::OsdRecord& record);

}  // namespace kx::osd
