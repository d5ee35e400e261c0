/*
 * Builds the Linux agent's services in one Parts object and installs them as the process's
 * platform for its lifetime. Some parts sit on the system (clock, journal or standard error, X11,
 * hidraw, the agent bus) and some are simulated (files, registry, graphics). The constructor fills
 * the service table and installs it, then wires the window bridge, the agent bus, the registry
 * observer and the X11 mirror. The destructor removes these hooks before the services are
 * uninstalled and Parts is destroyed.
 */
#include "platform/linux/linux_platform.h"

#include <cstdlib>
#include <system_error>

#include "platform/linux/agent_bus.h"
#include "platform/linux/foreground_sway.h"
#include "platform/linux/foreground_x11.h"
#include "platform/linux/hidraw_nodes.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_debug_output.h"
#include "platform/linux/linux_hid_library.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/linux_sync.h"
#include "platform/linux/linux_system_settings.h"
#include "platform/linux/window_bridge.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_window_mirror.h"
#include "platform/sim/sim_codec.h"
#include "platform/sim/sim_errors.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_graphics.h"
#include "platform/sim/sim_registry.h"
#include "platform/text_util.h"

namespace kx::linux_platform {

namespace {

// The key the installer leaves on Windows, where the agent records the keyboard's presence and
// firmware version; the agent itself never creates it.
constexpr char16_t kAgentKey[] = u"SOFTWARE\\Kestrix";

std::u16string ModulePathOf(const LinuxFolders& folders) {
  return WindowsPathOf(folders.programData).value_or(std::u16string(kRootDrive)) + u"\\" +
         std::u16string(kAgentWindowsName);
}

std::unique_ptr<ForegroundSource> ForegroundOf(X11Display* display) {
  // A non-empty SWAYSOCK picks sway over X11; without either, no foreground source is given.
  const char* sway = std::getenv("SWAYSOCK");
  if (sway != nullptr && sway[0] != '\0') return std::make_unique<SwayForeground>(sway);
  if (display != nullptr) return std::make_unique<X11Foreground>(*display);
  return nullptr;
}

std::filesystem::path RegistryFile(const LinuxFolders& folders) {
  std::error_code ec;
  // The state folder is made on demand, and a failure is ignored here.
  std::filesystem::create_directories(folders.state, ec);
  return folders.state / "registry.reg";
}

}  // namespace

struct LinuxPlatform::Parts {
  // Members are built in declaration order, not in this list's order. Each depends only on members
  // declared above it, for example windows on clock and errors, and hid on nodes and watch.
  explicit Parts(LinuxFolders f)
      : folders(std::move(f)),
        debug(LinuxDebugOutput::UnderSystemd()),
        sync(folders.runtime),
        windows(clock, nullptr, &errors),
        files(ModulePathOf(folders)),
        registry(RegistryFile(folders)),
        display(X11Display::Open()),
        processes(ForegroundOf(display.get())),
        shell(files, folders),
        system(display.get()),
        graphics(windows),
        hid(windows, clock, nodes, watch) {
    // Drive Z: is mounted on the host root so that the paths WindowsPathOf composes resolve.
    files.Mount(kRootDrive, "/");
    files.SetRoamingAppData(WindowsPathOf(folders.config));
    registry.CreateKeyPath(HkeyCurrentUser(), kAgentKey);
  }

