// The lighting header's codes (LIGHT_INFO): the effects the agent treats apart, and the ranges
// the keyboard reports and a profile may store.
#pragma once

#include <cstdint>

namespace kx::profiles {

inline constexpr std::uint8_t kEffectSingleColour = 4;    // shows LIGHT_INFO::Color
inline constexpr std::uint8_t kEffectPerKeyColours = 10;  // shows layout 0's key colours

// What a profile may store; a load repairs anything beyond.
inline constexpr std::uint8_t kHighestStoredEffect = 10;
inline constexpr std::uint8_t kRepairedEffect = 5;  // the effect an out-of-range one becomes
inline constexpr std::uint8_t kHighestStoredEffectOption = 2;
inline constexpr std::uint8_t kRepairedEffectOption = 1;
inline constexpr std::uint8_t kLowestEffectLevel = 1;
inline constexpr std::uint8_t kHighestEffectLevel = 5;
inline constexpr std::uint8_t kHighestEffectParam = 5;

// What the keyboard reports when the user changes the lighting on it: an effect up to 9, an
// option up to 1, a level minus one up to 4.
inline constexpr std::uint8_t kHighestReportedEffect = 9;
inline constexpr std::uint8_t kHighestReportedEffectOption = 1;
inline constexpr std::uint8_t kHighestReportedLevel = kHighestEffectLevel - 1;

}  // namespace kx::profiles
