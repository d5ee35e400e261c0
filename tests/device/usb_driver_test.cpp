/*
 * Exercises the USB driver against a simulated keyboard and desktop. The driver's hidden window
 * takes WM_HID_NOTIFY records from the device library and keeps a list of the keyboard's five
 * vendor collections. It posts WM_DEVICE_PLUG to its owner on each arrival and on the last
 * departure, and it decodes input reports into event, switch and toggle messages. Notify hands the
 * driver records directly, while Plug, Unplug and SendInputReport go through the simulated
 * library. Posted messages run only inside desktop_.RunUntilIdle(), so tests call it before
 * checking what the owner received.
 */
#include "device/usb_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "device_fixture.h"
#include "platform/messages.h"

namespace kx::device::testing {
namespace {

using PlugMessages = std::vector<std::pair<WPARAM, LPARAM>>;
// Five plug messages with wParam 0 and lParam 1, as the owner receives them when all five
// collections arrive; the departure that empties the list posts a single {0, 0} instead.
const PlugMessages kFiveArrivals(5, {0, 1});

// Adds helpers that feed the driver notification records and read back its list of collections.
class UsbDriverTest : public DeviceTest {
 protected:
  // A notification as the library delivers it.
  LRESULT Notify(DWORD event, DWORD deviceId, WORD usage, WORD usagePage = kVendorUsagePage,
                 WPARAM wParam = 1) {
    // The record lives on this stack frame and only its address travels in lParam; tests read the
    // list right after Notify returns, so the driver has handled the record before Send comes
    // back.
    _DEVICE_STATE state{};
    state.event = event;
    state.dwDeviceID = deviceId;
    state.usage = usage;
    state.usagePage = usagePage;
    return desktop_.Windows().Send(driver_.Handle(), protocol::WM_HID_NOTIFY, wParam,
                                   reinterpret_cast<LPARAM>(&state));
  }

  // Usages in the order the driver stores its records, so removals and ordering show at a glance.
  std::vector<WORD> ListedUsages() const {
    std::vector<WORD> out;
    for (const _DEVICE_STATE& s : driver_.Collections())
      out.push_back(s.usage);
    return out;
  }
};

TEST_F(UsbDriverTest, OwnsAnInvisibleOnePixelPopupAndStartsClosed) {
  local::LocalWindowSystem& windows = desktop_.Windows();
  ASSERT_TRUE(windows.IsWindow(driver_.Handle()));
  EXPECT_EQ(windows.GetStyle(driver_.Handle()),
            WS_POPUP | WS_CLIPSIBLINGS);  // the system clips top-level windows
  EXPECT_EQ(windows.GetWindowRect(driver_.Handle()), (RECT{1, 1, 2, 2}));
  EXPECT_EQ(windows.GetText(driver_.Handle()), u"");
  EXPECT_EQ(windows.GetParent(driver_.Handle()), nullptr);
  EXPECT_EQ(driver_.CommandDelay(), 20u);
  EXPECT_FALSE(driver_.IsLinkOpen());
  // Until OpenLink the link is closed and the list is empty.
  EXPECT_TRUE(driver_.Collections().empty());
}

TEST_F(UsbDriverTest, FilterNamesTheFiveVendorCollectionsInUsageOrder) {
  const DEVICE_FILTER filter = KeyboardFilter();
  unsigned char bytes[sizeof filter];
  std::memcpy(bytes, &filter, sizeof filter);
  // Every byte of expected not set here stays zero, so the comparison also covers unused space;
  // each of the five 8-byte entries from offset 12 gets i+1 in its first byte and 0x00, 0xFF in
  // its fifth and sixth, e.g. the last entry gets 5, 0x00, 0xFF at offsets 44, 48 and 49.
  unsigned char expected[92] = {0x8A, 0x25, 0, 0, 0x90, 0, 0, 0, 5, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    expected[12 + 8 * i] = static_cast<unsigned char>(i + 1);
    expected[16 + 8 * i] = 0x00;
    expected[17 + 8 * i] = 0xFF;
  }
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
}

TEST_F(UsbDriverTest, ArrivingKeyboardListsFiveCollectionsBeforeTheFirstPlugIsHandled) {
  std::vector<std::size_t> listedWhenHandled;
  // Records the list size each time a plug message is handled; since posted messages wait for
  // RunUntilIdle, all five arrivals are listed before the first plug message runs, giving five
  // counts of 5.
  main_.SetHandler([&](UINT message, WPARAM, LPARAM, bool*) -> LRESULT {
    if (message == protocol::WM_DEVICE_PLUG)
      listedWhenHandled.push_back(driver_.Collections().size());
    return 0;
  });
  ASSERT_TRUE(driver_.OpenLink());
  EXPECT_TRUE(driver_.Collections().empty());
  keyboard_.Plug();
  desktop_.RunUntilIdle();

  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG), kFiveArrivals);
  EXPECT_EQ(listedWhenHandled, std::vector<std::size_t>(5, 5));
  EXPECT_TRUE(driver_.IsLinkOpen());
  for (WORD usage = 1; usage <= 5; ++usage) {
    EXPECT_EQ(driver_.FindDeviceId(usage), keyboard_.DeviceId(usage));
  }
  // Each arrival writes one trace line, with the id in lowercase hex without a prefix and the
  // usage and page in hex.
  const std::vector<std::string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "MONITOROPEN:dwDeviceID=4b11,usage:0x1,uagePage:0xff00");
  EXPECT_EQ(lines[4], "MONITOROPEN:dwDeviceID=4b15,usage:0x5,uagePage:0xff00");
}

