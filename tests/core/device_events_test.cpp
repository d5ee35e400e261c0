// What the agent does with the keyboard's events: lighting changes made on the keyboard are
// saved and reported, and keys run the functions the current profile gives them.
#include "agent_fixture.h"
#include "platform/errors.h"
#include "platform/sim/sim_files.h"
#include "support/bytes.h"

namespace kx::core::testing {
namespace {

using Broadcasts = std::vector<std::pair<WPARAM, LPARAM>>;

// The matrix code arrives in the low word of the event's lParam, and the agent looks up Keys[37]
// of the current profile for it.
constexpr BYTE kMainKey37Code = 47;        // row 2, column 1
// Looked up in the GKeys table, which is why AssignKey uses G key index 2 with this code.
constexpr BYTE kGKey2Code = 46;            // row 2, column 0
// Passing a keyboard code outside the table makes the matrix code alone pick the key's function,
// so each test controls the outcome through the profile.
constexpr BYTE kPlainKeyboardCode = 0x04;  // no row of the function table has it

// Each test starts from a plugged keyboard, a running agent, a running configuration program and
// one extra recording window that hears the sync broadcasts.
class DeviceEventsTest : public AgentTest {
 protected:
  void SetUp() override {
    keyboard_.Plug();
    StartAgent();
    companions_.StartConfigProgram().Inner().ClearReceived();
    other_ = &companions_.OpenWindow(u"Another device agent");
    // Cleared last, so the expectations about keyboard writes cover only what the test itself
    // causes, not the agent's start-up traffic.
    keyboard_.ClearTransfers();
  }
  // Gives a key of the current mode a function (and a program) and reloads the agent.
  void AssignKey(bool gKey, int index, std::int32_t function, std::u16string_view program = u"") {
    // Edits the file of the mode now current, so after a test changes mode, a key must be assigned
    // again to affect the new mode.
    EditProfile(Settings().Profile, [&](profiles::PROFILE_DATA& p) {
      profiles::BUTTON_INFO& key = gKey ? p.GKeys[index] : p.Keys[index];
      key.Kind = profiles::KIND_FUNCTION;
      key.Function = function;
      // Written even when empty, so an earlier program path on the same key is replaced.
      profiles::SetFixedText(key.ProgramPath, program);
    });
    // The agent reads the edited profile only on this reload; without it the key would keep its
    // old function.
    PostToAgent(protocol::WM_RELOAD_SETTINGS);
  }
  Broadcasts Heard() { return SyncBroadcasts(*other_); }
  harness::RecordingWindow& Inner() { return companions_.Config().Inner(); }

