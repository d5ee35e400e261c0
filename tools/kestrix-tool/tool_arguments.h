// The command line as UTF-8 words after the program name. On Windows the words come from the
// wide command line, so names in any script reach the commands intact.
#pragma once

#include <string>
#include <vector>

namespace kx::tool {

std::vector<std::string> ToolArguments(int argc, char** argv);

}  // namespace kx::tool
