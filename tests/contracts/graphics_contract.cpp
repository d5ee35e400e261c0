// The graphics' contract: compatible bitmaps and sections, which device context a bitmap lives
// in, blits, regions from rectangle data and as a window's shape, painting with its erase, the
// picture decoder on the shipped skins and the run-length pictures, and text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "contracts/contract_backend.h"
#include "harness/recording_window.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/graphics_flags.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "support/bmp_files.h"

namespace kx::contracts {
namespace {

using harness::RecordingWindow;

// These colours are in 0xRRGGBB, the form Surface::At gives, and kGrey matches the fill Rgb(0x11,
// 0x11, 0x11) used below.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kGrey = 0x111111;

// A 32-bit top-down section selected into a memory device context; pixels read and written as
// 0xRRGGBB.
class Surface {
 public:
  // The negative height makes the section top-down, so row y starts at word y * width in bits_;
  // the section is selected into a memory device context of its own for drawing.
  Surface(ContractBackend& backend, int width, int height)
      : backend_(backend), width_(width), height_(height) {
    Graphics& g = os::Graphics();
    dc_ = g.CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biBitCount = 32;
    bitmap_ = g.CreateDIBSection(dc_, header, &bits_);
    old_ = g.SelectObject(dc_, bitmap_);
  }
  // Putting back the bitmap the context held first frees the section from it, so the section can
  // be deleted before the context.
  ~Surface() {
    Graphics& g = os::Graphics();
    g.SelectObject(dc_, old_);
    g.DeleteObject(bitmap_);
    g.DeleteDC(dc_);
  }
  // Copies are forbidden, because two copies would delete the same section and context twice.
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC Dc() const { return dc_; }
  // Flushing first makes drawing done through the device context visible in memory, and the top
  // byte is masked off, so 0xFF123456 reads as 0x123456.
  std::uint32_t At(int x, int y) const {
    backend_.FlushGraphics();
    return Word(x, y) & 0xFFFFFF;
  }
  // Flushing first puts drawing that is still pending into memory before this word is set.
  void Set(int x, int y, std::uint32_t pixel) {
    backend_.FlushGraphics();
    Word(x, y) = pixel;
  }
  // The pixels go row by row from the top with x running fastest, so a 3x2 surface gives (0,0),
  // (1,0), (2,0), (0,1), and so on.
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x)
        out.push_back(At(x, y));
    }
    return out;
  }

 private:
  // There is no bounds check, so callers keep x within 0..width-1 and y within 0..height-1.
  std::uint32_t& Word(int x, int y) const {
    return static_cast<std::uint32_t*>(bits_)[y * width_ + x];
  }

  ContractBackend& backend_;
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
  void* bits_ = nullptr;
};

// The pixels of a bitmap, copied into a section.
std::vector<std::uint32_t> PixelsOf(ContractBackend& backend, HBITMAP bitmap, int width,
                                    int height) {
  // The bitmap is selected into a temporary context and copied whole into a section, because only
  // a section's memory is read directly here; the context gets its own bitmap back before it is
  // deleted.
  Graphics& g = os::Graphics();
  Surface copy(backend, width, height);
  HDC dc = g.CreateCompatibleDC(nullptr);
  HBITMAP old = g.SelectObject(dc, bitmap);
  EXPECT_TRUE(g.BitBlt(copy.Dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY));
  g.SelectObject(dc, old);
  g.DeleteDC(dc);
  return copy.Pixels();
}

