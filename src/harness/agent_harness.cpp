/*
 * Drives the agent's application object on a simulated desktop. Construction builds the desktop,
 * in a scratch folder when no root is given, and the companion programs on it. Start and Close run
 * the agent's start-up and exit, and each verb forwards to the keyboard or the window system, then
 * runs the desktop until idle. Members are destroyed in reverse order of declaration: app_, then
 * companions_, then desktop_, then scratch_.
 */
#include "harness/agent_harness.h"

#include "platform/messages.h"
#include "protocol/messages.h"

namespace kx::harness {

// RootFor runs inside desktop_'s initializer, before desktop_ exists. It can still fill scratch_
// because scratch_ is declared first and so is already constructed.
AgentHarness::AgentHarness(const AgentHarnessOptions& options)
    : desktop_(KestrixDesktopOptions{RootFor(options), options.appData, options.programFolder,
                                     options.realTime}),
      companions_(desktop_) {}

AgentHarness::~AgentHarness() {
  Close();
  app_.reset();  // one a test ended itself goes before its companions too
}

std::filesystem::path AgentHarness::RootFor(const AgentHarnessOptions& options) {
  if (!options.root.empty()) return options.root;
  scratch_.emplace("kx-agent");
  return scratch_->Path();
}

bool AgentHarness::Start() {
  app_ = std::make_unique<app::CHidApp>();
  if (!app_->InitInstance()) {
    app_->ExitInstance();
    app_.reset();
    return false;
  }
  Settle();
  return true;
}

int AgentHarness::Close() {
  if (!app_) return 0;
  // WM_CLOSE is posted only while the main window object and its handle both exist. Settling lets
  // the agent handle it before ExitInstance runs.
  if (Agent() != nullptr && Agent()->Handle() != nullptr) {
    desktop_.Windows().Post(Agent()->Handle(), WM_CLOSE, 0, 0);
    Settle();
  }
  const int exitCode = app_->ExitInstance();
  // Settling after the exit and again after the reset lets messages caused by ExitInstance and by
  // the object's destruction be handled before Close returns.
  Settle();
  app_.reset();
  Settle();
  return exitCode;
}

HWND AgentHarness::AgentWindow() {
  return desktop_.Windows().Find(u"", protocol::kAgentTitle);
}

void AgentHarness::Plug() {
  Keyboard().Plug();
  Settle();
}

void AgentHarness::Unplug() {
  Keyboard().Unplug();
  Settle();
}

void AgentHarness::SendReport(std::vector<BYTE> report) {
  Keyboard().SendInputReport(std::move(report));
  Keyboard().WaitForInputReports();
  Settle();
}

void AgentHarness::PressModeKey(BYTE mode) {
  Keyboard().SelectModeOnKeyboard(mode);
  Keyboard().WaitForInputReports();
  Settle();
}

bool AgentHarness::PostToAgent(UINT message, WPARAM wParam, LPARAM lParam) {
  // As another program does it: whatever window has the title gets it.
  HWND agent = AgentWindow();
  // refused is false both when no window has the title and when the post succeeds. Only a failed
  // post to a window that was found makes the result false.
  const bool refused = agent != nullptr && !desktop_.Windows().Post(agent, message, wParam, lParam);
  Settle();
  return !refused;
}

void AgentHarness::Broadcast(WPARAM code, LPARAM value) {
  local::LocalWindowSystem& windows = desktop_.Windows();
  // RegisterMessage maps the name to a message number, and that number is posted to the broadcast
  // handle.
  windows.Post(HwndBroadcast(), windows.RegisterMessage(protocol::kSyncMessageName), code, value);
  Settle();
}

}  // namespace kx::harness
