// What ToolFile's backends share: the scratch folder, standard input and output.
#include "tool_file.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kx::tool {

namespace {

// Standard input and output carry bytes: no line-break translation on Windows.
void BinaryStandardStreams() {
#ifdef _WIN32
  // A function-local static runs the lambda only on the first call, so both modes are set once per
  // process.
  static const bool done = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  std::random_device random;
  // Up to 100 random names are tried; create_directory returns false for a name already taken, so
  // that name is skipped.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = base / ("kestrix-tool-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_, ec)) return;
  }
  // After 100 failures the path is empty, and the destructor then removes nothing.
  path_.clear();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Errors are swallowed through ec, so a folder that cannot be removed is left behind silently.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool CopyStandardInput(const std::filesystem::path& to) {
  BinaryStandardStreams();
  std::ofstream out(to, std::ios::binary);
  out << std::cin.rdbuf();
  out.flush();
  // True only if the copy and the flush left the output stream in a good state.
  return static_cast<bool>(out);
}

std::optional<std::string> ReadInput(const std::string& argument) {
  BinaryStandardStreams();
  std::ostringstream text;
  // Standard input always gives a value, even when it is empty.
  if (argument == "-") {
    text << std::cin.rdbuf();
    return text.str();
  }
  // The argument is taken as UTF-8, the form ToolArguments gives on every system.
  std::ifstream in(std::filesystem::u8path(argument), std::ios::binary);
  if (!in) return std::nullopt;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool WriteOutput(const std::string& argument, const std::string& bytes) {
  BinaryStandardStreams();
  if (argument == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  // trunc replaces any earlier content of the file.
  std::ofstream out(std::filesystem::u8path(argument), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  return static_cast<bool>(out);
}

std::string ToolFile::Name() const {
  return IsStandardInput() ? std::string("standard input") : argument_;
}

}  // namespace kx::tool
