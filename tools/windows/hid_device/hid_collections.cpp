/*
 * Finds the HID interfaces present now through SetupAPI and describes each one whose vendor and
 * product match the filter as the top-level collections its preparsed data declares, keeping only
 * those the filter's usage entries select. Describe gathers the declared report ids per kind with
 * AddDeclared and the link-collection tree with LinkNodes, then hands both to TopLevelCollections.
 * OpenInterface owns one overlapped handle, together with the gone flag and quiet deadline that
 * every collection on it shares. Each Send or Fetch runs a single overlapped operation through
 * Control or WriteFile, and Complete waits for it to finish. OpenCollection picks the output,
 * feature or input transfer from the report id in byte 0 and passes the report to its interface.
 */
#include "hid_collections.h"

#include <algorithm>
#include <cstring>

#include "system_hid.h"

#include <hidclass.h>
#include <setupapi.h>
#include <winioctl.h>

// Taken outside our namespace: the system's macro names HANDLE, which means another type there.
static const ::HANDLE kInvalidHandle = INVALID_HANDLE_VALUE;

namespace kx::hid_device {

namespace {

// Only HidP_Input and HidP_Output have their own branches; every other type, HidP_Feature
// included, maps to kFeature.
ReportKind KindOf(::HIDP_REPORT_TYPE type) {
  return type == HidP_Input    ? ReportKind::kInput
         : type == HidP_Output ? ReportKind::kOutput
                               : ReportKind::kFeature;
}

// The reports an interface declares for one kind of report, from its button and value
// capabilities, each with the link collection it sits in.
void AddDeclared(::PHIDP_PREPARSED_DATA data, ::HIDP_REPORT_TYPE type, std::uint16_t buttonCount,
                 std::uint16_t valueCount, std::vector<DeclaredReport>& reports) {
  // A zero count skips the query. The parser is told the vector's capacity and writes back how
  // many entries it filled, so only that many are appended.
  if (buttonCount > 0) {
    std::vector<::HIDP_BUTTON_CAPS> caps(buttonCount);
    ::USHORT count = buttonCount;
    // A failed query adds nothing for this kind, and the other kinds are still read. Each
    // capability appends one entry, so a report id spread over two button caps and one value cap
    // appears three times.
    if (::HidP_GetButtonCaps(type, caps.data(), &count, data) == HIDP_STATUS_SUCCESS) {
      for (::USHORT i = 0; i < count; ++i)
        reports.push_back(DeclaredReport{caps[i].ReportID, KindOf(type), caps[i].LinkCollection});
    }
  }
  if (valueCount > 0) {
    std::vector<::HIDP_VALUE_CAPS> caps(valueCount);
    ::USHORT count = valueCount;
    if (::HidP_GetValueCaps(type, caps.data(), &count, data) == HIDP_STATUS_SUCCESS) {
      for (::USHORT i = 0; i < count; ++i)
        reports.push_back(DeclaredReport{caps[i].ReportID, KindOf(type), caps[i].LinkCollection});
    }
  }
}

// The vector index is the node index that Parent and NextSibling refer to, so the copied fields
// keep the tree's shape.
std::vector<LinkNode> LinkNodes(::PHIDP_PREPARSED_DATA data, std::uint16_t count) {
  std::vector<LinkNode> nodes;
  if (count == 0) return nodes;
  std::vector<::HIDP_LINK_COLLECTION_NODE> raw(count);
  ::ULONG length = count;
  // A failed query yields an empty tree rather than a partial one.
  if (::HidP_GetLinkCollectionNodes(raw.data(), &length, data) != HIDP_STATUS_SUCCESS) {
    return nodes;
  }
  for (::ULONG i = 0; i < length; ++i) {
    nodes.push_back(LinkNode{raw[i].LinkUsage, raw[i].LinkUsagePage, raw[i].Parent,
                             raw[i].NextSibling, static_cast<std::uint8_t>(raw[i].CollectionType)});
  }
  return nodes;
}

// The top-level collections of an interface that the filter selects, with the interface's
// report lengths; none when it cannot be queried. Only the interfaces of the filter's vendor and
// product are read further than their attributes (most HID devices of a system are not).
std::vector<CollectionInfo> Describe(const std::wstring& path, const kx::DEVICE_FILTER& filter) {
  std::vector<CollectionInfo> selected;
  // No access is needed for the queries, so interfaces that others hold are described too.
  ::HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  // An interface that cannot be opened contributes no collections.
  if (handle == kInvalidHandle) return selected;
  ::HIDD_ATTRIBUTES attributes{};
  // HidD_GetAttributes requires Size to be set before the call.
  attributes.Size = sizeof(attributes);
  ::PHIDP_PREPARSED_DATA data = nullptr;
  // The conditions short-circuit, so preparsed data is fetched only for a matching vendor and
  // product. In every other case data stays null, and the cleanup below relies on that.
  if (::HidD_GetAttributes(handle, &attributes) && attributes.VendorID == filter.vendorId &&
      attributes.ProductID == filter.productId && ::HidD_GetPreparsedData(handle, &data)) {
    ::HIDP_CAPS caps{};
    if (::HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS) {
      std::vector<DeclaredReport> reports;
      AddDeclared(data, HidP_Input, caps.NumberInputButtonCaps, caps.NumberInputValueCaps, reports);
      AddDeclared(data, HidP_Output, caps.NumberOutputButtonCaps, caps.NumberOutputValueCaps,
                  reports);
      AddDeclared(data, HidP_Feature, caps.NumberFeatureButtonCaps, caps.NumberFeatureValueCaps,
                  reports);
      const std::vector<LinkNode> nodes = LinkNodes(data, caps.NumberLinkCollectionNodes);
      // caps.Usage and caps.UsagePage are the interface's first top-level collection, passed in
      // alongside the tree.
      for (const TopLevelCollection& top :
           TopLevelCollections(nodes, reports, caps.Usage, caps.UsagePage)) {
        CollectionInfo info;
        info.path = path;
        info.vendorId = attributes.VendorID;
        info.productId = attributes.ProductID;
        info.usage = top.usage;
        info.usagePage = top.usagePage;
        // Report lengths are per interface, so every collection of one interface gets the same
        // three values.
        info.inputLength = caps.InputReportByteLength;
        info.outputLength = caps.OutputReportByteLength;
        info.featureLength = caps.FeatureReportByteLength;
        info.inputIds = top.inputIds;
        info.outputIds = top.outputIds;
        info.featureIds = top.featureIds;
        // Vendor and product already match here; this also checks the usage pair, so a collection
        // the filter's entries do not name is dropped.
        if (Matches(filter, info)) selected.push_back(std::move(info));
      }
    }
  }
  // The handle is closed on every path after a successful open, even when the attributes or caps
  // could not be read.
  if (data != nullptr) ::HidD_FreePreparsedData(data);
  ::CloseHandle(handle);
  return selected;
}

// A transfer failed because the device is no longer there.
bool DeviceGone(::DWORD error) {
  // Only these codes count as removal. Timeouts, cancellations and other errors leave the
  // interface usable.
  return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_FILE_NOT_FOUND ||
         error == ERROR_BAD_COMMAND || error == ERROR_INVALID_HANDLE ||
         error == ERROR_DEV_NOT_EXIST;
}

}  // namespace

bool Matches(const kx::DEVICE_FILTER& filter, const CollectionInfo& info) {
  return kx::FilterSelects(filter, info.vendorId, info.productId, info.usage, info.usagePage);
}

std::vector<CollectionInfo> EnumerateMatching(const kx::DEVICE_FILTER& filter) {
  std::vector<CollectionInfo> found;
  ::GUID hidGuid{};
  ::HidD_GetHidGuid(&hidGuid);
  ::HDEVINFO set =
      ::SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == kInvalidHandle) return found;
  ::SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = sizeof(interfaceData);
  // The loop ends at the first index SetupDiEnumDeviceInterfaces rejects, which is past the last
  // interface.
  for (::DWORD index = 0;
       ::SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, index, &interfaceData); ++index) {
    ::DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &required, nullptr);
    // The first call only reports the size needed. A size below the fixed record means it could
    // not be sized, so the interface is skipped.
    if (required < sizeof(::SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    // Rounded up to whole 8-byte words, for example 90 bytes needed gives 12 words, or 96 bytes.
    std::vector<std::uint64_t> storage((required + 7) / 8);  // aligned for the record
    auto* detail = reinterpret_cast<::SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    // cbSize is the fixed record size, not the allocated length, as SetupAPI requires.
    detail->cbSize = sizeof(::SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, required, nullptr,
                                            nullptr)) {
      continue;
    }
    std::vector<CollectionInfo> described = Describe(detail->DevicePath, filter);
    // Results keep enumeration order, interface by interface.
    std::move(described.begin(), described.end(), std::back_inserter(found));
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return found;
}

