// Starting programs on Linux. A path the agent composes is a Windows path on drive Z: (the
// host's root); a profile made here may also name a host path as it is. An executable file
// starts detached; a desktop entry starts its Exec line; anything else (a document, a folder,
// a URL) goes to xdg-open. The companion programs the agent starts from its own folder by their
// Windows names ("OSD.exe", "trayicon.exe") are ours beside the agent (kestrix-osd,
// kestrix-tray). Linux knows no shell links or advertised shortcuts: a desktop entry is started
// as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/linux_folders.h"
#include "platform/shell.h"
#include "platform/sim/sim_files.h"

namespace kx::linux_platform {

// The result of a start that worked (a value above 32) and of the failures.
inline constexpr std::intptr_t kStarted = 42;
inline constexpr std::intptr_t kFileNotFound = 2;
inline constexpr std::intptr_t kAccessDenied = 5;
inline constexpr std::intptr_t kNoAssociation = 31;

class LinuxShell final : public Shell {
 public:
  LinuxShell(const sim::SimFileSystem& files, LinuxFolders folders);

  std::intptr_t Execute(std::u16string_view verb, std::u16string_view file,
                        std::u16string_view parameters, std::u16string_view folder,
                        int show) override;
  UINT GetAdvertisedShortcutTarget(std::u16string_view shortcut, char16_t* productCode,
                                   char16_t* featureId, char16_t* componentCode) override;
  int GetComponentPath(std::u16string_view productCode, std::u16string_view componentCode,
                       char16_t* path, DWORD* length) override;
  HRESULT ResolveShellLink(std::u16string_view path, std::u16string& target) override;

  // The host path a file the agent names stands for: a companion program mapped to ours, a
  // Windows path through the files' mapping, an absolute host path as it is; nothing for text
  // that names no file (a URL).
  std::optional<std::filesystem::path> HostFileOf(std::u16string_view file) const;

 private:
  std::intptr_t Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder) const;
  std::intptr_t Open(const std::string& target, const std::filesystem::path& folder) const;

  const sim::SimFileSystem& files_;
  const LinuxFolders folders_;
};

}  // namespace kx::linux_platform
