// The keyboard's devices in the Linux kernel, through /dev/uhid: one open of /dev/uhid per
// device, the kernel's requests read from it and answered on it.
#pragma once

#include <linux/uhid.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hid_port.h"

namespace kx::uhid_keyboard {

class UhidPort : public HidPort {
 public:
  explicit UhidPort(std::string path = "/dev/uhid") : path_(std::move(path)) {}
  ~UhidPort() override;
  UhidPort(const UhidPort&) = delete;
  UhidPort& operator=(const UhidPort&) = delete;

  std::string Plug(std::span<const DeviceSpec> devices) override;
  void Unplug() override;
  bool SendInput(std::size_t device, std::span<const Byte> report) override;

  // A request of the host, with the tag its answer must carry.
  struct Incoming {
    HostRequest request;
    std::uint32_t tag = 0;
  };
  // The descriptors that become readable when a device has a request, in device order.
  std::vector<int> Descriptors() const;
  // The next request waiting on the device, if any; the kernel's other events (start, stop,
  // open, close) are taken on the way.
  std::optional<Incoming> Next(std::size_t device);
  // Answers a get or set request.
  void Answer(std::size_t device, const Incoming& incoming, const HostAnswer& answer);

 private:
  struct Device {
    int fd = -1;
    bool started = false;
    std::deque<uhid_event> waiting;  // read while waiting for the start
  };
  bool WaitStarted(Device& device, int timeoutMs);
  bool Write(const Device& device, const uhid_event& event);

  std::string path_;
  std::vector<Device> devices_;
};

}  // namespace kx::uhid_keyboard
