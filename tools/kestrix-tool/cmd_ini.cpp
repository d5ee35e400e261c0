// kestrix-tool ini: reads and writes values of settings and profile files as the agent does.
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "platform/text_util.h"
#include "profiles/ini/ini_file.h"
#include "tool_file.h"

namespace kx::tool {

namespace {

// Upper bound on get-struct's SIZE, 16 MiB, which caps the buffer allocated for the read.
constexpr std::int64_t kMaxStructSize = 16 * 1024 * 1024;

// A whole decimal number in [low, high], optionally signed.
std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low,
                                        std::int64_t high) {
  // At most 12 digits are accepted, so value * 10 cannot overflow int64 before the range check. A
  // lone sign or empty text is rejected. Leading zeros count towards the 12: for example, "-00042"
  // within INT32 bounds gives -42.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size() || text.size() - i > 12) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Rejects empty or odd-length text and any non-hex digit. For example, "0a1b" gives {0x0a, 0x1b}.
std::optional<std::vector<std::uint8_t>> ParseHex(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigitValue(text[i]);
    int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// Used by the write subcommands' checkNames, because a section or key with a line break could not
// be one line of the file.
bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The arguments every ini subcommand takes first.
struct Place {
  std::string file;
  std::string section;
  std::string key;
};

// Every subcommand binds FILE, SECTION and KEY to the same Place. Only one subcommand runs, so the
// sharing is harmless.
CLI::App* AddIniLeaf(CLI::App& ini, const std::string& name, const std::string& description,
                     Place& place) {
  CLI::App* sub = ini.add_subcommand(name, description);
  sub->add_option("FILE", place.file, "the settings or profile file (- for standard input)")
      ->required();
  sub->add_option("SECTION", place.section, "the section's name")->required();
  sub->add_option("KEY", place.key, "the key's name")->required();
  return sub;
}

// A failed write is reported against the file. Otherwise the result goes to standard output
// through WriteBackToStandardOutput, and a failure there is reported separately.
int Written(const ToolFile& file, bool ok) {
  if (!ok) return Fail(file.Name(), "cannot write the file");
  if (!file.WriteBackToStandardOutput()) return Fail("standard output", "cannot write");
  return kExitOk;
}

void AddIni(CLI::App& tool) {
  CLI::App* ini = AddGroup(tool, "ini", "read and write values of settings and profile files");
  auto place = std::make_shared<Place>();
  // The one string bound to the last argument of get-int (DEFAULT), get-struct (SIZE), set (VALUE)
  // and set-struct (HEX).
  auto value = std::make_shared<std::string>();
  auto fallback = std::make_shared<std::optional<std::string>>();

  CLI::App* get =
      AddIniLeaf(*ini, "get", "a text value, UTF-8 (DEFAULT when it is missing)", *place);
  get->add_option("DEFAULT", *fallback, "the text for a missing key (default: empty)");
  get->callback([=] {
    ToolFile file(place->file);
    profiles::IniFile engine(file.WindowsPath());
    std::cout << ToUtf8(engine.ReadText(FromUtf8(place->section), FromUtf8(place->key),
                                        FromUtf8(fallback->value_or(""))))
              << "\n";
  });

  CLI::App* getInt =
      AddIniLeaf(*ini, "get-int", "a signed 32-bit number, as the agent reads it", *place);
  getInt->add_option("DEFAULT", *value, "the number for a missing or empty key")->required();
  getInt->callback([=] {
    // DEFAULT is checked before the file is opened, so a bad default is a usage error even for a
    // missing file.
    const auto number = ParseNumber(*value, INT32_MIN, INT32_MAX);
    if (!number) UsageError("ini get-int: DEFAULT must be a 32-bit integer: " + *value);
    ToolFile file(place->file);
    const UINT read = profiles::IniFile(file.WindowsPath())
                          .ReadInt(FromUtf8(place->section), FromUtf8(place->key),
                                   static_cast<std::int32_t>(*number));
    // ReadInt returns an unsigned value. The cast shows it as signed 32-bit: for example,
    // 0xFFFFFFFF prints as -1.
    std::cout << static_cast<std::int32_t>(read) << "\n";
  });

  CLI::App* getStruct = AddIniLeaf(
      *ini, "get-struct", "a struct value's bytes in lower-case hex; exit 1 when invalid", *place);
  getStruct->add_option("SIZE", *value, "the record's size in bytes")->required();
  getStruct->callback([=] {
    const auto size = ParseNumber(*value, 1, kMaxStructSize);
    // ParseNumber takes a sign, but SIZE must not have one. So "+4" is refused although 4 is in
    // range.
    if (!size || (*value)[0] == '-' || (*value)[0] == '+') {
      UsageError("ini get-struct: SIZE must be a number of bytes from 1: " + *value);
    }
    ToolFile file(place->file);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    // A record ReadStruct rejects prints nothing and exits 1.
    if (!profiles::IniFile(file.WindowsPath())
             .ReadStruct(FromUtf8(place->section), FromUtf8(place->key), bytes)) {
      SetExitStatus(kExitFailed);
      return;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
      // The high nibble, then the low one. For example, 0xA7 gives "a7".
      hex.push_back(kDigits[b >> 4]);
      hex.push_back(kDigits[b & 0x0F]);
    }
    std::cout << hex << "\n";
  });

  // Run only by the writing subcommands. The readers accept any section and key names.
  auto checkNames = [place](const char* sub) {
    if (HasLineBreak(place->section) || HasLineBreak(place->key)) {
      UsageError(std::string("ini ") + sub + ": SECTION and KEY cannot hold line breaks");
    }
  };
  CLI::App* set = AddIniLeaf(*ini, "set", "writes a text value", *place);
  set->add_option("VALUE", *value, "the text (cut at its first line break)")->required();
  set->callback([=] {
    checkNames("set");
    ToolFile file(place->file);
    SetExitStatus(Written(
        file, profiles::IniFile(file.WindowsPath())
                  .WriteText(FromUtf8(place->section), FromUtf8(place->key), FromUtf8(*value))));
  });

  CLI::App* setStruct = AddIniLeaf(*ini, "set-struct", "writes bytes as a struct value", *place);
  setStruct->add_option("HEX", *value, "the bytes as pairs of hex digits")->required();
  setStruct->callback([=] {
    checkNames("set-struct");
    const auto bytes = ParseHex(*value);
    if (!bytes) UsageError("ini set-struct: HEX must be pairs of hex digits: " + *value);
    ToolFile file(place->file);
    SetExitStatus(
        Written(file, profiles::IniFile(file.WindowsPath())
                          .WriteStruct(FromUtf8(place->section), FromUtf8(place->key), *bytes)));
  });
}

}  // namespace

KX_TOOL_COMMAND(ini, AddIni);

}  // namespace kx::tool
