// One open HID node: its transfers bounded in time, and the thread that reads its input reports.
// A transfer the device does not answer within kTransferTimeoutMs is given up (it finishes
// unseen on the node's worker); after one, the node refuses every transfer at once for
// kQuietMs, so a stalled keyboard costs an arrival or a profile write a fraction of a second,
// not seconds per transfer. A node whose device went away is marked gone and refuses too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/hid_nodes.h"

namespace kx::linux_platform {

enum class NodeTransfer : std::uint8_t { kWriteOutput, kSendFeature, kGetFeature, kGetInput };

class OpenNode {
 public:
  static constexpr std::uint32_t kTransferTimeoutMs = 250;
  static constexpr std::uint32_t kQuietMs = 1000;

  OpenNode(HidNodeInfo info, std::unique_ptr<HidNodeIo> io, Clock& clock);
  ~OpenNode();
  OpenNode(const OpenNode&) = delete;
  OpenNode& operator=(const OpenNode&) = delete;

  const HidNodeInfo& Info() const { return info_; }
  bool Gone() const { return gone_.load(); }
  void MarkGone() { gone_.store(true); }

  // Runs one transfer of the whole report (byte 0 its id); true when the device took or gave
  // all of it in time. A fetch fills report.
  bool Transfer(NodeTransfer transfer, std::vector<std::uint8_t>& report);

  // Reads input reports on a thread of the node's own until StopReading: each goes to deliver;
  // a failed read marks the node gone and calls gone once.
  void StartReading(std::uint16_t reportLength,
                    std::function<void(const std::uint8_t*, std::size_t)> deliver,
                    std::function<void()> gone);
  void StopReading();

 private:
  // What the worker and the node share; the worker may outlive the node while a transfer the
  // node gave up on is still running.
  struct Worker;

  HidNodeInfo info_;
  Clock& clock_;
  std::shared_ptr<Worker> worker_;
  std::atomic<bool> gone_{false};
  std::uint64_t quietUntilMs_ = 0;
  std::thread reader_;
  std::atomic<bool> stopReading_{false};
};

}  // namespace kx::linux_platform
