// What our HID library works out from a HID interface's declarations, without touching a
// device: its top-level collections with the report ids each declares (an interface usually
// holds one; a device whose top-level collections the system does not split, as Wine does it,
// shows them all in one), which transfer carries a report, and the buffer a transfer needs.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace kx::hid_device {

// A node of the interface's link collections, as the HID parser lists them.
struct LinkNode {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t parent = 0;
  std::uint16_t nextSibling = 0;    // 0: none
  std::uint8_t collectionType = 0;  // the main item's type: 0 physical, 1 application, 2 logical
};

inline constexpr std::uint8_t kApplicationCollection = 1;

enum class ReportKind : std::uint8_t { kInput, kOutput, kFeature };

// A report the interface declares: its id, its kind and the link collection it sits in.
struct DeclaredReport {
  std::uint8_t id = 0;
  ReportKind kind = ReportKind::kInput;
  std::uint16_t linkCollection = 0;
};

struct TopLevelCollection {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  std::set<std::uint8_t> inputIds;
  std::set<std::uint8_t> outputIds;
  std::set<std::uint8_t> featureIds;
};

// The interface's top-level collections: link node 0 and the siblings that follow it, each with
// the reports declared in it or below it. Wine, which does not split a device's top-level
// collections, lists the second and later ones as application collections inside node 0: those
// are top-level collections too. Without link nodes, one collection of the given
// usage holding every report.
std::vector<TopLevelCollection> TopLevelCollections(std::span<const LinkNode> nodes,
                                                    std::span<const DeclaredReport> reports,
                                                    std::uint16_t usage, std::uint16_t usagePage);

enum class Transfer : std::uint8_t { kNone, kOutput, kFeature, kInput };

// The transfer a write of report id takes: output when the collection declares it so (and the
// interface has output reports), else feature; kNone when it declares neither.
Transfer WriteTransfer(const TopLevelCollection& collection, std::uint8_t id,
                       std::uint16_t outputLength, std::uint16_t featureLength);
// The transfer a read of report id takes: feature when declared so, else input asked for on
// the control pipe; kNone when neither.
Transfer ReadTransfer(const TopLevelCollection& collection, std::uint8_t id,
                      std::uint16_t inputLength, std::uint16_t featureLength);

// The buffer for a transfer of reportLength bytes carrying the caller's bytes: padded with
// zeros; nothing when the caller's bytes are more than the report holds (they would be cut).
std::optional<std::vector<std::uint8_t>> TransferBuffer(std::span<const std::uint8_t> bytes,
                                                        std::uint16_t reportLength);

}  // namespace kx::hid_device
