/*
 * Configures the base simulated desktop with the agent's fixed module path, process id and
 * application-data folder. It installs the virtual keyboard as the desktop's HID library from
 * construction until destruction, when the keyboard is shut down and the library cleared.
 */
#include "harness/kestrix_desktop.h"

#include <string>

namespace kx::harness {

namespace {

sim::DesktopOptions DesktopOptionsOf(const KestrixDesktopOptions& options) {
  sim::DesktopOptions desktop;
  desktop.root = options.root;
  desktop.modulePath = std::u16string(kProgramFolder) + u"\\" + kAgentExe;
  desktop.processId = kAgentProcessId;
  desktop.appDataFolder = kAppDataFolder;
  desktop.programFolder = options.programFolder;
  desktop.appData = options.appData;
  desktop.realTime = options.realTime;
  return desktop;
}

}  // namespace

KestrixDesktop::KestrixDesktop(const KestrixDesktopOptions& options)
    : sim::Desktop(DesktopOptionsOf(options)), keyboard_(Clock(), Windows()) {
  SetHidLibrary(&keyboard_);
}

KestrixDesktop::~KestrixDesktop() {
  keyboard_.Shutdown();
  SetHidLibrary(nullptr);
}

}  // namespace kx::harness
