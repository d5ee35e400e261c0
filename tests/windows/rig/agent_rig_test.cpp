// The Windows agent on a real HID stack: run in the QEMU rig, where the keyboard is a uhid
// device of Debian's kernel that Wine's HID stack (winebus, hidclass) reaches through hidraw.
// The package is installed in the prefix; this program plays the other programs, drives the
// keyboard through its control folder and checks what reached the keyboard's memory, on the
// wire and in the agent's files. KX_UHID_DIR names the keyboard's control folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/win32_test_support.h"
#include "../support/agent_peers.h"
#include "core/default_key_matrix.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "profiles/fixed_text.h"
#include "profiles/folders.h"
#include "profiles/ini/ini_file.h"
#include "profiles/profile_file.h"
#include "profiles/records.h"
#include "protocol/messages.h"
#include "rig_keyboard.h"

#include <windows.h>

namespace kx::win32::testing {
namespace {

using namespace protocol;
using keyboard::TransferLine;

// Under software emulation everything is slower than on a desk: generous bounds for things to
// happen at all, while the pauses the protocol asks for are checked exactly.
constexpr int kArrivalTimeoutMs = 180000;
constexpr int kWriteTimeoutMs = 120000;
constexpr int kStepTimeoutMs = 30000;
constexpr std::size_t kCollections = 5;

std::wstring AgentExe() {
  wchar_t path[1024] = {};
  if (::GetEnvironmentVariableW(L"KX_AGENT_EXE", path, 1024) != 0) return path;
  ::ExpandEnvironmentStringsW(L"%LOCALAPPDATA%\\Programs\\Kestrix\\kestrix-hid.exe", path, 1024);
  return path;
}

// The keyboard's layout, as run-in-rig.sh names it: "split" or "combined".
std::string Layout() {
  char layout[32] = {};
  ::GetEnvironmentVariableA("KX_UHID_LAYOUT", layout, sizeof layout);
  return layout;
}

// Says plainly what the test leaves unchecked because Wine cannot show it; the closing line of
// the test's output names it, and so does the rig's log.
void NotShownUnderWine(const std::string& what) {
  std::printf("NOT SHOWN UNDER WINE 8: %s\n", what.c_str());
  ::testing::Test::RecordProperty("not_shown_under_wine", what);
}

// A split keyboard unplugged and plugged in again under Wine 8: one of its five collections
// stays a dead device (seen each time: the one whose hidraw node name the kernel reused), so
// the keyboard never comes back whole. A keyboard of one device (combined) comes back.
constexpr char kSplitReplug[] =
    "the split keyboard working again once plugged back (under Wine one collection stays a "
    "dead device; the combined layout shows it)";

std::wstring FolderOf(const std::wstring& file) {
  return file.substr(0, file.find_last_of(L'\\'));
}

std::u16string U16(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}

std::size_t CountWrites(const std::vector<TransferLine>& transfers, std::string_view prefix,
                        std::size_t from = 0) {
  std::size_t n = 0;
  for (std::size_t i = from; i < transfers.size(); ++i)
    n += transfers[i].kind == 'W' && transfers[i].bytes.rfind(prefix, 0) == 0;
  return n;
}

// The first write from `from` on that starts with prefix.
std::optional<std::size_t> FindWrite(const std::vector<TransferLine>& transfers,
                                     std::string_view prefix, std::size_t from = 0) {
  for (std::size_t i = from; i < transfers.size(); ++i) {
    if (transfers[i].kind == 'W' && transfers[i].bytes.rfind(prefix, 0) == 0) return i;
  }
  return std::nullopt;
}

class RigAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keyboard_.Available()) << "KX_UHID_DIR names no keyboard control folder";
    ASSERT_TRUE(keyboard_.Do("stall off"));
    ASSERT_TRUE(keyboard_.Do("garbage off"));
    ASSERT_TRUE(keyboard_.Do("firmware 1 5"));
    // Plugged in already: each test runs in a Wine session of its own, started with the keyboard
    // there. Wine 8's winebus does not hear a hidraw node go away while no program holds it
    // open, so a keyboard unplugged and plugged in again between two agents would leave stale
    // devices behind; unplugged while the agent holds it (as below), it is heard.
    ASSERT_TRUE(keyboard_.Do("plug"));
    ASSERT_TRUE(CreateAgentKey());
    profiles::InitDataDir();
  }
  void TearDown() override {
    StopAgent();
    if (HWND tray = os::Windows().Find(u"", kTrayTitle)) os::Windows().Post(tray, WM_CLOSE, 0, 0);
  }

  void StartAgent() {
    agent_ = std::make_unique<ChildProcess>(AgentExe(), FolderOf(AgentExe()));
    ASSERT_TRUE(agent_->Started());
    agentWindow_ = WaitForWindow(kAgentTitle, kStepTimeoutMs);
    ASSERT_NE(agentWindow_, nullptr);
  }
  void StopAgent() {
    if (!agent_) return;
    if (os::Windows().IsWindow(agentWindow_)) os::Windows().Post(agentWindow_, WM_CLOSE, 0, 0);
    EXPECT_EQ(agent_->WaitForExit(kStepTimeoutMs), std::optional<std::uint32_t>(0));
    agent_.reset();
  }
  bool AgentRuns() { return agent_ && !agent_->WaitForExit(0).has_value(); }

  std::size_t Arrivals() {
    std::size_t n = 0;
    for (const Received& r : others_.config.received)
      n += r.message == WM_DEVICE_PLUG && r.wParam == 1;
    return n;
  }
  // Waits until every collection has arrived at the agent and the agent has asked the keyboard
  // for its mode once per arrival: the agent tells the configuration program of an arrival
  // before it is done with the keyboard's queries.
  void WaitForArrivals(std::size_t before, std::size_t transfers) {
    ASSERT_TRUE(PumpUntil([&] { return Arrivals() >= before + kCollections; }, kArrivalTimeoutMs))
        << "arrivals seen: " << Arrivals() - before;
    ASSERT_TRUE(PumpUntil(
        [&] { return CountWrites(keyboard_.Transfers(), "0781", transfers) >= kCollections; },
        kArrivalTimeoutMs))
        << "mode queries seen: " << CountWrites(keyboard_.Transfers(), "0781", transfers);
    PumpFor(500);  // the last answer's read
  }
  // Starts the agent with the keyboard there and waits for its arrival.
  void StartAgentWithKeyboard() {
    const std::size_t transfers = keyboard_.Transfers().size();
    StartAgent();
    WaitForArrivals(0, transfers);
  }
  // Plugs the keyboard in again and waits for its arrival.
  void PlugAndWait() {
    const std::size_t before = Arrivals();
    const std::size_t transfers = keyboard_.Transfers().size();
    ASSERT_TRUE(keyboard_.Do("plug"));
    WaitForArrivals(before, transfers);
  }
  // The mode key works end to end: the keyboard reports it, the agent tells the configuration
  // program.
  void ExpectModeKeyWorks(int mode) {
    const std::size_t before = others_.inner.Count(WM_PROFILE_SELECT);
    ASSERT_TRUE(keyboard_.Do("select-mode " + std::to_string(mode)));
    ASSERT_TRUE(
        PumpUntil([&] { return others_.inner.Count(WM_PROFILE_SELECT) > before; }, kStepTimeoutMs));
    EXPECT_EQ(others_.inner.received.back().lParam, mode);
  }
  // Posts the profile write and waits for its notice to "DLGLoading".
  bool WriteProfile() {
    const std::size_t before = others_.loading.Count(WM_PROFILE_SYNC);
    os::Windows().Post(agentWindow_, WM_SHOW_PROGRESS, 0, 0);
    os::Windows().Post(agentWindow_, WM_PROFILE_SYNC, 0, 0);
    return PumpUntil([&] { return others_.loading.Count(WM_PROFILE_SYNC) > before; },
                     kWriteTimeoutMs);
  }
  // The settings and the profile of mode 2 as the configuration program leaves them.
  void PrepareModeTwo(const std::function<void(profiles::PROFILE_DATA&)>& edit) {
    const std::u16string config = std::u16string(profiles::g_szDataDir) + u"config.ini";
    ASSERT_TRUE(profiles::IniFile(config).WriteInt(u"Setting", u"Profile", 2));
    auto data = std::make_unique<profiles::PROFILE_DATA>();
    profiles::ClearRecord(*data);
    profiles::LoadProfile(u"Profile 2", *data);
    edit(*data);
    ASSERT_TRUE(profiles::SaveProfile(u"Profile 2", *data));
    // The running agent reads them again, as when the configuration program saved them.
    os::Windows().Send(agentWindow_, WM_RELOAD_SETTINGS, 0, 0);
  }
  // Every settings and profile file still reads whole.
  void ExpectFilesWhole() {
    const std::u16string config = std::u16string(profiles::g_szDataDir) + u"config.ini";
    EXPECT_NE(profiles::IniFile(config).ReadText(u"Setting", u"Profile", u"<none>"), u"<none>");
    for (int mode = 0; mode < profiles::MODE_COUNT; ++mode) {
      profiles::IniEdit file(profiles::ProfileFilePath(u"Profile " + U16(std::to_wstring(mode))));
      EXPECT_TRUE(file.Readable());
      std::vector<std::uint8_t> info(profiles::LIGHT_INFO_SIZE);
      EXPECT_TRUE(file.ReadStruct(u"GROUP", u"LIGHT_INFO", info)) << "mode " << mode;
    }
  }

  RigKeyboard keyboard_;
  OtherPrograms others_;
  std::unique_ptr<ChildProcess> agent_;
  HWND agentWindow_ = nullptr;
};

