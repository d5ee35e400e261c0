// The control commands as a test writes them, and the refusals that keep a wrong one from
// being half obeyed.
#include "command.h"

#include <gtest/gtest.h>

namespace kx::uhid_keyboard {
namespace {

using Kind = Command::Kind;

// Pairs a command line with the Command it must parse to; EXPECT_EQ compares them whole.
struct Accepted {
  const char* text;
  Command command;
};

TEST(CommandTest, ReadsEveryCommand) {
  // Surrounding spaces, tabs and trailing blank lines are ignored. A report with no unit prefix
  // goes to unit 1, and hex pairs may be spaced or run together.
  const Accepted cases[] = {
      {"plug", {.kind = Kind::kPlug}},
      {"unplug\n", {.kind = Kind::kUnplug}},
      {"  dump \r\n\n", {.kind = Kind::kDump}},
      {"quit", {.kind = Kind::kQuit}},
      {"firmware 2 15", {.kind = Kind::kFirmware, .first = 2, .second = 15}},
      {"firmware 0 255", {.kind = Kind::kFirmware, .first = 0, .second = 255}},
      {"select-mode 0", {.kind = Kind::kSelectMode, .first = 0}},
      {"select-mode 5", {.kind = Kind::kSelectMode, .first = 5}},
      {"stall on", {.kind = Kind::kStall, .on = true}},
      {"stall off", {.kind = Kind::kStall, .on = false}},
      {"garbage on", {.kind = Kind::kGarbage, .on = true}},
      {"garbage-reports 0", {.kind = Kind::kGarbageReports, .first = 0}},
      {"garbage-reports 100000", {.kind = Kind::kGarbageReports, .first = 100000}},
      {"report 0D 03 02", {.kind = Kind::kReport, .first = 1, .bytes = {0x0D, 0x03, 0x02}}},
      {"report u3 0d0302 ff",
       {.kind = Kind::kReport, .first = 3, .bytes = {0x0D, 0x03, 0x02, 0xFF}}},
      {"report\tu5\t08", {.kind = Kind::kReport, .first = 5, .bytes = {0x08}}},
  };
  for (const Accepted& c : cases) {
    const auto parsed = ParseCommand(c.text);
    // On a refusal the parse holds the reason text, printed here to explain the failure.
    ASSERT_TRUE(std::holds_alternative<Command>(parsed))
        << c.text << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<Command>(parsed), c.command) << c.text;
  }
}

// Pairs a refused line with a fragment that its reason must contain.
struct Refused {
  const char* text;
  const char* why;  // a part of the reason given
};

TEST(CommandTest, RefusesWhatItCannotCarryOutExactly) {
  // Each line is refused whole rather than partly carried out. The cases cover extra words, a
  // second line, missing, malformed or out-of-range numbers, units outside u1 to u5, odd hex
  // digits and a command name in the wrong case.
  const Refused cases[] = {
      {"", "empty"},
      {" \n ", "empty"},
      {"plug now", "no arguments"},
      {"plug\nunplug", "one command per file"},
      {"firmware 1", "two numbers"},
      {"firmware 1 256", "two numbers"},
      {"firmware -1 3", "two numbers"},
      {"firmware 1 3x", "two numbers"},
      {"select-mode 6", "0-5"},
      {"select-mode", "0-5"},
      {"stall maybe", "on or off"},
      {"garbage", "on or off"},
      {"garbage-reports 100001", "0-100000"},
      {"report", "no bytes"},
      {"report u2", "no bytes"},
      {"report u0 08", "u1 to u5"},
      {"report u6 08", "u1 to u5"},
      {"report 0D 3", "pairs of hex digits"},
      {"report 0G", "pairs of hex digits"},
      {"PLUG", "unknown command"},
  };
  for (const Refused& c : cases) {
    const auto parsed = ParseCommand(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    EXPECT_NE(std::get<std::string>(parsed).find(c.why), std::string::npos)
        << c.text << ": " << std::get<std::string>(parsed);
  }
}

TEST(CommandTest, AReportTakesUpTo4096Bytes) {
  // 8192 'A' characters make 4096 bytes of 0xAA, the most a report takes; two more digits make
  // 4097 bytes and are refused.
  const std::string bytes(2 * 4096, 'A');
  EXPECT_TRUE(std::holds_alternative<Command>(ParseCommand("report " + bytes)));
  EXPECT_TRUE(std::holds_alternative<std::string>(ParseCommand("report " + bytes + "00")));
}

}  // namespace
}  // namespace kx::uhid_keyboard
