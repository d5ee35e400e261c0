/*
 * Builds a complete PNG in memory. The pixels become scanlines, each prefixed by filter byte 0 and
 * holding RGBA bytes. zlib compresses them at its best level into a single IDAT chunk, placed
 * between the signature and IHDR and before IEND. Each chunk is a big-endian length, the type, the
 * data, and a CRC over the type and data.
 */
#include "picture/png_file.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kx::picture {

namespace {

// Big-endian, as PNG requires: 0x12345678 is written as bytes 12 34 56 78.
void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

// The CRC covers the type and the data but not the length, so both are joined before checksumming.
void Chunk(std::string& out, const char type[5], const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                              static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string EncodePng(const sim::Pixels& picture) {
  if (picture.Empty()) return {};
  // Rows with filter byte 0, then RGBA from 0xAARRGGBB.
  std::vector<std::uint8_t> raw;
  // One filter byte plus 4 bytes per pixel for each row.
  raw.reserve(static_cast<std::size_t>(picture.height) *
              (1 + 4 * static_cast<std::size_t>(picture.width)));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
      raw.push_back(static_cast<std::uint8_t>(p >> 24));
    }
  }
  // compressBound gives the worst-case output size; compress2 writes the real size back into size,
  // which then trims the buffer.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, raw.data(),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  compressed.resize(size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<std::uint32_t>(picture.width));
  Put32(header, static_cast<std::uint32_t>(picture.height));
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", compressed);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace kx::picture