TEST_F(UsbDriverTest, OpeningWhilePluggedReportsThePresentCollections) {
  // Starting the monitor after the plug reports every collection already present, so the same five
  // arrivals are posted.
  keyboard_.Plug();  // nobody is watching yet
  EXPECT_TRUE(driver_.Collections().empty());
  ASSERT_TRUE(driver_.OpenLink());
  desktop_.RunUntilIdle();
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG), kFiveArrivals);
}

TEST_F(UsbDriverTest, ReopeningReplacesRecordsInPlaceWithoutPosting) {
  PlugAndOpen();
  // Only collection 3 changes its id, so FindDeviceId(3) shows the reopened record replaced the
  // old one rather than being added; the list keeps one record per usage, nothing is posted, and
  // each of the five reports still traces.
  keyboard_.SetDeviceId(3, 0x7777);
  ASSERT_TRUE(driver_.OpenLink());  // stops and restarts the monitor, which reports all five
  desktop_.RunUntilIdle();
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 2, 3, 4, 5}));
  EXPECT_EQ(driver_.FindDeviceId(3), 0x7777);
  EXPECT_TRUE(main_.Received().empty());
  EXPECT_EQ(DebugLines().size(), 5u);
}

TEST_F(UsbDriverTest, LastCollectionLeavingClosesTheLinkAndPostsOnce) {
  PlugAndOpen();
  // Losing one collection of five only drops it from the list; the owner hears nothing until the
  // list is empty.
  keyboard_.UnplugCollection(3);
  desktop_.RunUntilIdle();
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 2, 4, 5}));
  EXPECT_TRUE(main_.Received().empty());

  keyboard_.Unplug();
  desktop_.RunUntilIdle();
  EXPECT_TRUE(driver_.Collections().empty());
  EXPECT_FALSE(driver_.IsLinkOpen());
  // Only the departure that empties the list closes the link and posts {0, 0}; its trace line
  // names usage 5, the last collection to leave.
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG), (PlugMessages{{0, 0}}));
  EXPECT_EQ(DebugLines().back(), "MONITORCLOSE:dwDeviceID=4b15,usage:0x5,uagePage:0xff00");

  // The library keeps watching: plugging in again brings the keyboard back without OpenLink.
  main_.ClearReceived();
  keyboard_.Plug();
  desktop_.RunUntilIdle();
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG), kFiveArrivals);
  EXPECT_TRUE(driver_.IsLinkOpen());
}

