#include "platform/linux/hid_node.h"

#include <unistd.h>

#include <chrono>

namespace kx::linux_platform {

namespace {
// How long one wait of the reading thread lasts before it looks whether it must stop.
constexpr int kReadSliceMs = 200;
}  // namespace

struct OpenNode::Worker {
  std::shared_ptr<HidNodeIo> io;
  std::mutex mutex;
  std::condition_variable changed;
  bool busy = false;  // a transfer is queued or running
  bool done = false;  // the last one finished
  bool stop = false;
  NodeTransfer transfer = NodeTransfer::kWriteOutput;
  std::vector<std::uint8_t> report;
  int result = -1;
  std::thread thread;

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || (busy && !done); });
      if (stop) return;
      std::vector<std::uint8_t> buffer = report;
      const NodeTransfer kind = transfer;
      lock.unlock();
      int n = -1;
      switch (kind) {
        case NodeTransfer::kWriteOutput:
          n = io->WriteOutput(buffer);
          break;
        case NodeTransfer::kSendFeature:
          n = io->SendFeature(buffer);
          break;
        case NodeTransfer::kGetFeature:
          n = io->GetFeature(buffer);
          break;
        case NodeTransfer::kGetInput:
          n = io->GetInput(buffer);
          break;
      }
      lock.lock();
      report = std::move(buffer);
      result = n;
      done = true;
      busy = false;
      changed.notify_all();
    }
  }
};

OpenNode::OpenNode(HidNodeInfo info, std::unique_ptr<HidNodeIo> io, Clock& clock)
    : info_(std::move(info)), clock_(clock), worker_(std::make_shared<Worker>()) {
  worker_->io = std::move(io);
  worker_->thread = std::thread([worker = worker_] { worker->Run(); });
}

OpenNode::~OpenNode() {
  StopReading();
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  worker_->changed.notify_all();
  // A transfer the device never answers keeps its thread until the system gives up on it; it
  // holds the worker (and the handles) that long, never the node.
  worker_->thread.detach();
}

bool OpenNode::Transfer(NodeTransfer transfer, std::vector<std::uint8_t>& report) {
  if (Gone() || clock_.NowMs() < quietUntilMs_) return false;
  std::unique_lock lock(worker_->mutex);
  // The transfer given up last may still be running: it gets the same time to finish.
  const auto bound = std::chrono::milliseconds(kTransferTimeoutMs);
  if (!worker_->changed.wait_for(lock, bound, [&] { return !worker_->busy; })) {
    quietUntilMs_ = clock_.NowMs() + kQuietMs;
    return false;
  }
  worker_->transfer = transfer;
  worker_->report = report;
  worker_->busy = true;
  worker_->done = false;
  worker_->changed.notify_all();
  const bool finished = worker_->changed.wait_for(lock, bound, [&] { return worker_->done; });
  if (!finished) {
    quietUntilMs_ = clock_.NowMs() + kQuietMs;
    return false;
  }
  const int result = worker_->result;
  // A write must take the whole report; a fetch may answer with less than was asked for.
  const bool fetch = transfer == NodeTransfer::kGetFeature || transfer == NodeTransfer::kGetInput;
  if (fetch ? result <= 0 : result != static_cast<int>(report.size())) {
    // A node whose file went failed because its device left (unplugged mid-write).
    if (result < 0 && ::access(info_.path.c_str(), F_OK) != 0) MarkGone();
    return false;
  }
  report = worker_->report;
  return true;
}

void OpenNode::StartReading(std::uint16_t reportLength,
                            std::function<void(const std::uint8_t*, std::size_t)> deliver,
                            std::function<void()> gone) {
  StopReading();
  stopReading_.store(false);
  reader_ = std::thread([this, reportLength, deliver = std::move(deliver), gone = std::move(gone)] {
    std::vector<std::uint8_t> buffer(reportLength);
    std::shared_ptr<HidNodeIo> io = worker_->io;
    while (!stopReading_.load()) {
      const int n = io->ReadInput(buffer, kReadSliceMs);
      if (n < 0) {
        MarkGone();
        gone();
        return;
      }
      if (n > 0) deliver(buffer.data(), static_cast<std::size_t>(n));
    }
  });
}

void OpenNode::StopReading() {
  stopReading_.store(true);
  if (reader_.joinable()) reader_.join();
}

}  // namespace kx::linux_platform
