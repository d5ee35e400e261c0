// The Linux HID library over a stand-in for the hidraw nodes, on a virtual clock: the keyboard's
// collections in either layout, reports routed to the collection that declares their id,
// lengths, re-plugging, a node that goes mid-write and a stalled device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "fake_hid_nodes.h"
#include "harness/recording_window.h"
#include "platform/linux/linux_hid_library.h"
#include "platform/local/local_window_system.h"
#include "platform/scoped_platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_errors.h"
#include "platform/sim/temp_folder.h"

namespace kx::linux_test {
namespace {

constexpr UINT kNotify = 0x502;
// Long enough for a change to settle and be looked at.
constexpr std::uint64_t kSettleSpanMs = linux_platform::LinuxHidLibrary::kSettleLimitMs + 500;

// The device ids input reports came with, by their report id (the reading threads' order
// between nodes is theirs).
std::mutex g_reportsMutex;
std::map<BYTE, DWORD> g_reports;
void OnReport(DWORD deviceId, const BYTE* report, DWORD) {
  std::lock_guard lock(g_reportsMutex);
  g_reports[report[0]] = deviceId;
}
std::size_t ReportsSeen() {
  std::lock_guard lock(g_reportsMutex);
  return g_reports.size();
}

DEVICE_FILTER KeyboardFilter() {
  DEVICE_FILTER filter{};
  filter.vendorId = 0x258A;
  filter.productId = 0x0090;
  filter.entryCount = 5;
  for (DWORD i = 0; i < 5; ++i)
    filter.entries[i] = DEVICE_FILTER::Entry{i + 1, 0xFF00};
  return filter;
}

enum class Layout { kSplit, kCombined };

class LinuxHidLibraryTest : public ::testing::TestWithParam<Layout> {
 protected:
  LinuxHidLibraryTest() {
    services_.windows = &windows_;
    services_.clock = &clock_;
    services_.errors = &errors_;
    platform_ = std::make_unique<ScopedPlatform>(services_);
    target_.SetHandler([this](UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
      // The record lives only while the message is handled.
      if (message == kNotify && wParam == 1)
        states_.push_back(*reinterpret_cast<const _DEVICE_STATE*>(lParam));
      *handled = false;
      return LRESULT{0};
    });
    target_.Open(u"Kx HID target");
    library_.SetDeviceFilter(&filter_);
    library_.SetReportCallback(&OnReport);
    std::lock_guard lock(g_reportsMutex);
    g_reports.clear();
  }
  ~LinuxHidLibraryTest() override {
    library_.StopMonitor();
    target_.DestroyWindowObject();
  }

  // Plugs the keyboard in the test's layout; the node paths in usage order (one for all when
  // combined).
  std::vector<std::string> PlugKeyboard() {
    std::vector<std::string> paths;
    if (GetParam() == Layout::kCombined) {
      paths.push_back(nodes_.Plug({1, 2, 3, 4, 5}));
    } else {
      for (std::uint16_t usage = 1; usage <= 5; ++usage)
        paths.push_back(nodes_.Plug({usage}));
    }
    return paths;
  }

  // The notifications the target received: (event, usage, device id).
  std::vector<std::tuple<DWORD, WORD, DWORD>> Notifications() const {
    std::vector<std::tuple<DWORD, WORD, DWORD>> out;
    for (const _DEVICE_STATE& state : states_)
      out.emplace_back(state.event, state.usage, state.dwDeviceID);
    return out;
  }
  DWORD IdOf(WORD usage) const {
    for (const auto& [event, u, id] : Notifications()) {
      if (u == usage && event == MONITOROPEN) return id;
    }
    return 0;
  }
  std::string PathOf(const std::vector<std::string>& paths, WORD usage) const {
    return GetParam() == Layout::kCombined ? paths[0] : paths[usage - 1];
  }

