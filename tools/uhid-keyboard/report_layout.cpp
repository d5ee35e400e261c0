/*
 * Holds the one table of declared reports and answers lookups on it for a given set of
 * collections. BuildReportDescriptor declares what this table lists and Keyboard::OnRequest
 * accepts only what FindReport finds here, so the host sees and the keyboard accepts the same
 * reports.
 */
#include "report_layout.h"

#include <algorithm>
#include <array>

#include "keyboard_model/keyboard_firmware.h"

namespace kx::uhid_keyboard {

namespace {

namespace fw = kx::keyboard;

// The input reports carry eight data bytes after the id (the host decodes b0 to b8).
constexpr std::size_t kInputLength = fw::kReportLength + 1;
// The one report of collection 5, so that it is a collection the host can open.
constexpr Byte kSpareInputReport = 0x05;

// Ordered by collection; BuildReportDescriptor writes each collection's reports in table order.
constexpr std::array kReports{
    ReportDeclaration{0x04, ReportType::kInput, 1, kInputLength},
    ReportDeclaration{0x08, ReportType::kInput, 1, kInputLength},
    ReportDeclaration{0x0D, ReportType::kInput, 1, kInputLength},
    ReportDeclaration{fw::kOptionReport, ReportType::kFeature, 2, fw::kModeQueryLength},
    ReportDeclaration{fw::kCommandReport, ReportType::kOutput, 2, fw::kReportLength},
    ReportDeclaration{fw::kMatrixChunkReport, ReportType::kOutput, 3, fw::kReportLength},
    ReportDeclaration{fw::kMacroChunkReport, ReportType::kOutput, 4, fw::kReportLength},
    ReportDeclaration{kSpareInputReport, ReportType::kInput, 5, kInputLength},
};

bool Holds(std::span<const std::uint16_t> collections, std::uint16_t usage) {
  return std::find(collections.begin(), collections.end(), usage) != collections.end();
}

}  // namespace

std::span<const ReportDeclaration> KeyboardReports() {
  return kReports;
}

std::vector<std::vector<std::uint16_t>> DeviceCollections(Layout layout) {
  std::vector<std::vector<std::uint16_t>> devices;
  // Split starts a new device for every usage; combined starts one only for the first usage, so
  // every later usage joins it.
  for (std::uint16_t usage = fw::kFirstUsage; usage <= fw::kLastUsage; ++usage) {
    if (layout == Layout::kSplit || devices.empty()) devices.emplace_back();
    devices.back().push_back(usage);
  }
  return devices;
}

std::optional<ReportDeclaration> FindReport(std::span<const std::uint16_t> collections, Byte id,
                                            ReportType type) {
  // Returns a copy of the first entry matching id and type whose collection is among those given.
  for (const ReportDeclaration& report : kReports) {
    if (report.id == id && report.type == type && Holds(collections, report.usage)) return report;
  }
  return std::nullopt;
}

std::uint16_t CollectionOfReport(std::span<const std::uint16_t> collections, Byte id) {
  // Type is ignored here, so a request of an undeclared type still finds the collection its record
  // is filed under.
  for (const ReportDeclaration& report : kReports) {
    if (report.id == id && Holds(collections, report.usage)) return report.usage;
  }
  return 0;
}

}  // namespace kx::uhid_keyboard
