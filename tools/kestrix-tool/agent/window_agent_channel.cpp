/*
 * Reaches the agent through the window system by looking up its window by title for each call. To
 * hear completion it opens a RecordingWindow with the loading title and checks whether
 * WM_PROFILE_SYNC was recorded. The caller's pump function advances time in 50 ms steps between
 * checks.
 */
#include "agent/window_agent_channel.h"

#include "harness/recording_window.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "protocol/messages.h"

namespace kx::tool {

namespace {

constexpr std::uint32_t kPumpStepMs = 50;

HWND AgentWindow() {
  // Looked up afresh on every call, so a restarted agent's new window is found.
  return os::Windows().Find(u"", protocol::kAgentTitle);
}

}  // namespace

WindowAgentChannel::WindowAgentChannel(std::function<void(std::uint32_t)> pump)
    : pump_(std::move(pump)) {}

WindowAgentChannel::~WindowAgentChannel() = default;

bool WindowAgentChannel::AgentRunning() {
  return AgentWindow() != nullptr;
}

bool WindowAgentChannel::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND agent = AgentWindow();
  return agent != nullptr && os::Windows().Post(agent, message, wParam, lParam);
}

bool WindowAgentChannel::ListenForCompletion() {
  if (loading_ && loading_->Handle() != nullptr) return true;
  // When another window already holds the title, none is opened and false is returned. The
  // commands then only ask, because that window gets the notice.
  if (os::Windows().Find(u"", protocol::kLoadingTitle) != nullptr) return false;
  loading_ = std::make_unique<harness::RecordingWindow>();
  if (!loading_->Open(protocol::kLoadingTitle)) {
    loading_.reset();
    return false;
  }
  return true;
}

bool WindowAgentChannel::WaitForCompletion(std::uint32_t ms) {
  auto done = [this] {
    return loading_ && !loading_->ReceivedOf(protocol::WM_PROFILE_SYNC).empty();
  };
  // Counts requested steps, not elapsed time. For example, ms 120 pumps three times, 150 ms in
  // all.
  for (std::uint32_t waited = 0; !done() && waited < ms; waited += kPumpStepMs)
    pump_(kPumpStepMs);
  return done();
}

std::u16string WindowAgentChannel::SettingsFile() {
  const auto folder = os::Files().RoamingAppDataFolder();
  if (!folder || folder->empty()) return {};
  return *folder + u"\\Kestrix\\config.ini";
}

std::string WindowAgentChannel::AgentPlace() const {
  return "window \"Kestrix_Hid\"";
}

}  // namespace kx::tool