TEST_F(UsbDriverTest, CloseWithAnEmptyListAlwaysReportsTheKeyboardGone) {
  ASSERT_FALSE(driver_.IsLinkOpen());
  // With an empty list there is nothing to match, yet each close posts {0, 0}, so two identical
  // closes give two messages.
  Notify(MONITORCLOSE, 0x4B12, 2);
  Notify(MONITORCLOSE, 0x4B12, 2);
  desktop_.RunUntilIdle();
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG), (PlugMessages{{0, 0}, {0, 0}}));
}

TEST_F(UsbDriverTest, CloseMatchesTheLowSixteenBitsOfTheIdOnly) {
  PlugAndOpen();
  // 0x12340000 changes only the upper 16 bits of the id, and the usage 2 record is still removed
  // because only the low 16 bits are compared.
  Notify(MONITORCLOSE, 0x12340000 | keyboard_.DeviceId(2), 2);
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 3, 4, 5}));
  Notify(MONITORCLOSE, 0x9999, 4);  // an id the list does not hold
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 3, 4, 5}));
  desktop_.RunUntilIdle();
  EXPECT_TRUE(main_.Received().empty());
}

TEST_F(UsbDriverTest, IgnoresOtherNotifications) {
  PlugAndOpen();
  const std::vector<_DEVICE_STATE> before = driver_.Collections();
  // Each notification differs from a valid one in one way: wParam 0 or 2 instead of 1, an event
  // that is neither MONITOROPEN nor MONITORCLOSE, or a null lParam; none may change the list byte
  // for byte, post or trace.
  Notify(MONITOROPEN, 0x1111, 6, kVendorUsagePage, /*wParam=*/0);
  Notify(MONITORCLOSE, keyboard_.DeviceId(2), 2, kVendorUsagePage, /*wParam=*/2);
  Notify(/*event=*/2, keyboard_.DeviceId(2), 2);
  desktop_.Windows().Send(driver_.Handle(), protocol::WM_HID_NOTIFY, 1, 0);  // no record
  desktop_.RunUntilIdle();
  ASSERT_EQ(driver_.Collections().size(), before.size());
  EXPECT_EQ(std::memcmp(driver_.Collections().data(), before.data(),
                        before.size() * sizeof(_DEVICE_STATE)),
            0);
  EXPECT_TRUE(main_.Received().empty());
  EXPECT_TRUE(DebugLines().empty());
}

// A 0x502 that is not the library's own send on this thread: posted, or sent by another
// program (another process of the desktop).
enum class Foreign { kPosted, kSentByOtherProgram };

class ForeignNotificationTest : public UsbDriverTest,
                                public ::testing::WithParamInterface<Foreign> {
 protected:
  // Posting leaves the record to be read later from the driver's queue; sending inside a
  // CreatingProcessScope makes the message come from another process. Either way RunUntilIdle runs
  // before Deliver returns, so the caller's record is still alive when it is read.
  void Deliver(LPARAM lParam) {
    local::LocalWindowSystem& windows = desktop_.Windows();
    if (GetParam() == Foreign::kPosted) {
      windows.Post(driver_.Handle(), protocol::WM_HID_NOTIFY, 1, lParam);
    } else {
      const local::CreatingProcessScope other(windows, desktop_.Processes().StartProcess(u"x.exe"));
      windows.Send(driver_.Handle(), protocol::WM_HID_NOTIFY, 1, lParam);
    }
    desktop_.RunUntilIdle();
  }
  static _DEVICE_STATE Record(DWORD event, WORD usage, WORD usagePage = kVendorUsagePage) {
    _DEVICE_STATE state{};
    state.event = event;
    // The id is 0x0F00 plus the usage, e.g. 0x0F02 for usage 2; tests that need the keyboard's
    // real id overwrite it.
    state.dwDeviceID = 0x0F00u + usage;
    state.usage = usage;
    state.usagePage = usagePage;
    return state;
  }
};

