/*
 * Builds a device's report descriptor. For each of its collections it walks the shared report
 * table and writes HID short items through DescriptorWriter. The writer picks the fewest value
 * bytes and appends in call order, and Take moves the finished buffer out.
 */
#include "report_descriptor.h"

#include "keyboard_model/keyboard_firmware.h"

namespace kx::uhid_keyboard {

namespace {

// Item prefixes (tag and type, size bits clear).
constexpr Byte kInputItem = 0x80;
constexpr Byte kOutputItem = 0x90;
constexpr Byte kFeatureItem = 0xB0;
constexpr Byte kCollectionItem = 0xA0;
constexpr Byte kEndCollectionItem = 0xC0;
constexpr Byte kUsagePageItem = 0x04;
constexpr Byte kLogicalMinimumItem = 0x14;
constexpr Byte kLogicalMaximumItem = 0x24;
constexpr Byte kReportSizeItem = 0x74;
constexpr Byte kReportIdItem = 0x84;
constexpr Byte kReportCountItem = 0x94;
constexpr Byte kUsageItem = 0x08;

constexpr std::uint32_t kApplicationCollection = 0x01;
constexpr std::uint32_t kDataVariableAbsolute = 0x02;

class DescriptorWriter {
 public:
  // A short item with an unsigned value in the fewest bytes (1, 2 or 4).
  void Unsigned(Byte prefix, std::uint32_t value) {
    // E.g. a Report Count of 263 exceeds 0xFF, so it takes two bytes: prefix 0x94|2 = 0x96, then
    // 07 01, low byte first.
    if (value <= 0xFF) {
      Put(prefix | 1, value, 1);
    } else if (value <= 0xFFFF) {
      Put(prefix | 2, value, 2);
    } else {
      // Size code 3 stands for four value bytes in a short item.
      Put(prefix | 3, value, 4);
    }
  }
  // A short item with a signed value (logical extents are signed: 255 takes two bytes).
  void Signed(Byte prefix, std::int32_t value) {
    // A Logical Maximum of 255 lies above 127, so it is written as 26 FF 00; a single FF byte
    // would read as -1.
    if (value >= -128 && value <= 127) {
      Put(prefix | 1, static_cast<std::uint32_t>(value), 1);
    } else if (value >= -32768 && value <= 32767) {
      Put(prefix | 2, static_cast<std::uint32_t>(value), 2);
    } else {
      Put(prefix | 3, static_cast<std::uint32_t>(value), 4);
    }
  }
  void Bare(Byte prefix) { bytes_.push_back(prefix); }
  std::vector<Byte> Take() { return std::move(bytes_); }

 private:
  void Put(Byte prefix, std::uint32_t value, int size) {
    bytes_.push_back(prefix);
    // Little-endian: the low byte goes first.
    for (int i = 0; i < size; ++i)
      bytes_.push_back(static_cast<Byte>(value >> (8 * i)));
  }
  std::vector<Byte> bytes_;
};

Byte MainItemOf(ReportType type) {
  switch (type) {
    case ReportType::kInput:
      return kInputItem;
    case ReportType::kOutput:
      return kOutputItem;
    case ReportType::kFeature:
      // Feature leaves the switch to share the final return, which also covers any other value.
      break;
  }
  return kFeatureItem;
}

}  // namespace

std::vector<Byte> BuildReportDescriptor(std::span<const std::uint16_t> collections) {
  DescriptorWriter out;
  for (std::uint16_t usage : collections) {
    out.Unsigned(kUsagePageItem, kx::keyboard::kUsagePage);
    out.Unsigned(kUsageItem, usage);
    out.Unsigned(kCollectionItem, kApplicationCollection);
    for (const ReportDeclaration& report : KeyboardReports()) {
      if (report.usage != usage) continue;
      out.Unsigned(kReportIdItem, report.id);
      // The data usage equals the report id, so each report gets its own usage within the
      // collection.
      out.Unsigned(kUsageItem, report.id);
      out.Signed(kLogicalMinimumItem, 0);
      out.Signed(kLogicalMaximumItem, 255);
      out.Unsigned(kReportSizeItem, 8);
      // The count leaves out byte 0, which the Report ID item supplies: a 264-byte report gives a
      // count of 263.
      out.Unsigned(kReportCountItem, static_cast<std::uint32_t>(report.length - 1));
      out.Unsigned(MainItemOf(report.type), kDataVariableAbsolute);
    }
    out.Bare(kEndCollectionItem);
  }
  return out.Take();
}

}  // namespace kx::uhid_keyboard
