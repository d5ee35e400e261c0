/*
 * Tests CUSBDriver's commands against the simulated keyboard of DeviceTest, checking the bytes
 * written, which collection they go to, the simulated clock and what the keyboard keeps
 * afterwards. PlugAndOpen clears the transfer log, so each check sees only the traffic of the
 * command under test. The single-report commands are run as parameter cases, and three tests apply
 * to each of them. Separate tests cover opening the link, the firmware-version and device-mode
 * queries, and the chunked key-matrix and key-macro writes. Those chunked writes send a header on
 * collection 2 and then 6-byte chunks on another collection.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "device/usb_driver.h"
#include "device_fixture.h"

namespace kx::device::testing {
namespace {

using Kind = HidTransfer::Kind;

struct CommandCase {
  std::string name;
  std::function<int(CUSBDriver&)> run;
  Bytes expected;  // the one 8-byte report written to collection 2
  // How far the clock moves across the call. The refused-write test shows this is the same whether
  // the write succeeds or not.
  std::uint64_t pauseMs;
};

// Names the case in test listings (its bytes would otherwise be printed, addresses and all).
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

// Every TEST_P below runs once for each case in the Commands list.
class SingleReportCommandTest : public DeviceTest,
                                public ::testing::WithParamInterface<CommandCase> {};

// The write is stamped at start and the elapsed time equals the case's pause, so the pause comes
// entirely after the write.
TEST_P(SingleReportCommandTest, WritesItsReportToCollectionTwoAndPauses) {
  PlugAndOpen();
  const CommandCase& c = GetParam();
  const std::uint64_t start = Now();
  EXPECT_EQ(c.run(driver_), kCommandOk);
  EXPECT_EQ(Now() - start, c.pauseMs);
  const std::vector<HidTransfer> writes = keyboard_.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes, c.expected);
  EXPECT_EQ(writes[0].usage, 2);
  EXPECT_EQ(writes[0].timeMs, start);
  EXPECT_TRUE(writes[0].ok);
}

// FailNth refuses the first write. The command still waits its full pause and makes no second
// attempt.
TEST_P(SingleReportCommandTest, ReportsARefusedWriteAndStillPauses) {
  PlugAndOpen();
  keyboard_.FailNth(Kind::kWrite, 1);
  const std::uint64_t start = Now();
  EXPECT_EQ(GetParam().run(driver_), kCommandFailed);
  EXPECT_EQ(Now() - start, GetParam().pauseMs);
  EXPECT_EQ(keyboard_.Writes().size(), 1u);
}

// When monitoring cannot start, the link never opens. The command then fails before any transfer,
// and the clock does not move, so no pause is taken either.
TEST_P(SingleReportCommandTest, FailsWithoutWritingWhenTheLinkWillNotOpen) {
  keyboard_.Plug();
  keyboard_.FailStartMonitor(true);
  const std::uint64_t start = Now();
  EXPECT_EQ(GetParam().run(driver_), kCommandFailed);
  EXPECT_TRUE(keyboard_.Transfers().empty());
  EXPECT_EQ(Now(), start);
}

// Pauses differ by command: 20 ms for the polling rate, key mode and device mode, 200 ms for 0F
// and the two lighting settings, and 10 ms for a key colour. A key colour's cell goes out plus
// one, so cell 0 is sent as 0x01 and cell 137 as 0x8A. Its colour goes red, green, blue, so
// 0x00FFEEDD is sent as DD EE FF. The last lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Commands, SingleReportCommandTest,
    ::testing::Values(
        // SetPollingRate gets 3 - PollingRate: the mask is 1 << PollingRate.
        CommandCase{"PollingRate0",
                    [](CUSBDriver& d) { return d.SetPollingRate(3 - 0); },
                    {0x07, 0x01, 0x01, 0, 0, 0, 0, 0},
                    20},
        CommandCase{"PollingRate1",
                    [](CUSBDriver& d) { return d.SetPollingRate(3 - 1); },
                    {0x07, 0x01, 0x02, 0, 0, 0, 0, 0},
                    20},
        CommandCase{"PollingRate2",
                    [](CUSBDriver& d) { return d.SetPollingRate(3 - 2); },
                    {0x07, 0x01, 0x04, 0, 0, 0, 0, 0},
                    20},
        CommandCase{"PollingRate3",
                    [](CUSBDriver& d) { return d.SetPollingRate(3 - 3); },
                    {0x07, 0x01, 0x08, 0, 0, 0, 0, 0},
                    20},
        CommandCase{"KeyMode",
                    [](CUSBDriver& d) { return d.SetKeyMode(1); },
                    {0x07, 0x11, 0x01, 0, 0, 0, 0, 0},
                    20},
        CommandCase{"DeviceMode",
                    [](CUSBDriver& d) { return d.SetDeviceMode(5); },
                    {0x0A, 0x03, 0x05, 0, 0, 0, 0, 0},
                    20},
        CommandCase{"Command0F",
                    [](CUSBDriver& d) { return d.SendCommand0F(); },
                    {0x0A, 0x0F, 0, 0, 0, 0, 0, 0},
                    200},
        CommandCase{"LightEffect",
                    [](CUSBDriver& d) { return d.SetLightEffect(3, 10); },
                    {0x0A, 0x0A, 0x03, 0x0A, 0, 0, 0, 0},
                    200},
        CommandCase{"LightColor",
                    [](CUSBDriver& d) { return d.SetLightColor(Rgb(0x12, 0x34, 0x56), 2); },
                    {0x0A, 0x0B, 0x02, 0x04, 0x12, 0x34, 0x56, 0},
                    200},
        CommandCase{"KeyColorFirstCell",
                    [](CUSBDriver& d) { return d.SetKeyColor(Rgb(1, 2, 3), 4, 0); },
                    {0x0A, 0x0C, 0x04, 0x01, 0x01, 0x02, 0x03, 0},
                    10},
        CommandCase{"KeyColorLastCell",
                    [](CUSBDriver& d) { return d.SetKeyColor(0x00FFEEDD, 1, 137); },
                    {0x0A, 0x0C, 0x01, 0x8A, 0xDD, 0xEE, 0xFF, 0},
                    10}),
    [](const auto& p) { return p.param.name; });

class DeviceCommandTest : public DeviceTest {};

// The argument a selects bit 3 - a of the mask. An argument of 4 gives bit -1 and -5 gives bit 8,
// so both are refused. An argument of -4 gives bit 7, which is 0x80. Refused values write nothing,
// so only one write is logged.
TEST_F(DeviceCommandTest, PollingRateOutsideTheMaskByteIsRefused) {
  PlugAndOpen();
  EXPECT_EQ(driver_.SetPollingRate(4), kCommandFailed);
  EXPECT_EQ(driver_.SetPollingRate(-5), kCommandFailed);
  EXPECT_EQ(driver_.SetPollingRate(-4), kCommandOk);  // 1 << 7, the highest bit of the byte
  ASSERT_EQ(keyboard_.Writes().size(), 1u);
  EXPECT_EQ(keyboard_.Writes()[0].bytes[2], 0x80);
}

// SetPollingRate(1) sets bit 3 - 1 = 2, which is mask 0x04. The lighting commands store their
// values under the mode they are given: the effect under mode 4 and the colour under mode 2.
TEST_F(DeviceCommandTest, KeyboardKeepsWhatTheCommandsWrote) {
  PlugAndOpen();
  driver_.SetPollingRate(1);
  driver_.SetKeyMode(1);
  driver_.SetDeviceMode(4);
  driver_.SetLightEffect(4, 10);
  driver_.SetLightColor(Rgb(0x10, 0x20, 0x30), 2);
  driver_.SetKeyColor(Rgb(0xAA, 0xBB, 0xCC), 4, 137);
  driver_.SendCommand0F();
  const keyboard::KeyboardMemory memory = keyboard_.Memory();
  EXPECT_EQ(memory.pollingRateMask, 0x04);
  EXPECT_EQ(memory.keyMode, 1);
  EXPECT_EQ(memory.mode, 4);
  EXPECT_EQ(memory.modes[4].lightEffect, 10);
  EXPECT_EQ(memory.modes[2].lightColor, Rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(memory.modes[4].keyColors.at(137), Rgb(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(memory.command0FCount, 1u);
}

// Unlike the other commands, SetDeviceMode on a closed link does not start monitoring, so it fails
// without any transfer.
TEST_F(DeviceCommandTest, SetDeviceModeOnAClosedLinkNeitherOpensNorSends) {
  keyboard_.Plug();
  EXPECT_EQ(driver_.SetDeviceMode(2), kCommandFailed);
  EXPECT_FALSE(keyboard_.Monitoring());
  EXPECT_TRUE(keyboard_.Transfers().empty());
  EXPECT_FALSE(driver_.IsLinkOpen());
}

// Opening the link lists five collections, and the key-mode report goes to the device id of
// collection 2.
TEST_F(DeviceCommandTest, OtherCommandsOpenAClosedLinkFirst) {
  keyboard_.Plug();
  EXPECT_EQ(driver_.SetKeyMode(0), kCommandOk);
  EXPECT_TRUE(driver_.IsLinkOpen());
  EXPECT_EQ(driver_.Collections().size(), 5u);
  ASSERT_EQ(keyboard_.Writes().size(), 1u);
  EXPECT_EQ(keyboard_.Writes()[0].deviceId, keyboard_.DeviceId(2));
}

// OpenLink succeeds with nothing plugged in. Each command still makes its write, which is logged
// with device id 0 and not ok, so two commands give two failed writes.
TEST_F(DeviceCommandTest, CommandsToAnAbsentKeyboardFail) {
  ASSERT_TRUE(driver_.OpenLink());  // watching, but nothing is plugged in
  EXPECT_EQ(driver_.SetKeyMode(0), kCommandFailed);
  EXPECT_EQ(driver_.SetDeviceMode(1), kCommandFailed);
  const std::vector<HidTransfer> writes = keyboard_.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].deviceId, 0u);
  EXPECT_FALSE(writes[0].ok);
}

// --- The two queries ---

TEST_F(DeviceCommandTest, FirmwareVersionWaitsThenAsksAndReads) {
  // The query 07 80 is written 3000 ms after the call starts. Eight bytes are read on collection 2
  // at 20 ms later, and a further 20 ms pass before the call returns: 3040 in all.
  PlugAndOpen();
  keyboard_.SetFirmwareVersion(2, 7);
  const std::uint64_t start = Now();
  BYTE a = 0, b = 0;
  EXPECT_EQ(driver_.GetFirmwareVersion(&a, &b), kCommandOk);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(Now() - start, 3000u + 20 + 20);
  const std::vector<HidTransfer> t = keyboard_.Transfers();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].kind, Kind::kWrite);
  EXPECT_EQ(t[0].bytes, (Bytes{0x07, 0x80, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t[0].timeMs, start + 3000);
  EXPECT_EQ(t[1].kind, Kind::kRead);
  EXPECT_EQ(t[1].usage, 2);
  EXPECT_EQ(t[1].bytes.size(), 8u);
  EXPECT_EQ(t[1].timeMs, start + 3020);
  // Both output pointers may be null, and the query still succeeds.
  EXPECT_EQ(driver_.GetFirmwareVersion(nullptr, nullptr), kCommandOk);  // outputs are optional
}

// Even when the read fails, bytes 2 and 3 of the buffer are copied out. The buffer still holds the
// query as written, where those bytes are 0, so the 0xEE starting values are overwritten. The
// timing remains 3040 ms.
TEST_F(DeviceCommandTest, FirmwareVersionWithAFailedReadStillStoresTheBuffer) {
  PlugAndOpen();
  keyboard_.SetFirmwareVersion(2, 7);
  keyboard_.FailNth(Kind::kRead, 1);
  BYTE a = 0xEE, b = 0xEE;
  const std::uint64_t start = Now();
  EXPECT_EQ(driver_.GetFirmwareVersion(&a, &b), kCommandFailed);
  EXPECT_EQ(a, 0);  // bytes 2 and 3 of the query as it was written
  EXPECT_EQ(b, 0);
  EXPECT_EQ(Now() - start, 3040u);
}

// The query is 264 bytes, 07 81 followed by zeros. The read comes 100 ms after the write, and the
// call ends at 120 ms. An answer of 6 from the keyboard is reported as mode 0, while 3 and 5 pass
// through unchanged.
TEST_F(DeviceCommandTest, DeviceModeQueryTurnsTheKeyboardsSixIntoZero) {
  PlugAndOpen();
  for (BYTE mode : {BYTE{0}, BYTE{3}, BYTE{5}}) {
    keyboard_.SetMode(mode);
    keyboard_.ClearTransfers();
    const std::uint64_t start = Now();
    BYTE got = 0xEE;
    EXPECT_EQ(driver_.GetDeviceMode(&got), kCommandOk);
    EXPECT_EQ(got, mode);
    EXPECT_EQ(Now() - start, 120u);
    const std::vector<HidTransfer> t = keyboard_.Transfers();
    ASSERT_EQ(t.size(), 2u);
    Bytes query(264, 0);
    query[0] = 0x07;
    query[1] = 0x81;
    EXPECT_EQ(t[0].bytes, query);
    EXPECT_EQ(t[1].kind, Kind::kRead);
    EXPECT_EQ(t[1].timeMs, start + 100);
    EXPECT_EQ(t[1].bytes[2], mode == 0 ? 6 : mode);  // what the keyboard answered
  }
}

// Each FailNth affects only the next write or the next read. The third call therefore succeeds,
// showing that a failure does not keep later queries from working.
TEST_F(DeviceCommandTest, DeviceModeQueryReportsAFailedWriteOrRead) {
  PlugAndOpen();
  BYTE mode = 0;
  keyboard_.FailNth(Kind::kWrite, 1);
  EXPECT_EQ(driver_.GetDeviceMode(&mode), kCommandFailed);
  keyboard_.FailNth(Kind::kRead, 1);
  EXPECT_EQ(driver_.GetDeviceMode(&mode), kCommandFailed);
  EXPECT_EQ(driver_.GetDeviceMode(&mode), kCommandOk);
}

// --- The two chunked writes ---

class ChunkedWriteTest : public DeviceTest {
 protected:
  // Every chunked test starts with the keyboard plugged in, the link open and the transfer log
  // empty.
  void SetUp() override { PlugAndOpen(); }

  // Checks a header on collection 2 at `start`, then `count` chunks on `usage` 60 ms apart
  // after 200 ms, chunk k carrying expected bytes 6(k-1)..6(k-1)+5.
  void ExpectRun(std::uint64_t start, const Bytes& header, WORD usage, BYTE reportId,
                 std::size_t count, const Bytes& data) {
    const std::vector<HidTransfer> writes = keyboard_.Writes();
    ASSERT_EQ(writes.size(), 1 + count);
    EXPECT_EQ(writes[0].bytes, header);
    EXPECT_EQ(writes[0].usage, 2);
    EXPECT_EQ(writes[0].timeMs, start);
    for (std::size_t k = 1; k <= count; ++k) {
      const HidTransfer& chunk = writes[k];
      Bytes expected = {reportId, static_cast<BYTE>(k)};
      // Chunk k carries data[6(k-1)] to data[6k-1], so chunk 3 carries bytes 12 to 17.
      expected.insert(expected.end(), data.begin() + 6 * (k - 1), data.begin() + 6 * k);
      EXPECT_EQ(chunk.bytes, expected) << "chunk " << k;
      EXPECT_EQ(chunk.usage, usage) << "chunk " << k;
      // Chunk 1 goes at start + 200 and chunk 23 at start + 200 + 22 × 60 = start + 1520.
      EXPECT_EQ(chunk.timeMs, start + 200 + 60 * (k - 1)) << "chunk " << k;
    }
    // The call returns one 60 ms gap after the last chunk. For 23 chunks that is start + 1580.
    EXPECT_EQ(Now(), start + 200 + 60 * count);
  }
};

// Cells before kMatrixCells hold i + 1, so a shifted or dropped cell changes the comparison.
// ExpectRun reads 23 × 6 = 138 of them.
KEY_MATRIX TestMatrix() {
  KEY_MATRIX matrix;
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    matrix[i] = i < kMatrixCells ? static_cast<BYTE>(i + 1) : 0xEE;  // the spare is never sent
  }
  return matrix;
}

// 0x80 ^ i differs for each i below 256, so a byte sent in the wrong place fails the comparison.
KEY_MACRO TestMacro() {
  KEY_MACRO macro;
  for (std::size_t i = 0; i < macro.size(); ++i)
    macro[i] = static_cast<BYTE>(0x80 ^ i);
  return macro;
}

// The header 0A 04 with the mode goes to collection 2, and the chunks go as report 0B on
// collection 3. Afterwards the keyboard counts one matrix write for mode 3.
TEST_F(ChunkedWriteTest, KeyMatrixGoesInTwentyThreeChunks) {
  const KEY_MATRIX matrix = TestMatrix();
  const std::uint64_t start = Now();
  EXPECT_EQ(driver_.WriteKeyMatrix(3, matrix), kCommandOk);
  ExpectRun(start, {0x0A, 0x04, 0x03, 0, 0, 0, 0, 0}, 3, 0x0B, 23,
            Bytes(matrix.begin(), matrix.begin() + kMatrixCells));
  const keyboard::ModeMemory mode = keyboard_.Memory().modes[3];
  EXPECT_TRUE(std::equal(mode.keyMatrix.begin(), mode.keyMatrix.end(), matrix.begin()));
  EXPECT_EQ(mode.keyMatrixWrites, 1u);
}

// The header carries key 45 as 46 and goes to collection 2, while the chunks go as report 0C on
// collection 4. The 242 macro bytes fill 40 chunks plus 2 bytes, so the data is padded to 41 × 6 =
// 246.
TEST_F(ChunkedWriteTest, KeyMacroGoesInFortyOneChunksTheLastPaddedWithZeros) {
  const KEY_MACRO macro = TestMacro();
  const std::uint64_t start = Now();
  EXPECT_EQ(driver_.WriteKeyMacro(2, macro, 45), kCommandOk);
  Bytes data(macro.begin(), macro.end());
  data.resize(41 * 6, 0);
  ExpectRun(start, {0x0A, 0x05, 0x02, 46, 0x01, 0, 0, 0}, 4, 0x0C, 41, data);
  EXPECT_EQ(keyboard_.Writes().back().bytes, (Bytes{0x0C, 41, macro[240], macro[241], 0, 0, 0, 0}));
  const keyboard::ModeMemory mode = keyboard_.Memory().modes[2];
  EXPECT_EQ(mode.macros.at(45), macro);
  EXPECT_EQ(mode.macroWrites.at(45), 1u);
}

// A write to mode 0 returns ok and sends nothing, but it still starts monitoring and opens the
// link. StopMonitor beforehand makes that restart visible.
TEST_F(ChunkedWriteTest, ModeZeroSendsNothingButOpensTheLink) {
  keyboard_.Unplug();  // the last collection leaving closes the link
  desktop_.RunUntilIdle();
  ASSERT_FALSE(driver_.IsLinkOpen());
  keyboard_.StopMonitor();
  EXPECT_EQ(driver_.WriteKeyMatrix(0, TestMatrix()), kCommandOk);
  EXPECT_EQ(driver_.WriteKeyMacro(0, TestMacro(), 1), kCommandOk);
  EXPECT_TRUE(keyboard_.Writes().empty());
  EXPECT_TRUE(keyboard_.Monitoring());
  EXPECT_TRUE(driver_.IsLinkOpen());
}

// Write 1 is the header, so the sixth write is chunk 5. All 24 writes are still made and the full
// time passes, but the keyboard records no matrix write for mode 1.
TEST_F(ChunkedWriteTest, ALostChunkFailsTheWriteButTheRunGoesOn) {
  keyboard_.FailNth(Kind::kWrite, 6);  // the fifth chunk
  const std::uint64_t start = Now();
  EXPECT_EQ(driver_.WriteKeyMatrix(1, TestMatrix()), kCommandFailed);
  EXPECT_EQ(keyboard_.Writes().size(), 24u);
  EXPECT_EQ(Now(), start + 200 + 23 * 60);
  EXPECT_EQ(keyboard_.Memory().modes[1].keyMatrixWrites, 0u);
}

// Even with the header refused, all 41 chunks are sent, which makes 42 writes.
TEST_F(ChunkedWriteTest, ARefusedHeaderFailsTheWrite) {
  keyboard_.FailNth(Kind::kWrite, 1);
  EXPECT_EQ(driver_.WriteKeyMacro(1, TestMacro(), 0), kCommandFailed);
  EXPECT_EQ(keyboard_.Writes().size(), 42u);
}

// With collection 3 gone, every chunk goes to collection 5's device, which refuses them. The
// header on collection 2 still succeeds, and the timing does not change.
TEST_F(ChunkedWriteTest, WithoutTheMatrixCollectionChunksGoToTheLastListedOne) {
  keyboard_.UnplugCollection(3);
  const std::uint64_t start = Now();
  EXPECT_EQ(driver_.WriteKeyMatrix(2, TestMatrix()), kCommandFailed);
  const std::vector<HidTransfer> writes = keyboard_.Writes();
  ASSERT_EQ(writes.size(), 24u);
  EXPECT_TRUE(writes[0].ok);
  for (std::size_t k = 1; k < writes.size(); ++k) {
    EXPECT_EQ(writes[k].deviceId, keyboard_.DeviceId(5));
    EXPECT_FALSE(writes[k].ok);  // collection 5 takes no 0B reports
  }
  EXPECT_EQ(Now(), start + 200 + 23 * 60);
  EXPECT_EQ(keyboard_.Memory().modes[2].keyMatrixWrites, 0u);
}

}  // namespace
}  // namespace kx::device::testing
