/*
 * Keeps the simulated desktop's process table (id to executable name), its foreground window and a
 * switch that fails snapshots, all behind one mutex; which process owns a window is asked of the
 * local window system. IsReadableMemory checks the real process through the kernel's memory map.
 */
#include "platform/sim/sim_processes.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace kx::sim {

SimProcesses::SimProcesses(local::LocalWindowSystem& windows) : windows_(windows) {}

HWND SimProcesses::GetForegroundWindow() const {
  std::lock_guard lock(mutex_);
  // A foreground window destroyed since it was set reads as none.
  return foreground_ != nullptr && windows_.IsWindow(foreground_) ? foreground_ : nullptr;
}

DWORD SimProcesses::GetWindowProcessId(HWND window) const {
  return windows_.WindowProcess(window);
}

std::optional<std::vector<ProcessEntry>> SimProcesses::Snapshot() const {
  std::lock_guard lock(mutex_);
  if (snapshotFails_) return std::nullopt;
  std::vector<ProcessEntry> entries;
  for (const auto& [id, exe] : processes_) {
    // Names are cut to 259 characters, and the map yields entries in ascending id order.
    entries.push_back(ProcessEntry{id, exe.substr(0, 259)});
  }
  return entries;
}

bool SimProcesses::IsReadableMemory(const void* address, std::size_t size) const {
  // The kernel's map of this process: every byte of the range must lie in a mapping that may
  // be read (the mappings come in address order).
  auto at = reinterpret_cast<std::uintptr_t>(address);
  // A null address, an empty range or one whose end wraps past the address space is refused.
  if (at == 0 || size == 0 || at + size < at) return false;
  const std::uintptr_t end = at + size;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (at < end && std::getline(maps, line)) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    char read = '-';
    if (std::sscanf(line.c_str(), "%llx-%llx %c", &first, &last, &read) != 3) return false;
    // Each line reads first-last perms with last exclusive. Example: 0x1000 to 0x3000 over
    // readable mappings 0x1000-0x2000 and 0x2000-0x4000 moves at to 0x2000, then 0x4000, and
    // passes; a gap or an unreadable mapping fails.
    if (last <= at) continue;
    if (first > at || read != 'r') return false;
    at = static_cast<std::uintptr_t>(last);
  }
  return at >= end;
}

DWORD SimProcesses::StartProcess(std::u16string_view exeFile) {
  std::lock_guard lock(mutex_);
  // Ids go 2000, 2004, 2008 and so on.
  DWORD id = nextId_;
  nextId_ += 4;
  processes_[id] = std::u16string(exeFile);
  return id;
}

void SimProcesses::AddProcess(DWORD processId, std::u16string_view exeFile) {
  std::lock_guard lock(mutex_);
  processes_[processId] = std::u16string(exeFile);
}

void SimProcesses::EndProcess(DWORD processId) {
  std::lock_guard lock(mutex_);
  processes_.erase(processId);
}

void SimProcesses::SetForeground(HWND window) {
  std::lock_guard lock(mutex_);
  foreground_ = window;
}

void SimProcesses::SetSnapshotFails(bool fails) {
  std::lock_guard lock(mutex_);
  snapshotFails_ = fails;
}

}  // namespace kx::sim
