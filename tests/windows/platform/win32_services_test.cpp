// The kernel, registry, shell and text services on the real system.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "platform/system_settings.h"
#include "platform/text_codec.h"
#include "platform/text_util.h"
#include "platform/window_system.h"
#include "support/name_case_pairs.h"
#include "win32_test_support.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace kx::win32::testing {
namespace {

// Copies each character as one byte, with no terminator.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The files' and the registry's contracts, which this backend keeps too, are in
// tests/contracts/.
TEST(Win32Files, TheModulePathNamesThisProgram) {
  // ModulePath is the running executable's full path, so it must end with the test program's own
  // file name.
  const std::u16string module = os::Files().ModulePath();
  EXPECT_TRUE(module.ends_with(u"win32_platform_test.exe")) << ToUtf8(module);
}

TEST(Win32Sync, ASecondHolderOfTheNamedMutexIsToldItExists) {
  Sync& sync = os::Sync();
  // existed starts true so the first call is seen to set it false itself.
  bool existed = true;
  const HANDLE first = sync.CreateNamedMutex(u"Kestrix_Test_MUTEX", &existed);
  ASSERT_NE(first, 0u);
  EXPECT_FALSE(existed);
  // A second create of the same name opens the existing mutex through a separate handle, and sets
  // existed.
  const HANDLE second = sync.CreateNamedMutex(u"Kestrix_Test_MUTEX", &existed);
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(existed);
  EXPECT_TRUE(sync.CloseHandle(second));
  EXPECT_TRUE(sync.CloseHandle(first));
  const HANDLE again = sync.CreateNamedMutex(u"Kestrix_Test_MUTEX", &existed);
  EXPECT_FALSE(existed);  // the name went with its last handle
  sync.CloseHandle(again);
}

TEST(Win32Errors, LastErrorAndTheSystemsText) {
  // The last error set through the service is read back unchanged.
  os::Errors().SetLastError(ERROR_DISK_FULL);
  EXPECT_EQ(os::Errors().GetLastError(), ERROR_DISK_FULL);
  // The system's message text ends in CR LF, and a code with no message text gives an empty
  // string.
  const std::u16string text = os::Errors().SystemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(text.ends_with(u"\r\n")) << ToUtf8(text);
  EXPECT_TRUE(os::Errors().SystemMessage(0x7FFFFFF0).empty());
}

TEST(Win32TextCodec, ConvertsAsTheSystemDoes) {
  const TextCodec& codec = os::Codec();
  struct Case {
    UINT codePage;
    std::string bytes;
    std::u16string text;
  };
  // Each case pairs bytes with what the system decodes them to. In 1252, 0x80 becomes the euro
  // sign and 0x81 passes through as U+0081. In UTF-8, the invalid C0 80 gives one replacement
  // character per byte. In 932, a two-byte sequence gives one character.
  const Case cases[] = {
      {1252, "\x80\x81\xE9", u"\u20AC\u0081\u00E9"},
      {65001, "\xC3\xA9\xC0\x80", u"\u00E9\uFFFD\uFFFD"},
      {932, "\x82\xA0", u"\u3042"},
      {20127, "A", u"A"},
  };
  for (const Case& c : cases) {
    char16_t out[16] = {};
    // n counts the characters written; zero or a negative count compares as empty text.
    const int n = codec.MultiByteToWideChar(c.codePage, 0, c.bytes.data(),
                                            static_cast<int>(c.bytes.size()), out, 16);
    EXPECT_EQ(std::u16string(out, static_cast<std::size_t>(n > 0 ? n : 0)), c.text)
        << "code page " << c.codePage;
  }
  char16_t out[4];
  // Code page 1140 is expected to be refused with ERROR_INVALID_PARAMETER. Six characters into a
  // four-character buffer fail with ERROR_INSUFFICIENT_BUFFER instead of being cut.
  EXPECT_EQ(codec.MultiByteToWideChar(1140, 0, "a", 1, out, 4), 0);
  EXPECT_EQ(os::Errors().GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(codec.MultiByteToWideChar(1252, 0, "abcdef", 6, out, 4), 0);
  EXPECT_EQ(os::Errors().GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  char narrow[8] = {};
  bool usedDefault = false;
  const char16_t omega[] = u"a\u03A9";
  // Omega has no byte in 1252, so it becomes the default '?' and usedDefault is set. In UTF-8 it
  // takes two bytes, so 1 + 2 = 3 bytes, and no default is used.
  EXPECT_EQ(codec.WideCharToMultiByte(1252, omega, 2, narrow, 8, &usedDefault), 2);
  EXPECT_EQ(std::string(narrow, 2), "a?");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(codec.WideCharToMultiByte(CP_UTF8, omega, 2, narrow, 8, &usedDefault), 3);
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(codec.AnsiCodePage(), ::GetACP());
}

TEST(Win32TextCodec, ComparesNamesWithoutCaseAsTheSystemDoes) {
  const TextCodec& codec = os::Codec();
  // Each pair is compared both ways, so a comparison that depends on argument order shows up.
  for (const testsupport::NameCasePair& pair : testsupport::kNameCasePairs) {
    EXPECT_EQ(codec.EqualIgnoringCase(pair.a, pair.b), pair.equal) << pair.what;
    EXPECT_EQ(codec.EqualIgnoringCase(pair.b, pair.a), pair.equal) << pair.what << ", reversed";
  }
}

TEST(Win32Processes, TheSnapshotHoldsThisProgramAndWindowsBelongToIt) {
  // The snapshot must list this process under its own ID with the test program's file name,
  // compared without case.
  const std::optional<std::vector<ProcessEntry>> snapshot = os::Processes().Snapshot();
  ASSERT_TRUE(snapshot.has_value());
  bool found = false;
  for (const ProcessEntry& entry : *snapshot) {
    found = found || (entry.processId == ::GetCurrentProcessId() &&
                      EqualsIgnoreCase(entry.exeFile, u"win32_platform_test.exe"));
  }
  EXPECT_TRUE(found);
  // A window created on this thread belongs to this process; a null window gives process 0.
  RecordingWindow window;
  WindowSpec spec;
  spec.title = u"Kx Owned";
  spec.style = WS_POPUP;
  ASSERT_TRUE(window.CreateWindowObject(spec));
  EXPECT_EQ(os::Processes().GetWindowProcessId(window.Handle()), ::GetCurrentProcessId());
  EXPECT_EQ(os::Processes().GetWindowProcessId(nullptr), 0u);
}

TEST(Win32SystemSettings, KeyboardDelayAndScreenSize) {
  UINT before = 0;
  ASSERT_TRUE(os::System().GetKeyboardDelay(&before));
  // Picks a delay other than the current one (1 when it is already 2, else 2) so the read-back
  // proves the write. The old value is put back afterwards.
  const UINT wanted = before == 2 ? 1 : 2;
  ASSERT_TRUE(os::System().SetKeyboardDelay(wanted));
  UINT after = 0;
  ASSERT_TRUE(os::System().GetKeyboardDelay(&after));
  EXPECT_EQ(after, wanted);
  os::System().SetKeyboardDelay(before);
  EXPECT_GT(os::System().GetSystemMetrics(0), 0);
}

// Writes a shell link to target with the system's own shell-link object.
bool MakeShellLink(const std::u16string& link, const std::u16string& target) {
  ::IShellLinkW* shellLink = nullptr;
  // Each step runs only if the one before succeeded. file stays null when QueryInterface was not
  // reached, which is why it is checked before Release; shellLink is released on every path past
  // creation.
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink)))) {
    return false;
  }
  ::IPersistFile* file = nullptr;
  bool ok =
      SUCCEEDED(shellLink->SetPath(reinterpret_cast<const wchar_t*>(target.c_str()))) &&
      SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Save(reinterpret_cast<const wchar_t*>(link.c_str()), TRUE));
  if (file != nullptr) file->Release();
  shellLink->Release();
  return ok;
}

