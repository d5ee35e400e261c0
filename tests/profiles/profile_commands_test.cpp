// kestrix-tool's profile commands that write (import, set-*, link) and check (export,
// validate), run as a user runs them, the files read back through the agent's own engine.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "core/key_names.h"
#include "profiles/defaults.h"
#include "profiles/fixed_text.h"
#include "profiles/ini/ini_file.h"
#include "profiles/profile_file.h"
#include "profiles/profile_slots.h"
#include "profiles_fixture.h"
#include "support/run_program.h"

namespace kx::profiles::testing {
namespace {

using testsupport::ProgramRun;
using testsupport::ShellQuoted;

// Fixture that runs the built kestrix-tool as a separate program and inspects the profile files it
// leaves; the constructor creates the Profiles folder first so saves and commands have a place for
// their files.
class ProfileCommandsTest : public ProfilesTest {
 protected:
  ProfileCommandsTest() { MakeProfilesFolder(); }

  // Each argument is shell-quoted while tail is appended as is, so callers can add pipes and
  // redirections; standard error is routed through stderr.txt in the test folder.
  ProgramRun Tool(const std::vector<std::string>& args, const std::string& tail = "") {
    std::string command = KX_TOOL_PATH;
    for (const std::string& arg : args)
      command += " " + ShellQuoted(arg);
    return testsupport::RunProgram(command + tail, folder_.Path() / "stderr.txt");
  }
  // The host path of a profile's file, the form the tool takes as its argument.
  std::string Host(std::string_view name) const { return HostProfile(name).string(); }

