// The rig's keyboard from a Windows program under Wine: the uhid keyboard of the QEMU rig, a
// Linux program, takes its commands as files in its control folder (reached through Wine's
// drive Z:) and leaves its transfer log and memory dump there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard_model/keyboard_firmware.h"
#include "keyboard_model/keyboard_records.h"

namespace kx::win32::testing {

class RigKeyboard {
 public:
  // The control folder named by KX_UHID_DIR (a Linux path); unavailable without it.
  RigKeyboard();

  bool Available() const { return !folder_.empty(); }
  const std::wstring& Folder() const { return folder_; }

  // Runs one command ("plug", "select-mode 2", "stall on" ...); true when the keyboard answered
  // "ok" within the time. This program's windows answer meanwhile.
  bool Do(std::string_view command, int timeoutMs = 30000);
  // What the keyboard saw on the wire so far, oldest first.
  std::vector<keyboard::TransferLine> Transfers() const;
  // The keyboard's memory now (a dump is asked for first).
  std::optional<keyboard::KeyboardMemory> Memory();

 private:
  std::wstring folder_;  // Windows path, without a trailing backslash
  unsigned sequence_ = 0;
};

}  // namespace kx::win32::testing
