// A program on the session bus as the tests play it: calls to the agent and the Message signals
// it gets, on the test's thread; or, once it serves, a window object answering CopyData on a
// thread of its own (then the test calls it no more).
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx::linux_test {

struct BusSignal {
  std::string title;
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  friend bool operator==(const BusSignal&, const BusSignal&) = default;
};

class BusClient {
 public:
  BusClient();
  ~BusClient();
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;

  bool Claim(const std::string& title);
  void Release(const std::string& title);
  bool Post(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
  void Broadcast(std::uint64_t wParam, std::int64_t lParam);
  std::string StringProperty(const char* name);
  int IntProperty(const char* name, char type);

  // Waits (up to timeoutMs) until this many signals arrived; the signals so far.
  std::vector<BusSignal> Signals(std::size_t atLeast, int timeoutMs = 2000);
  std::vector<std::vector<std::uint8_t>> CopiedData();
  // Exports org.kestrix.Window1 (CopyData answers true and keeps the bytes) and serves it.
  void Serve();

 private:
  static int OnMessage(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int OnCopyData(sd_bus_message* m, void* userdata, sd_bus_error*);

  sd_bus* bus_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<BusSignal> signals_;
  std::vector<std::vector<std::uint8_t>> copied_;
};

}  // namespace kx::linux_test
