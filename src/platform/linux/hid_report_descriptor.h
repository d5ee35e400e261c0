// What a HID report descriptor declares, read as the kernel's hidraw gives it: the top-level
// collections (one hidraw node holds all of a device's) with their usage and usage page, and
// for each the reports it declares by id and kind, with their lengths.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace kx::linux_platform {

enum class ReportKind : std::uint8_t { kInput, kOutput, kFeature };

struct TopLevelCollection {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  // Report id -> length of a transfer in bytes, the id byte included (a device without report
  // ids has only id 0, still sent as a leading zero byte).
  std::map<std::uint8_t, std::uint16_t> input;
  std::map<std::uint8_t, std::uint16_t> output;
  std::map<std::uint8_t, std::uint16_t> feature;

  const std::map<std::uint8_t, std::uint16_t>& Of(ReportKind kind) const;
  // The length of report id of that kind; 0 when the collection declares none.
  std::uint16_t Length(ReportKind kind, std::uint8_t id) const;
};

// The top-level collections in the order they are declared. Malformed text ends the reading
// where it goes wrong; what was declared before it stands.
std::vector<TopLevelCollection> ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace kx::linux_platform
