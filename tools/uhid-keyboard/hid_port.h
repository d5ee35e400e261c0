// What the keyboard needs of the system's HID layer: its devices appear and disappear, and
// input reports go out on them. The requests of the host come back the other way (Keyboard::
// OnRequest). UhidPort is the kernel's uhid; tests give their own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "report_layout.h"

namespace kx::uhid_keyboard {

struct DeviceSpec {
  std::string name;  // the product name the host shows
  std::string phys;  // where it sits: "kestrix-uhid/collection<N>" or "kestrix-uhid/combined"
  std::vector<Byte> descriptor;
};

class HidPort {
 public:
  virtual ~HidPort() = default;
  // Creates the devices, in order, and waits until the system has started each; "" then, else
  // why not (and none is left).
  virtual std::string Plug(std::span<const DeviceSpec> devices) = 0;
  virtual void Unplug() = 0;
  // An input report (byte 0 the id) from the device at index `device`; false when refused.
  virtual bool SendInput(std::size_t device, std::span<const Byte> report) = 0;
};

// A request of the host that reached one of the keyboard's devices.
struct HostRequest {
  enum class Kind { kOutput, kGetReport, kSetReport };
  Kind kind = Kind::kOutput;
  ReportType type = ReportType::kOutput;  // the report type asked for or written
  Byte id = 0;                            // the report id asked for or written
  std::vector<Byte> data;                 // what the host wrote (byte 0 the id)
};

// The keyboard's answer to a get or set request; an output report has none.
struct HostAnswer {
  bool ok = false;
  std::vector<Byte> data;  // the report read (get, when ok)
};

}  // namespace kx::uhid_keyboard