  harness::RecordingWindow* other_ = nullptr;
};

// The third case shows that the level is stored one higher than the report carries: report byte 4
// is sent to the configuration program, held in memory and saved to the file as 5.
TEST_F(DeviceEventsTest, LightingChangesOnTheKeyboardAreSavedAndReported) {
  struct Case {
    Bytes report;
    UINT notice;
    LPARAM noticed;  // the value the configuration program is sent
    // A pointer to the LIGHT_INFO member lets one loop check the in-memory copy and the saved file
    // for each field.
    BYTE profiles::LIGHT_INFO::*field;
  };
  const Case cases[] = {
      {{0x04, 0x00, 0x01, 0x01, 7},
       protocol::WM_LIGHT_EFFECT_CHANGED,
       7,
       &profiles::LIGHT_INFO::Effect},
      {{0x04, 0x02, 0x0C, 1},
       protocol::WM_LIGHT_OPTION_CHANGED,
       1,
       &profiles::LIGHT_INFO::EffectOption},
      {{0x04, 0x00, 0x01, 0x07, 4},
       protocol::WM_LIGHT_LEVEL_CHANGED,
       5,
       &profiles::LIGHT_INFO::EffectLevel},
  };
  // Selecting mode 2 first makes every notice carry 2 as its wParam and sends each change to mode
  // 2's file.
  PostToAgent(protocol::WM_PROFILE_SELECT, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    // Cleared per case so each expectation sees only the notice for this report.
    Inner().ClearReceived();
    KeyboardReports(c.report);
    EXPECT_EQ(Params(Inner(), c.notice), (Broadcasts{{2, c.noticed}}));
    EXPECT_EQ(Settings().Current.LightInfo.*c.field, c.noticed);
    EXPECT_EQ(ReadProfile(2).get()->LightInfo.*c.field, c.noticed);
  }
}

TEST_F(DeviceEventsTest, ALightingChangeAfterAModeSelectGoesIntoThatModesFileOnly) {
  // Mode 1 is loaded; another program then selects mode 3, which stores the mode alone.
  EditProfile(1, [](profiles::PROFILE_DATA& p) { p.GKeys[0].Function = 400; });
  // The two modes get different G key functions so the test can tell whose data ends up in each
  // file.
  EditProfile(3, [](profiles::PROFILE_DATA& p) { p.GKeys[0].Function = 405; });
  WriteSetting(u"Profile", 1);
  PostToAgent(protocol::WM_RELOAD_SETTINGS);
  PostToAgent(protocol::WM_PROFILE_SELECT, 3);
  KeyboardReports({0x04, 0x00, 0x01, 0x01, 7});  // effect 7
  const auto mode3 = ReadProfile(3);
  EXPECT_EQ(mode3->LightInfo.Effect, 7);
  EXPECT_EQ(mode3->GKeys[0].Function, 405);
  EXPECT_EQ(ReadProfile(1)->GKeys[0].Function, 400);
  // Mode 1 was the loaded profile, yet the change made after selecting mode 3 must not reach its
  // file.
  EXPECT_NE(ReadProfile(1)->LightInfo.Effect, 7);
}

TEST_F(DeviceEventsTest, AProfileThatCouldNotBeReadIsNeverSavedOver) {
  EditProfile(2, [](profiles::PROFILE_DATA& p) {
    p.GKeys[0].Function = 405;
    p.LightInfo.Effect = 3;
  });
  WriteSetting(u"Profile", 2);
  const std::u16string file = profiles::ProfileFilePath(ProfileName(2));
  // Another program holds the file for good while the agent loads it.
  bool held = true;
  // Returning 0 means no fault; only opens of this one profile file fail, and only while held is
  // true.
  desktop_.Files().SetFaultHook([&](sim::FileStep step, std::u16string_view path) -> DWORD {
    return held && step == sim::FileStep::Open && path == file ? ERROR_SHARING_VIOLATION : 0;
  });
  PostToAgent(protocol::WM_RELOAD_SETTINGS);
  // Comparing the host file's raw bytes detects any change to its stored contents, which reading
  // it through the profile code would hide.
  const auto host = desktop_.Files().HostPath(file);
  ASSERT_TRUE(host.has_value());
  const Bytes stored = testsupport::ReadHostFile(*host);
  // Guards against an empty file, which would make the byte comparison below pass trivially.
  ASSERT_FALSE(stored.empty());
  KeyboardReports({0x04, 0x00, 0x01, 0x01, 7});
  EXPECT_EQ(testsupport::ReadHostFile(*host), stored);
  // Once it lets go, the next change is made to the file's own data.
  held = false;
  // The G key function 405 surviving shows that the agent now writes the change over the file's
  // own data, not over the defaults it fell back to.
  KeyboardReports({0x04, 0x00, 0x01, 0x01, 8});
  const auto after = ReadProfile(2);
  EXPECT_EQ(after->LightInfo.Effect, 8);
  EXPECT_EQ(after->GKeys[0].Function, 405);
}

// These are the same fields as the valid cases above, with values just past them: effect 12,
// option 2 and level byte 5.
TEST_F(DeviceEventsTest, OutOfRangeLightingValuesAreDropped) {
  const auto before = ReadProfile(0);
  for (const Bytes& report : {Bytes{0x04, 0x00, 0x01, 0x01, 12}, Bytes{0x04, 0x02, 0x0C, 2},
                              Bytes{0x04, 0x00, 0x01, 0x07, 5}}) {
    KeyboardReports(report);
  }
  // A dropped report also sends nothing to the configuration program.
  EXPECT_TRUE(Inner().Received().empty());
  const auto after = ReadProfile(0);
  EXPECT_EQ(after->LightInfo.Effect, before->LightInfo.Effect);
  EXPECT_EQ(after->LightInfo.EffectOption, before->LightInfo.EffectOption);
  EXPECT_EQ(after->LightInfo.EffectLevel, before->LightInfo.EffectLevel);
}

// Level functions differ on release: 289 and 291 send -1, while 353 and 355 send their level again
// and stay held; 999 and 0 broadcast nothing.
TEST_F(DeviceEventsTest, KeyFunctionsBroadcastTheirCodes) {
  struct Case {
    std::int32_t function;
    Broadcasts onPress;
    Broadcasts onRelease;
  };
  using protocol::SYNC_INDEX, protocol::SYNC_LEVEL, protocol::SYNC_SELECT, protocol::SYNC_STATE;
  const Case cases[] = {
      {263, {{SYNC_INDEX, 0}}, {}},
      {268, {{SYNC_INDEX, 5}}, {}},
      {289, {{SYNC_LEVEL, 0}}, {{SYNC_LEVEL, -1}}},
      {291, {{SYNC_LEVEL, 2}}, {{SYNC_LEVEL, -1}}},
      {353, {{SYNC_LEVEL, 0}}, {{SYNC_LEVEL, 0}}},
      {355, {{SYNC_LEVEL, 2}}, {{SYNC_LEVEL, 2}}},
      {400, {{SYNC_STATE, 1}}, {{SYNC_STATE, 0}}},
      {401, {{SYNC_SELECT, 0}}, {}},
      {404, {{SYNC_SELECT, 3}}, {}},
      {405, {{SYNC_SELECT, 5}}, {}},
      {406, {{SYNC_SELECT, 4}}, {}},
      {407, {{SYNC_SELECT, 6}}, {}},
      {999, {}, {}},
      {0, {}, {}},
  };
  // Each function is run from a main key and from a G key, so both tables must map the same
  // functions alike.
  for (bool gKey : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "function " << c.function << " G key " << gKey);
      // AssignKey reloads the agent each time, so each case runs with only its own function
      // assigned.
      AssignKey(gKey, gKey ? 2 : 37, c.function);
      const BYTE code = gKey ? kGKey2Code : kMainKey37Code;
      // Cleared before each event so the press and the release are checked separately.
      other_->ClearReceived();
      KeyEvent(code, kPlainKeyboardCode, true);
      EXPECT_EQ(Heard(), c.onPress);
      other_->ClearReceived();
      KeyEvent(code, kPlainKeyboardCode, false);
      EXPECT_EQ(Heard(), c.onRelease);
    }
  }
}

