/*
 * Serves the agent's D-Bus object on the user session bus and runs all bus traffic on one thread.
 * Connect takes the name, registers the vtable and a NameOwnerChanged match, then starts Run.
 * Incoming calls reach the sd-bus callbacks below inside sd_bus_process and go to the handler on
 * that thread. Other threads never touch the bus: they queue jobs under mutex_ and wake the loop
 * through the eventfd wake_. The destructor stops and joins the thread before releasing the slots
 * and the bus.
 */
#include "platform/linux/agent_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>

#include <unistd.h>
#include <chrono>

#include <future>

#include "platform/linux/bus_protocol.h"

namespace kx::linux_platform {

// Static trampolines for sd-bus; being a friend, they reach handler_ through the AgentBus
// registered as userdata.
struct AgentBusCallbacks {
  static AgentBus& Of(void* userdata) { return *static_cast<AgentBus*>(userdata); }

  static int ClaimWindow(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* title = nullptr;
    // A negative errno return makes sd-bus answer the call with an error instead of a reply.
    if (sd_bus_message_read(m, "s", &title) < 0) return -EINVAL;
    const char* sender = sd_bus_message_get_sender(m);
    // A call without a sender is answered false and the handler is never asked.
    const bool claimed = sender != nullptr && Of(userdata).handler_.OnClaimWindow(title, sender);
    return sd_bus_reply_method_return(m, "b", claimed ? 1 : 0);
  }

  static int ReleaseWindow(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* title = nullptr;
    if (sd_bus_message_read(m, "s", &title) < 0) return -EINVAL;
    // Without a sender the release is ignored, but the caller still gets its empty reply.
    if (const char* sender = sd_bus_message_get_sender(m))
      Of(userdata).handler_.OnReleaseWindow(title, sender);
    return sd_bus_reply_method_return(m, "");
  }

  static int Post(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    if (sd_bus_message_read(m, "utx", &message, &wParam, &lParam) < 0) return -EINVAL;
    const bool posted = Of(userdata).handler_.OnPost(message, wParam, lParam);
    return sd_bus_reply_method_return(m, "b", posted ? 1 : 0);
  }

  static int Broadcast(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    if (sd_bus_message_read(m, "tx", &wParam, &lParam) < 0) return -EINVAL;
    Of(userdata).handler_.OnBroadcast(wParam, lParam);
    return sd_bus_reply_method_return(m, "");
  }

  // One getter serves all three properties. Anything other than Present or FirmwareVersion is
  // answered as Mode, which holds because the vtable registers only those three names.
  static int Property(sd_bus*, const char*, const char*, const char* property,
                      sd_bus_message* reply, void* userdata, sd_bus_error*) {
    // A snapshot taken under mutex_, so a setter running on another thread cannot tear the values.
    const AgentProperties p = Of(userdata).Properties();
    const std::string_view name = property;
    if (name == "Present") return sd_bus_message_append(reply, "b", p.present ? 1 : 0);
    if (name == "FirmwareVersion")
      return sd_bus_message_append(reply, "s", p.firmwareVersion.c_str());
    return sd_bus_message_append(reply, "y", p.mode);
  }

  static int NameOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    // A match callback: it always returns 0, so a malformed signal is simply dropped.
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    // Only unique names (leading ':') whose new owner is empty count as a client leaving; for
    // example (":1.42", ":1.42", "") calls OnClientGone(":1.42"), while changes of well-known
    // names are ignored.
    if (name[0] == ':' && newOwner[0] == '\0') Of(userdata).handler_.OnClientGone(name);
    return 0;
  }
};

