/*
 * Maps the agent's Windows-style start requests onto Linux. HostFileOf turns the agent's file text
 * into a host path, and Execute chooses how to start it by what it finds there. Start and Open run
 * the program detached through SpawnDetached, and ResultOf turns its errno into the shell's small
 * result codes. Shortcut and component lookups always answer with failures.
 */
#include "platform/linux/linux_shell.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/errors.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/spawn.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/text_util.h"

namespace kx::linux_platform {

namespace fs = std::filesystem;

namespace {

struct Companion {
  std::u16string_view windowsName;
  const char* program;
};
// The companion programs by the Windows names the agent starts them with.
constexpr std::array<Companion, 2> kCompanions = {{
    {u"OSD.exe", "kestrix-osd"},
    {u"trayicon.exe", "kestrix-tray"},
}};

// A drive letter followed by a colon, as in "Z:\home"; a path starting with '/' is not one.
bool IsWindowsPath(std::u16string_view path) {
  return path.size() >= 2 && path[1] == u':' &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

// An errno of 0 means started, permission errors mean access denied, and every other errno counts
// as file not found.
std::intptr_t ResultOf(int error) {
  if (error == 0) return kStarted;
  if (error == EACCES || error == EPERM) return kAccessDenied;
  return kFileNotFound;
}

}  // namespace

LinuxShell::LinuxShell(const sim::SimFileSystem& files, LinuxFolders folders)
    : files_(files), folders_(std::move(folders)) {}

std::optional<fs::path> LinuxShell::HostFileOf(std::u16string_view file) const {
  if (IsWindowsPath(file)) {
    const PathParts parts = SplitPath(file);
    const auto folder = files_.HostPath(parts.folder);
    std::error_code ec;
    // Only names in the folder that maps to programData are compared with the companions, ignoring
    // case; for example "OSD.exe" there becomes kestrix-osd in folders_.programs.
    if (folder && fs::equivalent(*folder, folders_.programData, ec)) {
      for (const Companion& companion : kCompanions) {
        if (EqualsIgnoreCase(parts.fileName, companion.windowsName))
          return folders_.programs / companion.program;
      }
    }
    return files_.HostPath(file);
  }
  if (!file.empty() && file.front() == u'/') return fs::path(ToUtf8(file));
  // Anything else, such as a URL or a relative name, names no host file.
  return std::nullopt;
}

std::intptr_t LinuxShell::Start(const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& folder) const {
  return ResultOf(SpawnDetached(program, args, folder));
}

std::intptr_t LinuxShell::Open(const std::string& target, const fs::path& folder) const {
  const std::optional<fs::path> opener = FindProgram("xdg-open");
  if (!opener) return kNoAssociation;
  // xdg-open is its own argv[0]; without it on $PATH the target has no opener.
  return Start(*opener, {"xdg-open", target}, folder);
}

std::intptr_t LinuxShell::Execute(std::u16string_view, std::u16string_view file,
                                  std::u16string_view parameters, std::u16string_view folder, int) {
  // A folder that maps to no host path leaves the working folder empty, so the program starts in
  // the agent's own.
  const fs::path workFolder = folder.empty() ? fs::path() : HostFileOf(folder).value_or(fs::path());
  std::intptr_t result = kFileNotFound;
  const std::optional<fs::path> host = HostFileOf(file);
  std::error_code ec;
  if (!host) {
    // No file: a URL or another name only the desktop's opener knows.
    result = file.empty() ? kFileNotFound : Open(ToUtf8(file), workFolder);
  } else if (!fs::exists(*host, ec)) {
    result = kFileNotFound;
  } else if (IsDesktopEntryPath(host->string())) {
    std::ifstream in(*host, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto exec = DesktopEntryExec(text);
    const auto args = exec ? ExecArguments(*exec) : std::nullopt;
    const auto program = args ? FindProgram(args->front()) : std::nullopt;
    result = program ? Start(*program, *args, workFolder) : kFileNotFound;
  } else if (fs::is_regular_file(*host, ec) && ::access(host->c_str(), X_OK) == 0) {
    std::vector<std::string> args{host->string()};
    // Parameters are one text, as the system hands them to a program; split at blanks here.
    const std::string text = ToUtf8(parameters);
    for (std::size_t start = 0; start < text.size();) {
      // Each space ends a word, and a run of spaces yields no empty word: "-x  a b" gives -x, a
      // and b.
      const std::size_t end = std::min(text.find(' ', start), text.size());
      if (end > start) args.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    result = Start(*host, args, workFolder);
  } else {
    result = Open(host->string(), workFolder);
  }
  // Failure codes are 32 or less, as with ShellExecute, and they also become the last error; a
  // start that works leaves the last error as it was.
  if (result <= 32) os::Errors().SetLastError(static_cast<DWORD>(result));
  return result;
}

UINT LinuxShell::GetAdvertisedShortcutTarget(std::u16string_view, char16_t*, char16_t*, char16_t*) {
  return ERROR_FUNCTION_FAILED;
}

int LinuxShell::GetComponentPath(std::u16string_view, std::u16string_view, char16_t*, DWORD*) {
  return INSTALLSTATE_UNKNOWN;
}

HRESULT LinuxShell::ResolveShellLink(std::u16string_view, std::u16string&) {
  return E_FAIL;
}

}  // namespace kx::linux_platform
