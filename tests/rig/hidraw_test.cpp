// The uhid keyboard on the kernel's real HID stack, seen from hidraw as a host program sees it:
// the devices and descriptors, a feature query, output reports reaching the keyboard's memory,
// input reports reaching the host, unplugging and plugging, a hung keyboard, and garbage. Runs
// as root where /dev/uhid exists: in the rig (scripts/rig-test.sh), never in the plain suite.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <set>

#include "hidraw_nodes.h"
#include "keyboard_model/keyboard_records.h"
#include "keyboard_process.h"
#include "report_descriptor.h"

namespace kx::rigtest {
namespace {

namespace fw = kx::keyboard;
using uhid_keyboard::Byte;
using uhid_keyboard::Layout;

// Feature buffers must have the full declared length, so short byte lists are zero-filled up to
// it.
std::vector<Byte> Padded(std::vector<Byte> bytes, std::size_t length) {
  bytes.resize(length, 0);
  return bytes;
}

// The next input report on fd within timeoutMs; empty when none came.
std::vector<Byte> NextReport(int fd, int timeoutMs) {
  pollfd wait{fd, POLLIN, 0};
  // Anything but one ready descriptor, a timeout included, counts as no report.
  if (::poll(&wait, 1, timeoutMs) != 1) return {};
  // A read takes at most 64 bytes, more than any report these tests expect.
  std::array<Byte, 64> buffer{};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  if (n <= 0) return {};
  return std::vector<Byte>(buffer.begin(), buffer.begin() + n);
}

// Every test runs once per layout: split, where the collections are spread over five hidraw nodes,
// and combined, where one node carries them all.
class HidrawTest : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access("/dev/uhid", R_OK | W_OK), 0) << "no /dev/uhid: run in the rig as root";
    ASSERT_TRUE(keyboard_.Ready()) << keyboard_.Read("keyboard.log");
    // The nodes only appear after the kernel has handled the new devices, so the test waits for
    // the layout's count: 5 for split, 1 for combined.
    ASSERT_TRUE(WaitForNodes(Split() ? 5 : 1));
  }
  void TearDown() override {
    for (int fd : fds_)
      ::close(fd);
    // On a failure the keyboard's own log is printed to help explain it.
    if (HasFailure()) std::cerr << "keyboard.log:\n" << keyboard_.Read("keyboard.log");
  }

  bool Split() const { return GetParam() == Layout::kSplit; }
  static const char* LayoutName() { return GetParam() == Layout::kSplit ? "split" : "combined"; }
  bool WaitForNodes(std::size_t count) {
    return WaitFor([count] { return KeyboardNodes().size() == count; }, 5000);
  }
  // The node that carries a collection.
  std::string NodeOf(int collection) const {
    const auto nodes = KeyboardNodes();
    // In the split layout each collection has its own physical path; in the combined one every
    // collection maps to the same node.
    const auto found = nodes.find(Split() ? "kestrix-uhid/collection" + std::to_string(collection)
                                          : "kestrix-uhid/combined");
    return found == nodes.end() ? "" : found->second;
  }
  int Open(int collection) {
    // Non-blocking, so reads return at once and NextReport waits with poll instead. Opened
    // descriptors are kept for TearDown to close.
    const int fd = ::open(NodeOf(collection).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  std::vector<fw::TransferLine> Transfers() const {
    return fw::ParseTransferLog(keyboard_.Read("transfers.log"));
  }

  // A fresh keyboard process is started for each test, with the layout's name.
  KeyboardProcess keyboard_{KX_UHID_KEYBOARD_PATH, LayoutName()};
  std::vector<int> fds_;
};

TEST_P(HidrawTest, EachNodeIsTheKeyboardWithItsDescriptor) {
  const auto devices = uhid_keyboard::DeviceCollections(GetParam());
  for (const std::vector<std::uint16_t>& collections : devices) {
    // A device that carries several collections is found through its first one.
    const int fd = Open(collections.front());
    ASSERT_GE(fd, 0) << NodeOf(collections.front());
    hidraw_devinfo info{};
    ASSERT_EQ(::ioctl(fd, HIDIOCGRAWINFO, &info), 0);
    EXPECT_EQ(info.bustype, 3u);  // USB
    EXPECT_EQ(static_cast<std::uint16_t>(info.vendor), 0x258A);
    EXPECT_EQ(static_cast<std::uint16_t>(info.product), 0x0090);
    hidraw_report_descriptor descriptor{};
    ASSERT_EQ(::ioctl(fd, HIDIOCGRDESCSIZE, &descriptor.size), 0);
    ASSERT_EQ(::ioctl(fd, HIDIOCGRDESC, &descriptor), 0);
    // The kernel returns the descriptor the keyboard registered, byte for byte as
    // BuildReportDescriptor builds it for these collections.
    EXPECT_EQ(std::vector<Byte>(descriptor.value, descriptor.value + descriptor.size),
              uhid_keyboard::BuildReportDescriptor(collections));
  }
}

TEST_P(HidrawTest, AnswersTheVersionQueryAsAFeatureReport) {
  // Sets the version the keyboard reports; the answer below carries 2 and 5 after the request
  // bytes.
  ASSERT_EQ(keyboard_.Command("firmware 2 5"), "ok");
  const int fd = Open(2);
  ASSERT_GE(fd, 0);
  std::vector<Byte> report = Padded({0x07, 0x80}, 264);
  // A set of report 0x07 sends the request, and a get of the same report id reads the answer back.
  ASSERT_EQ(::ioctl(fd, HIDIOCSFEATURE(264), report.data()), 264);
  report = Padded({0x07}, 264);
  ASSERT_EQ(::ioctl(fd, HIDIOCGFEATURE(264), report.data()), 264);
  EXPECT_EQ(report, Padded({0x07, 0x80, 2, 5}, 264));

  // The kernel passes shorter transfers on as they are, and copies back what fits.
  std::vector<Byte> shortReport = Padded({0x07, 0x80}, 8);
  ASSERT_EQ(::ioctl(fd, HIDIOCSFEATURE(8), shortReport.data()), 8);
  shortReport = Padded({0x07}, 8);
  ASSERT_EQ(::ioctl(fd, HIDIOCGFEATURE(8), shortReport.data()), 8);
  EXPECT_EQ(shortReport, Padded({0x07, 0x80, 2, 5}, 8));

  const auto transfers = Transfers();
  // One transfer per ioctl, in order: the full write, the full read, the short write and the short
  // read.
  ASSERT_EQ(transfers.size(), 4u);
  EXPECT_EQ(transfers[0].kind, 'W');
  EXPECT_EQ(transfers[0].usage, 2u);
  // Logged bytes are hex text, two characters per byte.
  EXPECT_EQ(transfers[0].bytes.size(), 2u * 264);
  EXPECT_EQ(transfers[1].kind, 'R');
  EXPECT_TRUE(transfers[1].ok);
  EXPECT_EQ(transfers[2].bytes, "0780000000000000");
  EXPECT_EQ(transfers[3].bytes.size(), 2u * 264);  // the keyboard answered in full
}

TEST_P(HidrawTest, OutputReportsLandInTheKeyboardsMemory) {
  const int commands = Open(2);
  const int matrix = Open(3);
  ASSERT_GE(commands, 0);
  ASSERT_GE(matrix, 0);
  // The command writes go to collection 2's node, and the matrix chunks below go to collection
  // 3's.
  const std::vector<Byte> effect = {0x0A, 0x0A, 0x03, 0x04, 0, 0, 0, 0};
  ASSERT_EQ(::write(commands, effect.data(), effect.size()), 8);
  const std::vector<Byte> header = {0x0A, 0x04, 0x01, 0, 0, 0, 0, 0};
  ASSERT_EQ(::write(commands, header.data(), header.size()), 8);
  // 23 chunks numbered 1 to 23, each ending in its own number, so the last chunk written shows up
  // in the matrix.
  for (Byte chunk = 1; chunk <= 23; ++chunk) {
    const std::vector<Byte> bytes = {0x0B, chunk, 0x10, 0x11, 0x12, 0x13, 0x14, chunk};
    ASSERT_EQ(::write(matrix, bytes.data(), bytes.size()), 8);
  }
  ASSERT_EQ(keyboard_.Command("dump"), "ok");
  const auto memory = fw::ParseMemory(keyboard_.Read("memory.txt"));
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->modes[3].lightEffect, 4);
  // The header and its 23 chunks count as one matrix write, and the test expects the last chunk's
  // number at index 137.
  EXPECT_EQ(memory->modes[1].keyMatrixWrites, 1u);
  EXPECT_EQ(memory->modes[1].keyMatrix[137], 23);
  const auto transfers = Transfers();
  // Two command writes plus 23 chunk writes make 25; the last one came through collection 3.
  ASSERT_EQ(transfers.size(), 25u);
  EXPECT_EQ(transfers.back().usage, 3u);
}

