/*
 * Drives the rig's keyboard through files in its control folder. The constructor turns KX_UHID_DIR
 * into a path on drive Z:. Do writes each command as a .tmp file and renames it to .cmd, so the
 * keyboard never reads half a command, then waits for a .done answer. Transfers reads
 * transfers.log as the keyboard left it, while Memory first runs "dump" so memory.txt is current.
 */
#include "rig_keyboard.h"

#include <cstdio>

#include "../platform/win32_test_support.h"

#include <windows.h>

// Taken outside our namespace: the system's macro names HANDLE, which means another type there.
static const ::HANDLE kInvalidHandle = INVALID_HANDLE_VALUE;

namespace kx::win32::testing {

namespace {

// A missing or unreadable file gives empty text, which Do takes as no answer yet; every share mode
// is allowed so the keyboard's program may keep writing the file.
std::string ReadText(const std::wstring& path) {
  std::string text;
  ::HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == kInvalidHandle) return text;
  char buffer[65536];
  ::DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  ::CloseHandle(file);
  return text;
}

// CREATE_ALWAYS replaces an older file; true only when every byte went out.
bool WriteText(const std::wstring& path, std::string_view text) {
  ::HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == kInvalidHandle) return false;
  ::DWORD put = 0;
  const bool ok =
      ::WriteFile(file, text.data(), static_cast<::DWORD>(text.size()), &put, nullptr) &&
      put == text.size();
  ::CloseHandle(file);
  return ok;
}

}  // namespace

// For example, "/tmp/kb/" becomes "Z:\tmp\kb". Without the variable folder_ stays empty and
// Available is false.
RigKeyboard::RigKeyboard() {
  wchar_t unixPath[1024] = {};
  if (::GetEnvironmentVariableW(L"KX_UHID_DIR", unixPath, 1024) == 0) return;
  folder_ = L"Z:" + std::wstring(unixPath);
  for (wchar_t& c : folder_) {
    if (c == L'/') c = L'\\';
  }
  while (!folder_.empty() && folder_.back() == L'\\')
    folder_.pop_back();
}

bool RigKeyboard::Do(std::string_view command, int timeoutMs) {
  if (!Available()) return false;
  // Names sort in the order commands were given, across runs of this program too.
  wchar_t name[64];
  // The tick count is padded to 16 digits, so names compare as text in time order, e.g.
  // "0000000000012345-000001".
  std::swprintf(name, 64, L"%016llu-%06u", static_cast<unsigned long long>(::GetTickCount64()),
                ++sequence_);
  const std::wstring base = folder_ + L"\\cmd\\" + name;
  if (!WriteText(base + L".tmp", std::string(command) + "\n") ||
      !::MoveFileW((base + L".tmp").c_str(), (base + L".cmd").c_str())) {
    return false;
  }
  std::string answer;
  // The result is not kept: on a timeout answer stays empty and the check below fails.
  PumpUntil(
      [&] {
        answer = ReadText(base + L".done");
        return !answer.empty();
      },
      timeoutMs);
  return answer.rfind("ok", 0) == 0;
}

std::vector<keyboard::TransferLine> RigKeyboard::Transfers() const {
  return keyboard::ParseTransferLog(ReadText(folder_ + L"\\transfers.log"));
}

std::optional<keyboard::KeyboardMemory> RigKeyboard::Memory() {
  if (!Do("dump")) return std::nullopt;
  return keyboard::ParseMemory(ReadText(folder_ + L"\\memory.txt"));
}

}  // namespace kx::win32::testing
