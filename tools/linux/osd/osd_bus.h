// The OSD program on the session bus: it holds the window title "Kestrix OSD" at the agent,
// takes the agent's WM_COPYDATA as org.kestrix.Window1.CopyData on /org/kestrix/Window, and
// ends on the agent's WM_DESTROY (the Message signal) or when the agent leaves the bus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

struct sd_bus;
struct sd_bus_slot;

namespace kx::linux_osd {

class OsdBus {
 public:
  // copyData answers the agent's WM_COPYDATA (wParam, copy-data id, bytes).
  using CopyData = std::function<bool(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>)>;

  // Connects, exports the window object and claims the title; null when the bus is missing or
  // the title is held (another display runs).
  static std::unique_ptr<OsdBus> Connect(CopyData copyData);
  ~OsdBus();
  OsdBus(const OsdBus&) = delete;
  OsdBus& operator=(const OsdBus&) = delete;

  int Fd() const;
  short Events() const;
  // Milliseconds to wait at most before Process is due again (-1: no limit).
  int TimeoutMs() const;
  // Handles what arrived; false once the program is to end.
  bool Process();

 private:
  explicit OsdBus(sd_bus* bus, CopyData copyData);
  friend struct OsdBusCallbacks;

  sd_bus* bus_;
  CopyData copyData_;
  sd_bus_slot* objectSlot_ = nullptr;
  sd_bus_slot* messageSlot_ = nullptr;
  sd_bus_slot* ownerSlot_ = nullptr;
  bool ending_ = false;
};

}  // namespace kx::linux_osd