  // The stored text of every key of a profile file, by key name.
  std::map<std::u16string, std::u16string> Values(std::string_view name) {
    // Read through an IniEdit's document only; the edit is never committed.
    IniEdit file(DataPath(u"Profiles\\" + FromUtf8(name) + u".ini"));
    std::map<std::u16string, std::u16string> values;
    // The name key, one link key per LINK_EXE_COUNT entry and every struct slot key: the records
    // these tests compare.
    std::vector<std::u16string> keys = {kProfileNameKey};
    for (int i = 0; i < LINK_EXE_COUNT; ++i)
      keys.push_back(LinkKey(i));
    for (const StructSlot& slot : StructSlots())
      keys.push_back(slot.key);
    for (const auto& key : keys) {
      // Keys the file lacks are left out of the map, so comparing two maps also catches a key that
      // appears or vanishes.
      if (auto value = file.Document().FindValue(kProfileSection, key)) values[key] = *value;
    }
    return values;
  }
  std::unique_ptr<PROFILE_DATA> Read(std::string_view name) {
    auto profile = std::make_unique<PROFILE_DATA>();
    // Cleared first so that anything the file does not supply holds ClearRecord's values.
    ClearRecord(*profile);
    IniEdit file(DataPath(u"Profiles\\" + FromUtf8(name) + u".ini"));
    ReadProfileData(file.Document(), *profile);
    return profile;
  }
  void SaveFactory(std::string_view name, int mode) {
    auto profile = std::make_unique<PROFILE_DATA>();
    ClearRecord(*profile);
    // A failed save is a fatal failure that ends this helper.
    FactoryProfile(*profile, true, mode);
    ASSERT_TRUE(SaveProfile(FromUtf8(name), *profile));
  }
};

// Every byte of every record random, texts of random BMP letters.
std::unique_ptr<PROFILE_DATA> RandomProfile(unsigned seed) {
  std::mt19937 random(seed);
  auto profile = std::make_unique<PROFILE_DATA>();
  // Every byte of the record gets the low 8 bits of one random number.
  auto* bytes = reinterpret_cast<std::uint8_t*>(profile.get());
  for (std::size_t i = 0; i < sizeof(PROFILE_DATA); ++i)
    bytes[i] = static_cast<std::uint8_t>(random());
  for (TextField& link : profile->LinkExe) {
    std::u16string text;
    // Each link text has 0 to 39 characters from 0x20 up to 0x20 + 0xCFFF = 0xD01F, all below the
    // surrogate range at 0xD800, so each is a single BMP unit.
    for (int n = static_cast<int>(random() % 40); n > 0; --n)
      text += static_cast<char16_t>(0x20 + random() % 0xD000);
    SetFixedText(link, text);
  }
  return profile;
}

TEST_F(ProfileCommandsTest, ExportThenImportGivesTheSameBytes) {
  std::vector<std::string> names;
  // One factory profile per mode plus two random ones, so both typical and arbitrary records go
  // through the round trip.
  for (int mode = 0; mode < MODE_COUNT; ++mode) {
    names.push_back("Profile " + std::to_string(mode));
    SaveFactory(names.back(), mode);
  }
  for (unsigned seed : {1u, 2u}) {
    names.push_back("Random " + std::to_string(seed));
    ASSERT_TRUE(SaveProfile(FromUtf8(names.back()), *RandomProfile(seed)));
  }
  for (const std::string& name : names) {
    const Bytes original = ReadHostFile(Host(name));
    const std::string json = (folder_.Path() / (name + ".json")).string();
    // Exporting to JSON and importing into a new file must reproduce the saved file byte for byte,
    // not only its values.
    ProgramRun exported = Tool({"profile", "export", Host(name), "-o", json});
    ASSERT_EQ(exported.status, 0) << name << exported.err;
    ProgramRun imported = Tool({"profile", "import", json, Host(name + " copy")});
    ASSERT_EQ(imported.status, 0) << name << imported.err;
    EXPECT_EQ(ReadHostFile(Host(name + " copy")), original) << name;
    // Onto the file it came from: nothing changes.
    ASSERT_EQ(Tool({"profile", "import", json, Host(name)}).status, 0) << name;
    EXPECT_EQ(ReadHostFile(Host(name)), original) << name;
  }
  // Through standard output and input.
  ProgramRun piped =
      Tool({"profile", "export", Host("Random 1")},
           " | " + std::string(KX_TOOL_PATH) + " profile import - " + ShellQuoted(Host("piped")));
  // Export writes to standard output and import reads '-' as standard input; the result must equal
  // the source file's bytes.
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadHostFile(Host("piped")), ReadHostFile(Host("Random 1")));
}

TEST_F(ProfileCommandsTest, ImportChangesOnlyWhatTheDocumentNames) {
  SaveFactory("Target", 3);
  // before holds the stored text of every compared key of the mode 3 factory profile.
  const auto before = Values("Target");
  const std::string json = (folder_.Path() / "part.json").string();
  WriteHostFile(json, BytesOf(R"({"format": "kestrix-profile", "version": 1,
      "keys": {"G2": {"kind": "function", "function": "launch", "program": "C:\\g.exe"}},
      "layouts": [null, {"name": "Night", "colours": {"Esc": "red"}}, null, null, null]})"));
  // The document names only G2 and layout 1, the null layouts being left alone, so only
  // G_BUTTON_INFO and LIGHT_DATA_1 may differ afterwards.
  ProgramRun run = Tool({"profile", "import", json, Host("Target")});
  ASSERT_EQ(run.status, 0) << run.err;
  auto after = Values("Target");
  for (const auto& [key, value] : before) {
    if (key == u"G_BUTTON_INFO" || key == u"LIGHT_DATA_1") continue;
    EXPECT_EQ(after[key], value) << ToUtf8(key);
  }
  auto profile = Read("Target");
  // G2 is GKeys[1]; launch is stored as function 223.
  EXPECT_EQ(profile->GKeys[1].Function, 223);
  EXPECT_EQ(FixedText(profile->GKeys[1].ProgramPath), u"C:\\g.exe");
  EXPECT_EQ(FixedText(profile->LightData[1].Name), u"Night");
  // red is stored as 0x0000FF, the red byte lowest; Esc is colour slot 0, and slot 1, not named,
  // reads 0.
  EXPECT_EQ(profile->LightData[1].KeyColor[0], 0x0000FFu);
  EXPECT_EQ(profile->LightData[1].KeyColor[1], 0u);

  // Broken JSON, a foreign format, an unknown key name and an unknown function: each must exit
  // with status 1 and an error starting with the tool name and the JSON path.
  for (const char* bad : {"{", R"({"format": "other", "version": 1})",
                          R"({"format": "kestrix-profile", "version": 1, "keys": {"Nope": {}}})",
                          R"({"format": "kestrix-profile", "version": 1,
                              "keys": {"A": {"function": "frob"}}})"}) {
    WriteHostFile(json, BytesOf(bad));
    ProgramRun refused = Tool({"profile", "import", json, Host("Target")});
    EXPECT_EQ(refused.status, 1) << bad;
    EXPECT_EQ(refused.err.rfind("kestrix-tool: " + json + ": ", 0), 0u) << refused.err;
  }
  // None of the refused imports wrote anything.
  EXPECT_EQ(Values("Target"), after);
}

struct SetCase {
  std::vector<std::string> args;  // after "profile", with FILE standing for the file
  std::u16string changedKey;      // the only key of the file that may change
  // Gets the profile as read back from the file after the command.
  std::function<void(const PROFILE_DATA&)> check;
};

