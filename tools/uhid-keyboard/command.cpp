/*
 * Turns one command file's text into a Command, or into a message saying why it is refused. Text
 * with content on more than one line is refused first. The rest is split on blanks, and the first
 * word chooses how the arguments are checked. Numbers must be plain decimals inside each command's
 * range, and report bytes are hex pairs. No input throws; every error comes back as a string.
 */
#include "command.h"

#include <charconv>
#include <optional>

namespace kx::uhid_keyboard {

namespace {

// The most bytes one report may carry (what the kernel's uhid takes).
constexpr std::size_t kMaxReportBytes = 4096;
constexpr unsigned kMaxGarbageReports = 100000;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits on any run of blanks: "  report  u2 0D03 " gives "report", "u2" and "0D03", and blank
// text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A decimal number from min to max, nothing else.
std::optional<unsigned> Number(std::string_view word, unsigned min, unsigned max) {
  unsigned value = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  // ptr != end rejects trailing text such as "12x". from_chars rejects a sign or an empty word,
  // and a value too large for unsigned sets ec.
  if (word.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<bool> OnOff(std::string_view word) {
  if (word == "on") return true;
  if (word == "off") return false;
  return std::nullopt;
}

std::variant<Command, std::string> ParseReport(const std::vector<std::string_view>& words) {
  Command command{.kind = Command::Kind::kReport, .first = 1};
  std::size_t next = 1;
  // An optional uN right after "report" picks the collection, which defaults to 1. "u6" or a bare
  // "u" is an error, not hex.
  if (next < words.size() && words[next].starts_with('u')) {
    const auto collection = Number(words[next].substr(1), 1, 5);
    if (!collection) return "report: the collection is u1 to u5";
    command.first = *collection;
    ++next;
  }
  for (; next < words.size(); ++next) {
    const std::string_view word = words[next];
    // Words may hold several bytes, so "0D0302" gives 0D 03 02, but an odd length such as "D03" is
    // refused.
    if (word.size() % 2 != 0) return "report: bytes are pairs of hex digits";
    for (std::size_t i = 0; i < word.size(); i += 2) {
      const int high = HexDigit(word[i]);
      const int low = HexDigit(word[i + 1]);
      if (high < 0 || low < 0) return "report: bytes are pairs of hex digits";
      command.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
  }
  if (command.bytes.empty()) return "report: no bytes";
  // The limit is checked only after every byte has been parsed.
  if (command.bytes.size() > kMaxReportBytes) return "report: more than 4096 bytes";
  return command;
}

}  // namespace

std::variant<Command, std::string> ParseCommand(std::string_view text) {
  // One command a file: text on a second line is refused rather than half obeyed.
  const std::size_t firstText = text.find_first_not_of(" \t\r\n");
  // The search for a second line starts at the first text, so leading blank lines are fine:
  // "\nplug\n\n" passes, while "plug\nquit" is refused.
  if (firstText != std::string_view::npos) {
    const std::size_t lineEnd = text.find('\n', firstText);
    if (lineEnd != std::string_view::npos &&
        text.find_first_not_of(" \t\r\n", lineEnd) != std::string_view::npos) {
      return "one command per file";
    }
  }
  const std::vector<std::string_view> words = Words(text);
  if (words.empty()) return "empty command";
  const std::string_view name = words[0];
  const std::size_t arguments = words.size() - 1;
  // Commands without arguments refuse even one extra word.
  auto bare = [&](Command::Kind kind) -> std::variant<Command, std::string> {
    if (arguments != 0) return std::string(name) + ": takes no arguments";
    return Command{.kind = kind};
  };
  auto onOff = [&](Command::Kind kind) -> std::variant<Command, std::string> {
    // Exactly one argument is accepted, and it must be "on" or "off".
    const auto on = arguments == 1 ? OnOff(words[1]) : std::nullopt;
    if (!on) return std::string(name) + ": on or off";
    return Command{.kind = kind, .on = *on};
  };
  if (name == "plug") return bare(Command::Kind::kPlug);
  if (name == "unplug") return bare(Command::Kind::kUnplug);
  if (name == "dump") return bare(Command::Kind::kDump);
  if (name == "quit") return bare(Command::Kind::kQuit);
  if (name == "stall") return onOff(Command::Kind::kStall);
  if (name == "garbage") return onOff(Command::Kind::kGarbage);
  if (name == "firmware") {
    // Both numbers are required, and each must be in 0-255.
    const auto major = arguments == 2 ? Number(words[1], 0, 255) : std::nullopt;
    const auto minor = arguments == 2 ? Number(words[2], 0, 255) : std::nullopt;
    if (!major || !minor) return "firmware: two numbers 0-255";
    return Command{.kind = Command::Kind::kFirmware, .first = *major, .second = *minor};
  }
  if (name == "select-mode") {
    const auto mode = arguments == 1 ? Number(words[1], 0, 5) : std::nullopt;
    if (!mode) return "select-mode: a mode 0-5";
    return Command{.kind = Command::Kind::kSelectMode, .first = *mode};
  }
  if (name == "garbage-reports") {
    const auto count = arguments == 1 ? Number(words[1], 0, kMaxGarbageReports) : std::nullopt;
    if (!count) return "garbage-reports: a count 0-100000";
    return Command{.kind = Command::Kind::kGarbageReports, .first = *count};
  }
  if (name == "report") return ParseReport(words);
  // The name in the message is cut to 40 characters.
  return "unknown command " + std::string(name.substr(0, 40));
}

}  // namespace kx::uhid_keyboard