TEST_P(ForeignNotificationTest, PointersOutsideOurMemoryAndRecordsNoFilterMakesAreIgnored) {
  PlugAndOpen();
  const std::vector<_DEVICE_STATE> before = driver_.Collections();
  // Numbers that point nowhere readable: unmapped low pages, the top of the address space, a
  // record that would run off the end of a mapping.
  for (LPARAM junk : {LPARAM{0x10}, LPARAM{0x1234}, LPARAM{-1}, LPARAM{-16}})
    Deliver(junk);
  // Readable records of ours that the keyboard's filter cannot produce.
  for (const _DEVICE_STATE& odd :
       {Record(2, 3), Record(MONITORCLOSE, 2, 0xFF01), Record(MONITORCLOSE, 0),
        Record(MONITOROPEN, 6), Record(0xFFFFFFFF, 1)}) {
    // The initializer list's records live for the whole loop, so each one stays readable while its
    // Deliver runs.
    Deliver(reinterpret_cast<LPARAM>(&odd));
  }
  EXPECT_EQ(driver_.Collections().size(), before.size());
  EXPECT_TRUE(driver_.IsLinkOpen());
  EXPECT_TRUE(main_.Received().empty());
  EXPECT_TRUE(DebugLines().empty());
}

TEST_P(ForeignNotificationTest, ARecordTheFilterMakesInOurMemoryIsRead) {
  // Nobody but the library can know such a record's address; it is taken as the library's.
  PlugAndOpen();
  // A close record for usage 2 with the keyboard's real id and the filter's page, held on this
  // frame during Deliver; whether posted or sent from another process, it removes usage 2 and
  // writes one MONITORCLOSE trace line.
  _DEVICE_STATE gone = Record(MONITORCLOSE, 2);
  gone.dwDeviceID = keyboard_.DeviceId(2);
  Deliver(reinterpret_cast<LPARAM>(&gone));
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 3, 4, 5}));
  ASSERT_EQ(DebugLines().size(), 1u);
  EXPECT_EQ(DebugLines().front().rfind("MONITORCLOSE:", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Foreign, ForeignNotificationTest,
                         ::testing::Values(Foreign::kPosted, Foreign::kSentByOtherProgram),
                         [](const ::testing::TestParamInfo<Foreign>& param) {
                           // Gives the two instances readable names in test output.
                           return param.param == Foreign::kPosted ? "Posted" : "SentByOtherProgram";
                         });

TEST_F(UsbDriverTest, ALibraryThatPostsItsNotificationsBringsTheKeyboardIn) {
  // The simulated library posts its records instead of sending them, and the driver reaches the
  // same list, plug messages and closed link.
  keyboard_.PostNotifications(true);
  ASSERT_TRUE(driver_.OpenLink());
  keyboard_.Plug();
  desktop_.RunUntilIdle();
  EXPECT_EQ(ListedUsages(), (std::vector<WORD>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG), kFiveArrivals);
  keyboard_.Unplug();
  desktop_.RunUntilIdle();
  EXPECT_TRUE(driver_.Collections().empty());
  EXPECT_FALSE(driver_.IsLinkOpen());
  EXPECT_EQ(Received(protocol::WM_DEVICE_PLUG).back(), (std::pair<WPARAM, LPARAM>{0, 0}));
}

// FindDeviceId matches usage and vendor page together, and failing that takes the last record;
// usage 3 has only a page 0xFF01 record, so it gets the usage 5 record's id. These records are
// added even though the link was never opened.
TEST_F(UsbDriverTest, FindDeviceIdFallsBackToTheLastRecord) {
  // With no record to fall back on, the result is 0.
  EXPECT_EQ(driver_.FindDeviceId(2), 0);  // empty list
  Notify(MONITOROPEN, 0xA001, 1);
  Notify(MONITOROPEN, 0xA003, 3, /*usagePage=*/0xFF01);  // right usage, wrong page
  Notify(MONITOROPEN, 0x5A005, 5);
  EXPECT_EQ(driver_.FindDeviceId(1), 0xA001);
  EXPECT_EQ(driver_.FindDeviceId(3), 0xA005);  // the last record, low 16 bits
  EXPECT_EQ(driver_.FindDeviceId(5), 0xA005);
}

TEST_F(UsbDriverTest, WithoutAMainWindowTheListIsKeptButNothingIsPosted) {
  // Without an owner the list still changes and each of the five arrivals and five departures
  // traces, 10 lines, but no plug message is posted.
  driver_.SetOwner(nullptr);
  ASSERT_TRUE(driver_.OpenLink());
  keyboard_.Plug();
  keyboard_.Unplug();
  desktop_.RunUntilIdle();
  EXPECT_TRUE(Received(protocol::WM_DEVICE_PLUG).empty());
  EXPECT_EQ(DebugLines().size(), 10u);
}

TEST_F(UsbDriverTest, FailedStartLeavesTheLinkClosed) {
  // OpenLink reports the failed start and lists nothing, even with the keyboard present.
  keyboard_.FailStartMonitor(true);
  keyboard_.Plug();
  EXPECT_FALSE(driver_.OpenLink());
  EXPECT_FALSE(driver_.IsLinkOpen());
  EXPECT_TRUE(driver_.Collections().empty());
}

// --- Input reports through the link ---

class InputReportTest : public UsbDriverTest {
 protected:
  // The configuration window and its untitled child must exist before PlugAndOpen; switch notices
  // are expected at the child.
  void SetUp() override {
    config_.Open(protocol::kConfigTitle);
    inner_.Open(protocol::kConfigTitle, u"", config_.Handle());
    PlugAndOpen();
  }
  // Queues the report on the keyboard's thread, waits until it has reached the driver, then runs
  // the posted messages so the owner's queue can be checked.
  void Send(Bytes report) {
    keyboard_.SendInputReport(std::move(report));
    keyboard_.WaitForInputReports();
    desktop_.RunUntilIdle();
  }
  harness::RecordingWindow config_, inner_;
};

TEST_F(InputReportTest, EventsReachTheMainWindowWithTwoTraceLines) {
  Send({0x0D, 0x03, 0x02, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Received(protocol::WM_DEVICE_EVENT), (PlugMessages{{0x02, 0x000100DA}}));
  const std::vector<std::string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  // The buffer's address varies, so only the line's start and end are fixed; the length is the
  // report's 9 bytes in hex, while the second line shows just the first eight bytes.
  EXPECT_TRUE(lines[0].starts_with("ID:0x4b11,pBuffer=0x")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" , Length=0x9")) << lines[0];
  EXPECT_EQ(lines[1], "0d 03 02 00 00 00 00 00");
}

TEST_F(InputReportTest, NoticesGoToTheirOwnWindows) {
  Send({0x08, 0xFE, 0x06, 0x00, 0, 0, 0, 0, 0});
  Send({0x08, 0xFE, 0x05, 0x00, 0, 0, 0, 0, 0});
  Send({0x08, 0x00, 0x07, 0x00, 0x03, 0xD6, 0x01, 0x00, 0x00});
  // The first two notices reach the child as WM_DEVICE_SWITCH with wParam 1 then 0, never its
  // parent; the third posts WM_DEVICE_TOGGLE to the owner, and none is an event.
  auto switches = inner_.ReceivedOf(protocol::WM_DEVICE_SWITCH);
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0].wParam, 1u);
  EXPECT_EQ(switches[1].wParam, 0u);
  EXPECT_TRUE(config_.ReceivedOf(protocol::WM_DEVICE_SWITCH).empty());
  EXPECT_EQ(Received(protocol::WM_DEVICE_TOGGLE), (PlugMessages{{1, 0}}));
  EXPECT_TRUE(Received(protocol::WM_DEVICE_EVENT).empty());
}

