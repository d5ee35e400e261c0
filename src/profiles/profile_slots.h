// The keys of a profile file and the records each holds: the text keys (CurrentProfileName,
// LinkExe0-4) and the struct values, in the order a save writes them. One table for the agent's
// load and save and for the tools that read, check and change single records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "profiles/records.h"

namespace kx::profiles {

// The name of LinkExe entry i (0..4).
std::u16string LinkKey(int i);

// One struct value of a profile file.
struct StructSlot {
  enum class Holds { kLightInfo, kLayout, kKeyPart, kGKeys };
  Holds holds;
  int index;  // layout 0..4, key part 0..11; 0 otherwise
  std::u16string key;
  std::size_t size;  // bytes

  // The main keys a key part holds: first and count (nothing for the other slots).
  std::size_t FirstKey() const;
  std::size_t KeyCount() const;
};

// LIGHT_INFO, LIGHT_DATA_0-4, BUTTON_INFO_PART1-12, G_BUTTON_INFO: the order a save writes them.
const std::vector<StructSlot>& StructSlots();
// The slot that holds main key i (0..110), and the one of the G keys.
const StructSlot& SlotOfMainKey(std::size_t key);
const StructSlot& GKeySlot();
const StructSlot& LayoutSlot(int layout);
const StructSlot& LightInfoSlot();

// The slot's records as stored bytes, and back.
std::vector<std::uint8_t> EncodeSlot(const StructSlot& slot, const PROFILE_DATA& profile);
void DecodeSlot(const StructSlot& slot, std::span<const std::uint8_t> bytes, PROFILE_DATA& profile);

}  // namespace kx::profiles
