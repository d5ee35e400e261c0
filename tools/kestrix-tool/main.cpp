// kestrix-tool: looks into and changes what the agent reads and writes (settings and profile
// files, reports, text files, progress-window pictures), and talks to the running agent.
#include "platform/windows_h_order.h"

#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "tool_arguments.h"

namespace kx::tool {

namespace {

std::vector<AddCommand>& Table() {
  static std::vector<AddCommand> table;
  return table;
}

int g_status = kExitOk;

// The first line of a CLI11 message.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

bool RegisterCommand(AddCommand add) {
  Table().push_back(add);
  return true;
}

void SetExitStatus(int status) {
  g_status = status;
}

int ExitStatus() {
  return g_status;
}

void Complain(std::string_view file, std::string_view what) {
  std::cerr << "kestrix-tool: ";
  if (!file.empty()) std::cerr << file << ": ";
  std::cerr << what << "\n";
}

int Fail(std::string_view file, std::string_view what) {
  Complain(file, what);
  SetExitStatus(kExitFailed);
  return kExitFailed;
}

void UsageError(const std::string& message) {
  throw CLI::ValidationError(message);
}

CLI::App* AddGroup(CLI::App& parent, const std::string& name, const std::string& description) {
  CLI::App* group = parent.add_subcommand(name, description);
  group->require_subcommand(1);
  return group;
}

}  // namespace kx::tool

int main(int argc, char** argv) {
  using namespace kx::tool;
  CLI::App app("Looks into and changes the Kestrix agent's files, and talks to the agent.",
               "kestrix-tool");
  app.set_version_flag("--version", std::string("kestrix-tool ") + KX_VERSION);
  app.require_subcommand(1);
  // Options stay with the subcommand they follow.
  app.fallthrough(false);
  for (AddCommand add : Table())
    add(app);

  std::vector<std::string> args = ToolArguments(argc, argv);
  // "kestrix-tool help" lists the commands, as it always has.
  if (!args.empty() && args[0] == "help") args[0] = "--help";
  try {
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::ParseError& e) {
    // --help and --version end parsing with success: CLI11 prints them on standard output.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "kestrix-tool: " << FirstLine(e.what()) << " (see kestrix-tool --help)\n";
    return kExitUsage;
  }
  return ExitStatus();
}
