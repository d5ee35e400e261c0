// The keyboard's records in its control folder:
//   transfers.log  every report the host wrote or read (W/R lines of keyboard_records.h)
//   inputs.log     every input report the keyboard sent (R lines: the host reads them)
//   memory.txt     the memory dump the last "dump" command wrote
// The logs start empty when the keyboard starts and are flushed line by line.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "keyboard.h"

namespace kx::uhid_keyboard {

class FolderRecorder : public Recorder {
 public:
  explicit FolderRecorder(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~FolderRecorder() override;
  FolderRecorder(const FolderRecorder&) = delete;
  FolderRecorder& operator=(const FolderRecorder&) = delete;

  // Creates the logs afresh; "" or why not.
  std::string Open();

  void Transfer(const keyboard::TransferLine& line) override { Append(transfers_, line); }
  void Input(const keyboard::TransferLine& line) override { Append(inputs_, line); }
  bool WriteMemory(const std::string& text) override;

 private:
  static void Append(std::FILE* log, const keyboard::TransferLine& line);

  std::filesystem::path dir_;
  std::FILE* transfers_ = nullptr;
  std::FILE* inputs_ = nullptr;
};

}  // namespace kx::uhid_keyboard
