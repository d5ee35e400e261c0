// The key and function names the tools use: every key has one name, and names and codes lead
// back to the key or function they came from.
#include <gtest/gtest.h>

#include <set>

#include "core/key_names.h"
#include "core/key_tables.h"
#include "profiles/function_names.h"

namespace kx::core {
namespace {

// Main keys come first, then G keys; the set catches any name used twice, and both the name and
// the key's matrix code in decimal must lead FindKey back to the same key.
TEST(KeyNamesTest, EveryKeyHasItsOwnNameThatFindsIt) {
  std::set<std::string> names;
  for (bool g : {false, true}) {
    const std::size_t count = g ? profiles::G_KEY_COUNT : profiles::KEY_COUNT;
    for (std::size_t i = 0; i < count; ++i) {
      const ProfileKey key{g, i};
      const std::string name = KeyName(key);
      EXPECT_TRUE(names.insert(name).second) << name;
      EXPECT_EQ(FindKey(name), key) << name;
      EXPECT_EQ(FindKey(std::to_string(key.MatrixCode())), key) << name;
    }
  }
  struct Case {
    const char* name;
    int code;
  };
  // Names match without regard to case ("esc"), and Key105 shows a plain name built from the code.
  for (const Case& c :
       {Case{"Esc", 1}, Case{"esc", 1}, Case{"G1", 0}, Case{"G6", 115}, Case{"Digit1", 25},
        Case{"Win", 117}, Case{"KpEnter", 114}, Case{"Slash", 104}, Case{"Key105", 105}}) {
    ASSERT_TRUE(FindKey(c.name)) << c.name;
    EXPECT_EQ(FindKey(c.name)->MatrixCode(), c.code) << c.name;
  }
  // Numbers that are no key's matrix code ("2", "138", "-1") and a G key past the sixth find
  // nothing.
  for (const char* none : {"", "Nokey", "2", "138", "-1", "G7"})
    EXPECT_FALSE(FindKey(none)) << none;
}

TEST(FunctionNamesTest, NamesAndCodesLeadBackToEachOther) {
  // The codes from -5 to 69999: a non-empty name always leads back to its code, and so does the
  // code's own decimal text.
  for (std::int32_t code = -5; code < 70000; ++code) {
    const std::string name = profiles::FunctionName(code);
    if (!name.empty()) {
      EXPECT_EQ(profiles::FunctionOfName(name), code) << name;
    }
    EXPECT_EQ(profiles::FunctionOfName(std::to_string(code)), code);
  }
  struct Case {
    const char* text;
    std::int32_t code;
  };
  // The number may follow a space, a hyphen or two spaces; "macro 5" and "sync-index 6" fail, so
  // each such name takes only its own range of numbers.
  for (const Case& c : {Case{"launch", 223}, Case{"Guarded-Launch", 384}, Case{"macro 600", 600},
                        Case{"macro-600", 600}, Case{"sync-index 2", 265},
                        Case{"sync-select  6", 407}, Case{"keyboard-mode 3", 260}}) {
    EXPECT_EQ(profiles::FunctionOfName(c.text), c.code) << c.text;
  }
  for (const char* none : {"", "macro", "macro 70000", "macro 5", "sync-index 6", "frob"})
    EXPECT_FALSE(profiles::FunctionOfName(none)) << none;
}

}  // namespace
}  // namespace kx::core
