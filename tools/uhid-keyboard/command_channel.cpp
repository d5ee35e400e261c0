/*
 * Watches DIR/cmd through inotify for files renamed in or closed after writing. The descriptor
 * only wakes a loop: Drain throws its events away, and Waiting then lists .cmd files that have no
 * .done answer yet, sorted by name. Read loads a command of up to 1 MiB, and Answer writes the
 * .done file through the same temporary-file-and-rename path as WriteAtomically.
 */
#include "command_channel.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kx::uhid_keyboard {

namespace {

constexpr std::uintmax_t kMaxCommandBytes = 1 << 20;

std::filesystem::path AnswerOf(const std::filesystem::path& file) {
  std::filesystem::path answer = file;
  // 000001.cmd is answered by 000001.done in the same folder.
  answer.replace_extension(".done");
  return answer;
}

}  // namespace

bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one folder and replaces
  // the target whole.
  const std::filesystem::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

CommandChannel::~CommandChannel() {
  if (watch_ >= 0) ::close(watch_);
}

std::string CommandChannel::Open() {
  std::error_code error;
  std::filesystem::create_directories(dir_ / "cmd", error);
  if (error) return (dir_ / "cmd").string() + ": " + error.message();
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // A failed watch is not an error: watch_ stays -1 and Open still returns "", so commands are
  // found by polling.
  if (watch_ >= 0 &&
      ::inotify_add_watch(watch_, (dir_ / "cmd").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    ::close(watch_);
    watch_ = -1;
  }
  return "";
}

void CommandChannel::Drain() {
  if (watch_ < 0) return;
  std::array<char, 4096> events;
  // The descriptor is non-blocking, so this loop ends when no events remain.
  while (::read(watch_, events.data(), events.size()) > 0) {
  }
}

std::vector<std::filesystem::path> CommandChannel::Waiting() const {
  std::vector<std::filesystem::path> waiting;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "cmd", error)) {
    const std::filesystem::path& file = entry.path();
    const std::string name = file.filename().string();
    // Skips hidden files and anything not ending in .cmd, including command files still being
    // written as .cmd.tmp.
    if (name.starts_with('.') || file.extension() != ".cmd") continue;
    if (std::filesystem::exists(AnswerOf(file), error)) continue;
    waiting.push_back(file);
  }
  // Name order runs zero-padded numbers in sequence. If the folder cannot be read, the list is
  // empty.
  std::sort(waiting.begin(), waiting.end());
  return waiting;
}

std::optional<std::string> CommandChannel::Read(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // 1 << 20 is 1,048,576 bytes; larger files, and files whose size cannot be read, give nothing.
  if (error || size > kMaxCommandBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CommandChannel::Answer(const std::filesystem::path& file, const std::string& answer) {
  return WriteAtomically(AnswerOf(file), answer + "\n");
}

}  // namespace kx::uhid_keyboard
