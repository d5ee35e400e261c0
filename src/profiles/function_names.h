// The key functions by name, for the tools: "launch", "guarded-launch", "single-key",
// "macro 600", "sync-index 2" ... (the codes of key_functions.h). A code without a name is
// written as its number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::profiles {

// The name of a function code (with its number where the name covers a range: "macro 600",
// "sync-level 1"), or empty when the code has no name.
std::string FunctionName(std::int32_t function);
// The code a name (as FunctionName gives it, words separated by a space or a hyphen) or a
// decimal number stands for; nothing for anything else.
std::optional<std::int32_t> FunctionOfName(std::string_view text);
// One line per named function or range, for --help.
std::vector<std::string> FunctionNameList();

}  // namespace kx::profiles