// The two reports differ only in byte 6 (1 and 0); neither one writes to the keyboard, broadcasts,
// notifies the configuration program or changes the mode.
TEST_F(DeviceEventsTest, TheToggleNoticeCausesNothing) {
  KeyboardReports({0x08, 0x00, 0x07, 0x00, 0x03, 0xD6, 0x01, 0x00, 0x00});
  KeyboardReports({0x08, 0x00, 0x07, 0x00, 0x03, 0xD6, 0x00, 0x00, 0x00});
  EXPECT_TRUE(keyboard_.Writes().empty());
  EXPECT_TRUE(Heard().empty());
  EXPECT_TRUE(Inner().Received().empty());
  EXPECT_EQ(Settings().Profile, 0);
}

TEST_F(DeviceEventsTest, KeyEventsFromTheKeyboardReachTheKeysFunction) {
  AssignKey(false, 37, 400);
  // Report 08 carries the matrix code, the down flag and the keyboard code; through the device
  // link it gives the same state 1 and 0 as function 400 does in the table test.
  KeyboardReports({0x08, kMainKey37Code, 0x01, kPlainKeyboardCode});
  KeyboardReports({0x08, kMainKey37Code, 0x00, kPlainKeyboardCode});
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_STATE, 1}, {protocol::SYNC_STATE, 0}}));
  // A matrix code that names no key does nothing.
  other_->ClearReceived();
  KeyEvent(60, kPlainKeyboardCode, true);  // an empty cell
  EXPECT_TRUE(Heard().empty());
}

TEST_F(DeviceEventsTest, AHeldLevelIsLetGoByTheNextHoldingKeyEvent) {
  // Key 37 holds level 0 on release (function 353), so HeldFunction stays 353 afterwards.
  AssignKey(false, 37, 353);
  AssignKey(false, 38, 263);
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, true);
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, false);
  EXPECT_EQ(Agent().HeldFunction(), 353);
  other_->ClearReceived();
  // Sets the mode that the agent's 07 81 query will return, so the test can see the agent take it
  // over.
  keyboard_.SetMode(4);

  // Keyboard code 196 maps to a holding function: the level goes back instead of key 38's
  // own function, and the keyboard's mode is taken over.
  KeyEvent(48, 196, true);
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_LEVEL, -1}}));
  EXPECT_EQ(Agent().HeldFunction(), 0);
  EXPECT_EQ(Settings().Profile, 4);
  EXPECT_EQ(CommandsWritten(0x07, 0x81).size(), 1u);

  // With nothing held, the same event runs the key's function (of the mode now current).
  AssignKey(false, 38, 263);
  other_->ClearReceived();
  KeyEvent(48, 196, true);
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_INDEX, 0}}));
}

TEST_F(DeviceEventsTest, AHoldingKeyStillRunsItsFunctionWhenTheModeQueryFails) {
  AssignKey(false, 38, 264);
  // Failing every transfer whose report ID is 07 makes the mode query fail, while the key's own
  // function must still run.
  keyboard_.FailTransfersWhen([](const HidTransfer& t) { return t.bytes[0] == 0x07; });
  KeyEvent(48, 165, true);  // keyboard code 165: function 455
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_INDEX, 1}}));
  EXPECT_EQ(Settings().Profile, 0);
}

