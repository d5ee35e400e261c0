// kestrix-sim: the Kestrix agent, exactly the code CHidApp runs, on a simulated desktop with a
// virtual keyboard and the companion programs. Without --script it plays a narrated
// demonstration; with one it plays the script's commands. See --help.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "demo.h"
#include "event_log.h"
#include "narrator.h"
#include "options.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"
#include "script_runner.h"
#include "sim_session.h"

namespace {

using namespace kx::simtool;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The folder of this program's file, wherever the build folder went; empty when the system
// does not say.
std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

// Where a run puts what the user did not name: a fresh folder, kept when something of the
// user's lands in it.
struct RunFolder {
  kx::sim::TempFolder folder{"kestrix-sim"};
  std::filesystem::path Use(const std::filesystem::path& given, const char* name) {
    if (!given.empty()) return given;
    folder.Keep();
    return folder.Path() / name;
  }
};

// Opens the script named on the command line; false (with the reason said) when it cannot be
// read. Nothing is made before this: a wrong name leaves no folder and no log behind.
bool OpenScript(const Options& options, std::ifstream& file, std::istream** script,
                std::string* name) {
  *script = &std::cin;
  *name = "standard input";
  if (!options.script || *options.script == "-") return true;
  std::error_code ec;
  if (std::filesystem::is_directory(*options.script, ec)) {
    std::cerr << "kestrix-sim: " << *options.script << ": is a folder, not a script\n";
    return false;
  }
  file.open(*options.script);
  if (!file) {
    std::cerr << "kestrix-sim: " << *options.script << ": cannot read the script\n";
    return false;
  }
  *script = &file;
  *name = *options.script;
  return true;
}

int Run(const Options& options) {
  std::ifstream scriptFile;
  std::istream* script = nullptr;
  std::string scriptName;
  if (!OpenScript(options, scriptFile, &script, &scriptName)) return kExitUsage;
  if (options.check) return CheckScript(*script, scriptName, std::cerr);

  // The agent's folder and kestrix-tool lie where the build put them beside this program.
  const std::filesystem::path here = ProgramFolder();
  if (here.empty()) {
    std::cerr << "kestrix-sim: cannot tell which folder it runs from (/proc/self/exe)\n";
    return kExitFailed;
  }
  RunFolder run;
  const bool demo = !options.script.has_value();

  SessionOptions session;
  session.desktopRoot = run.folder.Path() / "desktop";
  session.appData = run.Use(options.appData, "appdata");
  session.programFolder = (here / KX_SIM_AGENT_DIR).lexically_normal();
  session.screenshots = demo ? run.Use(options.screenshots, "screenshots") : options.screenshots;
  session.realTime = options.realTime;
  std::error_code ec;
  std::filesystem::create_directories(session.appData, ec);
  if (!std::filesystem::is_directory(session.appData, ec)) {
    std::cerr << "kestrix-sim: " << session.appData.string() << " is not a folder\n";
    return kExitFailed;
  }
  std::filesystem::create_directories(session.desktopRoot, ec);

  // The event log: a file when named (or for the demonstration), else standard output.
  const std::filesystem::path logPath = demo ? run.Use(options.log, "events.log") : options.log;
  std::ofstream logFile;
  if (!logPath.empty()) {
    logFile.open(logPath, std::ios::binary | std::ios::trunc);
    if (!logFile) {
      std::cerr << "kestrix-sim: cannot write the log " << logPath.string() << "\n";
      return kExitFailed;
    }
  }
  EventLog log(logPath.empty() ? &std::cout : &logFile);

  SimSession agent(session, log);
  if (options.trace) {
    agent.Desktop().Debug().SetLineObserver(
        [](const std::u16string& line) { std::cerr << "trace: " << kx::ToUtf8(line) << "\n"; });
  }
  int status = kExitOk;
  if (demo) {
    Narrator narrator(std::cout, [&agent] { return agent.Elapsed(); });
    DemoPlaces places{logPath, session.screenshots, session.desktopRoot / "registry.reg",
                      (here / KX_SIM_TOOL_PATH).lexically_normal()};
    status = RunDemo(agent, log, narrator, places);
  } else {
    if (!agent.Start()) {
      std::cerr << "kestrix-sim: the agent did not start\n";
      return kExitFailed;
    }
    const bool interactive = *options.script == "-" && ::isatty(STDIN_FILENO) != 0;
    if (interactive) {
      std::cerr << "The agent runs; the keyboard is unplugged. Type commands, one a line "
                   "(kestrix-sim --help lists them); end with quit or Ctrl-D.\n"
                   "A command that cannot be read ends the run.\n";
    }
    ScriptRunner runner(agent, *script, scriptName, interactive ? &std::cerr : nullptr);
    status = runner.Run(std::cerr);
    agent.Close();
    if (options.appData.empty()) {
      std::cerr << "kestrix-sim: the agent's files are in " << agent.DataFolder().string() << "\n";
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) return parsed.exitStatus;
  return Run(*parsed.options);
}
