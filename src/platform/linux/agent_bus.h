// The agent's connection to the session bus, run on a thread of its own: it owns the bus name
// org.kestrix.Agent and the object /org/kestrix/Agent (interface org.kestrix.Agent1), hands the
// calls of other programs to a handler on that thread, and sends what other threads give it
// (signals, property changes, CopyData calls) from there. Nothing here touches the window
// system; the handler does, through its thread-safe calls only.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;
struct sd_bus_slot;

namespace kx::linux_platform {

// What other programs ask of the agent; called on the bus thread.
class AgentBusHandler {
 public:
  virtual ~AgentBusHandler() = default;
  virtual bool OnClaimWindow(const std::string& title, const std::string& sender) = 0;
  virtual void OnReleaseWindow(const std::string& title, const std::string& sender) = 0;
  // A client left the bus: everything it held goes.
  virtual void OnClientGone(const std::string& uniqueName) = 0;
  virtual bool OnPost(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) = 0;
  virtual void OnBroadcast(std::uint64_t wParam, std::int64_t lParam) = 0;
};

// The agent's properties on the bus.
struct AgentProperties {
  bool present = false;
  std::string firmwareVersion;
  std::uint8_t mode = 0;
};

class AgentBus {
 public:
  // Connects to the session bus and takes the agent's name; null without a session bus or when
  // another program holds the name.
  static std::unique_ptr<AgentBus> Connect(AgentBusHandler& handler);
  ~AgentBus();
  AgentBus(const AgentBus&) = delete;
  AgentBus& operator=(const AgentBus&) = delete;

  // --- Any thread ---
  // The Message signal: to one client, or to every client when destination is empty.
  void EmitMessage(const std::string& destination, const std::string& title, std::uint32_t message,
                   std::uint64_t wParam, std::int64_t lParam);
  void SetPresent(bool present);
  void SetFirmwareVersion(const std::string& version);
  void SetMode(std::uint8_t mode);
  AgentProperties Properties() const;
  // WM_COPYDATA to a client's window: org.kestrix.Window1.CopyData on its connection. Waits for
  // its answer at most timeoutMs; nothing when it did not come.
  std::optional<bool> CopyData(const std::string& destination, std::uint64_t wParam,
                               std::uint64_t dataId, std::vector<std::uint8_t> bytes,
                               unsigned timeoutMs);

 private:
  using Job = std::function<void(sd_bus*)>;
  AgentBus(sd_bus* bus, AgentBusHandler& handler);
  void Run();
  void Enqueue(Job job);
  void EmitChanged(const char* property);

  // sd-bus calls these with the AgentBus as user data.
  friend struct AgentBusCallbacks;

  sd_bus* bus_;
  AgentBusHandler& handler_;
  sd_bus_slot* objectSlot_ = nullptr;
  sd_bus_slot* ownerSlot_ = nullptr;
  int wake_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;  // guards everything below
  std::deque<Job> jobs_;
  bool stopping_ = false;
  AgentProperties properties_;
};

}  // namespace kx::linux_platform
