// The agent's bus interface on a private session bus, with the Linux platform's window system
// on this thread: other programs' windows claimed and let go, posts to them as signals, posts
// and broadcasts from them, the properties, and WM_COPYDATA to a stand-in OSD program.
#include <gtest/gtest.h>

#include <cstring>

#include "bus_client.h"
#include "harness/recording_window.h"
#include "platform/linux/agent_bus.h"
#include "platform/linux/linux_platform.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/sim/temp_folder.h"
#include "protocol/messages.h"
#include "test_folders.h"

namespace kx::linux_test {
namespace {

using linux_platform::LinuxPlatform;

class AgentBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(platform_.Bus(), nullptr) << "no session bus: run under dbus-run-session";
  }
  // Lets the user-interface thread take what the bus thread handed over.
  void Pump() { platform_.Windows().RunFor(50); }

  sim::TempFolder root_{"kx-bus"};
  LinuxPlatform platform_{TestFolders(root_.Path())};
};

TEST_F(AgentBusTest, AClaimedTitleIsAWindowAndWhatIsPostedToItASignalToItsHolder) {
  BusClient config;
  BusClient other;
  ASSERT_TRUE(config.Claim("Kestrix"));
  EXPECT_FALSE(other.Claim("Kestrix"));      // one holder per title
  EXPECT_FALSE(other.Claim("Kestrix_Hid"));  // never the agent's own
  WindowSystem& windows = *platform_.Services().windows;
  // Found at once on this thread, though the bus thread took the claim.
  const HWND outer = windows.Find(u"", u"kestrix");
  ASSERT_NE(outer, nullptr);
  const HWND inner = windows.FindChild(outer, u"Kestrix");
  ASSERT_NE(inner, nullptr);

  EXPECT_TRUE(windows.Post(outer, protocol::WM_DEVICE_PLUG, 1, 0));
  EXPECT_TRUE(windows.Post(inner, protocol::WM_PROFILE_SELECT, 0, 3));
  EXPECT_TRUE(windows.Post(outer, WM_CLOSE, 0, 0));
  Pump();
  EXPECT_EQ(config.Signals(3), (std::vector<BusSignal>{{"Kestrix", 0x5401, 1, 0},
                                                       {"Kestrix/Kestrix", 0x658, 0, 3},
                                                       {"Kestrix", WM_CLOSE, 0, 0}}));
  EXPECT_TRUE(windows.IsWindow(outer));  // a posted close is only passed on
  EXPECT_TRUE(other.Signals(1, 100).empty());

  config.Release("Kestrix");
  Pump();
  EXPECT_EQ(windows.Find(u"", u"Kestrix"), nullptr);
  EXPECT_TRUE(other.Claim("Kestrix"));
}

TEST_F(AgentBusTest, AClientThatLeavesTheBusTakesItsWindowsWithIt) {
  WindowSystem& windows = *platform_.Services().windows;
  {
    BusClient tray;
    ASSERT_TRUE(tray.Claim("Kestrix_TrayIcon"));
    EXPECT_NE(windows.Find(u"", u"Kestrix_TrayIcon"), nullptr);
  }
  for (int i = 0; i < 40 && windows.Find(u"", u"Kestrix_TrayIcon") != nullptr; ++i)
    Pump();
  EXPECT_EQ(windows.Find(u"", u"Kestrix_TrayIcon"), nullptr);
}

TEST_F(AgentBusTest, PostsAndBroadcastsFromTheBusReachTheAgentAsAnotherProgramsPosts) {
  harness::RecordingWindow agent;
  ASSERT_TRUE(agent.Open(u"Kestrix_Hid"));
  BusClient client;
  BusClient bystander;
  ASSERT_TRUE(bystander.Claim("DLGLoading"));
  EXPECT_TRUE(client.Post(protocol::WM_SHOW_PROGRESS, 0, 0));
  EXPECT_FALSE(client.Post(WM_SETTEXT, 0, 0x1234));  // a pointer: refused as the system does
  client.Broadcast(1, -1);
  Pump();
  const UINT sync = platform_.Services().windows->RegisterMessage(protocol::kSyncMessageName);
  EXPECT_EQ(agent.ReceivedOf(protocol::WM_SHOW_PROGRESS).size(), 1u);
  EXPECT_TRUE(agent.ReceivedOf(WM_SETTEXT).empty());
  EXPECT_EQ(agent.ParamsOf(sync), (std::vector<std::pair<WPARAM, LPARAM>>{{1, -1}}));
  // Every client hears the broadcast once, by the title "*".
  const BusSignal broadcast{"*", sync, 1, -1};
  EXPECT_EQ(client.Signals(1), std::vector<BusSignal>{broadcast});
  EXPECT_EQ(bystander.Signals(1), std::vector<BusSignal>{broadcast});
}

TEST_F(AgentBusTest, TheRegistryValuesAndTheModeAreProperties) {
  BusClient client;
  EXPECT_EQ(client.IntProperty("Present", 'b'), 0);
  Registry& registry = *platform_.Services().registry;
  HKEY key = nullptr;
  ASSERT_EQ(registry.OpenKey(HkeyCurrentUser(), u"SOFTWARE\\Kestrix", KEY_READ | KEY_WRITE, &key),
            0);
  const char16_t version[] = u"15";
  const DWORD one = 1;
  registry.SetValue(key, u"FWVersion", REG_SZ, version, sizeof version);
  registry.SetValue(key, u"DevicePlug", REG_DWORD, &one, sizeof one);
  registry.CloseKey(key);
  platform_.Bus()->SetMode(3);
  EXPECT_EQ(client.StringProperty("FirmwareVersion"), "15");
  EXPECT_EQ(client.IntProperty("Present", 'b'), 1);
  EXPECT_EQ(client.IntProperty("Mode", 'y'), 3);
}

TEST_F(AgentBusTest, CopyDataToTheOsdIsACallOnTheOsdProgramsConnection) {
  BusClient osd;
  ASSERT_TRUE(osd.Claim("Kestrix OSD"));
  osd.Serve();
  WindowSystem& windows = *platform_.Services().windows;
  const HWND window = windows.Find(protocol::kOsdClass, protocol::kOsdTitle);
  ASSERT_NE(window, nullptr);
  const std::uint8_t record[] = {'P', 0, 'C', 0, 0, 0};
  COPYDATASTRUCT copy;
  copy.cbData = sizeof record;
  copy.lpData = record;
  EXPECT_EQ(windows.Send(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 1);
  EXPECT_EQ(osd.CopiedData(),
            (std::vector<std::vector<std::uint8_t>>{{std::begin(record), std::end(record)}}));
}

}  // namespace
}  // namespace kx::linux_test
