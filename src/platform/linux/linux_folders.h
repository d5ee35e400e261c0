// Where the Linux agent keeps things, and how the Windows paths the agent composes name them.
// Drive Z: is the host's root, as Wine has it, so "Z:\home\me\.config\Kestrix\config.ini" is
// /home/me/.config/Kestrix/config.ini.
//   program folder   the installed data folder (Strings.xml, skins), beside which the agent's
//                    Windows file name "kestrix-hid.exe" stands for the agent
//   roaming data     $XDG_CONFIG_HOME (default ~/.config): the agent's files in Kestrix/
//   state            $XDG_STATE_HOME/kestrix (default ~/.local/state/kestrix): the registry
//   runtime          $XDG_RUNTIME_DIR (default the temporary folder): the instance lock
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kx::linux_platform {

struct LinuxFolders {
  std::filesystem::path programs;     // the agent's executables (kestrix-osd, kestrix-tray)
  std::filesystem::path programData;  // Strings.xml and skins/
  std::filesystem::path config;       // $XDG_CONFIG_HOME
  std::filesystem::path state;        // $XDG_STATE_HOME/kestrix
  std::filesystem::path runtime;      // $XDG_RUNTIME_DIR

  // From the environment and the running executable: the data folder is <exe>/../share/kestrix
  // when it holds Strings.xml (an installed agent), else the executable's own folder (the
  // build tree, where the programs lie beside the agent's files).
  static LinuxFolders FromEnvironment(const std::filesystem::path& executable);
};

// The agent's Windows file name: its own path is the program folder with this name.
inline constexpr std::u16string_view kAgentWindowsName = u"kestrix-hid.exe";

// Drive Z: stands for the host's root.
inline constexpr std::u16string_view kRootDrive = u"Z:\\";

// The Windows path of an absolute host path ("/a/b" -> "Z:\a\b"); nothing for a relative one.
std::optional<std::u16string> WindowsPathOf(const std::filesystem::path& host);

// The running executable (/proc/self/exe).
std::filesystem::path RunningExecutable();

}  // namespace kx::linux_platform
