// The system's HID nodes: hidraw nodes found and watched through libudev, their report
// descriptors read from sysfs, and transfers through hidapi's hidraw backend. An open node holds
// two hidapi handles, one for the reading thread and one for transfers, so neither waits for
// the other and no handle is used by two threads.
#pragma once

#include <atomic>
#include <thread>

#include "platform/linux/hid_nodes.h"

struct udev;

namespace kx::linux_platform {

class HidrawNodeSource final : public HidNodeSource {
 public:
  HidrawNodeSource();
  ~HidrawNodeSource() override;
  HidrawNodeSource(const HidrawNodeSource&) = delete;
  HidrawNodeSource& operator=(const HidrawNodeSource&) = delete;

  std::vector<HidNodeInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  std::unique_ptr<HidNodeIo> Open(const std::string& path) override;

 private:
  struct udev* udev_;
};

class UdevNodeWatch final : public HidNodeWatch {
 public:
  UdevNodeWatch() = default;
  ~UdevNodeWatch() override;
  bool Start(std::function<void()> changed) override;
  void Stop() override;

 private:
  std::thread thread_;
  int stopEvent_ = -1;
};

// The parts of a HID_ID property ("0003:0000258A:00000090"): bus, vendor, product.
struct HidIdentity {
  std::uint16_t bus = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};
bool ParseHidId(const char* text, HidIdentity* identity);

}  // namespace kx::linux_platform
