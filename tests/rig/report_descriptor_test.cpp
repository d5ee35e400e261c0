// The keyboard's report descriptors read back as a host reads them: the collections the agent
// looks for, each report with the id, type and length the agent's transfers need.
#include "report_descriptor.h"

#include <gtest/gtest.h>

#include <set>

#include "descriptor_reader.h"

namespace kx::uhid_keyboard {
namespace {

using rigtest::Main;
using rigtest::ReadCollection;
using rigtest::ReadDescriptor;
using rigtest::ReadReport;

struct ExpectedReport {
  std::uint16_t usage;
  Main type;
  std::uint8_t id;
  std::size_t length;  // with the id
};

// What the agent and its HID library rely on, written out rather than taken from the table
// the descriptor is built from.
const ExpectedReport kExpected[] = {
    {1, Main::kInput, 0x04, 9},     {1, Main::kInput, 0x08, 9},  {1, Main::kInput, 0x0D, 9},
    {2, Main::kFeature, 0x07, 264}, {2, Main::kOutput, 0x0A, 8}, {3, Main::kOutput, 0x0B, 8},
    {4, Main::kOutput, 0x0C, 8},    {5, Main::kInput, 0x05, 9},
};

void ExpectCollection(const ReadCollection& collection, std::uint16_t usage) {
  EXPECT_EQ(collection.usagePage, 0xFF00u);
  EXPECT_EQ(collection.usage, usage);
  std::size_t count = 0;
  for (const ExpectedReport& expected : kExpected) {
    if (expected.usage != usage) continue;
    ++count;
    const auto found = collection.reports.find({expected.type, expected.id});
    ASSERT_NE(found, collection.reports.end()) << "report " << int{expected.id};
    // Bytes 0-255: a maximum written as one byte FF would read as -1.
    EXPECT_EQ(found->second, (ReadReport{expected.length, 0, 255}))
        << "report " << int{expected.id};
  }
  EXPECT_EQ(collection.reports.size(), count) << "collection " << usage;
}

TEST(ReportDescriptorTest, SplitLayoutGivesEachDeviceOneCollectionWithItsReports) {
  const auto devices = DeviceCollections(Layout::kSplit);
  ASSERT_EQ(devices.size(), 5u);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const std::vector<Byte> bytes = BuildReportDescriptor(devices[i]);
    const auto collections = ReadDescriptor(bytes);
    ASSERT_TRUE(collections.has_value()) << "device " << i;
    ASSERT_EQ(collections->size(), 1u);
    ExpectCollection(collections->front(), static_cast<std::uint16_t>(i + 1));
  }
}

TEST(ReportDescriptorTest, CombinedLayoutGivesOneDeviceFiveCollectionsWithDistinctReportIds) {
  const auto devices = DeviceCollections(Layout::kCombined);
  ASSERT_EQ(devices.size(), 1u);
  const std::vector<Byte> bytes = BuildReportDescriptor(devices.front());
  const auto collections = ReadDescriptor(bytes);
  ASSERT_TRUE(collections.has_value());
  ASSERT_EQ(collections->size(), 5u);
  std::set<std::uint8_t> ids;
  for (std::size_t i = 0; i < collections->size(); ++i) {
    ExpectCollection((*collections)[i], static_cast<std::uint16_t>(i + 1));
    // A report id names one collection of a device, or the host cannot tell where it goes.
    std::set<std::uint8_t> own;
    for (const auto& [key, report] : (*collections)[i].reports)
      own.insert(key.second);
    for (std::uint8_t id : own)
      EXPECT_TRUE(ids.insert(id).second) << "report id " << int{id} << " in two collections";
  }
}

TEST(ReportDescriptorTest, CollectionTwoHasTheBytesItsCommentShows) {
  const std::uint16_t collection[] = {2};
  const std::vector<Byte> expected = {
      0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01,                          // page, usage, collection
      0x85, 0x07, 0x09, 0x07, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // report 07
      0x96, 0x07, 0x01, 0xB1, 0x02,                                      // 263 bytes, feature
      0x85, 0x0A, 0x09, 0x0A, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // report 0A
      0x95, 0x07, 0x91, 0x02,                                            // 7 bytes, output
      0xC0};
  EXPECT_EQ(BuildReportDescriptor(collection), expected);
}

TEST(ReportLayoutTest, FindsAReportOnlyOnTheDeviceAndOfTheTypeThatDeclaresIt) {
  const std::uint16_t second[] = {2};
  const std::uint16_t third[] = {3};
  const std::uint16_t all[] = {1, 2, 3, 4, 5};
  EXPECT_TRUE(FindReport(second, 0x07, ReportType::kFeature).has_value());
  EXPECT_FALSE(FindReport(second, 0x07, ReportType::kOutput).has_value());
  EXPECT_FALSE(FindReport(third, 0x0A, ReportType::kOutput).has_value());
  ASSERT_TRUE(FindReport(all, 0x0B, ReportType::kOutput).has_value());
  EXPECT_EQ(FindReport(all, 0x0B, ReportType::kOutput)->usage, 3);
  EXPECT_EQ(CollectionOfReport(all, 0x0C), 4);
  EXPECT_EQ(CollectionOfReport(third, 0x0C), 0);
}

}  // namespace
}  // namespace kx::uhid_keyboard
