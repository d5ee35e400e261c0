/*
 * Checks the simulated keyboard that stands in for the device library. A device filter picks which
 * of its collections are reported to a monitor window. Writes and reads succeed only on present,
 * watched collections, and accepted writes change its memory. Failures can be injected, and input
 * reports go to a callback on the keyboard's own thread. The fixture's monitor window records each
 * notification and checks its id and page as it arrives.
 */
#include "harness/virtual_keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "harness/kestrix_desktop.h"
#include "harness/recording_window.h"
#include "platform/sim/temp_folder.h"

namespace kx::harness {
namespace {

using keyboard::KeyboardMemory;
using keyboard::ModeMemory;
using sim::TempFolder;

using Bytes = std::vector<BYTE>;
using Kind = HidTransfer::Kind;

// The message number handed to StartMonitor; the monitor records it only when wParam is 1.
constexpr UINT kNotify = 0x502;

// Entries go in the order given, each under page 0xFF00, with entryCount counting them;
// notifications do not follow this order, as NotifiesMatchingCollectionsInUsageOrder shows.
DEVICE_FILTER FilterFor(std::initializer_list<WORD> usages, DWORD vendor = 0x258A) {
  DEVICE_FILTER filter{};
  filter.vendorId = vendor;
  filter.productId = 0x0090;
  for (WORD usage : usages) {
    filter.entries[filter.entryCount].usage = usage;
    filter.entries[filter.entryCount].usagePage = 0xFF00;
    ++filter.entryCount;
  }
  return filter;
}

struct Seen {
  DWORD event;
  WORD usage;
  friend bool operator==(const Seen&, const Seen&) = default;
};

class VirtualKeyboardTest : public ::testing::Test {
 protected:
  VirtualKeyboardTest() {
    monitor_.Open(u"monitor");
    // Each record is checked during the send against the keyboard's id for its usage, then reduced
    // to event and usage for comparison.
    monitor_.SetHandler([this](UINT message, WPARAM wParam, LPARAM lParam, bool*) -> LRESULT {
      if (message == kNotify && wParam == 1) {
        const auto* state = reinterpret_cast<const _DEVICE_STATE*>(lParam);
        EXPECT_EQ(state->dwDeviceID, keyboard_.DeviceId(state->usage));
        EXPECT_EQ(state->usagePage, 0xFF00);
        seen_.push_back({state->event, state->usage});
      }
      return 0;
    });
  }

  // The filter is set before StartMonitor, which uses it to choose the collections to report.
  void Watch(std::initializer_list<WORD> usages = {1, 2, 3, 4, 5}) {
    const DEVICE_FILTER filter = FilterFor(usages);
    keyboard_.SetDeviceFilter(&filter);
    ASSERT_TRUE(keyboard_.StartMonitor(monitor_.Handle(), kNotify));
  }

  BOOL Write(WORD usage, Bytes bytes) {
    return keyboard_.WriteReport(keyboard_.DeviceId(usage), bytes.data(),
                                 static_cast<DWORD>(bytes.size()));
  }

