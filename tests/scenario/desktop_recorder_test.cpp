/*
 * Checks that a started desktop recorder logs the right events and skips the rest. It logs one
 * line for each message posted to another program's window, one for each broadcast, and one for
 * each device report that is written or answered. It leaves out sent messages, the window system's
 * own destruction messages and anything sent to the agent's windows. The fixture starts the
 * recorder before any window opens and marks later windows as created by a separate process. Each
 * test then drives the desktop and compares the log, formatted as text lines, against the lines it
 * expects.
 */
#include "desktop_recorder.h"

#include <gtest/gtest.h>

#include "harness/recording_window.h"
#include "platform/sim/temp_folder.h"

namespace kx::simtool {
namespace {

// Windows of another program on a desktop whose messages are being recorded.
class DesktopRecorderTest : public ::testing::Test {
 protected:
  // The recorder is started before any window exists. SetCreatingProcess makes windows opened
  // afterwards belong to "other.exe", so they count as another program's; a test can change this
  // for the windows it opens later.
  DesktopRecorderTest() {
    recorder_.Start();
    desktop_.Windows().SetCreatingProcess(desktop_.Processes().StartProcess(u"other.exe"));
  }

  // Formats the logged events in log order, so expectations can be written as literal text lines.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const Event& e : log_.Events())
      lines.push_back(FormatEvent(e));
    return lines;
  }

  sim::TempFolder folder_;
  harness::KestrixDesktop desktop_{folder_.Path()};
  EventLog log_;
  // Members are built in declaration order, and that order is needed: desktop_ needs folder_'s
  // path, and recorder_ holds desktop_ and log_.
  DesktopRecorder recorder_{desktop_, log_};
};

TEST_F(DesktopRecorderTest, PostedMessagesAreLoggedButNotTheWindowSystemsOwn) {
  harness::RecordingWindow a;
  ASSERT_TRUE(a.Open(u"Kestrix"));
  // Posted messages reach the window only at RunUntilIdle. The expected lines show 0x658 logged by
  // the name WM_PROFILE_SELECT.
  desktop_.Windows().Post(a.Handle(), 0x658, 0, 3);
  desktop_.Windows().Send(a.Handle(), 0x659, 1, 1);  // sent, not posted
  // A WM_DESTROY that a program posts is logged like any posted message. The ones the window
  // system sends while destroying the window are not.
  desktop_.Windows().Post(a.Handle(), 2 /* WM_DESTROY */, 0, 0);
  desktop_.RunUntilIdle();
  a.DestroyWindowObject();  // the system's WM_DESTROY and WM_NCDESTROY
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0 MSG \"Kestrix\" 0x658 0x0 0x3 WM_PROFILE_SELECT",
                                               "0 MSG \"Kestrix\" 0x2 0x0 0x0 WM_DESTROY"}));
}

TEST_F(DesktopRecorderTest, EachBroadcastIsLoggedOnceHoweverManyWindowsGetIt) {
  harness::RecordingWindow a, b, c;
  ASSERT_TRUE(a.Open(u"A") && b.Open(u"B") && c.Open(u"C"));
  // The expected lines show this registered message as 0xc000, followed by the name it was
  // registered under.
  const UINT sync = desktop_.Windows().RegisterMessage(u"VELT_DEV_SYNC");
  // Two equal broadcasts in a row are two broadcasts.
  desktop_.Windows().Post(HwndBroadcast(), sync, 1, -1);
  desktop_.Windows().Post(HwndBroadcast(), sync, 1, -1);
  // The first window to get the next one is gone before it does: still one line.
  desktop_.Windows().Post(HwndBroadcast(), sync, 0, 2);
  // c is destroyed after the third broadcast is posted but before it is delivered. The broadcast
  // still yields exactly one log line.
  c.DestroyWindowObject();
  desktop_.RunUntilIdle();
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"0 MSG \"*\" 0xc000 0x1 0xffffffffffffffff VELT_DEV_SYNC",
                                      "0 MSG \"*\" 0xc000 0x1 0xffffffffffffffff VELT_DEV_SYNC",
                                      "0 MSG \"*\" 0xc000 0x0 0x2 VELT_DEV_SYNC"}));
  // a got all three broadcasts. This shows that the single line per broadcast comes from the
  // recorder, not from fewer deliveries.
  EXPECT_EQ(a.ReceivedOf(sync).size(), 3u);
}

TEST_F(DesktopRecorderTest, MessagesToTheAgentsOwnWindowsAreNotLogged) {
  // Windows opened from here on belong to the agent's process, and posts to them are left out of
  // the log.
  desktop_.Windows().SetCreatingProcess(harness::kAgentProcessId);
  harness::RecordingWindow agent;
  ASSERT_TRUE(agent.Open(u"Kestrix_Hid"));
  desktop_.Windows().Post(agent.Handle(), 0x651, 0, 0);
  desktop_.RunUntilIdle();
  EXPECT_TRUE(Lines().empty());
  // The message was still delivered; only its logging was skipped.
  EXPECT_EQ(agent.ReceivedOf(0x651).size(), 1u);
}

TEST_F(DesktopRecorderTest, WritesAreLoggedWithTheUsageTheirIdNamesReadsOnlyWhenAnswered) {
  harness::VirtualKeyboard& keyboard = desktop_.Keyboard();
  harness::RecordingWindow link;
  ASSERT_TRUE(link.Open(u""));
  DEVICE_FILTER filter{};
  filter.vendorId = harness::VirtualKeyboard::kVendorId;
  filter.productId = harness::VirtualKeyboard::kProductId;
  // The filter admits usages 1 to 5 on the keyboard's usage page, so DeviceId(2) below names a
  // collection with usage 2.
  filter.entryCount = 5;
  for (DWORD usage = 1; usage <= 5; ++usage)
    filter.entries[usage - 1] = DEVICE_FILTER::Entry{usage, harness::VirtualKeyboard::kUsagePage};
  keyboard.SetDeviceFilter(&filter);
  keyboard.Plug();
  // Reports are monitored through the link window with message 0x502.
  ASSERT_TRUE(keyboard.StartMonitor(link.Handle(), 0x502));
  const BYTE query[8] = {0x07, 0x80};
  BYTE answer[8] = {0x07};
  // The write is logged as "u2", the usage its id names, with all 8 bytes.
  keyboard.WriteReport(keyboard.DeviceId(2), query, 8);
  // The read is logged with the bytes the keyboard answered, not the bytes the caller passed in.
  keyboard.ReadReport(keyboard.DeviceId(2), answer, 8);
  keyboard.ReadReport(keyboard.DeviceId(2), answer, 8);  // nothing waiting: not logged
  // Id 0 names no collection, so the line shows u0, and only the 2 bytes written.
  keyboard.WriteReport(0, query, 2);                     // names no collection
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0 W u2 07 80 00 00 00 00 00 00",
                                               "0 R u2 07 80 01 03 00 00 00 00", "0 W u0 07 80"}));
}

}  // namespace
}  // namespace kx::simtool
