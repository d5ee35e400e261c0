// The files' contract: atomic replacement that leaves nothing beside the file, the system's
// error codes for every failure, names without regard to case, streams, a file that a reader
// holds open, read-only files and folders, and the program's own paths.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "contracts/contract_backend.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/text_util.h"

namespace kx::contracts {
namespace {

// Copies the characters of text as bytes, the form that WriteFileAtomically takes and ReadAll
// gives back.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Changes only the ASCII letters a to z to capitals and keeps every other unit, so u"c:\\tmp"
// becomes u"C:\\TMP".
std::u16string Upper(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    out.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
  return out;
}

TEST_P(FilesContract, AtomicWritesReplaceTheFileAndLeaveNothingBeside) {
  const std::u16string folder = Backend().ScratchFolder();
  const std::u16string path = folder + u"\\config.ini";
  FileSystem& files = os::Files();
  // The second write replaces an existing file, and its longer content must be read back whole.
  ASSERT_TRUE(files.WriteFileAtomically(path, Bytes("first")));
  ASSERT_TRUE(files.WriteFileAtomically(path, Bytes("second, longer")));
  EXPECT_EQ(files.ReadAll(path), Bytes("second, longer"));
  EXPECT_EQ(files.GetAttributes(path) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Only the file itself is in the folder: the temporary file was renamed over it.
  EXPECT_EQ(Backend().FolderEntries(folder), std::vector<std::u16string>{u"config.ini"});
}

TEST_P(FilesContract, NamesMatchWithoutRegardToCaseAndKeepTheCaseTheyWereMadeWith) {
  const std::u16string folder = Backend().ScratchFolder();
  FileSystem& files = os::Files();
  EXPECT_TRUE(files.MakeDirectory(folder + u"\\Kestrix"));
  // Forward slashes and another case reach the same folder.
  std::u16string other = Upper(folder) + u"/kestrix/Config.ini";
  // This also turns the scratch folder's own backslashes into forward slashes, so the whole path
  // uses them.
  std::replace(other.begin(), other.end(), u'\\', u'/');
  EXPECT_TRUE(files.WriteFileAtomically(other, Bytes("abc")));
  // Although the folder is asked for in capitals, the listing gives the name with the case it was
  // written with.
  EXPECT_EQ(Backend().FolderEntries(folder + u"\\KESTRIX"),
            std::vector<std::u16string>{u"Config.ini"});
  EXPECT_EQ(files.ReadAll(folder + u"\\KESTRIX\\config.INI"), Bytes("abc"));
}

TEST_P(FilesContract, FailuresSetTheSystemsErrorCodesAndKeepWhatWasThere) {
  const std::u16string folder = Backend().ScratchFolder();
  FileSystem& files = os::Files();
  Errors& errors = os::Errors();
  ASSERT_TRUE(files.MakeDirectory(folder + u"\\Folder"));
  struct Case {
    std::u16string path;
    DWORD error;
  };
  // Each case pairs a path that OpenRead must refuse with the error code the refusal must leave.
  const Case cases[] = {
      {folder + u"\\Folder\\missing.txt", ERROR_FILE_NOT_FOUND},
      {folder + u"\\Missing\\file.txt", ERROR_PATH_NOT_FOUND},
      {folder + u"\\Folder\\bad|name.txt", ERROR_INVALID_NAME},
      {folder + u"\\Folder", ERROR_ACCESS_DENIED},  // a folder cannot be opened as a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    // Clearing the last error first proves that each code comes from this call and not from an
    // earlier one.
    errors.SetLastError(0);
    EXPECT_EQ(files.OpenRead(c.path), nullptr);
    EXPECT_EQ(errors.GetLastError(), c.error);
  }
  // ReadAll gives no value for a missing file and leaves ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(files.ReadAll(folder + u"\\nothing.ini").has_value());
  EXPECT_EQ(errors.GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(files.GetAttributes(folder + u"\\nothing.ini"), INVALID_FILE_ATTRIBUTES);

  // Making a folder that already exists fails with ERROR_ALREADY_EXISTS and leaves it a folder.
  EXPECT_FALSE(files.MakeDirectory(folder + u"\\Folder"));
  EXPECT_EQ(errors.GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(files.GetAttributes(folder + u"\\Folder") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Missing parents are not created, so a nested folder fails with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(files.MakeDirectory(folder + u"\\A\\B"));
  EXPECT_EQ(errors.GetLastError(), ERROR_PATH_NOT_FOUND);

  EXPECT_FALSE(files.WriteFileAtomically(folder + u"\\missing\\x.ini", Bytes("x")));
  EXPECT_EQ(errors.GetLastError(), ERROR_PATH_NOT_FOUND);
  // A write aimed at a folder's path fails, and the folder is left as it was.
  EXPECT_FALSE(files.WriteFileAtomically(folder + u"\\Folder", Bytes("x")));
  EXPECT_NE(files.GetAttributes(folder + u"\\Folder") & FILE_ATTRIBUTE_DIRECTORY, 0u);

  // Trailing dots and spaces of a name are dropped, as the system does.
  EXPECT_TRUE(files.WriteFileAtomically(folder + u"\\Folder\\name. ", Bytes("x")));
  EXPECT_TRUE(files.Exists(folder + u"\\Folder\\name"));
}

TEST_P(FilesContract, StreamsSeekAndReadShortAtTheEnd) {
  const std::u16string path = Backend().ScratchFolder() + u"\\Strings.xml";
  ASSERT_TRUE(os::Files().WriteFileAtomically(path, Bytes("0123456789")));
  std::unique_ptr<FileStream> stream = os::Files().OpenRead(path);
  ASSERT_NE(stream, nullptr);
  // Seeking to 7 of 10 bytes leaves 3, so a read that asks for 8 gives the 3 bytes "789".
  EXPECT_EQ(stream->Size(), 10);
  ASSERT_TRUE(stream->Seek(7));
  char buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
}

TEST_P(FilesContract, AFileAReaderHoldsOpenStillReadsAndIsReplacedOnceItIsClosed) {
  const std::u16string folder = Backend().ScratchFolder();
  const std::u16string path = folder + u"\\Profile.ini";
  FileSystem& files = os::Files();
  ASSERT_TRUE(files.WriteFileAtomically(path, Bytes("old")));
  // held keeps the file open for reading through the refused replacement below.
  std::unique_ptr<FileStream> held = files.OpenRead(path);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(files.ReadAll(path), Bytes("old"));
  // The system renames nothing over a file that is open, whatever sharing the reader allowed.
  EXPECT_FALSE(files.WriteFileAtomically(path, Bytes("new content")));
  EXPECT_EQ(os::Errors().GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(files.ReadAll(path), Bytes("old"));
  // The refused replacement leaves no temporary file beside the original.
  EXPECT_EQ(Backend().FolderEntries(folder), std::vector<std::u16string>{u"Profile.ini"});
  char buffer[8] = {};
  // The stream opened before still reads the old content from its start, because nothing has read
  // it yet.
  EXPECT_EQ(held->Read(buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(buffer, 3), "old");
  // Closing the reader is all it takes for the same replacement to succeed.
  held.reset();
  EXPECT_TRUE(files.WriteFileAtomically(path, Bytes("new content")));
  EXPECT_EQ(files.ReadAll(path), Bytes("new content"));
}

TEST_P(FilesContract, AReadOnlyFileReadsButIsNotReplaced) {
  const std::u16string path = Backend().ScratchFolder() + u"\\locked.ini";
  FileSystem& files = os::Files();
  ASSERT_TRUE(files.WriteFileAtomically(path, Bytes("kept")));
  // Where the backend cannot set read-only, the rest of the test is skipped with the reason.
  if (!Backend().SetReadOnly(path, true)) {
    GTEST_SKIP() << "this backend cannot make a file refuse replacing";
  }
  EXPECT_NE(files.GetAttributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(files.WriteFileAtomically(path, Bytes("x")));
  EXPECT_EQ(os::Errors().GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(files.ReadAll(path), Bytes("kept"));
  // Clearing the flag lets the same write succeed, which shows that the flag alone caused the
  // refusal.
  ASSERT_TRUE(Backend().SetReadOnly(path, false));
  EXPECT_TRUE(files.WriteFileAtomically(path, Bytes("x")));
  EXPECT_EQ(files.ReadAll(path), Bytes("x"));
}

TEST_P(FilesContract, AReadOnlyFolderRefusesWritesIntoIt) {
  const std::u16string folder = Backend().ScratchFolder() + u"\\Locked";
  FileSystem& files = os::Files();
  ASSERT_TRUE(files.MakeDirectory(folder));
  if (!Backend().SetReadOnly(folder, true)) {
    GTEST_SKIP() << "this backend cannot make a folder refuse writes";
  }
  EXPECT_FALSE(files.WriteFileAtomically(folder + u"\\a.ini", Bytes("x")));
  EXPECT_EQ(os::Errors().GetLastError(), ERROR_ACCESS_DENIED);
  // Making a subfolder is refused as well; only the failure is checked, not its code.
  EXPECT_FALSE(files.MakeDirectory(folder + u"\\Sub"));
  ASSERT_TRUE(Backend().SetReadOnly(folder, false));
  EXPECT_TRUE(files.WriteFileAtomically(folder + u"\\a.ini", Bytes("x")));
}

TEST_P(FilesContract, TheProgramsOwnPathAndTheRoamingFolder) {
  FileSystem& files = os::Files();
  // The running program's own path must name an existing file ending in .exe.
  const std::u16string module = files.ModulePath();
  EXPECT_TRUE(module.ends_with(u".exe")) << ToUtf8(module);
  EXPECT_NE(files.GetAttributes(module), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(files.GetAttributes(module) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  const std::optional<std::u16string> roaming = files.RoamingAppDataFolder();
  ASSERT_TRUE(roaming.has_value());
  // The roaming folder comes without a trailing backslash and must exist as a folder.
  EXPECT_NE(roaming->back(), u'\\');
  EXPECT_NE(files.GetAttributes(*roaming) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
}  // namespace kx::contracts
