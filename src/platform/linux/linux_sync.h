// Named mutexes as lock files in the user's runtime folder ($XDG_RUNTIME_DIR): one holder per
// name and log-on, released when the holder closes it or ends.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/sync.h"

namespace kx::linux_platform {

class LinuxSync final : public Sync {
 public:
  explicit LinuxSync(std::filesystem::path runtimeFolder);
  ~LinuxSync() override;

  HANDLE CreateNamedMutex(std::u16string_view name, bool* alreadyExisted) override;
  bool ReleaseMutex(HANDLE mutex) override;
  bool CloseHandle(HANDLE handle) override;

  // The lock file of a name.
  std::filesystem::path LockFile(std::u16string_view name) const;

 private:
  const std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<HANDLE, int> files_;  // handle -> open lock file
  HANDLE nextHandle_ = 0x104;
};

}  // namespace kx::linux_platform
