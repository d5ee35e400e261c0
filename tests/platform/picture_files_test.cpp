/*
 * Tests the simulated picture codecs. DecodeBmp is run on plain, palette, bit-field and run-length
 * layouts and on damaged or oversized files. The tests also cover a round trip through the 24-bit
 * BMP encoder, decoding of libjpeg output, and PNG writing and reading with alpha. Pixels are
 * 0xRRGGBB values with alpha in the top byte. BmpFile builds each file from its width, signed
 * height, bit count, compression, palette bytes and pixel bytes.
 */
#include "platform/sim/picture_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sim/temp_folder.h"
#include "support/bmp_files.h"

namespace kx::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::BmpFile;
using testsupport::PutLe16;
using testsupport::PutLe32;

// One decode case: a name for the trace, the file's bytes and the pixels expected from them.
struct BmpCase {
  const char* name;
  Bytes file;
  // Expected pixels, top row first.
  std::vector<std::uint32_t> pixels;
};

// Full-intensity colours written as 0xRRGGBB, with the alpha byte left at zero.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(DecodeBmp, ReadsEveryLayoutItAccepts) {
  // Pixel bytes are stored blue, green, red, so 00 00 FF is red, and a negative height means
  // top-down rows. Palette entries are four bytes in the same order: in the 8-bit case entry 0 is
  // blue and entry 1 is red, so indices 1,0,1 give red, blue, red. In the 1-bit case the bits 101
  // pick white, black, white. The 16-bit case uses masks 0xF800, 0x07E0 and 0x001F, so 0xF800 is
  // full red and 0x001F full blue, each widened to 0xFF.
  const std::vector<BmpCase> cases = {
      // 24 bits, bottom-up: each 6-byte row padded to 8. The file's first row is the bottom.
      {"24-bit bottom-up",
       BmpFile(2, 2, 24, 0, {},
               {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,    // bottom: red, white
                0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0}),  // top: blue, green
       {kBlue, kGreen, kRed, kWhite}},
      {"32-bit top-down, fourth byte ignored",
       BmpFile(2, -2, 32, 0, {},
               {0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x00, 0x00, 0x00,    // top: red, blue
                0x00, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0x12}),  // bottom: green, near-white
       {kRed, kBlue, kGreen, 0xFFFFFE}},
      {"8-bit palette",
       BmpFile(3, 1, 8, 0, {0xFF, 0, 0, 0, 0, 0, 0xFF, 0}, {1, 0, 1, 0}),
       {kRed, kBlue, kRed}},
      {"1-bit palette, bits from the left",
       BmpFile(3, 1, 1, 0, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0b10100000, 0, 0, 0}),
       {kWhite, 0, kWhite}},
      {"16-bit 5-6-5 bit fields",
       BmpFile(2, 1, 16, 3, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
               {0x00, 0xF8, 0x1F, 0x00}),
       {kRed, kBlue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Pixels> p = DecodeBmp(c.file);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->data, c.pixels);
  }
}

TEST(DecodeBmp, RefusesWhatItCannotReadSafely) {
  // A valid 2x2 24-bit file: two rows of 6 bytes, each padded to 8, so 16 data bytes.
  Bytes good = BmpFile(2, 2, 24, 0, {}, Bytes(16, 0));
  Bytes truncated(good.begin(), good.end() - 1);
  // The header claims 100000x100000 pixels, but only 16 bytes of data follow.
  Bytes hugeClaim = BmpFile(100000, 100000, 24, 0, {}, Bytes(16, 0));
  Bytes paletteBeyondEnd = BmpFile(1, 1, 8, 0, {}, {});
  // Offset 46 is the header's count of colours used.
  PutLe32(paletteBeyondEnd, 46, 200);  // 200 colours announced, none there
  Bytes twoPlanes = good;
  // Offset 26 is the plane count, which must be 1.
  PutLe16(twoPlanes, 26, 2);
  Bytes shortHeader = good;
  // Offset 14 is the info header's size; 20 is shorter than the 40-byte header the fields above
  // occupy.
  PutLe32(shortHeader, 14, 20);
  // INT32_MIN cannot be negated within an int32, so it can't serve as the height of a top-down
  // picture.
  Bytes minHeight = BmpFile(1, INT32_MIN, 24, 0, {}, Bytes(4, 0));

  for (const Bytes* bad :
       {&truncated, &hugeClaim, &paletteBeyondEnd, &twoPlanes, &shortHeader, &minHeight}) {
    EXPECT_FALSE(DecodeBmp(*bad).has_value());
  }
  // A bare signature and an empty buffer are refused as well.
  EXPECT_FALSE(DecodeBmp(Bytes{'B', 'M'}).has_value());
  EXPECT_FALSE(DecodeBmp(Bytes{}).has_value());
  EXPECT_TRUE(DecodeBmp(good).has_value());
}