TEST_F(ProfileCommandsTest, SetCommandsChangeExactlyTheirRecord) {
  // Indices of Win and A among the main keys, for the cases that address those keys by name.
  const std::size_t win = core::FindKey("Win")->index;
  const std::size_t a = core::FindKey("A")->index;
  // "#102030" is stored as 0x302010, its byte order reversed, and Blue as 0xFF0000, in line with
  // red at 0x0000FF.
  const std::vector<SetCase> cases = {
      {{"set-key", "FILE", "G1", "launch", "--program", "C:\\Games\\r.exe"},
       u"G_BUTTON_INFO",
       [](const PROFILE_DATA& p) {
         EXPECT_EQ(p.GKeys[0].Kind, KIND_FUNCTION);
         EXPECT_EQ(p.GKeys[0].Function, 223);
         EXPECT_EQ(FixedText(p.GKeys[0].ProgramPath), u"C:\\Games\\r.exe");
       }},
      {{"set-key", "FILE", "esc", "disabled"},
       u"BUTTON_INFO_PART1",
       [](const PROFILE_DATA& p) { EXPECT_EQ(p.Keys[0].Kind, KIND_DISABLED); }},
      {{"set-key", "FILE", "5", "sync-index", "2"},  // matrix code 5 is main key 3
       u"BUTTON_INFO_PART1",
       [](const PROFILE_DATA& p) { EXPECT_EQ(p.Keys[3].Function, 265); }},
      {{"set-key", "FILE", "Win", "single-key", "--sends", "Esc"},
       SlotOfMainKey(win).key,
       [win](const PROFILE_DATA& p) {
         EXPECT_EQ(p.Keys[win].Function, 465);
         EXPECT_EQ(p.Keys[win].MacroData[2], 0x29);
       }},
      {{"set-macro", "FILE", "G2", "01 00 0400 05"},
       u"G_BUTTON_INFO",
       [](const PROFILE_DATA& p) {
         EXPECT_EQ(p.GKeys[1].Function, 512);
         EXPECT_EQ(p.GKeys[1].MacroOption1, 1);
         EXPECT_EQ(p.GKeys[1].MacroOption0, 0);
         EXPECT_EQ(p.GKeys[1].MacroData[0], 4);
         EXPECT_EQ(p.GKeys[1].MacroData[2], 5);
         EXPECT_EQ(p.GKeys[1].MacroData[3], 0);
       }},
      {{"set-colour", "FILE", "--layout", "2", "A", "red"},
       u"LIGHT_DATA_2",
       [a](const PROFILE_DATA& p) {
         EXPECT_EQ(p.LightData[2].KeyColor[a], 0x0000FFu);
         EXPECT_EQ(p.LightData[2].KeyColor[a + 1], 0u);
       }},
      {{"set-colour", "FILE", "all", "#102030"},
       u"LIGHT_DATA_0",
       [](const PROFILE_DATA& p) {
         EXPECT_EQ(p.LightData[0].KeyColor[110], 0x302010u);
         EXPECT_EQ(p.LightData[0].GKeyColor[5], 0x302010u);
       }},
      {{"set-effect", "FILE", "single-colour", "--level", "3", "--colour", "Blue"},
       u"LIGHT_INFO",
       [](const PROFILE_DATA& p) {
         EXPECT_EQ(p.LightInfo.Effect, 4);
         EXPECT_EQ(p.LightInfo.EffectLevel, 3);
         EXPECT_EQ(p.LightInfo.EffectOption, 1);  // as the factory left it
         EXPECT_EQ(p.LightInfo.Color, 0xFF0000u);
       }},
      {{"link", "FILE", "racer.exe"},
       u"LinkExe0",
       [](const PROFILE_DATA& p) { EXPECT_EQ(FixedText(p.LinkExe[0]), u"racer.exe"); }},
  };
  for (const SetCase& c : cases) {
    // Each case starts from a freshly saved mode 4 factory profile, so earlier cases leave no
    // trace.
    SaveFactory("Set", 4);
    const auto before = Values("Set");
    std::vector<std::string> args = {"profile"};
    for (const std::string& arg : c.args)
      args.push_back(arg == "FILE" ? Host("Set") : arg);
    ProgramRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << c.args[0] << " " << c.args[2] << run.err;
    auto after = Values("Set");
    // Every compared key but changedKey must keep its text, and changedKey must differ, so a
    // command that wrote nothing fails as well.
    for (const auto& [key, value] : before) {
      if (key != c.changedKey) {
        EXPECT_EQ(after[key], value) << c.args[0] << " " << ToUtf8(key);
      }
    }
    EXPECT_NE(after[c.changedKey], before.at(c.changedKey)) << c.args[0];
    c.check(*Read("Set"));
  }
  // A second link goes to the next free entry; unlink frees it again.
  ASSERT_EQ(Tool({"profile", "link", Host("Set"), "kart.exe"}).status, 0);
  EXPECT_EQ(FixedText(Read("Set")->LinkExe[1]), u"kart.exe");
  // Linking a name already linked, in other letter case, fails with status 1.
  EXPECT_EQ(Tool({"profile", "link", Host("Set"), "RACER.EXE"}).status, 1);
  ASSERT_EQ(Tool({"profile", "unlink", Host("Set"), "racer.exe"}).status, 0);
  EXPECT_EQ(FixedText(Read("Set")->LinkExe[0]), u"");
  // Unlinking a name no longer linked fails too.
  EXPECT_EQ(Tool({"profile", "unlink", Host("Set"), "racer.exe"}).status, 1);
}

