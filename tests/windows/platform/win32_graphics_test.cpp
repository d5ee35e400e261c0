// GDI through our graphics service: sections, fills, stretching, regions and the picture
// decoder on the shipped skin images.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/graphics_flags.h"
#include "platform/platform.h"
#include "support/bmp_files.h"
#include "win32_test_support.h"

#include <windows.h>

namespace kx::win32::testing {
namespace {

// The skins beside the test program, where the build copies them.
std::u16string SkinPath(std::u16string_view name) {
  // The module path names the test program itself. Erasing everything after the last backslash
  // keeps its folder with the trailing backslash, so "...\bin\test.exe" becomes "...\bin\" and the
  // skin name lands in its skins folder.
  std::u16string path = os::Files().ModulePath();
  path.erase(path.find_last_of(u'\\') + 1);
  return path + u"skins\\" + std::u16string(name);
}

// A 32-bit top-down section selected into a memory device context.
struct Surface {
  // The negative height makes the section top-down, so row y starts at element y * w of bits,
  // which At relies on. Selecting the bitmap into dc makes GDI calls on dc draw into bits, and the
  // bitmap it displaced is kept in old for the destructor.
  Surface(int width, int height) : w(width), h(height) {
    Graphics& g = os::Graphics();
    dc = g.CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biBitCount = 32;
    bitmap = g.CreateDIBSection(dc, header, &bits);
    old = g.SelectObject(dc, bitmap);
  }
  // The original bitmap goes back in first because GDI does not delete a bitmap that is still
  // selected into a device context; the DC is deleted last.
  ~Surface() {
    Graphics& g = os::Graphics();
    g.SelectObject(dc, old);
    g.DeleteObject(bitmap);
    g.DeleteDC(dc);
  }
  // GdiFlush makes batched drawing reach bits before the read. A 32-bit pixel is stored blue,
  // green, red, then a spare byte, so as a little-endian integer it reads 0xXXRRGGBB and the mask
  // keeps 0xRRGGBB. Rows need no padding at 32 bits, so y * w + x is exact.
  std::uint32_t At(int x, int y) const {
    ::GdiFlush();
    return static_cast<const std::uint32_t*>(bits)[y * w + x] & 0xFFFFFF;
  }
  int w;
  int h;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HBITMAP old = nullptr;
  // Points into the section's pixels; it belongs to bitmap and is valid only while bitmap lives.
  void* bits = nullptr;
};

// Lays out an RGNDATA block byte by byte for ExtCreateRegion. It starts with a 32-byte header
// (size, type, count, rectangle bytes, then a zero bounding rectangle), followed by 16 bytes per
// rectangle, so one rectangle gives 48 bytes.
std::vector<BYTE> RegionData(const std::vector<RECT>& rects) {
  std::vector<BYTE> data;
  // Appends v least significant byte first, the layout of the system's 32-bit fields, so 16
  // becomes 10 00 00 00.
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      data.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put(RGNDATAHEADER_SIZE);
  put(RDH_RECTANGLES);
  put(static_cast<std::uint32_t>(rects.size()));
  put(static_cast<std::uint32_t>(rects.size() * 16));
  for (int i = 0; i < 4; ++i)
    put(0);  // bounding rectangle: the system works it out
  for (const RECT& r : rects) {
    put(static_cast<std::uint32_t>(r.left));
    put(static_cast<std::uint32_t>(r.top));
    put(static_cast<std::uint32_t>(r.right));
    put(static_cast<std::uint32_t>(r.bottom));
  }
  return data;
}

TEST(Win32Graphics, SectionsFillAndStretchPixelForPixel) {
  Graphics& g = os::Graphics();
  Surface source(2, 1);
  ASSERT_NE(source.bitmap, nullptr);
  ASSERT_NE(source.bits, nullptr);
  BITMAP info;
  ASSERT_TRUE(g.GetBitmapInfo(source.bitmap, &info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmBits, source.bits);

  // Two one-pixel fills give the source distinct left and right colours, so stretching and reading
  // back can tell them apart.
  ASSERT_TRUE(g.FillSolidRect(source.dc, RECT{0, 0, 1, 1}, Rgb(255, 85, 0)));
  ASSERT_TRUE(g.FillSolidRect(source.dc, RECT{1, 0, 2, 1}, Rgb(0, 0, 255)));
  EXPECT_EQ(source.At(0, 0), 0xFF5500u);  // stored blue, green, red: read as 0xRRGGBB
  EXPECT_EQ(source.At(1, 0), 0x0000FFu);

  Surface target(4, 1);
  // Stretching 2 pixels to 4 doubles each one. Target pixels 0 and 1 come from source pixel 0, and
  // 2 and 3 come from source pixel 1, so the middle pair checks where the split falls.
  ASSERT_TRUE(g.StretchBlt(target.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(target.At(1, 0), 0xFF5500u);
  EXPECT_EQ(target.At(2, 0), 0x0000FFu);
  // A raster operation other than SRCCOPY is expected to report failure here.
  EXPECT_FALSE(g.BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 0x00EE0086));  // SRCPAINT

  BITMAPINFOHEADER wrong;
  wrong.biWidth = 4;
  wrong.biHeight = 4;
  wrong.biBitCount = 24;
  void* bits = nullptr;
  // A bottom-up 24-bit header is expected to give no section, and a bitmap of zero width gives no
  // bitmap.
  EXPECT_EQ(g.CreateDIBSection(source.dc, wrong, &bits), nullptr);
  EXPECT_EQ(g.CreateCompatibleBitmap(source.dc, 0, 5), nullptr);
}

TEST(Win32Graphics, RegionsFromRectangleData) {
  Graphics& g = os::Graphics();
  // a covers 0..10 by 0..10, and b has one rectangle to its right and one below, leaving a gap
  // from x 10 to 20.
  HRGN a = g.ExtCreateRegion(RegionData({RECT{0, 0, 10, 10}}));
  HRGN b = g.ExtCreateRegion(RegionData({RECT{20, 0, 30, 10}, RECT{0, 20, 5, 25}}));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Joining them in place into a leaves several rectangles, which GDI reports as COMPLEXREGION.
  // Point (25, 5) lies in b's first rectangle and (15, 5) lies in the gap.
  EXPECT_EQ(g.CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
  // The unqualified HRGN here is the framework's type, so the handle is cast to the system's type
  // before PtInRegion is called directly.
  EXPECT_TRUE(::PtInRegion(reinterpret_cast<::HRGN>(a), 25, 5));
  EXPECT_FALSE(::PtInRegion(reinterpret_cast<::HRGN>(a), 15, 5));
  EXPECT_TRUE(g.DeleteObject(a));
  EXPECT_TRUE(g.DeleteObject(b));

  std::vector<BYTE> shortData = RegionData({RECT{0, 0, 1, 1}});
  // Cutting the last byte leaves fewer rectangle bytes than the header declares, so the block must
  // be refused. A changed first byte of the header-size field must be refused too.
  shortData.resize(shortData.size() - 1);
  EXPECT_EQ(g.ExtCreateRegion(shortData), nullptr);
  std::vector<BYTE> badHeader = RegionData({RECT{0, 0, 1, 1}});
  badHeader[0] = 31;
  EXPECT_EQ(g.ExtCreateRegion(badHeader), nullptr);
}

TEST(Win32Graphics, TheDecoderReadsTheShippedSkins) {
  Graphics& g = os::Graphics();
  // Each shipped skin, the bitmap mask and both JPEG states, must decode to the same 420 by 44
  // size.
  for (std::u16string_view name : {u"updatebar_Mask.bmp", u"updatebar_n.jpg", u"updatebar_o.jpg"}) {
    std::optional<std::vector<std::uint8_t>> bytes = os::Files().ReadAll(SkinPath(name));
    ASSERT_TRUE(bytes.has_value());
    HBITMAP picture = g.DecodePicture(*bytes);
    ASSERT_NE(picture, nullptr);
    BITMAP info;
    ASSERT_TRUE(g.GetBitmapInfo(picture, &info));
    EXPECT_EQ(info.bmWidth, 420);
    EXPECT_EQ(info.bmHeight, 44);
    EXPECT_TRUE(g.DeleteObject(picture));  // the caller owns it
  }
  const std::vector<BYTE> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
  // Bytes that are no picture, and no bytes at all, give a null bitmap.
  EXPECT_EQ(g.DecodePicture(junk), nullptr);
  EXPECT_EQ(g.DecodePicture({}), nullptr);
}

// The same run-length pictures as the simulated desktop's decoder is checked with: the system
// gives the reference pixels.
TEST(Win32Graphics, TheDecoderReadsRunLengthPictures) {
  Graphics& g = os::Graphics();
  // Each decoded picture is copied into a 32-bit top-down Surface, whose pixels read as 0xRRGGBB
  // in row order like the reference pixels, whatever format the decoder produced.
  for (const testsupport::PictureCase& c : testsupport::RunLengthPictures()) {
    SCOPED_TRACE(c.name);
    HBITMAP picture = g.DecodePicture(c.file);
    ASSERT_NE(picture, nullptr);
    BITMAP info;
    ASSERT_TRUE(g.GetBitmapInfo(picture, &info));
    ASSERT_EQ(info.bmWidth, testsupport::BmpWidth(c.file));
    Surface copy(info.bmWidth, info.bmHeight);
    // A scratch DC holds the picture as the blit source. It is deselected and the DC deleted
    // before the picture, the same order as Surface's destructor.
    HDC dc = g.CreateCompatibleDC(nullptr);
    HBITMAP old = g.SelectObject(dc, picture);
    EXPECT_TRUE(g.BitBlt(copy.dc, 0, 0, copy.w, copy.h, dc, 0, 0, SRCCOPY));
    g.SelectObject(dc, old);
    g.DeleteDC(dc);
    EXPECT_TRUE(g.DeleteObject(picture));
    // Rows are read top to bottom and left to right, the order c.pixels is compared in.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < copy.h; ++y) {
      for (int x = 0; x < copy.w; ++x)
        pixels.push_back(copy.At(x, y));
    }
    EXPECT_EQ(pixels, c.pixels);
  }
  // These files must be refused; each case's name goes into the failure message.
  for (const testsupport::RefusedPicture& c : testsupport::RefusedRunLengthPictures()) {
    EXPECT_EQ(g.DecodePicture(c.file), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace kx::win32::testing
