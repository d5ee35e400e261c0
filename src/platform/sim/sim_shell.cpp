/*
 * Stands in for the system shell: Execute looks the file up in the simulated file system, records
 * a Launch, tells the launch observer and then starts a simulated process, running the matching
 * registered ProgramStart. Shell links and advertised shortcuts are small files made of a magic
 * first line followed by newline-separated UTF-8 lines, written by the Create functions and read
 * back through ReadShortcut. Advertised shortcuts resolve through components_, which maps a
 * product and component pair to an installed path. mutex_ guards programs_, launches_, components_
 * and observer_; the file system, processes and window system are reached outside it.
 */
#include "platform/sim/sim_shell.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/text_util.h"

namespace kx::sim {

namespace {

// An installed component by its product and component codes.
std::u16string ComponentKey(std::u16string_view product, std::u16string_view component) {
  // The map key is case-sensitive, so the same codes in another letter case are a different
  // component.
  std::u16string key(product);
  key += u'|';
  key += component;
  return key;
}

constexpr std::string_view kLinkMagic = "KXLNK\n";
constexpr std::string_view kAdvertisedMagic = "KXMSI\n";
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);

// Either separator counts, so "C:\\dir\\app.exe" gives "app.exe"; a path with no separator comes
// back whole.
std::u16string FileNamePart(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

void CopyOut(std::u16string_view text, char16_t* out, std::size_t capacity) {
  // The last unit is kept for the terminator, so with capacity 4 the text "abcdef" becomes "abc"
  // followed by 0.
  std::size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

}  // namespace

SimShell::SimShell(SimFileSystem& files, SimProcesses& processes, local::LocalWindowSystem& windows,
                   SimClock& clock)
    : files_(files), processes_(processes), windows_(windows), clock_(clock) {}

std::intptr_t SimShell::Execute(std::u16string_view verb, std::u16string_view file,
                                std::u16string_view parameters, std::u16string_view folder,
                                int show) {
  Launch launch{clock_.NowMs(),
                std::u16string(verb),
                std::u16string(file),
                std::u16string(parameters),
                std::u16string(folder),
                show,
                0};
  DWORD attributes = files_.GetAttributes(file);
  ProgramStart start;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    launch.result = 2;  // the file was not found
  } else {
    // Any value above 32 means success to Execute's callers; 2 is the file-not-found code.
    launch.result = 42;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      std::u16string name = FileNamePart(file);
      std::lock_guard lock(mutex_);
      // Every entry is checked and a later match overwrites an earlier one, so the program
      // registered last for a name wins.
      for (const auto& [exe, program] : programs_) {
        if (EqualsIgnoreCase(exe, name)) start = program;
      }
    }
  }
  // The observer is copied under the lock and called after it is released, so an observer that
  // calls Launches or SetLaunchObserver does not deadlock on mutex_.
  std::function<void(const Launch&)> observer;
  {
    std::lock_guard lock(mutex_);
    launches_.push_back(launch);
    observer = observer_;
  }
  if (observer) observer(launch);
  // A directory is recorded as a successful launch but starts no process.
  if (launch.result > 32 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DWORD pid = processes_.StartProcess(FileNamePart(file));
    if (start) {
      // Windows that the start function creates while this scope lives are given to the new
      // process.
      const local::CreatingProcessScope creating(windows_, pid);
      start(pid);
    }
  }
  if (launch.result <= 32) os::Errors().SetLastError(ERROR_FILE_NOT_FOUND);
  return launch.result;
}

