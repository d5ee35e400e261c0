// Starting a program detached from the agent: in a session of its own, its standard input from
// /dev/null, never the agent's child once it runs (so the agent keeps no zombies).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kx::linux_platform {

// The program a command name stands for: a name with a slash as it is, else the first
// executable of that name along $PATH.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// Starts arguments[0] (a path) with the arguments, in folder when it is not empty. The errno
// of the failed start (ENOENT, EACCES ...), or 0 when the program runs.
int SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder);

}  // namespace kx::linux_platform
