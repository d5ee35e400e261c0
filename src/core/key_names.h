// The keys by name: what each HID keyboard usage is called on the command line and printed on
// its key cap, and the name of every key of the profile (main keys by their place in the matrix,
// G keys "G1" ... "G6"). One table for the pictures and the profile commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace kx::core {

// The name of a HID keyboard usage on the command line ("Esc", "F1", "A", "Digit1", "Left",
// "KpEnter" ...); empty for a usage the keyboard has no key for.
std::string_view UsageName(BYTE usage);
// What the key cap of a usage shows ("Esc", "F1", "A", "←" ...); empty as above.
std::string_view UsageLegend(BYTE usage);
// The usage a name stands for (ASCII case ignored).
std::optional<BYTE> UsageOfName(std::string_view name);

// A key of a profile: main key 0..110 (Keys, KeyColor) or G key 0..5 (GKeys, GKeyColor).
struct ProfileKey {
  bool gKey = false;
  std::size_t index = 0;
  BYTE MatrixCode() const;
  friend bool operator==(const ProfileKey&, const ProfileKey&) = default;
};

// The key's name: a G key "G<n>"; a main key the name of the usage its matrix cell sends by
// default, or "Key<matrix code>" when that usage has no name or an earlier key took it (the
// matrix sends one usage from two cells).
std::string KeyName(ProfileKey key);
// The key a name (ASCII case ignored) or else a matrix code in decimal names.
std::optional<ProfileKey> FindKey(std::string_view nameOrCode);

}  // namespace kx::core
