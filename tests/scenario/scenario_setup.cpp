/*
 * Builds the application-data folder a scenario starts with, by carrying out its setup directives
 * with the real settings and profile code, and reads INI text back afterwards. Each entry point
 * first creates a FilesDesktop, so that the profile code's paths land in the given folder for that
 * call. PrepareFiles applies directives in order and stops at the first that fails, reporting its
 * line. The numbers in directives are decimal or 0x-prefixed hexadecimal.
 */
#include "scenario_setup.h"

#include <charconv>
#include <memory>
#include <optional>

#include "harness/kestrix_desktop.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"
#include "profiles/defaults.h"
#include "profiles/fixed_text.h"
#include "profiles/folders.h"
#include "profiles/ini/ini_file.h"
#include "profiles/profile_file.h"
#include "profiles/settings_file.h"

namespace kx::scenario {

namespace {

// The simulated desktop whose application-data folder is the scenario's, for as long as the
// object lives.
class FilesDesktop {
 public:
  // InitDataDir runs in the body, so it runs only after desktop_ has been built on the scenario's
  // folder.
  explicit FilesDesktop(const std::filesystem::path& appData)
      : desktop_(harness::KestrixDesktopOptions{root_.Path(), appData}) {
    profiles::InitDataDir();
  }

 private:
  // Must be declared before desktop_, because desktop_'s options read root_.Path().
  sim::TempFolder root_{"kestrix-scenario"};
  harness::KestrixDesktop desktop_;
};

// The whole text must parse, or the result is nullopt. For example, "0x1F" gives 31 and "12a"
// gives nullopt. "0x" on its own is too short to count as hex, so it is read as decimal and fails
// at the 'x'. An empty string fails too.
std::optional<long long> Number(const std::string& text) {
  long long value = 0;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Loads a profile for editing: the file when there is one, else the factory profile of the
// mode its default name gives.
std::unique_ptr<profiles::PROFILE_DATA> OpenProfile(const std::u16string& name) {
  // The profile is blanked first so that a name with no factory mode and no file still gives
  // defined data.
  auto data = std::make_unique<profiles::PROFILE_DATA>();
  profiles::BlankProfile(*data);
  for (int mode = 0; mode < profiles::MODE_COUNT; ++mode) {
    // For example, "Profile 2" gets mode 2's factory profile, as long as 2 is below MODE_COUNT.
    if (name == u"Profile " + Widen(std::to_string(mode)))
      profiles::FactoryProfile(*data, true, mode);
  }
  // The profiles folder must exist before the profile is loaded and later saved.
  profiles::EnsureDataFolder(profiles::kProfilesFolderSuffix);
  profiles::LoadProfile(name, *data);
  return data;
}

// Returns false for an unknown word, a wrong argument count or an unparsable number, leaving why
// as the caller's message. It sets why only when saving fails. Each profile directive loads,
// changes one thing and saves, so directives on the same profile build on each other.
bool Apply(const Directive& d, std::string* why) {
  const auto& a = d.args;
  if (d.word == "setting" && a.size() == 2) {
    const auto value = Number(a[1]);
    if (!value) return false;
    profiles::EnsureDataFolder(profiles::kDataFolderSuffix);
    return profiles::IniFile(profiles::SettingsFilePath())
        .WriteInt(u"Setting", FromUtf8(a[0]), static_cast<std::int32_t>(*value));
  }
  if ((d.word == "link" && a.size() == 3) ||
      (d.word == "effect" && (a.size() == 2 || a.size() == 3)) ||
      (d.word == "key" && (a.size() == 4 || a.size() == 5))) {
    const std::u16string name = FromUtf8(a[0]);
    auto profile = OpenProfile(name);
    if (d.word == "link") {
      const auto slot = Number(a[1]);
      // The slot must lie in [0, LINK_EXE_COUNT).
      if (!slot || *slot < 0 || *slot >= profiles::LINK_EXE_COUNT) return false;
      profiles::SetFixedText(profile->LinkExe[*slot], FromUtf8(a[2]));
    } else if (d.word == "effect") {
      const auto effect = Number(a[1]);
      // With no colour argument the colour counts as 0 only so the check below passes. The
      // profile's Color is left unchanged.
      const auto colour = a.size() == 3 ? Number(a[2]) : std::optional<long long>(0);
      if (!effect || !colour) return false;
      profile->LightInfo.Effect = static_cast<BYTE>(*effect);
      if (a.size() == 3) profile->LightInfo.Color = static_cast<COLORREF>(*colour);
    } else {
      profiles::BUTTON_INFO* key = nullptr;
      // "G1" to "G6" select GKeys[0] to GKeys[5]; for example, "G3" gives GKeys[2]. Any other text
      // must be an index into Keys.
      if (a[1].size() == 2 && a[1][0] == 'G' && a[1][1] >= '1' && a[1][1] <= '6') {
        key = &profile->GKeys[a[1][1] - '1'];
      } else if (const auto index = Number(a[1]);
                 index && *index >= 0 && *index < profiles::KEY_COUNT) {
        key = &profile->Keys[*index];
      }
      const auto kind = Number(a[2]);
      const auto function = Number(a[3]);
      // key is still null when the text was neither a G key nor an index in range.
      if (key == nullptr || !kind || !function) return false;
      key->Kind = static_cast<BYTE>(*kind);
      key->Function = static_cast<std::int32_t>(*function);
      // The optional fifth argument sets the key's program path.
      if (a.size() == 5) profiles::SetFixedText(key->ProgramPath, FromUtf8(a[4]));
    }
    if (!profiles::SaveProfile(name, *profile)) {
      *why = "the profile file could not be written";
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace

bool PrepareFiles(const std::vector<Directive>& setup, const std::filesystem::path& appData,
                  std::string* error) {
  // An empty setup returns before any desktop is built, so nothing is created.
  if (setup.empty()) return true;
  FilesDesktop desktop(appData);
  for (const Directive& d : setup) {
    // This generic message stays unless Apply replaces it with a more specific reason.
    std::string why = "cannot carry out \"#@ " + d.word + " " + d.rest + "\"";
    if (!Apply(d, &why)) {
      *error = "line " + std::to_string(d.line) + ": " + why;
      return false;
    }
  }
  return true;
}

std::optional<std::string> ReadIniText(const std::filesystem::path& appData,
                                       const std::string& file, const std::string& section,
                                       const std::string& key) {
  std::error_code ec;
  // A missing path and a folder both give nullopt; filesystem errors are caught in ec rather than
  // thrown.
  if (!std::filesystem::is_regular_file(appData / file, ec)) return std::nullopt;
  FilesDesktop desktop(appData);
  // The path is rebuilt under the simulated app-data folder with backslashes. For example,
  // "profiles/a.ini" becomes kAppDataFolder + "\profiles\a.ini".
  std::u16string path = std::u16string(harness::kAppDataFolder) + u"\\" + FromUtf8(file);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  // A missing section or key reads as the empty default "".
  return ToUtf8(profiles::IniFile(path).ReadText(FromUtf8(section), FromUtf8(key), u""));
}

}  // namespace kx::scenario
