// The reports the keyboard declares, one collection each, and how its collections are shared
// out among the HID devices the kernel sees.
//
//   collection (usage, page 0xFF00)  report id  type     bytes with the id
//   1  input reports                 0x04       input    9
//                                    0x08       input    9
//                                    0x0D       input    9
//   2  options, queries, commands    0x07       feature  264   (written and read back)
//                                    0x0A       output   8
//   3  key-matrix chunks             0x0B       output   8
//   4  macro chunks                  0x0C       output   8
//   5  (nothing the host uses)       0x05       input    9
//
// 0x07 is a feature report because the host reads the answers to its two queries back with
// the same id: the longest transfer with that id (the mode query, 264 bytes) fixes its length,
// and the 8-byte option commands and version query are zero-padded to it by the host library.
// 0x0A, 0x0B and 0x0C are only written, as output reports of the 8 bytes every command uses.
// Each collection has at most one report of a type (collection 1 aside, whose three are alike),
// so a collection's longest report of a type is the length of each report of that type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kx::uhid_keyboard {

using Byte = std::uint8_t;

enum class ReportType { kInput, kOutput, kFeature };

struct ReportDeclaration {
  Byte id = 0;
  ReportType type = ReportType::kInput;
  std::uint16_t usage = 0;  // the collection it belongs to
  std::size_t length = 0;   // in bytes, the report id included
};

// Every report of the keyboard, in collection order.
std::span<const ReportDeclaration> KeyboardReports();

// How the five collections reach the kernel: one device each (as five USB interfaces would be)
// or all five top-level collections in one device.
enum class Layout { kSplit, kCombined };

// The collections (usages) of each device of a layout, in device order.
std::vector<std::vector<std::uint16_t>> DeviceCollections(Layout layout);

// The declaration of report `id` of `type` among the reports of `collections`, if any.
std::optional<ReportDeclaration> FindReport(std::span<const std::uint16_t> collections, Byte id,
                                            ReportType type);
// The collection among `collections` that declares report `id` of any type; 0 for none.
std::uint16_t CollectionOfReport(std::span<const std::uint16_t> collections, Byte id);

}  // namespace kx::uhid_keyboard
