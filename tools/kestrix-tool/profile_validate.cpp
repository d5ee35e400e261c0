/*
 * Checks a stored profile slot by slot and reports what it finds. Missing slots get one finding
 * each. Unreadable slots get the reason their stored text was refused. Read slots are checked for
 * values the agent does not take as stored: unknown kinds or functions, unterminated texts,
 * out-of-range lighting values and colours over 24 bits. Findings for missing slots carry false in
 * their first member; all others carry true.
 */
#include "profile_validate.h"

#include <cstdio>

#include "core/key_names.h"
#include "core/key_tables.h"
#include "platform/text_util.h"
#include "profiles/fixed_text.h"
#include "profiles/function_names.h"
#include "profiles/key_functions.h"
#include "profiles/lighting_codes.h"

namespace kx::tool {

using namespace kx::profiles;

namespace {

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Why a stored struct value is refused.
std::string WhyUnreadable(std::u16string_view value, std::size_t size) {
  // A record of size bytes is stored as 2*size hex digits plus two checksum digits: 4 bytes take
  // 10 characters.
  const std::size_t digits = 2 * size + 2;
  if (value.size() != digits) {
    return "has " + std::to_string(value.size()) + " characters; a record of " +
           std::to_string(size) + " bytes takes " + std::to_string(digits) + " hex digits";
  }
  unsigned sum = 0;
  // Bytes are summed from digit pairs, leaving out the last pair, which is the checksum. The sum
  // is reduced to 8 bits only when Hex2 prints it.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (HexDigitValue(value[i]) < 0) {
      return "character " + std::to_string(i + 1) + " (\"" + ToUtf8(value.substr(i, 1)) +
             "\") is no hex digit";
    }
    if (i % 2 == 1 && i + 1 < value.size()) {
      sum += static_cast<unsigned>(HexDigitValue(value[i - 1]) * 16 + HexDigitValue(value[i]));
    }
  }
  const unsigned stored = static_cast<unsigned>(HexDigitValue(value[digits - 2]) * 16 +
                                                HexDigitValue(value[digits - 1]));
  return "its checksum is " + Hex2(stored) + " but the bytes sum to " + Hex2(sum);
}

bool KnownFunction(std::int32_t f) {
  // A function counts as known if it has a name, maps to a keyboard code, is one of the two
  // special codes, or is listed among the functions that behave like macros.
  if (!FunctionName(f).empty() || core::KeyboardCodeOfFunction(f) != 0) return true;
  if (f == kFunctionMarked466 || f == kFunctionBlank467) return true;
  for (std::int32_t like : kFunctionsLikeMacros) {
    if (f == like) return true;
  }
  return false;
}

template <std::size_t N>
bool Terminated(const char16_t (&field)[N]) {
  // The text ends inside the field only when a terminator is present.
  return FixedText(field).size() < N;
}

void CheckKey(const BUTTON_INFO& key, const std::string& where, std::vector<Finding>& out) {
  auto add = [&](std::string what) { out.push_back({true, where, std::move(what)}); };
  // Kinds above KIND_FUNCTION are reported; the function checks below run only for function keys.
  if (key.Kind > KIND_FUNCTION) {
    add("kind " + std::to_string(key.Kind) + " is none of 0 (default), 1 (disabled), 2 (function)");
  }
  if (!Terminated(key.ProgramPath)) add("the program path has no terminator");
  if (key.Kind != KIND_FUNCTION) return;
  const std::int32_t f = key.Function;
  if (!KnownFunction(f)) add("function " + std::to_string(f) + " is unknown");
  // Launch functions need a program path, and an empty first unit means there is none.
  if ((f == kFunctionLaunch || f == kFunctionGuardedLaunch) && key.ProgramPath[0] == 0) {
    add("starts a program but names none");
  }
  // Single-key functions take their usage from MacroData[2]; a usage that no key name belongs to
  // is reported.
  if (f == kFunctionSingleKey && core::UsageName(key.MacroData[2]).empty()) {
    add("sends usage " + std::to_string(key.MacroData[2]) + ", which no key of the keyboard has");
  }
}

