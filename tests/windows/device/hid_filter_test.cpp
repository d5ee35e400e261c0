// What our HidDevice.dll works out without a device: which collections it watches (the
// filter's vendor, product and used entries), the top-level collections of an interface, the
// transfer each report takes and the buffer it needs.
#include <gtest/gtest.h>

#include "hid_collections.h"
#include "report_layout.h"

namespace kx::hid_device {
namespace {

// All ten entries are always filled, entry i with usage i + 1 on page 0xFF00, so only entryCount
// decides which ones count. With 5 used, usages 1 to 5 match, while usage 6 sits in entries[5] but
// lies past the count.
DEVICE_FILTER KeyboardFilter(DWORD used) {
  DEVICE_FILTER filter{};
  filter.vendorId = 0x258A;
  filter.productId = 0x0090;
  filter.entryCount = used;
  for (DWORD i = 0; i < 10; ++i)
    filter.entries[i] = DEVICE_FILTER::Entry{i + 1, 0xFF00};
  return filter;
}

// Sets only the four fields the filter and layout read.
CollectionInfo Collection(std::uint16_t vendor, std::uint16_t product, std::uint16_t usage,
                          std::uint16_t page) {
  CollectionInfo info;
  info.vendorId = vendor;
  info.productId = product;
  info.usage = usage;
  info.usagePage = page;
  return info;
}

// The 0xFFFFFFFF case checks the count clamp: read as ten, it reaches entries[9], whose usage is
// 10.
TEST(HidFilter, MatchesVendorProductAndAUsedEntry) {
  const struct {
    const char* name;
    DWORD used;
    CollectionInfo collection;
    bool matches;
  } cases[] = {
      {"usage 2 on the vendor page", 5, Collection(0x258A, 0x0090, 2, 0xFF00), true},
      {"the last used entry", 5, Collection(0x258A, 0x0090, 5, 0xFF00), true},
      {"an entry past the used ones", 5, Collection(0x258A, 0x0090, 6, 0xFF00), false},
      {"another usage page", 5, Collection(0x258A, 0x0090, 2, 0x0001), false},
      {"another vendor", 5, Collection(0x046D, 0x0090, 2, 0xFF00), false},
      {"another product", 5, Collection(0x258A, 0x0091, 2, 0xFF00), false},
      {"no entries used", 0, Collection(0x258A, 0x0090, 1, 0xFF00), false},
      {"a count above ten reads as ten", 0xFFFFFFFF, Collection(0x258A, 0x0090, 10, 0xFF00), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Matches(KeyboardFilter(c.used), c.collection), c.matches) << c.name;
  EXPECT_FALSE(
      Matches(DEVICE_FILTER{}, Collection(0, 0, 0, 0)));  // the all-zero filter of a relink
}

// One link node takes every report at node 0. The interface's own usage and page (9, 9) are used
// only when there are no nodes, as the second call with usage 3 shows.
TEST(ReportLayout, AnInterfaceOfOneCollectionHoldsEveryReport) {
  const std::vector<LinkNode> nodes = {{2, 0xFF00, 0, 0}};
  const std::vector<DeclaredReport> reports = {{0x07, ReportKind::kFeature, 0},
                                               {0x0A, ReportKind::kOutput, 0},
                                               {0x0D, ReportKind::kInput, 0}};
  const std::vector<TopLevelCollection> tops = TopLevelCollections(nodes, reports, 9, 9);
  ASSERT_EQ(tops.size(), 1u);
  EXPECT_EQ(tops[0].usage, 2);
  EXPECT_EQ(tops[0].featureIds, (std::set<std::uint8_t>{0x07}));
  EXPECT_EQ(tops[0].outputIds, (std::set<std::uint8_t>{0x0A}));
  EXPECT_EQ(tops[0].inputIds, (std::set<std::uint8_t>{0x0D}));
  // Without link nodes, the interface's own usage.
  EXPECT_EQ(TopLevelCollections({}, reports, 3, 0xFF00).front().usage, 3);
}

// In each node, the third number is the parent index and the fourth is the next sibling, so the
// chain runs 0→1→2→3→4 and ends. Report 0x07 sits in node 5, whose parent is node 1, so it belongs
// to the second collection. Report 0x0F names node 77, which does not exist, and falls to the
// first.
TEST(ReportLayout, AnInterfaceOfFiveTopLevelCollectionsIsSplitByWhereEachReportSits) {
  // Nodes 0-4 the top-level collections (siblings), node 5 a collection inside the second.
  const std::vector<LinkNode> nodes = {{1, 0xFF00, 0, 1}, {2, 0xFF00, 0, 2}, {3, 0xFF00, 0, 3},
                                       {4, 0xFF00, 0, 4}, {5, 0xFF00, 0, 0}, {9, 0xFF00, 1, 0}};
  const std::vector<DeclaredReport> reports = {
      {0x0D, ReportKind::kInput, 0},   {0x08, ReportKind::kInput, 0},
      {0x07, ReportKind::kFeature, 5}, {0x0A, ReportKind::kOutput, 1},
      {0x0B, ReportKind::kOutput, 2},  {0x0C, ReportKind::kOutput, 3},
      {0x0E, ReportKind::kFeature, 4}, {0x0F, ReportKind::kInput, 77}};  // 77: no such node
  const std::vector<TopLevelCollection> tops = TopLevelCollections(nodes, reports, 1, 0xFF00);
  ASSERT_EQ(tops.size(), 5u);
  for (std::size_t i = 0; i < tops.size(); ++i)
    EXPECT_EQ(tops[i].usage, i + 1);
  EXPECT_EQ(tops[0].inputIds, (std::set<std::uint8_t>{0x08, 0x0D, 0x0F}));
  EXPECT_EQ(tops[1].featureIds, (std::set<std::uint8_t>{0x07}));
  EXPECT_EQ(tops[1].outputIds, (std::set<std::uint8_t>{0x0A}));
  EXPECT_EQ(tops[2].outputIds, (std::set<std::uint8_t>{0x0B}));
  EXPECT_EQ(tops[3].outputIds, (std::set<std::uint8_t>{0x0C}));
  EXPECT_EQ(tops[4].featureIds, (std::set<std::uint8_t>{0x0E}));
  // A sibling chain that turns back on itself ends.
  const std::vector<LinkNode> loop = {{1, 0xFF00, 0, 1}, {2, 0xFF00, 0, 0}, {3, 0xFF00, 0, 1}};
  // The chain reaches node 1, whose sibling 0 leads back, so the walk stops at two and node 2 is
  // never reached.
  EXPECT_EQ(TopLevelCollections(loop, {}, 1, 0xFF00).size(), 2u);
}

// Here nodes 1 to 4 are children of node 0, and each becomes a collection of its own because it is
// an application collection. Node 0 keeps the reports placed on it. Node 5, whose parent is node 2
// and whose type is 2, hands 0x0B to the third collection.
TEST(ReportLayout, WinesOneInterfaceOfFiveApplicationCollectionsIsSplitToo) {
  // As Wine 8 lists the keyboard's five top-level collections in one device: node 0 the first,
  // the others application collections inside it, chained from its last child back.
  constexpr std::uint8_t kApp = kApplicationCollection;
  const std::vector<LinkNode> nodes = {{1, 0xFF00, 0, 0, kApp}, {2, 0xFF00, 0, 0, kApp},
                                       {3, 0xFF00, 0, 1, kApp}, {4, 0xFF00, 0, 2, kApp},
                                       {5, 0xFF00, 0, 3, kApp}, {9, 0xFF00, 2, 0, 2}};
  const std::vector<DeclaredReport> reports = {
      {0x04, ReportKind::kInput, 0},   {0x0D, ReportKind::kInput, 0},
      {0x07, ReportKind::kFeature, 1}, {0x0A, ReportKind::kOutput, 1},
      {0x0B, ReportKind::kOutput, 5},  {0x0C, ReportKind::kOutput, 3},
      {0x05, ReportKind::kInput, 4}};
  const std::vector<TopLevelCollection> tops = TopLevelCollections(nodes, reports, 1, 0xFF00);
  ASSERT_EQ(tops.size(), 5u);
  for (std::size_t i = 0; i < tops.size(); ++i)
    EXPECT_EQ(tops[i].usage, i + 1);
  EXPECT_EQ(tops[0].inputIds, (std::set<std::uint8_t>{0x04, 0x0D}));
  EXPECT_EQ(tops[1].featureIds, (std::set<std::uint8_t>{0x07}));
  EXPECT_EQ(tops[1].outputIds, (std::set<std::uint8_t>{0x0A}));
  EXPECT_EQ(tops[2].outputIds, (std::set<std::uint8_t>{0x0B}));  // through the logical node 5
  EXPECT_EQ(tops[3].outputIds, (std::set<std::uint8_t>{0x0C}));
  EXPECT_EQ(tops[4].inputIds, (std::set<std::uint8_t>{0x05}));
  // Collections inside a physical top-level collection stay part of it.
  std::vector<LinkNode> physical = nodes;
  // With node 0 physical, its application children are not split off, and everything stays in one
  // collection.
  physical[0].collectionType = 0;
  EXPECT_EQ(TopLevelCollections(physical, reports, 1, 0xFF00).size(), 1u);
}

TEST(ReportLayout, EachReportTakesTheTransferItsCollectionDeclaresAndItsLength) {
  // The braces give usage, page, then the input, output and feature id sets. WriteTransfer's last
  // two arguments are the output and feature report lengths.
  const TopLevelCollection command{2, 0xFF00, {}, {0x0A}, {0x07}};
  EXPECT_EQ(WriteTransfer(command, 0x0A, 8, 264), Transfer::kOutput);
  EXPECT_EQ(WriteTransfer(command, 0x07, 8, 264), Transfer::kFeature);
  EXPECT_EQ(WriteTransfer(command, 0x0B, 8, 264), Transfer::kNone);
  // A declared output id is still refused when the output report length is 0.
  EXPECT_EQ(WriteTransfer(command, 0x0A, 0, 264), Transfer::kNone);  // no output reports at all
  EXPECT_EQ(ReadTransfer(command, 0x07, 0, 264), Transfer::kFeature);
  // An output id cannot be read, while a feature id can be read as a feature and an input id as
  // input.
  EXPECT_EQ(ReadTransfer(command, 0x0A, 0, 264), Transfer::kNone);
  const TopLevelCollection input{1, 0xFF00, {0x0D}, {}, {}};
  EXPECT_EQ(ReadTransfer(input, 0x0D, 9, 0), Transfer::kInput);

  const std::uint8_t version[] = {0x07, 0x80};
  // Pads the two bytes with zeros up to the report length of 8. A buffer exactly as long as the
  // report passes, a longer one is refused, and an empty one is refused.
  const auto padded = TransferBuffer(version, 8);
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(*padded, (std::vector<std::uint8_t>{0x07, 0x80, 0, 0, 0, 0, 0, 0}));
  const std::vector<std::uint8_t> query(264, 0x07);
  EXPECT_EQ(TransferBuffer(query, 264)->size(), 264u);
  EXPECT_FALSE(TransferBuffer(query, 263).has_value());  // longer than the report: refused
  EXPECT_FALSE(TransferBuffer({}, 8).has_value());
}

}  // namespace
}  // namespace kx::hid_device