std::optional<std::vector<std::u16string>> SimShell::ReadShortcut(std::u16string_view path,
                                                                  std::string_view magic) {
  auto bytes = files_.ReadAll(path);
  if (!bytes || bytes->size() < magic.size() ||
      std::memcmp(bytes->data(), magic.data(), magic.size()) != 0) {
    return std::nullopt;
  }
  // Everything after the magic line is split on '\n'. A trailing newline yields an empty last
  // line, "a\n" giving {"a", ""}, and a body with no newline yields one line, so the result is
  // never empty.
  std::string body(bytes->begin() + static_cast<std::ptrdiff_t>(magic.size()), bytes->end());
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = body.find('\n', start);
    lines.push_back(FromUtf8(body.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

UINT SimShell::GetAdvertisedShortcutTarget(std::u16string_view shortcut, char16_t* productCode,
                                           char16_t* featureId, char16_t* componentCode) {
  auto lines = ReadShortcut(shortcut, kAdvertisedMagic);
  if (!lines || lines->size() < 3) return ERROR_FUNCTION_FAILED;
  // Each output is filled with a fixed capacity of 260 units, so callers must supply buffers at
  // least that large.
  if (productCode != nullptr) CopyOut((*lines)[0], productCode, 260);
  if (featureId != nullptr) CopyOut((*lines)[1], featureId, 260);
  if (componentCode != nullptr) CopyOut((*lines)[2], componentCode, 260);
  return ERROR_SUCCESS;
}

int SimShell::GetComponentPath(std::u16string_view productCode, std::u16string_view componentCode,
                               char16_t* path, DWORD* length) {
  std::lock_guard lock(mutex_);
  auto it = components_.find(ComponentKey(productCode, componentCode));
  if (it == components_.end()) return INSTALLSTATE_UNKNOWN;
  // *length is set to the full path size without the terminator even when the copy was cut short:
  // path "C:\\a" (4 units) into length 3 copies "C:" and 0, then sets *length to 4.
  if (path != nullptr && length != nullptr && *length > 0) CopyOut(it->second, path, *length);
  if (length != nullptr) *length = static_cast<DWORD>(it->second.size());
  return INSTALLSTATE_LOCAL;
}

HRESULT SimShell::ResolveShellLink(std::u16string_view path, std::u16string& target) {
  // A missing file gives the file-not-found HRESULT; a file that exists without the link magic
  // gives E_FAIL.
  if (files_.GetAttributes(path) == INVALID_FILE_ATTRIBUTES) return kFileNotFound;
  auto lines = ReadShortcut(path, kLinkMagic);
  if (!lines) return E_FAIL;
  // Only the first line is the target, cut to 259 units so that, with a terminator, it fits in
  // 260.
  target = (*lines)[0].substr(0, 259);
  return S_OK;
}

void SimShell::RegisterProgram(std::u16string_view exeName, ProgramStart start) {
  std::lock_guard lock(mutex_);
  programs_.emplace_back(std::u16string(exeName), std::move(start));
}

std::vector<Launch> SimShell::Launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

void SimShell::SetLaunchObserver(std::function<void(const Launch&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

bool SimShell::CreateShellLink(std::u16string_view linkPath, std::u16string_view target) {
  std::string body(kLinkMagic);
  // No newline follows the target, so ReadShortcut returns it as the single line.
  body += ToUtf8(target);
  return files_.WriteFileAtomically(
      linkPath, std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

bool SimShell::CreateAdvertisedShortcut(std::u16string_view linkPath,
                                        std::u16string_view productCode,
                                        std::u16string_view featureId,
                                        std::u16string_view componentCode,
                                        std::u16string_view installedPath) {
  std::string body(kAdvertisedMagic);
  body += ToUtf8(productCode) + "\n" + ToUtf8(featureId) + "\n" + ToUtf8(componentCode);
  {
    std::lock_guard lock(mutex_);
    // The component is recorded before the file is written and stays recorded even when the write
    // returns false.
    components_[ComponentKey(productCode, componentCode)] = std::u16string(installedPath);
  }
  return files_.WriteFileAtomically(
      linkPath, std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

void SimShell::UninstallComponent(std::u16string_view productCode,
                                  std::u16string_view componentCode) {
  std::lock_guard lock(mutex_);
  // The shortcut file is left in place, so GetAdvertisedShortcutTarget still succeeds while
  // GetComponentPath returns INSTALLSTATE_UNKNOWN; erasing a pair that was never recorded does
  // nothing.
  components_.erase(ComponentKey(productCode, componentCode));
}

}  // namespace kx::sim
