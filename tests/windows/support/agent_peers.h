// What the Windows tests of the running agent share: the other programs as windows of the test
// (the configuration program with its inner window, "DLGLoading", the OSD program's window and
// a listener of the broadcast), waiting for a window, the registry values the agent writes,
// and the OSD record's fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/win32_test_support.h"
#include "platform/types.h"

namespace kx::win32::testing {

// The top-level window with this title once it is there (our windows answering meanwhile);
// null when it did not come within the time.
HWND WaitForWindow(std::u16string_view title, int timeoutMs = 20000);
// How many top-level windows have this title.
std::size_t CountTopLevel(std::u16string_view title);

// The values under HKEY_CURRENT_USER\SOFTWARE\Kestrix: "<none>" / 0xFFFFFFFF when missing.
std::wstring RegistryText(const wchar_t* value);
::kx::DWORD RegistryNumber(const wchar_t* value);
// Creates HKEY_CURRENT_USER\SOFTWARE\Kestrix, as the installer does.
bool CreateAgentKey();

// The other programs, as windows of this process.
class OtherPrograms {
 public:
  OtherPrograms();
  UINT syncMessage = 0;
  RecordingWindow config;
  RecordingWindow inner;
  RecordingWindow loading;
  RecordingWindow osd;
  std::vector<std::vector<std::uint8_t>> osdRecords;
  std::vector<std::uintptr_t> osdIds;

 private:
  static void Make(RecordingWindow& window, std::u16string cls, std::u16string title, HWND parent,
                   bool child);
};

// The OSD record's text, and a number at an offset.
std::u16string RecordText(const std::vector<std::uint8_t>& record);
std::uint32_t RecordNumber(const std::vector<std::uint8_t>& record, std::size_t offset);

}  // namespace kx::win32::testing
