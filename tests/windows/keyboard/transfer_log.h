// Reads the substitute keyboard's transfer log (see test_keyboard_control.h for its lines), in
// the keyboard model's format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard_model/keyboard_records.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace kx::test_keyboard {

using Transfer = keyboard::TransferLine;

// Every transfer logged so far, oldest first; none when there is no log.
inline std::vector<Transfer> ReadTransferLog(std::u16string_view path) {
  std::optional<std::vector<std::uint8_t>> bytes = os::Files().ReadAll(path);
  if (!bytes) return {};
  return keyboard::ParseTransferLog(std::string(bytes->begin(), bytes->end()));
}

}  // namespace kx::test_keyboard
