/*
 * Provides the companion programs the agent talks to. The constructor registers launch handlers
 * with the desktop's shell for the OSD and tray files, so a shell start creates a new OsdProgram
 * run or a tray window. The configuration program, the tray started by hand and plain recording
 * windows are opened directly. Every window object sits in a unique_ptr inside a vector and is
 * never removed, so returned references and pointers stay valid while the Companions object lives.
 * Closed runs remain listed, which lets the queries tell the live run from earlier ones.
 */
#include "harness/companions.h"

#include <filesystem>
#include <fstream>

#include "platform/messages.h"
#include "platform/text_util.h"
#include "protocol/messages.h"

namespace kx::harness {

OsdProgram::OsdProgram(sim::Desktop& desktop, DWORD processId)
    : desktop_(desktop), processId_(processId) {
  // The handler captures this. The destructor clears it before the window object is destroyed.
  window_.SetHandler([this](UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    return Handle(message, wParam, lParam, handled);
  });
  window_.Open(protocol::kOsdTitle, protocol::kOsdClass);
}

OsdProgram::~OsdProgram() {
  // ending_ is set first so that a WM_DESTROY arriving during the destroy below skips Handle's
  // ending branch.
  ending_ = true;
  window_.SetHandler(nullptr);
  window_.DestroyWindowObject();
}

LRESULT OsdProgram::Handle(UINT message, WPARAM, LPARAM, bool* handled) {
  if (message == WM_COPYDATA) {
    *handled = true;
    return 1;  // taken
  }
  // ending_ makes this branch run at most once. The destroy it triggers itself, and any destroy
  // from the destructor, fall through to return 0.
  if (message == WM_DESTROY && !ending_) {
    // Told to end: the window goes and the program with it.
    ending_ = true;
    window_.DestroyWindowObject();
    desktop_.Processes().EndProcess(processId_);
    *handled = true;
    return 0;
  }
  return 0;
}

std::vector<protocol::OsdRecord> OsdProgram::Shown() const {
  std::vector<protocol::OsdRecord> shown;
  for (const ReceivedMessage& m : window_.ReceivedOf(WM_COPYDATA)) {
    // Only WM_COPYDATA with id 0 is read. A record that ReadOsdRecord rejects yields nothing and
    // is skipped.
    if (m.copyDataId != 0) continue;
    if (auto record = protocol::ReadOsdRecord(m.copyData)) shown.push_back(std::move(*record));
  }
  return shown;
}

Companions::Companions(sim::Desktop& desktop) : desktop_(desktop) {
  desktop_.Shell().RegisterProgram(protocol::kOsdProgramFile, [this](DWORD processId) {
    // Each shell launch of the OSD file appends a new run. Earlier runs stay in osdRuns_, so
    // OsdTexts spans every run.
    osdRuns_.push_back(std::make_unique<OsdProgram>(desktop_, processId));
  });
  desktop_.Shell().RegisterProgram(protocol::kTrayProgramFile, [this](DWORD) { OpenTrayWindow(); });
}

Companions::~Companions() {
  // The shell keeps the last program registered for a name: later starts open nothing.
  desktop_.Shell().RegisterProgram(protocol::kOsdProgramFile, [](DWORD) {});
  desktop_.Shell().RegisterProgram(protocol::kTrayProgramFile, [](DWORD) {});
}

void Companions::InstallProgramFile(std::u16string_view fileName) {
  const std::filesystem::path folder = desktop_.HostProgramFolder();
  std::filesystem::create_directories(folder);
  std::ofstream(folder / ToUtf8(fileName), std::ios::binary) << "MZ";
}

void Companions::InstallProgramFiles() {
  InstallProgramFile(protocol::kOsdProgramFile);
  InstallProgramFile(protocol::kTrayProgramFile);
}

ConfigProgram& Companions::StartConfigProgram(bool withInnerWindow) {
  const local::CreatingProcessScope creating(desktop_.Windows(),
                                             desktop_.Processes().StartProcess(kConfigProgramFile));
  config_.outer_.Open(protocol::kConfigTitle);
  // The inner window is a child of the outer one, with the same title and an empty class name.
  if (withInnerWindow) config_.inner_.Open(protocol::kConfigTitle, u"", config_.outer_.Handle());
  return config_;
}

RecordingWindow& Companions::OpenWindow(std::u16string_view title) {
  windows_.push_back(std::make_unique<RecordingWindow>());
  windows_.back()->Open(title);
  return *windows_.back();
}

void Companions::StartTrayProgram() {
  const local::CreatingProcessScope creating(
      desktop_.Windows(), desktop_.Processes().StartProcess(protocol::kTrayProgramFile));
  OpenTrayWindow();
}

void Companions::OpenTrayWindow() {
  trays_.push_back(std::make_unique<RecordingWindow>());
  trays_.back()->Open(protocol::kTrayTitle);
}

RecordingWindow* Companions::Tray() {
  for (auto& tray : trays_) {
    // Returns the first tray whose window still has a handle. Closed trays stay in trays_, so
    // TrayStarts counts every start, not only the live one.
    if (tray->Handle() != nullptr) return tray.get();
  }
  return nullptr;
}

OsdProgram* Companions::RunningOsd() {
  for (auto& run : osdRuns_) {
    if (run->Running()) return run.get();
  }
  return nullptr;
}

std::vector<std::u16string> Companions::OsdTexts() const {
  std::vector<std::u16string> texts;
  for (const auto& run : osdRuns_) {
    for (const protocol::OsdRecord& record : run->Shown())
      texts.push_back(record.text);
  }
  return texts;
}

}  // namespace kx::harness
