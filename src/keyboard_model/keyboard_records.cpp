/*
 * Converts transfers and keyboard memory to and from line-based text, using upper-case hex for
 * byte runs. A transfer line holds fixed fields; ParseTransfer rejects a malformed line, while
 * ParseTransferLog skips it. FormatMemory writes one named line per item, and ParseMemory reads
 * those lines back into a fresh KeyboardMemory, failing the whole text on any unknown or malformed
 * line. The two memory functions mirror each other's conventions, such as hex colours and macro
 * write counts of zero, so a dump survives a round trip.
 */
#include "keyboard_model/keyboard_records.h"

#include <cstdlib>
#include <sstream>

namespace kx::keyboard {

namespace {

// Returns -1 for any character that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool BytesOfHex(std::string_view hex, BYTE* out, std::size_t count) {
  // The length must be exact: count 2 needs four digits. A bad digit fails the call after the
  // earlier bytes have already been written to out.
  if (hex.size() != 2 * count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<BYTE>(high * 16 + low);
  }
  return true;
}

std::optional<unsigned long> NumberOf(const std::string& word, int base = 10) {
  // Without this check an empty word would pass, because strtoul would leave end pointing at the
  // terminating zero.
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(word.c_str(), &end, base);
  // The whole word must be a number, so "12x" is rejected.
  if (end == nullptr || *end != 0) return std::nullopt;
  return value;
}

}  // namespace

std::string HexOf(const BYTE* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The high nibble comes first: 0xA5 becomes "A5".
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return hex;
}

std::string FormatTransfer(const TransferLine& t) {
  std::ostringstream out;
  // Only the device id is written in hex, with no prefix; the other numbers are decimal, for
  // example "W 40 1a 2 1 0A03".
  out << t.kind << ' ' << t.ms << ' ' << std::hex << t.deviceId << std::dec << ' ' << t.usage
      << ' ' << (t.ok ? 1 : 0) << ' ' << t.bytes;
  return out.str();
}

std::optional<TransferLine> ParseTransfer(std::string_view line) {
  std::istringstream fields{std::string(line)};
  TransferLine t;
  int ok = -1;
  // The stream switches to hex for the device id and back to decimal before the usage, mirroring
  // FormatTransfer.
  if (!(fields >> t.kind >> t.ms >> std::hex >> t.deviceId >> std::dec >> t.usage >> ok)) {
    return std::nullopt;
  }
  if ((t.kind != 'W' && t.kind != 'R') || (ok != 0 && ok != 1)) return std::nullopt;
  t.ok = ok == 1;
  // A missing bytes field leaves bytes empty, and the failed extraction is ignored.
  fields >> t.bytes;  // a transfer of no bytes has none
  return t;
}

std::vector<TransferLine> ParseTransferLog(std::string_view text) {
  std::vector<TransferLine> transfers;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // Lines that do not parse, such as other log text, are dropped rather than failing the whole
    // log.
    if (auto t = ParseTransfer(line)) transfers.push_back(std::move(*t));
  }
  return transfers;
}

std::string FormatMemory(const KeyboardMemory& memory) {
  std::ostringstream out;
  // Casting to unsigned makes a BYTE print as a number rather than a character.
  out << "mode " << unsigned{memory.mode} << '\n';
  out << "firmware " << unsigned{memory.firmwareMajor} << ' ' << unsigned{memory.firmwareMinor}
      << '\n';
  if (memory.pollingRateMask) out << "polling " << unsigned{*memory.pollingRateMask} << '\n';
  if (memory.keyMode) out << "keymode " << unsigned{*memory.keyMode} << '\n';
  out << "command0F " << memory.command0FCount << '\n';
  for (std::size_t m = 0; m < memory.modes.size(); ++m) {
    const ModeMemory& mode = memory.modes[m];
    out << "matrix " << m << ' ' << mode.keyMatrixWrites << ' '
        << HexOf(mode.keyMatrix.data(), mode.keyMatrix.size()) << '\n';
    for (const auto& [code, macro] : mode.macros) {
      const auto writes = mode.macroWrites.find(code);
      out << "macro " << m << ' ' << unsigned{code} << ' '
          << (writes == mode.macroWrites.end() ? 0 : writes->second) << ' '
          << HexOf(macro.data(), macro.size()) << '\n';
    }
    if (mode.lightEffect) out << "effect " << m << ' ' << unsigned{*mode.lightEffect} << '\n';
    // Colours are written in hex with no prefix, which is why ParseMemory reads them with base 16.
    if (mode.lightColor) out << "colour " << m << ' ' << std::hex << *mode.lightColor << std::dec
                             << '\n';
    for (const auto& [code, colour] : mode.keyColors) {
      out << "keycolour " << m << ' ' << unsigned{code} << ' ' << std::hex << colour << std::dec
          << '\n';
    }
  }
  return out.str();
}

