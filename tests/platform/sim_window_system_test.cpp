/*
 * Checks what only the simulated desktop models in its window system: the z-order of top-level
 * windows, timers driven by the desktop's virtual clock, capture and focus notifications, the
 * handling of a posted WM_QUIT, and hit-testing. Windows are RecordingWindows, whose received
 * messages carry the virtual time they arrived at; ScriptedWindow adds a per-test handler on top
 * of the recording.
 */
#include "platform/local/local_window_system.h"

#include <gtest/gtest.h>

#include "harness/recording_window.h"
#include "platform/messages.h"
#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"

namespace kx::sim {

using harness::RecordingWindow;
namespace {

class WindowSystemTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  Desktop desktop_{DesktopOptions{folder_.Path()}};
  local::LocalWindowSystem& windows_ = desktop_.Windows();
};

// The window system's contract is in tests/contracts/; here is what only the simulated desktop
// models: its z-order list, virtual-time timers, capture and focus, hit-testing.

// A window whose handlers can be scripted per test.
class ScriptedWindow : public RecordingWindow {
 public:
  std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
  // Every message is recorded first, then passed to the script. A nonzero scripted result replaces
  // the recorded one, so a script returning 0 keeps the base result.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT recorded = RecordingWindow::WindowProc(message, wParam, lParam);
    LRESULT scripted = onMessage ? onMessage(message, wParam, lParam) : 0;
    return scripted != 0 ? scripted : recorded;
  }
};

TEST_F(WindowSystemTest, NewestWindowIsFoundFirstAndTopmostStaysInFront) {
  RecordingWindow first, second, topmost;
  first.Open(u"Same");
  topmost.Open(u"Same");
  // topmost is raised before second is opened. The order check below shows that the newer window
  // still goes behind it.
  windows_.SetWindowPos(topmost.Handle(), HwndTopmost(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  second.Open(u"Same");
  // Listed front to back: the topmost window first, then the other windows, newest first.
  auto order = windows_.TopLevelWindows();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], topmost.Handle());
  EXPECT_EQ(order[1], second.Handle());
  EXPECT_EQ(order[2], first.Handle());
  EXPECT_NE(windows_.GetExStyle(topmost.Handle()) & WS_EX_TOPMOST, 0u);
}

TEST_F(WindowSystemTest, TimersFireOnVirtualTimeAndCoalesceWhileBlocked) {
  ScriptedWindow w;
  w.Open(u"T");
  bool blockOnce = true;
  w.onMessage = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_TIMER && blockOnce) {
      blockOnce = false;
      // Sleep advances the virtual clock, so the handler returns at t = 9000.
      desktop_.Clock().Sleep(7000);  // a blocking handler: several periods pass
    }
    return 0;
  };
  windows_.SetTimer(w.Handle(), 0x1001, 2000);
  // At t = 1999 the first 2000 ms period has not yet elapsed.
  windows_.RunFor(1999);
  EXPECT_TRUE(w.ReceivedOf(WM_TIMER).empty());
  // 1999 + 20001 = 22000. The ticks due at 4000, 6000 and 8000 fall inside the block and give the
  // single message at 9000.
  windows_.RunFor(20001);  // until t = 22000
  auto timers = w.ReceivedOf(WM_TIMER);
  std::vector<std::uint64_t> times;
  for (const auto& m : timers)
    times.push_back(m.timeMs);
  // 2000 blocks until 9000; the periods missed meanwhile give one message, then the schedule
  // goes on from the original phase.
  EXPECT_EQ(times, (std::vector<std::uint64_t>{2000, 9000, 10000, 12000, 14000, 16000, 18000, 20000,
                                               22000}));
  // The virtual clock stops exactly at the end of the run, the time spent in the blocking handler
  // included.
  EXPECT_EQ(desktop_.Clock().NowMs(), 22000u);
  windows_.KillTimer(w.Handle(), 0x1001);
  windows_.RunFor(10000);
  EXPECT_EQ(w.ReceivedOf(WM_TIMER).size(), timers.size());
}

TEST_F(WindowSystemTest, CaptureAndFocusChangesAreAnnounced) {
  RecordingWindow a, b;
  a.Open(u"A");
  b.Open(u"B");
  windows_.SetCapture(a.Handle());
  windows_.SetCapture(b.Handle());
  windows_.ReleaseCapture();
  auto aCapture = a.ReceivedOf(WM_CAPTURECHANGED);
  ASSERT_EQ(aCapture.size(), 1u);
  // The window losing capture is told which window took it, through lParam.
  EXPECT_EQ(aCapture[0].lParam, reinterpret_cast<LPARAM>(b.Handle()));
  ASSERT_EQ(b.ReceivedOf(WM_CAPTURECHANGED).size(), 1u);
  // A plain ReleaseCapture gives lParam 0, since no window takes capture.
  EXPECT_EQ(b.ReceivedOf(WM_CAPTURECHANGED)[0].lParam, 0);

  windows_.SetFocus(a.Handle());
  windows_.SetFocus(b.Handle());
  EXPECT_EQ(a.ReceivedOf(WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(b.ReceivedOf(WM_SETFOCUS).size(), 1u);
  EXPECT_EQ(windows_.GetFocus(), b.Handle());
}

TEST_F(WindowSystemTest, AQueuedQuitIsNoQuitOfTheLoop) {
  RecordingWindow w;
  ASSERT_TRUE(w.Open(u"w"));
  // WM_QUIT is posted to a window queue rather than through the quit call, so it is handled as an
  // ordinary message.
  windows_.Post(w.Handle(), WM_QUIT, 0, 0);
  desktop_.RunUntilIdle();
  EXPECT_FALSE(windows_.QuitPosted());
}

TEST_F(WindowSystemTest, TheWindowUnderAPointIsTheVisibleOneThere) {
  RecordingWindow w;
  WindowSpec spec;
  spec.title = u"Paint";
  spec.style = WS_POPUP;
  spec.rect = RECT{10, 20, 110, 70};
  ASSERT_TRUE(w.CreateWindowObject(spec));
  // The window is created without WS_VISIBLE, so it is not yet found at a point inside its
  // rectangle.
  EXPECT_EQ(windows_.WindowAt(POINT{15, 25}), nullptr);  // hidden
  windows_.Show(w.Handle(), SW_SHOW);
  EXPECT_EQ(windows_.WindowAt(POINT{15, 25}), w.Handle());
  EXPECT_EQ(windows_.WindowAt(POINT{5, 5}), nullptr);
}

}  // namespace
}  // namespace kx::sim