// --- OpenInterface ---

OpenInterface::OpenInterface(std::wstring path, ::HANDLE handle)
    : path_(std::move(path)), handle_(handle) {}

// Collections and the reader thread share this object through shared_ptr, so the handle closes
// only when the last holder lets go.
OpenInterface::~OpenInterface() {
  ::CloseHandle(handle_);
}

// The handle is opened overlapped, so every transfer on it has to pass an OVERLAPPED with an
// event. Control, Send and the reader thread all do.
std::shared_ptr<OpenInterface> OpenInterface::Open(const std::wstring& path) {
  ::HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == kInvalidHandle) return nullptr;
  return std::make_shared<OpenInterface>(path, handle);
}

bool OpenInterface::Quiet() const {
  // quietUntilMs_ starts at 0, so the interface is never quiet until a transfer has timed out.
  return ::GetTickCount64() < quietUntilMs_.load();
}

bool OpenInterface::Complete(::OVERLAPPED* overlapped, bool started, ::DWORD* transferred) {
  // GetLastError has to be read right after the starting call. ERROR_IO_PENDING is the normal
  // asynchronous case, and a call that completed at once still signals the event, so both go on to
  // the wait.
  if (!started && ::GetLastError() != ERROR_IO_PENDING) {
    if (DeviceGone(::GetLastError())) MarkGone();
    return false;
  }
  // After a timeout, the cancel is followed by GetOverlappedResult with TRUE, which waits for the
  // cancelled operation to finish. The OVERLAPPED and the buffer are therefore unused by the time
  // the caller frees them.
  if (::WaitForSingleObject(overlapped->hEvent, kTransferTimeoutMs) != WAIT_OBJECT_0) {
    ::CancelIoEx(handle_, overlapped);
    // For example, a transfer stalled at time T fails at T+250 ms, and every Send or Fetch is then
    // refused until T+1250 ms.
    quietUntilMs_.store(::GetTickCount64() + kQuietMs);
  }
  ::DWORD done = 0;
  const bool ok = ::GetOverlappedResult(handle_, overlapped, &done, TRUE) != FALSE;
  if (!ok && DeviceGone(::GetLastError())) MarkGone();
  // The count is written even when the operation failed.
  if (transferred != nullptr) *transferred = done;
  return ok;
}