TEST_F(InputReportTest, MissingReceiversAreSkipped) {
  inner_.DestroyWindowObject();
  driver_.SetOwner(nullptr);
  Send({0x08, 0xFE, 0x06, 0x00, 0, 0, 0, 0, 0});     // no configuration program: nothing at all
  Send({0x08, 0x02, 0x01, 0x01, 0x05, 0, 0, 0, 0});  // two events, no main window
  Send({0x08, 0x00, 0x07, 0x00, 0x03, 0xD6, 0x00, 0x00, 0x00});  // "Kestrix_Hid" still there
  EXPECT_TRUE(config_.ReceivedOf(protocol::WM_DEVICE_SWITCH).empty());
  EXPECT_TRUE(Received(protocol::WM_DEVICE_EVENT).empty());
  // The toggle report still arrives, now as {0, 0} rather than {1, 0}, where byte 6 is 0x00
  // instead of 0x01.
  EXPECT_EQ(Received(protocol::WM_DEVICE_TOGGLE), (PlugMessages{{0, 0}}));
}

TEST_F(InputReportTest, NullOrEmptyReportsAreDroppedSilently) {
  // An empty report and a null buffer, even with a nonzero length, give neither trace lines nor
  // messages.
  Send({});
  driver_.DecodeInputReport(0x4B11, nullptr, 9);
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_TRUE(main_.Received().empty());
}

