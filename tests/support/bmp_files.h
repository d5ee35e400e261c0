// BMP files as tests write them, and the run-length pictures (8-bit BI_RLE8, 4-bit BI_RLE4)
// with the pixels the system's picture loader gives for them: the same table checks the
// simulated desktop's decoder and, under Wine, the system's own.
#pragma once

#include <cstdint>
#include <vector>

namespace kx::testsupport {

using PictureBytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;

inline void PutLe16(PictureBytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(PictureBytes& b, std::size_t at, std::uint32_t v) {
  PutLe16(b, at, v & 0xFFFF);
  PutLe16(b, at + 2, v >> 16);
}

// A BMP file with a 40-byte info header, the given table (palette or masks) and pixel data
// exactly as given, in file order. The image size field holds the data's length unless
// imageSize says otherwise.
inline PictureBytes BmpFile(std::int32_t width, std::int32_t height, int bitCount,
                            std::uint32_t compression, const PictureBytes& table,
                            const PictureBytes& data, std::int64_t imageSize = -1) {
  PictureBytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 10, static_cast<std::uint32_t>(54 + table.size()));
  PutLe32(b, 14, 40);
  PutLe32(b, 18, static_cast<std::uint32_t>(width));
  PutLe32(b, 22, static_cast<std::uint32_t>(height));
  PutLe16(b, 26, 1);
  PutLe16(b, 28, static_cast<std::uint32_t>(bitCount));
  PutLe32(b, 30, compression);
  PutLe32(b, 34, static_cast<std::uint32_t>(imageSize < 0 ? data.size() : imageSize));
  if (bitCount <= 8) PutLe32(b, 46, static_cast<std::uint32_t>(table.size() / 4));
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), data.begin(), data.end());
  PutLe32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

// The width a BMP file with a 40-byte info header gives.
inline std::int32_t BmpWidth(const PictureBytes& file) {
  return static_cast<std::int32_t>(file[18] | file[19] << 8 | file[20] << 16 |
                                   static_cast<std::uint32_t>(file[21]) << 24);
}

struct PictureCase {
  const char* name;
  PictureBytes file;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, top row first
};