bool OpenInterface::Control(::DWORD code, void* in, ::DWORD inLength, void* out, ::DWORD outLength,
                            ::DWORD* transferred) {
  ::OVERLAPPED overlapped{};
  // Each call uses its own manual-reset event, closed once the operation is over.
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) return false;
  const bool started =
      ::DeviceIoControl(handle_, code, in, inLength, out, outLength, nullptr, &overlapped) != FALSE;
  const bool ok = Complete(&overlapped, started, transferred);
  ::CloseHandle(overlapped.hEvent);
  return ok;
}

bool OpenInterface::Send(Transfer transfer, std::vector<std::uint8_t>& report) {
  // Gone is checked first, so a removed device reports ERROR_DEVICE_NOT_CONNECTED even during a
  // quiet period.
  if (Gone() || Quiet()) {
    ::SetLastError(Gone() ? ERROR_DEVICE_NOT_CONNECTED : ERROR_TIMEOUT);
    return false;
  }
  const auto size = static_cast<::DWORD>(report.size());
  ::DWORD transferred = 0;
  // Feature reports go through the set-feature control; output reports go through WriteFile below.
  if (transfer == Transfer::kFeature) {
    return Control(IOCTL_HID_SET_FEATURE, report.data(), size, nullptr, 0, &transferred);
  }
  ::OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) return false;
  const bool started = ::WriteFile(handle_, report.data(), size, nullptr, &overlapped) != FALSE;
  const bool ok = Complete(&overlapped, started, &transferred);
  ::CloseHandle(overlapped.hEvent);
  // A write that moved fewer bytes than the report holds counts as a failure.
  return ok && transferred == size;
}

