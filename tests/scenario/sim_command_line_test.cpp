// kestrix-sim's command line, run as a user runs it: --version, --help, --check, --trace, and a
// script that cannot be read leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sim/temp_folder.h"
#include "support/run_program.h"

namespace kx::simtool {
namespace {

using testsupport::ShellQuoted;

// Runs the built kestrix-sim with real arguments and checks its exit status and output.
class SimCommandLineTest : public ::testing::Test {
 protected:
  // Runs the program at KX_SIM_PATH with the arguments appended, giving RunProgram a stderr.txt in
  // the test's folder.
  testsupport::ProgramRun Sim(const std::string& args) {
    return testsupport::RunProgram(std::string(KX_SIM_PATH) + " " + args,
                                   folder_.Path() / "stderr.txt");
  }
  // Writes the script and returns its path quoted for the command line.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_.Path() / name;
    std::ofstream(path) << text;
    return ShellQuoted(path.string());
  }
  // Quotes a path in the folder without creating anything. In("") is the folder itself.
  std::string In(const std::string& name) const {
    return ShellQuoted((folder_.Path() / name).string());
  }
  sim::TempFolder folder_;
};

// The expected exit status and the text that stdout and stderr must start with; an empty prefix
// accepts any output.
struct LineCase {
  std::string args;
  int status;
  std::string outStart;
  std::string errStart;
};

TEST_F(SimCommandLineTest, OptionsAndExitStatuses) {
  const std::string good = Write("good.kxs", "plug\npost WM_PROFILE_SYNC 0 0\nagent status\n");
  const std::string bad = Write("bad.kxs", "plug\npost WM_NOPE 0 0\n");
  const std::vector<LineCase> cases = {
      {"--version", 0, "kestrix-sim 1.0.0\n", ""},
      {"--help", 0, "Runs the Kestrix agent", ""},
      {"--frob", 2, "", "kestrix-sim: "},
      {"--check", 2, "", "kestrix-sim: --check needs --script"},
      {"--check --script " + good, 0, "", ""},
      {"--check --script " + bad, 2, "",
       "kestrix-sim: " + (folder_.Path() / "bad.kxs").string() + ", line 2: \"post\" takes"},
      {"--script " + In("missing.kxs") + " --log " + In("log.txt"), 2, "",
       "kestrix-sim: " + (folder_.Path() / "missing.kxs").string() + ": cannot read the script"},
      {"--script " + In("") + " --log " + In("log.txt"), 2, "", "kestrix-sim: "},
  };
  for (const LineCase& c : cases) {
    const testsupport::ProgramRun run = Sim(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    // rfind(prefix, 0) == 0 tests "starts with" and is always true for an empty prefix.
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << c.args << "\n" << run.out;
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << c.args << "\n" << run.err;
  }
  // A script that cannot be read leaves an existing log as it was and makes no folder.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "log.txt"));
  std::ofstream(folder_.Path() / "old.log") << "kept\n";
  const std::filesystem::path appData = folder_.Path() / "appdata";
  // This run gives an existing log and an appdata folder, with the test folder itself as the
  // script.
  const testsupport::ProgramRun folder = Sim("--script " + In("") + " --log " + In("old.log") +
                                             " --appdata " + ShellQuoted(appData.string()));
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("is a folder, not a script"), std::string::npos) << folder.err;
  std::ifstream old(folder_.Path() / "old.log");
  std::string line;
  std::getline(old, line);
  EXPECT_EQ(line, "kept");
  // The appdata folder was not created, and old.log kept its text.
  EXPECT_FALSE(std::filesystem::exists(appData));
}

// --trace adds "trace: " lines to stderr. Each run gets its own appdata folder (a and b), so the
// runs do not share files.
TEST_F(SimCommandLineTest, TraceShowsTheAgentsDebuggerOutput) {
  const std::string script = Write("plug.kxs", "firmware 1 3\nplug\n");
  const testsupport::ProgramRun traced =
      Sim("--trace --script " + script + " --appdata " + In("a"));
  EXPECT_EQ(traced.status, 0) << traced.err;
  EXPECT_NE(traced.err.find("trace: "), std::string::npos) << traced.err;
  const testsupport::ProgramRun plain = Sim("--script " + script + " --appdata " + In("b"));
  // Without --trace, stderr holds no trace lines.
  EXPECT_EQ(plain.err.find("trace: "), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace kx::simtool
