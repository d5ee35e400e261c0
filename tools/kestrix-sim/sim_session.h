// One run of kestrix-sim: the agent harness (the desktop with the agent's program folder and the
// user's application data mounted, the keyboard, the companion programs, the agent's start and
// close) with what kestrix-sim adds: the event log of everything the other programs and the
// keyboard observe, pictures of the progress window, programs to bring to the front and to
// start, and registry keys. Every operation lets the agent handle what it caused before it
// returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_recorder.h"
#include "event_log.h"
#include "harness/agent_harness.h"
#include "harness/recording_window.h"
#include "progress_screenshots.h"

namespace kx::simtool {

struct SessionOptions {
  std::filesystem::path desktopRoot;    // drive C: and the registry (required)
  std::filesystem::path appData;        // the user's roaming application data (required)
  std::filesystem::path programFolder;  // the agent's folder: Strings.xml, skins, OSD.exe ...
  std::filesystem::path screenshots;    // pictures of the progress window; empty: none
  bool realTime = false;
};

class SimSession {
 public:
  SimSession(const SessionOptions& options, EventLog& log);
  ~SimSession();
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  // Starts the configuration program (with "DLGLoading"), then the agent; false when the agent
  // did not start.
  bool Start();
  // Closes the agent as log-off does (WM_CLOSE to "Kestrix_Hid", if it still runs) and runs its
  // exit; returns ExitInstance's result. Nothing happens after that.
  int Close();
  bool AgentWindowExists() const;

  // --- The keyboard on the desk, and the other programs' posts (agent_harness.h) ---
  void Plug() { harness_.Plug(); }
  void Unplug() { harness_.Unplug(); }
  void SetFirmware(BYTE major, BYTE minor) { harness_.Keyboard().SetFirmwareVersion(major, minor); }
  void SendReport(std::vector<BYTE> report) { harness_.SendReport(std::move(report)); }
  void PressModeKey(BYTE mode) { harness_.PressModeKey(mode); }
  bool PostToAgent(UINT message, WPARAM wParam, LPARAM lParam) {
    return harness_.PostToAgent(message, wParam, lParam);
  }
  void Broadcast(WPARAM code, LPARAM value) { harness_.Broadcast(code, value); }
  // A process with this executable name owns the foreground window from now on.
  void BringToForeground(std::u16string_view exeName);
  // A window of another program, recording and logging what it receives, appears or goes.
  void OpenWindow(std::u16string_view title);
  // False when no window of another program has that title.
  bool CloseWindow(std::u16string_view title);
  // A program the shell can start: the file exists, and starting it opens a window with this
  // title that comes to the foreground.
  void InstallProgram(std::u16string_view path, std::u16string_view windowTitle);

  // --- The desktop ---
  void Wait(std::uint64_t ms) { harness_.Wait(ms); }
  // Lets the agent handle what is waiting for it, without time passing.
  void Settle() { harness_.Settle(); }
  // The process of kestrix-tool, whose windows another program's are (started when first
  // asked for).
  DWORD ToolProcess();
  void CreateRegistryKey(std::u16string_view path);
  void DeleteRegistryKey(std::u16string_view path);

  std::uint64_t Elapsed() const { return recorder_.Elapsed(); }
  harness::KestrixDesktop& Desktop() { return harness_.Desktop(); }
  harness::Companions& Companions() { return harness_.Companions(); }
  // The agent's main window object while the agent runs, else null.
  const core::CHidWnd* Agent() const { return harness_.Agent(); }
  const ProgressScreenshots& Screenshots() const { return screenshots_; }
  // The agent's files as the host sees them.
  std::filesystem::path DataFolder() { return Desktop().HostAppData() / "Kestrix"; }

 private:
  struct ForegroundProgram {
    DWORD processId = 0;
    std::unique_ptr<harness::RecordingWindow> window;
  };

  // Opens a recording window in the given process.
  harness::RecordingWindow& OpenWindowOf(DWORD processId, std::u16string_view title);

  harness::AgentHarness harness_;
  DesktopRecorder recorder_;
  ProgressScreenshots screenshots_;
  DWORD configProcess_ = 0;
  DWORD toolProcess_ = 0;
  std::vector<std::unique_ptr<harness::RecordingWindow>> windows_;
  std::map<std::u16string, ForegroundProgram> foreground_;  // by upper-case executable name
  bool closed_ = false;
};

}  // namespace kx::simtool
