// kestrix-agent: the Kestrix keyboard agent on the Linux desktop. It installs the Linux platform
// on this thread and runs the same application object as on Windows until its main window is
// closed (WM_CLOSE to "Kestrix_Hid" from the tray program or the bus, or SIGTERM). A second start
// while one runs ends at once.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "agent_options.h"
#include "app/hid_app.h"
#include "harness/virtual_keyboard.h"
#include "platform/linux/agent_bus.h"
#include "platform/linux/linux_platform.h"
#include "signal_close.h"

int main(int argc, char** argv) {
  using namespace kx;
  std::string error;
  const auto options =
      linux_agent::ParseAgentOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options || options->help) {
    std::fputs(options ? "" : (error + "\n").c_str(), stderr);
    std::fputs(linux_agent::kAgentUsage, options ? stdout : stderr);
    return options ? 0 : 2;
  }
  // Before any thread starts, so they all leave the signals to the one that waits for them.
  linux_agent::SignalClose signalClose;
  linux_platform::LinuxPlatform platform(
      linux_platform::LinuxFolders::FromEnvironment(linux_platform::RunningExecutable()));
  std::unique_ptr<harness::VirtualKeyboard> keyboard;
  if (options->virtualKeyboard) {
    keyboard =
        std::make_unique<harness::VirtualKeyboard>(*platform.Services().clock, platform.Windows());
    platform.SetHidLibrary(keyboard.get());
  }

  app::CHidApp app;
  if (linux_platform::AgentBus* bus = platform.Bus()) {
    // The current mode is the bus's Mode property.
    platform.SetAfterMessage([&app, bus](const Msg&) {
      if (const core::CHidWnd* main = app.MainHidWnd())
        bus->SetMode(static_cast<std::uint8_t>(main->Settings().Profile));
    });
  }
  if (!app.InitInstance()) return app.ExitInstance();
  signalClose.Start();
  if (keyboard) keyboard->Plug();
  const int exitCode = app.Run();
  platform.SetAfterMessage(nullptr);
  if (keyboard) keyboard->Shutdown();
  return exitCode;
}
