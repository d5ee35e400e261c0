// Windows paths split the way the system's path splitter does: a drive ("C:"), a folder up to
// its last backslash or slash, and the file name with its extension; and the folder of the
// running program.
#pragma once

#include "platform/windows_h_order.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kx {

struct PathParts {
  std::u16string_view folder;    // drive and folder, with the trailing separator
  std::u16string_view fileName;  // name and extension
};

PathParts SplitPath(std::u16string_view path);

// The system's path buffer: 260 characters with the terminating zero.
inline constexpr std::size_t kMaxPathChars = 260;

// The folder of the running program's executable (drive and folder of its module path), with
// its trailing separator. Empty when the folder does not fit the system's path buffer: the
// agent keeps its program folder in such a buffer, and every part of it (the language file,
// the tray and OSD programs, the skins) must find the same folder, or none.
std::u16string ModuleFolder();

}  // namespace kx
