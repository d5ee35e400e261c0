/*
 * Derives the agent's folders from the executable's location and the XDG variables, maps absolute
 * host paths to Windows paths on drive Z:, and finds the running executable through procfs.
 */
#include "platform/linux/linux_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/text_util.h"

namespace kx::linux_platform {

namespace fs = std::filesystem;

namespace {

// An XDG folder variable: only an absolute path counts, else the fallback.
fs::path XdgFolder(const char* variable, const fs::path& fallback) {
  const char* value = std::getenv(variable);
  // A relative or empty value falls back.
  if (value != nullptr && value[0] == '/') return fs::path(value);
  return fallback;
}

fs::path Home() {
  const char* home = std::getenv("HOME");
  // Without an absolute HOME the root stands in, so the fallbacks become /.config and
  // /.local/state.
  return home != nullptr && home[0] == '/' ? fs::path(home) : fs::path("/");
}

}  // namespace

LinuxFolders LinuxFolders::FromEnvironment(const fs::path& executable) {
  LinuxFolders folders;
  folders.programs = executable.parent_path();
  const fs::path installed = folders.programs.parent_path() / "share" / "kestrix";
  std::error_code ec;
  // A failed existence check counts as absent, so the executable's own folder is used.
  folders.programData = fs::exists(installed / "Strings.xml", ec)
                            ? fs::weakly_canonical(installed, ec)
                            : folders.programs;
  folders.config = XdgFolder("XDG_CONFIG_HOME", Home() / ".config");
  folders.state = XdgFolder("XDG_STATE_HOME", Home() / ".local" / "state") / "kestrix";
  // Unlike state, runtime gets no kestrix subfolder; if the temporary folder cannot be found, the
  // error form of temp_directory_path leaves the fallback empty.
  folders.runtime = XdgFolder("XDG_RUNTIME_DIR", fs::temp_directory_path(ec));
  return folders;
}

std::optional<std::u16string> WindowsPathOf(const fs::path& host) {
  if (!host.is_absolute()) return std::nullopt;
  std::u16string path(kRootDrive);
  bool first = true;
  // Example: /home/me yields the parts home and me, giving Z:\home\me; the empty last part that a
  // trailing slash produces is skipped.
  for (const fs::path& part : host.relative_path()) {
    if (part.empty()) continue;
    if (!first) path.push_back(u'\\');
    path += FromUtf8(part.string());
    first = false;
  }
  // The root itself keeps its backslash; any other folder has none at its end.
  return path;
}

fs::path RunningExecutable() {
  std::error_code ec;
  // An unreadable link gives an empty path.
  return fs::read_symlink("/proc/self/exe", ec);
}

}  // namespace kx::linux_platform
