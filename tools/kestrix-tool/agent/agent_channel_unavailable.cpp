// Linux: the agent's D-Bus interface (org.kestrix.Agent) is not there yet.
#include "agent/agent_channel.h"

namespace kx::tool {

std::unique_ptr<AgentChannel> OpenAgentChannel(std::string* why) {
  *why = "talking to the agent is not available on this platform yet";
  return nullptr;
}

}  // namespace kx::tool