// Run-length pictures the system decodes, with the pixels it gives. Entry 0 of the palette
// is not black, which shows that pixels the data never sets are black, not colour 0. Runs
// past the end of a row are cut and the rest of that row's data is dropped; lines past the
// top end the picture; the runs since the last escape (end of line, end of picture, delta)
// are drawn only when the data reaches one, so data that ends mid-row leaves them unset.
inline std::vector<PictureCase> RunLengthPictures() {
  constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, _ = 0;
  // Indexes: 0 a dark blue-grey, 1 red, 2 green, 3 blue, 4 white.
  // clang-format off
  const PictureBytes palette = {0x30, 0x20, 0x10, 0,  0, 0, 0xFF, 0,  0, 0xFF, 0, 0,
                                0xFF, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0};  // blue, green, red, 0
  // clang-format on
  auto rle8 = [&](int w, int h, const PictureBytes& data, std::int64_t imageSize = -1) {
    return BmpFile(w, h, 8, kBiRle8, palette, data, imageSize);
  };
  auto rle4 = [&](int w, int h, const PictureBytes& data) {
    return BmpFile(w, h, 4, kBiRle4, palette, data);
  };
  return {
      {"RLE8 encoded and absolute runs, end of line, end of picture",
       rle8(4, 3, {2, 1, 2, 2, 0, 0, 0, 3, 3, 1, 2, 0, 0, 0, 1, 4, 0, 1}),
       {W, _, _, _,  //
        B, R, G, _,  //
        R, R, G, G}},
      {"RLE8 delta right and up",
       rle8(4, 3, {1, 1, 0, 2, 2, 1, 1, 3, 0, 1}),
       {_, _, _, _,  //
        _, _, _, B,  //
        R, _, _, _}},
      {"RLE8 delta, then end of line from there",
       rle8(3, 2, {0, 2, 1, 0, 1, 2, 0, 0, 1, 3, 0, 1}),
       {B, _, _,  //
        _, G, _}},
      {"RLE8 run past the row's end is cut, the row's next run dropped",
       rle8(3, 2, {5, 1, 1, 2, 0, 0, 1, 3, 0, 1}),
       {B, _, _,  //
        R, R, R}},
      {"RLE8 absolute run past the row's end",
       rle8(3, 2, {0, 5, 1, 2, 3, 4, 1, 0, 1, 4, 0, 1}),
       {_, _, _,  //
        R, G, B}},
      {"RLE8 cut absolute run, then a cut run",
       rle8(4, 1, {0, 3, 1, 2, 3, 0, 5, 4, 0, 1}),
       {R, G, B, W}},
      {"RLE8 lines past the top", rle8(2, 1, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1}), {R, R}},
      {"RLE8 data ending mid-row",
       rle8(3, 2, {3, 1, 0, 0, 2, 2}),
       {_, _, _,  //
        R, R, R}},
      {"RLE8 absolute run longer than the data", rle8(4, 1, {1, 4, 0, 4, 1, 2}), {_, _, _, _}},
      {"RLE8 absolute run ending the data without its escape",
       rle8(4, 1, {0, 3, 1, 2, 3}),
       {_, _, _, _}},
      {"RLE8 delta cut short still ends the row's runs", rle8(2, 1, {2, 1, 0, 2}), {R, R}},
      {"RLE8 delta right past the row, delta up past the top",
       rle8(3, 2, {1, 1, 0, 2, 9, 0, 1, 2, 0, 2, 0, 5, 1, 3, 0, 1}),
       {_, _, _,  //
        R, _, _}},
      {"RLE8 data beyond the image size is not read",
       rle8(2, 2, {2, 1, 0, 0, 2, 2, 0, 1}, 4),
       {_, _,  //
        R, R}},
      {"RLE8 index past the palette is black", rle8(2, 1, {1, 9, 1, 1, 0, 1}), {_, R}},
      {"RLE4 runs alternate nibbles; absolute runs padded to words",
       rle4(5, 2, {5, 0x12, 0, 0, 0, 5, 0x34, 0x21, 0x40, 0, 0, 1}),
       {B, W, G, R, W,  //
        R, G, R, G, R}},
      {"RLE4 odd absolute run", rle4(3, 1, {0, 3, 0x12, 0x30, 0, 1}), {R, G, B}},
      {"RLE4 run past the row's end",
       rle4(3, 2, {7, 0x13, 0, 0, 2, 0x44, 0, 1}),
       {W, W, _,  //
        R, B, R}},
      {"RLE4 delta",
       rle4(4, 2, {1, 0x11, 0, 2, 2, 1, 2, 0x34, 0, 1}),
       {_, _, _, B,  //
        R, _, _, _}},
      {"RLE4 run from an odd column starts with the high nibble",
       rle4(5, 1, {1, 0x20, 3, 0x13, 0, 1}),
       {G, R, B, R, _}},
      {"RLE4 absolute run from an odd column",
       rle4(5, 1, {1, 0x20, 0, 4, 0x12, 0x34, 0, 1}),
       {G, R, G, B, W}},
  };
}

struct RefusedPicture {
  const char* name;
  PictureBytes file;
};

// Run-length files the system refuses.
inline std::vector<RefusedPicture> RefusedRunLengthPictures() {
  const PictureBytes palette = {0, 0, 0, 0, 0, 0, 0xFF, 0};
  return {
      {"top-down RLE8", BmpFile(2, -2, 8, kBiRle8, palette, {2, 1, 0, 0, 2, 1, 0, 1})},
      {"RLE8 without its image size", BmpFile(2, 1, 8, kBiRle8, palette, {2, 1, 0, 1}, 0)},
      {"RLE8 of 4 bits", BmpFile(2, 1, 4, kBiRle8, palette, {2, 1, 0, 1})},
      {"RLE4 of 8 bits", BmpFile(2, 1, 8, kBiRle4, palette, {2, 0x11, 0, 1})},
  };
}

}  // namespace kx::testsupport
