// kestrix-agent end to end on a private session bus and Xvfb, with the in-process virtual
// keyboard (--virtual-keyboard): the other programs are bus clients of this test; the OSD and
// tray programs are ours, started by the agent.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "agent_process.h"
#include "bus_client.h"
#include "platform/sim/temp_folder.h"
#include "protocol/messages.h"

namespace kx::linux_test {
namespace {

constexpr std::uint32_t kClose = 0x0010;

// Whether the X server shows a mapped top-level window with this name.
bool MappedWindowNamed(const std::string& name) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  bool found = false;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree != nullptr) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      auto* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      auto* title = xcb_get_property_reply(
          c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64),
          nullptr);
      found = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
              title != nullptr &&
              std::string(static_cast<const char*>(xcb_get_property_value(title)),
                          xcb_get_property_value_length(title)) == name;
      std::free(attributes);
      std::free(title);
    }
    std::free(tree);
  }
  xcb_disconnect(c);
  return found;
}

bool Contains(const std::vector<BusSignal>& signals, const BusSignal& wanted) {
  return std::find(signals.begin(), signals.end(), wanted) != signals.end();
}

TEST(AgentEndToEnd, ArrivalModeChangeOsdAndExitOnTheBusAndTheDisplay) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb";
  sim::TempFolder home("kx-e2e");
  BusClient config;
  Agent agent(home.Path());
  ASSERT_TRUE(agent.Started());
  ASSERT_TRUE(Eventually([&] { return config.Claim("Kestrix"); }, 5000));

  // The keyboard arrives: five collections, each with its whole arrival (3 s and more), each
  // telling the configuration program.
  const BusSignal plugged{"Kestrix", protocol::WM_DEVICE_PLUG, 1, 0};
  const auto arrivals = config.Signals(5, 40000);
  EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), plugged), 5);
  EXPECT_EQ(config.IntProperty("Present", 'b'), 1);
  EXPECT_EQ(config.StringProperty("FirmwareVersion"), "13");
  const std::filesystem::path files = home.Path() / ".config" / "Kestrix";
  EXPECT_TRUE(std::filesystem::exists(files / "config.ini"));
  EXPECT_TRUE(std::filesystem::exists(files / "Profiles"));

  // Another program selects mode 2 by the broadcast: the agent applies it, tells the
  // configuration program and shows "Profile 2" through our OSD program on the display.
  config.Broadcast(protocol::SYNC_PROFILE, 2);
  ASSERT_TRUE(Eventually([&] { return config.IntProperty("Mode", 'y') == 2; }, 10000));
  EXPECT_TRUE(Contains(config.Signals(6, 5000),
                       BusSignal{"Kestrix/Kestrix", protocol::WM_PROFILE_SELECT, 0, 2}));
  EXPECT_TRUE(Eventually([] { return MappedWindowNamed("Kestrix OSD"); }, 5000));

  // WM_CLOSE to "Kestrix_Hid" ends the agent, which ends the OSD program.
  EXPECT_TRUE(config.Post(kClose, 0, 0));
  EXPECT_EQ(agent.WaitForExit(10000), 0);
  EXPECT_TRUE(Eventually([] { return !MappedWindowNamed("Kestrix OSD"); }, 5000));
}

TEST(AgentEndToEnd, ASecondAgentEndsAtOnce) {
  sim::TempFolder home("kx-e2e-second");
  BusClient client;
  Agent first(home.Path());
  ASSERT_TRUE(Eventually([&] { return client.Claim("DLGLoading"); }, 5000));
  Agent second(home.Path());
  EXPECT_EQ(second.WaitForExit(5000), 0);
  EXPECT_TRUE(client.Post(kClose, 0, 0));
  EXPECT_EQ(first.WaitForExit(30000), 0);
}

}  // namespace
}  // namespace kx::linux_test
