/*
 * Converts an OsdRecord to and from its fixed 1044-byte little-endian layout, field by field at
 * the header's offsets. Encoding starts from a zero-filled array and writes the texts as
 * CutOsdText cuts them, so every byte left unwritten, terminators included, stays zero.
 */
#include "protocol/osd_record.h"

namespace kx::protocol {

namespace {

std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

std::u16string TextAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  std::u16string text;
  // Only whole units are read: an odd trailing byte is ignored, and the first zero unit ends the
  // text.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[offset + i] | (bytes[offset + i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

void PutU32(OsdRecordBytes& record, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// UTF-16LE with its terminator.
void PutText(OsdRecordBytes& record, std::size_t offset, std::u16string_view text) {
  // At most 255 units, or 510 bytes, so the field's last unit stays zero as the terminator.
  text = CutOsdText(text, kOsdMaxTextChars);
  for (std::size_t i = 0; i < text.size(); ++i) {
    record[offset + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    record[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
}

}  // namespace

std::u16string_view CutOsdText(std::u16string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars) return text;
  std::size_t length = maxChars;
  // With maxChars 255 and a high surrogate as unit 254, only 254 units are kept, so the pair is
  // dropped whole.
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  return text.substr(0, length);
}

OsdRecordBytes EncodeOsdRecord(const OsdRecord& record) {
  OsdRecordBytes bytes{};
  PutText(bytes, kOsdTextOffset, record.text);
  PutU32(bytes, kOsdParam1Offset, record.param1);
  PutU32(bytes, kOsdParam2Offset, record.param2);
  PutU32(bytes, kOsdParam3Offset, record.param3);
  PutU32(bytes, kOsdColourOffset, record.colour);
  PutU32(bytes, kOsdParam5Offset, record.param5);
  PutText(bytes, kOsdFontOffset, record.fontFace);
  return bytes;
}

std::optional<OsdRecord> ReadOsdRecord(std::span<const std::uint8_t> bytes) {
  // This size check is what keeps every offset read below in range.
  if (bytes.size() != kOsdRecordBytes) return std::nullopt;
  OsdRecord record;
  record.text = TextAt(bytes, kOsdTextOffset, kOsdTextBytes);
  record.param1 = U32At(bytes, kOsdParam1Offset);
  record.param2 = U32At(bytes, kOsdParam2Offset);
  record.param3 = U32At(bytes, kOsdParam3Offset);
  record.colour = U32At(bytes, kOsdColourOffset);
  record.param5 = U32At(bytes, kOsdParam5Offset);
  record.fontFace = TextAt(bytes, kOsdFontOffset, kOsdFontBytes);
  return record;
}

}  // namespace kx::protocol
