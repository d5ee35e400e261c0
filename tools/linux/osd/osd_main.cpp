// kestrix-osd: the on-screen display the agent shows the keyboard's mode with ("OSD.exe" to the
// agent). It holds the window title "Kestrix OSD" at the agent over the session bus, takes each
// record by CopyData and shows its text on X11, or as a desktop notification without a display.
// It ends when the agent posts it WM_DESTROY or leaves the bus; a second one ends at once.
#include <poll.h>

#include <algorithm>
#include <memory>

#include "osd_bus.h"
#include "osd_notification.h"
#include "osd_record.h"
#include "osd_x11.h"

int main() {
  using namespace kx::linux_osd;
  std::unique_ptr<OsdShower> shower = X11Osd::Open();
  if (!shower) shower = NotificationOsd::Open();
  if (!shower) return 1;
  OsdShower& display = *shower;
  const auto bus = OsdBus::Connect(
      [&display](std::uint64_t, std::uint64_t dataId, std::span<const std::uint8_t> bytes) {
        const auto record = kx::osd::DecodeOsdRecord(dataId, bytes);
        if (!record) return false;
        display.Show(*record);
        return true;
      });
  if (!bus) return 0;  // no agent to serve, or another display holds the title

  for (;;) {
    if (!bus->Process()) return 0;
    display.TakeEvents();
    display.HideIfDue();
    int timeout = bus->TimeoutMs();
    const int hide = display.MsUntilHide();
    if (hide >= 0) timeout = timeout < 0 ? hide : std::min(timeout, hide);
    pollfd fds[2] = {{bus->Fd(), bus->Events(), 0}, {display.EventFd(), POLLIN, 0}};
    ::poll(fds, display.EventFd() >= 0 ? 2 : 1, timeout);
  }
}
