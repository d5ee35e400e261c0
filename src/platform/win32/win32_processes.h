// The foreground window and the Toolhelp process snapshot.
#pragma once

#include "platform/processes.h"

namespace kx::win32 {

class Win32Processes final : public Processes {
 public:
  HWND GetForegroundWindow() const override;
  DWORD GetWindowProcessId(HWND window) const override;
  std::optional<std::vector<ProcessEntry>> Snapshot() const override;
  bool IsReadableMemory(const void* address, std::size_t size) const override;
};

}  // namespace kx::win32