TEST_F(ProfileCommandsTest, ValidateListsWhatIsWrong) {
  SaveFactory("Good", 2);
  ProgramRun good = Tool({"profile", "validate", Host("Good")});
  // A factory profile passes with status 0 and a no-problems line.
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_NE(good.out.find(": no problems\n"), std::string::npos) << good.out;

  SaveFactory("Bad", 2);
  auto profile = Read("Bad");
  // Seven faults in seven records: four set in the record before saving, three written as broken
  // text after.
  profile->LightInfo.Effect = 12;
  profile->GKeys[2].Kind = 7;
  profile->Keys[1].Kind = KIND_FUNCTION;
  profile->Keys[1].Function = 9999999;
  SetFixedText(profile->LightData[3].Name, u"");
  ASSERT_TRUE(SaveProfile(u"Bad", *profile));
  IniFile file(DataPath(u"Profiles\\Bad.ini"));
  std::u16string part(
      *IniEdit(file.Path()).Document().FindValue(kProfileSection, u"BUTTON_INFO_PART3"));
  // Changes one hex digit, to '1' if it was '0' and to '0' otherwise, so the record no longer
  // matches its checksum.
  part[10] = part[10] == u'0' ? u'1' : u'0';
  ASSERT_TRUE(file.WriteText(kProfileSection, u"BUTTON_INFO_PART3", part));
  // Four digits where the record takes 1138.
  ASSERT_TRUE(file.WriteText(kProfileSection, u"LIGHT_DATA_1", u"00FF"));
  // The right length, "zz" plus 1136 digits making 1138, but the first character is no hex digit.
  ASSERT_TRUE(file.WriteText(kProfileSection, u"LIGHT_DATA_4", u"zz" + part.substr(2, 1136)));

  ProgramRun bad = Tool({"profile", "validate", Host("Bad")});
  // Any finding makes validate exit 1, and the summary counts all seven.
  EXPECT_EQ(bad.status, 1);
  for (const char* finding : {
           "LIGHT_INFO: effect 12 is above 10",
           "BUTTON_INFO_PART3: its checksum is",
           "LIGHT_DATA_1: has 4 characters; a record of 568 bytes takes 1138 hex digits",
           "LIGHT_DATA_4: character 1 (\"z\") is no hex digit",
           "LIGHT_DATA_3: has no name",
           "G_BUTTON_INFO G3: kind 7 is none of",
           "BUTTON_INFO_PART1 F1: function 9999999 is unknown",
           ": 7 problems\n",
       }) {
    EXPECT_NE(bad.out.find(finding), std::string::npos) << finding << "\n" << bad.out;
  }
}