TEST(DecodeBmp, RunLengthPicturesGiveTheSystemsPixels) {
  // Each run-length file comes with the pixels the system gives for it, and the decoded width must
  // match the header's.
  for (const testsupport::PictureCase& c : testsupport::RunLengthPictures()) {
    SCOPED_TRACE(c.name);
    std::optional<Pixels> p = DecodeBmp(c.file);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->width, testsupport::BmpWidth(c.file));
    EXPECT_EQ(p->data, c.pixels);
  }
}

TEST(DecodeBmp, RefusesRunLengthFilesTheSystemRefuses) {
  for (const testsupport::RefusedPicture& c : testsupport::RefusedRunLengthPictures()) {
    EXPECT_FALSE(DecodeBmp(c.file).has_value()) << c.name;
  }
  // The data must be in the file (the system would read past its end).
  const Bytes palette = {0, 0, 0, 0, 0, 0, 0xFF, 0};
  // RLE8 data: a run of two pixels of palette index 1 (red), then the escape 0,1 that ends the
  // picture.
  const Bytes data = {2, 1, 0, 1};
  EXPECT_TRUE(DecodeBmp(BmpFile(2, 1, 8, testsupport::kBiRle8, palette, data, 4)).has_value());
  EXPECT_FALSE(DecodeBmp(BmpFile(2, 1, 8, testsupport::kBiRle8, palette, data, 5)).has_value());
  // Offset 10 holds the pixel data offset. Moving it to three bytes before the end leaves less
  // than the four data bytes.
  Bytes offsetPastEnd = BmpFile(2, 1, 8, testsupport::kBiRle8, palette, data);
  PutLe32(offsetPastEnd, 10, static_cast<std::uint32_t>(offsetPastEnd.size() - 3));
  EXPECT_FALSE(DecodeBmp(offsetPastEnd).has_value());
}

TEST(PictureFiles, OurBmpEncoderRoundTrips) {
  // A 3x2 picture mixing pure colours, black, white and one arbitrary value; every channel must
  // come back exactly.
  Pixels picture(3, 2);
  picture.data = {kRed, kGreen, kBlue, kWhite, 0x123456, 0};
  std::optional<Pixels> back = DecodeBmp(EncodeBmp24(picture));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->data, picture.data);
}

// True when each of the three low bytes of a and b differs by at most tolerance; the alpha byte is
// not compared.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

TEST(DecodeJpeg, DecodesWhatLibjpegEncodedAndRefusesDamage) {
  // Two flat halves, so JPEG's lossy blocks stay close to each colour at samples well inside
  // either half (x of 4 and 28).
  Pixels picture(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x)
      picture.At(x, y) = x < 16 ? 0x2060C0 : 0xE0A020;
  }
  Bytes jpeg = EncodeJpeg(picture, 95);
  ASSERT_FALSE(jpeg.empty());
  std::optional<Pixels> back = DecodeJpeg(jpeg);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 32);
  EXPECT_EQ(back->height, 16);
  EXPECT_TRUE(Near(back->At(4, 8), 0x2060C0, 8)) << std::hex << back->At(4, 8);
  EXPECT_TRUE(Near(back->At(28, 8), 0xE0A020, 8)) << std::hex << back->At(28, 8);
  // Decoded JPEG pixels carry no alpha bits.
  EXPECT_EQ(back->At(4, 8) & kAlphaMask, 0u);

  // A 40-byte prefix of the file, a start marker followed by junk, and a BMP file must all be
  // refused.
  EXPECT_FALSE(DecodeJpeg(Bytes(jpeg.begin(), jpeg.begin() + 40)).has_value());
  EXPECT_FALSE(DecodeJpeg(Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01}).has_value());
  EXPECT_FALSE(DecodeJpeg(EncodeBmp24(picture)).has_value());
}

TEST(PictureFiles, PngKeepsColourAndAlpha) {
  TempFolder folder;
  Pixels picture(2, 2);
  // Alpha sits in the top byte: opaque red, fully transparent black, a half-transparent colour and
  // opaque white.
  picture.data = {0xFFFF0000, 0x00000000, 0x80123456, 0xFFFFFFFF};
  const auto path = folder.Path() / "shot.png";
  ASSERT_TRUE(WritePng(picture, path));
  std::optional<Pixels> back = ReadPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(AlphaOf(back->At(1, 0)), 0);
  EXPECT_EQ(back->At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(AlphaOf(back->At(0, 1)), 0x80);
  // An empty picture cannot be written, and a missing file reads as nothing.
  EXPECT_FALSE(WritePng(Pixels(), folder.Path() / "empty.png"));
  EXPECT_FALSE(ReadPng(folder.Path() / "missing.png").has_value());
}

}  // namespace
}  // namespace kx::sim
