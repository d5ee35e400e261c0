// The real Linux platform: every service on the Linux desktop, installed for as long as the
// object lives. The agent's own windows live in the in-process window system on the system's
// clock; other programs' windows are clients of the session bus (window_bridge.h); the keyboard
// is reached through hidraw; the progress window shows on X11 when there is a display.
// Construct it on the thread that runs the message loop.
#pragma once

#include <functional>
#include <memory>

#include "platform/linux/linux_folders.h"
#include "platform/local/local_window_system.h"
#include "platform/platform.h"
#include "platform/scoped_platform.h"

namespace kx::linux_platform {

class AgentBus;

class LinuxPlatform {
 public:
  explicit LinuxPlatform(LinuxFolders folders);
  ~LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  const PlatformServices& Services() const { return services_; }
  const LinuxFolders& Folders() const;
  local::LocalWindowSystem& Windows();
  // The HID service from now on: a test double or the virtual keyboard in place of hidraw (null:
  // hidraw again). It must outlive its place there.
  void SetHidLibrary(HidLibrary* hid);
  // The bus connection; null without a session bus (or when another agent holds the name).
  AgentBus* Bus() const;
  // Called on the user-interface thread after every message a window of the agent handled.
  void SetAfterMessage(std::function<void(const Msg&)> observer);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  PlatformServices services_;
  std::unique_ptr<ScopedPlatform> installed_;
};

}  // namespace kx::linux_platform