TEST(Win32Shell, ShellLinksResolveAndPlainFilesAreNoAdvertisedShortcut) {
  ScratchFolder folder;
  const std::u16string target = folder.File(u"tool.exe");
  // The target only has to exist, so two bytes are enough.
  ASSERT_TRUE(os::Files().WriteFileAtomically(target, Bytes("MZ")));
  const std::u16string link = folder.File(u"Tool.lnk");
  ASSERT_TRUE(MakeShellLink(link, target));

  std::u16string resolved;
  // Resolving the link gives back the target path, compared without case. A plain file is no link,
  // so resolving it fails and leaves the output empty.
  EXPECT_EQ(os::Shell().ResolveShellLink(link, resolved), S_OK);
  EXPECT_TRUE(EqualsIgnoreCase(resolved, target)) << ToUtf8(resolved);
  std::u16string none;
  EXPECT_NE(os::Shell().ResolveShellLink(target, none), S_OK);
  EXPECT_TRUE(none.empty());

  char16_t product[260] = {};
  char16_t feature[260] = {};
  char16_t component[260] = {};
  // A plain shell link is no advertised shortcut, so the query reports ERROR_FUNCTION_FAILED.
  EXPECT_EQ(os::Shell().GetAdvertisedShortcutTarget(link, product, feature, component),
            ERROR_FUNCTION_FAILED);
}

TEST(Win32Shell, StartingAMissingProgramGivesFileNotFound) {
  ScratchFolder folder;
  // Execute gives the shell's result code, and 2 is the file-not-found code, expected for a name
  // that does not exist in the fresh folder.
  EXPECT_EQ(os::Shell().Execute(u"open", folder.File(u"absent.exe"), u"", u"", SW_SHOWNORMAL), 2);
}

}  // namespace
}  // namespace kx::win32::testing