TEST_F(InputReportTest, TraceShowsTheReportAddressAndPadsShortReports) {
  const BYTE report[3] = {0x08, 0x05, 0x01};
  driver_.DecodeInputReport(0x4B12, report, 3);
  char expected[80];
  // %jx prints the address in lowercase hex without padding, as the driver's trace does; the
  // second line pads the three bytes with zeros to eight.
  std::snprintf(expected, sizeof expected, "ID:0x4b12,pBuffer=0x%jx , Length=0x3",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(report)));
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{expected, "08 05 01 00 00 00 00 00"}));
  // The trace is written during DecodeInputReport, but the event is posted and arrives only with
  // RunUntilIdle.
  desktop_.RunUntilIdle();
  EXPECT_EQ(Received(protocol::WM_DEVICE_EVENT), (PlugMessages{{0x00, 0x00010005}}));
}

TEST_F(InputReportTest, NoReportReachesALinkThatIsGone) {
  // The second driver takes over the library's report callback, so the fixture's driver sees none
  // of these reports.
  auto link = std::make_unique<CUSBDriver>();  // takes over the report callback
  link->SetOwner(main_.Handle());
  ASSERT_TRUE(link->OpenLink());
  desktop_.RunUntilIdle();
  main_.ClearReceived();
  for (int i = 0; i < 200; ++i)
    keyboard_.SendInputReport({0x0D, 0x03, 0x01});
  // Destroying the link while reports are in flight must stop the monitor and let nothing reach it
  // afterwards; each delivered report gives exactly one event, and the report sent after the reset
  // is never delivered.
  link.reset();  // while the keyboard's thread is delivering
  const std::size_t delivered = keyboard_.DeliveredReports();
  EXPECT_FALSE(keyboard_.Monitoring());
  keyboard_.SendInputReport({0x0D, 0x03, 0x01});
  keyboard_.WaitForInputReports();
  EXPECT_EQ(keyboard_.DeliveredReports(), delivered);
  desktop_.RunUntilIdle();
  EXPECT_EQ(Received(protocol::WM_DEVICE_EVENT).size(), delivered);
}

}  // namespace
}  // namespace kx::device::testing