TEST_P(HidrawTest, InputReportsReachTheHostAsSent) {
  const int input = Open(1);
  ASSERT_GE(input, 0);
  ASSERT_EQ(keyboard_.Command("report 08 01 02 03 04 05 06 07 08"), "ok");
  // A report with no unit prefix goes out on unit 1 and arrives unchanged.
  EXPECT_EQ(NextReport(input, 2000), (std::vector<Byte>{8, 1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(keyboard_.Command("select-mode 0"), "ok");
  // Selecting a mode makes the keyboard send an input report on its own.
  EXPECT_EQ(NextReport(input, 2000), (std::vector<Byte>{0x0D, 0x03, 0x06, 0, 0, 0, 0, 0, 0}));
  // The kernel drops a report shorter than its declaration ("too short" in its log) and passes
  // a longer one on whole.
  ASSERT_EQ(keyboard_.Command("report 0D 05 01 02 03 04 05 06"), "ok");
  ASSERT_EQ(keyboard_.Command("report 0D 05 01 02 03 04 05 06 07 08 09"), "ok");
  EXPECT_EQ(NextReport(input, 2000), (std::vector<Byte>{0x0D, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Unit 5 reports arrive on collection 5's node in the split layout, and on the single node
  // otherwise.
  const int spare = Split() ? Open(5) : input;
  ASSERT_GE(spare, 0);
  ASSERT_EQ(keyboard_.Command("report u5 05 AA 00 00 00 00 00 00 BB"), "ok");
  EXPECT_EQ(NextReport(spare, 2000), (std::vector<Byte>{0x05, 0xAA, 0, 0, 0, 0, 0, 0, 0xBB}));
}

TEST_P(HidrawTest, UnplugRemovesTheNodesAndPlugBringsThemBack) {
  const int input = Open(1);
  ASSERT_GE(input, 0);
  ASSERT_EQ(keyboard_.Command("unplug"), "ok");
  // Unplugging removes every node.
  EXPECT_TRUE(WaitForNodes(0));
  std::array<Byte, 16> buffer{};
  EXPECT_LT(::read(input, buffer.data(), buffer.size()), 0);  // the device is gone
  // While unplugged, a command that needs the device is refused with this text.
  EXPECT_EQ(keyboard_.Command("select-mode 1"), "error: the keyboard is unplugged");
  ASSERT_EQ(keyboard_.Command("plug"), "ok");
  EXPECT_TRUE(WaitForNodes(Split() ? 5 : 1));
  const int again = Open(1);
  ASSERT_GE(again, 0);
  ASSERT_EQ(keyboard_.Command("select-mode 2"), "ok");
  // The reopened node carries reports again.
  EXPECT_EQ(NextReport(again, 2000), (std::vector<Byte>{0x0D, 0x03, 0x02, 0, 0, 0, 0, 0, 0}));
}

TEST_P(HidrawTest, AStalledKeyboardLetsFeatureTransfersFailAndRecovers) {
  const int fd = Open(2);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(keyboard_.Command("stall on"), "ok");
  std::vector<Byte> report = Padded({0x07}, 264);
  // The kernel gives up on an unanswered request after a few seconds.
  EXPECT_LT(::ioctl(fd, HIDIOCGFEATURE(264), report.data()), 0);
  const std::vector<Byte> effect = {0x0A, 0x0A, 0x02, 0x07, 0, 0, 0, 0};
  EXPECT_EQ(::write(fd, effect.data(), effect.size()), 8);  // taken by the kernel, then ignored
  ASSERT_EQ(keyboard_.Command("stall off"), "ok");
  ASSERT_EQ(keyboard_.Command("dump"), "ok");
  const auto memory = fw::ParseMemory(keyboard_.Read("memory.txt"));
  ASSERT_TRUE(memory.has_value());
  // The dump shows nothing stored for mode 2.
  EXPECT_FALSE(memory->modes[2].lightEffect.has_value());

  report = Padded({0x07, 0x80}, 264);
  // Once the stall is off, the same feature exchange works again through the same descriptor.
  ASSERT_EQ(::ioctl(fd, HIDIOCSFEATURE(264), report.data()), 264);
  report = Padded({0x07}, 264);
  ASSERT_EQ(::ioctl(fd, HIDIOCGFEATURE(264), report.data()), 264);
  EXPECT_EQ(report[1], 0x80);
}

TEST_P(HidrawTest, GarbageAnswersKeepTheReportIdAndLength) {
  const int fd = Open(2);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(keyboard_.Command("garbage on"), "ok");
  std::vector<Byte> report = Padded({0x07}, 264);
  // With garbage on, the answer's content is random, yet the call still returns all 264 bytes and
  // the first byte stays the report id.
  ASSERT_EQ(::ioctl(fd, HIDIOCGFEATURE(264), report.data()), 264);
  EXPECT_EQ(report[0], 0x07);
}

TEST_P(HidrawTest, OfGarbageReportsTheHostGetsThoseOfADeclaredIdAndLengthUnchanged) {
  const int input = Open(1);
  ASSERT_GE(input, 0);
  ASSERT_EQ(keyboard_.Command("garbage-reports 300"), "ok");
  // These are the ids the host gets on collection 1's node. In the combined layout 0x05 arrives
  // there too, while split puts it on collection 5's node.
  const std::set<Byte> declared =
      Split() ? std::set<Byte>{0x04, 0x08, 0x0D} : std::set<Byte>{0x04, 0x05, 0x08, 0x0D};
  std::vector<std::string> expected;
  // inputs.log lists every report the keyboard sent. The expected list keeps, in order, those with
  // a declared id that are at least 9 bytes long.
  for (const fw::TransferLine& line : fw::ParseTransferLog(keyboard_.Read("inputs.log"))) {
    ASSERT_TRUE(line.ok);
    const int id = std::stoi(line.bytes.substr(0, 2), nullptr, 16);
    // 2 * 9 hex characters are 9 bytes; the earlier input test showed the kernel dropping a
    // shorter 0x0D report.
    const bool whole = line.bytes.size() >= 2 * 9;
    if (declared.count(static_cast<Byte>(id)) && whole) expected.push_back(line.bytes);
  }
  ASSERT_EQ(fw::ParseTransferLog(keyboard_.Read("inputs.log")).size(), 300u);
  // The garbage comes from a seed, so a run with no qualifying report would test nothing.
  ASSERT_FALSE(expected.empty()) << "the seed gives no report the host would get";
  std::vector<std::string> received;
  // Reads until half a second passes with nothing arriving, collecting every report the host got
  // as hex text.
  for (std::vector<Byte> report; !(report = NextReport(input, 500)).empty();)
    received.push_back(fw::HexOf(report.data(), report.size()));
  EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HidrawTest, ::testing::Values(Layout::kSplit, Layout::kCombined),
                         [](const ::testing::TestParamInfo<Layout>& layout) {
                           // Test names end in Split or Combined.
                           return layout.param == Layout::kSplit ? "Split" : "Combined";
                         });

}  // namespace
}  // namespace kx::rigtest
