// kestrix-sim finds the agent's folder and kestrix-tool beside itself, wherever its build folder
// was copied or moved. The original build folder stays where it was, so each check tells the
// copy from the original: a companion stand-in removed from the copied agent folder must stay
// missing, and the demonstration must name the copied tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sim/temp_folder.h"
#include "support/run_program.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuoted;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where a build output lies in a copy of the build folder at root.
fs::path InCopy(const fs::path& root, const char* built) {
  return root / fs::path(built).lexically_relative(KX_BUILD_DIR);
}

class RelocatedBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {KX_SIM_PATH, KX_TOOL_PATH}) {
      fs::create_directories(InCopy(root_, program).parent_path());
      fs::copy_file(program, InCopy(root_, program));
    }
    fs::copy(KX_AGENT_DIR, AgentFolder(), fs::copy_options::recursive);
    fs::create_directories(Elsewhere());
    fs::create_directories(Temp());
  }

  // The copied kestrix-sim, started from folder, its fresh folders below the copy.
  testsupport::ProgramRun RunSim(const fs::path& folder, const std::string& args) {
    return testsupport::RunProgram("cd " + ShellQuoted(folder.string()) +
                                       " && TMPDIR=" + ShellQuoted(Temp().string()) + " " +
                                       ShellQuoted(InCopy(root_, KX_SIM_PATH).string()) + args,
                                   root_ / "stderr.txt");
  }

  fs::path AgentFolder() const { return InCopy(root_, KX_AGENT_DIR); }
  // Neither the program's folder nor one the agent's folder is found from.
  fs::path Elsewhere() const { return root_ / "elsewhere"; }
  fs::path Temp() const { return root_ / "tmp"; }

  sim::TempFolder folder_{"kx-relocated"};
  const fs::path root_ = folder_.Path();
};

// The agent asks the shell for "OSD.exe" from its own folder at a mode change; the simulated
// shell starts the OSD program only when that folder holds the file.
TEST_F(RelocatedBuildTest, TheOsdProgramStartsFromTheCopiedAgentFolder) {
  std::ofstream(Elsewhere() / "mode.kxs") << "firmware 1 3\n"
                                             "plug\n"
                                             "report 0d 03 02 00 00 00 00 00 00\n";
  for (const bool osdInCopy : {true, false}) {
    SCOPED_TRACE(osdInCopy ? "OSD.exe in the copy" : "no OSD.exe in the copy");
    if (!osdInCopy) fs::remove(AgentFolder() / "OSD.exe");
    // A fresh user each time: the first run leaves mode 2 current.
    const std::string user = osdInCopy ? "with-osd" : "without-osd";
    const auto run =
        RunSim(Elsewhere(), " --script mode.kxs --log " + user + ".log --appdata " + user);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string log = ReadFile(Elsewhere() / (user + ".log"));
    EXPECT_NE(log.find("LAUNCH \"C:\\Program Files\\Kestrix\\OSD.exe\""), std::string::npos);
    EXPECT_EQ(log.find("OSD \"Profile 2\" 0xff") != std::string::npos, osdInCopy);
  }
}

TEST_F(RelocatedBuildTest, TheDemonstrationNamesTheCopiedToolAndItRuns) {
  const auto run = RunSim(root_, "");
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // Its last lines show kestrix-tool at work, named as seen from the folder of the run.
  const std::string tool = InCopy(fs::path(), KX_TOOL_PATH).string();
  const std::string render = "  " + tool + " profile render ";
  const std::size_t at = run.out.find(render);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string command = run.out.substr(at + 2, run.out.find('\n', at) - at - 2);
  const auto rendered = testsupport::RunProgram(
      "cd " + ShellQuoted(root_.string()) + " && " + command, root_ / "render-stderr.txt");
  EXPECT_EQ(rendered.status, 0) << command << "\n" << rendered.err;
  EXPECT_TRUE(fs::is_regular_file(root_ / "keyboard.png"));
}

}  // namespace
}  // namespace kx
