/*
 * Translates between key function codes and the names the tools show, using one table in which
 * each name covers a single code or a range. FunctionName returns the first table entry that holds
 * the code. FunctionOfName accepts a decimal number as it stands, and otherwise normalises the
 * text and matches it against the same table. FunctionNameList prints the table for help.
 */
#include "profiles/function_names.h"

#include <charconv>

#include "profiles/key_functions.h"

namespace kx::profiles {

namespace {

// A name for one code (first == last) or for a range, whose members take a number: the code
// minus first, or (numbered == false) the code itself.
struct NamedFunctions {
  std::string_view name;
  FunctionRange codes;
  bool offset;  // members are numbered from 0 (true) or by their code (false)
  std::string_view meaning;
};

constexpr NamedFunctions kNames[] = {
    {"launch", {kFunctionLaunch, kFunctionLaunch}, true, "starts the key's program"},
    {"guarded-launch",
     {kFunctionGuardedLaunch, kFunctionGuardedLaunch},
     true,
     "starts the key's program, once per guard time"},
    {"single-key",
     {kFunctionSingleKey, kFunctionSingleKey},
     true,
     "sends another key (macro byte 2)"},
    {"keyboard-mode", kKeyboardModeFunctions, true, "the keyboard's own mode function N (0-5)"},
    {"sync-index", kIndexFunctions, true, "broadcasts SYNC_INDEX N (0-5)"},
    {"sync-level", kLevelFunctions, true, "broadcasts SYNC_LEVEL N (0-2) while held"},
    {"sync-latched-level", kLatchedLevelFunctions, true,
     "broadcasts SYNC_LEVEL N (0-2) until the next such key"},
    {"sync-state", {kFunctionState, kFunctionState}, true, "broadcasts SYNC_STATE (1 down, 0 up)"},
    {"sync-select", kSelectFunctions, true, "broadcasts SYNC_SELECT for code 401 + N (0-6)"},
    {"macro", kMacroFunctions, false, "plays macro N (512-65535: the macro's own code)"},
};

bool IsSingle(const NamedFunctions& n) {
  return n.codes.first == n.codes.last;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::optional<std::int32_t> Number(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts a leading minus but no plus and no spaces. Overflow, trailing characters or
  // empty text give nothing.
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::string FunctionName(std::int32_t function) {
  for (const NamedFunctions& n : kNames) {
    if (!n.codes.Holds(function)) continue;
    if (IsSingle(n)) return std::string(n.name);
    // For an offset range the number counts from the first code, so first + 2 of sync-index gives
    // sync-index 2. For macro the number is the code itself, as in macro 600.
    return std::string(n.name) + " " +
           std::to_string(n.offset ? function - n.codes.first : function);
  }
  return {};
}

std::optional<std::int32_t> FunctionOfName(std::string_view text) {
  // A plain number is returned without checking that any function has that code.
  if (auto number = Number(text)) return number;
  // Lower case, words joined by a single space; a hyphen before a number separates too.
  std::string words;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      // Runs of spaces and tabs become one space, and leading ones are dropped, so "  Sync-Index
      // \t 3 " ends as "sync-index 3" after the trailing trim.
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += Lower(c);
    }
  }
  while (!words.empty() && words.back() == ' ')
    words.pop_back();
  for (const NamedFunctions& n : kNames) {
    if (words == n.name) {
      if (IsSingle(n)) return n.codes.first;
      // A range name without its number ends the search with nothing instead of trying later
      // entries.
      return std::nullopt;  // a range needs its number
    }
    // The text must hold the name, a separator and at least one more character. Single-code names
    // take no number, so "launch 3" matches nothing.
    if (IsSingle(n) || words.size() <= n.name.size() + 1 ||
        words.compare(0, n.name.size(), n.name) != 0) {
      continue;
    }
    const char separator = words[n.name.size()];
    if (separator != ' ' && separator != '-') continue;
    const auto number = Number(std::string_view(words).substr(n.name.size() + 1));
    if (!number) continue;
    // Adding in 64 bits keeps first plus a large number from overflowing before the range check. A
    // negative number, or one past the range, gives nothing.
    const std::int64_t code = n.offset ? std::int64_t{n.codes.first} + *number : *number;
    if (*number < 0 || code > n.codes.last || code < n.codes.first) return std::nullopt;
    return static_cast<std::int32_t>(code);
  }
  return std::nullopt;
}

std::vector<std::string> FunctionNameList() {
  std::vector<std::string> lines;
  for (const NamedFunctions& n : kNames) {
    std::string line(n.name);
    if (!IsSingle(n)) line += " N";
    // The numbers shown are codes, from first to last, while N in a name counts from 0 for offset
    // ranges.
    line += " (" + std::to_string(n.codes.first);
    if (!IsSingle(n)) line += "-" + std::to_string(n.codes.last);
    line += "): " + std::string(n.meaning);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kx::profiles
