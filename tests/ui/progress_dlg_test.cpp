/*
 * Tests CProgressDlg, a popup made from template IDD_PROGRESS that hosts a CDMarker with range
 * 0..100 and takes its size, shape and pictures from skin files. WriteSkins must lay down the
 * mask, the empty bar and the full bar before Create, since Create reads them. ShowAsTheAgentDoes
 * then repeats the main window's steps: centring, raising, renaming and showing. The tests read
 * back the window region, the rendered pixels with their alpha, the bar's surface and the graphics
 * object counts. They check how each skin size, and each missing or broken file, changes the
 * result.
 */
#include "ui/progress_dlg.h"

#include <algorithm>

#include "harness/recording_window.h"
#include "platform/graphics_flags.h"
#include "platform/messages.h"
#include "ui/resources.h"
#include "ui/skin_image.h"
#include "ui_fixture.h"

namespace kx::ui {
namespace {

using sim::AlphaOf;
using sim::Pixels;

constexpr std::uint32_t kEmpty = 0x303848;
constexpr std::uint32_t kFull = 0x30C060;

class ProgressDlgTest : public testing::UiTest {
 protected:
  void SetUp() override { ASSERT_TRUE(main_.Open(u"Kestrix_Hid")); }

  // Skin files of these sizes: a pill mask, and solid bars (written as BMP data under their
  // .jpg names, so colours compare exactly; the decoder goes by content, not by name).
  void WriteSkins(SIZE empty, SIZE full) {
    // The pill mask is drawn at the full bar's size, so the region matches the window the full bar
    // sizes.
    WriteAgentFile("skins\\updatebar_Mask.bmp",
                   sim::EncodeBmp24(testing::PillMask(full.cx, full.cy)));
    WriteAgentFile("skins\\updatebar_n.jpg", sim::EncodeBmp24(Pixels(empty.cx, empty.cy, kEmpty)));
    WriteAgentFile("skins\\updatebar_o.jpg", sim::EncodeBmp24(Pixels(full.cx, full.cy, kFull)));
  }
  // What the main window does to show it: centred by m_nWidth x m_nHeight, top-most, renamed,
  // at position 0, shown.
  void ShowAsTheAgentDoes(CProgressDlg& dlg) {
    // Centring uses m_nWidth and m_nHeight rather than the window's own size. With a 1024x768
    // screen and a 200x20 empty bar this gives (412,374).
    const int x = (desktop_.System().GetSystemMetrics(SM_CXSCREEN) - dlg.m_nWidth) / 2;
    const int y = (desktop_.System().GetSystemMetrics(SM_CYSCREEN) - dlg.m_nHeight) / 2;
    windows_.SetWindowPos(dlg.Handle(), HwndTopmost(), x, y, 0, 0, SWP_NOSIZE);
    windows_.SetText(dlg.Handle(), CProgressDlg::kShownTitle);
    // Resetting the bar to 0 before showing makes the first paint an empty bar.
    dlg.m_marker.SetPos(0);
    windows_.Show(dlg.Handle(), SW_SHOW);
  }
  Pixels Shot(const CProgressDlg& dlg) { return graphics_.RenderWindow(dlg.Handle()); }
  // Turns a mask picture into the shape RegionFromMask gives it, deleting the region so object
  // counts stay unchanged.
  sim::RegionShape MaskShape(const Pixels& mask) {
    Bitmap bitmap(graphics_.DecodePicture(sim::EncodeBmp24(mask)));
    HRGN region = RegionFromMask(bitmap.Handle());
    sim::RegionShape shape = *graphics_.Region(region);
    graphics_.DeleteObject(region);
    return shape;
  }

