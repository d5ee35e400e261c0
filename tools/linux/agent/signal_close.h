// SIGTERM (systemctl stop, log-out) and SIGINT end the agent the way log-off does on Windows:
// its main window "Kestrix_Hid" is closed, its exit runs, the OSD program is told to end.
#pragma once

#include <csignal>
#include <thread>

namespace kx::linux_agent {

class SignalClose {
 public:
  // Blocks the two signals for this thread and every thread started after it: call first.
  SignalClose();
  ~SignalClose();
  SignalClose(const SignalClose&) = delete;
  SignalClose& operator=(const SignalClose&) = delete;

  // From now on a signal closes the agent's main window.
  void Start();

 private:
  sigset_t signals_{};
  int wake_ = -1;
  std::thread thread_;
};

}  // namespace kx::linux_agent
