#include "platform/linux/linux_sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/text_util.h"

namespace kx::linux_platform {

LinuxSync::LinuxSync(std::filesystem::path runtimeFolder) : folder_(std::move(runtimeFolder)) {}

LinuxSync::~LinuxSync() {
  for (const auto& [handle, fd] : files_)
    ::close(fd);
}

std::filesystem::path LinuxSync::LockFile(std::u16string_view name) const {
  // Object names may hold characters a file name cannot; those become '_'.
  std::string file;
  for (char c : ToUtf8(name))
    file.push_back(c == '/' || c == '\0' ? '_' : c);
  return folder_ / (file + ".lock");
}

HANDLE LinuxSync::CreateNamedMutex(std::u16string_view name, bool* alreadyExisted) {
  if (alreadyExisted != nullptr) *alreadyExisted = false;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const int fd = ::open(LockFile(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    os::Errors().SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The lock goes with the process however it ends, so a crashed agent never blocks the next.
  const bool existed = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (alreadyExisted != nullptr) *alreadyExisted = existed;
  os::Errors().SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  std::lock_guard lock(mutex_);
  const HANDLE handle = nextHandle_;
  nextHandle_ += 4;
  files_[handle] = fd;
  return handle;
}

bool LinuxSync::ReleaseMutex(HANDLE mutex) {
  std::lock_guard lock(mutex_);
  return files_.count(mutex) > 0;
}

bool LinuxSync::CloseHandle(HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto it = files_.find(handle);
  if (it == files_.end()) return false;
  ::close(it->second);  // gives up the lock if this handle held it
  files_.erase(it);
  return true;
}

}  // namespace kx::linux_platform
