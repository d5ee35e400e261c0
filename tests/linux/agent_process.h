// kestrix-agent started by a test with HOME in the test's folder and none of the caller's XDG
// folders, and the helpers the tests wait with.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kx::linux_test {

// The caller's environment without HOME and XDG_*, then HOME and XDG_RUNTIME_DIR in home.
inline std::vector<std::string> EnvironmentIn(const std::filesystem::path& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_RUNTIME_DIR=" + home.string());
  return env;
}

// The null-terminated list of pointers into strings that exec and posix_spawn take; valid while
// the strings live unchanged.
inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// kestrix-agent --virtual-keyboard, killed when the test lets go of it.
class Agent {
 public:
  explicit Agent(const std::filesystem::path& home) {
    std::vector<std::string> env = EnvironmentIn(home);
    std::vector<char*> envp = NullTerminated(env);
    std::string program = std::string(KX_AGENT_DIR) + "/kestrix-agent";
    std::string option = "--virtual-keyboard";
    char* argv[] = {program.data(), option.data(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
  }
  ~Agent() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  // The exit status once it ended within the time; -1 while it still runs.
  int WaitForExit(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
};

inline bool Eventually(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

}  // namespace kx::linux_test
