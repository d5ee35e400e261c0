/*
 * Connects the OSD program to the user's session bus and turns the agent's traffic into calls and
 * a stop flag. Connect exports CopyData on the window object, subscribes to the agent's Message
 * signal and to the bus daemon's NameOwnerChanged, then asks the agent to ClaimWindow the title.
 * The result is null unless the agent answers true. The static callbacks reach the OsdBus through
 * the userdata pointer given at registration; they pass payloads to the caller's function or set
 * ending_. The caller polls Fd and Events for TimeoutMs and then calls Process, which stops
 * dispatching once ending_ is set.
 */
#include "osd_bus.h"

#include <systemd/sd-bus.h>

#include <chrono>

#include <cstring>
#include <string_view>

#include "platform/linux/bus_message_signal.h"

namespace kx::linux_osd {

namespace {

constexpr char kAgentName[] = "org.kestrix.Agent";
constexpr char kAgentPath[] = "/org/kestrix/Agent";
constexpr char kAgentInterface[] = "org.kestrix.Agent1";
constexpr char kWindowPath[] = "/org/kestrix/Window";
constexpr char kWindowInterface[] = "org.kestrix.Window1";
constexpr char kTitle[] = "Kestrix OSD";
constexpr std::uint32_t kDestroy = 0x0002;  // WM_DESTROY, which the agent posts as it ends

}  // namespace

// A friend of OsdBus, so these plain functions usable as sd-bus callbacks can reach the private
// copyData_ and ending_.
struct OsdBusCallbacks {
  static OsdBus& Of(void* userdata) { return *static_cast<OsdBus*>(userdata); }

  static int CopyData(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::uint64_t wParam = 0;
    std::uint64_t dataId = 0;
    const void* bytes = nullptr;
    std::size_t size = 0;
    // Reads in the order of the exported signature "ttay". A negative errno return makes sd-bus
    // answer the call with an error instead of a boolean.
    if (sd_bus_message_read(m, "tt", &wParam, &dataId) < 0 ||
        sd_bus_message_read_array(m, 'y', &bytes, &size) < 0) {
      return -EINVAL;
    }
    const bool handled = Of(userdata).copyData_(
        wParam, dataId, std::span(static_cast<const std::uint8_t*>(bytes), size));
    // The 'b' type is written from an int, so the bool becomes 1 or 0.
    return sd_bus_reply_method_return(m, "b", handled ? 1 : 0);
  }

  static int Message(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const auto signal = linux_platform::bus::ReadMessageSignal(m);
    // Only a destroy message addressed to this title ends the program; any other Message signal is
    // ignored.
    if (signal && signal->title == kTitle && signal->message == kDestroy) {
      Of(userdata).ending_ = true;
    }
    return 0;
  }

  static int NameOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    // An empty new owner means the agent's name was released, so the agent has left. A name
    // gaining an owner leaves ending_ alone.
    if (std::string_view(name) == kAgentName && newOwner[0] == '\0') Of(userdata).ending_ = true;
    return 0;
  }
};

namespace {

const sd_bus_vtable kWindowVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES(
        "CopyData", "ttay", SD_BUS_PARAM(wParam) SD_BUS_PARAM(data) SD_BUS_PARAM(bytes), "b",
        SD_BUS_PARAM(handled), OsdBusCallbacks::CopyData, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

OsdBus::OsdBus(sd_bus* bus, CopyData copyData) : bus_(bus), copyData_(std::move(copyData)) {}

// The slots are dropped before the bus, so no callback holding this pointer stays registered. The
// flush sends any queued replies before closing.
OsdBus::~OsdBus() {
  sd_bus_slot_unref(objectSlot_);
  sd_bus_slot_unref(messageSlot_);
  sd_bus_slot_unref(ownerSlot_);
  sd_bus_flush_close_unref(bus_);
}

std::unique_ptr<OsdBus> OsdBus::Connect(CopyData copyData) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  std::unique_ptr<OsdBus> osd(new OsdBus(bus, std::move(copyData)));
  // The unique_ptr owns the bus from here on, so each early null return frees the bus and any
  // slots already added through the destructor.
  if (sd_bus_add_object_vtable(bus, &osd->objectSlot_, kWindowPath, kWindowInterface, kWindowVtable,
                               osd.get()) < 0 ||
      sd_bus_match_signal(bus, &osd->messageSlot_, kAgentName, kAgentPath, kAgentInterface,
                          "Message", OsdBusCallbacks::Message, osd.get()) < 0 ||
      sd_bus_match_signal(bus, &osd->ownerSlot_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameOwnerChanged",
                          OsdBusCallbacks::NameOwnerChanged, osd.get()) < 0) {
    return nullptr;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int claimed = 0;
  // A blocking call. Without an agent on the bus, r is negative and claimed stays 0.
  const int r = sd_bus_call_method(bus, kAgentName, kAgentPath, kAgentInterface, "ClaimWindow",
                                   &error, &reply, "s", kTitle);
  if (r >= 0) sd_bus_message_read(reply, "b", &claimed);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // A false answer means another process already holds the title.
  if (claimed == 0) return nullptr;
  return osd;
}

int OsdBus::Fd() const {
  return sd_bus_get_fd(bus_);
}

short OsdBus::Events() const {
  return static_cast<short>(sd_bus_get_events(bus_));
}

int OsdBus::TimeoutMs() const {
  std::uint64_t timeoutUs = 0;
  // UINT64_MAX means sd-bus has no deadline, which becomes poll's -1 for no limit.
  if (sd_bus_get_timeout(bus_, &timeoutUs) < 0 || timeoutUs == UINT64_MAX) return -1;
  // sd-bus's deadlines are on the monotonic clock, which steady_clock reads.
  const auto nowUs =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  // Rounds up so poll does not wake just before the deadline and spin. A deadline 2500 µs ahead
  // gives (2500 + 999) / 1000 = 3 ms; a passed deadline gives 0.
  return timeoutUs <= nowUs ? 0 : static_cast<int>((timeoutUs - nowUs + 999) / 1000);
}

bool OsdBus::Process() {
  int processed = 0;
  // sd_bus_process returns a positive value while it did work, 0 when nothing is left and a
  // negative value on error, so this drains everything queued. Testing ending_ first stops right
  // after the message that ended the program.
  while (!ending_ && (processed = sd_bus_process(bus_, nullptr)) > 0) {
  }
  // A bus that went away took the agent with it.
  return !ending_ && processed >= 0;
}

}  // namespace kx::linux_osd
