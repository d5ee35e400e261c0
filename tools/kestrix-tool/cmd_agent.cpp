// kestrix-tool agent: talks to the running agent through the channel of this platform.
#include <iostream>
#include <memory>
#include <optional>

#include "agent/agent_commands.h"
#include "command.h"
#include "profiles/records.h"

#ifdef _WIN32
#include <io.h>
#define KX_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define KX_ISATTY(fd) isatty(fd)
#endif

namespace kx::tool {

namespace {

// Opens the channel for the command. If that fails, it reports the channel's reason and returns
// Fail's status. The progress counter goes to standard error only when it is a terminal, so
// redirected output carries no "\r" lines.
template <typename Run>
int WithChannel(Run run) {
  std::string why;
  std::unique_ptr<AgentChannel> channel = OpenAgentChannel(&why);
  if (!channel) return Fail("", why);
  // Descriptor 2 is standard error, where the progress line is written.
  const bool terminal = KX_ISATTY(2) != 0;
  const AgentOutput output{std::cout, std::cerr, terminal ? &std::cerr : nullptr};
  return run(*channel, output);
}

void AddAgent(CLI::App& tool) {
  CLI::App* agent = AddGroup(
      tool, "agent", "talk to the running agent (Windows: its window; Linux: the session bus)");
  agent->footer(
      "write-profile and write-lighting open a window titled \"DLGLoading\" to hear the agent's "
      "notice that the keyboard is written. When the configuration program runs, its own "
      "\"DLGLoading\" gets the notice instead: the tool then only asks and says so.");
  // Options bind to these shared values, and the leaf callbacks copy the pointers, so the values
  // outlive AddAgent. write-profile and write-lighting share timeout.
  auto timeout = std::make_shared<double>(120);
  auto mode = std::make_shared<std::optional<int>>();
  auto requiredMode = std::make_shared<int>(0);

  AddLeaf(*agent, "status",
          "whether the agent runs (exit 1 when not), and the settings file's Profile, FWVersion "
          "and Plug",
          [] { return WithChannel(AgentStatus); });
  CLI::App* profile =
      AddLeaf(*agent, "write-profile",
              "writes the current profile's keys and macros to the keyboard and "
              "waits until the agent is done",
              [=] {
                return WithChannel([&](AgentChannel& c, const AgentOutput& o) {
                  // Seconds to milliseconds. For example, 1.5 becomes 1500. The 0-3600 check keeps
                  // the result within uint32 (at most 3600000).
                  return AgentWriteProfile(c, o, static_cast<std::uint32_t>(*timeout * 1000));
                });
              });
  CLI::App* lighting = AddLeaf(*agent, "write-lighting",
                               "writes the current profile's lighting to the keyboard and waits "
                               "until the agent is done",
                               [=] {
                                 // The inner lambda runs before the outer one returns, so
                                 // capturing the copied pointers by reference is enough.
                                 return WithChannel([&](AgentChannel& c, const AgentOutput& o) {
                                   return AgentWriteLighting(
                                       c, o, *mode, static_cast<std::uint32_t>(*timeout * 1000));
                                 });
                               });
  // MODE is optional. Left unset, mode stays empty and AgentWriteLighting takes the settings
  // file's mode.
  lighting->add_option("MODE", *mode, "the keyboard mode 0-5 (default: the current one)")
      ->check(CLI::Range(0, profiles::MODE_COUNT - 1));
  // One timeout value is bound to both subcommands. Only one subcommand runs, so they cannot
  // clash.
  for (CLI::App* sub : {profile, lighting}) {
    sub->add_option("--timeout", *timeout, "seconds to wait for the agent (default 120)")
        ->check(CLI::Range(0.0, 3600.0));
  }
  AddLeaf(*agent, "select-mode", "makes a mode current, as the configuration program does",
          [=] {
            return WithChannel([&](AgentChannel& c, const AgentOutput& o) {
              return AgentSelectMode(c, o, *requiredMode);
            });
          })
      ->add_option("MODE", *requiredMode, "the keyboard mode 0-5")
      ->required()
      ->check(CLI::Range(0, profiles::MODE_COUNT - 1));
  AddLeaf(*agent, "reload", "makes the agent read its settings and profiles again",
          [] { return WithChannel(AgentReload); });
}

}  // namespace

KX_TOOL_COMMAND(agent, AddAgent);

}  // namespace kx::tool
