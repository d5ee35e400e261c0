// Reads a HID report descriptor back into what a host sees of it: the top-level collections
// and, per collection, each report's id, type and length. Short items only (our descriptors
// have no long items); enough of the HID item grammar to check our own descriptors.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kx::rigtest {

enum class Main { kInput, kOutput, kFeature };

struct ReadReport {
  std::size_t length = 0;           // in bytes, the id included
  std::int32_t logicalMinimum = 0;  // of its last field, read as signed as hosts read it
  std::int32_t logicalMaximum = 0;
  bool operator==(const ReadReport&) const = default;
};

struct ReadCollection {
  std::uint32_t usagePage = 0;
  std::uint32_t usage = 0;
  std::map<std::pair<Main, std::uint8_t>, ReadReport> reports;  // by (type, report id)
};

// The collections of a descriptor, or nothing when it is malformed (a truncated item, an end
// without a collection, a collection left open, a report not a whole number of bytes).
inline std::optional<std::vector<ReadCollection>> ReadDescriptor(
    std::span<const std::uint8_t> bytes) {
  std::vector<ReadCollection> collections;
  std::map<std::pair<Main, std::uint8_t>, std::size_t> bits;
  std::map<std::pair<Main, std::uint8_t>, ReadReport> reports;
  std::uint32_t usagePage = 0, reportId = 0, reportSize = 0, reportCount = 0;
  std::int32_t logicalMinimum = 0, logicalMaximum = 0;
  std::vector<std::uint32_t> usages;
  int depth = 0;
  auto close = [&]() -> bool {
    for (auto& [key, count] : bits) {
      if (count % 8 != 0) return false;
      ReadReport report = reports[key];
      report.length = count / 8 + (key.second != 0 ? 1 : 0);
      collections.back().reports[key] = report;
    }
    bits.clear();
    reports.clear();
    return true;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t prefix = bytes[i];
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + size > bytes.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < size; ++b)
      value |= static_cast<std::uint32_t>(bytes[i + 1 + b]) << (8 * b);
    i += 1 + size;
    // Logical extents are signed: the top bit of their last byte is the sign.
    std::int32_t signedValue = static_cast<std::int32_t>(value);
    if (size == 1) signedValue = static_cast<std::int8_t>(value);
    if (size == 2) signedValue = static_cast<std::int16_t>(value);
    const std::uint8_t item = prefix & 0xFC;
    switch (item) {
      case 0x04:
        usagePage = value;
        break;
      case 0x84:
        reportId = value;
        break;
      case 0x74:
        reportSize = value;
        break;
      case 0x94:
        reportCount = value;
        break;
      case 0x08:
        usages.push_back(value);
        break;
      case 0x14:
        logicalMinimum = signedValue;
        break;
      case 0x24:
        logicalMaximum = signedValue;
        break;
      case 0xA0:
        if (depth++ == 0) {
          collections.push_back({usagePage, usages.empty() ? 0 : usages.front(), {}});
        }
        usages.clear();
        break;
      case 0xC0:
        if (depth == 0) return std::nullopt;
        if (--depth == 0 && !close()) return std::nullopt;
        break;
      case 0x80:
      case 0x90:
      case 0xB0: {
        if (depth == 0) return std::nullopt;
        const Main type = item == 0x80   ? Main::kInput
                          : item == 0x90 ? Main::kOutput
                                         : Main::kFeature;
        const std::pair key{type, static_cast<std::uint8_t>(reportId)};
        bits[key] += reportSize * reportCount;
        reports[key].logicalMinimum = logicalMinimum;
        reports[key].logicalMaximum = logicalMaximum;
        usages.clear();
        break;
      }
      default:  // logical extents and the rest do not change the layout
        break;
    }
  }
  if (depth != 0) return std::nullopt;
  return collections;
}

}  // namespace kx::rigtest
