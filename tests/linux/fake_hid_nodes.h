// A stand-in for the system's HID nodes: nodes with the keyboard's report descriptor in either
// layout, transfers recorded, answers and failures chosen by the test, a node that stalls, and
// changes told as the watch would. Each node's path is a real file, so a node whose file goes
// is gone as a hidraw node would be.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/hid_nodes.h"

namespace kx::linux_test {

// The keyboard's report descriptor of a node holding these collections (usages 1-5): input
// reports 04, 08, 0D on 1 and 05 on 5, feature 07 (264 bytes) and output 0A on 2, output 0B on 3
// and 0C on 4.
std::vector<std::uint8_t> KeyboardDescriptor(const std::vector<std::uint16_t>& usages);

struct FakeTransfer {
  std::string path;
  char kind;  // 'O' output, 'F' feature sent, 'G' feature fetched, 'I' input fetched
  std::vector<std::uint8_t> bytes;
};

class FakeHidNodes final : public linux_platform::HidNodeSource,
                           public linux_platform::HidNodeWatch {
 public:
  explicit FakeHidNodes(std::filesystem::path folder);
  ~FakeHidNodes() override;

  // --- The desk ---
  // Adds a node holding these usages; returns its path. Each plug is a new instance.
  std::string Plug(const std::vector<std::uint16_t>& usages);
  void Unplug(const std::string& path);
  // Tells the library that nodes changed, as the watch thread does.
  void TellChange();
  // The node sends an input report (to the library's reading thread).
  void SendInput(const std::string& path, std::vector<std::uint8_t> report);
  // Transfers stall (block) until released.
  void Stall(bool stall);
  bool Stalled() const;

  std::vector<FakeTransfer> Transfers() const;
  // What fetches answer: byte 2 and 3 of a feature report.
  void SetAnswer(std::uint8_t b2, std::uint8_t b3);

  // --- The library's side ---
  std::vector<linux_platform::HidNodeInfo> Enumerate(std::uint16_t vendorId,
                                                     std::uint16_t productId) override;
  std::unique_ptr<linux_platform::HidNodeIo> Open(const std::string& path) override;
  bool Start(std::function<void()> changed) override;
  void Stop() override;

 private:
  class Io;
  friend class Io;
  int Transfer(const std::string& path, char kind, std::vector<std::uint8_t>& bytes);
  int ReadInput(const std::string& path, std::vector<std::uint8_t>& bytes, int timeoutMs);

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, linux_platform::HidNodeInfo> nodes_;
  std::map<std::string, std::deque<std::vector<std::uint8_t>>> inputs_;
  std::vector<FakeTransfer> transfers_;
  std::function<void()> watch_;
  bool stall_ = false;
  int plugs_ = 0;
  std::uint8_t answer2_ = 1;
  std::uint8_t answer3_ = 3;
};

}  // namespace kx::linux_test
