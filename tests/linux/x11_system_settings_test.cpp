// The keyboard repeat delay through the X server's keyboard extension, on the test's display.
#include <gtest/gtest.h>

#include "platform/linux/linux_system_settings.h"
#include "platform/messages.h"

namespace kx::linux_test {
namespace {

TEST(X11SystemSettings, TheRepeatDelayStepsReachTheServer) {
  auto display = linux_platform::X11Display::Open();
  ASSERT_NE(display, nullptr) << "run on a display (Xvfb)";
  linux_platform::LinuxSystemSettings settings(display.get());
  for (UINT step : {2u, 0u, 3u}) {
    ASSERT_TRUE(settings.SetKeyboardDelay(step));
    UINT read = 99;
    ASSERT_TRUE(settings.GetKeyboardDelay(&read));
    EXPECT_EQ(read, step);
  }
  EXPECT_FALSE(settings.SetKeyboardDelay(4));
  EXPECT_GT(settings.GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_FALSE(linux_platform::LinuxSystemSettings(nullptr).SetKeyboardDelay(1));
}

}  // namespace
}  // namespace kx::linux_test
