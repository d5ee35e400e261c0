// The system's HID collections: enumeration over SetupAPI, identity and capabilities from the
// HID parser, and the open interfaces they are reached through. An interface usually holds one
// top-level collection; one that holds several (a device the system does not split) is shared
// by them, each report going through the collection that declares its id.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/hid_library.h"
#include "report_layout.h"

#include <windows.h>

namespace kx::hid_device {

struct CollectionInfo {
  std::wstring path;  // the device interface path
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  // The interface's report lengths with the report-id byte; 0: none declared.
  std::uint16_t inputLength = 0;
  std::uint16_t outputLength = 0;
  std::uint16_t featureLength = 0;
  // The report ids the collection declares, per kind of report.
  std::set<std::uint8_t> inputIds;
  std::set<std::uint8_t> outputIds;
  std::set<std::uint8_t> featureIds;
};

// Whether the collection passes the filter: same vendor and product, and one of the used
// entries names its usage and usage page.
bool Matches(const kx::DEVICE_FILTER& filter, const CollectionInfo& info);

// Every top-level HID collection present now that passes the filter, interface by interface.
std::vector<CollectionInfo> EnumerateMatching(const kx::DEVICE_FILTER& filter);

// One present interface, opened for reading and writing with overlapped I/O.
class OpenInterface {
 public:
  // A transfer the device does not answer within this time is given up; after one, the
  // interface refuses every transfer at once for kQuietMs, so a stalled keyboard costs an
  // arrival or a profile write a fraction of a second, not seconds per transfer.
  static constexpr ::DWORD kTransferTimeoutMs = 250;
  static constexpr ::DWORD kQuietMs = 1000;

  OpenInterface(std::wstring path, ::HANDLE handle);
  ~OpenInterface();
  OpenInterface(const OpenInterface&) = delete;
  OpenInterface& operator=(const OpenInterface&) = delete;

  // Opens the interface; null when the system refuses.
  static std::shared_ptr<OpenInterface> Open(const std::wstring& path);

  const std::wstring& Path() const { return path_; }
  ::HANDLE Handle() const { return handle_; }
  // The device behind the handle went away (a read or transfer found it gone): the interface
  // is closed and forgotten at the next look at what is present, and the path, when it comes
  // back, opened anew.
  bool Gone() const { return gone_.load(); }
  void MarkGone() { gone_.store(true); }

  // Sends or fetches one whole report (the buffer has the report's length, byte 0 its id).
  bool Send(Transfer transfer, std::vector<std::uint8_t>& report);
  bool Fetch(Transfer transfer, std::vector<std::uint8_t>& report);

 private:
  bool Quiet() const;
  // Runs one overlapped operation to its end within the time; a timeout cancels it.
  bool Complete(::OVERLAPPED* overlapped, bool started, ::DWORD* transferred);
  bool Control(::DWORD code, void* in, ::DWORD inLength, void* out, ::DWORD outLength,
               ::DWORD* transferred);

  std::wstring path_;
  ::HANDLE handle_;
  std::atomic<bool> gone_{false};
  std::atomic<std::uint64_t> quietUntilMs_{0};
};

// One present top-level collection, reached through its interface.
class OpenCollection {
 public:
  OpenCollection(CollectionInfo info, std::shared_ptr<OpenInterface> device, WORD deviceId)
      : info_(std::move(info)), device_(std::move(device)), deviceId_(deviceId) {}

  const CollectionInfo& Info() const { return info_; }
  const std::shared_ptr<OpenInterface>& Interface() const { return device_; }
  WORD DeviceId() const { return deviceId_; }

  // A report the host sends: an output report when the collection declares the id as one, else
  // a feature report when it declares it so; false when it declares neither, when the report
  // is longer than that kind of report, or the transfer fails. A shorter one is zero-padded.
  bool Write(const BYTE* buffer, DWORD length);
  // The report with the id in buffer[0]: a feature report when the collection declares the id
  // as one, else an input report asked for on the control pipe; false (the buffer left alone)
  // when neither, when more is asked for than the report holds, or the transfer fails.
  bool Read(BYTE* buffer, DWORD length);

 private:
  TopLevelCollection Declared() const;

  CollectionInfo info_;
  std::shared_ptr<OpenInterface> device_;
  WORD deviceId_;
};

}  // namespace kx::hid_device
