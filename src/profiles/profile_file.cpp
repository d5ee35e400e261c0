/*
 * Maps profile names to files and moves a profile between its file and PROFILE_DATA. LoadProfile
 * and SaveProfile each open one IniEdit on the ProfileFilePath path. A save writes the name, the
 * LinkExe keys and every StructSlots slot in table order. A load commits the name, then
 * ReadProfileData decodes the slots. ReadCurrentProfile picks the file by the settings' mode and
 * repairs the result.
 */
#include "profiles/profile_file.h"

#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_settings.h"
#include "platform/text_util.h"
#include "profiles/defaults.h"
#include "profiles/fixed_text.h"
#include "profiles/folders.h"
#include "profiles/ini/ini_file.h"
#include "profiles/profile_slots.h"

namespace kx::profiles {

namespace {

void ReadLinks(const IniDocument& file, LINK_EXE_LIST& links) {
  for (int i = 0; i < LINK_EXE_COUNT; ++i) {
    // A missing key reads as empty text, so a file without a LinkExe entry clears that entry.
    SetFixedText(links[i], file.GetText(kProfileSection, LinkKey(i), u""));
  }
}

}  // namespace

bool IsSafeProfileName(std::u16string_view name) {
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

std::u16string ProfileFilePath(std::u16string_view name) {
  if (!IsSafeProfileName(name)) return {};
  return std::u16string(FixedText(g_szDataDir)) + u"Profiles\\" + std::u16string(name) + u".ini";
}

void ReadProfileData(const IniDocument& file, PROFILE_DATA& profile) {
  ReadLinks(file, profile.LinkExe);

  LIGHT_INFO& info = profile.LightInfo;
  info.Effect = info.EffectOption = info.EffectLevel = info.EffectParam = 0;
  std::vector<std::uint8_t> bytes;
  for (const StructSlot& slot : StructSlots()) {
    // One buffer serves every slot; it is resized to each slot's size first because DecodeSlot
    // asserts the bytes match slot.size exactly.
    bytes.resize(slot.size);
    if (file.GetStruct(kProfileSection, slot.key, bytes)) DecodeSlot(slot, bytes, profile);
  }
}

bool LoadProfile(std::u16string_view name, PROFILE_DATA& profile) {
  IniEdit file(ProfileFilePath(name));
  file.WriteText(kProfileSection, kProfileNameKey, name);
  file.Commit();
  // The name was committed above, so the document read here already holds it; the return rests on
  // Readable, not on Commit's result.
  ReadProfileData(file.Document(), profile);
  return file.Readable();
}

bool SaveProfile(std::u16string_view name, const PROFILE_DATA& profile) {
  IniEdit file(ProfileFilePath(name));
  file.WriteText(kProfileSection, kProfileNameKey, name);
  for (int i = 0; i < LINK_EXE_COUNT; ++i) {
    file.WriteText(kProfileSection, LinkKey(i), FixedText(profile.LinkExe[i]));
  }
  for (const StructSlot& slot : StructSlots()) {
    file.WriteStruct(kProfileSection, slot.key, EncodeSlot(slot, profile));
  }
  return file.Commit();
}

void LoadModeLinks(std::u16string_view name, LINK_EXE_LIST& links) {
  IniEdit file(ProfileFilePath(name));
  ReadLinks(file.Document(), links);
}

bool ReadCurrentProfile(AGENT_SETTINGS& settings) {
  PROFILE_DATA& current = settings.Current;
  BlankProfile(current);
  // A mode outside 0..5 has no slot; Current stays blank rather than reading past Modes.
  const bool loaded = settings.Profile < MODE_COUNT &&
                      LoadProfile(FixedText(settings.Modes[settings.Profile].ProfileName), current);
  // The repairs run even when nothing was loaded, so a blank Current is repaired the same way as a
  // loaded one.
  RepairLightInfo(current.LightInfo);
  ResetUnnamedLayouts(current);
  return loaded;
}

void SetKeyboardDelayOf(const PROFILE_DATA& profile) {
  const UINT step = profile.RepeatDelayStep;
  // Step 0 gives delay 3 and step 2 gives 1; any step above 3 gives 0, and an unsigned step is
  // never negative.
  os::System().SetKeyboardDelay(step <= 3 ? 3 - step : 0);
}

bool LoadCurrentProfile(AGENT_SETTINGS& settings) {
  const bool loaded = ReadCurrentProfile(settings);
  SetKeyboardDelayOf(settings.Current);
  return loaded;
}

}  // namespace kx::profiles
