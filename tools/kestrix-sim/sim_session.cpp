/*
 * Builds one kestrix-sim run on an AgentHarness. The constructor creates the agent's registry key,
 * sets the keyboard version and hooks the recorder so that each handled message is offered to the
 * progress screenshots. Start opens the configuration program and its loading window before the
 * agent starts, and Close acts only once. Windows of other programs are made inside a
 * CreatingProcessScope so they belong to the chosen process, and most operations end with Settle.
 */
#include "sim_session.h"

#include <fstream>
#include <system_error>

#include "core/hid_wnd.h"
#include "platform/registry.h"
#include "platform/text_util.h"
#include "protocol/messages.h"
#include "ui/progress_dlg.h"

namespace kx::simtool {

namespace {

// Upper-cases each character so foreground_ ignores case: "Racer.exe" and "RACER.EXE" share one
// process and window.
std::u16string UpperCase(std::u16string_view text) {
  std::u16string upper;
  for (char16_t c : text)
    upper.push_back(SimpleUpper(c));
  return upper;
}

// Either slash ends a folder; a path without one is returned whole.
std::u16string_view FileNameOf(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// harness_ is declared first, so it exists before recorder_ and screenshots_ take its Desktop()
// here.
SimSession::SimSession(const SessionOptions& options, EventLog& log)
    : harness_(harness::AgentHarnessOptions{options.desktopRoot, options.appData,
                                            options.programFolder, options.realTime}),
      recorder_(Desktop(), log),
      screenshots_(Desktop(), options.screenshots) {
  // As the product's installer leaves the computer: the agent only opens this key.
  Desktop().Registry().CreateKeyPath(HkeyCurrentUser(), u"SOFTWARE\\Kestrix");
  // A keyboard that answers the version query with 0 0 until told otherwise.
  harness_.Keyboard().SetFirmwareVersion(0, 0);
  // Agent() is read at each message, so no dialog is offered while the agent is not running.
  recorder_.SetHandledHook([this](const Msg& msg) {
    const core::CHidWnd* agent = Agent();
    screenshots_.AfterMessage(msg, agent != nullptr ? agent->ProgressDialog() : nullptr);
  });
}

SimSession::~SimSession() {
  Close();
}

bool SimSession::Start() {
  harness::Companions& companions = Companions();
  companions.StartConfigProgram(true);
  // The loading window must belong to the configuration program's process, found here through its
  // outer window.
  configProcess_ = Desktop().Windows().WindowProcess(companions.Config().Outer().Handle());
  OpenWindowOf(configProcess_, protocol::kLoadingTitle);

  recorder_.Start();
  // Marking the session closed keeps Close and the destructor from closing a harness that never
  // started.
  if (!harness_.Start()) {
    closed_ = true;
    return false;
  }
  return true;
}

int SimSession::Close() {
  if (closed_) return 0;
  closed_ = true;
  return harness_.Close();
}

bool SimSession::AgentWindowExists() const {
  const core::CHidWnd* agent = Agent();
  return agent != nullptr && agent->Handle() != nullptr;
}

void SimSession::BringToForeground(std::u16string_view exeName) {
  ForegroundProgram& program = foreground_[UpperCase(exeName)];
  // Each name starts its process only once; the window is reopened when it was destroyed, for
  // example by a close command.
  if (program.processId == 0) program.processId = Desktop().Processes().StartProcess(exeName);
  if (!program.window || program.window->Handle() == nullptr) {
    const local::CreatingProcessScope creating(Desktop().Windows(), program.processId);
    program.window = std::make_unique<harness::RecordingWindow>();
    program.window->Open(exeName);
  }
  Desktop().Processes().SetForeground(program.window->Handle());
  harness_.Settle();
}

harness::RecordingWindow& SimSession::OpenWindowOf(DWORD processId, std::u16string_view title) {
  const local::CreatingProcessScope creating(Desktop().Windows(), processId);
  windows_.push_back(std::make_unique<harness::RecordingWindow>());
  windows_.back()->Open(title);
  return *windows_.back();
}

void SimSession::OpenWindow(std::u16string_view title) {
  // The windows the agent knows by title belong to the configuration program.
  OpenWindowOf(configProcess_, title);
  harness_.Settle();
}

bool SimSession::CloseWindow(std::u16string_view title) {
  local::LocalWindowSystem& windows = Desktop().Windows();
  for (HWND window : windows.TopLevelWindows()) {
    // The agent's own windows are skipped; only the first window whose title matches, without
    // regard to case, is destroyed.
    if (windows.WindowProcess(window) == harness::kAgentProcessId) continue;
    if (!EqualsIgnoreCase(windows.GetText(window), title)) continue;
    windows.Destroy(window);
    harness_.Settle();
    return true;
  }
  return false;
}

void SimSession::InstallProgram(std::u16string_view path, std::u16string_view windowTitle) {
  // When the path has no place on the host, no file is written, but the program is still
  // registered with the shell.
  if (auto host = Desktop().Files().HostPath(path)) {
    std::error_code ec;
    std::filesystem::create_directories(host->parent_path(), ec);
    std::ofstream(*host, std::ios::binary) << "MZ";
  }
  Desktop().Shell().RegisterProgram(
      FileNameOf(path), [this, title = std::u16string(windowTitle)](DWORD) {
        // The shell has made the new process the creator of the
        // windows opened here.
        windows_.push_back(std::make_unique<harness::RecordingWindow>());
        windows_.back()->Open(title);
        Desktop().Processes().SetForeground(windows_.back()->Handle());
      });
}

DWORD SimSession::ToolProcess() {
  // Started on first use, so every agent command runs its windows in the same process.
  if (toolProcess_ == 0) toolProcess_ = Desktop().Processes().StartProcess(u"kestrix-tool.exe");
  return toolProcess_;
}

void SimSession::CreateRegistryKey(std::u16string_view path) {
  Desktop().Registry().CreateKeyPath(HkeyCurrentUser(), path);
}

void SimSession::DeleteRegistryKey(std::u16string_view path) {
  Desktop().Registry().DeleteKeyTree(HkeyCurrentUser(), path);
}

}  // namespace kx::simtool