// Region data: a 32-byte header and 16 bytes per rectangle, little-endian; the header's fields
// as given, so tests can spoil them.
std::vector<BYTE> RegionData(const std::vector<RECT>& rects, DWORD headerSize = RGNDATAHEADER_SIZE,
                             DWORD type = RDH_RECTANGLES, std::size_t extraCount = 0) {
  // The header holds size, type, count and byte size, then the four fields of the bounding
  // rectangle, which makes 32 bytes. The count includes extraCount, so a test can claim more
  // rectangles than follow; two rectangles give 64 bytes in all.
  std::vector<BYTE> data;
  // Writes v low byte first, so 0x20 becomes 20 00 00 00.
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      data.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put(headerSize);
  put(type);
  put(static_cast<std::uint32_t>(rects.size() + extraCount));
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

// Whether the region holds exactly the points of these rectangles, within a frame around them.
void ExpectRegionIs(ContractBackend& backend, HRGN region, const std::vector<RECT>& rects) {
  // The frame runs from -1 to 11 on both axes, so the rectangles must lie within 0..11 for the
  // points around them to be checked. A point must be held exactly when some rectangle holds it,
  // with right and bottom edges excluded.
  for (int y = -1; y < 12; ++y) {
    for (int x = -1; x < 12; ++x) {
      const bool inside = std::any_of(rects.begin(), rects.end(), [&](const RECT& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      });
      EXPECT_EQ(backend.RegionContains(region, POINT{x, y}), inside) << x << "," << y;
    }
  }
}

// Bitmaps, regions and device contexts are back to what they were, where the backend counts.
class GraphicsCountsKept {
 public:
  // The counts are taken when the object is built, and Expect compares against them when it is
  // called.
  explicit GraphicsCountsKept(ContractBackend& backend)
      : backend_(backend), before_(backend.LiveGraphics()) {}
  // moreObjects allows for objects a test leaves alive on purpose, such as a region that a live
  // window owns; device contexts must always return to their count.
  void Expect(std::size_t moreObjects = 0) const {
    const std::optional<GraphicsCounts> now = backend_.LiveGraphics();
    if (!before_ || !now) return;  // the backend keeps no count
    EXPECT_EQ(now->objects, before_->objects + moreObjects);
    EXPECT_EQ(now->dcs, before_->dcs);
  }

 private:
  ContractBackend& backend_;
  std::optional<GraphicsCounts> before_;
};

TEST_P(GraphicsContract, CompatibleBitmapsTakeTheFormatOfTheirDeviceContext) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  // The screen's context gives colour bitmaps, while a fresh memory context starts out holding a
  // monochrome bitmap, so bitmaps made compatible with it are monochrome.
  HDC screen = g.GetDC(nullptr);
  HBITMAP colour = g.CreateCompatibleBitmap(screen, 2, 1);
  HDC fresh = g.CreateCompatibleDC(screen);
  HBITMAP mono = g.CreateCompatibleBitmap(fresh, 3, 1);  // the classic pitfall
  BITMAP info;
  ASSERT_TRUE(g.GetBitmapInfo(colour, &info));
  EXPECT_GT(info.bmBitsPixel, 1);
  ASSERT_TRUE(g.GetBitmapInfo(mono, &info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmBits, nullptr);

  // A fill on a monochrome bitmap takes the nearer of white and black.
  g.SelectObject(fresh, mono);
  // The three fills are pure white, white one step off in blue, and dark red, which give white,
  // white and black.
  g.FillSolidRect(fresh, RECT{0, 0, 1, 1}, Rgb(255, 255, 255));
  g.FillSolidRect(fresh, RECT{1, 0, 2, 1}, Rgb(255, 255, 254));
  g.FillSolidRect(fresh, RECT{2, 0, 3, 1}, Rgb(128, 0, 0));
  {
    Surface copy(Backend(), 3, 1);
    EXPECT_TRUE(g.BitBlt(copy.Dc(), 0, 0, 3, 1, fresh, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.Pixels(), (std::vector<std::uint32_t>{kWhite, kWhite, 0}));
  }
  // With a colour bitmap selected, the memory device context makes colour bitmaps.
  HBITMAP other = g.CreateCompatibleBitmap(screen, 1, 1);
  g.SelectObject(fresh, other);
  HBITMAP colourToo = g.CreateCompatibleBitmap(fresh, 1, 1);
  ASSERT_TRUE(g.GetBitmapInfo(colourToo, &info));
  EXPECT_GT(info.bmBitsPixel, 1);

  // A zero width gives no bitmap.
  EXPECT_EQ(g.CreateCompatibleBitmap(screen, 0, 5), nullptr);
  EXPECT_TRUE(g.FillSolidRect(screen, RECT{0, 0, 1, 1}, 0));  // the screen takes a fill
  g.ReleaseDC(nullptr, screen);
  EXPECT_TRUE(g.DeleteDC(fresh));  // which lets go of the bitmap selected into it
  for (HBITMAP b : {colour, mono, other, colourToo})
    EXPECT_TRUE(g.DeleteObject(b));
  counts.Expect();
}

TEST_P(GraphicsContract, SectionsKeepTheirRowsInMemoryOrderAndTheirPixelsAsBlueGreenRed) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  // Height 2 is bottom-up and -2 is top-down, each row 3 pixels of 4 bytes, which is 12 bytes.
  for (LONG height : {2, -2}) {
    SCOPED_TRACE(height);
    BITMAPINFOHEADER header;
    header.biWidth = 3;
    header.biHeight = height;
    header.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = g.CreateDIBSection(nullptr, header, &bits);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC dc = g.CreateCompatibleDC(nullptr);
    HBITMAP stock = g.SelectObject(dc, section);
    ASSERT_TRUE(g.FillSolidRect(dc, RECT{0, 0, 3, 1}, Rgb(255, 0, 0)));  // the top row
    ASSERT_TRUE(g.FillSolidRect(dc, RECT{0, 1, 1, 2}, Rgb(255, 85, 0)));
    ASSERT_TRUE(g.FillSolidRect(dc, RECT{1, 1, 2, 2}, Rgb(0, 0, 255)));
    Backend().FlushGraphics();
    // Bottom-up sections keep the top row last in memory; each pixel is blue, green, red, 0.
    const auto* bytes = static_cast<const std::uint8_t*>(bits);
    // With height 2 the top row starts at byte 12 and the second row at byte 0; with -2 it is the
    // other way round.
    const std::size_t topRow = height > 0 ? 12 : 0;
    const std::size_t otherRow = height > 0 ? 0 : 12;
    // Filled with Rgb(255, 0, 0), red lands in byte 2 and blue in byte 0.
    EXPECT_EQ(bytes[topRow + 2], 0xFF);
    EXPECT_EQ(bytes[topRow + 0], 0x00);
    std::uint32_t words[2];
    std::memcpy(words, bytes + otherRow, sizeof words);
    EXPECT_EQ(words[0] & 0xFFFFFF, 0xFF5500u);  // read as a number: 0xRRGGBB
    EXPECT_EQ(words[1] & 0xFFFFFF, 0x0000FFu);
    BITMAP info;
    ASSERT_TRUE(g.GetBitmapInfo(section, &info));
    EXPECT_EQ(info.bmBits, bits);
    EXPECT_EQ(info.bmWidth, 3);
    // bmHeight reports 2 for either orientation.
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);
    g.SelectObject(dc, stock);
    g.DeleteDC(dc);
    EXPECT_TRUE(g.DeleteObject(section));
  }
  // A 24-bit section is refused here, and the out pointer, which is set beforehand to a non-null
  // address, must be cleared.
  BITMAPINFOHEADER wrong;
  wrong.biWidth = 1;
  wrong.biHeight = 1;
  wrong.biBitCount = 24;
  void* bits = &wrong;
  EXPECT_EQ(g.CreateDIBSection(nullptr, wrong, &bits), nullptr);
  EXPECT_EQ(bits, nullptr);
  counts.Expect();
}

