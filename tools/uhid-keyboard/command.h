// The control commands a test gives the keyboard, one per command file, as text:
//
//   plug | unplug                 the keyboard's devices appear / disappear
//   firmware A B                  the version the keyboard answers (0-255 each)
//   select-mode N                 the user picks mode N (0-5) on the keyboard
//   report [uN] HEX...            an input report on collection N (1-5, default 1), as given
//   stall on|off                  a hung device: no answers, written reports ignored
//   garbage on|off                feature reads answered with random bytes
//   garbage-reports N             N random input reports (0-100000)
//   dump                          the keyboard's memory to memory.txt
//   quit
//
// HEX is bytes as pairs of hex digits, in words of any even length ("0D 03 02" or "0D0302").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kx::uhid_keyboard {

struct Command {
  enum class Kind {
    kPlug,
    kUnplug,
    kFirmware,
    kSelectMode,
    kReport,
    kStall,
    kGarbage,
    kGarbageReports,
    kDump,
    kQuit,
  };
  Kind kind = Kind::kQuit;
  unsigned first = 0;               // firmware major, mode, report collection, report count
  unsigned second = 0;              // firmware minor
  bool on = false;                  // stall, garbage
  std::vector<std::uint8_t> bytes;  // report

  bool operator==(const Command&) const = default;
};

// The command in text (blanks and blank lines around it allowed), or why it is refused.
std::variant<Command, std::string> ParseCommand(std::string_view text);

}  // namespace kx::uhid_keyboard
