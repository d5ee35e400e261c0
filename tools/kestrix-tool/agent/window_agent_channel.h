// The agent channel over the platform's window system: posts to "Kestrix_Hid" and a recording
// window titled "DLGLoading" that hears the completion notice. How time passes while waiting is
// the caller's: the real message loop on Windows, virtual time on the simulated desktop.
#pragma once

#include <functional>
#include <memory>

#include "agent/agent_channel.h"

namespace kx::harness {
class RecordingWindow;
}

namespace kx::tool {

class WindowAgentChannel final : public AgentChannel {
 public:
  // pump: lets messages be handled for about ms milliseconds.
  explicit WindowAgentChannel(std::function<void(std::uint32_t ms)> pump);
  ~WindowAgentChannel() override;

  bool AgentRunning() override;
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool ListenForCompletion() override;
  bool WaitForCompletion(std::uint32_t ms) override;
  std::u16string SettingsFile() override;
  std::string AgentPlace() const override;

 private:
  std::function<void(std::uint32_t)> pump_;
  std::unique_ptr<harness::RecordingWindow> loading_;
};

}  // namespace kx::tool