TEST_P(GraphicsContract, BitBltCopiesOnlyWhereBothSidesHavePixels) {
  Surface from(Backend(), 4, 2);
  // The source pixels are numbered 1 to 8 row by row: row 0 is 1 2 3 4 and row 1 is 5 6 7 8.
  for (int i = 0; i < 8; ++i)
    from.Set(i % 4, i / 4, static_cast<std::uint32_t>(i + 1));
  Surface to(Backend(), 3, 3);
  ASSERT_TRUE(os::Graphics().FillSolidRect(to.Dc(), RECT{0, 0, 3, 3}, Rgb(0x11, 0x11, 0x11)));

  // The copy is 3x3, from source (2,0) to destination (1,1). The source has only columns 2..3 in
  // rows 0..1, and the destination has only columns 1..2 in rows 1..2. So just the block 3 4 / 7 8
  // lands, and the rest stays grey.
  ASSERT_TRUE(os::Graphics().BitBlt(to.Dc(), 1, 1, 3, 3, from.Dc(), 2, 0, SRCCOPY));
  EXPECT_EQ(to.Pixels(), (std::vector<std::uint32_t>{kGrey, kGrey, kGrey,  //
                                                     kGrey, 3, 4,          //
                                                     kGrey, 7, 8}));
  // Any raster operation other than SRCCOPY makes the copy fail.
  EXPECT_FALSE(
      os::Graphics().BitBlt(to.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, 0x00EE0086));  // SRCPAINT
}

