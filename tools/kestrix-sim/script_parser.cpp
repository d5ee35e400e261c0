/*
 * Turns one script line into a ScriptCommand or an error text. Tokenize splits the line into bare
 * words and quoted texts and stops at a # outside quotes. ParseScriptLine refuses a line led by a
 * quoted text and passes the rest to ParseCommand. ParseCommand matches the first word without
 * regard to case and checks the argument count and each argument through ParseNumber,
 * PointerSized, Unsigned or ReportByte. A blank or comment-only line yields neither a command nor
 * an error.
 */
#include "script_parser.h"

#include <limits>

#include "message_names.h"
#include "platform/text_util.h"

namespace kx::simtool {

namespace {

// quoted marks a text given in double quotes; the number readers refuse it even when it holds only
// digits.
struct Token {
  std::string text;
  bool quoted = false;
};

// '\r' counts as blank, so a line read from a file with CRLF endings still ends cleanly.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Lowers ASCII letters only, without the locale, so command words compare the same everywhere.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Splits a line into words and quoted texts; a # outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Token token;
    if (line[i] == '"') {
      // A quoted text ends at the next quote; with no escapes, a text cannot itself hold a quote.
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        *error = "a text in quotes has no closing quote";
        return false;
      }
      token.text = std::string(line.substr(i + 1, close - i - 1));
      token.quoted = true;
      i = close + 1;
      // "a"b is refused rather than read as two tokens; a # right after the quote is allowed and
      // ends the line.
      if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        *error = "a closing quote must be followed by a space";
        return false;
      }
    } else {
      const std::size_t start = i;
      // A bare word ends at a blank or a #, so plug#note reads as plug.
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
        ++i;
      token.text = std::string(line.substr(start, i - start));
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

// The sign is kept apart from the magnitude so that -9223372036854775808 still fits in 64 bits for
// PointerSized.
struct Number {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// Decimal, 0x-hex, either with a leading minus.
std::optional<Number> ParseNumber(const Token& token) {
  if (token.quoted) return std::nullopt;
  std::string_view s = token.text;
  Number n;
  if (!s.empty() && s[0] == '-') {
    n.negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  // A lone "0x" is not taken as a prefix, so it is read as decimal digits and refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    const int digit = HexDigitValue(c);
    // In base 10 a hex letter gives a digit of 10 or more and is refused, so "1a" is not a decimal
    // number.
    if (digit < 0 || digit >= base) return std::nullopt;
    // magnitude * base + digit fits exactly when magnitude <= (max - digit) / base. At
    // 1844674407370955161, digit 5 passes and gives the largest value, 18446744073709551615. Digit
    // 6 fails, because (max - 6) / 10 is 1844674407370955160.
    if (n.magnitude > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) /
                          static_cast<unsigned>(base)) {
      return std::nullopt;  // too large for 64 bits
    }
    n.magnitude = n.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  return n;
}

// A pointer-sized parameter: negative numbers wrap (-1 sets every bit).
std::optional<std::uint64_t> PointerSized(const Token& token) {
  const auto n = ParseNumber(token);
  if (!n) return std::nullopt;
  if (!n->negative) return n->magnitude;
  // Magnitudes up to 2^63 are allowed, the lowest signed 64-bit value. 0 - magnitude wraps modulo
  // 2^64, so -1 gives every bit set and -2 gives 0xFFFFFFFFFFFFFFFE.
  if (n->magnitude > (std::uint64_t{1} << 63)) return std::nullopt;
  return std::uint64_t{0} - n->magnitude;
}

std::optional<std::uint64_t> Unsigned(const Token& token, std::uint64_t highest) {
  const auto n = ParseNumber(token);
  // "-0" is taken as 0, and every other negative is refused; highest is inclusive, so firmware 255
  // passes and 256 fails.
  if (!n || (n->negative && n->magnitude != 0) || n->magnitude > highest) return std::nullopt;
  return n->magnitude;
}

// One report byte: one or two hex digits, with or without 0x.
std::optional<BYTE> ReportByte(const Token& token) {
  std::string_view s = token.text;
  if (token.quoted) return std::nullopt;
  // "0x0d", "0d" and "d" all give 13, while "100" is refused as too long for one byte.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty() || s.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : s) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return static_cast<BYTE>(value);
}

using Kind = ScriptCommand::Kind;

ParsedLine Fail(std::string error) {
  return ParsedLine{std::nullopt, std::move(error)};
}

ParsedLine Done(ScriptCommand command) {
  return ParsedLine{std::move(command), {}};
}

// Relies on ParseScriptLine having made sure t is not empty and t[0] is not quoted.
ParsedLine ParseCommand(const std::vector<Token>& t) {
  const std::string& word = t[0].text;
  const std::size_t args = t.size() - 1;
  ScriptCommand c;

  if (SameWord(word, "plug") || SameWord(word, "unplug") || SameWord(word, "quit")) {
    if (args != 0) return Fail("\"" + word + "\" takes nothing after it");
    c.kind = SameWord(word, "plug")     ? Kind::kPlug
             : SameWord(word, "unplug") ? Kind::kUnplug
                                        : Kind::kQuit;
    return Done(c);
  }
  if (SameWord(word, "firmware")) {
    // The count is checked before t[1] and t[2] are read, so a short line never indexes past the
    // tokens.
    const auto a = args == 2 ? Unsigned(t[1], 255) : std::nullopt;
    const auto b = args == 2 ? Unsigned(t[2], 255) : std::nullopt;
    if (!a || !b) return Fail("\"firmware\" takes two numbers from 0 to 255, as in: firmware 1 3");
    c.kind = Kind::kFirmware;
    c.major = static_cast<BYTE>(*a);
    c.minor = static_cast<BYTE>(*b);
    return Done(c);
  }
  if (SameWord(word, "report")) {
    if (args == 0) {
      return Fail(
          "\"report\" takes the report's bytes in hex, as in: report 0d 03 02 00 00 00 00 00 00");
    }
    c.kind = Kind::kReport;
    for (std::size_t i = 1; i < t.size(); ++i) {
      const auto byte = ReportByte(t[i]);
      if (!byte) return Fail("\"" + t[i].text + "\" is not a byte in hex (two digits, as in 0d)");
      c.bytes.push_back(*byte);
    }
    return Done(c);
  }
  if (SameWord(word, "post")) {
    // The first argument is tried as a number, then as the sync name, then through the
    // message-name table; a quoted argument is never taken as a name.
    auto message = args == 3 ? Unsigned(t[1], 0xFFFFFFFFu) : std::nullopt;
    if (args == 3 && !message && !t[1].quoted) {
      if (SameWord(t[1].text, kSyncMessageName)) {
        c.syncMessage = true;
        // 0 only lets the check below pass; Execute asks the desktop for the number of the sync
        // message.
        message = 0;
      } else if (const auto named = MessageOfName(t[1].text)) {
        message = *named;
      }
    }
    const auto w = args == 3 ? PointerSized(t[2]) : std::nullopt;
    const auto l = args == 3 ? PointerSized(t[3]) : std::nullopt;
    if (!message || !w || !l) {
      return Fail(
          "\"post\" takes a message number (0 to 0xffffffff) or name and two parameters, as in: "
          "post 0x658 3 0 or post WM_PROFILE_SYNC 0 0");
    }
    c.kind = Kind::kPost;
    c.message = static_cast<UINT>(*message);
    c.wParam = static_cast<WPARAM>(*w);
    c.lParam = static_cast<LPARAM>(*l);
    return Done(c);
  }
  if (SameWord(word, "broadcast")) {
    const auto code = args == 2 ? PointerSized(t[1]) : std::nullopt;
    const auto l = args == 2 ? PointerSized(t[2]) : std::nullopt;
    if (!code || !l) return Fail("\"broadcast\" takes a code and a value, as in: broadcast 1 -1");
    c.kind = Kind::kBroadcast;
    c.wParam = static_cast<WPARAM>(*code);
    c.lParam = static_cast<LPARAM>(*l);
    return Done(c);
  }
  if (SameWord(word, "foreground")) {
    // A quoted name is accepted, but an empty one ("") is not.
    if (args != 1 || t[1].text.empty()) {
      return Fail("\"foreground\" takes an executable name, as in: foreground racer.exe");
    }
    c.kind = Kind::kForeground;
    c.text = t[1].text;
    return Done(c);
  }
  if (SameWord(word, "window") || SameWord(word, "close")) {
    if (args != 1) {
      return Fail("\"" + word + "\" takes a window title in quotes, as in: " + word +
                  " \"ManageProfile\"");
    }
    c.kind = SameWord(word, "window") ? Kind::kWindow : Kind::kClose;
    c.text = t[1].text;
    return Done(c);
  }
  if (SameWord(word, "wait")) {
    const auto ms = args == 1 ? Unsigned(t[1], kLongestWaitMs) : std::nullopt;
    if (!ms) {
      return Fail("\"wait\" takes a number of milliseconds from 0 to " +
                  std::to_string(kLongestWaitMs) + ", as in: wait 2000");
    }
    c.kind = Kind::kWait;
    c.ms = *ms;
    return Done(c);
  }
  if (SameWord(word, "registry")) {
    const bool create = args == 2 && !t[1].quoted && SameWord(t[1].text, "create");
    const bool remove = args == 2 && !t[1].quoted && SameWord(t[1].text, "delete");
    // When args is not 2, create and remove are both false, so the || stops before t[2] is read.
    if ((!create && !remove) || t[2].text.empty()) {
      return Fail(
          "\"registry\" takes create or delete and a key path in quotes, as in: "
          "registry delete \"SOFTWARE\\Kestrix\"");
    }
    c.kind = create ? Kind::kRegistryCreate : Kind::kRegistryDelete;
    c.text = t[2].text;
    return Done(c);
  }
  if (SameWord(word, "agent")) {
    // Subcommands, unlike command words, are matched with case: "Status" is refused.
    const std::string sub = args >= 1 && !t[1].quoted ? t[1].text : "";
    const bool noMode = sub == "status" || sub == "write-profile" || sub == "reload";
    const bool optionalMode = sub == "write-lighting";
    const bool needsMode = sub == "select-mode";
    const auto mode = args == 2 ? Unsigned(t[2], 5) : std::nullopt;
    // Write-lighting with an unreadable MODE fails, because mode is empty while args is 2;
    // select-mode without MODE fails; no subcommand takes three arguments.
    const bool ok =
        (noMode && args == 1) || (optionalMode && (args == 1 || mode)) || (needsMode && mode);
    if (!ok) {
      return Fail(
          "\"agent\" takes status, write-profile, write-lighting [MODE], select-mode MODE or "
          "reload (MODE 0 to 5), as in: agent write-profile");
    }
    c.kind = Kind::kAgent;
    c.text = sub;
    // Left empty when no MODE was given, so write-lighting alone passes no mode to the agent.
    if (mode) c.mode = static_cast<int>(*mode);
    return Done(c);
  }
  return Fail("unknown command \"" + word +
              "\" (the commands are plug, unplug, firmware, report, post, broadcast, "
              "foreground, window, close, wait, registry, agent and quit)");
}

}  // namespace

ParsedLine ParseScriptLine(std::string_view line) {
  std::vector<Token> tokens;
  std::string error;
  if (!Tokenize(line, &tokens, &error)) return Fail(error);
  // A blank or comment-only line gives a ParsedLine with no command and no error, and the callers
  // skip it.
  if (tokens.empty()) return ParsedLine{};
  if (tokens[0].quoted) return Fail("a line starts with a command, not a text in quotes");
  return ParseCommand(tokens);
}

}  // namespace kx::simtool
