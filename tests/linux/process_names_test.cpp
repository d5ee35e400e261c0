// The names the foreground watcher compares: executables' file names, and for Wine and Proton
// the Windows program's.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/linux/process_names.h"

namespace kx::linux_test {
namespace {

using linux_platform::ProcessFacts;
using linux_platform::ProgramNameOf;

// Each case pairs the facts read for one process (executable path, arguments, kernel short name)
// with the name the watcher must compare for it.
TEST(ProcessNames, WineAndProtonProcessesGoByTheirWindowsProgram) {
  struct Case {
    ProcessFacts facts;
    std::string name;
  };
  const Case cases[] = {
      {{"/usr/bin/firefox-esr", {"/usr/bin/firefox-esr", "-P"}, "firefox-esr"}, "firefox-esr"},
      {{"/usr/lib/wine/wine64-preloader", {"C:\\Games\\Racer\\racer.exe"}, "racer.exe"},
       "racer.exe"},
      {{"/usr/bin/wine64", {"wine64", "/home/me/Games/RACER.EXE", "-windowed"}, "wine64"},
       "RACER.EXE"},
      {{"/home/me/.steam/steam/steamapps/common/Proton 8.0/dist/bin/wine64-preloader",
        {"Z:\\home\\me\\.steam\\steam\\steamapps\\common\\Game\\Game.exe", "-dx11"},
        "Game.exe"},
       "Game.exe"},
      {{"/usr/lib/wine/wine-preloader", {"wineserver"}, "wineserver"}, "wine-preloader"},
      {{"/opt/tool/run (deleted)", {"run"}, "run"}, "run"},
      {{"", {}, "kworker/0:1"}, "kworker/0:1"},  // another user's: the kernel's short name
      {{"/usr/bin/python3", {"python3", "helper.exe"}, "python3"}, "python3"},
  };
  // The cases show the rule. A Wine or Proton loader is named by the file name of the Windows
  // program in its arguments, with its case kept. A loader that runs no .exe keeps its own file
  // name. A " (deleted)" suffix is dropped, and an empty path falls back to the short name. An
  // .exe argument to any other program is ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facts.exePath);
    EXPECT_EQ(ProgramNameOf(c.facts), c.name);
  }
}

// This test process itself must be named after the test binary, and a negative pid gives no facts
// at all.
TEST(ProcessNames, ReadsTheFactsOfARunningProcess) {
  const auto facts = linux_platform::ReadProcessFacts(::getpid());
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(ProgramNameOf(*facts), "kx_linux_pieces_tests");
  EXPECT_FALSE(linux_platform::ReadProcessFacts(-5).has_value());
}

}  // namespace
}  // namespace kx::linux_test
