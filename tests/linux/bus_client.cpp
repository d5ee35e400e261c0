/*
 * Acts as another program on the session bus. It calls the agent's ClaimWindow, ReleaseWindow,
 * Post and Broadcast methods and reads its properties. It collects the agent's "Message" signals,
 * and after Serve it answers CopyData calls on a thread of its own. Signals are collected whenever
 * Signals() or the Serve thread processes the connection. Both handlers append under mutex_, which
 * Signals and CopiedData lock to read. The destructor stops and joins the Serve thread before
 * closing the bus.
 */
#include "bus_client.h"

#include <chrono>

#include "platform/linux/bus_message_signal.h"

namespace kx::linux_test {

namespace {

constexpr char kName[] = "org.kestrix.Agent";
constexpr char kPath[] = "/org/kestrix/Agent";
constexpr char kInterface[] = "org.kestrix.Agent1";

}  // namespace

BusClient::BusClient() {
  sd_bus_open_user(&bus_);
  // The match is added at construction, so signals sent after this wait on the connection until
  // the next Signals call processes them.
  sd_bus_match_signal(bus_, nullptr, kName, kPath, kInterface, "Message", &OnMessage, this);
}

BusClient::~BusClient() {
  // stop_ is set before the join so the Serve loop leaves at its next wake-up.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  sd_bus_flush_close_unref(bus_);
}

void BusClient::Serve() {
  static const sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_METHOD("CopyData", "ttay", "b", &BusClient::OnCopyData, 0),
      SD_BUS_VTABLE_END};
  sd_bus_add_object_vtable(bus_, nullptr, "/org/kestrix/Window", "org.kestrix.Window1", vtable,
                           this);
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      // sd_bus_wait takes microseconds: 20000 is 20 ms, so a stop is noticed within about that
      // long.
      sd_bus_wait(bus_, 20000);
    }
  });
}

int BusClient::OnMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& client = *static_cast<BusClient*>(userdata);
  const auto read = linux_platform::bus::ReadMessageSignal(m);
  // A signal ReadMessageSignal cannot read is dropped; returning 0 lets processing go on.
  if (!read) return 0;
  const BusSignal signal{std::string(read->title), read->message, read->wParam, read->lParam};
  std::lock_guard lock(client.mutex_);
  client.signals_.push_back(signal);
  return 0;
}

int BusClient::OnCopyData(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& client = *static_cast<BusClient*>(userdata);
  std::uint64_t wParam = 0, dataId = 0;
  const void* bytes = nullptr;
  std::size_t size = 0;
  sd_bus_message_read(m, "tt", &wParam, &dataId);
  // The body is read in the order of the "ttay" signature: wParam and a data id, then the bytes,
  // of which only the bytes are kept.
  sd_bus_message_read_array(m, 'y', &bytes, &size);
  {
    std::lock_guard lock(client.mutex_);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    client.copied_.emplace_back(b, b + size);
  }
  // The reply is always true, whatever the bytes were.
  return sd_bus_reply_method_return(m, "b", 1);
}

bool BusClient::Claim(const std::string& title) {
  sd_bus_message* reply = nullptr;
  int claimed = 0;
  if (sd_bus_call_method(bus_, kName, kPath, kInterface, "ClaimWindow", nullptr, &reply, "s",
                         title.c_str()) >= 0) {
    sd_bus_message_read(reply, "b", &claimed);
  }
  sd_bus_message_unref(reply);
  // A failed call leaves claimed at 0, so an absent agent reads as a refused claim.
  return claimed != 0;
}

void BusClient::Release(const std::string& title) {
  sd_bus_call_method(bus_, kName, kPath, kInterface, "ReleaseWindow", nullptr, nullptr, "s",
                     title.c_str());
}

bool BusClient::Post(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  sd_bus_message* reply = nullptr;
  int posted = 0;
  if (sd_bus_call_method(bus_, kName, kPath, kInterface, "Post", nullptr, &reply, "utx", message,
                         wParam, lParam) >= 0) {
    sd_bus_message_read(reply, "b", &posted);
  }
  sd_bus_message_unref(reply);
  return posted != 0;
}

void BusClient::Broadcast(std::uint64_t wParam, std::int64_t lParam) {
  sd_bus_call_method(bus_, kName, kPath, kInterface, "Broadcast", nullptr, nullptr, "tx", wParam,
                     lParam);
}

std::string BusClient::StringProperty(const char* name) {
  char* value = nullptr;
  sd_bus_get_property_string(bus_, kName, kPath, kInterface, name, nullptr, &value);
  // A failed get leaves value null and gives "".
  std::string text = value != nullptr ? value : "";
  free(value);
  return text;
}

int BusClient::IntProperty(const char* name, char type) {
  sd_bus_message* reply = nullptr;
  int value = -1;
  // A one-letter signature from type, e.g. 'b' gives "b"; a failed get returns -1.
  const char signature[2] = {type, 0};
  if (sd_bus_get_property(bus_, kName, kPath, kInterface, name, nullptr, &reply, signature) >= 0) {
    // A 'y' property is one byte, so it is read into a byte rather than into the int that 'b'
    // fills.
    if (type == 'y') {
      std::uint8_t byte = 0;
      sd_bus_message_read(reply, "y", &byte);
      value = byte;
    } else {
      sd_bus_message_read(reply, signature, &value);
    }
  }
  sd_bus_message_unref(reply);
  return value;
}

// Returns every signal collected so far, not only new ones, once there are atLeast of them or
// timeoutMs has passed.
std::vector<BusSignal> BusClient::Signals(std::size_t atLeast, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    {
      std::lock_guard lock(mutex_);
      if (signals_.size() >= atLeast || std::chrono::steady_clock::now() >= end) return signals_;
    }
    // 5000 µs is 5 ms, so the deadline is checked about that often while nothing arrives.
    sd_bus_wait(bus_, 5000);
  }
}

std::vector<std::vector<std::uint8_t>> BusClient::CopiedData() {
  std::lock_guard lock(mutex_);
  return copied_;
}

}  // namespace kx::linux_test
