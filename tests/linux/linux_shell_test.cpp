// Starting programs on Linux: executables detached, desktop entries by their Exec line, the
// companion programs by their Windows names, Windows paths on drive Z:, and missing files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/errors.h"
#include "platform/linux/linux_shell.h"
#include "platform/scoped_platform.h"
#include "platform/sim/sim_errors.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"

namespace kx::linux_test {
namespace {

namespace fs = std::filesystem;
using linux_platform::WindowsPathOf;

class LinuxShellTest : public ::testing::Test {
 protected:
  LinuxShellTest() {
    services_.errors = &errors_;
    installed_ = std::make_unique<ScopedPlatform>(services_);
    fs::create_directories(folders_.programs);
    fs::create_directories(folders_.programData);
    files_.Mount(linux_platform::kRootDrive, "/");
  }

  // A script that leaves a file named by its first argument (or "ran") in the test's folder.
  fs::path Script(const std::string& name) {
    const fs::path script = root_.Path() / name;
    std::ofstream(script) << "#!/bin/sh\ntouch \"" << root_.Path().string() << "/${1:-ran}\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  bool Left(const std::string& marker) {
    for (int i = 0; i < 200; ++i) {
      if (fs::exists(root_.Path() / marker)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  sim::TempFolder root_{"kx-shell"};
  linux_platform::LinuxFolders folders_{root_.Path() / "bin", root_.Path() / "share", {}, {}, {}};
  sim::SimErrors errors_;
  PlatformServices services_;
  std::unique_ptr<ScopedPlatform> installed_;
  sim::SimFileSystem files_{u"Z:\\kestrix-hid.exe"};
  linux_platform::LinuxShell shell_{files_, folders_};
};

TEST_F(LinuxShellTest, ExecutablesAndDesktopEntriesStartDetached) {
  const fs::path script = Script("tool.sh");
  // A Windows path on drive Z:, in another letter case than the file's.
  std::u16string windowsPath = *WindowsPathOf(script);
  windowsPath.replace(windowsPath.size() - 7, 7, u"TOOL.SH");
  EXPECT_GT(shell_.Execute(u"open", windowsPath, u"", u"", 1), 32);
  EXPECT_TRUE(Left("ran"));

  const fs::path entry = root_.Path() / "Tool.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=" << script.string()
                       << " from-entry %U\n";
  EXPECT_GT(shell_.Execute(u"open", FromUtf8(entry.string()), u"", u"", 1), 32);
  EXPECT_TRUE(Left("from-entry"));
}

TEST_F(LinuxShellTest, MissingFilesAndTheCompanionsByTheirWindowsNames) {
  errors_.SetLastError(0);
  EXPECT_EQ(shell_.Execute(u"", *WindowsPathOf(root_.Path() / "none.exe"), u"", u"", 1),
            linux_platform::kFileNotFound);
  EXPECT_EQ(errors_.GetLastError(), ERROR_FILE_NOT_FOUND);
  const std::u16string programFolder = *WindowsPathOf(folders_.programData);
  EXPECT_EQ(shell_.HostFileOf(programFolder + u"\\osd.EXE"), folders_.programs / "kestrix-osd");
  EXPECT_EQ(shell_.HostFileOf(programFolder + u"\\trayicon.exe"),
            folders_.programs / "kestrix-tray");
  // Only beside the agent: elsewhere the name is an ordinary file.
  EXPECT_EQ(shell_.HostFileOf(u"Z:\\tmp\\OSD.exe"), fs::path("/tmp/OSD.exe"));
  EXPECT_EQ(shell_.HostFileOf(u"https://example.invalid/"), std::nullopt);
}

}  // namespace
}  // namespace kx::linux_test
