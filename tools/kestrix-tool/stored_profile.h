// A profile file as stored, record by record: what each key of the file holds, whether it could
// be read, and the writes of single records back through the agent's INI engine (one atomic
// replacement per command; lines a command does not change stay byte for byte).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_slots.h"
#include "profiles/records.h"

namespace kx::tool {

enum class SlotState { kMissing, kRead, kUnreadable };

struct StoredProfile {
  // CurrentProfileName and LinkExe0-4 as stored (trimmed, quotes kept); nothing when missing.
  std::optional<std::u16string> name;
  std::array<std::optional<std::u16string>, profiles::LINK_EXE_COUNT> links;
  // The name as the agent reads it (unquoted, at most 2047 characters; empty when missing).
  std::u16string nameAsRead;
  // The records, with LinkExe as the agent reads it; a slot that is missing or unreadable leaves
  // its records all zero.
  std::unique_ptr<profiles::PROFILE_DATA> data = std::make_unique<profiles::PROFILE_DATA>();
  // By slot, in the order of profiles::StructSlots().
  std::vector<SlotState> states;
  // The stored text of each unreadable slot, by the same index.
  std::vector<std::u16string> raw;

  SlotState StateOf(const profiles::StructSlot& slot) const;
  // The slots that could not be read, by key name, for warnings.
  std::vector<std::string> UnreadableKeys() const;
};

// Reads the file at a Windows path (see tool_file.h); nothing when it is not there or cannot
// be read.
std::optional<StoredProfile> ReadStoredProfile(const std::u16string& path);

// The changes one command makes to a profile file.
class ProfileWrite {
 public:
  explicit ProfileWrite(std::u16string path) : path_(std::move(path)) {}
  void SetName(std::u16string name) { name_ = std::move(name); }
  void SetLink(int i, std::u16string value) { links_[static_cast<std::size_t>(i)] = value; }
  // The slot's records from data.
  void SetSlot(const profiles::StructSlot& slot, const profiles::PROFILE_DATA& data);
  // A stored text as it stands (an unreadable slot given back).
  void SetRawSlot(const profiles::StructSlot& slot, std::u16string text);
  // Applies the changes in one replacement of the file, in the order a save writes the keys;
  // false when the file could not be written.
  bool Commit() const;

 private:
  std::u16string path_;
  std::optional<std::u16string> name_;
  std::array<std::optional<std::u16string>, profiles::LINK_EXE_COUNT> links_;
  std::vector<std::optional<std::vector<std::uint8_t>>> slots_ =
      std::vector<std::optional<std::vector<std::uint8_t>>>(profiles::StructSlots().size());
  std::vector<std::optional<std::u16string>> rawSlots_ =
      std::vector<std::optional<std::u16string>>(profiles::StructSlots().size());
};

}  // namespace kx::tool