TEST_P(GraphicsContract, StretchBltPicksTheNearestPixelAndMirrors) {
  Surface from(Backend(), 2, 1);
  from.Set(0, 0, kRed);
  from.Set(1, 0, kBlue);
  Surface to(Backend(), 4, 2);
  // Stretching 2x1 to 4x2 gives each destination pixel the nearest source pixel, so each colour
  // fills two columns in both rows.
  ASSERT_TRUE(os::Graphics().StretchBlt(to.Dc(), 0, 0, 4, 2, from.Dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(to.Pixels(),
            (std::vector<std::uint32_t>{kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}));
  // A negative width counts back from the pixel after x: x 3, width -4 is pixels 3 down to 0.
  ASSERT_TRUE(os::Graphics().StretchBlt(to.Dc(), 3, 0, -4, 1, from.Dc(), 0, 0, 2, 1, SRCCOPY));
  // Only row 0 was drawn, now mirrored, and row 1 keeps the earlier result.
  EXPECT_EQ(to.Pixels(),
            (std::vector<std::uint32_t>{kBlue, kBlue, kRed, kRed, kRed, kRed, kBlue, kBlue}));
  EXPECT_FALSE(os::Graphics().StretchBlt(to.Dc(), 0, 0, 4, 2, from.Dc(), 0, 0, 2, 1, 0x00EE0086));
}

TEST_P(GraphicsContract, ABitmapLivesInOneDeviceContextAndGoesOnceDeselected) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  HDC screen = g.GetDC(nullptr);
  HBITMAP bitmap = g.CreateCompatibleBitmap(screen, 1, 1);
  HBITMAP other = g.CreateCompatibleBitmap(screen, 1, 1);
  HDC first = g.CreateCompatibleDC(nullptr);
  HDC second = g.CreateCompatibleDC(nullptr);
  // The first selection returns the context's own bitmap, stock, which must be put back before the
  // context goes.
  HBITMAP stock = g.SelectObject(first, bitmap);
  EXPECT_NE(stock, nullptr);
  // While the bitmap is selected in first, both second and the screen's context refuse it.
  EXPECT_EQ(g.SelectObject(second, bitmap), nullptr);
  EXPECT_EQ(g.SelectObject(screen, bitmap), nullptr);  // a window's device context takes none
  g.ReleaseDC(nullptr, screen);

  // Deleting it while it is selected lets it go when it is deselected.
  EXPECT_TRUE(g.DeleteObject(bitmap));
  BITMAP info;
  // The deleted bitmap still answers while selected. Deselecting it frees it, and after that both
  // selecting it and deleting it again fail.
  EXPECT_TRUE(g.GetBitmapInfo(bitmap, &info));
  EXPECT_EQ(g.SelectObject(first, stock), bitmap);
  EXPECT_EQ(g.SelectObject(second, bitmap), nullptr);
  EXPECT_FALSE(g.DeleteObject(bitmap));

  // Deselected, a bitmap is free to go elsewhere; deleting the device context releases it too.
  EXPECT_EQ(g.SelectObject(first, other), stock);
  EXPECT_EQ(g.SelectObject(first, stock), other);
  EXPECT_EQ(g.SelectObject(second, other), stock);
  // Deleting second while other is selected releases other, so deleting other then succeeds.
  EXPECT_TRUE(g.DeleteDC(second));
  EXPECT_TRUE(g.DeleteObject(other));
  EXPECT_TRUE(g.DeleteDC(first));
  counts.Expect();
}

TEST_P(GraphicsContract, RegionsComeFromWellFormedRectangleDataOnly) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  const std::vector<RECT> two = {{0, 0, 4, 2}, {2, 1, 6, 3}};
  // Dropping the last byte leaves the second rectangle incomplete.
  std::vector<BYTE> shortData = RegionData(two);
  shortData.pop_back();
  // These are refused: 31 bytes, which is shorter than a header; header sizes of 40 and 31 instead
  // of 32; type 2 instead of RDH_RECTANGLES; a count of 3 with data for only 2; and the truncated
  // data.
  EXPECT_EQ(g.ExtCreateRegion(std::vector<BYTE>(31, 0)), nullptr);
  EXPECT_EQ(g.ExtCreateRegion(RegionData(two, 40)), nullptr);
  EXPECT_EQ(g.ExtCreateRegion(RegionData(two, 31)), nullptr);
  EXPECT_EQ(g.ExtCreateRegion(RegionData(two, 32, 2)), nullptr);
  EXPECT_EQ(g.ExtCreateRegion(RegionData(two, 32, 1, 1)), nullptr);  // count past the data
  EXPECT_EQ(g.ExtCreateRegion(shortData), nullptr);

  // Zero rectangles make a valid, empty region.
  HRGN empty = g.ExtCreateRegion(RegionData({}));
  ASSERT_NE(empty, nullptr);
  ExpectRegionIs(Backend(), empty, {});
  HRGN shape = g.ExtCreateRegion(RegionData(two));
  ASSERT_NE(shape, nullptr);
  // OR gives the two overlapping rectangles, which do not form one rectangle, so the result is
  // COMPLEXREGION.
  EXPECT_EQ(g.CombineRgn(empty, empty, shape, RGN_OR), COMPLEXREGION);
  ExpectRegionIs(Backend(), empty, two);
  // OR needs a second region, so a null one is an error, while COPY uses only the first.
  EXPECT_EQ(g.CombineRgn(empty, shape, nullptr, RGN_OR), REGION_ERROR);
  EXPECT_EQ(g.CombineRgn(empty, shape, nullptr, RGN_COPY), COMPLEXREGION);
  EXPECT_TRUE(g.DeleteObject(empty));
  EXPECT_TRUE(g.DeleteObject(shape));

  // b holds two rectangles apart from a, so (25,5) falls in b's first rectangle and (15,5) in the
  // gap between a and b.
  HRGN a = g.ExtCreateRegion(RegionData({RECT{0, 0, 10, 10}}));
  HRGN b = g.ExtCreateRegion(RegionData({RECT{20, 0, 30, 10}, RECT{0, 20, 5, 25}}));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g.CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(Backend().RegionContains(a, POINT{25, 5}));
  EXPECT_FALSE(Backend().RegionContains(a, POINT{15, 5}));
  EXPECT_TRUE(g.DeleteObject(a));
  EXPECT_TRUE(g.DeleteObject(b));
  counts.Expect();
}