  harness::RecordingWindow main_;
};

TEST_F(ProgressDlgTest, IsMadeFromTemplate129AtTheFullBarsSize) {
  WriteSkins(SIZE{300, 30}, SIZE{300, 30});
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
  const HWND h = dlg.Handle();
  EXPECT_EQ(windows_.ClassNameOf(h), Dialog::kClassName);
  EXPECT_EQ(windows_.GetStyle(h),
            WS_POPUP | WS_CLIPSIBLINGS | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS);  // hidden
  EXPECT_EQ(windows_.GetParent(h), main_.Handle());
  EXPECT_EQ(windows_.GetText(h), u"MORU_PROCESSBAR");
  // Before it is shown, the window and its bar both take the full bar's 300x30 at the origin.
  EXPECT_EQ(windows_.GetWindowRect(h), (RECT{0, 0, 300, 30}));
  EXPECT_EQ(windows_.GetWindowRect(dlg.m_marker.Handle()), (RECT{0, 0, 300, 30}));
  EXPECT_EQ(dlg.m_marker.m_nMin, 0);
  EXPECT_EQ(dlg.m_marker.m_nMax, 100);
  EXPECT_TRUE(dlg.m_strText.empty());

  CProgressDlg unknown;
  // Only IDD_PROGRESS is a known template; any other id makes Create fail.
  EXPECT_FALSE(unknown.Create(130, &main_));
  // The template itself: 316 x 183 dialog units in "MS Shell Dlg" 8.
  const DialogTemplate* t = FindDialogTemplate(IDD_PROGRESS);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, (SIZE{316, 183}));
  EXPECT_EQ(t->fontFace, u"MS Shell Dlg");
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_TRUE(t->caption.empty());
}

TEST_F(ProgressDlgTest, HasTheFullBarsSizeButIsCentredByTheEmptyBar) {
  WriteSkins(SIZE{200, 20}, SIZE{240, 30});
  desktop_.System().SetScreenSize(1024, 768);
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
  // m_nWidth and m_nHeight come from the empty bar (200x20), while the window takes the full bar's
  // 240x30.
  EXPECT_EQ(dlg.m_nWidth, 200);
  EXPECT_EQ(dlg.m_nHeight, 20);
  ShowAsTheAgentDoes(dlg);
  // (1024-200)/2 = 412 and (768-20)/2 = 374. The window keeps its 240x30 size, so it ends at
  // (652,404), off centre by the difference in size.
  EXPECT_EQ(windows_.GetWindowRect(dlg.Handle()), (RECT{412, 374, 652, 404}));
  // Passing HwndTopmost puts it first among the top-level windows and sets WS_EX_TOPMOST.
  EXPECT_EQ(windows_.TopLevelWindows().front(), dlg.Handle());
  EXPECT_NE(windows_.GetExStyle(dlg.Handle()) & WS_EX_TOPMOST, 0u);
  // Found by the title set in ShowAsTheAgentDoes, not by the creation title.
  EXPECT_EQ(windows_.Find(u"", u"ZULQuarvexProgressbar"), dlg.Handle());
}

TEST_F(ProgressDlgTest, IsAPillThatFillsFromTheLeftAsTheAgentMovesIt) {
  WriteSkins(SIZE{400, 40}, SIZE{400, 40});
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
  ShowAsTheAgentDoes(dlg);
  desktop_.RunUntilIdle();
  // The window's region is the same shape the mask alone produces.
  EXPECT_EQ(*graphics_.WindowRegion(dlg.Handle()), MaskShape(testing::PillMask(400, 40)));

  // The loop is blocked while the keyboard is written: each SetPos shows at once.
  for (int pos : {20, 50, 100}) {
    dlg.m_marker.SetPos(pos);
    const Pixels shot = Shot(dlg);
    EXPECT_EQ(AlphaOf(shot.At(0, 0)), 0) << "corners are cut away";
    EXPECT_EQ(AlphaOf(shot.At(399, 39)), 0);
    EXPECT_EQ(shot.At(200, 20) & sim::kAlphaMask, sim::kAlphaMask);
    // 400 pixels for the range 0..100 gives 4 pixels per step: 20 fills 80, and 100 fills the
    // whole row.
    EXPECT_EQ(RunOf(shot, 20, kFull), 4 * pos) << pos;
  }
  dlg.m_marker.SetPos(150);  // beyond the range: the lower end
  EXPECT_EQ(dlg.m_marker.m_nPos, 0);
  EXPECT_EQ(Shot(dlg).At(200, 20) & sim::kColourMask, kEmpty);
}

TEST_F(ProgressDlgTest, AnAllWhiteMaskLeavesNothingVisible) {
  WriteSkins(SIZE{100, 10}, SIZE{100, 10});
  WriteAgentFile("skins\\updatebar_Mask.bmp", sim::EncodeBmp24(Pixels(100, 10, testing::kWhite)));
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
  ShowAsTheAgentDoes(dlg);
  ASSERT_TRUE(graphics_.WindowRegion(dlg.Handle()).has_value());
  // An all-white mask gives an empty region rather than none. The window stays visible, but every
  // rendered pixel is transparent.
  EXPECT_TRUE(graphics_.WindowRegion(dlg.Handle())->Empty());
  EXPECT_TRUE(windows_.IsVisible(dlg.Handle()));
  const Pixels shot = Shot(dlg);
  EXPECT_TRUE(std::all_of(shot.data.begin(), shot.data.end(),
                          [](std::uint32_t p) { return AlphaOf(p) == 0; }));
}

TEST_F(ProgressDlgTest, EscapeAndEnterLeaveItOpen) {
  WriteSkins(SIZE{100, 10}, SIZE{100, 10});
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
  ShowAsTheAgentDoes(dlg);
  // Neither Escape nor Enter closes or hides the dialog, whether sent to the dialog or to its bar.
  for (HWND target : {dlg.Handle(), dlg.m_marker.Handle()}) {
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
      windows_.Post(target, WM_KEYDOWN, key, 0);
      desktop_.RunUntilIdle();
    }
  }
  EXPECT_TRUE(windows_.IsWindow(dlg.Handle()));
  EXPECT_TRUE(windows_.IsVisible(dlg.Handle()));
}

