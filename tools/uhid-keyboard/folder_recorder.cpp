/*
 * Records the keyboard's traffic in a folder. Open creates or truncates transfers.log and
 * inputs.log, Append writes one formatted transfer line and flushes it so readers see it at once,
 * and WriteMemory replaces memory.txt atomically. If the second file fails to open, the first
 * stays open until the destructor closes it.
 */
#include "folder_recorder.h"

#include "command_channel.h"
#include "keyboard_model/keyboard_records.h"

namespace kx::uhid_keyboard {

FolderRecorder::~FolderRecorder() {
  if (transfers_ != nullptr) std::fclose(transfers_);
  if (inputs_ != nullptr) std::fclose(inputs_);
}

std::string FolderRecorder::Open() {
  const std::filesystem::path transfers = dir_ / "transfers.log";
  const std::filesystem::path inputs = dir_ / "inputs.log";
  transfers_ = std::fopen(transfers.c_str(), "w");
  if (transfers_ == nullptr) return "cannot write " + transfers.string();
  inputs_ = std::fopen(inputs.c_str(), "w");
  if (inputs_ == nullptr) return "cannot write " + inputs.string();
  return "";
}

void FolderRecorder::Append(std::FILE* log, const keyboard::TransferLine& line) {
  if (log == nullptr) return;
  const std::string text = keyboard::FormatTransfer(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), log);
  std::fflush(log);
}

bool FolderRecorder::WriteMemory(const std::string& text) {
  return WriteAtomically(dir_ / "memory.txt", text);
}

}  // namespace kx::uhid_keyboard
