// The folders of a Linux platform made for a test, all inside the test's own folder.
#pragma once

#include <filesystem>

#include "platform/linux/linux_folders.h"

namespace kx::linux_test {

inline linux_platform::LinuxFolders TestFolders(const std::filesystem::path& root) {
  linux_platform::LinuxFolders folders;
  folders.programs = root / "bin";
  folders.programData = root / "share";
  folders.config = root / "config";
  folders.state = root / "state";
  folders.runtime = root / "run";
  for (const auto* folder : {&folders.programs, &folders.programData, &folders.config})
    std::filesystem::create_directories(*folder);
  return folders;
}

}  // namespace kx::linux_test
