/*
 * Checks how the configuration program's windows are found and told about a profile change, on a
 * simulated desktop. NotifyConfigWindow looks for an inner window titled kConfigTitle inside an
 * outer window of the same title and posts the message to it. It returns 1 when the message was
 * sent and 0 when either window is missing. The message table is also checked for unique numbers,
 * and MessageNameOf is checked at compile time.
 */
#include "protocol/peer_windows.h"

#include <gtest/gtest.h>

#include "harness/kestrix_desktop.h"
#include "harness/recording_window.h"
#include "platform/sim/temp_folder.h"
#include "protocol/messages.h"

namespace kx::protocol {
namespace {

class ProtocolWindowsTest : public ::testing::Test {
 protected:
  sim::TempFolder folder_;
  harness::KestrixDesktop desktop_{folder_.Path()};
};

TEST_F(ProtocolWindowsTest, NoticesReachTheInnerWindowOnlyWhenBothWindowsExist) {
  EXPECT_EQ(NotifyConfigWindow(WM_PROFILE_SELECT, 0, 3), 0);  // no configuration program

  harness::RecordingWindow outer;
  outer.Open(kConfigTitle);
  EXPECT_EQ(FindInnerWindow(kConfigTitle, kConfigTitle), nullptr);
  EXPECT_EQ(NotifyConfigWindow(WM_PROFILE_SELECT, 0, 3), 0);

  harness::RecordingWindow other, inner;
  // A child window with another title sits beside the right one and must not be taken for it.
  other.Open(u"Something else", u"", outer.Handle());
  inner.Open(kConfigTitle, u"", outer.Handle());
  EXPECT_EQ(FindInnerWindow(kConfigTitle, kConfigTitle), inner.Handle());
  EXPECT_EQ(NotifyConfigWindow(WM_PROFILE_SELECT, 0, 3), 1);
  // The message is posted rather than sent, so it only arrives once the simulated desktop has run
  // its queue.
  desktop_.RunUntilIdle();
  auto got = inner.ReceivedOf(WM_PROFILE_SELECT);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].lParam, 3);
  // Only the inner window gets the notice; the outer one, though it has the same title, receives
  // nothing.
  EXPECT_TRUE(outer.ReceivedOf(WM_PROFILE_SELECT).empty());
}

TEST_F(ProtocolWindowsTest, MessageNamesAreUniqueAndFound) {
  for (std::size_t i = 0; i < kMessageNames.size(); ++i) {
    for (std::size_t j = i + 1; j < kMessageNames.size(); ++j) {
      EXPECT_NE(kMessageNames[i].number, kMessageNames[j].number) << kMessageNames[i].name;
    }
  }
  static_assert(MessageNameOf(0x5401) == "WM_DEVICE_PLUG");
  static_assert(MessageNameOf(0x1234).empty());
}

}  // namespace
}  // namespace kx::protocol
