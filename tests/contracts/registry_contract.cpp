// The registry's contract: values round trip under keys named without regard to case, keys are
// created level by level and deleted with everything below them, and a key the user may not
// touch refuses opening and creating.
#include <cstring>
#include <string>

#include "contracts/contract_backend.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace kx::contracts {

namespace {
// Every test in this suite works under this key. SetUp and TearDown delete its whole tree, so each
// test starts without it and leaves none of it behind.
constexpr char16_t kKey[] = u"SOFTWARE\\KestrixContract";
}  // namespace

// The tree is deleted after the base SetUp has run, so that a key left by an earlier run cannot
// make the first OpenKey of a test succeed where it must fail.
void RegistryContract::SetUp() {
  ContractTest::SetUp();
  Backend().DeleteKeyTree(HkeyCurrentUser(), kKey);
}

// Teardown runs in the reverse order of SetUp: the key tree goes first, then the base teardown.
void RegistryContract::TearDown() {
  Backend().DeleteKeyTree(HkeyCurrentUser(), kKey);
  ContractTest::TearDown();
}

namespace {

// Takes the stored bytes as UTF-16 units, two bytes each, and drops an odd last byte. The text
// ends at the first null. For example, u"1\"5\\" stored with sizeof text is 10 bytes, which gives
// 5 units; cutting the stored terminator leaves 4 characters.
std::u16string TextOf(const StoredValue& value) {
  std::u16string text(value.data.size() / 2, u'\0');
  std::memcpy(text.data(), value.data.data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

TEST_P(RegistryContract, ValuesRoundTripUnderKeysNamedWithoutRegardToCase) {
  Registry& registry = os::Registry();
  HKEY key = nullptr;
  // The key must be missing before CreateKey, and only SetUp's deletion makes sure of that.
  EXPECT_EQ(registry.OpenKey(HkeyCurrentUser(), kKey, KEY_READ | KEY_WRITE, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(registry.CreateKey(HkeyCurrentUser(), kKey, &key), 0);
  EXPECT_EQ(registry.CloseKey(key), 0);
  // Opened under an all-lowercase name, so the open succeeds only if key names are matched without
  // regard to case.
  ASSERT_EQ(
      registry.OpenKey(HkeyCurrentUser(), u"software\\kestrixcontract", KEY_READ | KEY_WRITE, &key),
      0);
  // The quote and the backslash check that the bytes come back exactly as given.
  const char16_t text[] = u"1\"5\\";
  const DWORD one = 1;
  // sizeof text counts the terminating null as well, so 10 bytes are stored.
  EXPECT_EQ(registry.SetValue(key, u"FWVersion", REG_SZ, text, sizeof text), 0);
  EXPECT_EQ(registry.SetValue(key, u"DevicePlug", REG_DWORD, &one, sizeof one), 0);
  EXPECT_EQ(registry.CloseKey(key), 0);

  // Read back through the backend rather than the registry service, with both the key and the
  // value name spelled in other cases.
  const auto version =
      Backend().ReadValue(HkeyCurrentUser(), u"SOFTWARE\\KESTRIXCONTRACT", u"fwversion");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->type, REG_SZ);
  EXPECT_EQ(TextOf(*version), u"1\"5\\");
  const auto plugged = Backend().ReadValue(HkeyCurrentUser(), kKey, u"DevicePlug");
  ASSERT_TRUE(plugged.has_value());
  EXPECT_EQ(plugged->type, REG_DWORD);
  // The DWORD 1 comes back as four bytes, lowest byte first.
  EXPECT_EQ(plugged->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST_P(RegistryContract, KeysAreCreatedLevelByLevelAndDeletedWithEverythingBelow) {
  Registry& registry = os::Registry();
  HKEY key = nullptr;
  // Three levels are created beneath a key that does not exist yet.
  ASSERT_EQ(registry.CreateKey(HkeyCurrentUser(), u"SOFTWARE\\KestrixContract\\Sub\\Deeper", &key),
            0);
  EXPECT_TRUE(Backend().KeyExists(HkeyCurrentUser(), u"SOFTWARE"));
  EXPECT_TRUE(Backend().KeyExists(HkeyCurrentUser(), u"SOFTWARE\\KestrixContract\\Sub"));
  Backend().DeleteKeyTree(HkeyCurrentUser(), kKey);
  EXPECT_FALSE(Backend().KeyExists(HkeyCurrentUser(), u"SOFTWARE\\KestrixContract\\Sub"));
  EXPECT_FALSE(Backend().KeyExists(HkeyCurrentUser(), kKey));
  const DWORD one = 1;
  // The handle CreateKey gave stays open after its key is deleted, yet writing through it must
  // fail.
  EXPECT_NE(registry.SetValue(key, u"x", REG_DWORD, &one, sizeof one), 0);  // its key is gone
  registry.CloseKey(key);
}

TEST_P(RegistryContract, AKeyTheUserMayNotTouchRefusesOpeningAndCreating) {
  const std::u16string denied = std::u16string(kKey) + u"\\Denied";
  HKEY key = nullptr;
  ASSERT_EQ(os::Registry().CreateKey(HkeyCurrentUser(), kKey, &key), 0);
  os::Registry().CloseKey(key);
  // Some backends cannot deny access. The test is skipped there rather than failed.
  if (!Backend().DenyAccess(HkeyCurrentUser(), denied, KEY_ALL_ACCESS)) {
    GTEST_SKIP() << "this backend cannot deny a key to the user";
  }
  EXPECT_EQ(os::Registry().OpenKey(HkeyCurrentUser(), denied, KEY_ALL_ACCESS, &key),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  // Denial stops creating as well as opening, even though the key already exists after a
  // successful DenyAccess.
  EXPECT_EQ(os::Registry().CreateKey(HkeyCurrentUser(), denied, &key),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace kx::contracts
