// The keyboard behind its devices, with the system's HID layer played by the test: what it
// answers, what reaches its firmware, what it sends and records, in both layouts.
#include "keyboard.h"

#include <gtest/gtest.h>

#include "keyboard_model/keyboard_records.h"

namespace kx::uhid_keyboard {
namespace {

namespace fw = kx::keyboard;

// Plays the system's HID layer for the keyboard: it counts plugs and unplugs, keeps the device
// specs it last accepted and records every input report sent, so tests can check what the keyboard
// asked of the system.
class FakePort : public HidPort {
 public:
  // Each call is counted, refused or not; a non-empty refusePlug is returned as the reason and
  // leaves specs as it was, while an empty string means the plug was taken.
  std::string Plug(std::span<const DeviceSpec> devices) override {
    ++plugs;
    if (!refusePlug.empty()) return refusePlug;
    specs.assign(devices.begin(), devices.end());
    return "";
  }
  void Unplug() override {
    ++unplugs;
    specs.clear();
  }
  // Every report is recorded, even to a device the port does not have; the result is false only
  // when the index is past specs, so after Unplug each send is kept in sent but reported as
  // failed.
  bool SendInput(std::size_t device, std::span<const Byte> report) override {
    sent.push_back({device, std::vector<Byte>(report.begin(), report.end())});
    return device < specs.size();
  }

  std::string refusePlug;
  int plugs = 0;
  int unplugs = 0;
  std::vector<DeviceSpec> specs;
  std::vector<std::pair<std::size_t, std::vector<Byte>>> sent;
};

// Collects what the keyboard records: host transfers, sent input reports and the last memory dump,
// which each WriteMemory replaces; writing never fails here.
class MemoryRecorder : public Recorder {
 public:
  void Transfer(const fw::TransferLine& line) override { transfers.push_back(line); }
  void Input(const fw::TransferLine& line) override { inputs.push_back(line); }
  bool WriteMemory(const std::string& text) override {
    memory = text;
    return true;
  }
  std::vector<fw::TransferLine> transfers;
  std::vector<fw::TransferLine> inputs;
  std::string memory;
};

// The report id is taken from the first data byte, so data must hold at least one byte; an empty
// vector makes at() throw std::out_of_range.
HostRequest Output(std::vector<Byte> data) {
  return {HostRequest::Kind::kOutput, ReportType::kOutput, data.at(0), data};
}
HostRequest SetFeature(std::vector<Byte> data) {
  return {HostRequest::Kind::kSetReport, ReportType::kFeature, data.at(0), data};
}
// A get request carries only the id; the keyboard supplies the data.
HostRequest GetFeature(Byte id) {
  return {HostRequest::Kind::kGetReport, ReportType::kFeature, id, {}};
}
// Zero-fills or cuts to length: Padded({0x07, 0x80}, 264) gives 264 bytes, the last 262 of them
// zero.
std::vector<Byte> Padded(std::vector<Byte> bytes, std::size_t length) {
  bytes.resize(length, 0);
  return bytes;
}

// Each test below runs once per layout, split and combined, as set up by the instantiation further
// down.
class KeyboardTest : public ::testing::TestWithParam<Layout> {
 protected:
  // The clock reads now_, so a test sets the time that shows up in the recorded transfers.
  KeyboardTest() : keyboard_({GetParam(), 7}, port_, recorder_, [this] { return now_; }) {}

  // Execute answers with an empty string on success and a reason otherwise, as the tests below
  // expect.
  std::string Run(Command command) { return keyboard_.Execute(command); }
  // A failed assertion here returns only from this helper; the calling test carries on.
  void Plug() { ASSERT_EQ(Run({.kind = Command::Kind::kPlug}), ""); }
  // The device that carries a collection in this layout.
  std::size_t DeviceOf(std::uint16_t collection) const {
    // In the split layout collection n sits on device n-1, e.g. collection 5 on device 4; in the
    // combined layout all collections share device 0.
    return GetParam() == Layout::kSplit ? collection - 1u : 0u;
  }

