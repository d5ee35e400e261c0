/*
 * Holds the steps the profile commands share: opening the named file as a stored profile, warning
 * about records that cannot be read, and committing the prepared writes. Every failure goes
 * through Fail, which also sets the exit status.
 */
#include "profile_command.h"

#include "command.h"

namespace kx::tool {

std::optional<StoredProfile> OpenProfile(const ToolFile& file, bool missingIsEmpty) {
  // A missing file passes only when missingIsEmpty is set and the file is not standard input.
  if (!file.Exists() && !(missingIsEmpty && !file.IsStandardInput())) {
    Fail(file.Name(), "no such profile file");
    return std::nullopt;
  }
  auto profile = ReadStoredProfile(file.WindowsPath());
  if (!profile) Fail(file.Name(), "the file cannot be read");
  return profile;
}

bool WarnUnreadable(const ToolFile& file, const StoredProfile& profile, const char* consequence) {
  const auto keys = profile.UnreadableKeys();
  for (const std::string& key : keys) {
    Complain(file.Name(), "warning: " + key +
                              " cannot be read (wrong length, digit or checksum); " + consequence);
  }
  return !keys.empty();
}

int CommitProfile(const ToolFile& file, const ProfileWrite& write) {
  if (!write.Commit()) return Fail(file.Name(), "cannot write the file");
  if (!file.WriteBackToStandardOutput()) return Fail("standard output", "cannot write");
  return kExitOk;
}

}  // namespace kx::tool
