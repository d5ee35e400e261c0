// The functions a profile gives a key (BUTTON_INFO::Function of a key of Kind 2): what each
// code or range of codes means to the agent and to the keyboard. One table for the agent, the
// key matrix it writes, and the tools that show a profile.
#pragma once

#include <cstdint>

namespace kx::profiles {

struct FunctionRange {
  std::int32_t first;
  std::int32_t last;
  constexpr bool Holds(std::int32_t function) const {
    return function >= first && function <= last;
  }
};

inline constexpr std::int32_t kFunctionLaunch = 223;         // starts the key's program
inline constexpr std::int32_t kFunctionGuardedLaunch = 384;  // the same, once per guard time
inline constexpr std::int32_t kFunctionSingleKey = 465;      // sends the key in macro byte 2
// The keyboard changes its own mode; the agent follows it (on a key press, 257-259 on their
// own key, 257-260 when the keyboard reports the function code).
inline constexpr FunctionRange kModeFunctions{257, 260};
inline constexpr FunctionRange kModeKeyFunctions{257, 259};
// Mode functions the keyboard knows besides (the picture marks them MODE too).
inline constexpr FunctionRange kKeyboardModeFunctions{257, 262};
// Broadcast to other device agents: an index (f - 263), a level while held (f - 289), a level
// latched until the next holding key (f - 353), a state, a selection (f - 401, 405 and 406
// swapped).
inline constexpr FunctionRange kIndexFunctions{263, 268};
inline constexpr FunctionRange kLevelFunctions{289, 291};
inline constexpr FunctionRange kLatchedLevelFunctions{353, 355};
inline constexpr std::int32_t kFunctionState = 400;
inline constexpr FunctionRange kSelectFunctions{401, 407};
// From here up, a key event's keyboard code names a function that holds until the next one.
inline constexpr std::int32_t kFirstHoldingFunction = 323;
// Macros: the function code is the macro's; the key's macro data travel to the keyboard.
inline constexpr FunctionRange kMacroFunctions{512, 65535};
// Functions without a row in the keyboard's function table and the matrix cell they get.
inline constexpr std::int32_t kFunctionMarked466 = 466;                  // cell 0xE8
inline constexpr std::int32_t kFunctionBlank467 = 467;                   // cell 0
inline constexpr std::int32_t kFunctionsLikeMacros[] = {481, 483, 484};  // cell 0xCD

constexpr bool IsMacroFunction(std::int32_t function) {
  return kMacroFunctions.Holds(function);
}

}  // namespace kx::profiles
