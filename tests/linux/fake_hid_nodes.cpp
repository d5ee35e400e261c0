/*
 * Simulates hidraw nodes for the HID library's tests. Plug builds a node's info by parsing a
 * descriptor from KeyboardDescriptor and creates an empty file at the node's path. The library
 * finds nodes through Enumerate and Open, and each opened Io sends its transfers and reads to
 * Transfer or ReadInput. Those record the request and answer under one mutex, while a condition
 * variable wakes blocked callers when a stall ends, a node is unplugged or input is queued. The
 * watch callback saved by Start runs only when the test calls TellChange.
 */
#include "fake_hid_nodes.h"

#include <chrono>
#include <fstream>

namespace kx::linux_test {

using linux_platform::HidNodeInfo;
using linux_platform::HidNodeIo;

namespace {

// The report count goes in its two-byte form, low byte first, so 263 is written as 0x07, 0x01; the
// parsed length, id byte included, then comes to 264.
void Report(std::vector<std::uint8_t>& d, std::uint8_t id, std::uint16_t dataBytes,
            std::uint8_t mainItem) {
  d.insert(d.end(), {0x85, id, 0x09, id, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
  d.insert(d.end(), {0x96, static_cast<std::uint8_t>(dataBytes & 0xFF),
                     static_cast<std::uint8_t>(dataBytes >> 8)});
  d.insert(d.end(), {mainItem, 0x02});
}

}  // namespace

// Each usage opens its own application collection on page 0xFF00, closed by the trailing 0xC0, so
// {1,2,3,4,5} gives one combined descriptor and {n} gives a single node's share. Only the usage's
// low byte is written, and any usage outside 1-4 gets input report 05.
std::vector<std::uint8_t> KeyboardDescriptor(const std::vector<std::uint16_t>& usages) {
  constexpr std::uint8_t kInput = 0x81, kOutput = 0x91, kFeature = 0xB1;
  std::vector<std::uint8_t> d;
  for (std::uint16_t usage : usages) {
    d.insert(d.end(), {0x06, 0x00, 0xFF, 0x09, static_cast<std::uint8_t>(usage), 0xA1, 0x01});
    switch (usage) {
      case 1:
        for (std::uint8_t id : {0x04, 0x08, 0x0D})
          Report(d, id, 8, kInput);
        break;
      case 2:
        // 263 data bytes plus the id byte make the 264-byte feature report.
        Report(d, 0x07, 263, kFeature);
        Report(d, 0x0A, 7, kOutput);
        break;
      case 3:
        Report(d, 0x0B, 7, kOutput);
        break;
      case 4:
        Report(d, 0x0C, 7, kOutput);
        break;
      default:
        Report(d, 0x05, 8, kInput);
        break;
    }
    d.push_back(0xC0);
  }
  return d;
}

// Holds a reference to its FakeHidNodes, so it must not outlive it.
class FakeHidNodes::Io final : public HidNodeIo {
 public:
  Io(FakeHidNodes& nodes, std::string path) : nodes_(nodes), path_(std::move(path)) {}
  int WriteOutput(std::span<const std::uint8_t> report) override {
    std::vector<std::uint8_t> bytes(report.begin(), report.end());
    return nodes_.Transfer(path_, 'O', bytes);
  }
  int SendFeature(std::span<const std::uint8_t> report) override {
    std::vector<std::uint8_t> bytes(report.begin(), report.end());
    return nodes_.Transfer(path_, 'F', bytes);
  }
  // 'G' and 'I' fetches go through Fetch, so the answer bytes are written back only on success.
  int GetFeature(std::span<std::uint8_t> report) override { return Fetch('G', report); }
  int GetInput(std::span<std::uint8_t> report) override { return Fetch('I', report); }
  // Returns 0 on timeout and -1 once the node is unplugged; only a positive count copies bytes.
  int ReadInput(std::span<std::uint8_t> report, int timeoutMs) override {
    std::vector<std::uint8_t> bytes;
    const int n = nodes_.ReadInput(path_, bytes, timeoutMs);
    if (n > 0) std::copy(bytes.begin(), bytes.begin() + n, report.begin());
    return n;
  }

 private:
  // The caller's buffer, its first byte being the report id, is both the recorded request and the
  // space for the answer.
  int Fetch(char kind, std::span<std::uint8_t> report) {
    std::vector<std::uint8_t> bytes(report.begin(), report.end());
    const int n = nodes_.Transfer(path_, kind, bytes);
    if (n > 0) std::copy(bytes.begin(), bytes.end(), report.begin());
    return n;
  }
  FakeHidNodes& nodes_;
  std::string path_;
};

FakeHidNodes::FakeHidNodes(std::filesystem::path folder) : folder_(std::move(folder)) {}

FakeHidNodes::~FakeHidNodes() {
  // Lifts any stall so transfers still blocked in Transfer wake before the members go.
  Stall(false);
}

std::string FakeHidNodes::Plug(const std::vector<std::uint16_t>& usages) {
  std::lock_guard lock(mutex_);
  HidNodeInfo info;
  // Adding the plug count to the node count avoids reusing a name: the first three plugs get
  // hidraw0, hidraw2 and hidraw4.
  info.path = (folder_ / ("hidraw" + std::to_string(nodes_.size() + plugs_))).string();
  info.instance = "0003:258A:0090." + std::to_string(++plugs_);
  info.vendorId = 0x258A;
  info.productId = 0x0090;
  info.collections = linux_platform::ParseReportDescriptor(KeyboardDescriptor(usages));
  // Unplug removes this file.
  std::ofstream(info.path).put('\n');
  nodes_[info.path] = info;
  return info.path;
}

void FakeHidNodes::Unplug(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodes_.erase(path);
  std::filesystem::remove(path);
  // Wakes readers waiting on this path so they return -1.
  changed_.notify_all();
}

// The callback runs outside the lock because it may call Enumerate or Open, which take the same
// mutex.
void FakeHidNodes::TellChange() {
  std::function<void()> watch;
  {
    std::lock_guard lock(mutex_);
    watch = watch_;
  }
  if (watch) watch();
}

void FakeHidNodes::SendInput(const std::string& path, std::vector<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  inputs_[path].push_back(std::move(report));
  changed_.notify_all();
}

void FakeHidNodes::Stall(bool stall) {
  std::lock_guard lock(mutex_);
  stall_ = stall;
  changed_.notify_all();
}

bool FakeHidNodes::Stalled() const {
  std::lock_guard lock(mutex_);
  return stall_;
}

std::vector<FakeTransfer> FakeHidNodes::Transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

void FakeHidNodes::SetAnswer(std::uint8_t b2, std::uint8_t b3) {
  std::lock_guard lock(mutex_);
  answer2_ = b2;
  answer3_ = b3;
}

int FakeHidNodes::Transfer(const std::string& path, char kind, std::vector<std::uint8_t>& bytes) {
  std::unique_lock lock(mutex_);
  // Recorded before the wait, so a stalled transfer already shows in Transfers().
  transfers_.push_back(FakeTransfer{path, kind, bytes});
  // There is no timeout: the wait ends only when Stall(false) is called.
  changed_.wait(lock, [&] { return !stall_; });
  if (nodes_.count(path) == 0) return -1;  // unplugged meanwhile
  // By default a fetch gets bytes 2 and 3 set to 1 and 3, the values the tests read back.
  if ((kind == 'G' || kind == 'I') && bytes.size() >= 4) {
    bytes[2] = answer2_;
    bytes[3] = answer3_;
  }
  return static_cast<int>(bytes.size());
}

int FakeHidNodes::ReadInput(const std::string& path, std::vector<std::uint8_t>& bytes,
                            int timeoutMs) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return nodes_.count(path) == 0 || !inputs_[path].empty(); });
  if (nodes_.count(path) == 0) return -1;
  if (inputs_[path].empty()) return 0;
  bytes = std::move(inputs_[path].front());
  inputs_[path].pop_front();
  return static_cast<int>(bytes.size());
}

std::vector<HidNodeInfo> FakeHidNodes::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  std::lock_guard lock(mutex_);
  std::vector<HidNodeInfo> found;
  // The map keeps nodes in path order, and that order is what Enumerate returns.
  for (const auto& [path, info] : nodes_) {
    if (info.vendorId == vendorId && info.productId == productId) found.push_back(info);
  }
  return found;
}

std::unique_ptr<HidNodeIo> FakeHidNodes::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (nodes_.count(path) == 0) return nullptr;
  return std::make_unique<Io>(*this, path);
}

// Nothing calls the callback except TellChange.
bool FakeHidNodes::Start(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  watch_ = std::move(changed);
  return true;
}

void FakeHidNodes::Stop() {
  std::lock_guard lock(mutex_);
  watch_ = nullptr;
}

}  // namespace kx::linux_test
