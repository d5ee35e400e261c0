// kestrix-tool's agent commands against kestrix-agent on the test's session bus: the tool finds
// the agent by its bus name, posts through its Post method, hears the write's notice as
// "DLGLoading" and reads the settings file the agent keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agent_process.h"
#include "bus_client.h"
#include "platform/sim/temp_folder.h"

namespace kx::linux_test {
namespace {

// The Windows WM_CLOSE value; the test posts it to the agent over the bus to make it quit.
constexpr std::uint32_t kClose = 0x0010;
// The exact standard error that every agent command except status must print when no process owns
// the agent's bus name.
constexpr char kNotRunning[] =
    "kestrix-tool: the agent is not running (no owner of org.kestrix.Agent on the session bus)\n";

// One tool run. The status stays -1 when the spawn fails and becomes 128 when the tool ends other
// than by exiting.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the whole file as bytes; a missing or unreadable file gives an empty string.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// kestrix-tool with these arguments and the agent's HOME, to the end.
ToolRun RunTool(const std::filesystem::path& home, std::vector<std::string> args) {
  // EnvironmentIn gives the environment for this HOME, and NullTerminated turns it into the
  // pointer array that posix_spawn needs.
  std::vector<std::string> env = EnvironmentIn(home);
  std::vector<char*> envp = NullTerminated(env);
  // The tool's path becomes argv[0] and is also the file that gets spawned.
  args.insert(args.begin(), std::string(KX_TOOL_DIR) + "/kestrix-tool");
  std::vector<char*> argv = NullTerminated(args);
  const std::filesystem::path out = home / "tool.out";
  const std::filesystem::path err = home / "tool.err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Standard output and error go to files in HOME, truncated on each run, so a ToolRun holds only
  // that run's text.
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ToolRun run;
  pid_t pid = 0;
  // When the spawn fails the wait is skipped, but the output files are read all the same.
  if (::posix_spawn(&pid, args.front().c_str(), &files, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  posix_spawn_file_actions_destroy(&files);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ToolAgentOnTheBus, SaysSoWhenNoAgentRuns) {
  sim::TempFolder home("kx-tool-none");
  // With no agent, status exits 1 and reports it on standard output, while every other command
  // exits 1 with kNotRunning on standard error.
  const ToolRun status = RunTool(home.Path(), {"agent", "status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_TRUE(Has(status.out, "agent: not running\n")) << status.out;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"agent", "write-profile"},
                                               {"agent", "write-lighting", "1"},
                                               {"agent", "select-mode", "2"},
                                               {"agent", "reload"}}) {
    const ToolRun run = RunTool(home.Path(), args);
    EXPECT_EQ(run.status, 1) << args[1];
    EXPECT_EQ(run.err, kNotRunning) << args[1];
  }
}

TEST(ToolAgentOnTheBus, WritesSelectsAndReadsTheSettingsOfTheRunningAgent) {
  sim::TempFolder home("kx-tool-agent");
  BusClient config;
  Agent agent(home.Path());
  // The bool Present property is read as an int through its 'b' type code, with up to 40 seconds
  // allowed.
  ASSERT_TRUE(agent.Started());
  // The virtual keyboard arrives: five collections of three seconds and more each.
  ASSERT_TRUE(Eventually([&] { return config.IntProperty("Present", 'b') == 1; }, 40000));

  const ToolRun status = RunTool(home.Path(), {"agent", "status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_TRUE(Has(status.out, "agent: running\n")) << status.out;
  // The settings path is reported as a Windows path on drive Z:, so every slash in the expected
  // text becomes a backslash. For example, /tmp/h/.config/Kestrix/config.ini becomes
  // Z:\tmp\h\.config\Kestrix\config.ini.
  std::string settings = "settings: Z:" + home.Path().string() + "/.config/Kestrix/config.ini\n";
  std::replace(settings.begin(), settings.end(), '/', '\\');
  EXPECT_TRUE(Has(status.out, settings)) << status.out;
  EXPECT_TRUE(Has(status.out, "FWVersion: 13\n")) << status.out;

  // The write's end is the agent's notice to the tool's "DLGLoading".
  const ToolRun profile = RunTool(home.Path(), {"agent", "write-profile", "--timeout", "60"});
  EXPECT_EQ(profile.status, 0) << profile.err;
  EXPECT_TRUE(Has(profile.out, "write-profile: done")) << profile.out;
  const ToolRun lighting = RunTool(home.Path(), {"agent", "write-lighting", "--timeout", "60"});
  EXPECT_EQ(lighting.status, 0) << lighting.err;
  EXPECT_TRUE(Has(lighting.out, "write-lighting: done")) << lighting.out;

  // select-mode only asks and prints so; the test then waits up to 10 seconds for the Mode byte
  // property ('y') to reach 3.
  const ToolRun select = RunTool(home.Path(), {"agent", "select-mode", "3"});
  EXPECT_EQ(select.status, 0) << select.err;
  EXPECT_EQ(select.out, "select-mode: asked for mode 3\n");
  EXPECT_TRUE(Eventually([&] { return config.IntProperty("Mode", 'y') == 3; }, 10000));

  // While another program holds "DLGLoading" (the configuration program's), the notice is its:
  // the tool only asks.
  BusClient loading;
  // A second bus connection claims DLGLoading, so the write's notice goes to that holder and the
  // tool can only report that it asked.
  ASSERT_TRUE(loading.Claim("DLGLoading"));
  const ToolRun asked = RunTool(home.Path(), {"agent", "write-profile", "--timeout", "60"});
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(Has(asked.out, "write-profile: asked; the configuration program is running"))
      << asked.out;

  // The close posted through the config connection must end the agent with status 0 within 10
  // seconds; after that, reload again finds no agent.
  EXPECT_TRUE(config.Post(kClose, 0, 0));
  EXPECT_EQ(agent.WaitForExit(10000), 0);
  EXPECT_EQ(RunTool(home.Path(), {"agent", "reload"}).err, kNotRunning);
}

}  // namespace
}  // namespace kx::linux_test
