// Desktop entries as the Linux shortcut: the Exec line split by the format's quoting rules, with
// its field codes removed.
#include <gtest/gtest.h>

#include "platform/linux/desktop_entry.h"

namespace kx::linux_test {
namespace {

using linux_platform::DesktopEntryExec;
using linux_platform::ExecArguments;
using Args = std::vector<std::string>;

// Each case pairs an Exec string with its expected arguments. Field codes disappear both as whole
// arguments and inside one, so "--file=%f" keeps "--file=", while "%%" becomes "%". An unclosed
// quote, or a line that leaves no argument, gives nullopt.
TEST(DesktopEntry, ExecLinesSplitWithoutFieldCodes) {
  struct Case {
    const char* exec;
    std::optional<Args> arguments;
  };
  const Case cases[] = {
      {"firefox %u", Args{"firefox"}},
      {"gimp-2.10 %U --new", Args{"gimp-2.10", "--new"}},
      {"app --file=%f --name %c %k %i", Args{"app", "--file=", "--name"}},
      {"steam steam://rungameid/570 %%", Args{"steam", "steam://rungameid/570", "%"}},
      {"\"/opt/My Game/run.sh\" -x", Args{"/opt/My Game/run.sh", "-x"}},
      {"sh -c \"echo \\\"%f\\\" \\$HOME\"", Args{"sh", "-c", "echo \"%f\" $HOME"}},
      {"\"a\\sb\" c", Args{"a b", "c"}},  // \s is a space of the value
      {"  spaced   out  ", Args{"spaced", "out"}},
      {"\"unclosed", std::nullopt},
      {"%U", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the failing Exec string in the output.
    SCOPED_TRACE(c.exec);
    EXPECT_EQ(ExecArguments(c.exec), c.arguments);
  }
}

// Only the unlocalised Exec key of [Desktop Entry] counts. Spaces around "=" are trimmed, CRLF
// line ends are accepted, and Exec keys in the groups before and after are ignored.
TEST(DesktopEntry, TheExecOfTheDesktopEntryGroupOnly) {
  const char* text =
      "# a comment\n"
      "[Desktop Action New]\n"
      "Exec=wrong --new\n"
      "[Desktop Entry]\r\n"
      "Name=Racer\n"
      "Exec[de]=localised\n"
      "Exec = racer --fullscreen %F\r\n"
      "[Other]\n"
      "Exec=later\n";
  EXPECT_EQ(DesktopEntryExec(text), "racer --fullscreen %F");
  // A [Desktop Entry] group without Exec gives nullopt.
  EXPECT_EQ(DesktopEntryExec("[Desktop Entry]\nName=x\n"), std::nullopt);
  // The suffix matches regardless of case, but ".desktop" alone does not count as an entry's path.
  EXPECT_TRUE(linux_platform::IsDesktopEntryPath("/usr/share/applications/Racer.DESKTOP"));
  EXPECT_FALSE(linux_platform::IsDesktopEntryPath(".desktop"));
}

}  // namespace
}  // namespace kx::linux_test
