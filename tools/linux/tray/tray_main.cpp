// kestrix-tray: the tray program ("trayicon.exe" to the agent). It holds the window title
// "Kestrix_TrayIcon" at the agent over the session bus, so the agent tells it when the keyboard
// comes and goes (WM_DEVICE_PLUG, wParam 1 or 0), and says so with a desktop notification. It
// ends when the agent leaves the bus; a second one ends at once.
#include <poll.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <string_view>

#include "platform/linux/bus_message_signal.h"
#include "protocol/messages.h"

namespace {

constexpr char kAgentName[] = "org.kestrix.Agent";
constexpr char kAgentPath[] = "/org/kestrix/Agent";
constexpr char kAgentInterface[] = "org.kestrix.Agent1";
constexpr char kTitle[] = "Kestrix_TrayIcon";

struct Tray {
  sd_bus* bus = nullptr;
  bool ending = false;
  int present = -1;  // unknown until the agent says
  std::uint32_t notification = 0;
};

void Notify(Tray& tray) {
  const char* text =
      tray.present == 1 ? "Kestrix: keyboard connected" : "Kestrix: keyboard not connected";
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(tray.bus, "org.freedesktop.Notifications",
                         "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                         "Notify", nullptr, &reply, "susssasa{sv}i", "Kestrix", tray.notification,
                         "input-keyboard", text, "", 0, 0, -1) >= 0) {
    sd_bus_message_read(reply, "u", &tray.notification);
  }
  sd_bus_message_unref(reply);
}

int OnMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& tray = *static_cast<Tray*>(userdata);
  const auto signal = kx::linux_platform::bus::ReadMessageSignal(m);
  if (!signal || signal->title != kTitle || signal->message != kx::protocol::WM_DEVICE_PLUG) {
    return 0;
  }
  const int present = signal->wParam != 0 ? 1 : 0;
  if (present != tray.present) {
    tray.present = present;
    Notify(tray);
  }
  return 0;
}

int OnOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  if (std::string_view(name) == kAgentName && newOwner[0] == '\0')
    static_cast<Tray*>(userdata)->ending = true;
  return 0;
}

}  // namespace

int main() {
  Tray tray;
  if (sd_bus_open_user(&tray.bus) < 0) return 1;
  sd_bus_match_signal(tray.bus, nullptr, kAgentName, kAgentPath, kAgentInterface, "Message",
                      OnMessage, &tray);
  sd_bus_match_signal(tray.bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, &tray);
  sd_bus_message* reply = nullptr;
  int claimed = 0;
  if (sd_bus_call_method(tray.bus, kAgentName, kAgentPath, kAgentInterface, "ClaimWindow", nullptr,
                         &reply, "s", kTitle) >= 0) {
    sd_bus_message_read(reply, "b", &claimed);
  }
  sd_bus_message_unref(reply);
  if (claimed == 0) {
    sd_bus_flush_close_unref(tray.bus);
    return 0;
  }
  // Until the agent leaves, or the bus itself goes.
  for (int r = 0; !tray.ending && r >= 0;) {
    while (!tray.ending && (r = sd_bus_process(tray.bus, nullptr)) > 0) {
    }
    if (!tray.ending && r >= 0) r = sd_bus_wait(tray.bus, UINT64_MAX);
  }
  sd_bus_flush_close_unref(tray.bus);
  return 0;
}
