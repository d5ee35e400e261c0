/*
 * Checks what only the simulated desktop keeps beyond the graphics contract: RenderWindow
 * composites a window, its visible children and its window region into one Pixels picture,
 * Screenshot writes that same picture as a PNG, and TextDraws records each DrawFormattedText call.
 * The fixture makes bitmaps by encoding a picture as a 24-bit BMP and decoding it, places windows
 * through the desktop's window system, and paints them through a device context taken with GetDC
 * and handed back with ReleaseDC.
 */
#include "platform/sim/sim_graphics.h"

#include <gtest/gtest.h>

#include "harness/recording_window.h"
#include "platform/graphics_flags.h"
#include "platform/messages.h"
#include "platform/sim/desktop.h"
#include "platform/sim/picture_files.h"
#include "platform/sim/temp_folder.h"

namespace kx::sim {

using harness::RecordingWindow;
namespace {

// Pixels are 0xRRGGBB, red in the high byte; rendered pixels add kAlphaMask on top of these
// values.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Splits a 0xRRGGBB pixel into its channels and rebuilds it as a COLORREF, which is what
// FillSolidRect takes.
COLORREF ColorrefOf(std::uint32_t pixel) {
  return Rgb(RedOf(pixel), GreenOf(pixel), BlueOf(pixel));
}

// The graphics' contract is in tests/contracts/; here what only the simulated desktop keeps: a
// picture of every window and a record of the text drawn.
class SimGraphicsTest : public ::testing::Test {
 protected:
  // A colour bitmap holding the picture, made through the picture decoder.
  HBITMAP BitmapOf(const Pixels& picture) { return g_.DecodePicture(EncodeBmp24(picture)); }
  HBITMAP Filled(int width, int height, std::uint32_t pixel) {
    return BitmapOf(Pixels(width, height, pixel));
  }
  // A memory device context with the bitmap selected; DeleteDC releases it again.
  HDC Holding(HBITMAP bitmap) {
    // The bitmap must be selected into the memory context before drawing; otherwise the text draws
    // would not be tied to this bitmap.
    HDC dc = g_.CreateCompatibleDC(nullptr);
    g_.SelectObject(dc, bitmap);
    return dc;
  }
  // A shown top-level window (or child) at rect.
  void Place(RecordingWindow& window, const RECT& rect, HWND parent = nullptr,
             bool visible = true) {
    // A failed Open ends the calling test here, because ASSERT_TRUE in a void helper returns from
    // the helper only; the remaining steps would otherwise act on an invalid handle.
    ASSERT_TRUE(window.Open(u"w", u"", parent));
    // SWP_NOZORDER moves and sizes the window without reordering it. For a child, the rectangle is
    // taken relative to its parent, so {1, 1, 3, 3} sits one pixel inside the parent.
    desktop_.Windows().SetWindowPos(window.Handle(), nullptr, rect.left, rect.top, rect.Width(),
                                    rect.Height(), SWP_NOZORDER);
    // With visible false the window stays hidden, which lets a test check that hidden children are
    // left out of the render.
    if (visible) desktop_.Windows().Show(window.Handle(), SW_SHOW);
  }
  void Paint(HWND window, const RECT& rect, std::uint32_t pixel) {
    HDC dc = g_.GetDC(window);
    g_.FillSolidRect(dc, rect, ColorrefOf(pixel));
    g_.ReleaseDC(window, dc);
  }

