// The commands of kestrix-tool. Each lives in its own cmd_*.cpp file and registers a function
// that adds its CLI11 subcommand; the subcommand's callback does the work and sets the exit
// status. Exit statuses: 0 done, 1 the operation failed (the message names the file), 2 the
// command line is wrong.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace kx::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using AddCommand = void (*)(CLI::App& tool);
bool RegisterCommand(AddCommand add);

// The status the process ends with; a callback sets it (kExitOk when none does).
void SetExitStatus(int status);
int ExitStatus();

// "kestrix-tool: FILE: what" (or "kestrix-tool: what" without a file) on standard error.
void Complain(std::string_view file, std::string_view what);
// Complains and makes the status kExitFailed; returns kExitFailed.
int Fail(std::string_view file, std::string_view what);
// A wrong command line found by a callback: the status is kExitUsage and the message goes out
// as CLI11's own usage errors do.
[[noreturn]] void UsageError(const std::string& message);

// A subcommand whose callback sets the exit status from run().
template <typename Run>
CLI::App* AddLeaf(CLI::App& parent, const std::string& name, const std::string& description,
                  Run run) {
  CLI::App* sub = parent.add_subcommand(name, description);
  sub->callback([run] { SetExitStatus(run()); });
  return sub;
}

// A subcommand that only groups others: exactly one of them must follow.
CLI::App* AddGroup(CLI::App& parent, const std::string& name, const std::string& description);

}  // namespace kx::tool

#define KX_TOOL_COMMAND(id, add) \
  static const bool kx_tool_command_##id = ::kx::tool::RegisterCommand(add)