// A shown top-level window at rect.
void Place(RecordingWindow& window, const RECT& rect) {
  // An ASSERT in a void helper returns only from Place, so the calling test goes on after a
  // failure here.
  ASSERT_TRUE(window.Open(u"Kx Drawn"));
  os::Windows().SetWindowPos(window.Handle(), nullptr, rect.left, rect.top, rect.Width(),
                             rect.Height(), SWP_NOZORDER);
  os::Windows().Show(window.Handle(), SW_SHOW);
}

TEST_P(GraphicsContract, AWindowRegionBelongsToTheWindowUntilItGoes) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  auto window = std::make_unique<RecordingWindow>();
  Place(*window, RECT{0, 0, 8, 8});
  // Dispatching what is ready lets the first paint happen before the region is set.
  Backend().DispatchReady();
  HRGN first = g.ExtCreateRegion(RegionData({{0, 0, 4, 4}}));
  HRGN second = g.ExtCreateRegion(RegionData({{1, 1, 2, 2}}));
  // A refused region stays the caller's. An accepted one belongs to the window, so deleting it,
  // overwriting it or setting it again all fail.
  EXPECT_EQ(g.SetWindowRgn(nullptr, first, true), 0);  // refused: still the caller's
  ASSERT_EQ(g.SetWindowRgn(window->Handle(), first, true), 1);
  // A shape within the window shows nothing it hid: there is nothing new to paint.
  EXPECT_FALSE(os::Windows().TakeInvalidArea(window->Handle(), nullptr, nullptr));
  EXPECT_FALSE(g.DeleteObject(first));
  EXPECT_EQ(g.CombineRgn(first, second, nullptr, RGN_COPY), REGION_ERROR);
  EXPECT_EQ(g.SetWindowRgn(window->Handle(), first, false), 0);  // owned already

  // Setting second frees first. The window's one region counts as an extra object until the window
  // is destroyed, which frees it too.
  ASSERT_EQ(g.SetWindowRgn(window->Handle(), second, false), 1);  // the first one is freed
  EXPECT_EQ(Backend().WindowRegion(window->Handle()), (std::vector<RECT>{{1, 1, 2, 2}}));
  counts.Expect(1);
  window.reset();
  counts.Expect();
}