  FakePort port_;
  MemoryRecorder recorder_;
  std::uint64_t now_ = 0;
  // Declared last so port_, recorder_ and now_ are already built when the constructor hands them
  // to the keyboard.
  Keyboard keyboard_;
};

// The second Plug must still answer "" while the port sees only one plug; split gives five
// devices, combined one.
TEST_P(KeyboardTest, PlugsInItsDevicesOnceWithTheirDescriptors) {
  Plug();
  Plug();  // already in: nothing more
  EXPECT_EQ(port_.plugs, 1);
  ASSERT_EQ(port_.specs.size(), GetParam() == Layout::kSplit ? 5u : 1u);
  EXPECT_EQ(port_.specs.front().phys,
            GetParam() == Layout::kSplit ? "kestrix-uhid/collection1" : "kestrix-uhid/combined");
  EXPECT_FALSE(port_.specs.front().descriptor.empty());
  EXPECT_EQ(Run({.kind = Command::Kind::kUnplug}), "");
  EXPECT_FALSE(keyboard_.Plugged());
  EXPECT_EQ(port_.unplugs, 1);
}

// The port's refusal text comes back word for word, and later commands are turned away without
// sending anything.
TEST_P(KeyboardTest, APlugTheSystemRefusesLeavesItUnpluggedAndSaysWhy) {
  port_.refusePlug = "/dev/uhid: No such file or directory";
  EXPECT_EQ(Run({.kind = Command::Kind::kPlug}), "/dev/uhid: No such file or directory");
  EXPECT_FALSE(keyboard_.Plugged());
  EXPECT_EQ(Run({.kind = Command::Kind::kSelectMode, .first = 2}), "the keyboard is unplugged");
  EXPECT_TRUE(port_.sent.empty());
}

// Firmware 2.7 is set, the query 07 80 is written at time 40 and read at 65; the answer 07 80 02
// 07 is padded to 264 bytes, i.e. 528 hex digits in the record.
TEST_P(KeyboardTest, AnswersTheVersionQueryWithTheFullFeatureReport) {
  Plug();
  ASSERT_EQ(Run({.kind = Command::Kind::kFirmware, .first = 2, .second = 7}), "");
  const std::size_t device = DeviceOf(2);
  now_ = 40;
  const auto written = keyboard_.OnRequest(device, SetFeature(Padded({0x07, 0x80}, 264)));
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->ok);
  now_ = 65;
  const auto read = keyboard_.OnRequest(device, GetFeature(0x07));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->ok);
  EXPECT_EQ(read->data, Padded({0x07, 0x80, 2, 7}, 264));
  // The answer is given once.
  EXPECT_FALSE(keyboard_.OnRequest(device, GetFeature(0x07))->ok);

  ASSERT_EQ(recorder_.transfers.size(), 3u);
  EXPECT_EQ(fw::FormatTransfer(recorder_.transfers[0]),
            "W 40 0 2 1 0780" + std::string(2 * 262, '0'));
  EXPECT_EQ(fw::FormatTransfer(recorder_.transfers[1]),
            "R 65 0 2 1 07800207" + std::string(2 * 260, '0'));
  // The third read is recorded with 0 where the first two have 1 and only the id 07 as data.
  EXPECT_EQ(fw::FormatTransfer(recorder_.transfers[2]), "R 65 0 2 0 07");
}