bool OpenInterface::Fetch(Transfer transfer, std::vector<std::uint8_t>& report) {
  if (Gone() || Quiet()) {
    ::SetLastError(Gone() ? ERROR_DEVICE_NOT_CONNECTED : ERROR_TIMEOUT);
    return false;
  }
  const auto size = static_cast<::DWORD>(report.size());
  ::DWORD transferred = 0;
  // The same buffer is input and output, so the report id in byte 0 tells the driver which report
  // to return.
  return Control(
      transfer == Transfer::kFeature ? IOCTL_HID_GET_FEATURE : IOCTL_HID_GET_INPUT_REPORT,
      report.data(), size, report.data(), size, &transferred);
}

// --- OpenCollection ---

TopLevelCollection OpenCollection::Declared() const {
  // Presents the collection's declared ids in the shape WriteTransfer and ReadTransfer take.
  return TopLevelCollection{info_.usage, info_.usagePage, info_.inputIds, info_.outputIds,
                            info_.featureIds};
}

bool OpenCollection::Write(const BYTE* buffer, DWORD length) {
  if (buffer == nullptr || length == 0) return false;
  const Transfer transfer =
      WriteTransfer(Declared(), buffer[0], info_.outputLength, info_.featureLength);
  const std::uint16_t reportLength =
      transfer == Transfer::kOutput ? info_.outputLength : info_.featureLength;
  std::optional<std::vector<std::uint8_t>> report =
      transfer == Transfer::kNone ? std::nullopt
                                  : TransferBuffer(std::span(buffer, length), reportLength);
  // Both kNone and a report TransferBuffer refuses end here with ERROR_INVALID_PARAMETER.
  if (!report) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Other collections on the same interface share its gone and quiet state, so a timeout here also
  // stalls them.
  return device_->Send(transfer, *report);
}

bool OpenCollection::Read(BYTE* buffer, DWORD length) {
  if (buffer == nullptr || length == 0) return false;
  const std::uint8_t id = buffer[0];
  const Transfer transfer = ReadTransfer(Declared(), id, info_.inputLength, info_.featureLength);
  const std::uint16_t reportLength =
      transfer == Transfer::kFeature ? info_.featureLength : info_.inputLength;
  // For example, with featureLength 65 a 9-byte read fetches all 65 bytes and copies back the
  // first 9, while a 70-byte read is refused.
  if (transfer == Transfer::kNone || length > reportLength) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The driver is given the whole report length; only the id byte is filled in.
  std::vector<std::uint8_t> report(reportLength, 0);
  report[0] = id;
  if (!device_->Fetch(transfer, report)) return false;
  // The caller's buffer is touched only after a successful fetch.
  std::memcpy(buffer, report.data(), length);
  return true;
}

}  // namespace kx::hid_device
