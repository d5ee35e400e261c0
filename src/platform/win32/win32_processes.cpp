/*
 * Puts the process-related system calls behind the Processes interface: the foreground window and
 * the process that owns a window, a Toolhelp list of running processes with their executable
 * names, and a check that a memory range of this process is committed and readable. Window handles
 * are cast between the framework's HWND type and the system's.
 */
#include "platform/win32/win32_processes.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <tlhelp32.h>

// Taken outside our namespace: the system's macro names HANDLE, which means another type in
// ours.
static const ::HANDLE kInvalidHandle = INVALID_HANDLE_VALUE;

namespace kx::win32 {

HWND Win32Processes::GetForegroundWindow() const {
  return reinterpret_cast<HWND>(::GetForegroundWindow());
}

DWORD Win32Processes::GetWindowProcessId(HWND window) const {
  ::DWORD processId = 0;
  // GetWindowThreadProcessId returns 0 for a window that does not exist; the process id is then
  // reported as 0.
  if (::GetWindowThreadProcessId(reinterpret_cast<::HWND>(window), &processId) == 0) return 0;
  return processId;
}

std::optional<std::vector<ProcessEntry>> Win32Processes::Snapshot() const {
  ::HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // nullopt means the snapshot itself failed; an empty vector means the walk found no entry.
  if (snapshot == kInvalidHandle) return std::nullopt;
  std::vector<ProcessEntry> entries;
  ::PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set first.
  entry.dwSize = sizeof(entry);
  for (::BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    entries.push_back(ProcessEntry{entry.th32ProcessID, FromWide(entry.szExeFile)});
  }
  ::CloseHandle(snapshot);
  return entries;
}

bool Win32Processes::IsReadableMemory(const void* address, std::size_t size) const {
  if (address == nullptr || size == 0) return false;
  constexpr ::DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  auto at = reinterpret_cast<std::uintptr_t>(address);
  // A range running past the top of the address space wraps below its start, such as 16 bytes
  // below the top with a size of 32, giving 16; it is refused.
  if (at + size < at) return false;
  const std::uintptr_t end = at + size;
  // The range may span several regions; each must be committed and readable.
  while (at < end) {
    ::MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof(info)) == 0) return false;
    if (info.State != MEM_COMMIT || (info.Protect & kReadable) == 0 ||
        (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
      return false;
    }
    const std::uintptr_t regionEnd =
        reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    // A region that ends at or before the current address would leave the loop stuck, so the range
    // is refused instead.
    if (regionEnd <= at) return false;
    // A 0x3000-byte range starting 0x800 into a 0x1000-byte region is checked again from the next
    // region's base, and so on until end is reached.
    at = regionEnd;
  }
  return true;
}

}  // namespace kx::win32
