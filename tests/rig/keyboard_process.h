// The uhid keyboard as a test drives it: started in a fresh control folder, given commands
// through command files exactly as any other writer gives them, and quit at the end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace kx::rigtest {

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits up to timeoutMs for ready() to hold, looking every 10 ms.
template <typename Ready>
bool WaitFor(Ready ready, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class KeyboardProcess {
 public:
  // Starts `program --dir <fresh folder> --layout <layout> --seed 1`; its messages go to
  // keyboard.log in the folder.
  KeyboardProcess(const std::string& program, const std::string& layout) {
    char pattern[] = "/tmp/kx-uhid-keyboard.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    const std::string log = (dir_ / "keyboard.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
      ::execl(program.c_str(), program.c_str(), "--dir", dir_.c_str(), "--layout", layout.c_str(),
              "--seed", "1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ready_ =
        pid_ > 0 && WaitFor([this] { return Exited() || Exists("ready"); }, 10000) && !Exited();
  }
  ~KeyboardProcess() {
    if (pid_ > 0 && !Exited()) {
      Command("quit", 5000);
      if (!WaitFor([this] { return Exited(); }, 5000)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  KeyboardProcess(const KeyboardProcess&) = delete;
  KeyboardProcess& operator=(const KeyboardProcess&) = delete;

  bool Ready() const { return ready_; }
  const std::filesystem::path& Dir() const { return dir_; }
  std::string Read(const std::string& name) const { return ReadText(dir_ / name); }

  // Gives a command and waits for its answer: "ok", "error: ...", or "" when none came.
  std::string Command(const std::string& text, int timeoutMs = 10000) {
    char name[16];
    std::snprintf(name, sizeof(name), "%06d", ++commands_);
    const std::filesystem::path base = dir_ / "cmd" / name;
    {
      std::ofstream out(base.string() + ".cmd.tmp");
      out << text << '\n';
    }
    std::filesystem::rename(base.string() + ".cmd.tmp", base.string() + ".cmd");
    const std::filesystem::path done = base.string() + ".done";
    if (!WaitFor([&] { return std::filesystem::exists(done); }, timeoutMs)) return "";
    std::string answer = ReadText(done);
    while (!answer.empty() && answer.back() == '\n')
      answer.pop_back();
    return answer;
  }

 private:
  bool Exists(const char* name) const { return std::filesystem::exists(dir_ / name); }
  bool Exited() {
    if (exited_) return true;
    int status = 0;
    exited_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
    return exited_;
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
  bool exited_ = false;
  int commands_ = 0;
};

}  // namespace kx::rigtest
