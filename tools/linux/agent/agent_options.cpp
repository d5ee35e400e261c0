/*
 * Parses kestrix-agent's arguments. The words may be "--virtual-keyboard", "--help" or "-h", in
 * any order and repeated. The first other word ends parsing with nothing, and its name goes into
 * error when error is given.
 */
#include "agent_options.h"

namespace kx::linux_agent {

std::optional<AgentOptions> ParseAgentOptions(const std::vector<std::string>& arguments,
                                              std::string* error) {
  AgentOptions options;
  for (const std::string& argument : arguments) {
    if (argument == "--virtual-keyboard") {
      options.virtualKeyboard = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else {
      if (error != nullptr) *error = "unknown argument: " + argument;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace kx::linux_agent
