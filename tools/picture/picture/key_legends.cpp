/*
 * Turns a key's profile record into the short mark printed on it. The checks run in order:
 * disabled, not a function, macro, launch, mode, level, single key. Any other nonzero code becomes
 * "F" plus the number, for example 7 → "F7", and 0 gives no mark.
 */
#include "picture/key_legends.h"

#include "core/key_assignments.h"
#include "profiles/key_functions.h"

namespace kx::picture {

std::string FunctionMark(const profiles::BUTTON_INFO& key) {
  if (key.Kind == profiles::KIND_DISABLED) return "OFF";
  if (key.Kind != profiles::KIND_FUNCTION) return {};
  using namespace profiles;
  const std::int32_t f = key.Function;
  if (IsMacroFunction(f)) return "MACRO";
  if (f == kFunctionLaunch || f == kFunctionGuardedLaunch) return "RUN";
  if (kKeyboardModeFunctions.Holds(f)) return "MODE";
  if (kLevelFunctions.Holds(f) || kLatchedLevelFunctions.Holds(f)) return "LEVEL";
  if (f == kFunctionSingleKey) return "KEY";
  if (f == 0) return {};
  return "F" + std::to_string(f);
}

}  // namespace kx::picture
