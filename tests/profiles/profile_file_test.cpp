// Profile files: save and load, damaged values, repair on load, the repeat delay.
#include <cstring>
#include <memory>

#include "profiles/defaults.h"
#include "profiles/fixed_text.h"
#include "profiles/ini/ini_file.h"
#include "profiles/profile_file.h"
#include "profiles/record_bytes.h"
#include "profiles/settings_file.h"
#include "profiles_fixture.h"

namespace kx::profiles::testing {
namespace {

// Each test gets a fresh simulated desktop from ProfilesTest plus its own profile buffers and
// settings. A profile named in a test is checked two ways: through the agent's own calls and as
// raw bytes in the host file.
class ProfileFileTest : public ProfilesTest {
 protected:
  // The profiles folder exists before every test, so saves have somewhere to write and checks such
  // as is_empty or counting its entries have a folder to look at.
  ProfileFileTest() { MakeProfilesFolder(); }

  // Every stored byte different, reserved bytes included.
  static void FillPattern(PROFILE_DATA& p) {
    std::uint8_t seed = 1;
    // Yields a byte sequence that moves on at every call and wraps through the uint8_t cast: seed
    // 1 gives 114, then 171, and so on.
    auto next = [&] { return seed = static_cast<std::uint8_t>(seed * 73 + 41); };
    std::array<std::uint8_t, BUTTON_INFO_SIZE> button{};
    for (BUTTON_INFO* keys : {p.Keys, p.GKeys}) {
      // Keys and GKeys have different lengths, so the count is chosen by which array the loop is
      // on.
      int count = keys == p.Keys ? KEY_COUNT : G_KEY_COUNT;
      for (int i = 0; i < count; ++i) {
        for (auto& b : button)
          b = next();
        // Decoding raw bytes into the record puts pattern values into every field, reserved ones
        // too, so a round trip that dropped or moved any byte fails the memcmp checks.
        DecodeRecord(button, keys[i]);
      }
    }
    std::array<std::uint8_t, LIGHT_DATA_SIZE> layout{};
    for (LIGHT_DATA& d : p.LightData) {
      for (auto& b : layout)
        b = next();
      // The name is set after the decode, since DecodeRecord writes over it along with every other
      // byte.
      DecodeRecord(layout, d);
      d.Name[0] = u'N';  // named, so a load keeps it as stored
    }
    std::array<std::uint8_t, LIGHT_INFO_SIZE> light{3, 1, 2, 4, 0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 0};
    DecodeRecord(light, p.LightInfo);
    for (int i = 0; i < LINK_EXE_COUNT; ++i) {
      // Index 2 stays empty and the rest carry a non-ASCII letter, so both an empty value and text
      // outside ASCII pass through the file.
      SetFixedText(p.LinkExe[i],
                   i == 2 ? u"" : u"C:\\Games\\g\u00E9" + Widen(std::to_string(i)) + u".exe");
    }
    // A nonzero step, set so the tests can see whether it survives the file.
    p.RepeatDelayStep = 2;
  }

  // Compares only the arrays and records that go to the file; RepeatDelayStep is left out because
  // a load does not give it back.
  static void ExpectSameStoredBytes(const PROFILE_DATA& a, const PROFILE_DATA& b) {
    EXPECT_EQ(std::memcmp(a.LinkExe, b.LinkExe, sizeof a.LinkExe), 0);
    EXPECT_EQ(std::memcmp(a.Keys, b.Keys, sizeof a.Keys), 0);
    EXPECT_EQ(std::memcmp(a.GKeys, b.GKeys, sizeof a.GKeys), 0);
    EXPECT_EQ(std::memcmp(&a.LightInfo, &b.LightInfo, sizeof a.LightInfo), 0);
    EXPECT_EQ(std::memcmp(a.LightData, b.LightData, sizeof a.LightData), 0);
  }

  // The current mode's profile is "P"; its file is written by SaveProfile of source.
  AGENT_SETTINGS& Current(const PROFILE_DATA* source) {
    ResetSettings(*settings_);
    // Mode 2 is made current and given the name, so LoadCurrentProfile reaches the file through
    // that mode's ProfileName.
    settings_->Profile = 2;
    SetFixedText(settings_->Modes[2].ProfileName, u"P");
    // With no source nothing is written first, which lets a test start from a missing or
    // hand-written file.
    if (source != nullptr) SaveProfile(u"P", *source);
    LoadCurrentProfile(*settings_);
    return *settings_;
  }

  void StoreStruct(std::u16string_view key, std::span<const std::uint8_t> bytes) {
    IniFile(ProfileFilePath(u"P")).WriteStruct(kProfileSection, key, bytes);
  }