  TempFolder folder_;
  Desktop desktop_{DesktopOptions{folder_.Path()}};
  SimGraphics& g_ = desktop_.Graphics();
};

// Region data: a 32-byte header and 16 bytes per rectangle, little-endian.
std::vector<BYTE> RegionData(const std::vector<RECT>& rects, DWORD headerSize = 32, DWORD type = 1,
                             std::size_t extraCount = 0) {
  // The buffer is sized from the rectangles actually given, so extraCount only inflates the count
  // field; with one rectangle the buffer is 32 + 16 = 48 bytes.
  std::vector<BYTE> data(32 + 16 * rects.size(), 0);
  // Writes v least significant byte first; for example, 48 is stored as 30 00 00 00.
  auto put = [&](std::size_t at, std::int32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      data[at + i] = static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  // The header size field is at offset 0, the type at 4 and the rectangle count at 8; bytes 12 to
  // 31 stay zero.
  put(0, static_cast<std::int32_t>(headerSize));
  put(4, static_cast<std::int32_t>(type));
  put(8, static_cast<std::int32_t>(rects.size() + extraCount));
  // Rectangle i starts at 32 + 16 * i, with left, top, right and bottom four bytes apart.
  for (std::size_t i = 0; i < rects.size(); ++i) {
    put(32 + 16 * i, rects[i].left);
    put(36 + 16 * i, rects[i].top);
    put(40 + 16 * i, rects[i].right);
    put(44 + 16 * i, rects[i].bottom);
  }
  return data;
}

TEST_F(SimGraphicsTest, RenderShowsVisibleChildrenOnTopAndCutsTheRegionAway) {
  RecordingWindow parent, shownChild, hiddenChild;
  Place(parent, RECT{100, 50, 106, 54});
  Place(shownChild, RECT{1, 1, 3, 3}, parent.Handle());
  Place(hiddenChild, RECT{3, 1, 5, 3}, parent.Handle(), false);
  // The parent is filled blue first; the children's own paint then shows on top of it only where
  // they are visible.
  Paint(parent.Handle(), RECT{0, 0, 6, 4}, kBlue);
  Paint(shownChild.Handle(), RECT{0, 0, 2, 2}, kRed);
  Paint(hiddenChild.Handle(), RECT{0, 0, 2, 2}, kGreen);
  // The region {0, 0, 5, 4} leaves out column 5 of the 6-pixel-wide parent.
  g_.SetWindowRgn(parent.Handle(), g_.ExtCreateRegion(RegionData({{0, 0, 5, 4}})), false);

  const Pixels shot = g_.RenderWindow(parent.Handle());
  ASSERT_EQ(shot.width, 6);
  ASSERT_EQ(shot.height, 4);
  EXPECT_EQ(shot.At(0, 0), kAlphaMask | kBlue);
  // The shown child starts at parent pixel (1, 1), so its 2×2 red fill covers parent pixels 1 to 2
  // in both directions, which includes (2, 2).
  EXPECT_EQ(shot.At(2, 2), kAlphaMask | kRed);
  EXPECT_EQ(shot.At(3, 1), kAlphaMask | kBlue);  // the hidden child does not show
  EXPECT_EQ(AlphaOf(shot.At(5, 0)), 0);          // outside the region

  const auto png = folder_.Path() / "shot.png";
  ASSERT_TRUE(g_.Screenshot(parent.Handle(), png));
  // The PNG must hold exactly the pixels of RenderWindow, alpha included.
  EXPECT_EQ(ReadPng(png)->data, shot.data);
}

TEST_F(SimGraphicsTest, TextIsRecordedWithItsTargetRectangleFormatAndMode) {
  HBITMAP bitmap = Filled(10, 10, kWhite);
  HDC dc = Holding(bitmap);
  g_.SetBkMode(dc, BKMODE_TRANSPARENT);
  RECT rect{1, 2, 9, 8};
  // The returned height is kLineHeight for both calls, the empty text included.
  EXPECT_EQ(g_.DrawFormattedText(dc, u"Hi", &rect, DT_CENTER | DT_SINGLELINE),
            SimGraphics::kLineHeight);
  // Empty text is still recorded, which is why two draws are expected.
  EXPECT_EQ(g_.DrawFormattedText(dc, u"", &rect, 0), SimGraphics::kLineHeight);
  const auto draws = g_.TextDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].text, u"Hi");
  EXPECT_EQ(draws[0].bitmap, bitmap);
  EXPECT_EQ(draws[0].rect, rect);
  EXPECT_EQ(draws[0].format, DT_CENTER | DT_SINGLELINE);
  EXPECT_EQ(draws[0].bkMode, BKMODE_TRANSPARENT);
}

}  // namespace
}  // namespace kx::sim
