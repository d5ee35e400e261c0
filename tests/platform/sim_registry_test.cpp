/*
 * Checks that SimRegistry saves values to its store file and reads them back: a key is created,
 * two values are written through an open handle, and the registry object is destroyed. A second
 * SimRegistry on the same file must then return both values, with key and value names matched
 * regardless of case.
 */
#include "platform/sim/sim_registry.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/sim/temp_folder.h"

namespace kx::sim {
namespace {

// The registry's contract is in tests/contracts/; here the desktop's store file.
TEST(SimRegistryTest, ValuesPersistInTheStoreFile) {
  TempFolder folder;
  auto store = folder.Path() / "registry.reg";
  {
    // The inner scope ends this registry before the next one loads the same store file.
    SimRegistry registry(store);
    HKEY key = nullptr;
    // Before CreateKeyPath, opening the key fails with ERROR_FILE_NOT_FOUND and key is not used
    // afterwards.
    EXPECT_EQ(registry.OpenKey(HkeyCurrentUser(), u"SOFTWARE\\Kestrix", KEY_READ | KEY_WRITE, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    registry.CreateKeyPath(HkeyCurrentUser(), u"SOFTWARE\\Kestrix");
    // The lower-case spelling reaches the key created as SOFTWARE\Kestrix.
    ASSERT_EQ(registry.OpenKey(HkeyCurrentUser(), u"software\\kestrix", KEY_READ | KEY_WRITE, &key),
              0);
    // The quote and backslash have to survive writing and reloading the store file. sizeof covers
    // the terminating NUL: five char16_t units, 10 bytes.
    const char16_t text[] = u"1\"5\\";
    DWORD one = 1;
    EXPECT_EQ(registry.SetValue(key, u"FWVersion", REG_SZ, text, sizeof text), 0);
    EXPECT_EQ(registry.SetValue(key, u"DevicePlug", REG_DWORD, &one, 4), 0);
    EXPECT_EQ(registry.CloseKey(key), 0);
    // Closing the only open handle brings the count back to zero.
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
  }
  SimRegistry reloaded(store);
  auto version = reloaded.GetValue(HkeyCurrentUser(), u"SOFTWARE\\KESTRIX", u"fwversion");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->type, REG_SZ);
  EXPECT_EQ(version->Text(), u"1\"5\\");
  EXPECT_EQ(reloaded.GetValue(HkeyCurrentUser(), u"SOFTWARE\\Kestrix", u"DevicePlug")->Number(),
            1u);
}

}  // namespace
}  // namespace kx::sim
