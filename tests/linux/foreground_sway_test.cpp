// The window in front on sway: the focused node of the tree its IPC gives.
#include <gtest/gtest.h>

#include "platform/linux/foreground_sway.h"

namespace kx::linux_test {
namespace {

using linux_platform::FocusedNode;

TEST(SwayForeground, TheFocusedNodeOfTheTree) {
  const char* tree = R"({"id":1,"type":"root","focused":false,"nodes":[
      {"id":4,"type":"output","nodes":[
        {"id":7,"type":"workspace","focused":false,"nodes":[
          {"id":12,"type":"con","focused":false,"pid":300,"nodes":[]},
          {"id":13,"type":"con","focused":false,"nodes":[]}],
         "floating_nodes":[{"id":21,"type":"floating_con","focused":true,"pid":4242}]}]}]})";
  const auto focused = FocusedNode(tree);
  ASSERT_TRUE(focused.has_value());
  EXPECT_EQ(focused->id, 21u);
  EXPECT_EQ(focused->processId, 4242);

  // An empty workspace in front names no process; nonsense names nothing.
  const auto workspace = FocusedNode(R"({"id":2,"focused":true})");
  ASSERT_TRUE(workspace.has_value());
  EXPECT_EQ(workspace->processId, 0);
  EXPECT_FALSE(FocusedNode(R"({"id":2,"focused":"yes","pid":"x"})").has_value());
  EXPECT_FALSE(FocusedNode("{not json").has_value());
  EXPECT_FALSE(FocusedNode(R"({"id":-3,"focused":true})").has_value());
}

}  // namespace
}  // namespace kx::linux_test
