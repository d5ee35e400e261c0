// How kestrix-tool talks to the running agent: the channel finds the agent, posts it the
// protocol's messages and hears the completion notice of a write to the keyboard. On Windows
// (and on the simulated desktop, for kestrix-sim's script commands) it is the window system:
// the agent's window "Kestrix_Hid" and a window "DLGLoading" of our own. On Linux it is the
// agent's interface on the session bus (org.kestrix.Agent), where "DLGLoading" is a title
// claimed at the agent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"

namespace kx::tool {

class AgentChannel {
 public:
  virtual ~AgentChannel() = default;

  // Whether the agent runs (its window is there).
  virtual bool AgentRunning() = 0;
  // Posts to the agent; false when it is not there or the post was refused.
  virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Prepares to hear the agent's completion notice (WM_PROFILE_SYNC to "DLGLoading"): false
  // when another program (the configuration program) has that window, which then gets the
  // notice instead.
  virtual bool ListenForCompletion() = 0;
  // Lets the agent work for up to ms milliseconds; true once the completion notice came.
  virtual bool WaitForCompletion(std::uint32_t ms) = 0;
  // The settings file (config.ini) as a Windows path for the INI engine; empty when the
  // application-data folder is unknown.
  virtual std::u16string SettingsFile() = 0;
  // Where the agent is looked for, for the message that it is not running.
  virtual std::string AgentPlace() const = 0;
};

// The channel of this platform; null with the reason when there is none.
std::unique_ptr<AgentChannel> OpenAgentChannel(std::string* why);

}  // namespace kx::tool
