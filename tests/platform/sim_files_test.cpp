#include "platform/sim/sim_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "harness/kestrix_desktop.h"
#include "platform/errors.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"

namespace kx::sim {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

class SimFilesTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  harness::KestrixDesktop desktop_{folder_.Path()};
  SimFileSystem& files_ = desktop_.Files();
};

TEST_F(SimFilesTest, WindowsPathsMapOntoHostFoldersWithoutRegardToCase) {
  auto appData = files_.RoamingAppDataFolder();
  ASSERT_TRUE(appData);
  EXPECT_EQ(*appData, u"C:\\Users\\User\\AppData\\Roaming");
  EXPECT_NE(files_.GetAttributes(*appData) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  EXPECT_TRUE(files_.MakeDirectory(u"C:\\Users\\User\\AppData\\Roaming\\Kestrix"));
  EXPECT_TRUE(files_.WriteFileAtomically(u"c:/users/USER/appdata/roaming/kestrix/Config.ini",
                                         Bytes("abc")));
  // The name keeps the case it was created with; other spellings reach the same file.
  EXPECT_TRUE(std::filesystem::exists(desktop_.HostAppData() / "Kestrix" / "Config.ini"));
  auto read = files_.ReadAll(u"C:\\Users\\User\\AppData\\Roaming\\KESTRIX\\config.INI");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, Bytes("abc"));
  EXPECT_EQ(files_.ModulePath(), u"C:\\Program Files\\Kestrix\\kestrix-hid.exe");
}

// The files' contract is in tests/contracts/; Wine answers a path on a missing drive with
// ERROR_FILE_NOT_FOUND where Windows, and the desktop, say the path is not there.
TEST_F(SimFilesTest, APathOnADriveTheDesktopLacksIsNotThere) {
  desktop_.Errors().SetLastError(0);
  EXPECT_EQ(files_.OpenRead(u"Q:\\file.txt"), nullptr);
  EXPECT_EQ(desktop_.Errors().GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(SimFilesTest, AnInterruptedWriteLeavesThePreviousFileWhole) {
  const std::u16string path = u"C:\\data.ini";
  ASSERT_TRUE(files_.WriteFileAtomically(path, Bytes("old content")));
  for (FileStep failing : {FileStep::WriteTemp, FileStep::FlushTemp, FileStep::Rename}) {
    files_.SetFaultHook([&](FileStep step, std::u16string_view) -> DWORD {
      return step == failing ? ERROR_DISK_FULL : 0;
    });
    EXPECT_FALSE(files_.WriteFileAtomically(path, Bytes("new content that is longer")));
    EXPECT_EQ(desktop_.Errors().GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(*files_.ReadAll(path), Bytes("old content"));
  }
  files_.SetFaultHook(nullptr);
  // No temporary file is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder_.Path() / "C"))
    ++entries;
  EXPECT_EQ(entries, 3u);  // data.ini, Program Files, Users
}

}  // namespace
}  // namespace kx::sim

namespace kx::sim {
namespace {

// Host files the user arranged: a save replaces what a symbolic link points to, not the link,
// and keeps the file's permissions.
TEST_F(SimFilesTest, ASaveKeepsASymbolicLinkAndThePermissions) {
  namespace fs = std::filesystem;
  const fs::path drive = *files_.HostPath(u"C:\\");
  const fs::path real = drive / "elsewhere.ini";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, drive / "linked.ini");
  ASSERT_TRUE(files_.WriteFileAtomically(u"C:\\linked.ini", Bytes("new")));
  EXPECT_TRUE(fs::is_symlink(drive / "linked.ini"));
  EXPECT_EQ(*files_.ReadAll(u"C:\\elsewhere.ini"), Bytes("new"));
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A link to a link, relative, reaches the file as well.
  fs::create_symlink("linked.ini", drive / "twice.ini");
  ASSERT_TRUE(files_.WriteFileAtomically(u"C:\\twice.ini", Bytes("newer")));
  EXPECT_TRUE(fs::is_symlink(drive / "twice.ini"));
  EXPECT_EQ(*files_.ReadAll(u"C:\\elsewhere.ini"), Bytes("newer"));
}

// Two host names that are not UTF-8 stay two names on the desktop, and each leads back to its
// own file.
TEST_F(SimFilesTest, NamesThatAreNotUtf8StayDistinct) {
  const std::filesystem::path drive = *files_.HostPath(u"C:\\");
  const std::string first = "a\xff.ini";
  const std::string second = "a\xfe.ini";
  std::ofstream(drive / first) << "first";
  std::ofstream(drive / second) << "second";
  const std::u16string firstName = HostNameToWide(first);
  const std::u16string secondName = HostNameToWide(second);
  EXPECT_NE(firstName, secondName);
  EXPECT_EQ(WideToHostName(firstName), first);
  EXPECT_EQ(*files_.ReadAll(u"C:\\" + firstName), Bytes("first"));
  EXPECT_EQ(*files_.ReadAll(u"C:\\" + secondName), Bytes("second"));
  ASSERT_TRUE(files_.WriteFileAtomically(u"C:\\" + secondName, Bytes("changed")));
  std::ifstream in(drive / first);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "first");
  // Valid UTF-8 maps as before.
  EXPECT_EQ(HostNameToWide("\xc3\xa9"), u"\u00e9");
  EXPECT_EQ(WideToHostName(u"\u00e9"), "\xc3\xa9");
}

}  // namespace
}  // namespace kx::sim