TEST_F(ProgressDlgTest, MissingOrBrokenBarImagesGiveAPlainDrawnBar) {
  struct Case {
    const char* name;
    bool emptyFile;
    bool fullFile;
    bool broken;  // the files are there but are no pictures
    SIZE size;
    SIZE centredBy;
    bool shaped;  // the mask still applies: it was made for the image that is there
  };
  // Without bar images the window falls back to 320x24, and broken files count as missing, shape
  // included. One image alone sets both the size and the centring size. The 240x30 mask still cuts
  // the shape when one image loads.
  for (const Case c : {Case{"no skins", false, false, false, {320, 24}, {320, 24}, false},
                       Case{"broken skins", true, true, true, {320, 24}, {320, 24}, false},
                       Case{"no full bar", true, false, false, {200, 20}, {200, 20}, true},
                       Case{"no empty bar", false, true, false, {240, 30}, {240, 30}, true}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty skins folder, so files from the previous case cannot carry
    // over.
    std::filesystem::remove_all(desktop_.HostProgramFolder() / "skins");
    WriteAgentFile("skins\\updatebar_Mask.bmp", sim::EncodeBmp24(testing::PillMask(240, 30)));
    const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
    if (c.emptyFile) {
      WriteAgentFile("skins\\updatebar_n.jpg",
                     c.broken ? junk : sim::EncodeBmp24(Pixels(200, 20, kEmpty)));
    }
    if (c.fullFile) {
      WriteAgentFile("skins\\updatebar_o.jpg",
                     c.broken ? junk : sim::EncodeBmp24(Pixels(240, 30, kFull)));
    }
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
    EXPECT_EQ(windows_.GetClientRect(dlg.Handle()), (RECT{0, 0, c.size.cx, c.size.cy}));
    EXPECT_EQ((SIZE{dlg.m_nWidth, dlg.m_nHeight}), c.centredBy);
    EXPECT_EQ(graphics_.WindowRegion(dlg.Handle()).has_value(), c.shaped);
    ShowAsTheAgentDoes(dlg);
    dlg.m_marker.SetPos(50);
    desktop_.RunUntilIdle();
    const int middle = c.size.cy / 2;
    // In every case the middle of the window is opaque, so the bar shows even without a shape.
    EXPECT_EQ(AlphaOf(Shot(dlg).At(c.size.cx / 2, middle)), 0xFF);
    const std::uint32_t drawnFull = sim::PixelFromColorref(CDMarker::kFullColour);
    const Pixels bar = graphics_.WindowSurface(dlg.m_marker.Handle());
    // At 50 of 100, half the width is filled. The skin colour appears only when a valid full bar
    // loaded; otherwise the plain colour is drawn, even if an empty bar image exists.
    EXPECT_EQ(RunOf(bar, middle, c.fullFile && !c.broken ? kFull : drawnFull), c.size.cx / 2);
  }
}

TEST_F(ProgressDlgTest, DrawsItselfIntoASentDeviceContextOnly) {
  WriteSkins(SIZE{200, 20}, SIZE{200, 20});
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS, &main_));
  ShowAsTheAgentDoes(dlg);
  dlg.m_marker.SetPos(30);
  desktop_.RunUntilIdle();

  // What a screenshot tool does: a 32-bit section, the window then its bar printed into it.
  constexpr std::uint32_t kUntouched = 0x123456;
  HDC dc = graphics_.CreateCompatibleDC(nullptr);
  BITMAPINFOHEADER header;
  header.biWidth = 200;
  // A negative height makes the section top-down, so words[y*200+x] is pixel (x,y), the order
  // picture() reads it in.
  header.biHeight = -20;
  header.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = graphics_.CreateDIBSection(dc, header, &bits);
  ASSERT_NE(section, nullptr);
  HBITMAP old = graphics_.SelectObject(dc, section);
  auto* words = static_cast<std::uint32_t*>(bits);
  const auto picture = [&] {
    Pixels p(200, 20);
    for (std::size_t i = 0; i < p.data.size(); ++i)
      p.data[i] = words[i] & sim::kColourMask;
    return p;
  };
  // Filling with kUntouched first makes any drawing show up as a change.
  std::fill(words, words + 200 * 20, kUntouched);

  // Posted, the handle could be anyone's: nothing is drawn.
  windows_.Post(dlg.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  windows_.Post(dlg.m_marker.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  desktop_.RunUntilIdle();
  EXPECT_EQ(RunOf(picture(), 10, kUntouched), 200);

  // Sent to the dialog, the print draws the empty bar across the whole row. Sent next to the bar,
  // it draws the fill on top: 200*30/100 = 60 pixels of kFull.
  windows_.Send(dlg.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(RunOf(picture(), 10, kEmpty), 200);
  windows_.Send(dlg.m_marker.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  const Pixels printed = picture();
  EXPECT_EQ(RunOf(printed, 10, kFull), 60);
  EXPECT_EQ(printed.At(150, 10), kEmpty);
  // The same picture the screen shows inside the pill.
  const Pixels shown = Shot(dlg);
  // Printed and on-screen pixels agree once the alpha is removed.
  EXPECT_EQ(printed.At(100, 10), shown.At(100, 10) & sim::kColourMask);
  EXPECT_EQ(RunOf(shown, 10, kFull), 60);

  // Selecting the old bitmap back frees the section from the DC before both are deleted.
  graphics_.SelectObject(dc, old);
  graphics_.DeleteObject(section);
  graphics_.DeleteDC(dc);
}

TEST_F(ProgressDlgTest, DestroyingItReleasesEverything) {
  WriteSkins(SIZE{200, 20}, SIZE{200, 20});
  const std::size_t objects = graphics_.ObjectCount();
  auto dlg = std::make_unique<CProgressDlg>();
  ASSERT_TRUE(dlg->Create(IDD_PROGRESS, &main_));
  ShowAsTheAgentDoes(*dlg);
  desktop_.RunUntilIdle();
  // Eleven repaints must not leave objects behind, so the count reflects only what is held.
  for (int pos = 0; pos <= 100; pos += 10)
    dlg->m_marker.SetPos(pos);
  // Mask, empty bar, the bar's two copies and the window's region.
  EXPECT_EQ(graphics_.ObjectCount(), objects + 5);
  const HWND h = dlg->Handle();
  // Resetting destroys the window, and the object and DC counts must return to where they started.
  dlg.reset();
  EXPECT_FALSE(windows_.IsWindow(h));
  EXPECT_EQ(graphics_.ObjectCount(), objects);
  EXPECT_EQ(graphics_.DcCount(), 0u);
}

}  // namespace
}  // namespace kx::ui
