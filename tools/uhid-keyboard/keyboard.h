// The keyboard behind the devices: the shared firmware model answering the host's requests,
// the control commands of a test, and a record of every transfer with its time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "command.h"
#include "hid_port.h"
#include "keyboard_model/keyboard_firmware.h"
#include "keyboard_model/keyboard_records.h"
#include "report_layout.h"

namespace kx::uhid_keyboard {

// Where the keyboard's records go (files of the control folder, or a test's memory).
class Recorder {
 public:
  virtual ~Recorder() = default;
  virtual void Transfer(const keyboard::TransferLine& line) = 0;  // what the host wrote or read
  virtual void Input(const keyboard::TransferLine& line) = 0;     // an input report sent
  virtual bool WriteMemory(const std::string& text) = 0;          // a dump; false when failed
};

class Keyboard {
 public:
  struct Options {
    Layout layout = Layout::kSplit;
    std::uint32_t seed = 1;  // of garbage answers and reports
  };
  // clockMs: milliseconds since the keyboard started.
  Keyboard(Options options, HidPort& port, Recorder& recorder,
           std::function<std::uint64_t()> clockMs);

  // Carries out a control command: "" when done, else why not.
  std::string Execute(const Command& command);
  // A request of the host on the device at index `device`. Nothing when the keyboard gives no
  // answer: an output report, and every request while it stalls.
  std::optional<HostAnswer> OnRequest(std::size_t device, const HostRequest& request);

  bool Plugged() const { return plugged_; }
  bool QuitAsked() const { return quit_; }
  const keyboard::KeyboardMemory& Memory() const { return firmware_.Memory(); }
  // The collections of each device, in device order.
  const std::vector<std::vector<std::uint16_t>>& Devices() const { return devices_; }

 private:
  std::string Plug();
  std::string SendInput(std::uint16_t collection, const std::vector<Byte>& report);
  std::size_t DeviceOf(std::uint16_t collection) const;
  std::uint16_t UsageFor(std::size_t device, Byte id) const;
  void Record(char kind, std::uint16_t usage, bool ok, const std::vector<Byte>& bytes);
  Byte RandomByte();

  Layout layout_;
  HidPort& port_;
  Recorder& recorder_;
  std::function<std::uint64_t()> clockMs_;
  std::vector<std::vector<std::uint16_t>> devices_;
  keyboard::KeyboardFirmware firmware_;
  std::mt19937 random_;
  bool plugged_ = false;
  bool stalled_ = false;
  bool garbage_ = false;
  bool quit_ = false;
};

}  // namespace kx::uhid_keyboard