namespace {

const sd_bus_vtable kAgentVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES("ClaimWindow", "s", SD_BUS_PARAM(title), "b", SD_BUS_PARAM(claimed),
                             AgentBusCallbacks::ClaimWindow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("ReleaseWindow", "s", SD_BUS_PARAM(title), "", ,
                             AgentBusCallbacks::ReleaseWindow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES(
        "Post", "utx", SD_BUS_PARAM(message) SD_BUS_PARAM(wParam) SD_BUS_PARAM(lParam), "b",
        SD_BUS_PARAM(posted), AgentBusCallbacks::Post, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("Broadcast", "tx", SD_BUS_PARAM(wParam) SD_BUS_PARAM(lParam), "", ,
                             AgentBusCallbacks::Broadcast, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL_WITH_NAMES(
        "Message", "sutx",
        SD_BUS_PARAM(title) SD_BUS_PARAM(message) SD_BUS_PARAM(wParam) SD_BUS_PARAM(lParam), 0),
    SD_BUS_PROPERTY("Present", "b", AgentBusCallbacks::Property, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("FirmwareVersion", "s", AgentBusCallbacks::Property, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Mode", "y", AgentBusCallbacks::Property, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};

}  // namespace

std::unique_ptr<AgentBus> AgentBus::Connect(AgentBusHandler& handler) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  // Flags 0: the request fails when another connection already owns the name, with no queueing or
  // replacement.
  if (sd_bus_request_name(bus, bus::kAgentName, 0) < 0) {
    sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  std::unique_ptr<AgentBus> agentBus(new AgentBus(bus, handler));
  // The AgentBus is the userdata of both slots, so it must outlive them; the destructor releases
  // them before it is freed.
  if (sd_bus_add_object_vtable(bus, &agentBus->objectSlot_, bus::kAgentPath, bus::kAgentInterface,
                               kAgentVtable, agentBus.get()) < 0 ||
      sd_bus_match_signal(bus, &agentBus->ownerSlot_, "org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                          AgentBusCallbacks::NameOwnerChanged, agentBus.get()) < 0 ||
      agentBus->wake_ < 0) {
    // Dropping agentBus here runs the destructor, which releases whatever slots were made and the
    // bus; no thread exists yet, so nothing is joined.
    return nullptr;
  }
  // Started last, so the callbacks cannot run before both registrations have succeeded.
  agentBus->thread_ = std::thread([raw = agentBus.get()] { raw->Run(); });
  return agentBus;
}

AgentBus::AgentBus(sd_bus* bus, AgentBusHandler& handler)
    : bus_(bus), handler_(handler), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AgentBus::~AgentBus() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so any Enqueue after this point drops its job. Jobs still queued are
    // never run.
    stopping_ = true;
  }
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }
  // Joined before the slots go, so no callback can run against a freed object.
  if (thread_.joinable()) thread_.join();
  sd_bus_slot_unref(objectSlot_);
  sd_bus_slot_unref(ownerSlot_);
  sd_bus_flush_close_unref(bus_);
  if (wake_ >= 0) ::close(wake_);
}

void AgentBus::Enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  const std::uint64_t one = 1;
  // Written outside the lock. The eventfd counter adds up the writes, so several wakes cost one
  // read.
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void AgentBus::Run() {
  bool connected = true;
  for (;;) {
    int processed = 0;
    // Drains everything sd-bus has pending; a return of 0 means nothing is left to do.
    while (connected && (processed = sd_bus_process(bus_, nullptr)) > 0) {
    }
    // A bus that went away (its daemon ended) is not watched again: the agent goes on without.
    if (processed < 0) connected = false;
    std::deque<Job> jobs;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // Swapped out so the jobs run without the mutex held, and other threads can keep enqueueing
      // meanwhile.
      jobs.swap(jobs_);
    }
    for (Job& job : jobs)
      job(bus_);
    // The jobs may have queued messages, so they are flushed and the bus is processed again before
    // any wait.
    if (!jobs.empty()) {
      sd_bus_flush(bus_);
      continue;
    }
    std::uint64_t timeoutUs = 0;
    // UINT64_MAX means sd-bus has no deadline, which leaves the poll timeout at -1.
    sd_bus_get_timeout(bus_, &timeoutUs);
    int timeoutMs = -1;
    if (timeoutUs != UINT64_MAX) {
      // sd-bus's deadlines are on the monotonic clock, which steady_clock reads.
      const auto nowUs =
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
      // Rounded up so poll cannot wake just before the deadline; for example, 1500 µs left gives
      // (1500+999)/1000 = 2 ms.
      timeoutMs = timeoutUs <= nowUs ? 0 : static_cast<int>((timeoutUs - nowUs + 999) / 1000);
    }
    pollfd fds[2] = {{wake_, POLLIN, 0}, {-1, 0, 0}};
    if (connected) fds[1] = {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0};
    // A failed poll, such as one interrupted by a signal, just goes round the loop again.
    if (::poll(fds, connected ? 2 : 1, connected ? timeoutMs : -1) < 0) continue;
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      // Reading resets the counter to zero, so the next poll blocks again.
      [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
    }
  }
}

void AgentBus::EmitMessage(const std::string& destination, const std::string& title,
                           std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  // Captures by value, because the arguments must outlive this call until the bus thread sends the
  // signal.
  Enqueue([=](sd_bus* bus) {
    sd_bus_message* signal = nullptr;
    if (sd_bus_message_new_signal(bus, &signal, bus::kAgentPath, bus::kAgentInterface, "Message") <
        0) {
      return;
    }
    if (sd_bus_message_append(signal, "sutx", title.c_str(), message, wParam, lParam) >= 0 &&
        (destination.empty() || sd_bus_message_set_destination(signal, destination.c_str()) >= 0)) {
      sd_bus_send(bus, signal, nullptr);
    }
    sd_bus_message_unref(signal);
  });
}

// Only the pointer is captured, so property must have static lifetime; every caller here passes a
// literal.
void AgentBus::EmitChanged(const char* property) {
  Enqueue([property](sd_bus* bus) {
    sd_bus_emit_properties_changed(bus, bus::kAgentPath, bus::kAgentInterface, property, nullptr);
  });
}

void AgentBus::SetPresent(bool present) {
  {
    std::lock_guard lock(mutex_);
    // An unchanged value returns early, so no PropertiesChanged is emitted.
    if (properties_.present == present) return;
    properties_.present = present;
  }
  EmitChanged("Present");
}

void AgentBus::SetFirmwareVersion(const std::string& version) {
  {
    std::lock_guard lock(mutex_);
    if (properties_.firmwareVersion == version) return;
    properties_.firmwareVersion = version;
  }
  EmitChanged("FirmwareVersion");
}

void AgentBus::SetMode(std::uint8_t mode) {
  {
    std::lock_guard lock(mutex_);
    if (properties_.mode == mode) return;
    properties_.mode = mode;
  }
  EmitChanged("Mode");
}

AgentProperties AgentBus::Properties() const {
  std::lock_guard lock(mutex_);
  return properties_;
}

// Blocks the caller. Called on the bus thread, it waits the full time and gives nothing, because
// the job only runs once Run resumes.
std::optional<bool> AgentBus::CopyData(const std::string& destination, std::uint64_t wParam,
                                       std::uint64_t dataId, std::vector<std::uint8_t> bytes,
                                       unsigned timeoutMs) {
  // Shared, so the promise stays alive even if the caller has already timed out when the reply
  // arrives.
  auto answer = std::make_shared<std::promise<std::optional<bool>>>();
  std::future<std::optional<bool>> future = answer->get_future();
  Enqueue([=, bytes = std::move(bytes)](sd_bus* bus) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, destination.c_str(), bus::kWindowPath,
                                       bus::kWindowInterface, "CopyData") < 0) {
      answer->set_value(std::nullopt);
      return;
    }
    // A heap copy handed to sd-bus as userdata; done frees it, or the failure path below does.
    auto* held = new std::shared_ptr<std::promise<std::optional<bool>>>(answer);
    const auto done = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
      auto* promise = static_cast<std::shared_ptr<std::promise<std::optional<bool>>>*>(userdata);
      int handled = 0;
      // An error reply, including the timeout error sd-bus produces, gives nothing; a boolean
      // reply gives its value.
      if (sd_bus_message_is_method_error(reply, nullptr) ||
          sd_bus_message_read(reply, "b", &handled) < 0) {
        (*promise)->set_value(std::nullopt);
      } else {
        (*promise)->set_value(handled != 0);
      }
      delete promise;
      return 0;
    };
    if (sd_bus_message_append(call, "tt", wParam, dataId) < 0 ||
        sd_bus_message_append_array(call, 'y', bytes.data(), bytes.size()) < 0 ||
        sd_bus_call_async(bus, nullptr, call, done, held, std::uint64_t{timeoutMs} * 1000) < 0) {
      delete held;
      answer->set_value(std::nullopt);
    }
    sd_bus_message_unref(call);
  });
  // Waits 100 ms beyond the bus timeout, so the reply or the timeout error normally arrives first;
  // for example, 500 ms gives a 600 ms wait.
  if (future.wait_for(std::chrono::milliseconds(timeoutMs + 100)) != std::future_status::ready)
    return std::nullopt;
  return future.get();
}

}  // namespace kx::linux_platform
