/*
 * Derives a process's comparable program name from /proc. ReadProcessFacts gathers the exe link,
 * the NUL-separated command line and comm. ProgramNameOf then takes the exe's file name or, when
 * that file is a Wine loader, the first .exe named on the command line.
 */
#include "platform/linux/process_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kx::linux_platform {

namespace {

std::string_view FileNameOf(std::string_view path) {
  // Backslashes count as separators too, because a Wine command line holds Windows paths.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool EndsWithExe(std::string_view name) {
  // A name needs something before ".exe", and the suffix is compared without regard to case, so
  // "RACER.EXE" counts.
  if (name.size() <= 4) return false;
  std::string tail(name.substr(name.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".exe";
}

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool IsWineLoader(std::string_view exeFileName) {
  static constexpr std::array<std::string_view, 4> kLoaders = {"wine", "wine64", "wine-preloader",
                                                               "wine64-preloader"};
  return std::find(kLoaders.begin(), kLoaders.end(), exeFileName) != kLoaders.end();
}

std::optional<std::string> WineProgramName(const std::vector<std::string>& argv) {
  for (const std::string& argument : argv) {
    const std::string_view name = FileNameOf(argument);
    if (EndsWithExe(name)) return std::string(name);
  }
  return std::nullopt;
}

std::string ProgramNameOf(const ProcessFacts& facts) {
  if (facts.exePath.empty()) return facts.comm;
  std::string_view exe = facts.exePath;
  constexpr std::string_view kDeleted = " (deleted)";
  if (exe.ends_with(kDeleted)) exe.remove_suffix(kDeleted.size());
  const std::string_view name = FileNameOf(exe);
  // For example, exe "/usr/bin/wine64-preloader" with argv {"C:\games\racer.exe"} gives
  // "racer.exe"; with no .exe argument the loader's own name is kept.
  if (IsWineLoader(name)) {
    if (auto program = WineProgramName(facts.argv)) return *program;
  }
  return std::string(name);
}

std::optional<ProcessFacts> ReadProcessFacts(int processId) {
  const std::filesystem::path folder = "/proc/" + std::to_string(processId);
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return std::nullopt;
  ProcessFacts facts;
  facts.exePath = std::filesystem::read_symlink(folder / "exe", ec).string();
  // Reading another user's exe link fails, and the empty path makes ProgramNameOf fall back to
  // comm.
  if (ec) facts.exePath.clear();
  const std::string cmdline = ReadWhole(folder / "cmdline");
  // Each argument ends in NUL: "a\0b\0" gives "a" and "b", and no empty last argument because the
  // loop stops at the end.
  for (std::size_t start = 0; start < cmdline.size();) {
    std::size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    facts.argv.push_back(cmdline.substr(start, end - start));
    start = end + 1;
  }
  facts.comm = ReadWhole(folder / "comm");
  // comm ends with a newline, which is not part of the name.
  if (!facts.comm.empty() && facts.comm.back() == '\n') facts.comm.pop_back();
  return facts;
}

}  // namespace kx::linux_platform
