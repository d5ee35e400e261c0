// Report descriptors read into top-level collections with their reports' ids and lengths.
#include <gtest/gtest.h>

#include "fake_hid_nodes.h"
#include "platform/linux/hid_report_descriptor.h"

namespace kx::linux_test {
namespace {

using linux_platform::ParseReportDescriptor;
using linux_platform::ReportKind;
using linux_platform::TopLevelCollection;

TEST(HidReportDescriptor, TheKeyboardsCollectionsInOneDescriptor) {
  const auto collections = ParseReportDescriptor(KeyboardDescriptor({1, 2, 3, 4, 5}));
  ASSERT_EQ(collections.size(), 5u);
  for (std::uint16_t usage = 1; usage <= 5; ++usage) {
    EXPECT_EQ(collections[usage - 1].usage, usage);
    EXPECT_EQ(collections[usage - 1].usagePage, 0xFF00);
  }
  struct Case {
    std::size_t collection;
    ReportKind kind;
    std::uint8_t id;
    std::uint16_t length;  // with the id byte; 0 for none
  };
  const Case cases[] = {
      {0, ReportKind::kInput, 0x04, 9},     {0, ReportKind::kInput, 0x0D, 9},
      {1, ReportKind::kFeature, 0x07, 264}, {1, ReportKind::kOutput, 0x0A, 8},
      {1, ReportKind::kOutput, 0x07, 0},    {1, ReportKind::kInput, 0x0D, 0},
      {2, ReportKind::kOutput, 0x0B, 8},    {3, ReportKind::kOutput, 0x0C, 8},
      {4, ReportKind::kInput, 0x05, 9},     {4, ReportKind::kOutput, 0x0A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    EXPECT_EQ(collections[c.collection].Length(c.kind, c.id), c.length);
  }
}

TEST(HidReportDescriptor, ItemsOfEveryShape) {
  const std::vector<std::uint8_t> descriptor = {
      0x05, 0x01,                    // Usage Page (Generic Desktop)
      0x09, 0x06,                    // Usage (Keyboard)
      0xA1, 0x01,                    // Collection (Application)
      0x75, 0x01, 0x95, 0x08,        //   1 bit x 8
      0xA4,                          //   Push
      0x81, 0x02,                    //   Input (no report id: id 0)
      0xA1, 0x00,                    //   Collection (Physical): nested, same top level
      0x75, 0x08, 0x95, 0x06,        //     8 bits x 6
      0x81, 0x00,                    //     Input
      0xC0,                          //   End Collection
      0xB4,                          //   Pop: back to 1 bit x 8
      0x91, 0x02,                    //   Output 8 bits
      0xFE, 0x02, 0x00, 0xAA, 0xBB,  // a long item, skipped
      0xC0,                          // End Collection
      0x81, 0x02,                    // outside every collection: nobody's
      0x0B, 0x01, 0x00, 0x0C, 0x00,  // Usage (page 0x000C, usage 1) in four bytes
      0xA1, 0x01, 0xC0,              // Collection (Application) with it
      0x75,                          // cut short: reading stops here
  };
  const auto collections = ParseReportDescriptor(descriptor);
  ASSERT_EQ(collections.size(), 2u);
  EXPECT_EQ(collections[0].usage, 6);
  EXPECT_EQ(collections[0].usagePage, 1);
  EXPECT_EQ(collections[0].Length(ReportKind::kInput, 0), 1 + 1 + 6);
  EXPECT_EQ(collections[0].Length(ReportKind::kOutput, 0), 1 + 1);
  EXPECT_EQ(collections[1].usage, 1);
  EXPECT_EQ(collections[1].usagePage, 0x000C);
  EXPECT_TRUE(collections[1].input.empty());
  EXPECT_TRUE(ParseReportDescriptor({}).empty());
}

}  // namespace
}  // namespace kx::linux_test
