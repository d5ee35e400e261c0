// ToolFile on Windows: the real file system through the Windows platform, installed once for
// the whole run.
#include "platform/text_util.h"
#include "platform/win32/win32_platform.h"
#include "tool_file.h"
#include "windows_platform.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace kx::tool {

namespace fs = std::filesystem;

// The function-local static builds the platform on the first call only; later calls do nothing,
// and it lives until the program exits.
void InstallWindowsPlatform() {
  static win32::Win32Platform platform;
}

namespace {

std::u16string FullPath(const std::u16string& path) {
  const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
  // Asked with a zero buffer, the call returns the needed size including the terminator. It
  // returns zero on failure, and then the path is kept unchanged.
  DWORD size = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide, size, full.data(), nullptr);
  // The second call returns the length without the terminator, so resizing drops the trailing
  // null.
  full.resize(size);
  return std::u16string(full.begin(), full.end());
}

}  // namespace

struct ToolFile::Backend {
  // Made only for "-", and removed with its copy of standard input when the ToolFile goes.
  std::optional<ScratchFolder> scratch;  // the copy of standard input
  std::u16string windowsPath;
};

ToolFile::ToolFile(std::string argument)
    : argument_(std::move(argument)), backend_(std::make_unique<Backend>()) {
  InstallWindowsPlatform();
  if (IsStandardInput()) {
    backend_->scratch.emplace();
    const fs::path file = backend_->scratch->Path() / "standard-input.ini";
    CopyStandardInput(file);
    backend_->windowsPath = file.u16string();
  } else {
    backend_->windowsPath = FullPath(FromUtf8(argument_));
  }
}

ToolFile::~ToolFile() = default;

const std::u16string& ToolFile::WindowsPath() const {
  return backend_->windowsPath;
}

// False both when nothing is there and when the path names a folder.
bool ToolFile::Exists() const {
  const DWORD attributes =
      GetFileAttributesW(reinterpret_cast<const wchar_t*>(backend_->windowsPath.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Reads the scratch file back after the command has run, so any change it made reaches standard
// output.
bool ToolFile::WriteBackToStandardOutput() const {
  if (!IsStandardInput()) return true;
  std::ifstream in(fs::path(backend_->windowsPath), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return WriteOutput("-", bytes);
}

}  // namespace kx::tool