  // folder_ is declared before desktop_ so it exists when desktop_ is built from its path, and
  // keyboard_ refers into desktop_, so it must come after.
  TempFolder folder_;
  KestrixDesktop desktop_{folder_.Path()};
  VirtualKeyboard& keyboard_ = desktop_.Keyboard();
  RecordingWindow monitor_;
  std::vector<Seen> seen_;
};

TEST_F(VirtualKeyboardTest, NotifiesMatchingCollectionsInUsageOrder) {
  // Watched as 4, 2 but notified 2 then 4 on both plug and unplug; after StopMonitor nothing is
  // reported.
  Watch({4, 2});
  keyboard_.Plug();
  keyboard_.Unplug();
  EXPECT_EQ(seen_, (std::vector<Seen>{
                       {MONITOROPEN, 2}, {MONITOROPEN, 4}, {MONITORCLOSE, 2}, {MONITORCLOSE, 4}}));
  keyboard_.Plug();
  seen_.clear();
  keyboard_.StopMonitor();
  keyboard_.Unplug();
  EXPECT_TRUE(seen_.empty());
}

TEST_F(VirtualKeyboardTest, StartingToWatchReportsWhatIsPresent) {
  keyboard_.Plug();
  Watch();
  EXPECT_EQ(seen_.size(), 5u);
  seen_.clear();
  // A filter for another vendor matches nothing, so restarting succeeds but reports nothing; a
  // null window makes StartMonitor fail.
  const DEVICE_FILTER other = FilterFor({1, 2, 3, 4, 5}, /*vendor=*/0x1234);
  keyboard_.SetDeviceFilter(&other);
  EXPECT_TRUE(keyboard_.StartMonitor(monitor_.Handle(), kNotify));
  EXPECT_TRUE(seen_.empty());
  EXPECT_FALSE(keyboard_.StartMonitor(nullptr, kNotify));
}

TEST_F(VirtualKeyboardTest, WritesReachOnlyPresentWatchedCollectionsThatTakeTheReport) {
  keyboard_.Plug();
  EXPECT_FALSE(Write(2, {0x0A, 0x0F}));  // not watched yet
  Watch({2, 3});
  EXPECT_TRUE(Write(2, {0x0A, 0x0F}));
  EXPECT_TRUE(Write(2, {0x07, 0x11, 1}));
  EXPECT_FALSE(Write(2, {0x0B, 0x01}));  // collection 2 takes no 0B
  EXPECT_TRUE(Write(3, {0x0B, 0x01}));
  EXPECT_FALSE(Write(4, {0x0C, 0x01}));  // present, not watched
  EXPECT_FALSE(keyboard_.WriteReport(0x9999, Bytes{0x0A, 0x0F}.data(), 2));
  keyboard_.Unplug();
  EXPECT_FALSE(Write(2, {0x0A, 0x0F}));
  // Only the accepted 0x0A 0x0F write counts; the one before watching and the one after unplugging
  // were refused.
  EXPECT_EQ(keyboard_.Memory().command0FCount, 1u);
  const std::vector<HidTransfer> writes = keyboard_.Writes();
  // Every WriteReport is recorded, refused or not: eight calls, of which the seventh, to unknown
  // id 0x9999, has usage 0, and the fifth went to collection 3.
  ASSERT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes[6].usage, 0);  // an id no collection has
  EXPECT_EQ(writes[4].usage, 3);
}

TEST_F(VirtualKeyboardTest, QueriesAreAnsweredOnceOnCollectionTwo) {
  keyboard_.Plug();
  Watch();
  keyboard_.SetFirmwareVersion(4, 2);
  Bytes buffer(8, 0);
  buffer[0] = 0x07;
  EXPECT_FALSE(keyboard_.ReadReport(keyboard_.DeviceId(2), buffer.data(), 8));  // nothing asked
  // The query write arms one answer on collection 2: reading collection 3 fails, the first read of
  // collection 2 returns the version 4, 2 in bytes 2 and 3, and a second read fails.
  ASSERT_TRUE(Write(2, {0x07, 0x80, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(keyboard_.ReadReport(keyboard_.DeviceId(3), buffer.data(), 8));
  EXPECT_TRUE(keyboard_.ReadReport(keyboard_.DeviceId(2), buffer.data(), 8));
  EXPECT_EQ(buffer, (Bytes{0x07, 0x80, 4, 2, 0, 0, 0, 0}));
  EXPECT_FALSE(keyboard_.ReadReport(keyboard_.DeviceId(2), buffer.data(), 8));
  EXPECT_EQ(buffer, (Bytes{0x07, 0x80, 4, 2, 0, 0, 0, 0}));  // a failed read leaves it alone
}

TEST_F(VirtualKeyboardTest, FailuresCanBeInjected) {
  keyboard_.Plug();
  Watch();
  keyboard_.FailTransfersWhen([](const HidTransfer& t) { return t.bytes.at(1) == 0x11; });
  // The second write fails by count and any write with byte 1 equal to 0x11 fails by the
  // predicate; refused writes leave memory alone, so pollingRateMask holds 0x02 from the last
  // accepted 0x07 0x01 write and keyMode changes only after the predicate is cleared.
  keyboard_.FailNth(Kind::kWrite, 2);
  EXPECT_TRUE(Write(2, {0x07, 0x01, 0x08}));
  EXPECT_FALSE(Write(2, {0x07, 0x01, 0x04}));  // the second write
  EXPECT_FALSE(Write(2, {0x07, 0x11, 0x01}));  // the predicate
  EXPECT_TRUE(Write(2, {0x07, 0x01, 0x02}));
  keyboard_.FailTransfersWhen(nullptr);
  EXPECT_TRUE(Write(2, {0x07, 0x11, 0x01}));
  const KeyboardMemory memory = keyboard_.Memory();
  EXPECT_EQ(memory.pollingRateMask, 0x02);
  EXPECT_EQ(memory.keyMode, 1);  // only the write that got through
}

TEST_F(VirtualKeyboardTest, ChunksCountOnlyAsACompleteRunAfterTheirHeader) {
  keyboard_.Plug();
  Watch();
  Write(3, {0x0B, 0x01, 9, 9, 9, 9, 9, 9});  // no header yet: ignored
  EXPECT_EQ(keyboard_.Memory().modes[1].keyMatrix[0], 0);
  Write(2, {0x0A, 0x04, 0x01});
  // Each 0x0B chunk carries six bytes at offset 6 * (index - 1): chunk 1 fills 0 to 5, chunk 7
  // would fill 36 to 41, chunk 23 ends at 137. With chunk 7 missing, the data is stored but the
  // run is not counted, so keyMatrixWrites stays 0.
  for (BYTE k = 1; k <= 23; ++k) {
    if (k != 7) Write(3, {0x0B, k, k, k, k, k, k, k});
  }
  ModeMemory mode = keyboard_.Memory().modes[1];
  EXPECT_EQ(mode.keyMatrixWrites, 0u);  // chunk 7 never came
  EXPECT_EQ(mode.keyMatrix[0], 1);
  EXPECT_EQ(mode.keyMatrix[6 * 6], 0);
  EXPECT_EQ(mode.keyMatrix[137], 23);
  Write(2, {0x0A, 0x04, 0x09});  // no such mode: the chunks that follow are ignored
  Write(3, {0x0B, 0x01, 5, 5, 5, 5, 5, 5});
  EXPECT_EQ(keyboard_.Memory().modes[1].keyMatrix[0], 1);
}

TEST_F(VirtualKeyboardTest, ModeCommandAndQuerySpeakSixForModeZero) {
  keyboard_.Plug();
  Watch();
  // The mode command stores 4 as 4, takes 6 as mode 0 and ignores 7; the 0x07 0x81 query answers 6
  // in byte 2 for mode 0.
  Write(2, {0x0A, 0x03, 0x04});
  EXPECT_EQ(keyboard_.Mode(), 4);
  Write(2, {0x0A, 0x03, 0x06});
  EXPECT_EQ(keyboard_.Mode(), 0);
  Write(2, {0x0A, 0x03, 0x07});  // no such mode
  EXPECT_EQ(keyboard_.Mode(), 0);
  Write(2, {0x07, 0x81});
  Bytes answer(264, 0);
  answer[0] = 0x07;
  ASSERT_TRUE(keyboard_.ReadReport(keyboard_.DeviceId(2), answer.data(), 264));
  EXPECT_EQ(answer[2], 6);
}

// --- Input reports on the keyboard's thread ---

std::atomic<int> g_calls{0};
// Atomics because the callback runs on the keyboard's thread while the test reads them.
std::atomic<bool> g_inCallback{false};
std::atomic<DWORD> g_lastId{0};

void CountingCallback(DWORD deviceId, const BYTE*, DWORD) {
  g_inCallback = true;
  g_lastId = deviceId;
  // The sleep keeps g_inCallback true long enough that a call still running when reports are
  // stopped would be seen.
  std::this_thread::sleep_for(std::chrono::microseconds(50));
  ++g_calls;
  g_inCallback = false;
}

TEST_F(VirtualKeyboardTest, InputReportsNeedACallbackAWatcherAndTheCollection) {
  g_calls = 0;
  // Each send waits until the keyboard's thread is done with the report, so the count is final
  // before the next step.
  auto send = [this](WORD usage) {
    keyboard_.SendInputReport({0x0D, 0x03, 0x01}, usage);
    keyboard_.WaitForInputReports();
  };
  keyboard_.Plug();
  keyboard_.SetReportCallback(&CountingCallback);
  send(1);  // nobody watching
  Watch({1, 2});
  keyboard_.SetReportCallback(nullptr);
  send(1);  // no callback
  keyboard_.SetReportCallback(&CountingCallback);
  send(5);  // not watched
  keyboard_.UnplugCollection(1);
  send(1);  // gone
  send(2);
  // Only the report to collection 2, present and watched with a callback set, reaches the
  // callback.
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_lastId, keyboard_.DeviceId(2));
  EXPECT_EQ(keyboard_.DeliveredReports(), 1u);
}

TEST_F(VirtualKeyboardTest, NoCallbackRunsAfterItIsCleared) {
  keyboard_.Plug();
  Watch();
  // One pass stops by clearing the callback and the other by StopMonitor; the second pass calls
  // Watch again after setting the callback.
  for (bool stopByMonitor : {false, true}) {
    g_calls = 0;
    keyboard_.SetReportCallback(&CountingCallback);
    if (stopByMonitor) Watch();
    for (int i = 0; i < 2000; ++i)
      keyboard_.SendInputReport({0x08, 0x01, 0x01, 0x04});
    // Waits until delivery is under way so the stop happens mid-stream.
    while (g_calls < 10)
      std::this_thread::yield();
    if (stopByMonitor) {
      keyboard_.StopMonitor();
    } else {
      keyboard_.SetReportCallback(nullptr);
    }
    // Once either stop returns, no call is running, and after the queue drains none follows.
    EXPECT_FALSE(g_inCallback);
    const int calls = g_calls;
    keyboard_.WaitForInputReports();
    EXPECT_EQ(g_calls, calls);
  }
}

}  // namespace
}  // namespace kx::harness
