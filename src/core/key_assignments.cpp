/*
 * Turns a profile key record into the byte its matrix cell gets on the keyboard, and into the
 * macro block the keyboard keeps for that key.
 */
#include "core/key_assignments.h"

#include <algorithm>
#include <iterator>

#include "core/key_tables.h"

namespace kx::core {

namespace {

constexpr BYTE kMacroCell = 0xCD;
constexpr BYTE kFunction466Cell = 0xE8;

}  // namespace

BYTE MatrixCellForKey(const profiles::BUTTON_INFO& key, BYTE defaultCode) {
  if (key.Kind == profiles::KIND_DISABLED) return 0;
  if (key.Kind != profiles::KIND_FUNCTION) return defaultCode;
  using namespace profiles;
  const std::int32_t f = key.Function;
  // The keyboard code table is checked first, so a function with its own code never reaches the
  // family markers below.
  BYTE code = KeyboardCodeOfFunction(f);
  // Used only when the table gives 0: a usage of 0x04 in macro byte 2 gives cell 0x04, while a
  // usage of 0 falls through to the checks below.
  if (code == 0 && f == kFunctionSingleKey) code = SingleKeyUsage(key);
  if (code != 0) return code;
  if (IsMacroFunction(f)) return kMacroCell;
  if (f == kFunctionMarked466) return kFunction466Cell;
  if (std::find(std::begin(kFunctionsLikeMacros), std::end(kFunctionsLikeMacros), f) !=
      std::end(kFunctionsLikeMacros)) {
    return kMacroCell;
  }
  if (f == kFunctionBlank467) return 0;
  return defaultCode;
}

device::KEY_MACRO MacroOfKey(const profiles::BUTTON_INFO& key) {
  // Value-initialised, so every byte outside the options and the data stays zero.
  device::KEY_MACRO macro{};
  macro[device::kMacroOption1Offset] = key.MacroOption1;
  macro[device::kMacroOption0Offset] = key.MacroOption0;
  std::copy_n(key.MacroData, device::kMacroDataBytes, macro.begin() + device::kMacroDataOffset);
  return macro;
}

}  // namespace kx::core
