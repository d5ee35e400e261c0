// Processes on Linux: the program in front (X11 or sway, whichever the session has), the
// process table from /proc with each program's name as the foreground watcher compares it, and
// whether memory of this process is readable.
#pragma once

#include <memory>
#include <mutex>

#include "platform/linux/foreground.h"
#include "platform/processes.h"

namespace kx::linux_platform {

class LinuxProcesses final : public Processes {
 public:
  // foreground: null when the session shows no windows the backend can ask about.
  explicit LinuxProcesses(std::unique_ptr<ForegroundSource> foreground);

  HWND GetForegroundWindow() const override;
  DWORD GetWindowProcessId(HWND window) const override;
  std::optional<std::vector<ProcessEntry>> Snapshot() const override;
  bool IsReadableMemory(const void* address, std::size_t size) const override;

 private:
  std::unique_ptr<ForegroundSource> foreground_;
  mutable std::mutex mutex_;
  mutable ForegroundWindow last_;  // the window GetForegroundWindow gave last
};

}  // namespace kx::linux_platform