TEST_F(DeviceEventsTest, ModeFunctionsFollowTheKeyboardsMode) {
  // SyncMode 1 is needed for the profile to follow the keyboard's mode and be broadcast.
  WriteSetting(u"SyncMode", 1);
  PostToAgent(protocol::WM_RELOAD_SETTINGS);
  AssignKey(false, 37, 258);
  keyboard_.SetMode(3);
  // Only a press takes the keyboard's mode; the release leaves the profile at 0.
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, false);  // a release does nothing
  EXPECT_EQ(Settings().Profile, 0);
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, true);
  EXPECT_EQ(Settings().Profile, 3);
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_PROFILE, 3}}));

  // Keyboard code 249 is function 260 whatever the key: a press follows the mode too.
  keyboard_.SetMode(0);
  other_->ClearReceived();
  KeyEvent(5, 249, false);
  EXPECT_EQ(Settings().Profile, 3);
  KeyEvent(5, 249, true);
  EXPECT_EQ(Settings().Profile, 0);
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_PROFILE, 0}}));
}

TEST_F(DeviceEventsTest, ModeKeyEventCarriesTheModePlusOne) {
  // lParam carries FE in its low byte and qualifier 4 in its high word; wParam 3 selects profile 3
  // - 1 = 2.
  PostToAgent(protocol::WM_DEVICE_EVENT, 3, 0x000400FE);
  EXPECT_EQ(Settings().Profile, 2);
  PostToAgent(protocol::WM_DEVICE_EVENT, 0, 0x000400FE);  // no mode
  // Qualifier 1 with a valid mode 5 still leaves the profile unchanged, so only qualifier 4
  // selects a mode.
  PostToAgent(protocol::WM_DEVICE_EVENT, 5, 0x000100FE);  // another qualifier
  EXPECT_EQ(Settings().Profile, 2);
}

TEST_F(DeviceEventsTest, ModeReportWithSyncModeBroadcastsTheMode) {
  WriteSetting(u"SyncMode", 1);
  WriteSetting(u"Profile", 3);
  PostToAgent(protocol::WM_RELOAD_SETTINGS);
  // Although the stored Profile is 3, this report sets profile 0, shows the OSD text once and
  // broadcasts it because SyncMode is on.
  KeyboardReports({0x0D, 0x03, 0x06});
  EXPECT_EQ(Settings().Profile, 0);
  EXPECT_EQ(companions_.OsdTexts(), std::vector<std::u16string>{u"PC Mode"});
  EXPECT_EQ(Heard(), (Broadcasts{{protocol::SYNC_PROFILE, 0}}));
}

TEST_F(DeviceEventsTest, LaunchKeysStartTheirProgram) {
  companions_.InstallProgramFile(u"tool.exe");
  const std::u16string tool = AgentFolderFile(u"tool.exe");
  AssignKey(false, 37, 223, tool);
  AssignKey(true, 2, 223, tool);
  // Of these four events, only the three presses start the program; the release does not.
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, true);
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, false);
  KeyEvent(kGKey2Code, kPlainKeyboardCode, true);
  KeyEvent(kMainKey37Code, kPlainKeyboardCode, true);
  const auto starts = LaunchesOf(tool);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].verb, u"open");
  EXPECT_EQ(starts[0].parameters, u"");
  EXPECT_EQ(starts[0].folder, u"");
  EXPECT_EQ(starts[0].show, SW_SHOWNORMAL);
}

TEST_F(DeviceEventsTest, GuardedLaunchStartsOncePerHalfSecond) {
  companions_.InstallProgramFile(u"tool.exe");
  const std::u16string tool = AgentFolderFile(u"tool.exe");
  AssignKey(false, 37, 384, tool);
  const std::uint64_t start = Now();
  // Three presses 100 ms apart all fall within one guard period, so only the first one launches.
  for (int press = 0; press < 3; ++press) {
    KeyEvent(kMainKey37Code, 254, true);  // keyboard code 254 is the guarded launch
    KeyEvent(kMainKey37Code, 254, false);
    desktop_.RunFor(100);
  }
  EXPECT_EQ(LaunchesOf(tool).size(), 1u);
  EXPECT_TRUE(Agent().LaunchGuard());
  // This runs until 500 ms after the first press; if the key events take no simulated time, that
  // is the 200 ms left after the loop's three steps.
  desktop_.RunFor(start + 500 - Now());
  EXPECT_FALSE(Agent().LaunchGuard());
  // Ending the guard also removes its timer from the agent's window.
  EXPECT_TRUE(desktop_.Windows().Timers(AgentWindow()).count(TIMER_LAUNCH_GUARD) == 0);
  KeyEvent(kMainKey37Code, 254, true);
  EXPECT_EQ(LaunchesOf(tool).size(), 2u);
}

}  // namespace
}  // namespace kx::core::testing
