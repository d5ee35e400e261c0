// The simulated desktop: every platform service in one object, installed as the platform for
// as long as the object lives. Drive C: is a host folder; the running program's folder and the
// user's application data can be mounted elsewhere. It knows no product: the program, its
// folders and its process come from the options, and the HID library is whatever the caller
// puts behind it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/local/local_window_system.h"
#include "platform/platform.h"
#include "platform/scoped_platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_codec.h"
#include "platform/sim/sim_debug_output.h"
#include "platform/sim/sim_errors.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_graphics.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_sync.h"
#include "platform/sim/sim_system_settings.h"

namespace kx::sim {

struct DesktopOptions {
  std::filesystem::path root;  // the desktop's host folder: drive C: and the registry (required)
  // The running program: its executable's Windows path and its process.
  std::u16string modulePath = u"C:\\Program Files\\Program\\program.exe";
  DWORD processId = 1000;
  // The user's roaming application-data folder, as the shell reports it.
  std::u16string appDataFolder = u"C:\\Users\\User\\AppData\\Roaming";
  // Host folders mounted at the program's folder and at the application-data folder; empty:
  // where drive C: has them.
  std::filesystem::path programFolder;
  std::filesystem::path appData;
  bool realTime = false;  // pauses take real time
};

class Desktop {
 public:
  explicit Desktop(DesktopOptions options);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  SimClock& Clock() { return clock_; }
  local::LocalWindowSystem& Windows() { return windows_; }
  SimDebugOutput& Debug() { return debug_; }
  SimSync& Sync() { return sync_; }
  SimErrors& Errors() { return errors_; }
  SimFileSystem& Files() { return files_; }
  SimRegistry& Registry() { return registry_; }
  SimShell& Shell() { return shell_; }
  SimSystemSettings& System() { return system_; }
  SimProcesses& Processes() { return processes_; }
  SimTextCodec& Codec() { return codec_; }
  SimGraphics& Graphics() { return graphics_; }

  // Puts a HID library behind the platform's HID service (null: none); it must outlive its
  // place there.
  void SetHidLibrary(HidLibrary* hid);

  const DesktopOptions& Options() const { return options_; }
  // The Windows path of the program's folder (without a trailing backslash).
  std::u16string ProgramFolder() const;
  // Host folders of the program folder and of the roaming application data.
  std::filesystem::path HostProgramFolder() const;
  std::filesystem::path HostAppData() const;

  // Convenience for tests and tools: RunUntilIdle and RunFor of the window system.
  std::size_t RunUntilIdle() { return windows_.RunUntilIdle(); }
  void RunFor(std::uint64_t ms) { windows_.RunFor(ms); }

 private:
  PlatformServices Services();
  // Where drive C: keeps a Windows path of its own.
  std::filesystem::path OnDriveC(std::u16string_view windowsPath) const;

  DesktopOptions options_;
  SimClock clock_;
  SimErrors errors_;
  SimDebugOutput debug_;
  SimSync sync_;
  local::LocalWindowSystem windows_;
  SimFileSystem files_;
  SimRegistry registry_;
  SimProcesses processes_;
  SimShell shell_;
  SimSystemSettings system_;
  SimTextCodec codec_;
  SimGraphics graphics_;
  HidLibrary* hid_ = nullptr;
  std::unique_ptr<ScopedPlatform> installed_;
};

}  // namespace kx::sim
