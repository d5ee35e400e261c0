// The Linux shortcut: a desktop entry file (.desktop). Its Exec line is the command it starts,
// split into arguments by the entry format's quoting rules, with the field codes (%f, %U ...)
// that a launcher would fill with files or URLs removed, since a key starts it with none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::linux_platform {

// The arguments of an Exec value; nothing when its quoting is broken or no program is left.
std::optional<std::vector<std::string>> ExecArguments(std::string_view exec);

// The Exec value of the [Desktop Entry] group of a file's text; nothing without one.
std::optional<std::string> DesktopEntryExec(std::string_view fileText);

// Whether a path names a desktop entry (by its extension, in any letter case).
bool IsDesktopEntryPath(std::string_view path);

}  // namespace kx::linux_platform
