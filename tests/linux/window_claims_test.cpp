// Who holds a window title on the bus.
#include <gtest/gtest.h>

#include "platform/linux/window_claims.h"

namespace kx::linux_test {
namespace {

TEST(WindowClaims, OneHolderPerTitleUntilItLetsGoOrLeaves) {
  linux_platform::WindowClaims claims;
  claims.Refuse("Kestrix_Hid");
  EXPECT_TRUE(claims.Claim("Kestrix", ":1.4"));
  EXPECT_TRUE(claims.Claim("Kestrix", ":1.4"));   // again: still its
  EXPECT_FALSE(claims.Claim("Kestrix", ":1.5"));  // held by another
  EXPECT_FALSE(claims.Claim("Kestrix_Hid", ":1.5"));
  EXPECT_FALSE(claims.Claim("", ":1.5"));
  EXPECT_TRUE(claims.Claim("DLGLoading", ":1.4"));
  claims.Release("Kestrix", ":1.5");  // not the holder: nothing
  EXPECT_EQ(claims.Holder("Kestrix"), ":1.4");
  claims.ReleaseAll(":1.4");
  EXPECT_TRUE(claims.Held().empty());
  EXPECT_TRUE(claims.Claim("Kestrix", ":1.5"));
}

}  // namespace
}  // namespace kx::linux_test