TEST_F(ProfileCommandsTest, ShowAndRenderWarnAboutUnreadableRecords) {
  SaveFactory("Broken", 1);
  // "00" is too short for the record, so BUTTON_INFO_PART2 can no longer be read.
  ASSERT_TRUE(IniFile(DataPath(u"Profiles\\Broken.ini"))
                  .WriteText(kProfileSection, u"BUTTON_INFO_PART2", u"00"));
  ProgramRun show = Tool({"profile", "show", Host("Broken")});
  // show exits 1 yet still writes its JSON, the unreadable record shown as zeros, with one warning
  // line on standard error.
  EXPECT_EQ(show.status, 1);
  EXPECT_NE(show.out.find("\"keys\""), std::string::npos);  // still written
  EXPECT_EQ(show.err, "kestrix-tool: " + Host("Broken") +
                          ": warning: BUTTON_INFO_PART2 cannot be read (wrong length, digit or "
                          "checksum); its records are shown as zeros\n");
  const std::string png = (folder_.Path() / "b.png").string();
  // render behaves alike: the image is written and the status is 1.
  ProgramRun render = Tool({"profile", "render", Host("Broken"), png});
  EXPECT_EQ(render.status, 1);
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_NE(render.err.find("warning: BUTTON_INFO_PART2 cannot be read"), std::string::npos);
  // A change to another record keeps the unreadable one as it stands; one to it is refused.
  EXPECT_EQ(Tool({"profile", "set-colour", Host("Broken"), "Esc", "red"}).status, 0);
  EXPECT_EQ(Values("Broken")[u"BUTTON_INFO_PART2"], u"00");
  ProgramRun refused =
      Tool({"profile", "set-key", Host("Broken"), core::KeyName({false, 12}), "disabled"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(Values("Broken")[u"BUTTON_INFO_PART2"], u"00");
}

struct ConventionCase {
  std::string args;  // as the shell sees them; FILE is a factory profile
  int status;
  std::string outStart;  // the start of standard output
  std::string errStart;  // the start of standard error
};

// Status 0 is success, 1 a failure of the work such as a missing profile or no agent, and 2 a
// usage error, whose message must fit on one line.
TEST_F(ProfileCommandsTest, CommandLineConventions) {
  SaveFactory("C", 5);
  const std::string file = ShellQuoted(Host("C"));
  const std::string missing = ShellQuoted(Host("none"));
  const std::vector<ConventionCase> cases = {
      {"--version", 0, "kestrix-tool 1.0.0\n", ""},
      {"--help", 0, "Looks into", ""},
      {"profile --help", 0, "look into and change profile files", ""},
      {"profile set-colour --help", 0, "sets the colour", ""},
      {"agent write-profile --help", 0, "writes the current profile", ""},
      {"ini get-int --help", 0, "a signed 32-bit number", ""},
      {"", 2, "", "kestrix-tool: A subcommand is required"},
      {"frob", 2, "", "kestrix-tool: "},
      {"profile set-colour " + file + " Nokey red", 2, "", "kestrix-tool: \"Nokey\" is no key"},
      {"profile set-colour " + file + " Esc notacolour", 2, "", "kestrix-tool: \"notacolour\""},
      {"profile set-colour " + file + " --layout 5 Esc red", 2, "", "kestrix-tool: --layout"},
      {"profile set-key " + file + " Esc launch", 2, "", "kestrix-tool: launch needs"},
      {"profile set-effect " + file + " 11", 2, "", "kestrix-tool: EFFECT is 0 to 10"},
      {"profile show " + missing, 1, "", "kestrix-tool: " + Host("none") + ": no such profile"},
      {"profile validate " + missing, 1, "", "kestrix-tool: " + Host("none") + ": no such"},
      {"agent status", 1, "", "kestrix-tool: the simulated desktop's build has no running agent"},
      {"profile show - < " + file, 0, "{\"name\": \"C\"", ""},
      {"profile set-colour - Esc red < " + file + " | " + KX_TOOL_PATH + " profile show -", 0,
       "{\"name\": \"C\"", ""},
  };
  for (const ConventionCase& c : cases) {
    // args go to the shell as written, so cases can use quoting, '<' and '|'.
    ProgramRun run = testsupport::RunProgram(std::string(KX_TOOL_PATH) + " " + c.args,
                                             folder_.Path() / "stderr.txt");
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    // rfind(prefix, 0) == 0 checks that the output starts with the prefix.
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << c.args << "\n" << run.out;
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << c.args << "\n" << run.err;
    if (c.status == 2) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args;
    }
  }
  // A change through standard input goes to standard output; the file is not touched.
  const Bytes before = ReadHostFile(Host("C"));
  // With '-' as the file, set-colour reads the profile from standard input and writes the changed
  // file to standard output.
  ProgramRun filtered = Tool({"profile", "set-colour", "-", "Esc", "red"}, " < " + file);
  ASSERT_EQ(filtered.status, 0);
  EXPECT_EQ(ReadHostFile(Host("C")), before);
  // Saving that output as a profile shows the change took: Esc in layout 0 is red, 0x0000FF.
  WriteHostFile(Host("Filtered"), BytesOf(filtered.out));
  EXPECT_EQ(Read("Filtered")->LightData[0].KeyColor[0], 0x0000FFu);
}

}  // namespace
}  // namespace kx::profiles::testing
