// The text forms in which a keyboard of ours (the Wine tests' HID library, the uhid keyboard)
// tells a test what happened: one line per transfer on the wire, and a dump of the keyboard's
// memory. Written by the keyboard, read back by the test, so both go through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard_model/keyboard_firmware.h"

namespace kx::keyboard {

// One transfer: "W|R <ms> <device id hex> <usage> <1 taken|0 refused> <bytes hex>".
struct TransferLine {
  char kind = 'W';         // 'W' the host wrote, 'R' the host read
  std::uint64_t ms = 0;    // since the keyboard started
  unsigned deviceId = 0;   // the host's id of the collection, where known
  unsigned usage = 0;      // the collection's usage; 0 for none
  bool ok = false;
  std::string bytes;       // upper-case hex, two digits a byte
};

std::string FormatTransfer(const TransferLine& transfer);
std::optional<TransferLine> ParseTransfer(std::string_view line);
// Every transfer of a log's text, oldest first; lines that are no transfer are skipped.
std::vector<TransferLine> ParseTransferLog(std::string_view text);

// The memory as lines of "<name> <values>": the mode, the option bytes, the count of 0A 0F,
// then per mode its key matrix, macros, lighting effect and colour and key colours.
std::string FormatMemory(const KeyboardMemory& memory);
// The memory a FormatMemory text describes; nothing for a malformed text.
std::optional<KeyboardMemory> ParseMemory(std::string_view text);

std::string HexOf(const BYTE* bytes, std::size_t count);

}  // namespace kx::keyboard
