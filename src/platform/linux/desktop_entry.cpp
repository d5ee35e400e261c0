/*
 * Turns a desktop entry into the argument list of the program it starts. DesktopEntryExec finds
 * the Exec value of the [Desktop Entry] group line by line. ExecArguments takes such a value,
 * undoes its string escapes, splits it on blanks outside double quotes and drops field codes from
 * unquoted arguments. IsDesktopEntryPath picks entry files by their extension alone.
 */
#include "platform/linux/desktop_entry.h"

#include <algorithm>
#include <cctype>

namespace kx::linux_platform {

namespace {

// The escapes of a string value (\s \n \t \r \\), undone before the Exec line is split.
std::string UnescapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept as is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    // Example: "a\sb" becomes "a b", while "\"" stays "\"" so the quote scan in ExecArguments
    // still sees an escaped quote.
    const char next = value[++i];
    switch (next) {
      case 's':
        out.push_back(' ');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        // Not a string escape: kept for the quoting rules of the Exec line.
        out.push_back('\\');
        out.push_back(next);
        break;
    }
  }
  return out;
}

// The trailing carriage return lets a file with CRLF line ends match "Exec" and "[Desktop Entry]"
// as well.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// A field code ("%f") standing as a whole argument removes it; inside an argument it goes;
// "%%" is a percent sign.
std::string WithoutFieldCodes(std::string_view argument, bool* wholeCode) {
  *wholeCode = argument.size() == 2 && argument[0] == '%' && argument[1] != '%';
  std::string out;
  // Each percent sign takes the next character with it: "--file=%f" becomes "--file=", "100%%"
  // becomes "100%", and a lone trailing "%" disappears.
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '%') {
      out.push_back(argument[i]);
    } else if (i + 1 < argument.size()) {
      if (argument[++i] == '%') out.push_back('%');
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> ExecArguments(std::string_view exec) {
  const std::string line = UnescapeValue(exec);
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;  // the argument had quotes: field codes in it are literal text
  // A run of blanks calls this many times, but only the first does anything, since inArgument is
  // false after it; so "a   b" gives two arguments, not empty ones.
  auto finish = [&] {
    if (!inArgument) return;
    bool wholeCode = false;
    std::string argument = quoted ? current : WithoutFieldCodes(current, &wholeCode);
    // Example: "app %U" gives just ["app"], because "%U" is a whole code and its argument is
    // dropped.
    if (!wholeCode) arguments.push_back(std::move(argument));
    current.clear();
    inArgument = false;
    quoted = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      finish();
    } else if (c == '"') {
      inArgument = true;
      quoted = true;
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;  // no closing quote
        if (line[i] == '"') break;
        // Inside quotes only these four characters are escaped by a backslash; for example
        // "\"a\\\"b\"" gives a"b, while other backslashes stay.
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos) {
          ++i;
        }
        current.push_back(line[i]);
      }
    } else {
      inArgument = true;
      current.push_back(c);
    }
  }
  finish();
  // An Exec of only field codes, or one starting with "\"\"", leaves no program to run.
  if (arguments.empty() || arguments.front().empty()) return std::nullopt;
  return arguments;
}

std::optional<std::string> DesktopEntryExec(std::string_view fileText) {
  bool inEntry = false;
  // The loop runs while start <= size, so a last line without a newline is still read.
  for (std::size_t start = 0; start <= fileText.size();) {
    std::size_t end = fileText.find('\n', start);
    if (end == std::string_view::npos) end = fileText.size();
    const std::string_view line = Trim(fileText.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header turns matching off, so an Exec in a later group such as an action
      // is ignored; the first Exec in the entry group wins.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Both key and value are trimmed, so "Exec = app" matches, while a localized key such as
    // "Exec[de]" does not.
    if (Trim(line.substr(0, equals)) == "Exec") return std::string(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

bool IsDesktopEntryPath(std::string_view path) {
  constexpr std::string_view kExtension = ".desktop";
  // At least one character must come before the extension, so ".desktop" alone is not an entry.
  if (path.size() <= kExtension.size()) return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    // Only the path's character is lowered; the extension literal is already lowercase.
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace kx::linux_platform
