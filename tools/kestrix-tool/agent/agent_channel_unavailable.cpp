// The simulated desktop's build: agents run inside kestrix-sim's sessions, where the agent
// commands are script commands; there is no running agent for this program to reach.
#include "agent/agent_channel.h"

namespace kx::tool {

std::unique_ptr<AgentChannel> OpenAgentChannel(std::string* why) {
  *why =
      "the simulated desktop's build has no running agent to talk to; kestrix-sim scripts "
      "have the agent commands";
  return nullptr;
}

}  // namespace kx::tool
