/*
 * Gathers UTF-8 text under a mutex until a newline ends a line, then sends each whole line without
 * its newline either to the journal at debug priority or to standard error with the newline put
 * back.
 */
#include "platform/linux/linux_debug_output.h"

#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/text_util.h"

namespace kx::linux_platform {

LinuxDebugOutput::LinuxDebugOutput(bool toJournal) : toJournal_(toJournal) {}

bool LinuxDebugOutput::UnderSystemd() {
  // systemd names the journal stream (device:inode) it connected standard error to; a
  // redirection made since then no longer matches.
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  struct stat status {};
  if (::fstat(STDERR_FILENO, &status) != 0) return false;
  const std::string expected = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  return expected == stream;
}

void LinuxDebugOutput::Write(std::u16string_view text) {
  std::lock_guard lock(mutex_);
  partial_ += ToUtf8(text);
  // Each pass emits the text before the first newline and erases it together with that newline; an
  // unended tail waits in partial_ for the next Write.
  for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
    Emit(partial_.substr(0, end));
    partial_.erase(0, end + 1);
  }
}

void LinuxDebugOutput::Emit(const std::string& line) {
  if (toJournal_) {
    sd_journal_print(LOG_DEBUG, "%s", line.c_str());
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace kx::linux_platform
