/*
 * Answers the Processes questions from Linux sources. The foreground window comes from the
 * ForegroundSource given at construction, the process table comes from /proc through
 * process_names, and memory readability comes from the process reading itself with
 * process_vm_readv. GetForegroundWindow remembers the window it returned in last_, under mutex_.
 * GetWindowProcessId answers only for that remembered window, so a caller must ask for the
 * foreground window first.
 */
#include "platform/linux/linux_processes.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/linux/process_names.h"
#include "platform/text_util.h"

namespace kx::linux_platform {

namespace {
// Program names in a snapshot are cut to this many UTF-16 characters.
constexpr std::size_t kExeFileChars = 259;
}  // namespace

LinuxProcesses::LinuxProcesses(std::unique_ptr<ForegroundSource> foreground)
    : foreground_(std::move(foreground)) {}

HWND LinuxProcesses::GetForegroundWindow() const {
  if (!foreground_) return nullptr;
  const std::optional<ForegroundWindow> current = foreground_->Current();
  // Current() is asked outside the lock; only the store into last_ is guarded.
  std::lock_guard lock(mutex_);
  last_ = current.value_or(ForegroundWindow{});
  return current ? HwndFromValue(static_cast<std::uintptr_t>(current->id)) : nullptr;
}

DWORD LinuxProcesses::GetWindowProcessId(HWND window) const {
  std::lock_guard lock(mutex_);
  // A null handle, or any handle other than the last one GetForegroundWindow returned, gives 0.
  if (window == nullptr || HwndValue(window) != last_.id) return 0;
  return static_cast<DWORD>(last_.processId);
}

std::optional<std::vector<ProcessEntry>> LinuxProcesses::Snapshot() const {
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec);
  if (ec) return std::nullopt;
  std::vector<ProcessEntry> entries;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // Only numeric entries of /proc are processes; names such as self or sys are skipped.
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const int pid = std::stoi(name);
    const std::optional<ProcessFacts> facts = ReadProcessFacts(pid);
    if (!facts) continue;  // it ended meanwhile
    entries.push_back(ProcessEntry{static_cast<DWORD>(pid),
                                   FromUtf8(ProgramNameOf(*facts)).substr(0, kExeFileChars)});
  }
  return entries;
}

bool LinuxProcesses::IsReadableMemory(const void* address, std::size_t size) const {
  if (address == nullptr || size == 0) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  // Rejects a range that wraps past the end of the address space.
  if (at + size < at) return false;
  // The kernel copies from our own memory, failing (EFAULT) where any page is not readable.
  std::vector<unsigned char> copy(size);
  iovec local{copy.data(), size};
  iovec remote{const_cast<void*>(address), size};
  return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

}  // namespace kx::linux_platform