TEST_F(RigAgentTest, EveryCollectionArrivesAndIsAskedForTheVersionAndTheMode) {
  const std::size_t before = keyboard_.Transfers().size();
  StartAgentWithKeyboard();
  const std::vector<TransferLine> transfers = keyboard_.Transfers();
  EXPECT_EQ(CountWrites(transfers, "0780", before), kCollections);
  EXPECT_EQ(CountWrites(transfers, "0781", before), kCollections);
  std::size_t answered = 0;
  for (std::size_t i = before; i < transfers.size(); ++i)
    answered += transfers[i].kind == 'R' && transfers[i].ok;
  EXPECT_EQ(answered, 2 * kCollections);  // each query read back
  EXPECT_TRUE(PumpUntil([] { return RegistryText(L"FWVersion") == L"15"; }, kStepTimeoutMs));
  EXPECT_EQ(RegistryNumber(L"DevicePlug"), 1u);
}

TEST_F(RigAgentTest, TheModeKeySelectsTheModeAndTheOsdShowsIt) {
  StartAgentWithKeyboard();
  ExpectModeKeyWorks(2);
  ASSERT_TRUE(PumpUntil([&] { return !others_.osdRecords.empty(); }, kStepTimeoutMs));
  EXPECT_EQ(RecordText(others_.osdRecords.back()), u"Profile 2");
}

