// The command line of kestrix-agent. The agent itself takes no arguments; these only choose
// what stands behind the HID library.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx::linux_agent {

struct AgentOptions {
  // The in-process virtual keyboard (plugged in at start, firmware 1.3) in place of hidraw: to
  // try the agent without the keyboard, and for the tests of a machine that has none.
  bool virtualKeyboard = false;
  bool help = false;
};

// Nothing (with the reason in error) for an unknown argument.
std::optional<AgentOptions> ParseAgentOptions(const std::vector<std::string>& arguments,
                                              std::string* error);

inline constexpr char kAgentUsage[] =
    "usage: kestrix-agent [--virtual-keyboard]\n"
    "  The Kestrix keyboard agent. Settings and profiles: $XDG_CONFIG_HOME/Kestrix/.\n"
    "  --virtual-keyboard  an in-process virtual keyboard instead of the real one (hidraw)\n";

}  // namespace kx::linux_agent
