// The agent commands of kestrix-tool (and kestrix-sim's "agent ..." script commands): status,
// write-profile, write-lighting, select-mode and reload, over an agent channel. Each returns an
// exit status: 0 done, 1 not done (the agent is not running, the notice did not come in time).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "agent/agent_channel.h"

namespace kx::tool {

struct AgentOutput {
  std::ostream& out;       // what the command reports
  std::ostream& errors;    // "kestrix-tool: what is wrong"
  std::ostream* progress;  // a line that counts the seconds while waiting; null for none
  const char* program = "kestrix-tool";  // how errors begin
};

// Whether the agent runs, and the settings file's Profile, FWVersion and Plug. 1 when the agent
// does not run.
int AgentStatus(AgentChannel& channel, const AgentOutput& output);
// WM_SHOW_PROGRESS, then WM_PROFILE_SYNC; waits up to timeoutMs for the completion notice.
int AgentWriteProfile(AgentChannel& channel, const AgentOutput& output, std::uint32_t timeoutMs);
// WM_LIGHT_SYNC for the mode (default: the settings file's current one); waits as above.
int AgentWriteLighting(AgentChannel& channel, const AgentOutput& output, std::optional<int> mode,
                       std::uint32_t timeoutMs);
// WM_PROFILE_SELECT with the mode.
int AgentSelectMode(AgentChannel& channel, const AgentOutput& output, int mode);
// WM_RELOAD_SETTINGS.
int AgentReload(AgentChannel& channel, const AgentOutput& output);

}  // namespace kx::tool