  sim::TempFolder folder_{"kx-hid"};
  sim::SimClock clock_;
  sim::SimErrors errors_;
  local::LocalWindowSystem windows_{clock_, &clock_, &errors_};
  PlatformServices services_;
  std::unique_ptr<ScopedPlatform> platform_;
  harness::RecordingWindow target_;
  std::vector<_DEVICE_STATE> states_;
  FakeHidNodes nodes_{folder_.Path()};
  DEVICE_FILTER filter_ = KeyboardFilter();
  linux_platform::LinuxHidLibrary library_{windows_, clock_, nodes_, nodes_};
};

TEST_P(LinuxHidLibraryTest, EveryCollectionArrivesBeforeStartReturnsAndReportsGoWhereDeclared) {
  const auto paths = PlugKeyboard();
  ASSERT_TRUE(library_.StartMonitor(target_.Handle(), kNotify));
  const auto arrived = Notifications();
  ASSERT_EQ(arrived.size(), 5u);
  for (WORD usage = 1; usage <= 5; ++usage) {
    EXPECT_EQ(std::get<0>(arrived[usage - 1]), MONITOROPEN);
    EXPECT_EQ(std::get<1>(arrived[usage - 1]), usage);
  }

  const BYTE mode[] = {0x0A, 0x03, 0x02};
  const BYTE version[8] = {0x07, 0x80};
  const BYTE tooLong[9] = {0x0A, 0x03};
  EXPECT_TRUE(library_.WriteReport(IdOf(2), mode, sizeof mode));
  EXPECT_TRUE(library_.WriteReport(IdOf(2), version, sizeof version));
  EXPECT_FALSE(library_.WriteReport(IdOf(2), tooLong, sizeof tooLong));  // longer than declared
  EXPECT_FALSE(library_.WriteReport(IdOf(3), mode, sizeof mode));        // 0A is not 3's
  BYTE answer[8] = {0x07};
  EXPECT_TRUE(library_.ReadReport(IdOf(2), answer, sizeof answer));
  EXPECT_EQ(answer[2], 1);
  EXPECT_EQ(answer[3], 3);
  BYTE tooMuch[265] = {0x07};
  EXPECT_FALSE(library_.ReadReport(IdOf(2), tooMuch, sizeof tooMuch));

  const auto transfers = nodes_.Transfers();
  ASSERT_EQ(transfers.size(), 3u);
  // Output reports zero-padded to their 8 bytes, the feature report to its 264.
  EXPECT_EQ(transfers[0].kind, 'O');
  EXPECT_EQ(transfers[0].path, PathOf(paths, 2));
  EXPECT_EQ(transfers[0].bytes, (std::vector<std::uint8_t>{0x0A, 0x03, 0x02, 0, 0, 0, 0, 0}));
  EXPECT_EQ(transfers[1].kind, 'F');
  EXPECT_EQ(transfers[1].bytes.size(), 264u);
  EXPECT_EQ(transfers[2].kind, 'G');

  // Input reports carry the id of the collection that declares them.
  nodes_.SendInput(PathOf(paths, 5), {0x05, 1, 2, 3, 4, 5, 6, 7, 8});
  nodes_.SendInput(PathOf(paths, 1), {0x0D, 0x03, 0x02, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < 500 && ReportsSeen() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard lock(g_reportsMutex);
  EXPECT_EQ(g_reports, (std::map<BYTE, DWORD>{{0x05, IdOf(5)}, {0x0D, IdOf(1)}}));
}

TEST_P(LinuxHidLibraryTest, UnpluggingAndPluggingAgainTellsTogetherAfterSettling) {
  const auto paths = PlugKeyboard();
  ASSERT_TRUE(library_.StartMonitor(target_.Handle(), kNotify));
  const DWORD id2 = IdOf(2);
  states_.clear();
  for (const auto& path : paths)
    nodes_.Unplug(path);
  nodes_.TellChange();
  windows_.RunFor(kSettleSpanMs);
  ASSERT_EQ(Notifications().size(), 5u);
  for (const auto& n : Notifications())
    EXPECT_EQ(std::get<0>(n), MONITORCLOSE);

  // Back, one node at a time when split: all five are told together, the ids kept.
  states_.clear();
  const auto again = PlugKeyboard();
  nodes_.TellChange();
  windows_.RunFor(kSettleSpanMs);
  ASSERT_EQ(Notifications().size(), 5u);
  const BYTE mode[] = {0x0A, 0x03, 0x01};
  EXPECT_FALSE(library_.WriteReport(id2, mode, sizeof mode) && IdOf(2) != id2);
  EXPECT_TRUE(library_.WriteReport(IdOf(2), mode, sizeof mode));
}

TEST_P(LinuxHidLibraryTest, ANodeThatGoesMidWriteIsForgottenAndTheWriteFails) {
  const auto paths = PlugKeyboard();
  ASSERT_TRUE(library_.StartMonitor(target_.Handle(), kNotify));
  const DWORD id2 = IdOf(2);
  states_.clear();
  nodes_.Unplug(PathOf(paths, 2));  // no word from the watch yet
  const BYTE chunk[] = {0x0A, 0x04, 0x01};
  EXPECT_FALSE(library_.WriteReport(id2, chunk, sizeof chunk));
  windows_.RunFor(kSettleSpanMs);
  bool closed2 = false;
  for (const auto& [event, usage, id] : Notifications())
    closed2 = closed2 || (event == MONITORCLOSE && usage == 2);
  EXPECT_TRUE(closed2);
}

TEST_P(LinuxHidLibraryTest, AStalledDeviceIsGivenUpAndLeftAloneForAQuietSecond) {
  PlugKeyboard();
  ASSERT_TRUE(library_.StartMonitor(target_.Handle(), kNotify));
  nodes_.Stall(true);
  BYTE answer[8] = {0x07};
  EXPECT_FALSE(library_.ReadReport(IdOf(2), answer, sizeof answer));  // given up in time
  nodes_.Stall(false);
  const std::size_t reached = nodes_.Transfers().size();
  const BYTE mode[] = {0x0A, 0x03, 0x02};
  clock_.AdvanceTo(clock_.NowMs() + linux_platform::OpenNode::kQuietMs - 1);
  EXPECT_FALSE(library_.WriteReport(IdOf(2), mode, sizeof mode));
  EXPECT_EQ(nodes_.Transfers().size(), reached);  // refused without asking the device
  clock_.AdvanceTo(clock_.NowMs() + 1);
  EXPECT_TRUE(library_.WriteReport(IdOf(2), mode, sizeof mode));
}

INSTANTIATE_TEST_SUITE_P(Layouts, LinuxHidLibraryTest,
                         ::testing::Values(Layout::kSplit, Layout::kCombined),
                         [](const ::testing::TestParamInfo<Layout>& param) {
                           return param.param == Layout::kSplit ? "FiveNodes" : "OneNode";
                         });

}  // namespace
}  // namespace kx::linux_test
