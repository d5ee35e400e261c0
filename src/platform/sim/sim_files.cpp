/*
 * Maps Windows paths onto host folders and carries out the platform's file calls on the real host
 * file system, setting the thread's last error on each failure. Each call first normalises the
 * path with SplitWindowsPath; HostPath then picks the mount with the longest matching prefix and
 * resolves each further component to an existing host entry of the same name, ignoring case. A
 * test's fault hook is asked at fixed steps and can fail any of them, and a set of read-only host
 * paths refuses writes at or below them. Read streams record their host path in a shared multiset,
 * so WriteFileAtomically, which writes a temporary file beside the target, flushes it and renames
 * it into place, refuses to replace a file still being read.
 */
#include "platform/sim/sim_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/text_util.h"

namespace kx::sim {

namespace fs = std::filesystem;

namespace {

// Reports a failure the way the system does, through the platform's last-error code.
void SetError(DWORD code) {
  os::Errors().SetLastError(code);
}

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// Control characters and the characters Windows forbids in a name; backslash and slash never reach
// here because they split components.
bool HasInvalidCharacter(std::u16string_view component) {
  for (char16_t c : component) {
    if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
        c == u'*') {
      return true;
    }
  }
  return false;
}

// Splits an absolute Windows path ("C:\a\b") into its drive and components, the way the
// system normalises it: "/" is a separator too, repeated separators collapse, "." and ".."
// are resolved, and trailing dots and spaces of a name are dropped.
bool SplitWindowsPath(std::u16string_view path, std::vector<std::u16string>* parts, DWORD* error) {
  parts->clear();
  if (path.size() < 2 || path[1] != u':' ||
      !((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  // The drive is always part 0, and the size check in the ".." case never pops it, so "C:\.."
  // stays at C:.
  parts->push_back(std::u16string{SimpleUpper(path[0]), u':'});
  std::u16string current;
  // Ends one component: an empty one (from doubled separators) and "." vanish, ".." drops the
  // previous name, and trailing dots and spaces are trimmed. A name that trims to nothing or holds
  // a forbidden character fails the whole path. Example: "C:\a\\b\..\c. " gives C:, a, c.
  auto flush = [&]() -> bool {
    if (current.empty() || current == u".") {
      current.clear();
      return true;
    }
    if (current == u"..") {
      if (parts->size() > 1) parts->pop_back();
      current.clear();
      return true;
    }
    // "name." and "name " become "name", as the system treats them; "..." is not caught above and
    // trims to empty, so it fails as ERROR_INVALID_NAME.
    while (!current.empty() && (current.back() == u'.' || current.back() == u' ')) {
      current.pop_back();
    }
    if (current.empty() || HasInvalidCharacter(current)) {
      *error = ERROR_INVALID_NAME;
      return false;
    }
    parts->push_back(current);
    current.clear();
    return true;
  };
  // Starts after "X:"; the last component has no separator after it, hence the final flush.
  for (std::size_t i = 2; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      if (!flush()) return false;
    } else {
      current.push_back(path[i]);
    }
  }
  return flush();
}

// An exact host name wins; otherwise the folder is scanned for an entry matching ignoring case.
// With no match the exact path is returned, so a new file is created under the name as given. A
// folder that cannot be listed ends the scan quietly.
fs::path ResolveComponent(const fs::path& folder, const std::u16string& name) {
  fs::path exact = folder / WideToHostName(name);
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualsIgnoreCase(HostNameToWide(it->path().filename().string()), name)) {
      return it->path();
    }
  }
  return exact;
}

// The file a path ends at: a symbolic link (or a chain of them) is followed to what it names,
// so a save replaces that file and leaves the user's link in place.
fs::path FollowLinks(fs::path path) {
  std::error_code ec;
  // At most 40 hops, so a loop of links ends at whichever link the count stops on; a relative
  // target is taken from the link's own folder.
  for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// A read stream over a host FILE; the callback runs after the file is closed and takes its path
// out of the open-file set.
class HostFileStream final : public FileStream {
 public:
  HostFileStream(std::FILE* file, std::function<void()> onClose)
      : file_(file), onClose_(std::move(onClose)) {}
  ~HostFileStream() override {
    std::fclose(file_);
    onClose_();
  }
  // Seeks to the end and back to where reading stood, so the read position is unchanged; a failing
  // ftell gives -1, which ReadAll treats as a read fault.
  std::int64_t Size() override {
    long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return size;
  }
  bool Seek(std::int64_t offset) override {
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
  }
  std::size_t Read(void* buffer, std::size_t count) override {
    std::size_t n = std::fread(buffer, 1, count, file_);
    // The count actually read is still returned; ERROR_HANDLE_EOF marks a plain short file,
    // ERROR_READ_FAULT a stream error.
    if (n < count) SetError(std::ferror(file_) ? ERROR_READ_FAULT : ERROR_HANDLE_EOF);
    return n;
  }

 private:
  std::FILE* file_;
  std::function<void()> onClose_;
};

}  // namespace

// C: is mounted at once, and the roaming folder defaults to a per-user path on it.
SimFileSystem::SimFileSystem(fs::path cDrive, std::u16string modulePath)
    : modulePath_(std::move(modulePath)) {
  Mount(u"C:\\", cDrive);
  appData_ = u"C:\\Users\\User\\AppData\\Roaming";
}

SimFileSystem::SimFileSystem(std::u16string modulePath) : modulePath_(std::move(modulePath)) {}

// An invalid Windows folder is ignored without an error. The host folder is created if needed and
// the mount appended, so of two mounts of equal depth the earlier keeps winning.
void SimFileSystem::Mount(std::u16string_view windowsFolder, const fs::path& hostFolder) {
  std::vector<std::u16string> parts;
  DWORD error = 0;
  if (!SplitWindowsPath(windowsFolder, &parts, &error)) return;
  std::error_code ec;
  fs::create_directories(hostFolder, ec);
  std::lock_guard lock(mutex_);
  mounts_.push_back(MountPoint{parts, hostFolder});
}

void SimFileSystem::SetRoamingAppData(std::optional<std::u16string> windowsFolder) {
  std::lock_guard lock(mutex_);
  appData_ = std::move(windowsFolder);
}

std::optional<fs::path> SimFileSystem::HostPath(std::u16string_view windowsPath,
                                                DWORD* error) const {
  std::vector<std::u16string> parts;
  DWORD err = 0;
  if (!SplitWindowsPath(windowsPath, &parts, &err)) {
    if (error != nullptr) *error = err;
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  const MountPoint* best = nullptr;
  for (const MountPoint& m : mounts_) {
    if (m.components.size() > parts.size()) continue;
    if (best != nullptr && best->components.size() >= m.components.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < m.components.size() && match; ++i) {
      match = EqualsIgnoreCase(m.components[i], parts[i]);
    }
    if (match) best = &m;
  }
  if (best == nullptr) {
    if (error != nullptr) *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  fs::path host = best->host;
  // Each component below the mount is resolved in turn, so case is matched at every level.
  for (std::size_t i = best->components.size(); i < parts.size(); ++i) {
    host = ResolveComponent(host, parts[i]);
  }
  return host;
}

// The hook is copied under the lock and called outside it, so a hook that calls back into this
// object, or throws, does not leave the mutex held.
DWORD SimFileSystem::Fault(FileStep step, std::u16string_view path) const {
  FaultHook hook;
  {
    std::lock_guard lock(mutex_);
    hook = faultHook_;
  }
  return hook ? hook(step, path) : 0;
}

bool SimFileSystem::IsReadOnly(const fs::path& host) const {
  std::lock_guard lock(mutex_);
  // Walks up to the root, so marking a folder read-only covers everything below it.
  for (fs::path p = host;; p = p.parent_path()) {
    if (readOnly_.count(p) > 0) return true;
    if (p == p.parent_path() || p.empty()) return false;
  }
}

void SimFileSystem::SetModulePath(std::u16string modulePath) {
  std::lock_guard lock(mutex_);
  modulePath_ = std::move(modulePath);
}

std::u16string SimFileSystem::ModulePath() const {
  std::lock_guard lock(mutex_);
  return modulePath_;
}

std::optional<std::u16string> SimFileSystem::RoamingAppDataFolder() {
  // The folder is copied under the lock and released before HostPath, which takes the same mutex.
  std::optional<std::u16string> folder;
  {
    std::lock_guard lock(mutex_);
    folder = appData_;
  }
  if (!folder) return std::nullopt;
  // CSIDL_FLAG_CREATE: the folder exists afterwards.
  if (auto host = HostPath(*folder)) {
    std::error_code ec;
    fs::create_directories(*host, ec);
  }
  return folder;
}

DWORD SimFileSystem::GetAttributes(std::u16string_view path) const {
  DWORD error = 0;
  auto host = HostPath(path, &error);
  if (!host) {
    SetError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::error_code ec;
  fs::file_status status = fs::status(*host, ec);
  // The running program's own file is there, wherever its folder is mounted.
  if ((ec || !fs::exists(status)) && host == HostPath(ModulePath())) return 0x20;  // archive
  if (ec || !fs::exists(status)) {
    // As on the system, a missing name in an existing folder is ERROR_FILE_NOT_FOUND, a missing
    // folder ERROR_PATH_NOT_FOUND.
    SetError(fs::exists(host->parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = fs::is_directory(status) ? FILE_ATTRIBUTE_DIRECTORY : 0x20;  // archive
  if (IsReadOnly(*host)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool SimFileSystem::MakeDirectory(std::u16string_view path) {
  DWORD error = 0;
  auto host = HostPath(path, &error);
  if (!host) {
    SetError(error);
    return false;
  }
  // The hook runs once the path is known to be valid and before anything changes on the host.
  if (DWORD fault = Fault(FileStep::MakeDirectory, path)) {
    SetError(fault);
    return false;
  }
  std::error_code ec;
  if (fs::exists(*host, ec)) {
    SetError(ERROR_ALREADY_EXISTS);
    return false;
  }
  // Only one level is made; a missing parent fails as it does on the system.
  if (!fs::is_directory(host->parent_path(), ec)) {
    SetError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (IsReadOnly(host->parent_path())) {
    SetError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!fs::create_directory(*host, ec)) {
    SetError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

std::unique_ptr<FileStream> SimFileSystem::OpenRead(std::u16string_view path) {
  DWORD error = 0;
  auto host = HostPath(path, &error);
  if (!host) {
    SetError(error);
    return nullptr;
  }
  if (DWORD fault = Fault(FileStep::Open, path)) {
    SetError(fault);
    return nullptr;
  }
  std::error_code ec;
  if (fs::is_directory(*host, ec)) {
    SetError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::FILE* file = std::fopen(host->c_str(), "rb");
  if (file == nullptr) {
    SetError(fs::is_directory(host->parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                       : ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  {
    // Recorded before the stream exists, so a save started meanwhile already sees the file as
    // open.
    std::lock_guard lock(openFiles_->mutex);
    openFiles_->paths.insert(*host);
  }
  // The callback holds its own share of the open-file set, so it stays valid if the stream
  // outlives this object; find then erase removes a single entry, leaving other opens of the same
  // file recorded.
  return std::make_unique<HostFileStream>(file, [open = openFiles_, path = *host] {
    std::lock_guard lock(open->mutex);
    open->paths.erase(open->paths.find(path));
  });
}

std::optional<std::vector<std::uint8_t>> SimFileSystem::ReadAll(std::u16string_view path) {
  auto stream = OpenRead(path);
  if (!stream) return std::nullopt;
  // Asked after a successful open, so a test can fail the read of a file that exists; the stream
  // closes when it leaves scope.
  if (DWORD fault = Fault(FileStep::Read, path)) {
    SetError(fault);
    return std::nullopt;
  }
  std::int64_t size = stream->Size();
  if (size < 0) {
    SetError(ERROR_READ_FAULT);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A short read leaves the last error that Read set.
  if (stream->Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  return bytes;
}

bool SimFileSystem::WriteFileAtomically(std::u16string_view path,
                                        std::span<const std::uint8_t> bytes) {
  DWORD error = 0;
  auto host = HostPath(path, &error);
  if (!host) {
    SetError(error);
    return false;
  }
  std::error_code ec;
  // Checked on the path as written, and again below after links are followed, since a link may
  // point into another folder.
  if (!fs::is_directory(host->parent_path(), ec)) {
    SetError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (fs::is_directory(*host, ec) || IsReadOnly(*host)) {
    SetError(ERROR_ACCESS_DENIED);
    return false;
  }
  const fs::path target = FollowLinks(*host);
  const fs::path folder = target.parent_path();
  if (!fs::is_directory(folder, ec)) {
    SetError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // The new file takes the permissions of the one it replaces.
  struct stat existing {};
  // A new file keeps the mode open gives it (0644 less the umask); a replacement copies the old
  // permission bits.
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // A hidden name in the target's own folder, so the rename stays within one file system; the
  // random suffix keeps concurrent saves apart, and O_EXCL refuses a name already taken.
  fs::path temp = folder / ("." + target.filename().string() + ".kxtmp" +
                            std::to_string(random() % 1000000000));
  // Every failure after this point removes the temporary file; removing one that was never created
  // only sets ec.
  auto fail = [&](DWORD code) {
    fs::remove(temp, ec);
    SetError(code);
    return false;
  };
  if (DWORD fault = Fault(FileStep::WriteTemp, path)) return fail(fault);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(ERROR_ACCESS_DENIED);
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on until all are out; a zero or
  // negative return is reported as a full disk.
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      ::close(fd);
      return fail(ERROR_DISK_FULL);
    }
    written += static_cast<std::size_t>(n);
  }
  if (DWORD fault = Fault(FileStep::FlushTemp, path)) {
    ::close(fd);
    return fail(fault);
  }
  // Permissions are set before fsync and rename, so the file that appears under the target's name
  // already has them.
  if (replacing) ::fchmod(fd, existing.st_mode & 07777);
  // The data reaches the disk before the rename, so a crash cannot leave the target replaced by an
  // unwritten file.
  bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  if (!flushed) return fail(ERROR_WRITE_FAULT);
  if (DWORD fault = Fault(FileStep::Rename, path)) return fail(fault);
  // The system renames nothing over a file that is open, whatever sharing its reader allowed.
  if (openFiles_->Holds(*host) || openFiles_->Holds(target)) return fail(ERROR_ACCESS_DENIED);
  // The rename replaces the target in one step: a reader sees either the old file or the new one,
  // never part of each.
  fs::rename(temp, target, ec);
  if (ec) return fail(ERROR_ACCESS_DENIED);
  return true;
}

void SimFileSystem::SetReadOnly(std::u16string_view windowsPath, bool readOnly) {
  // An invalid or unmapped path is ignored; the mark is kept on the host path the name resolves to
  // at this moment.
  auto host = HostPath(windowsPath);
  if (!host) return;
  std::lock_guard lock(mutex_);
  if (readOnly) {
    readOnly_.insert(*host);
  } else {
    readOnly_.erase(*host);
  }
}

void SimFileSystem::SetFaultHook(FaultHook hook) {
  std::lock_guard lock(mutex_);
  faultHook_ = std::move(hook);
}

}  // namespace kx::sim