std::optional<KeyboardMemory> ParseMemory(std::string_view text) {
  KeyboardMemory memory;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::vector<std::string> words;
    fields >> name;
    for (std::string word; fields >> word;)
      words.push_back(word);
    // Blank lines are skipped. Any other line must match one of the branches below, or the whole
    // parse fails.
    if (name.empty()) continue;
    // An index past the last word yields nothing, so a missing field fails its branch's condition.
    auto number = [&](std::size_t i, int base = 10) -> std::optional<unsigned long> {
      return i < words.size() ? NumberOf(words[i], base) : std::nullopt;
    };
    auto modeAt = [&](std::size_t i) -> ModeMemory* {
      const auto m = number(i);
      // The mode index must be below 6; otherwise the line is rejected.
      return m && *m < memory.modes.size() ? &memory.modes[*m] : nullptr;
    };
    if (name == "mode" && number(0)) {
      // static_cast keeps only the low byte, so 300 would become 44.
      memory.mode = static_cast<BYTE>(*number(0));
    } else if (name == "firmware" && number(0) && number(1)) {
      memory.firmwareMajor = static_cast<BYTE>(*number(0));
      memory.firmwareMinor = static_cast<BYTE>(*number(1));
    } else if (name == "polling" && number(0)) {
      memory.pollingRateMask = static_cast<BYTE>(*number(0));
    } else if (name == "keymode" && number(0)) {
      memory.keyMode = static_cast<BYTE>(*number(0));
    } else if (name == "command0F" && number(0)) {
      memory.command0FCount = *number(0);
    } else if (name == "matrix" && modeAt(0) && number(1) && words.size() == 3) {
      ModeMemory& mode = *modeAt(0);
      mode.keyMatrixWrites = *number(1);
      // The matrix hex must be exactly 276 digits, one byte per cell. A line with more or fewer
      // than three words falls through to the failing else.
      if (!BytesOfHex(words[2], mode.keyMatrix.data(), mode.keyMatrix.size())) return std::nullopt;
    } else if (name == "macro" && modeAt(0) && number(1) && number(2) && words.size() == 4) {
      ModeMemory& mode = *modeAt(0);
      const BYTE code = static_cast<BYTE>(*number(1));
      // operator[] creates the macro entry before the hex is checked; a bad hex string fails the
      // whole parse anyway.
      auto& macro = mode.macros[code];
      if (!BytesOfHex(words[3], macro.data(), macro.size())) return std::nullopt;
      // A count of zero is not stored, matching FormatMemory, which prints 0 for a macro with no
      // entry.
      if (*number(2) != 0) mode.macroWrites[code] = *number(2);
    } else if (name == "effect" && modeAt(0) && number(1)) {
      modeAt(0)->lightEffect = static_cast<BYTE>(*number(1));
    } else if (name == "colour" && modeAt(0) && number(1, 16)) {
      modeAt(0)->lightColor = static_cast<COLORREF>(*number(1, 16));
    } else if (name == "keycolour" && modeAt(0) && number(1) && number(2, 16)) {
      modeAt(0)->keyColors[static_cast<BYTE>(*number(1))] = static_cast<COLORREF>(*number(2, 16));
    } else {
      return std::nullopt;
    }
  }
  return memory;
}

}  // namespace kx::keyboard
