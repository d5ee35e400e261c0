// What the profile commands share: the profile file named on the command line, read as stored,
// with a warning for every record that could not be read.
#pragma once

#include <optional>
#include <string>

#include "stored_profile.h"
#include "tool_file.h"

namespace CLI {
class App;
}

namespace kx::tool {

// set-key, set-macro, set-colour, set-effect, link and unlink (cmd_profile_set.cpp).
void AddProfileSetCommands(CLI::App* profile);

// Reads the profile; complains and gives nothing when there is no such file or it cannot be
// read. A missing file reads as empty when missingIsEmpty (the commands that create it).
std::optional<StoredProfile> OpenProfile(const ToolFile& file, bool missingIsEmpty = false);
// Warns on standard error about each record that could not be read; true when there was one.
bool WarnUnreadable(const ToolFile& file, const StoredProfile& profile, const char* consequence);
// Commits the writes and, for "-", writes the result to standard output.
int CommitProfile(const ToolFile& file, const ProfileWrite& write);

}  // namespace kx::tool