TEST_P(GraphicsContract, BeginPaintErasesThroughTheWindowAndClipsToTheInvalidArea) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  // With 0, the window leaves the erase undone and paint.fErase is 1; with 1, it reports the erase
  // as done and fErase is 0.
  for (LRESULT erasedByWindow : {0, 1}) {
    SCOPED_TRACE(erasedByWindow);
    RecordingWindow window;
    window.SetHandler([&](UINT message, WPARAM, LPARAM, bool* handled) {
      *handled = message == WM_ERASEBKGND;
      return *handled ? erasedByWindow : 0;
    });
    Place(window, RECT{0, 0, 6, 6});
    Backend().DispatchReady();
    // Taking the invalid area clears what showing the window left, so only the dirty rectangle is
    // pending.
    os::Windows().TakeInvalidArea(window.Handle(), nullptr, nullptr);
    window.ClearReceived();
    const RECT dirty{2, 2, 4, 5};
    os::Windows().Invalidate(window.Handle(), &dirty, true);

    PAINTSTRUCT paint;
    HDC dc = g.BeginPaint(window.Handle(), &paint);
    ASSERT_NE(dc, nullptr);
    const auto erases = window.ReceivedOf(WM_ERASEBKGND);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0].wParam, reinterpret_cast<WPARAM>(dc));
    EXPECT_EQ(paint.fErase, erasedByWindow == 0 ? 1 : 0);
    EXPECT_EQ(paint.rcPaint, dirty);
    // The fill covers the whole client area, but drawing is clipped to rcPaint.
    g.FillSolidRect(dc, RECT{0, 0, 6, 6}, Rgb(255, 0, 0));
    EXPECT_TRUE(g.EndPaint(window.Handle(), paint));
    // EndPaint validated the area, so nothing is left to paint.
    EXPECT_FALSE(os::Windows().TakeInvalidArea(window.Handle(), nullptr, nullptr));

    // Only the invalid area was painted.
    const HWND h = window.Handle();
    // (2,2) and (3,4) lie inside {2,2,4,5} and must be red, while (1,2) and (2,5) lie outside and
    // must keep the same background that is not red.
    if (const std::optional<std::uint32_t> background = Backend().WindowPixel(h, POINT{1, 2})) {
      EXPECT_EQ(Backend().WindowPixel(h, POINT{2, 2}), kRed);
      EXPECT_EQ(Backend().WindowPixel(h, POINT{3, 4}), kRed);
      EXPECT_NE(*background, kRed);
      EXPECT_EQ(Backend().WindowPixel(h, POINT{2, 5}), background);
    }
  }
  counts.Expect();
}

// The skins beside the agent.
std::u16string SkinPath(ContractBackend& backend, std::u16string_view name) {
  // The folder and the name are joined with one backslash, as in the form SkinFolder's comment
  // gives.
  return backend.SkinFolder() + u"\\" + std::u16string(name);
}