TEST_F(RigAgentTest, AProfileWriteLandsInTheKeyboardWithTheProtocolsPauses) {
  std::array<std::uint8_t, 240> macro{};
  for (std::size_t i = 0; i < macro.size(); ++i)
    macro[i] = static_cast<std::uint8_t>(i * 7 + 3);
  StartAgentWithKeyboard();  // the first start writes the factory profiles
  PrepareModeTwo([&](profiles::PROFILE_DATA& p) {
    p.Keys[0].Kind = profiles::KIND_DISABLED;   // Esc, matrix code 1
    p.GKeys[0].Kind = profiles::KIND_FUNCTION;  // G1, matrix code 0: a macro
    p.GKeys[0].Function = 600;
    p.GKeys[0].MacroOption0 = 0x11;
    p.GKeys[0].MacroOption1 = 0x22;
    std::copy(macro.begin(), macro.end(), p.GKeys[0].MacroData);
  });
  const std::size_t before = keyboard_.Transfers().size();
  ASSERT_TRUE(WriteProfile());

  const std::optional<keyboard::KeyboardMemory> memory = keyboard_.Memory();
  ASSERT_TRUE(memory.has_value());
  const keyboard::ModeMemory& mode = memory->modes[2];
  EXPECT_EQ(mode.keyMatrixWrites, 1u);
  for (std::size_t cell = 0; cell < keyboard::kMatrixCellCount; ++cell) {
    const std::uint8_t expected = cell == 0 ? 0xCD : cell == 1 ? 0 : core::kDefaultKeyMatrix[cell];
    EXPECT_EQ(mode.keyMatrix[cell], expected) << "cell " << cell;
  }
  ASSERT_EQ(mode.macroWrites.count(0), 1u);
  EXPECT_EQ(mode.macroWrites.at(0), 1u);
  const auto& stored = mode.macros.at(0);
  EXPECT_EQ(stored[0], 0x22);  // MacroOption1 first
  EXPECT_EQ(stored[1], 0x11);
  EXPECT_TRUE(std::equal(macro.begin(), macro.end(), stored.begin() + 2));
  EXPECT_EQ(memory->mode, 2);

  // The pauses on the wire: never shorter than the protocol's, and the whole write within 20%
  // of the floor they add up to.
  const std::vector<TransferLine> t = keyboard_.Transfers();
  const auto macroHeader = FindWrite(t, "0A0502", before);
  const auto matrixHeader = FindWrite(t, "0A0402", before);
  ASSERT_TRUE(macroHeader && matrixHeader);
  const auto mode2 = FindWrite(t, "0A0302", *matrixHeader);
  ASSERT_TRUE(mode2);
  ASSERT_LT(*macroHeader + 41, t.size());
  ASSERT_LT(*matrixHeader + 23, t.size());
  EXPECT_GE(t[*macroHeader + 1].ms - t[*macroHeader].ms, 200u);
  for (std::size_t k = 1; k < 41; ++k)
    EXPECT_GE(t[*macroHeader + k + 1].ms - t[*macroHeader + k].ms, 60u) << "macro chunk " << k;
  EXPECT_GE(t[*matrixHeader + 1].ms - t[*matrixHeader].ms, 200u);
  for (std::size_t k = 1; k < 23; ++k)
    EXPECT_GE(t[*matrixHeader + k + 1].ms - t[*matrixHeader + k].ms, 60u) << "matrix chunk " << k;
  constexpr std::uint64_t kFloorMs = (200 + 41 * 60) + 100 + (200 + 23 * 60) + 200;
  const std::uint64_t took = t[*mode2].ms - t[*macroHeader].ms;
  RecordProperty("profile_write_ms", std::to_string(took));
  std::printf("profile write: %llu ms, floor %llu ms\n", static_cast<unsigned long long>(took),
              static_cast<unsigned long long>(kFloorMs));
  EXPECT_GE(took, kFloorMs);
  EXPECT_LE(took, kFloorMs * 12 / 10);
}

