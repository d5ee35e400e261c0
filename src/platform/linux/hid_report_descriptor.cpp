/*
 * Reads a HID report descriptor in one pass over its short items. The pass keeps the current
 * global state (saved and restored by Push and Pop), the first local usage since the last main
 * item, and the collection depth. A top-level Collection adds an entry. Each Input, Output or
 * Feature item inside it adds reportSize times reportCount bits to the total for its kind and
 * current report id. After the pass, the totals become byte lengths that include the id byte.
 */
#include "platform/linux/hid_report_descriptor.h"

#include <algorithm>

namespace kx::linux_platform {

namespace {

// Item types and tags of the short items.
constexpr int kMain = 0;
constexpr int kGlobal = 1;
constexpr int kLocal = 2;
constexpr int kInputTag = 8, kOutputTag = 9, kFeatureTag = 11, kCollectionTag = 10,
              kEndCollectionTag = 12;
constexpr int kUsagePageTag = 0, kReportSizeTag = 7, kReportIdTag = 8, kReportCountTag = 9,
              kPushTag = 10, kPopTag = 11;
constexpr int kUsageTag = 0;
constexpr std::uint8_t kLongItem = 0xFE;
// Report lengths beyond this are nonsense; the sum is held there.
constexpr std::uint32_t kMaxReportBits = 0xFFFEu * 8;

// Only the globals used here are kept; Push and Pop save and restore all four together.
struct Globals {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

}  // namespace

// Any kind that is neither input nor output selects the feature map.
const std::map<std::uint8_t, std::uint16_t>& TopLevelCollection::Of(ReportKind kind) const {
  return kind == ReportKind::kInput ? input : kind == ReportKind::kOutput ? output : feature;
}

std::uint16_t TopLevelCollection::Length(ReportKind kind, std::uint8_t id) const {
  const auto& reports = Of(kind);
  auto it = reports.find(id);
  return it == reports.end() ? 0 : it->second;
}

std::vector<TopLevelCollection> ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
  std::vector<TopLevelCollection> collections;
  // Bits declared so far, per collection, kind and id.
  std::vector<std::map<std::pair<ReportKind, std::uint8_t>, std::uint32_t>> bits;
  Globals globals;
  std::vector<Globals> stack;
  std::uint32_t usage = 0;  // the first local usage since the last main item
  bool haveUsage = false;
  int depth = 0;

  for (std::size_t at = 0; at < descriptor.size();) {
    const std::uint8_t prefix = descriptor[at];
    // A long item is its prefix, a data size byte, a tag byte and the data; it is skipped whole.
    // For example, "FE 02 xx d0 d1" advances at by 5.
    if (prefix == kLongItem) {
      if (at + 1 >= descriptor.size()) break;
      at += 3 + descriptor[at + 1];
      continue;
    }
    // A size code of 3 means four data bytes. Example: prefix 0x75 has size 1, type (0x75>>2)&3 =
    // 1 (global) and tag 0x75>>4 = 7 (report size).
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // An item whose data runs past the end stops the reading; collections already found are kept.
    if (at + 1 + size > descriptor.size()) break;
    std::uint32_t data = 0;
    // Item data is little-endian.
    for (std::size_t i = 0; i < size; ++i)
      data |= static_cast<std::uint32_t>(descriptor[at + 1 + i]) << (8 * i);
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;
    at += 1 + size;

    if (type == kGlobal) {
      switch (tag) {
        case kUsagePageTag:
          globals.usagePage = data;
          break;
        case kReportSizeTag:
          globals.reportSize = data;
          break;
        case kReportCountTag:
          globals.reportCount = data;
          break;
        case kReportIdTag:
          // Only the low 8 bits become the report id.
          globals.reportId = static_cast<std::uint8_t>(data);
          break;
        case kPushTag:
          stack.push_back(globals);
          break;
        case kPopTag:
          // A Pop with nothing pushed is ignored.
          if (!stack.empty()) {
            globals = stack.back();
            stack.pop_back();
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (type == kLocal) {
      // Only the first Usage before a main item counts. Example: page 0xFF00 with usage 0x01 gives
      // 0xFF000001.
      if (tag == kUsageTag && !haveUsage) {
        // A four-byte usage carries its own page in the upper half.
        usage = size == 4 ? data : (globals.usagePage << 16) | (data & 0xFFFF);
        haveUsage = true;
      }
      continue;
    }
    if (type != kMain) continue;
    switch (tag) {
      case kCollectionTag:
        // Only a collection at depth 0 makes an entry; nested ones only deepen. Without a usage,
        // the entry takes the current global page and usage 0.
        if (depth == 0) {
          TopLevelCollection top;
          top.usage = static_cast<std::uint16_t>(usage & 0xFFFF);
          top.usagePage = static_cast<std::uint16_t>(haveUsage ? usage >> 16 : globals.usagePage);
          collections.push_back(top);
          bits.emplace_back();
        }
        ++depth;
        break;
      case kEndCollectionTag:
        // A surplus End Collection cannot make the depth negative.
        depth = std::max(0, depth - 1);
        break;
      case kInputTag:
      case kOutputTag:
      case kFeatureTag: {
        if (depth == 0) break;  // a report outside every collection belongs to none
        const ReportKind kind = tag == kInputTag    ? ReportKind::kInput
                                : tag == kOutputTag ? ReportKind::kOutput
                                                    : ReportKind::kFeature;
        // Items with the same kind and id add into one total, even when they are separate items.
        std::uint32_t& total = bits.back()[{kind, globals.reportId}];
        const std::uint64_t added = std::uint64_t{globals.reportSize} * globals.reportCount;
        // The product is taken in 64 bits, then capped, so large size and count values cannot
        // wrap.
        total = static_cast<std::uint32_t>(std::min<std::uint64_t>(total + added, kMaxReportBits));
        break;
      }
      default:
        break;
    }
    haveUsage = false;  // local items last until the next main item
    usage = 0;
  }

  for (std::size_t i = 0; i < collections.size(); ++i) {
    for (const auto& [key, total] : bits[i]) {
      // Round the bits up to bytes and add the id byte: 8 bits times 63 is 504 bits, so 63 bytes
      // plus 1 gives 64. The cap keeps the largest result at 0xFFFF, which fits in 16 bits.
      const auto length = static_cast<std::uint16_t>((total + 7) / 8 + 1);
      auto& reports = key.first == ReportKind::kInput    ? collections[i].input
                      : key.first == ReportKind::kOutput ? collections[i].output
                                                         : collections[i].feature;
      reports[key.second] = length;
    }
  }
  return collections;
}

}  // namespace kx::linux_platform
