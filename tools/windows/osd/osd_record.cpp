/*
 * Turns the agent's copy-data record into what OSD.exe shows, cutting the text and the face name,
 * and derives the display time, font height and colour with defaults for 0 and clamped ranges.
 */
#include "osd_record.h"

#include <algorithm>
#include <string>

namespace kx::osd {

namespace {

constexpr std::uint32_t kDefaultDisplayMs = 1500;
constexpr std::uint32_t kMinDisplayMs = 100;
constexpr std::uint32_t kMaxDisplayMs = 60000;
constexpr int kDefaultFontHeight = 40;
constexpr std::size_t kMaxCharacters = 255;
constexpr std::size_t kMaxFaceCharacters = 31;  // LF_FACESIZE - 1

}  // namespace

std::optional<protocol::OsdRecord> DecodeOsdRecord(std::uintptr_t copyDataId,
                                                   std::span<const std::uint8_t> bytes) {
  // Any nonzero copy-data id is rejected before the bytes are read.
  if (copyDataId != 0) return std::nullopt;
  std::optional<protocol::OsdRecord> record = protocol::ReadOsdRecord(bytes);
  if (!record) return std::nullopt;
  // The cut strings are copied back into the record's own storage.
  record->text = std::u16string(protocol::CutOsdText(record->text, kMaxCharacters));
  record->fontFace = std::u16string(protocol::CutOsdText(record->fontFace, kMaxFaceCharacters));
  return record;
}

std::uint32_t DisplayMs(const protocol::OsdRecord& record) {
  // For example, 50 becomes 100 and 90000 becomes 60000.
  return record.param2 == 0 ? kDefaultDisplayMs
                            : std::clamp(record.param2, kMinDisplayMs, kMaxDisplayMs);
}

int FontHeight(const protocol::OsdRecord& record) {
  // For example, 300 becomes 200 and 3 becomes 8.
  return record.param5 == 0 ? kDefaultFontHeight
                            : static_cast<int>(std::clamp<std::uint32_t>(record.param5, 8, 200));
}

std::uint32_t TextColour(const protocol::OsdRecord& record) {
  // For example, 0xFF00FF00 gives 0x0000FF00.
  return record.colour & 0x00FFFFFF;
}

}  // namespace kx::osd
