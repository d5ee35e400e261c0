// The simulated desktop as the agent meets it: its program in "C:\Program Files\Kestrix", the
// user's application data where Windows keeps it, the agent's process, and the keyboard behind
// the HID library.
#pragma once

#include <filesystem>

#include "harness/virtual_keyboard.h"
#include "platform/sim/desktop.h"

namespace kx::harness {

inline constexpr DWORD kAgentProcessId = 1000;
inline constexpr char16_t kProgramFolder[] = u"C:\\Program Files\\Kestrix";
inline constexpr char16_t kAgentExe[] = u"kestrix-hid.exe";
inline constexpr char16_t kAppDataFolder[] = u"C:\\Users\\User\\AppData\\Roaming";

struct KestrixDesktopOptions {
  std::filesystem::path root;           // the desktop's host folder (required)
  std::filesystem::path appData;        // empty: <root>/C/Users/User/AppData/Roaming
  std::filesystem::path programFolder;  // empty: <root>/C/Program Files/Kestrix
  bool realTime = false;                // pauses take real time
};

class KestrixDesktop : public sim::Desktop {
 public:
  explicit KestrixDesktop(const KestrixDesktopOptions& options);
  explicit KestrixDesktop(const std::filesystem::path& root)
      : KestrixDesktop(KestrixDesktopOptions{root}) {}
  // The keyboard's thread reaches the services through the platform: it stops first.
  ~KestrixDesktop();

  VirtualKeyboard& Keyboard() { return keyboard_; }  // unplugged until somebody plugs it in

 private:
  VirtualKeyboard keyboard_;
};

}  // namespace kx::harness
