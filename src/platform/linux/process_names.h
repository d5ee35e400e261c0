// The program name of a process, as the foreground watcher compares it with the programs a
// profile links: the file name of its executable; for a Windows program run by Wine or Proton
// the Windows program's own file name (racer.exe), so profiles linked to games on Windows
// switch the same games here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::linux_platform {

// What /proc tells of a process.
struct ProcessFacts {
  std::string exePath;            // the target of /proc/PID/exe; empty when unreadable
  std::vector<std::string> argv;  // /proc/PID/cmdline
  std::string comm;               // /proc/PID/comm (the kernel's short name)
};

// Whether an executable's file name is one of Wine's loaders (wine, wine64 and their
// preloaders), which Proton runs too.
bool IsWineLoader(std::string_view exeFileName);

// The Windows program a Wine process runs: the file name of the first argument that names an
// .exe (Wine puts the program's Windows path first; "wine64 racer.exe" names it later).
std::optional<std::string> WineProgramName(const std::vector<std::string>& argv);

// The name to compare: the Windows program's for a Wine loader, else the executable's file
// name (without the kernel's " (deleted)" mark); the kernel's short name when the executable
// cannot be read (another user's process).
std::string ProgramNameOf(const ProcessFacts& facts);

// Reads the facts of a process from /proc; nothing when it is gone.
std::optional<ProcessFacts> ReadProcessFacts(int processId);

}  // namespace kx::linux_platform
