/*
 * Builds every simulated service from the options, installs them as the platform for the object's
 * lifetime, and maps the program folder and roaming application data onto host folders. The
 * constructor installs the services before it mounts folders, registers the program's process and
 * hooks window destruction. The destructor unhooks before it restores the previously installed
 * platform. Windows paths on drive C: become host paths below the root's C folder, one path
 * component per segment.
 */
#include "platform/sim/desktop.h"

#include <system_error>

#include "platform/paths.h"
#include "platform/text_util.h"

namespace kx::sim {

Desktop::Desktop(DesktopOptions options)
    : options_(std::move(options)),
      clock_(options_.realTime),
      windows_(clock_, options_.realTime ? nullptr : &clock_, &errors_),
      files_(options_.root / "C", options_.modulePath),
      registry_(options_.root / "registry.reg"),
      processes_(windows_),
      shell_(files_, processes_, windows_, clock_),
      graphics_(windows_) {
  installed_ = std::make_unique<ScopedPlatform>(Services());
  files_.Mount(ProgramFolder(), HostProgramFolder());
  files_.SetRoamingAppData(options_.appDataFolder);
  files_.Mount(options_.appDataFolder, HostAppData());
  processes_.AddProcess(options_.processId, SplitPath(options_.modulePath).fileName);
  windows_.SetCreatingProcess(options_.processId);
  windows_.SetDestroyHook([this](HWND window) { graphics_.WindowDestroyed(window); });
}

Desktop::~Desktop() {
  // graphics_ is destroyed before windows_ (reverse declaration order), so the hook that calls it
  // is removed first.
  windows_.SetDestroyHook(nullptr);
  installed_.reset();
}

PlatformServices Desktop::Services() {
  PlatformServices services;
  services.windows = &windows_;
  services.clock = &clock_;
  services.debug = &debug_;
  services.sync = &sync_;
  services.errors = &errors_;
  services.files = &files_;
  services.registry = &registry_;
  services.shell = &shell_;
  services.system = &system_;
  services.processes = &processes_;
  services.codec = &codec_;
  services.hid = hid_;
  services.graphics = &graphics_;
  return services;
}

void Desktop::SetHidLibrary(HidLibrary* hid) {
  hid_ = hid;
  // The platform holds a copy of the services, so the whole set is installed again for the new
  // hid_ to be seen.
  installed_->Replace(Services());
}

std::u16string Desktop::ProgramFolder() const {
  std::u16string folder(SplitPath(options_.modulePath).folder);
  if (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  return folder;
}

std::filesystem::path Desktop::OnDriveC(std::u16string_view windowsPath) const {
  std::filesystem::path host = options_.root / "C";
  // Drops the drive prefix, so "C:\Users\User" becomes root/C/Users/User; empty segments from
  // doubled separators are skipped.
  std::u16string_view rest = windowsPath.size() > 3 ? windowsPath.substr(3) : std::u16string_view();
  for (std::size_t start = 0; start < rest.size();) {
    std::size_t end = rest.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = rest.size();
    if (end > start) host /= ToUtf8(rest.substr(start, end - start));
    start = end + 1;
  }
  return host;
}

std::filesystem::path Desktop::HostProgramFolder() const {
  return options_.programFolder.empty() ? OnDriveC(ProgramFolder()) : options_.programFolder;
}

std::filesystem::path Desktop::HostAppData() const {
  return options_.appData.empty() ? OnDriveC(options_.appDataFolder) : options_.appData;
}

}  // namespace kx::sim