void CheckLightInfo(const LIGHT_INFO& info, std::vector<Finding>& out) {
  auto add = [&](std::string what) { out.push_back({true, "LIGHT_INFO", std::move(what)}); };
  if (info.Effect > kHighestStoredEffect) {
    add("effect " + std::to_string(info.Effect) + " is above " +
        std::to_string(kHighestStoredEffect) + " (the agent makes it " +
        std::to_string(kRepairedEffect) + ")");
  }
  if (info.EffectOption > kHighestStoredEffectOption) {
    add("option " + std::to_string(info.EffectOption) + " is above " +
        std::to_string(kHighestStoredEffectOption));
  }
  if (info.EffectLevel < kLowestEffectLevel || info.EffectLevel > kHighestEffectLevel) {
    add("level " + std::to_string(info.EffectLevel) + " is outside 1-5 (the agent makes it 5)");
  }
  if (info.EffectParam > kHighestEffectParam) {
    add("parameter " + std::to_string(info.EffectParam) + " is above 5 (the agent makes it 0)");
  }
  if (info.Color > 0xFFFFFF) add("the colour has more than 24 bits");
}

void CheckLayout(const LIGHT_DATA& layout, int index, std::vector<Finding>& out) {
  const std::string where = "LIGHT_DATA_" + std::to_string(index);
  // Only one of the two is reported, since an empty name is always terminated.
  if (layout.Name[0] == 0) {
    out.push_back(
        {true, where, "has no name: the agent names it anew and sets all its colours to 0"});
  } else if (!Terminated(layout.Name)) {
    out.push_back({true, where, "the name has no terminator"});
  }
  // One loop over main keys, then G keys: any i from KEY_COUNT on maps to G key i - KEY_COUNT.
  for (std::size_t i = 0; i < KEY_COUNT + G_KEY_COUNT; ++i) {
    const bool g = i >= KEY_COUNT;
    const std::size_t k = g ? i - KEY_COUNT : i;
    const COLORREF colour = g ? layout.GKeyColor[k] : layout.KeyColor[k];
    if (colour > 0xFFFFFF) {
      out.push_back(
          {true, where + " " + core::KeyName({g, k}), "the colour has more than 24 bits"});
    }
  }
}

}  // namespace

std::vector<Finding> ValidateProfile(const StoredProfile& profile) {
  std::vector<Finding> out;
  const PROFILE_DATA& data = *profile.data;
  for (std::size_t s = 0; s < StructSlots().size(); ++s) {
    const StructSlot& slot = StructSlots()[s];
    const std::string key = ToUtf8(slot.key);
    // Missing and unreadable slots get one finding each and skip the content checks, since their
    // data is blank or was not read.
    if (profile.states[s] == SlotState::kMissing) {
      out.push_back({false, key, "not stored (the agent uses its blank values)"});
      continue;
    }
    if (profile.states[s] == SlotState::kUnreadable) {
      out.push_back({true, key, WhyUnreadable(profile.raw[s], slot.size)});
      continue;
    }
    switch (slot.holds) {
      case StructSlot::Holds::kLightInfo:
        CheckLightInfo(data.LightInfo, out);
        break;
      case StructSlot::Holds::kLayout:
        CheckLayout(data.LightData[slot.index], slot.index, out);
        break;
      case StructSlot::Holds::kKeyPart:
        // A key part slot covers a run of main keys, each checked under the slot's name followed
        // by the key's name.
        for (std::size_t i = slot.FirstKey(); i < slot.FirstKey() + slot.KeyCount(); ++i)
          CheckKey(data.Keys[i], key + " " + core::KeyName({false, i}), out);
        break;
      case StructSlot::Holds::kGKeys:
        for (std::size_t i = 0; i < G_KEY_COUNT; ++i)
          CheckKey(data.GKeys[i], key + " " + core::KeyName({true, i}), out);
        break;
    }
  }
  return out;
}

}  // namespace kx::tool