TEST_P(GraphicsContract, DecodedPicturesAreColourBitmapsTheCallerOwns) {
  Graphics& g = os::Graphics();
  const GraphicsCountsKept counts(Backend());
  struct Case {
    std::vector<std::uint8_t> file;
    LONG width;
    LONG height;
  };
  // A 5x3 picture of 24 bits is built in memory; its pixel data is 3 rows of 16 bytes, 5 pixels of
  // 3 bytes padded to a multiple of four.
  std::vector<Case> cases = {
      {testsupport::BmpFile(5, 3, 24, 0, {}, std::vector<std::uint8_t>(3 * 16, 0x80)), 5, 3}};
  for (std::u16string_view name : {u"updatebar_Mask.bmp", u"updatebar_n.jpg", u"updatebar_o.jpg"}) {
    std::optional<std::vector<std::uint8_t>> bytes = os::Files().ReadAll(SkinPath(Backend(), name));
    ASSERT_TRUE(bytes.has_value());
    // Each shipped skin decodes to 420 x 44.
    cases.push_back({*bytes, 420, 44});
  }
  for (const Case& c : cases) {
    HBITMAP picture = g.DecodePicture(c.file);
    ASSERT_NE(picture, nullptr);
    BITMAP info;
    ASSERT_TRUE(g.GetBitmapInfo(picture, &info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    // Whatever the source depth, the decoded bitmap has 32 bits per pixel.
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_TRUE(g.DeleteObject(picture));  // the caller owns it
  }
  // Text that is not a picture, a GIF signature alone, and no bytes at all each give no bitmap.
  const std::vector<BYTE> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
  EXPECT_EQ(g.DecodePicture(junk), nullptr);
  EXPECT_EQ(g.DecodePicture(std::vector<BYTE>{'G', 'I', 'F', '8', '9', 'a'}), nullptr);
  EXPECT_EQ(g.DecodePicture({}), nullptr);
  counts.Expect();
}

// The same run-length pictures as the simulated desktop's decoder is checked with, and the
// pixels the system gives for them.
TEST_P(GraphicsContract, TheDecoderReadsRunLengthPictures) {
  Graphics& g = os::Graphics();
  // For each case, the decoded pixels are read from the top through PixelsOf and compared with the
  // pixels listed for it.
  for (const testsupport::PictureCase& c : testsupport::RunLengthPictures()) {
    SCOPED_TRACE(c.name);
    HBITMAP picture = g.DecodePicture(c.file);
    ASSERT_NE(picture, nullptr);
    BITMAP info;
    ASSERT_TRUE(g.GetBitmapInfo(picture, &info));
    ASSERT_EQ(info.bmWidth, testsupport::BmpWidth(c.file));
    EXPECT_EQ(PixelsOf(Backend(), picture, info.bmWidth, info.bmHeight), c.pixels);
    EXPECT_TRUE(g.DeleteObject(picture));
  }
  // Each picture the decoder must refuse gives no bitmap and is reported by its name.
  for (const testsupport::RefusedPicture& c : testsupport::RefusedRunLengthPictures()) {
    EXPECT_EQ(g.DecodePicture(c.file), nullptr) << c.name;
  }
}

TEST_P(GraphicsContract, TextDrawsInTheBackgroundModeAndGivesItsHeight) {
  Graphics& g = os::Graphics();
  Surface surface(Backend(), 10, 10);
  // A fresh context starts opaque; SetBkMode returns the mode before the call, so the second call
  // returns transparent.
  EXPECT_EQ(g.SetBkMode(surface.Dc(), BKMODE_TRANSPARENT), BKMODE_OPAQUE);
  EXPECT_EQ(g.SetBkMode(surface.Dc(), BKMODE_TRANSPARENT), BKMODE_TRANSPARENT);
  RECT rect{1, 2, 9, 8};
  // The result is the height of the drawn text, which is above 0 for a single line.
  EXPECT_GT(g.DrawFormattedText(surface.Dc(), u"Hi", &rect, DT_CENTER | DT_SINGLELINE), 0);
  EXPECT_GT(g.DrawFormattedText(surface.Dc(), u"", &rect, 0), 0);  // an empty text takes a line
}

}  // namespace
}  // namespace kx::contracts
