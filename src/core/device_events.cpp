// What the main window does with the keyboard's events: keeps the settings and profile files
// in step with lighting and mode changes made on the keyboard, tells the configuration
// program, and runs the function the current profile gives a key.
#include "core/hid_wnd.h"
#include "core/key_assignments.h"
#include "core/key_tables.h"
#include "device/report_decoder.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "profiles/fixed_text.h"
#include "profiles/key_functions.h"
#include "profiles/lighting_codes.h"
#include "profiles/profile_file.h"
#include "protocol/messages.h"
#include "protocol/peer_windows.h"

namespace kx::core {

namespace {

using device::kEventEffect;
using device::kEventEffectLevel;
using device::kEventEffectOption;
using device::kEventModeSelected;
// The event code, besides the device link's own, that is not a key position.
constexpr BYTE kEventModeKey = 254;
// The qualifier of event 254 that carries a mode plus one.
constexpr BYTE kModeKeyQualifier = 4;

}  // namespace

LRESULT CHidWnd::OnDeviceEvent(WPARAM wParam, LPARAM lParam) {
  using namespace protocol;
  const BYTE event = static_cast<BYTE>(lParam & 0xFF);
  const BYTE qualifier = static_cast<BYTE>((lParam >> 16) & 0xFF);
  const BYTE value = static_cast<BYTE>(wParam & 0xFF);
  profiles::AGENT_SETTINGS& settings = *m_settings;

  switch (event) {
    case kEventEffect:
      if (value > profiles::kHighestReportedEffect) return 1;
      NotifyConfigWindow(WM_LIGHT_EFFECT_CHANGED, settings.Profile, value);
      SaveLightingChange([&](profiles::LIGHT_INFO& light) { light.Effect = value; });
      return 1;
    case kEventEffectOption:
      if (value > profiles::kHighestReportedEffectOption) return 1;
      NotifyConfigWindow(WM_LIGHT_OPTION_CHANGED, settings.Profile, value);
      SaveLightingChange([&](profiles::LIGHT_INFO& light) { light.EffectOption = value; });
      return 1;
    case kEventEffectLevel:
      if (value > profiles::kHighestReportedLevel) return 1;
      NotifyConfigWindow(WM_LIGHT_LEVEL_CHANGED, settings.Profile, value + 1);
      SaveLightingChange(
          [&](profiles::LIGHT_INFO& light) { light.EffectLevel = static_cast<BYTE>(value + 1); });
      return 1;
    case kEventModeSelected: {
      const BYTE mode = device::ModeFromWire(value);
      ApplyProfile(mode, false);
      if (settings.SyncMode != 0) Broadcast(SYNC_PROFILE, mode);
      return 1;
    }
    case kEventModeKey:
      // value - 1 of 0 wraps to a mode that ApplyProfile refuses.
      if (qualifier == kModeKeyQualifier) ApplyProfile(static_cast<UINT>(value) - 1, false);
      return 1;
    default:
      break;
  }

  // A key event: the key's matrix code in the event code, its keyboard function code in the
  // value, and a non-zero qualifier while the key is down.
  const bool pressed = qualifier != 0;
  const std::int32_t f = FunctionOfKeyboardCode(value);
  if (f == 0) {
    DispatchKeyFunction(event % device::kMatrixColumns == 0 ? kGKeyGroup : kMainKeyGroup, event,
                        pressed);
  } else if (f == profiles::kFunctionGuardedLaunch) {
    DispatchKeyFunction(kMainKeyGroup, event, pressed);
  } else if (f >= profiles::kFirstHoldingFunction) {
    BYTE mode = settings.Profile;
    const bool answered = m_usbDriver.GetDeviceMode(&mode) == device::kCommandOk;
    if (m_nHeldFunction != 0) {
      // The key that latched a level is let go of: the level goes back.
      Broadcast(SYNC_LEVEL, -1);
      m_nHeldFunction = 0;
    } else {
      DispatchKeyFunction(kMainKeyGroup, event, pressed);
    }
    if (answered) ApplyProfile(mode, false);
  } else if (profiles::kModeFunctions.Holds(f) && pressed) {
    FollowKeyboardMode();
  }
  return 1;
}

void CHidWnd::DispatchKeyFunction(int group, UINT code, bool pressed) {
  using namespace protocol;
  const BYTE index = FindKeyIndex(group, code);
  if (index == kNoKey) return;
  const profiles::PROFILE_DATA& current = m_settings->Current;
  const std::int32_t f =
      group == kMainKeyGroup ? current.Keys[index].Function : current.GKeys[index].Function;

  using namespace profiles;
  if (f == kFunctionLaunch) {
    if (pressed) os::Windows().Post(Handle(), WM_LAUNCH_KEY_PROGRAM, group, index);
  } else if (f == kFunctionGuardedLaunch) {
    // One launch per 500 ms, however often the key is pressed meanwhile.
    if (pressed && m_bLaunchGuard == 0) {
      m_bLaunchGuard = 1;
      os::Windows().SetTimer(Handle(), TIMER_LAUNCH_GUARD, kLaunchGuardMs);
      os::Windows().Post(Handle(), WM_LAUNCH_KEY_PROGRAM, group, index);
    }
  } else if (kModeKeyFunctions.Holds(f)) {
    if (pressed) FollowKeyboardMode();
  } else if (kIndexFunctions.Holds(f)) {
    if (pressed) Broadcast(SYNC_INDEX, f - kIndexFunctions.first);
  } else if (kLevelFunctions.Holds(f)) {
    Broadcast(SYNC_LEVEL, pressed ? f - kLevelFunctions.first : -1);
  } else if (kLatchedLevelFunctions.Holds(f)) {
    // Latched on press and release alike, until the next holding key event lets it go.
    m_nHeldFunction = f;
    Broadcast(SYNC_LEVEL, f - kLatchedLevelFunctions.first);
  } else if (f == kFunctionState) {
    Broadcast(SYNC_STATE, pressed ? 1 : 0);
  } else if (kSelectFunctions.Holds(f)) {
    if (pressed) {
      LPARAM selection = f - kSelectFunctions.first;
      if (f == 405) selection = 5;
      if (f == 406) selection = 4;
      Broadcast(SYNC_SELECT, selection);
    }
  }
}

void CHidWnd::FollowKeyboardMode() {
  BYTE mode = m_settings->Profile;
  if (m_usbDriver.GetDeviceMode(&mode) != device::kCommandOk) return;
  ApplyProfile(mode, false);
  if (m_settings->SyncMode != 0) Broadcast(protocol::SYNC_PROFILE, mode);
}

void CHidWnd::Broadcast(WPARAM code, LPARAM value) {
  os::Windows().Post(HwndBroadcast(), m_nSyncMsg, code, value);
}

void CHidWnd::SaveLightingChange(const std::function<void(profiles::LIGHT_INFO&)>& change) {
  // Current may hold another mode's profile (WM_PROFILE_SELECT changes the mode alone) or
  // nothing of its file (it could not be read): it is loaded for the current mode first, and a
  // file that still cannot be read is left as it is rather than replaced by a blank profile.
  const bool loaded = CurrentHoldsProfileOfMode() || ReloadCurrentProfile();
  profiles::AGENT_SETTINGS& settings = *m_settings;
  change(settings.Current.LightInfo);
  if (!loaded) return;
  profiles::SaveProfile(profiles::FixedText(settings.Modes[settings.Profile].ProfileName),
                        settings.Current);
}

}  // namespace kx::core
