// The control folder's command files. Anyone (a shell script, a Windows program under Wine
// writing Z:\ paths) gives the keyboard a command by writing DIR/cmd/NNNNNN.cmd.tmp and renaming
// it to DIR/cmd/NNNNNN.cmd; the keyboard carries out the files in name order and answers each
// with DIR/cmd/NNNNNN.done ("ok" or "error: <why>", one line), written the same way. A command
// file that already has its answer is done and stays as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx::uhid_keyboard {

class CommandChannel {
 public:
  explicit CommandChannel(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // Creates DIR/cmd and starts watching it; "" or why not.
  std::string Open();
  // A descriptor that becomes readable when something changes in DIR/cmd (-1 when the system
  // cannot watch it; then only polling finds commands).
  int WatchDescriptor() const { return watch_; }
  // Takes what the watch descriptor says (it only wakes the loop).
  void Drain();

  // The command files without an answer, in name order.
  std::vector<std::filesystem::path> Waiting() const;
  // A command file's text; nothing when it cannot be read (or is larger than 1 MiB).
  static std::optional<std::string> Read(const std::filesystem::path& file);
  // Answers a command file; false when the answer could not be written.
  static bool Answer(const std::filesystem::path& file, const std::string& answer);

 private:
  std::filesystem::path dir_;
  int watch_ = -1;
};

// Writes `text` to `file` through a temporary file and a rename, so readers see all or nothing.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text);

}  // namespace kx::uhid_keyboard
