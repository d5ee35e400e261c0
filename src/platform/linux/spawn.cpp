/*
 * Finds programs along $PATH and starts them fully detached with a double fork. The intermediate
 * child starts a new session, forks the program's process and exits at once, so the agent reaps
 * only that child. A close-on-exec pipe carries the errno of a failed chdir or exec back to the
 * caller.
 */
#include "platform/linux/spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace kx::linux_platform {

std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return std::filesystem::path(name);
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to these three folders; empty entries, as in "a::b", are skipped.
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

int SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder) {
  // Everything the children need is made before fork: after it only system calls are safe.
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string programPath = program.string();
  const std::string folderPath = folder.string();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;

  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    ::setsid();
    const pid_t program_pid = ::fork();
    // The intermediate child exits here with 0 when the second fork worked and 127 when it failed;
    // the caller reports 127 as ECHILD.
    if (program_pid != 0) ::_exit(program_pid < 0 ? 127 : 0);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    int error = 0;
    if (!folderPath.empty() && ::chdir(folderPath.c_str()) != 0) error = errno;
    if (error == 0) {
      ::execv(programPath.c_str(), argv.data());
      error = errno;
    }
    // Reached only on failure; a successful exec closes the pipe's write end through O_CLOEXEC
    // without writing to it.
    [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  // The read returns 0 bytes once every write end is closed, which after a successful exec means
  // the program runs; a full int means it did not.
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return error;  // exec failed
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ECHILD;
  return 0;
}

}  // namespace kx::linux_platform
