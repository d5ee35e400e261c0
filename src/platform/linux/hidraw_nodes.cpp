/*
 * Provides the system side of the HID nodes through udev and hidapi. Enumerate lists hidraw
 * devices through udev, matches vendor and product from the parent HID device's HID_ID, and parses
 * that device's report descriptor from sysfs. Open opens a node twice through hidapi: one handle
 * for reading input reports and one for transfers. UdevNodeWatch runs a thread that waits on a
 * udev monitor and an eventfd that Stop writes to wake and end it.
 */
#include "platform/linux/hidraw_nodes.h"

#include <hidapi/hidapi.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace kx::linux_platform {

namespace {

class HidapiNode final : public HidNodeIo {
 public:
  // The node owns both handles and closes them when it is destroyed.
  HidapiNode(hid_device* reader, hid_device* transfers) : reader_(reader), transfers_(transfers) {}
  ~HidapiNode() override {
    hid_close(reader_);
    hid_close(transfers_);
  }
  int WriteOutput(std::span<const std::uint8_t> report) override {
    return hid_write(transfers_, report.data(), report.size());
  }
  int SendFeature(std::span<const std::uint8_t> report) override {
    return hid_send_feature_report(transfers_, report.data(), report.size());
  }
  int GetFeature(std::span<std::uint8_t> report) override {
    return hid_get_feature_report(transfers_, report.data(), report.size());
  }
  int GetInput(std::span<std::uint8_t> report) override {
    return hid_get_input_report(transfers_, report.data(), report.size());
  }
  // hid_read_timeout returns the byte count, 0 on timeout, or -1 on error, which matches
  // ReadInput's results.
  int ReadInput(std::span<std::uint8_t> report, int timeoutMs) override {
    return hid_read_timeout(reader_, report.data(), report.size(), timeoutMs);
  }

 private:
  hid_device* reader_;
  hid_device* transfers_;
};

// A descriptor that cannot be read gives an empty vector, which parses to no collections.
std::vector<std::uint8_t> ReadDescriptor(const std::string& hidSyspath) {
  std::ifstream in(hidSyspath + "/report_descriptor", std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

}  // namespace

bool ParseHidId(const char* text, HidIdentity* identity) {
  if (text == nullptr) return false;
  unsigned bus = 0, vendor = 0, product = 0;
  char end = 0;
  // Exactly three conversions means nothing follows the product; trailing text fills end and makes
  // four. Example: "0003:00001234:00005678" gives bus 3, vendor 0x1234 and product 0x5678.
  if (std::sscanf(text, "%x:%x:%x%c", &bus, &vendor, &product, &end) != 3) return false;
  // Values that do not fit in 16 bits are rejected.
  if (bus > 0xFFFF || vendor > 0xFFFF || product > 0xFFFF) return false;
  *identity = HidIdentity{static_cast<std::uint16_t>(bus), static_cast<std::uint16_t>(vendor),
                          static_cast<std::uint16_t>(product)};
  return true;
}

// If udev_new fails, udev_ stays null and Enumerate returns no nodes.
HidrawNodeSource::HidrawNodeSource() : udev_(udev_new()) {
  hid_init();
}

HidrawNodeSource::~HidrawNodeSource() {
  if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<HidNodeInfo> HidrawNodeSource::Enumerate(std::uint16_t vendorId,
                                                     std::uint16_t productId) {
  std::vector<HidNodeInfo> nodes;
  if (udev_ == nullptr) return nodes;
  udev_enumerate* enumerate = udev_enumerate_new(udev_);
  if (enumerate == nullptr) return nodes;
  udev_enumerate_add_match_subsystem(enumerate, "hidraw");
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* raw = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
    if (raw == nullptr) continue;
    // The parent belongs to raw and goes with it.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
    HidIdentity identity;
    // The device node path (such as /dev/hidrawN) is what Open later takes.
    const char* node = udev_device_get_devnode(raw);
    if (hid != nullptr && node != nullptr &&
        ParseHidId(udev_device_get_property_value(hid, "HID_ID"), &identity) &&
        identity.vendorId == vendorId && identity.productId == productId) {
      HidNodeInfo info;
      info.path = node;
      // The HID parent's sysname becomes the instance, which differs at every plug.
      info.instance = udev_device_get_sysname(hid);
      info.vendorId = identity.vendorId;
      info.productId = identity.productId;
      info.collections = ParseReportDescriptor(ReadDescriptor(udev_device_get_syspath(hid)));
      nodes.push_back(std::move(info));
    }
    udev_device_unref(raw);
  }
  udev_enumerate_unref(enumerate);
  return nodes;
}

// Input reads and transfers use separate handles; if the second open fails, the first is closed so
// nothing leaks.
std::unique_ptr<HidNodeIo> HidrawNodeSource::Open(const std::string& path) {
  hid_device* reader = hid_open_path(path.c_str());
  if (reader == nullptr) return nullptr;
  hid_device* transfers = hid_open_path(path.c_str());
  if (transfers == nullptr) {
    hid_close(reader);
    return nullptr;
  }
  return std::make_unique<HidapiNode>(reader, transfers);
}

UdevNodeWatch::~UdevNodeWatch() {
  Stop();
}

bool UdevNodeWatch::Start(std::function<void()> changed) {
  // Stopping first means a second Start replaces a running watch instead of leaking its thread.
  Stop();
  udev* context = udev_new();
  if (context == nullptr) return false;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return false;
  }
  stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
  if (stopEvent_ < 0) {
    udev_monitor_unref(monitor);
    udev_unref(context);
    return false;
  }
  // The thread owns context and monitor and releases both when it leaves the loop; it captures the
  // eventfd's value.
  thread_ = std::thread([context, monitor, stop = stopEvent_, changed = std::move(changed)] {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
      // A failed poll, for example one interrupted by a signal, is simply retried.
      if (::poll(fds, 2, -1) < 0) continue;
      // The stop event is checked before device events, so Stop ends the loop even while events
      // are pending.
      if ((fds[1].revents & POLLIN) != 0) break;
      // A monitor that failed tells nothing more; the nodes present still work.
      if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
      if ((fds[0].revents & POLLIN) == 0) continue;
      // The device is not inspected; any hidraw add or remove event reports a change.
      if (udev_device* device = udev_monitor_receive_device(monitor)) {
        udev_device_unref(device);
        changed();
      }
    }
    udev_monitor_unref(monitor);
    udev_unref(context);
  });
  return true;
}

void UdevNodeWatch::Stop() {
  if (stopEvent_ >= 0) {
    const std::uint64_t one = 1;
    // Writing to the eventfd wakes the thread's poll; this only happens when Start created one.
    [[maybe_unused]] const ssize_t n = ::write(stopEvent_, &one, sizeof one);
  }
  // The join comes before the close, so the thread never polls a closed descriptor; setting the
  // value to -1 lets Stop be called again safely.
  if (thread_.joinable()) thread_.join();
  if (stopEvent_ >= 0) ::close(stopEvent_);
  stopEvent_ = -1;
}

}  // namespace kx::linux_platform
