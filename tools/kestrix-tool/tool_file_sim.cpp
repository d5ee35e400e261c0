// ToolFile on the simulated desktop's build and the Linux build: the file's host folder is
// drive D: of a small simulated file system, installed with the simulated errors and code pages
// for as long as the object lives.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "platform/platform.h"
#include "platform/scoped_platform.h"
#include "platform/sim/sim_codec.h"
#include "platform/sim/sim_errors.h"
#include "platform/sim/sim_files.h"
#include "platform/text_util.h"
#include "tool_file.h"

namespace kx::tool {

namespace fs = std::filesystem;

struct ToolFile::Backend {
  ScratchFolder scratch;  // drive C:, and the copy of standard input
  sim::SimErrors errors;
  sim::SimTextCodec codec;
  std::optional<sim::SimFileSystem> files;
  std::optional<ScopedPlatform> installed;
  std::u16string windowsPath;
  fs::path hostPath;
};

ToolFile::ToolFile(std::string argument)
    : argument_(std::move(argument)), backend_(std::make_unique<Backend>()) {
  Backend& b = *backend_;
  const fs::path drive = b.scratch.Path() / "C";
  b.files.emplace(drive, u"C:\\kestrix-tool.exe");
  fs::path file;
  std::error_code ec;
  if (IsStandardInput()) {
    fs::create_directories(b.scratch.Path() / "in", ec);
    file = b.scratch.Path() / "in" / "standard-input.ini";
    CopyStandardInput(file);
  } else {
    file = fs::absolute(argument_, ec);
  }
  b.hostPath = file;
  const fs::path folder = file.parent_path();
  if (fs::is_directory(folder, ec)) {
    b.files->Mount(u"D:\\", folder);
    b.windowsPath = u"D:\\" + HostNameToWide(file.filename().string());
  } else {
    // A missing folder stays missing: the path names one below an empty drive.
    b.files->Mount(u"D:\\", b.scratch.Path() / "D");
    b.windowsPath = u"D:\\" + HostNameToWide(folder.filename().string()) + u"\\" +
                    HostNameToWide(file.filename().string());
  }
  PlatformServices services = InstalledPlatform();
  services.errors = &b.errors;
  services.codec = &b.codec;
  services.files = &*b.files;
  b.installed.emplace(services);
}

ToolFile::~ToolFile() = default;

const std::u16string& ToolFile::WindowsPath() const {
  return backend_->windowsPath;
}

bool ToolFile::Exists() const {
  std::error_code ec;
  return fs::is_regular_file(backend_->hostPath, ec);
}

bool ToolFile::WriteBackToStandardOutput() const {
  if (!IsStandardInput()) return true;
  std::ifstream in(backend_->hostPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return WriteOutput("-", bytes);
}

}  // namespace kx::tool