TEST_F(RigAgentTest, ALightingWriteLandsInTheKeyboard) {
  StartAgentWithKeyboard();
  PrepareModeTwo([](profiles::PROFILE_DATA& p) {
    p.LightInfo.Effect = 4;
    p.LightInfo.Color = Rgb(0x12, 0x34, 0x56);
  });
  const std::size_t before = others_.loading.Count(WM_PROFILE_SYNC);
  os::Windows().Post(agentWindow_, WM_LIGHT_SYNC, 2, 0);
  ASSERT_TRUE(
      PumpUntil([&] { return others_.loading.Count(WM_PROFILE_SYNC) > before; }, kWriteTimeoutMs));
  const std::optional<keyboard::KeyboardMemory> memory = keyboard_.Memory();
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->modes[2].lightEffect, std::optional<std::uint8_t>(4));
  EXPECT_EQ(memory->modes[2].lightColor, std::optional<keyboard::COLORREF>(0x563412));
}

TEST_F(RigAgentTest, UnpluggedInTheMiddleOfAProfileWriteTheAgentFinishesAndWorksOnceBack) {
  StartAgentWithKeyboard();
  const std::size_t before = keyboard_.Transfers().size();
  const std::size_t notices = others_.loading.Count(WM_PROFILE_SYNC);
  os::Windows().Post(agentWindow_, WM_PROFILE_SYNC, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return CountWrites(keyboard_.Transfers(), "0B", before) >= 8; },
                        kWriteTimeoutMs));
  ASSERT_TRUE(keyboard_.Do("unplug"));
  ASSERT_TRUE(
      PumpUntil([&] { return others_.loading.Count(WM_PROFILE_SYNC) > notices; }, kWriteTimeoutMs));
  EXPECT_TRUE(AgentRuns());
  ExpectFilesWhole();
  if (Layout() == "split") return NotShownUnderWine(kSplitReplug);
  PlugAndWait();
  ExpectModeKeyWorks(3);
}

