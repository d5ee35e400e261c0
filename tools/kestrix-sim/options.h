// kestrix-sim's command line, read with CLI11.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kx::simtool {

struct Options {
  std::filesystem::path appData;      // --appdata DIR; empty: a fresh folder
  std::optional<std::string> script;  // --script FILE ("-" for standard input); none: the demo
  std::filesystem::path log;          // --log FILE
  std::filesystem::path screenshots;  // --screenshots DIR
  bool realTime = false;              // --realtime
  bool check = false;                 // --check: parse the script, run nothing
  bool trace = false;                 // --trace: the agent's debugger output on standard error
};

// What the command line asks for: options to run with, or an exit status (help, version and
// usage errors are printed already).
struct ParsedOptions {
  std::optional<Options> options;
  int exitStatus = 0;
};

// Reads the arguments after the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace kx::simtool
