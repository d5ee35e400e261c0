/*
 * Turns SIGTERM and SIGINT into WM_CLOSE posted to the agent's window. The constructor blocks both
 * signals on the calling thread, so threads started later inherit the block, and it makes an
 * eventfd. Start runs a thread that waits on a signalfd and on the eventfd. The destructor writes
 * the eventfd to end that thread, then joins it.
 */
#include "signal_close.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "protocol/messages.h"

namespace kx::linux_agent {

SignalClose::SignalClose() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  wake_ = ::eventfd(0, EFD_CLOEXEC);
}

SignalClose::~SignalClose() {
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (wake_ >= 0) ::close(wake_);
}

void SignalClose::Start() {
  const int signals = ::signalfd(-1, &signals_, SFD_CLOEXEC);
  if (signals < 0) return;
  thread_ = std::thread([signals, wake = wake_] {
    pollfd fds[2] = {{signals, POLLIN, 0}, {wake, POLLIN, 0}};
    // A poll interrupted by a signal (EINTR) is retried; any other poll error ends the thread.
    while (::poll(fds, 2, -1) >= 0 || errno == EINTR) {
      if ((fds[1].revents & POLLIN) != 0) break;
      if ((fds[0].revents & POLLIN) == 0) continue;
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) != sizeof info) continue;
      // Finding and posting are safe from any thread.
      const HWND agent = os::Windows().Find(u"", protocol::kAgentTitle);
      if (agent != nullptr) os::Windows().Post(agent, WM_CLOSE, 0, 0);
    }
    ::close(signals);
  });
}

}  // namespace kx::linux_agent
