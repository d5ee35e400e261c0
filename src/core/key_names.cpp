/*
 * Names HID usages and profile keys in both directions. A usage is found by a linear scan of one
 * table. A main key is named after the usage its matrix cell has in the default matrix, and a G
 * key by its number. FindKey reverses KeyName, and falls back to a decimal matrix code. Names
 * compare case-insensitively in ASCII only.
 */
#include "core/key_names.h"

#include <array>
#include <charconv>

#include "core/default_key_matrix.h"
#include "core/key_tables.h"

namespace kx::core {

namespace {

// A usage with its identifier-like name, used for lookups, and the short legend shown on a key;
// legends repeat across entries (two "Enter"), names in this table do not.
struct Usage {
  BYTE usage;
  std::string_view name;
  std::string_view legend;
};

// The usages of the keyboard's default key matrix.
constexpr std::array<Usage, 106> kUsages = {{
    {0x04, "A", "A"},
    {0x05, "B", "B"},
    {0x06, "C", "C"},
    {0x07, "D", "D"},
    {0x08, "E", "E"},
    {0x09, "F", "F"},
    {0x0A, "G", "G"},
    {0x0B, "H", "H"},
    {0x0C, "I", "I"},
    {0x0D, "J", "J"},
    {0x0E, "K", "K"},
    {0x0F, "L", "L"},
    {0x10, "M", "M"},
    {0x11, "N", "N"},
    {0x12, "O", "O"},
    {0x13, "P", "P"},
    {0x14, "Q", "Q"},
    {0x15, "R", "R"},
    {0x16, "S", "S"},
    {0x17, "T", "T"},
    {0x18, "U", "U"},
    {0x19, "V", "V"},
    {0x1A, "W", "W"},
    {0x1B, "X", "X"},
    {0x1C, "Y", "Y"},
    {0x1D, "Z", "Z"},
    {0x1E, "Digit1", "1"},
    {0x1F, "Digit2", "2"},
    {0x20, "Digit3", "3"},
    {0x21, "Digit4", "4"},
    {0x22, "Digit5", "5"},
    {0x23, "Digit6", "6"},
    {0x24, "Digit7", "7"},
    {0x25, "Digit8", "8"},
    {0x26, "Digit9", "9"},
    {0x27, "Digit0", "0"},
    {0x28, "Enter", "Enter"},
    {0x29, "Esc", "Esc"},
    {0x2A, "Backspace", "Bksp"},
    {0x2B, "Tab", "Tab"},
    {0x2C, "Space", "Space"},
    {0x2D, "Minus", "-"},
    {0x2E, "Equal", "="},
    {0x2F, "LeftBracket", "["},
    {0x30, "RightBracket", "]"},
    {0x31, "Backslash", "\\"},
    {0x32, "Hash", "#"},
    {0x33, "Semicolon", ";"},
    {0x34, "Quote", "'"},
    {0x35, "Grave", "`"},
    {0x36, "Comma", ","},
    {0x37, "Period", "."},
    {0x38, "Slash", "/"},
    {0x39, "CapsLock", "Caps"},
    {0x3A, "F1", "F1"},
    {0x3B, "F2", "F2"},
    {0x3C, "F3", "F3"},
    {0x3D, "F4", "F4"},
    {0x3E, "F5", "F5"},
    {0x3F, "F6", "F6"},
    {0x40, "F7", "F7"},
    {0x41, "F8", "F8"},
    {0x42, "F9", "F9"},
    {0x43, "F10", "F10"},
    {0x44, "F11", "F11"},
    {0x45, "F12", "F12"},
    {0x46, "PrintScreen", "PrtSc"},
    {0x47, "ScrollLock", "ScrLk"},
    {0x48, "Pause", "Pause"},
    {0x49, "Insert", "Ins"},
    {0x4A, "Home", "Home"},
    {0x4B, "PageUp", "PgUp"},
    {0x4C, "Delete", "Del"},
    {0x4D, "End", "End"},
    {0x4E, "PageDown", "PgDn"},
    {0x4F, "Right", "→"},
    {0x50, "Left", "←"},
    {0x51, "Down", "↓"},
    {0x52, "Up", "↑"},
    {0x53, "NumLock", "Num"},
    {0x54, "KpSlash", "/"},
    {0x55, "KpAsterisk", "*"},
    {0x56, "KpMinus", "-"},
    {0x57, "KpPlus", "+"},
    {0x58, "KpEnter", "Enter"},
    {0x59, "Kp1", "1"},
    {0x5A, "Kp2", "2"},
    {0x5B, "Kp3", "3"},
    {0x5C, "Kp4", "4"},
    {0x5D, "Kp5", "5"},
    {0x5E, "Kp6", "6"},
    {0x5F, "Kp7", "7"},
    {0x60, "Kp8", "8"},
    {0x61, "Kp9", "9"},
    {0x62, "Kp0", "0"},
    {0x63, "KpPeriod", "."},
    {0x64, "NonUsBackslash", "\\"},
    {0x65, "Menu", "Menu"},
    {0xAC, "Fn", "Fn"},
    {0xE0, "LeftCtrl", "Ctrl"},
    {0xE1, "LeftShift", "Shift"},
    {0xE2, "LeftAlt", "Alt"},
    {0xE3, "Win", "Win"},
    {0xE4, "RightCtrl", "Ctrl"},
    {0xE5, "RightShift", "Shift"},
    {0xE6, "RightAlt", "Alt"},
}};

// Returns the first entry with this usage, or null for a usage the table lacks.
const Usage* FindUsage(BYTE usage) {
  for (const Usage& u : kUsages) {
    if (u.usage == usage) return &u;
  }
  return nullptr;
}

// Only A to Z are folded, so "digit1" equals "Digit1", while the bytes of the arrow legends
// compare exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The name of the usage that the default matrix puts in this main key's cell; empty when the table
// has no such usage.
std::string_view DefaultUsageName(std::size_t mainKey) {
  return UsageName(kDefaultKeyMatrix[MainKeyMatrixCode(mainKey)]);
}

}  // namespace

std::string_view UsageName(BYTE usage) {
  const Usage* u = FindUsage(usage);
  return u != nullptr ? u->name : std::string_view();
}

std::string_view UsageLegend(BYTE usage) {
  const Usage* u = FindUsage(usage);
  return u != nullptr ? u->legend : std::string_view();
}

std::optional<BYTE> UsageOfName(std::string_view name) {
  for (const Usage& u : kUsages) {
    if (SameName(u.name, name)) return u.usage;
  }
  return std::nullopt;
}

BYTE ProfileKey::MatrixCode() const {
  return gKey ? GKeyMatrixCode(index) : MainKeyMatrixCode(index);
}

std::string KeyName(ProfileKey key) {
  // G keys count from 1: index 0 is "G1".
  if (key.gKey) return "G" + std::to_string(key.index + 1);
  const std::string_view name = DefaultUsageName(key.index);
  // A main key whose default usage has no name, or whose name an earlier main key already took, is
  // called "Key" plus its matrix code; the first holder keeps the plain name, so each name leads
  // back to one key.
  bool taken = name.empty();
  // Each call rescans all earlier keys, so naming every key costs quadratic time in KEY_COUNT.
  for (std::size_t i = 0; i < key.index && !taken; ++i)
    taken = DefaultUsageName(i) == name;
  if (taken) return "Key" + std::to_string(MainKeyMatrixCode(key.index));
  return std::string(name);
}

// Names are tried before numbers, G keys before main keys. "Key" names match through KeyName too,
// because it is compared for each key.
std::optional<ProfileKey> FindKey(std::string_view nameOrCode) {
  for (std::size_t i = 0; i < profiles::G_KEY_COUNT; ++i) {
    if (SameName(KeyName({true, i}), nameOrCode)) return ProfileKey{true, i};
  }
  for (std::size_t i = 0; i < profiles::KEY_COUNT; ++i) {
    if (SameName(KeyName({false, i}), nameOrCode)) return ProfileKey{false, i};
  }
  int code = -1;
  const char* end = nameOrCode.data() + nameOrCode.size();
  const auto [ptr, error] = std::from_chars(nameOrCode.data(), end, code);
  // The whole text must parse as an int; "12a", "" and " 12" all fail here.
  if (error != std::errc() || ptr != end) return std::nullopt;
  // A code shared by a G key and a main key resolves to the G key.
  for (std::size_t i = 0; i < profiles::G_KEY_COUNT; ++i) {
    if (GKeyMatrixCode(i) == code) return ProfileKey{true, i};
  }
  for (std::size_t i = 0; i < profiles::KEY_COUNT; ++i) {
    if (MainKeyMatrixCode(i) == code) return ProfileKey{false, i};
  }
  return std::nullopt;
}

}  // namespace kx::core
