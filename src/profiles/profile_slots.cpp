/*
 * Builds, once per process, the table of a profile file's struct values, and converts each between
 * PROFILE_DATA records and stored bytes. The table's order is fixed: LIGHT_INFO at 0, then the
 * layouts, then the twelve key parts, with the G keys last. The slot lookups index the table by
 * that order. EncodeSlot and DecodeSlot switch on what a slot holds and give the record codecs a
 * span of exactly that slot's records.
 */
#include "profiles/profile_slots.h"

#include <cassert>

#include "platform/text_util.h"
#include "profiles/record_bytes.h"

namespace kx::profiles {

namespace {

constexpr std::size_t kKeysPerPart = 10;
constexpr int kKeyParts = 12;  // eleven parts of ten keys and one of the last key

std::u16string Numbered(std::u16string_view prefix, int n) {
  return std::u16string(prefix) + Widen(std::to_string(n));
}

std::vector<StructSlot> MakeSlots() {
  using Holds = StructSlot::Holds;
  std::vector<StructSlot> slots;
  slots.push_back({Holds::kLightInfo, 0, u"LIGHT_INFO", LIGHT_INFO_SIZE});
  for (int i = 0; i < LIGHT_DATA_COUNT; ++i)
    slots.push_back({Holds::kLayout, i, Numbered(u"LIGHT_DATA_", i), LIGHT_DATA_SIZE});
  for (int part = 0; part < kKeyParts; ++part) {
    // Size starts at 0 because KeyCount reads holds and index from the built slot; parts are named
    // from 1, so part 0 is BUTTON_INFO_PART1.
    StructSlot slot{Holds::kKeyPart, part, Numbered(u"BUTTON_INFO_PART", part + 1), 0};
    slot.size = slot.KeyCount() * BUTTON_INFO_SIZE;
    slots.push_back(slot);
  }
  slots.push_back({Holds::kGKeys, 0, u"G_BUTTON_INFO", G_KEY_COUNT * BUTTON_INFO_SIZE});
  return slots;
}

}  // namespace

std::u16string LinkKey(int i) {
  return Numbered(u"LinkExe", i);
}

std::size_t StructSlot::FirstKey() const {
  // Part 3 starts at key 30; slots that are not key parts report 0.
  return holds == Holds::kKeyPart ? static_cast<std::size_t>(index) * kKeysPerPart : 0;
}

std::size_t StructSlot::KeyCount() const {
  if (holds != Holds::kKeyPart) return 0;
  // Parts 0 to 10 hold ten keys each; the last part takes whatever remains from key 110 on.
  return index + 1 < kKeyParts ? kKeysPerPart : KEY_COUNT - FirstKey();
}

const std::vector<StructSlot>& StructSlots() {
  // Built on the first call; a function-local static is initialized once, even with concurrent
  // callers.
  static const std::vector<StructSlot> slots = MakeSlots();
  return slots;
}

const StructSlot& LightInfoSlot() {
  return StructSlots()[0];
}
const StructSlot& LayoutSlot(int layout) {
  return StructSlots()[1 + static_cast<std::size_t>(layout)];
}
const StructSlot& SlotOfMainKey(std::size_t key) {
  // Key 37 falls in part 3, at table position 1 + LIGHT_DATA_COUNT + 3.
  return StructSlots()[1 + LIGHT_DATA_COUNT + key / kKeysPerPart];
}
const StructSlot& GKeySlot() {
  return StructSlots().back();
}

std::vector<std::uint8_t> EncodeSlot(const StructSlot& slot, const PROFILE_DATA& profile) {
  // Zero-filled to slot.size; the fixed-size spans below take the start of this buffer, which
  // MakeSlots sized to exactly one record.
  std::vector<std::uint8_t> bytes(slot.size);
  switch (slot.holds) {
    case StructSlot::Holds::kLightInfo:
      EncodeRecord(profile.LightInfo,
                   std::span<std::uint8_t, LIGHT_INFO_SIZE>(bytes.data(), LIGHT_INFO_SIZE));
      break;
    case StructSlot::Holds::kLayout:
      EncodeRecord(profile.LightData[slot.index],
                   std::span<std::uint8_t, LIGHT_DATA_SIZE>(bytes.data(), LIGHT_DATA_SIZE));
      break;
    case StructSlot::Holds::kKeyPart:
      EncodeRecords(std::span(profile.Keys + slot.FirstKey(), slot.KeyCount()), bytes);
      break;
    case StructSlot::Holds::kGKeys:
      EncodeRecords(profile.GKeys, bytes);
      break;
  }
  return bytes;
}

void DecodeSlot(const StructSlot& slot, std::span<const std::uint8_t> bytes,
                PROFILE_DATA& profile) {
  assert(bytes.size() == slot.size);
  switch (slot.holds) {
    case StructSlot::Holds::kLightInfo:
      DecodeRecord(std::span<const std::uint8_t, LIGHT_INFO_SIZE>(bytes.data(), LIGHT_INFO_SIZE),
                   profile.LightInfo);
      break;
    case StructSlot::Holds::kLayout:
      DecodeRecord(std::span<const std::uint8_t, LIGHT_DATA_SIZE>(bytes.data(), LIGHT_DATA_SIZE),
                   profile.LightData[slot.index]);
      break;
    case StructSlot::Holds::kKeyPart:
      DecodeRecords(bytes, std::span(profile.Keys + slot.FirstKey(), slot.KeyCount()));
      break;
    case StructSlot::Holds::kGKeys:
      DecodeRecords(bytes, profile.GKeys);
      break;
  }
}

}  // namespace kx::profiles
