/*
 * Drives the kernel's uhid interface with one open file per device. Plug creates each device with
 * a CREATE2 event and waits for its START, SendInput writes INPUT2 events, Next turns pending
 * kernel events into HostRequests, and Answer replies to get and set requests by echoing the
 * kernel's tag. Events read while waiting for a start are queued per device in waiting, and Next
 * hands them out before reading fresh ones. Device indices follow the spec order given to Plug and
 * match the order of Descriptors, which the caller polls before calling Next.
 */
#include "uhid_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "keyboard_model/keyboard_firmware.h"

namespace kx::uhid_keyboard {

namespace {

// How long the kernel may take to start a new device.
constexpr int kStartTimeoutMs = 5000;
constexpr std::uint16_t kBusUsb = 0x03;
constexpr std::uint16_t kDeviceVersion = 0x0100;

// Zero-fills the field and copies at most size - 1 bytes, so longer text is cut short and always
// ends in a zero byte.
void CopyText(__u8* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Any value other than feature or output maps to input.
ReportType TypeOf(std::uint8_t uhidType) {
  switch (uhidType) {
    case UHID_FEATURE_REPORT:
      return ReportType::kFeature;
    case UHID_OUTPUT_REPORT:
      return ReportType::kOutput;
    default:
      return ReportType::kInput;
  }
}

// The files are non-blocking, so false also means nothing is waiting now; interrupted reads are
// retried.
bool ReadEvent(int fd, uhid_event* event) {
  for (;;) {
    const ssize_t n = ::read(fd, event, sizeof(*event));
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

UhidPort::~UhidPort() {
  Unplug();
}

std::string UhidPort::Plug(std::span<const DeviceSpec> specs) {
  // Devices from an earlier plug are destroyed first, so a second Plug replaces them.
  Unplug();
  for (const DeviceSpec& spec : specs) {
    Device device;
    device.fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (device.fd < 0) {
      const std::string why = path_ + ": " + std::strerror(errno);
      Unplug();
      return why;
    }
    // Added before the checks below so that the Unplug on their failure closes this file too.
    devices_.push_back(device);
    // rd_data holds at most HID_MAX_DESCRIPTOR_SIZE bytes, and the copy below fills it from the
    // descriptor.
    if (spec.descriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
      Unplug();
      return "report descriptor too long";
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    // The event is a packed structure: its fields are set one by one, never through references.
    CopyText(event.u.create2.name, sizeof(event.u.create2.name), spec.name);
    CopyText(event.u.create2.phys, sizeof(event.u.create2.phys), spec.phys);
    // uniq repeats phys, so each split device has a distinct unique id.
    CopyText(event.u.create2.uniq, sizeof(event.u.create2.uniq), spec.phys);
    event.u.create2.rd_size = static_cast<__u16>(spec.descriptor.size());
    event.u.create2.bus = kBusUsb;
    event.u.create2.vendor = kx::keyboard::kVendorId;
    event.u.create2.product = kx::keyboard::kProductId;
    event.u.create2.version = kDeviceVersion;
    std::memcpy(event.u.create2.rd_data, spec.descriptor.data(), spec.descriptor.size());
    if (!Write(devices_.back(), event)) {
      const std::string why = std::string("cannot create the device: ") + std::strerror(errno);
      Unplug();
      return why;
    }
  }
  // Every device is created before any wait begins; one not started within kStartTimeoutMs fails
  // the whole plug with none left.
  for (Device& device : devices_) {
    if (!WaitStarted(device, kStartTimeoutMs)) {
      Unplug();
      return "the kernel did not start the device";
    }
  }
  return "";
}

// Each device gets DESTROY before its file is closed; a failed write is ignored, and the cleared
// list makes a second call do nothing.
void UhidPort::Unplug() {
  for (Device& device : devices_) {
    uhid_event event{};
    event.type = UHID_DESTROY;
    Write(device, event);
    ::close(device.fd);
  }
  devices_.clear();
}

bool UhidPort::WaitStarted(Device& device, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Loops until START arrives or the deadline passes, polling for the time left each round; an
  // interrupted poll just goes round again.
  while (!device.started) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{device.fd, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    uhid_event event{};
    // Drains everything readable; events other than START, such as an early request, are queued so
    // Next still delivers them.
    while (ReadEvent(device.fd, &event)) {
      if (event.type == UHID_START) {
        device.started = true;
      } else {
        device.waiting.push_back(event);
      }
    }
  }
  return true;
}

bool UhidPort::Write(const Device& device, const uhid_event& event) {
  for (;;) {
    const ssize_t n = ::write(device.fd, &event, sizeof(event));
    // Only a full-size write counts; a short write fails without a retry.
    if (n == static_cast<ssize_t>(sizeof(event))) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool UhidPort::SendInput(std::size_t index, std::span<const Byte> report) {
  // An unknown index, an empty report or one beyond UHID_DATA_MAX is refused without writing to
  // the kernel.
  if (index >= devices_.size() || report.empty() || report.size() > UHID_DATA_MAX) return false;
  uhid_event event{};
  event.type = UHID_INPUT2;
  event.u.input2.size = static_cast<__u16>(report.size());
  std::memcpy(event.u.input2.data, report.data(), report.size());
  return Write(devices_[index], event);
}

// Listed in device-index order, matching the indices Next and SendInput take.
std::vector<int> UhidPort::Descriptors() const {
  std::vector<int> fds;
  for (const Device& device : devices_)
    fds.push_back(device.fd);
  return fds;
}

std::optional<UhidPort::Incoming> UhidPort::Next(std::size_t index) {
  if (index >= devices_.size()) return std::nullopt;
  Device& device = devices_[index];
  // Loops past state events such as START and STOP until a host request turns up or nothing is
  // left to read.
  for (;;) {
    uhid_event event{};
    if (!device.waiting.empty()) {
      event = device.waiting.front();
      device.waiting.pop_front();
    } else if (!ReadEvent(device.fd, &event)) {
      return std::nullopt;
    }
    Incoming incoming;
    HostRequest& request = incoming.request;
    switch (event.type) {
      case UHID_OUTPUT: {
        // Sizes from the kernel are clamped to the data buffer before copying.
        const std::size_t size = std::min<std::size_t>(event.u.output.size, UHID_DATA_MAX);
        request.kind = HostRequest::Kind::kOutput;
        request.type = TypeOf(event.u.output.rtype);
        request.data.assign(event.u.output.data, event.u.output.data + size);
        // A numbered report carries its id in byte 0; an empty output gets id 0.
        request.id = size > 0 ? event.u.output.data[0] : 0;
        return incoming;
      }
      case UHID_GET_REPORT:
        request.kind = HostRequest::Kind::kGetReport;
        request.type = TypeOf(event.u.get_report.rtype);
        request.id = event.u.get_report.rnum;
        // The kernel's request tag, which Answer must echo in the reply.
        incoming.tag = event.u.get_report.id;
        return incoming;
      case UHID_SET_REPORT: {
        const std::size_t size = std::min<std::size_t>(event.u.set_report.size, UHID_DATA_MAX);
        request.kind = HostRequest::Kind::kSetReport;
        request.type = TypeOf(event.u.set_report.rtype);
        request.id = event.u.set_report.rnum;
        request.data.assign(event.u.set_report.data, event.u.set_report.data + size);
        incoming.tag = event.u.set_report.id;
        return incoming;
      }
      case UHID_START:
        // START and STOP only update the flag, and the loop then reads on.
        device.started = true;
        break;
      case UHID_STOP:
        device.started = false;
        break;
      default:  // open, close: nothing to do
        break;
    }
  }
}

void UhidPort::Answer(std::size_t index, const Incoming& incoming, const HostAnswer& answer) {
  if (index >= devices_.size()) return;
  uhid_event event{};
  // A get reply carries data only on success; a failure sends EIO with size 0.
  if (incoming.request.kind == HostRequest::Kind::kGetReport) {
    event.type = UHID_GET_REPORT_REPLY;
    event.u.get_report_reply.id = incoming.tag;
    event.u.get_report_reply.err = answer.ok ? 0 : EIO;
    const std::size_t size =
        answer.ok ? std::min<std::size_t>(answer.data.size(), UHID_DATA_MAX) : 0;
    event.u.get_report_reply.size = static_cast<__u16>(size);
    std::memcpy(event.u.get_report_reply.data, answer.data.data(), size);
  } else if (incoming.request.kind == HostRequest::Kind::kSetReport) {
    event.type = UHID_SET_REPORT_REPLY;
    event.u.set_report_reply.id = incoming.tag;
    event.u.set_report_reply.err = answer.ok ? 0 : EIO;
  } else {
    // Output reports take no reply.
    return;
  }
  // A failed reply write is not reported to the caller.
  Write(devices_[index], event);
}

}  // namespace kx::uhid_keyboard
