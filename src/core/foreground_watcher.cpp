/*
 * Called on the two-second foreground timer, WatchForeground takes the executable name of the
 * process owning the foreground window, looks it up among the linked programs of every mode, and,
 * when a mode links it and that mode is not already current, sends the mode to the keyboard and
 * applies its profile.
 */
#include "core/foreground_watcher.h"

#include <string>

#include "core/hid_wnd.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/processes.h"
#include "platform/text_codec.h"
#include "platform/text_util.h"
#include "profiles/fixed_text.h"

namespace kx::core {

namespace {

// The longest executable name kept from a snapshot entry; longer names are cut to this length
// before they are matched.
constexpr std::size_t kExeFileChars = 259;

}  // namespace

std::optional<BYTE> FindLinkedMode(std::u16string_view exeFile,
                                   const profiles::LINK_EXE_LIST* links) {
  const TextCodec& text = os::Codec();
  for (std::u16string_view ignored : kIgnoredForegroundPrograms) {
    if (text.EqualIgnoringCase(exeFile, ignored)) return std::nullopt;
  }
  for (int mode = 0; mode < profiles::MODE_COUNT; ++mode) {
    for (const profiles::TextField& link : links[mode]) {
      // Only the file name of each link counts; an empty link is skipped so that unused slots
      // never match.
      const std::u16string_view linked = SplitPath(profiles::FixedText(link)).fileName;
      if (!linked.empty() && text.EqualIgnoringCase(linked, exeFile)) {
        // The first match wins, so when several modes link the same program, the lowest mode is
        // chosen.
        return static_cast<BYTE>(mode);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::u16string> ForegroundExecutable() {
  Processes& processes = os::Processes();
  const HWND foreground = processes.GetForegroundWindow();
  if (foreground == nullptr) return std::nullopt;
  const DWORD processId = processes.GetWindowProcessId(foreground);
  const auto snapshot = processes.Snapshot();
  if (!snapshot) return std::nullopt;
  for (const ProcessEntry& entry : *snapshot) {
    if (entry.processId == processId) return entry.exeFile.substr(0, kExeFileChars);
  }
  return std::nullopt;
}

void CHidWnd::WatchForeground() {
  const auto exeFile = ForegroundExecutable();
  if (!exeFile) return;
  const auto mode = FindLinkedMode(*exeFile, m_linkExe.get());
  // An already current mode is left alone, so the keyboard is not sent its own mode again every
  // two seconds.
  if (!mode || *mode == Settings().Profile) return;
  // The keyboard is told first because ApplyProfile writes nothing to it.
  m_usbDriver.SetDeviceMode(*mode);
  ApplyProfile(*mode, false);
}

}  // namespace kx::core