  std::unique_ptr<PROFILE_DATA> source_ = std::make_unique<PROFILE_DATA>();
  std::unique_ptr<PROFILE_DATA> loaded_ = std::make_unique<PROFILE_DATA>();
  std::unique_ptr<AGENT_SETTINGS> settings_ = std::make_unique<AGENT_SETTINGS>();
};

TEST_F(ProfileFileTest, SaveThenLoadGivesBackEveryStoredByte) {
  FillPattern(*source_);
  EXPECT_TRUE(SaveProfile(u"Full", *source_));
  BlankProfile(*loaded_);
  LoadProfile(u"Full", *loaded_);
  ExpectSameStoredBytes(*source_, *loaded_);
  // The source held 2, so a 0 here shows the step is not stored in the file.
  EXPECT_EQ(loaded_->RepeatDelayStep, 0);
  // Besides the data, a save records the profile's own name under CurrentProfileName.
  EXPECT_EQ(IniFile(ProfileFilePath(u"Full")).ReadText(kProfileSection, u"CurrentProfileName", u""),
            u"Full");
  // A second save of the same data leaves the file as it is.
  auto stamp = std::filesystem::last_write_time(HostProfile("Full"));
  EXPECT_TRUE(SaveProfile(u"Full", *source_));
  // An unchanged write time is how the test sees that no write happened.
  EXPECT_EQ(std::filesystem::last_write_time(HostProfile("Full")), stamp);
}

TEST_F(ProfileFileTest, OneDamagedStructIsSkippedAlone) {
  FillPattern(*source_);
  SaveProfile(u"P", *source_);
  // One hex digit of part 3 changed.
  IniEdit edit(ProfileFilePath(u"P"));
  auto stored = edit.Document().FindValue(kProfileSection, u"BUTTON_INFO_PART3");
  ASSERT_TRUE(stored);
  // The stored value holds two hex characters per byte of a 13920-byte part plus two more
  // characters, so index 100 lies inside the hex text.
  ASSERT_EQ(stored->size(), 13920u * 2 + 2);
  std::u16string damaged(*stored);
  // Swapping between '0' and '1' always changes the digit, whatever was there before.
  damaged[100] = damaged[100] == u'0' ? u'1' : u'0';
  edit.WriteText(kProfileSection, u"BUTTON_INFO_PART3", damaged);
  ASSERT_TRUE(edit.Commit());

  BlankProfile(*loaded_);
  LoadProfile(u"P", *loaded_);
  for (int i = 0; i < KEY_COUNT; ++i) {
    // The test expects part 3 to hold keys 20 to 29. Only those come back as zeroed records; the
    // other parts and all G keys load untouched.
    bool damagedPart = i >= 20 && i < 30;
    const BUTTON_INFO& expected = damagedPart ? BUTTON_INFO{} : source_->Keys[i];
    EXPECT_EQ(std::memcmp(&loaded_->Keys[i], &expected, sizeof expected), 0) << "key " << i;
  }
  EXPECT_EQ(std::memcmp(loaded_->GKeys, source_->GKeys, sizeof source_->GKeys), 0);
}

TEST_F(ProfileFileTest, LoadingRepairsTheLightingHeaderAndUnnamedLayouts) {
  FillPattern(*source_);
  // These are values the load does not keep. The checks below show what each becomes: Effect 12
  // gives 5, EffectOption 3 gives 1, EffectLevel 0 gives 5, EffectParam 6 gives 0, and Color
  // 0x1000000 gives 0xFFFFFF.
  source_->LightInfo.Effect = 12;
  source_->LightInfo.EffectOption = 3;
  source_->LightInfo.EffectLevel = 0;
  source_->LightInfo.EffectParam = 6;
  source_->LightInfo.Color = 0x1000000;
  // Layout 3 loses its name and comes back as NEW with all colors cleared. Layout 0, also left
  // unnamed, is named DEFAULT instead.
  SetFixedText(source_->LightData[3].Name, u"");
  SetFixedText(source_->LightData[0].Name, u"");
  AGENT_SETTINGS& s = Current(source_.get());
  const LIGHT_INFO& info = s.Current.LightInfo;
  EXPECT_EQ(info.Effect, 5);
  EXPECT_EQ(info.EffectOption, 1);
  EXPECT_EQ(info.EffectLevel, 5);
  EXPECT_EQ(info.EffectParam, 0);
  EXPECT_EQ(info.Color, 0xFFFFFFu);
  // The four reserved bytes of the header keep the pattern through the repair.
  EXPECT_EQ(std::memcmp(info.Reserved, source_->LightInfo.Reserved, 4), 0);
  EXPECT_EQ(FixedText(s.Current.LightData[3].Name), u"NEW");
  EXPECT_EQ(FixedText(s.Current.LightData[0].Name), u"DEFAULT");
  for (COLORREF c : s.Current.LightData[3].KeyColor)
    EXPECT_EQ(c, 0u);
  for (COLORREF c : s.Current.LightData[3].GKeyColor)
    EXPECT_EQ(c, 0u);
  // Named layouts keep everything.
  EXPECT_EQ(std::memcmp(&s.Current.LightData[1], &source_->LightData[1], sizeof(LIGHT_DATA)), 0);
  // Loading the current profile also sets the system repeat delay, exactly once, to 3.
  EXPECT_EQ(desktop_.System().DelaysSet(), std::vector<UINT>{3});
}

TEST_F(ProfileFileTest, AMissingFileLoadsBlankAndIsCreatedWithOnlyTheName) {
  AGENT_SETTINGS& s = Current(nullptr);
  // The new file is UTF-16LE with CRLF line ends and holds only the [GROUP] section with the name.
  EXPECT_EQ(ReadHostFile(HostProfile("P")), Utf16Le(u"[GROUP]\r\nCurrentProfileName=P\r\n"));
  std::unique_ptr<PROFILE_DATA> blank = std::make_unique<PROFILE_DATA>();
  BlankProfile(*blank);
  EXPECT_EQ(std::memcmp(&s.Current, blank.get(), sizeof(PROFILE_DATA)), 0);
  // A blank profile is not all zero: its effect level is 5 and its layouts carry names such as
  // NEW.
  EXPECT_EQ(s.Current.LightInfo.EffectLevel, 5);
  EXPECT_EQ(FixedText(s.Current.LightData[4].Name), u"NEW");
}

TEST_F(ProfileFileTest, TwoModesWithTheSameNameShareOneFile) {
  ResetSettings(*settings_);
  SetFixedText(settings_->Modes[1].ProfileName, u"Shared");
  SetFixedText(settings_->Modes[4].ProfileName, u"Shared");
  FillPattern(*source_);
  settings_->Profile = 1;
  // No Shared file exists yet, so loading mode 1's profile creates it, as in the missing-file
  // test.
  LoadCurrentProfile(*settings_);
  settings_->Current.LightInfo.Effect = 7;
  SaveProfile(u"Shared", settings_->Current);
  settings_->Profile = 4;
  // Mode 4 names the same file, so it sees the Effect 7 that was saved through mode 1.
  LoadCurrentProfile(*settings_);
  EXPECT_EQ(settings_->Current.LightInfo.Effect, 7);
  EXPECT_EQ(std::filesystem::directory_entry(HostProfiles()).exists(), true);
  // The folder holds exactly one entry: the shared name maps to a single file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostProfiles()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProfileFileTest, ANameThatReachesOutsideTheFolderNamesNoFile) {
  WriteHostFile(HostConfig(), Utf16Le(u"[Setting]\r\nProfile=1\r\n"));
  Bytes config = ReadHostFile(HostConfig());
  FillPattern(*source_);
  // All of these are refused: a parent reference with either slash, a drive-relative name and a
  // subfolder.
  for (std::u16string_view name : {u"..\\config", u"../config", u"C:config", u"sub\\x"}) {
    EXPECT_FALSE(SaveProfile(name, *source_));
    BlankProfile(*loaded_);
    LoadProfile(name, *loaded_);
    // The pattern's first LinkExe is nonempty, so an empty one shows the load read nothing.
    EXPECT_EQ(FixedText(loaded_->LinkExe[0]), u"");
  }
  // Neither the config file beside the folder nor the folder itself gained anything.
  EXPECT_EQ(ReadHostFile(HostConfig()), config);
  EXPECT_TRUE(std::filesystem::is_empty(HostProfiles()));
  // An empty name is the file ".ini" in the folder.
  EXPECT_TRUE(SaveProfile(u"", *source_));
  EXPECT_TRUE(std::filesystem::exists(HostProfiles() / ".ini"));
}

TEST_F(ProfileFileTest, AFileOfTheConfigurationProgramKeepsItsOtherContent) {
  // UTF-8 with a mark, comments, another section and a lower-case key.
  std::string text =
      "\xEF\xBB\xBF; written elsewhere\n[Extra]\nkeep=1\n[group]\nlinkexe0=C:\\\xC3\xA9.exe\n"
      "CurrentProfileName=P\nUnknown=x\n";
  // The text is written as raw bytes, so the file keeps its UTF-8 form, byte-order mark, LF line
  // ends and lower-case section name.
  WriteHostFile(HostProfile("P"), BytesOf(text));
  BlankProfile(*loaded_);
  LoadProfile(u"P", *loaded_);
  // Section and key match despite their different case, and the UTF-8 bytes read back as é.
  EXPECT_EQ(FixedText(loaded_->LinkExe[0]), u"C:\\\u00E9.exe");
  EXPECT_EQ(ReadHostFile(HostProfile("P")), BytesOf(text));  // the name was already right
  SetFixedText(loaded_->LinkExe[1], u"D:\\x.exe");
  ASSERT_TRUE(SaveProfile(u"P", *loaded_));
  Bytes saved = ReadHostFile(HostProfile("P"));
  std::string savedText(saved.begin(), saved.end());
  // The saved file starts with the original text up to and including the 10 characters of
  // "Unknown=x\n". The mark, the comment, the other section and the unknown key therefore stay in
  // place.
  EXPECT_EQ(savedText.rfind(text.substr(0, text.find("Unknown=x\n") + 10), 0), 0u);
  // The new key is added in its usual spelling with a CRLF end.
  EXPECT_NE(savedText.find("\nLinkExe1=D:\\x.exe\r\n"), std::string::npos);
  BlankProfile(*source_);
  LoadProfile(u"P", *source_);
  // Reloading the edited file gives back exactly what was saved.
  ExpectSameStoredBytes(*loaded_, *source_);
}

TEST_F(ProfileFileTest, DamagedFilesLoadAsBlankProfiles) {
  // 70000 bytes of a mixing pattern, meant as something that reads as no valid profile text.
  Bytes garbage(70000);
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<std::uint8_t>(i * 13 + (i >> 7));
  // A UTF-16LE byte-order mark followed by one lone byte, an odd length that no UTF-16 reading can
  // finish.
  Bytes odd = {0xFF, 0xFE, 0x41};
  for (const Bytes& bytes : {garbage, odd}) {
    WriteHostFile(HostProfile("P"), bytes);
    AGENT_SETTINGS& s = Current(nullptr);
    // Each check is a value that only a blank profile has.
    EXPECT_EQ(s.Current.Keys[0].Kind, 0);
    EXPECT_EQ(s.Current.LightInfo.EffectLevel, 5);
    EXPECT_EQ(FixedText(s.Current.LightData[0].Name), u"DEFAULT");
  }
}

TEST_F(ProfileFileTest, ModeLinksAreReadWithoutWriting) {
  // LinkExe4 is 400 characters long, more than a link can hold.
  WriteHostFile(HostProfile("L"), Utf16Le(u"[GROUP]\r\nLinkExe0=a.exe\r\nLinkExe4=" +
                                          std::u16string(400, u'z') + u"\r\n"));
  Bytes before = ReadHostFile(HostProfile("L"));
  LINK_EXE_LIST links;
  // Every entry is first made stale, so the load has to clear the ones the file lacks.
  for (auto& link : links)
    SetFixedText(link, u"stale");
  LoadModeLinks(u"L", links);
  EXPECT_EQ(FixedText(links[0]), u"a.exe");
  EXPECT_EQ(FixedText(links[1]), u"");
  // The long value is cut to 259 characters.
  EXPECT_EQ(FixedText(links[4]).size(), 259u);
  EXPECT_EQ(ReadHostFile(HostProfile("L")), before);
  LoadModeLinks(u"Missing", links);
  // Unlike LoadCurrentProfile, this call does not create a missing file.
  EXPECT_FALSE(std::filesystem::exists(HostProfile("Missing")));
}

TEST_F(ProfileFileTest, ASaveIsOneReplacementAndAnInterruptedOneLeavesTheOldFile) {
  FillPattern(*source_);
  // This first save runs before the hook is set, so its rename is not counted.
  SaveProfile(u"P", *source_);
  Bytes before = ReadHostFile(HostProfile("P"));
  int renames = 0;
  // The hook runs before each simulated file step, and a nonzero result fails that step; here only
  // the second rename fails.
  desktop_.Files().SetFaultHook([&](sim::FileStep step, std::u16string_view) -> DWORD {
    if (step == sim::FileStep::Rename) ++renames;
    return step == sim::FileStep::Rename && renames == 2 ? ERROR_WRITE_FAULT : 0;
  });
  source_->LightInfo.Effect = 9;
  for (BUTTON_INFO& key : source_->Keys)
    key.Kind = 1;
  EXPECT_TRUE(SaveProfile(u"P", *source_));
  // A full save of changed data takes exactly one rename.
  EXPECT_EQ(renames, 1);
  Bytes after = ReadHostFile(HostProfile("P"));
  source_->LightInfo.Effect = 8;
  // The failing rename makes SaveProfile report false.
  EXPECT_FALSE(SaveProfile(u"P", *source_));
  // The file keeps the bytes of the last good save, which differ from those of the first.
  EXPECT_EQ(ReadHostFile(HostProfile("P")), after);
  EXPECT_NE(after, before);
}

}  // namespace
}  // namespace kx::profiles::testing
