// Windows: the window system of the real platform; waiting runs this thread's message loop
// (our "DLGLoading" window belongs to it) with a timer that wakes it.
#include "agent/window_agent_channel.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "windows_platform.h"

#include <windows.h>

namespace kx::tool {

namespace {

void PumpMessages(std::uint32_t ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
  }
}

}  // namespace

std::unique_ptr<AgentChannel> OpenAgentChannel(std::string*) {
  InstallWindowsPlatform();
  return std::make_unique<WindowAgentChannel>(PumpMessages);
}

}  // namespace kx::tool
