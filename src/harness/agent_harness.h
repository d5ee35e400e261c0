// The agent on the simulated desktop, as the tests, the fuzz target of its message handlers
// and kestrix-sim drive it: a desktop (in a scratch folder of its own unless given one) with
// the keyboard and the programs the agent lives beside, the agent's start and close as the
// system runs them, and the verbs of the user and the other programs. Every verb lets the agent
// handle what it caused before it returns.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/hid_app.h"
#include "harness/companions.h"
#include "harness/kestrix_desktop.h"
#include "platform/sim/temp_folder.h"

namespace kx::harness {

struct AgentHarnessOptions {
  std::filesystem::path root;           // the desktop's folder; empty: a scratch folder
  std::filesystem::path appData;        // empty: the desktop's own
  std::filesystem::path programFolder;  // empty: the desktop's own
  bool realTime = false;                // pauses take real time
};

class AgentHarness {
 public:
  explicit AgentHarness(const AgentHarnessOptions& options = {});
  // Closes the agent if it still runs, then the other programs, then the desktop.
  ~AgentHarness();
  AgentHarness(const AgentHarness&) = delete;
  AgentHarness& operator=(const AgentHarness&) = delete;

  KestrixDesktop& Desktop() { return desktop_; }
  VirtualKeyboard& Keyboard() { return desktop_.Keyboard(); }
  harness::Companions& Companions() { return companions_; }

  // --- The agent ---
  // Runs the application object's start-up and lets the agent handle what it posted itself;
  // false when it did not start (its exit has then run).
  bool Start();
  // Ends the agent as log-off does (WM_CLOSE to "Kestrix_Hid" while it runs) and runs its
  // exit; ExitInstance's result, or 0 when no agent runs.
  int Close();
  // The application object while the agent runs (a test may end it without its exit).
  std::unique_ptr<app::CHidApp>& AppObject() { return app_; }
  // The agent's main window object, null once it is gone.
  core::CHidWnd* Agent() const { return app_ ? app_->MainHidWnd() : nullptr; }
  // The window titled "Kestrix_Hid", whoever owns it.
  HWND AgentWindow();

  // --- The keyboard on the desk ---
  void Plug();
  void Unplug();
  // An input report from the keyboard's first collection.
  void SendReport(std::vector<BYTE> report);
  // The user picks a mode with the keyboard's mode key: it reports 0D 03 mode.
  void PressModeKey(BYTE mode);

  // --- Other programs ---
  // A post to "Kestrix_Hid"; false when the system refused it (a system message whose
  // parameters are pointers). A missing agent window takes nothing and is no refusal.
  bool PostToAgent(UINT message, WPARAM wParam, LPARAM lParam);
  // The registered message "VELT_DEV_SYNC" broadcast by another device agent.
  void Broadcast(WPARAM code, LPARAM value);

  // --- Time ---
  void Settle() { desktop_.RunUntilIdle(); }
  void Wait(std::uint64_t ms) { desktop_.RunFor(ms); }

 private:
  std::filesystem::path RootFor(const AgentHarnessOptions& options);

  std::optional<sim::TempFolder> scratch_;
  KestrixDesktop desktop_;
  harness::Companions companions_;
  std::unique_ptr<app::CHidApp> app_;
};

}  // namespace kx::harness
