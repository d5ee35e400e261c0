// The debugger output on Linux: the system journal when the agent runs as a systemd unit (the
// journal stream it was started with is its standard error), standard error otherwise. Text is
// gathered into lines, one entry per line.
#pragma once

#include <mutex>
#include <string>

#include "platform/debug_output.h"

namespace kx::linux_platform {

class LinuxDebugOutput final : public DebugOutput {
 public:
  // toJournal: write entries through the journal's API instead of standard error.
  explicit LinuxDebugOutput(bool toJournal);
  // Whether the process runs under systemd with its standard error going to the journal.
  static bool UnderSystemd();

  void Write(std::u16string_view text) override;

 private:
  void Emit(const std::string& line);

  const bool toJournal_;
  std::mutex mutex_;
  std::string partial_;  // UTF-8 of the line not yet ended
};

}  // namespace kx::linux_platform
