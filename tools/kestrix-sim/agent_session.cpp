/*
 * Runs the agent's own CHidApp on a simulated desktop and drives that desktop the way a user and
 * other programs would. The constructor builds the desktop from the session options, creates the
 * agent's registry key, sets the keyboard's firmware answer and hooks the recorder so each handled
 * message reaches the screenshot taker together with the agent's progress dialog. Start must come
 * first. It opens the configuration program and its "DLGLoading" window, then starts the recorder
 * and the agent. Plug, Unplug, reports, posts, broadcasts and window changes each end with Settle.
 * Close, which the destructor also runs, shuts the agent down once.
 */
#include "agent_session.h"

#include <fstream>
#include <system_error>

#include "core/hid_wnd.h"
#include "platform/registry.h"
#include "platform/text_util.h"
#include "protocol/messages.h"
#include "ui/progress_dlg.h"

namespace kx::simtool {

namespace {

// Only these four fields reach the desktop; the screenshots folder goes to ProgressScreenshots
// instead.
sim::DesktopOptions DesktopOptionsOf(const SessionOptions& options) {
  sim::DesktopOptions desktop;
  desktop.root = options.desktopRoot;
  desktop.appData = options.appData;
  desktop.programFolder = options.programFolder;
  desktop.realTime = options.realTime;
  return desktop;
}

// Upper-cases character by character so "racer.exe" and "RACER.EXE" share one foreground_ entry.
std::u16string UpperCase(std::u16string_view text) {
  std::u16string upper;
  for (char16_t c : text)
    upper.push_back(SimpleUpper(c));
  return upper;
}

// Both separators count, so "C:\Games\Racer\racer.exe" gives "racer.exe"; a name without any
// separator comes back whole.
std::u16string_view FileNameOf(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The members are built in declaration order, so desktop_ exists before the recorder, screenshots
// and companions that take it.
AgentSession::AgentSession(const SessionOptions& options, EventLog& log)
    : desktop_(DesktopOptionsOf(options)),
      recorder_(desktop_, log),
      screenshots_(desktop_, options.screenshots),
      companions_(desktop_) {
  // As the product's installer leaves the computer: the agent only opens this key.
  desktop_.Registry().CreateKeyPath(HkeyCurrentUser(), u"SOFTWARE\\Kestrix");
  // A keyboard that answers the version query with 0 0 until told otherwise.
  desktop_.Keyboard().SetFirmwareVersion(0, 0);
  // Agent() is null before Start and after Close, so the screenshot taker then gets a null dialog.
  recorder_.SetHandledHook([this](const Msg& msg) {
    const core::CHidWnd* agent = Agent();
    screenshots_.AfterMessage(msg, agent != nullptr ? agent->ProgressDialog() : nullptr);
  });
}

// A session dropped without Close still shuts the agent down; Close returns at once when it has
// already run or the agent never started.
AgentSession::~AgentSession() {
  Close();
}

// configProcess_ is taken from the configuration program's outer window, so "DLGLoading" and every
// window OpenWindow adds belong to that process, not to this one.
bool AgentSession::Start() {
  companions_.StartConfigProgram(true);
  configProcess_ = desktop_.Windows().WindowProcess(companions_.Config().Outer().Handle());
  OpenWindowOf(configProcess_, protocol::kLoadingTitle);

  recorder_.Start();
  app_ = std::make_unique<app::CHidApp>();
  // On a failed start ExitInstance still runs, and closed_ is set so a later Close or the
  // destructor does nothing.
  if (!app_->InitInstance()) {
    app_->ExitInstance();
    app_.reset();
    closed_ = true;
    return false;
  }
  Settle();
  return true;
}

// closed_ makes this run once. WM_CLOSE is posted only while the agent window exists, and the
// second Settle lets whatever ExitInstance posted be handled before the app is released.
int AgentSession::Close() {
  if (closed_ || !app_) return 0;
  closed_ = true;
  if (AgentWindowExists()) {
    desktop_.Windows().Post(app_->MainHidWnd()->Handle(), WM_CLOSE, 0, 0);
    Settle();
  }
  const int exitCode = app_->ExitInstance();
  Settle();
  app_.reset();
  return exitCode;
}

bool AgentSession::AgentWindowExists() const {
  const core::CHidWnd* agent = Agent();
  return agent != nullptr && agent->Handle() != nullptr;
}

void AgentSession::Settle() {
  desktop_.RunUntilIdle();
}

void AgentSession::Plug() {
  desktop_.Keyboard().Plug();
  Settle();
}

void AgentSession::Unplug() {
  desktop_.Keyboard().Unplug();
  Settle();
}

void AgentSession::SetFirmware(BYTE major, BYTE minor) {
  desktop_.Keyboard().SetFirmwareVersion(major, minor);
}

void AgentSession::SendReport(std::vector<BYTE> report) {
  sim::VirtualKeyboard& keyboard = desktop_.Keyboard();
  keyboard.SendInputReport(std::move(report));
  keyboard.WaitForInputReports();
  Settle();
}

void AgentSession::PressModeKey(BYTE mode) {
  sim::VirtualKeyboard& keyboard = desktop_.Keyboard();
  keyboard.SelectModeOnKeyboard(mode);
  keyboard.WaitForInputReports();
  Settle();
}

// Only a found window whose post fails counts as refused; with no window the result is true.
bool AgentSession::PostToAgent(UINT message, WPARAM wParam, LPARAM lParam) {
  // As another program does it: whatever window has the title gets it.
  HWND agent = desktop_.Windows().Find(u"", protocol::kAgentTitle);
  const bool refused = agent != nullptr && !desktop_.Windows().Post(agent, message, wParam, lParam);
  Settle();
  return !refused;
}

void AgentSession::Broadcast(WPARAM code, LPARAM value) {
  sim::SimWindowSystem& windows = desktop_.Windows();
  windows.Post(HwndBroadcast(), windows.RegisterMessage(protocol::kSyncMessageName), code, value);
  Settle();
}

// One process is kept per executable name. Its window is opened again under that process when it
// is missing or destroyed, so repeated calls reuse the same process id.
void AgentSession::BringToForeground(std::u16string_view exeName) {
  ForegroundProgram& program = foreground_[UpperCase(exeName)];
  if (program.processId == 0) program.processId = desktop_.Processes().StartProcess(exeName);
  if (!program.window || program.window->Handle() == nullptr) {
    const sim::CreatingProcessScope creating(desktop_.Windows(), program.processId);
    program.window = std::make_unique<sim::RecordingWindow>();
    program.window->Open(exeName);
  }
  desktop_.Processes().SetForeground(program.window->Handle());
  Settle();
}

sim::RecordingWindow& AgentSession::OpenWindowOf(DWORD processId, std::u16string_view title) {
  const sim::CreatingProcessScope creating(desktop_.Windows(), processId);
  windows_.push_back(std::make_unique<sim::RecordingWindow>());
  windows_.back()->Open(title);
  return *windows_.back();
}

void AgentSession::OpenWindow(std::u16string_view title) {
  // The windows the agent knows by title belong to the configuration program.
  OpenWindowOf(configProcess_, title);
  Settle();
}

// The agent's own windows are skipped and titles compare without case; only the first match is
// destroyed.
bool AgentSession::CloseWindow(std::u16string_view title) {
  sim::SimWindowSystem& windows = desktop_.Windows();
  for (HWND window : windows.TopLevelWindows()) {
    if (windows.WindowProcess(window) == sim::Desktop::kAgentProcessId) continue;
    if (!EqualsIgnoreCase(windows.GetText(window), title)) continue;
    windows.Destroy(window);
    Settle();
    return true;
  }
  return false;
}

// A two-byte file is written only when the simulated path maps to a host path; directory errors
// are ignored through ec. The shell callback opens the titled window and brings it to the
// foreground.
void AgentSession::InstallProgram(std::u16string_view path, std::u16string_view windowTitle) {
  if (auto host = desktop_.Files().HostPath(path)) {
    std::error_code ec;
    std::filesystem::create_directories(host->parent_path(), ec);
    std::ofstream(*host, std::ios::binary) << "MZ";
  }
  desktop_.Shell().RegisterProgram(FileNameOf(path),
                                   [this, title = std::u16string(windowTitle)](DWORD) {
                                     // The shell has made the new process the creator of the
                                     // windows opened here.
                                     windows_.push_back(std::make_unique<sim::RecordingWindow>());
                                     windows_.back()->Open(title);
                                     desktop_.Processes().SetForeground(windows_.back()->Handle());
                                   });
}

// Runs the desktop for this many milliseconds of its clock, virtual or real as the options chose.
void AgentSession::Wait(std::uint64_t ms) {
  desktop_.RunFor(ms);
}

void AgentSession::CreateRegistryKey(std::u16string_view path) {
  desktop_.Registry().CreateKeyPath(HkeyCurrentUser(), path);
}

void AgentSession::DeleteRegistryKey(std::u16string_view path) {
  desktop_.Registry().DeleteKeyTree(HkeyCurrentUser(), path);
}

}  // namespace kx::simtool
