/*
 * Reads one profile file's section into a StoredProfile and writes chosen records back through
 * ProfileWrite. Reading opens the file with IniEdit and never commits. It takes the name and links
 * as stored text, lets ReadProfileData fill the records as the agent does, then decodes each
 * struct slot in StructSlots() order, keeping its state and, for an unreadable slot, its stored
 * text. Writing holds each slot as either encoded bytes or raw text, and Commit applies them all
 * in one IniEdit commit.
 */
#include "stored_profile.h"

#include "platform/text_util.h"
#include "profiles/ini/ini_file.h"
#include "profiles/profile_file.h"

namespace kx::tool {

using namespace kx::profiles;

namespace {

// The index is the slot's offset from the start of StructSlots(), so slot must be an element of
// that array itself, not a copy.
std::size_t IndexOf(const StructSlot& slot) {
  return static_cast<std::size_t>(&slot - StructSlots().data());
}

}  // namespace

SlotState StoredProfile::StateOf(const StructSlot& slot) const {
  return states[IndexOf(slot)];
}

std::vector<std::string> StoredProfile::UnreadableKeys() const {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == SlotState::kUnreadable) keys.push_back(ToUtf8(StructSlots()[i].key));
  }
  return keys;
}

std::optional<StoredProfile> ReadStoredProfile(const std::u16string& path) {
  IniEdit file(path);  // read only: never committed
  if (!file.Readable()) return std::nullopt;
  const IniDocument& doc = file.Document();
  StoredProfile stored;
  // Cleared first so that records of slots that are missing or unreadable stay all zero.
  ClearRecord(*stored.data);
  auto text = [&](std::u16string_view key) -> std::optional<std::u16string> {
    if (auto value = doc.FindValue(kProfileSection, key)) return std::u16string(*value);
    return std::nullopt;
  };
  stored.name = text(kProfileNameKey);
  stored.nameAsRead = doc.GetText(kProfileSection, kProfileNameKey, u"");
  ReadProfileData(doc, *stored.data);  // the links as the agent reads them
  // Whatever ReadProfileData put in LightInfo is dropped, so LightInfo stays zero unless a slot
  // decoded below fills it.
  ClearRecord(stored.data->LightInfo);
  for (int i = 0; i < LINK_EXE_COUNT; ++i)
    stored.links[static_cast<std::size_t>(i)] = text(LinkKey(i));
  std::vector<std::uint8_t> bytes;
  for (const StructSlot& slot : StructSlots()) {
    // GetStruct fills a buffer of exactly the slot's size, so the buffer is resized and zeroed for
    // each slot.
    bytes.assign(slot.size, 0);
    const auto value = doc.FindValue(kProfileSection, slot.key);
    SlotState state = SlotState::kMissing;
    // A value that decodes is kRead; one that is present but will not decode is kUnreadable; an
    // absent key is kMissing.
    if (doc.GetStruct(kProfileSection, slot.key, bytes)) {
      DecodeSlot(slot, bytes, *stored.data);
      state = SlotState::kRead;
    } else if (value) {
      state = SlotState::kUnreadable;
    }
    stored.states.push_back(state);
    // One entry per slot keeps raw aligned with states; only an unreadable slot has text, and
    // there value is known to be present.
    stored.raw.push_back(state == SlotState::kUnreadable ? std::u16string(*value)
                                                         : std::u16string());
  }
  return stored;
}

// SetSlot and SetRawSlot each reset the other's entry, so a slot holds at most one of the two when
// Commit runs.
void ProfileWrite::SetSlot(const StructSlot& slot, const PROFILE_DATA& data) {
  slots_[IndexOf(slot)] = EncodeSlot(slot, data);
  rawSlots_[IndexOf(slot)].reset();
}

void ProfileWrite::SetRawSlot(const StructSlot& slot, std::u16string text) {
  rawSlots_[IndexOf(slot)] = std::move(text);
  slots_[IndexOf(slot)].reset();
}

bool ProfileWrite::Commit() const {
  IniEdit file(path_);
  if (name_) file.WriteText(kProfileSection, kProfileNameKey, *name_);
  for (int i = 0; i < LINK_EXE_COUNT; ++i) {
    if (const auto& link = links_[static_cast<std::size_t>(i)]) {
      file.WriteText(kProfileSection, LinkKey(i), *link);
    }
  }
  // Slots are written in StructSlots() order, after the name and the links.
  for (std::size_t i = 0; i < StructSlots().size(); ++i) {
    if (slots_[i]) file.WriteStruct(kProfileSection, StructSlots()[i].key, *slots_[i]);
    if (rawSlots_[i]) file.WriteText(kProfileSection, StructSlots()[i].key, *rawSlots_[i]);
  }
  return file.Commit();
}

}  // namespace kx::tool
