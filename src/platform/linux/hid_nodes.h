// What the HID library needs from the system, so its logic runs the same on hidraw and on a
// test's stand-in: the HID nodes present with their identity and declarations, an open node's
// transfers, and word of nodes coming and going.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/hid_report_descriptor.h"

namespace kx::linux_platform {

struct HidNodeInfo {
  std::string path;      // the node (/dev/hidrawN)
  std::string instance;  // the HID device behind it, new at every plug (0003:258A:0090.0005)
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::vector<TopLevelCollection> collections;
};

// An open node. Every call may block (a stalled device); the library bounds them in time.
// Results: the bytes transferred, or -1 on failure.
class HidNodeIo {
 public:
  virtual ~HidNodeIo() = default;
  virtual int WriteOutput(std::span<const std::uint8_t> report) = 0;
  virtual int SendFeature(std::span<const std::uint8_t> report) = 0;
  // report[0] holds the id asked for; the answer fills report.
  virtual int GetFeature(std::span<std::uint8_t> report) = 0;
  virtual int GetInput(std::span<std::uint8_t> report) = 0;
  // The next input report, waiting at most timeoutMs: its length, 0 when none came, -1 when
  // the node failed (it went away).
  virtual int ReadInput(std::span<std::uint8_t> report, int timeoutMs) = 0;
};

class HidNodeSource {
 public:
  virtual ~HidNodeSource() = default;
  // The nodes present now whose device has this vendor and product (others are not described
  // further).
  virtual std::vector<HidNodeInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Opens a node for transfers; null when the system refuses (gone, no permission).
  virtual std::unique_ptr<HidNodeIo> Open(const std::string& path) = 0;
};

// Tells, on a thread of its own, that nodes came or went.
class HidNodeWatch {
 public:
  virtual ~HidNodeWatch() = default;
  // False when watching cannot start (enumeration at start still works).
  virtual bool Start(std::function<void()> changed) = 0;
  // Once this returns, changed is not called again.
  virtual void Stop() = 0;
};

}  // namespace kx::linux_platform
