// Saving while another program holds the file open, as the configuration program does while
// it reads through the platform's private-profile functions: the system refuses to replace a
// file open without delete sharing, so a save waits for it within a bound, and past the bound
// leaves the old file whole and says it failed.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../platform/win32_test_support.h"
#include "profiles/ini/busy_file_retry.h"
#include "profiles/ini/ini_file.h"

#include <windows.h>

// Taken outside our namespace: the system's macro names HANDLE, which means another type there.
static const ::HANDLE kInvalidHandle = INVALID_HANDLE_VALUE;

namespace kx::win32::testing {
namespace {

using profiles::IniFile;

std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::string FileBytes(const std::u16string& path) {
  std::string bytes;
  ::HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == kInvalidHandle) return "<missing>";
  char buffer[4096];
  ::DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  ::CloseHandle(file);
  return bytes;
}

// The holder, started and holding the file before this returns.
class PeerHoldingTheFile {
 public:
  PeerHoldingTheFile(const std::u16string& path, int ms) {
    const std::wstring event = L"KxFileHolderReady" + std::to_wstring(++count_);
    ready_ = ::CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    process_ = std::make_unique<ChildProcess>(
        ProgramFolder() + L"kx_file_holder.exe", std::wstring(),
        L"\"" + Wide(path) + L"\" " + std::to_wstring(ms) + L" " + event);
    holding_ = process_->Started() && ::WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0;
  }
  ~PeerHoldingTheFile() { ::CloseHandle(ready_); }
  bool Holding() const { return holding_; }
  std::optional<std::uint32_t> WaitForExit() { return process_->WaitForExit(20000); }

 private:
  static inline int count_ = 0;
  ::HANDLE ready_ = nullptr;
  std::unique_ptr<ChildProcess> process_;
  bool holding_ = false;
};

TEST(BusyFile, ASaveWaitsForAPeerThatHoldsTheFileBriefly) {
  ScratchFolder folder;
  const std::u16string path = folder.File(u"config.ini");
  ASSERT_TRUE(IniFile(path).WriteText(u"Setting", u"Profile", u"1"));
  PeerHoldingTheFile peer(path, 300);
  ASSERT_TRUE(peer.Holding());
  EXPECT_TRUE(IniFile(path).WriteText(u"Setting", u"Profile", u"2"));
  EXPECT_EQ(IniFile(path).ReadText(u"Setting", u"Profile", u""), u"2");
  EXPECT_EQ(peer.WaitForExit(), std::optional<std::uint32_t>(0));
}

TEST(BusyFile, APeerThatHoldsItPastTheBoundLeavesTheOldFileWholeAndTheSaveFails) {
  ScratchFolder folder;
  const std::u16string path = folder.File(u"config.ini");
  ASSERT_TRUE(IniFile(path).WriteText(u"Setting", u"Profile", u"1"));
  const std::string before = FileBytes(path);
  PeerHoldingTheFile peer(path, 6000);
  ASSERT_TRUE(peer.Holding());
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_FALSE(IniFile(path).WriteText(u"Setting", u"Profile", u"2"));
  // It waited the whole bound first.
  EXPECT_GE(::GetTickCount64() - start, 1375u - 16u);
  EXPECT_EQ(FileBytes(path), before);
  // Nothing was left beside it.
  ::WIN32_FIND_DATAW found{};
  const std::wstring pattern = Wide(folder.Path()) + L"\\*";
  int files = 0;
  ::HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  ASSERT_NE(search, kInvalidHandle);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++files;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(peer.WaitForExit(), std::optional<std::uint32_t>(0));
  EXPECT_TRUE(IniFile(path).WriteText(u"Setting", u"Profile", u"2"));
}

}  // namespace
}  // namespace kx::win32::testing
