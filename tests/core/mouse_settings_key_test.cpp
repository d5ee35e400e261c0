/*
 * Tests how MouseSettingsKey splits a registry path into a root and a subkey, then opens or
 * creates that key and closes it. The registry is a simulated one inside a desktop over a
 * temporary folder, so its count of open handles shows what each step leaves open.
 */
#include "core/mouse_settings_key.h"

#include <gtest/gtest.h>

#include <optional>

#include "harness/kestrix_desktop.h"
#include "platform/sim/temp_folder.h"

namespace kx::core {
namespace {

class MouseSettingsKeyTest : public ::testing::Test {
 protected:
  sim::TempFolder folder_;
  harness::KestrixDesktop desktop_{folder_.Path()};
  // Declared after desktop_, so it binds to a desktop that has already been built.
  sim::SimRegistry& registry_ = desktop_.Registry();
};

TEST_F(MouseSettingsKeyTest, SplitsTheRootNameFromThePath) {
  struct Case {
    std::u16string_view path;
    HKEY root;
    std::u16string_view subKey;
  };
  const Case cases[] = {
      {u"HKEY_CURRENT_USER\\Control Panel\\Mouse", HkeyCurrentUser(), u"Control Panel\\Mouse"},
      {u"hkey_local_machine\\SOFTWARE", HkeyLocalMachine(), u"SOFTWARE"},
      {u"HKEY_CURRENT_CONFIG\\a", HkeyCurrentConfig(), u"a"},
      {u"HKEY_CLASSES_ROOT\\", HkeyClassesRoot(), u""},
      // An unknown root name: the whole path below HKEY_LOCAL_MACHINE.
      {u"HKCU\\Control Panel", HkeyLocalMachine(), u"HKCU\\Control Panel"},
  };
  for (const Case& c : cases) {
    MouseSettingsKey key;
    ASSERT_TRUE(key.SplitRegistryPath(c.path));
    EXPECT_EQ(key.Root(), c.root);
    EXPECT_EQ(key.SubKey(), c.subKey);
  }
  MouseSettingsKey key;
  // Without an argument the split succeeds on a default path, whose subkey is Control Panel\Mouse.
  ASSERT_TRUE(key.SplitRegistryPath());
  // A bare root name with no backslash after it fails and keeps the earlier split.
  EXPECT_FALSE(key.SplitRegistryPath(u"HKEY_CURRENT_USER"));
  EXPECT_EQ(key.SubKey(), u"Control Panel\\Mouse");  // unchanged by the failed split
}

TEST_F(MouseSettingsKeyTest, CreatesAMissingKeyAndHoldsItOpenUntilDestroyed) {
  ASSERT_FALSE(registry_.KeyExists(HkeyCurrentUser(), u"Control Panel\\Mouse"));
  {
    MouseSettingsKey key;
    EXPECT_TRUE(key.OpenRegistryPath());
    EXPECT_NE(key.Key(), nullptr);
    EXPECT_TRUE(registry_.KeyExists(HkeyCurrentUser(), u"Control Panel\\Mouse"));
    EXPECT_EQ(registry_.OpenHandleCount(), 1u);
    // Opening again closes the first handle.
    EXPECT_TRUE(key.OpenRegistryPath());
    EXPECT_EQ(registry_.OpenHandleCount(), 1u);
  }
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
}

TEST_F(MouseSettingsKeyTest, AKeyThatCannotBeOpenedLeavesTheHandleNull) {
  registry_.CreateKeyPath(HkeyCurrentUser(), u"Control Panel\\Mouse");
  registry_.DenyAccess(HkeyCurrentUser(), u"Control Panel\\Mouse", KEY_ALL_ACCESS);
  MouseSettingsKey key;
  EXPECT_FALSE(key.OpenRegistryPath());
  EXPECT_EQ(key.Key(), nullptr);
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
  // After the failed open and this Close, the stored subkey reads empty.
  key.Close();  // nothing to close
  EXPECT_EQ(key.SubKey(), u"");
}

}  // namespace
}  // namespace kx::core
