/*
 * Returns the command-line words after the program name, as UTF-8. On Windows they are rebuilt
 * from the wide command line; argv is used when that fails and on other systems.
 */
#include "tool_arguments.h"

#include "platform/text_util.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace kx::tool {

std::vector<std::string> ToolArguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> args;
    // Starts at 1 to skip the program name, matching argv + 1 below.
    for (int i = 1; i < count; ++i)
      args.push_back(ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace kx::tool