// Mode 0 appears as 6 both in the 9-byte report 0D 03 06 00... sent on collection 1 and in byte 2
// of the 07 81 answer.
TEST_P(KeyboardTest, TellsModeZeroAsSixInTheModeQueryAndTheModeReport) {
  Plug();
  ASSERT_EQ(Run({.kind = Command::Kind::kSelectMode, .first = 0}), "");
  ASSERT_EQ(port_.sent.size(), 1u);
  EXPECT_EQ(port_.sent[0].first, DeviceOf(1));
  EXPECT_EQ(port_.sent[0].second, (std::vector<Byte>{0x0D, 0x03, 0x06, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(recorder_.inputs.size(), 1u);
  EXPECT_EQ(fw::FormatTransfer(recorder_.inputs[0]), "R 0 0 1 1 0D0306000000000000");

  keyboard_.OnRequest(DeviceOf(2), SetFeature(Padded({0x07, 0x81}, 264)));
  const auto read = keyboard_.OnRequest(DeviceOf(2), GetFeature(0x07));
  ASSERT_TRUE(read.has_value() && read->ok);
  EXPECT_EQ(read->data[2], 6);
}

// A 0A 04 02 command on collection 2 is followed by 23 chunks on collection 3; mode 2 must count
// one matrix write, and the last chunk's value 23 must be at index 6 * 22 = 132.
TEST_P(KeyboardTest, TakesAKeyMatrixWrittenAsOutputReportsOfCollectionsTwoAndThree) {
  Plug();
  keyboard_.OnRequest(DeviceOf(2), Output({0x0A, 0x04, 0x02, 0, 0, 0, 0, 0}));
  for (Byte chunk = 1; chunk <= 23; ++chunk) {
    keyboard_.OnRequest(DeviceOf(3), Output({0x0B, chunk, chunk, 0, 0, 0, 0, 0}));
  }
  const fw::ModeMemory& mode = keyboard_.Memory().modes[2];
  EXPECT_EQ(mode.keyMatrixWrites, 1u);
  EXPECT_EQ(mode.keyMatrix[6 * 22], 23);
  for (const fw::TransferLine& line : recorder_.transfers)
    EXPECT_TRUE(line.ok) << line.bytes;
  EXPECT_EQ(recorder_.transfers.back().usage, 3u);
}

// Both the output report 07 and the feature report 0A are turned away and recorded with ok false;
// the first record is on collection 2.
TEST_P(KeyboardTest, RefusesAReportTheDeviceDoesNotDeclareOfThatType) {
  Plug();
  // 0x07 is a feature report: as an output report it is not taken.
  keyboard_.OnRequest(DeviceOf(2), Output(Padded({0x07, 0x11, 0x01}, 8)));
  EXPECT_FALSE(keyboard_.Memory().keyMode.has_value());
  // Nor is a feature report with an id that is none.
  const auto refused = keyboard_.OnRequest(DeviceOf(2), SetFeature(Padded({0x0A, 0x0F}, 8)));
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(keyboard_.Memory().command0FCount, 0u);
  ASSERT_EQ(recorder_.transfers.size(), 2u);
  EXPECT_FALSE(recorder_.transfers[0].ok);
  EXPECT_FALSE(recorder_.transfers[1].ok);
  EXPECT_EQ(recorder_.transfers[0].usage, 2u);
}

// While stalled, OnRequest gives an empty optional for set and get, and the 0A 0F output is not
// applied, though each request is still recorded as not ok.
TEST_P(KeyboardTest, WhileStalledAnswersNothingAndTakesNothing) {
  Plug();
  ASSERT_EQ(Run({.kind = Command::Kind::kStall, .on = true}), "");
  EXPECT_FALSE(keyboard_.OnRequest(DeviceOf(2), SetFeature(Padded({0x07, 0x80}, 264))));
  EXPECT_FALSE(keyboard_.OnRequest(DeviceOf(2), GetFeature(0x07)));
  keyboard_.OnRequest(DeviceOf(2), Output({0x0A, 0x0F, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(keyboard_.Memory().command0FCount, 0u);
  for (const fw::TransferLine& line : recorder_.transfers)
    EXPECT_FALSE(line.ok);

  // After the stall the same output is applied, yet reading 07 fails, since the stalled query was
  // never taken.
  ASSERT_EQ(Run({.kind = Command::Kind::kStall, .on = false}), "");
  keyboard_.OnRequest(DeviceOf(2), Output({0x0A, 0x0F, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(keyboard_.Memory().command0FCount, 1u);
  // The query written while stalled never reached the firmware.
  EXPECT_FALSE(keyboard_.OnRequest(DeviceOf(2), GetFeature(0x07))->ok);
}

// Garbage answers keep the id 07 and the 264-byte length but differ from call to call; once they
// stop, the real answer (byte 1 = 80) is still waiting.
TEST_P(KeyboardTest, GarbageAnswersKeepTheIdAndLengthAndLeaveTheQueryWaiting) {
  Plug();
  keyboard_.OnRequest(DeviceOf(2), SetFeature(Padded({0x07, 0x80}, 264)));
  ASSERT_EQ(Run({.kind = Command::Kind::kGarbage, .on = true}), "");
  const auto first = keyboard_.OnRequest(DeviceOf(2), GetFeature(0x07));
  const auto second = keyboard_.OnRequest(DeviceOf(2), GetFeature(0x07));
  ASSERT_TRUE(first && first->ok && second && second->ok);
  ASSERT_EQ(first->data.size(), 264u);
  EXPECT_EQ(first->data[0], 0x07);
  EXPECT_NE(first->data, second->data);
  ASSERT_EQ(Run({.kind = Command::Kind::kGarbage, .on = false}), "");
  const auto real = keyboard_.OnRequest(DeviceOf(2), GetFeature(0x07));
  ASSERT_TRUE(real && real->ok);
  EXPECT_EQ(real->data[1], 0x80);
}

// The bytes go out as given, on the device that holds collection 5, and the input record names
// collection 5.
TEST_P(KeyboardTest, SendsAReportOnTheDeviceOfTheCollectionAskedFor) {
  Plug();
  ASSERT_EQ(Run({.kind = Command::Kind::kReport, .first = 5, .bytes = {0x05, 0x01}}), "");
  ASSERT_EQ(port_.sent.size(), 1u);
  EXPECT_EQ(port_.sent[0].first, DeviceOf(5));
  EXPECT_EQ(port_.sent[0].second, (std::vector<Byte>{0x05, 0x01}));
  EXPECT_EQ(recorder_.inputs.back().usage, 5u);
}

// Over 200 reports both the shortest (1 byte) and the longest (16 bytes) length must occur, all on
// the device of collection 1.
TEST_P(KeyboardTest, SendsGarbageReportsOfOneToSixteenBytes) {
  Plug();
  ASSERT_EQ(Run({.kind = Command::Kind::kGarbageReports, .first = 200}), "");
  ASSERT_EQ(port_.sent.size(), 200u);
  std::set<std::size_t> lengths;
  for (const auto& [device, report] : port_.sent) {
    EXPECT_EQ(device, DeviceOf(1));
    lengths.insert(report.size());
  }
  EXPECT_EQ(*lengths.begin(), 1u);
  EXPECT_EQ(*lengths.rbegin(), 16u);
  EXPECT_EQ(recorder_.inputs.size(), 200u);
}

// The output 0A 0A 03 04 gives mode 3 lighting effect 4, which must survive the dump and
// ParseMemory.
TEST_P(KeyboardTest, DumpsTheMemoryAsTheRecordsReadIt) {
  Plug();
  keyboard_.OnRequest(DeviceOf(2), Output({0x0A, 0x0A, 0x03, 0x04, 0, 0, 0, 0}));
  ASSERT_EQ(Run({.kind = Command::Kind::kDump}), "");
  const auto memory = fw::ParseMemory(recorder_.memory);
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->modes[3].lightEffect, 4);
}

// Quit both marks the keyboard as asked to quit and unplugs its devices.
TEST_P(KeyboardTest, QuitUnplugs) {
  Plug();
  ASSERT_EQ(Run({.kind = Command::Kind::kQuit}), "");
  EXPECT_TRUE(keyboard_.QuitAsked());
  EXPECT_FALSE(keyboard_.Plugged());
  EXPECT_EQ(port_.unplugs, 1);
}

// The name function gives each run a readable suffix, Split or Combined, in the test names.
INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardTest,
                         ::testing::Values(Layout::kSplit, Layout::kCombined),
                         [](const ::testing::TestParamInfo<Layout>& layout) {
                           return layout.param == Layout::kSplit ? "Split" : "Combined";
                         });

// Only the split layout can get a report on a device that does not declare it.
TEST(KeyboardSplitTest, RefusesACommandReportWrittenToTheMatrixCollection) {
  FakePort port;
  MemoryRecorder recorder;
  Keyboard keyboard({Layout::kSplit, 1}, port, recorder, [] { return std::uint64_t{0}; });
  ASSERT_EQ(keyboard.Execute({.kind = Command::Kind::kPlug}), "");
  // In the split layout device 2 carries collection 3, which declares 0B but not 0A, so the
  // command is refused and recorded as not ok on collection 3.
  keyboard.OnRequest(2, Output({0x0A, 0x0F, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(keyboard.Memory().command0FCount, 0u);
  ASSERT_EQ(recorder.transfers.size(), 1u);
  EXPECT_EQ(fw::FormatTransfer(recorder.transfers[0]), "W 0 0 3 0 0A0F000000000000");
}

}  // namespace
}  // namespace kx::uhid_keyboard
