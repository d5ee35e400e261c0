// The in-process window system on the system's clock, as the Linux agent runs it: an idle
// loop sleeps until something is posted or a timer falls due, instead of looking again and
// again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "harness/recording_window.h"
#include "platform/linux/linux_clock.h"
#include "platform/local/local_window_system.h"
#include "platform/messages.h"
#include "platform/scoped_platform.h"

namespace kx::linux_test {
namespace {

// The system's clock, counting how often the window system looks at it.
class CountingClock final : public Clock {
 public:
  std::uint64_t NowMs() const override {
    ++looks;
    return clock_.NowMs();
  }
  void Sleep(std::uint32_t ms) override { clock_.Sleep(ms); }
  mutable std::atomic<std::size_t> looks{0};

 private:
  linux_platform::LinuxClock clock_;
};

TEST(RealClockWindowSystem, AnIdleLoopSleepsUntilAPostArrives) {
  CountingClock clock;
  local::LocalWindowSystem windows(clock, nullptr);
  PlatformServices services;
  services.windows = &windows;
  services.clock = &clock;
  const ScopedPlatform installed(services);
  harness::RecordingWindow window;
  ASSERT_TRUE(window.Open(u"Kx Idle"));
  const HWND handle = window.Handle();
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    windows.Post(handle, WM_USER, 0, 0);
  });
  clock.looks = 0;
  Msg msg;
  ASSERT_TRUE(windows.NextMessage(msg));
  poster.join();
  EXPECT_EQ(msg.message, WM_USER);
  // No timer is due: the loop waits for the post, looking at the clock a few times at most.
  EXPECT_LT(clock.looks.load(), 10u);
}

}  // namespace
}  // namespace kx::linux_test