TEST_F(RigAgentTest, PluggedAgainDuringAnArrivalTheAgentEndsUpWithAWorkingLink) {
  const std::size_t before = keyboard_.Transfers().size();
  StartAgent();
  ASSERT_TRUE(PumpUntil([&] { return CountWrites(keyboard_.Transfers(), "0780", before) >= 1; },
                        kArrivalTimeoutMs));
  ASSERT_TRUE(keyboard_.Do("unplug"));
  if (Layout() == "split") {
    PumpFor(2000);
    EXPECT_TRUE(AgentRuns());
    return NotShownUnderWine(kSplitReplug);
  }
  PlugAndWait();
  EXPECT_TRUE(AgentRuns());
  ExpectModeKeyWorks(4);
}

TEST_F(RigAgentTest, AStalledKeyboardCostsBoundedTimeAndWorksAgainWhenItAnswers) {
  StartAgentWithKeyboard();
  ASSERT_TRUE(keyboard_.Do("stall on"));
  const ULONGLONG start = ::GetTickCount64();
  ASSERT_TRUE(WriteProfile());
  std::printf("profile write against a stalled keyboard: %llu ms\n",
              static_cast<unsigned long long>(::GetTickCount64() - start));
  EXPECT_TRUE(AgentRuns());
  ASSERT_TRUE(keyboard_.Do("stall off"));
  ExpectModeKeyWorks(1);
  ASSERT_TRUE(WriteProfile());
  const std::optional<keyboard::KeyboardMemory> memory = keyboard_.Memory();
  ASSERT_TRUE(memory.has_value());
  EXPECT_GE(memory->modes[1].keyMatrixWrites, 1u);
}

TEST_F(RigAgentTest, GarbageFromTheKeyboardNeitherCrashesNorStopsTheAgent) {
  ASSERT_TRUE(keyboard_.Do("garbage on"));  // every query answered with noise
  StartAgent();
  ASSERT_TRUE(PumpUntil([&] { return Arrivals() >= kCollections; }, kArrivalTimeoutMs))
      << "arrivals seen: " << Arrivals();
  ASSERT_TRUE(keyboard_.Do("garbage off"));
  ExpectModeKeyWorks(5);
  // Random input reports of the declared ids and lengths: the agent lives and its files stay
  // whole. Wine's own HID driver process dies on them (a page fault in its copy of a report),
  // which takes the keyboard away from every program, so the key afterwards is not checked.
  ASSERT_TRUE(keyboard_.Do("garbage-reports 200"));
  PumpFor(2000);
  EXPECT_TRUE(AgentRuns());
  ExpectFilesWhole();
  NotShownUnderWine(
      "the mode key after 200 random input reports (Wine's HID driver process winedevice.exe "
      "dies on them)");
}

}  // namespace
}  // namespace kx::win32::testing