  LinuxFolders folders;
  LinuxClock clock;
  sim::SimErrors errors;
  LinuxDebugOutput debug;
  LinuxSync sync;
  local::LocalWindowSystem windows;
  sim::SimFileSystem files;
  sim::SimRegistry registry;
  std::unique_ptr<X11Display> display;
  LinuxProcesses processes;
  LinuxShell shell;
  LinuxSystemSettings system;
  sim::SimTextCodec codec;
  sim::SimGraphics graphics;
  HidrawNodeSource nodes;
  UdevNodeWatch watch;
  LinuxHidLibrary hid;
  // Made once the services are installed (they make windows).
  std::unique_ptr<WindowBridge> bridge;
  std::unique_ptr<AgentBus> bus;
  std::unique_ptr<X11WindowMirror> mirror;
  // Called after each handled message, after the mirror has seen it.
  std::function<void(const Msg&)> afterMessage;
};

LinuxPlatform::LinuxPlatform(LinuxFolders folders)
    : parts_(std::make_unique<Parts>(std::move(folders))) {
  Parts& p = *parts_;
  services_.windows = &p.windows;
  services_.clock = &p.clock;
  services_.debug = &p.debug;
  services_.sync = &p.sync;
  services_.errors = &p.errors;
  services_.files = &p.files;
  services_.registry = &p.registry;
  services_.shell = &p.shell;
  services_.system = &p.system;
  services_.processes = &p.processes;
  services_.codec = &p.codec;
  services_.hid = &p.hid;
  services_.graphics = &p.graphics;
  // From here the table is the process's platform until installed_ is reset in the destructor.
  installed_ = std::make_unique<ScopedPlatform>(services_);

  // Graphics forgets a window's state when the window system destroys that window.
  p.windows.SetDestroyHook([&p](HWND window) { p.graphics.WindowDestroyed(window); });
  p.bridge = std::make_unique<WindowBridge>(p.windows);
  // Connect may give no bus; everything bus-related below is then skipped, and the bridge gets
  // null.
  p.bus = AgentBus::Connect(*p.bridge);
  p.bridge->SetBus(p.bus.get());
  if (p.bus) {
    // The registry values the agent records are the bus's properties too.
    auto publish = [&p](const std::u16string& name, const sim::RegistryValue& value) {
      if (EqualsIgnoreCase(name, u"FWVersion")) p.bus->SetFirmwareVersion(ToUtf8(value.Text()));
      if (EqualsIgnoreCase(name, u"DevicePlug")) p.bus->SetPresent(value.Number() != 0);
    };
    // Values already in the registry are published once at start; the observer below then
    // publishes each later write.
    for (const char16_t* name : {u"FWVersion", u"DevicePlug"}) {
      if (auto value = p.registry.GetValue(HkeyCurrentUser(), kAgentKey, name))
        publish(name, *value);
    }
    p.registry.SetValueObserver([publish](const std::u16string& key, const std::u16string& name,
                                          const sim::RegistryValue& value) {
      // Only writes under the agent key are published; the key is compared in its full
      // HKEY_CURRENT_USER form, ignoring case.
      if (EqualsIgnoreCase(key, u"HKEY_CURRENT_USER\\SOFTWARE\\Kestrix")) publish(name, value);
    });
  }
  if (p.display) {
    WindowBridge* bridge = p.bridge.get();
    p.mirror = std::make_unique<X11WindowMirror>(
        *p.display, p.windows, p.graphics, [bridge](HWND w) { return !bridge->IsStandIn(w); });
  }
  p.windows.SetHandledObserver([&p](const Msg& message) {
    if (p.mirror) p.mirror->AfterMessage(message);
    if (p.afterMessage) p.afterMessage(message);
  });
}

LinuxPlatform::~LinuxPlatform() {
  Parts& p = *parts_;
  // Observers go first so that no handled message or registry write reaches the mirror or bus
  // while they are torn down; the bridge loses its bus before the bus is destroyed.
  p.windows.SetHandledObserver(nullptr);
  p.registry.SetValueObserver(nullptr);
  p.mirror.reset();
  p.bridge->SetBus(nullptr);
  p.bus.reset();
  p.bridge.reset();
  // The monitor stops while the window system still exists, since stopping destroys the library's
  // window.
  p.hid.StopMonitor();
  p.windows.SetDestroyHook(nullptr);
  // Services are uninstalled before Parts is destroyed, so no member is reached through the
  // platform while it is being torn down.
  installed_.reset();
  parts_.reset();
}

const LinuxFolders& LinuxPlatform::Folders() const {
  return parts_->folders;
}

local::LocalWindowSystem& LinuxPlatform::Windows() {
  return parts_->windows;
}

void LinuxPlatform::SetHidLibrary(HidLibrary* hid) {
  // Null restores the built-in library; Replace reinstalls the changed table.
  services_.hid = hid != nullptr ? hid : &parts_->hid;
  installed_->Replace(services_);
}

AgentBus* LinuxPlatform::Bus() const {
  return parts_->bus.get();
}

void LinuxPlatform::SetAfterMessage(std::function<void(const Msg&)> observer) {
  parts_->afterMessage = std::move(observer);
}

}  // namespace kx::linux_platform
