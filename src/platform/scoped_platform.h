// The platform's services installed for a scope: the simulated desktop, the Windows platform
// and tools that run our file code on the host each hold one, and whatever was installed
// before is back when it goes. Agent objects (windows, the device link) must be gone by then.
#pragma once

#include "platform/windows_h_order.h"

#include "platform/platform.h"

namespace kx {

class ScopedPlatform {
 public:
  explicit ScopedPlatform(const PlatformServices& services) : previous_(InstalledPlatform()) {
    InstallPlatform(&services);
  }
  ~ScopedPlatform() { InstallPlatform(&previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

  // Installs another set of services in this scope's place (a service that came later).
  void Replace(const PlatformServices& services) { InstallPlatform(&services); }

 private:
  PlatformServices previous_;
};

}  // namespace kx
