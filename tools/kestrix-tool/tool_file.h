// A file named on kestrix-tool's command line, opened for the agent's own file code (the INI
// engine, the text reader), so a command reads and writes exactly as the agent does: encodings,
// atomic replacement, the retry on a busy file. On the simulated desktop's build the file's
// host folder is mounted as a drive of a small simulated file system; on Windows it is the real
// file system with the real platform. "-" stands for standard input: its content is put in a
// scratch file first, and a command that changes the file writes the result to standard output.
#pragma once

#include "platform/windows_h_order.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kx::tool {

class ToolFile {
 public:
  explicit ToolFile(std::string argument);
  ~ToolFile();
  ToolFile(const ToolFile&) = delete;
  ToolFile& operator=(const ToolFile&) = delete;

  // The file's full Windows path for the agent's code. A file whose folder does not exist has
  // a path that the code cannot create (nothing is made on the host).
  const std::u16string& WindowsPath() const;
  // How messages name the file: the argument as given, or "standard input".
  std::string Name() const;
  bool IsStandardInput() const { return argument_ == "-"; }
  // True when a file (not a folder) is there.
  bool Exists() const;
  // For "-": the file's content (changed or not) to standard output. False when it could not
  // be written; always true for a named file.
  bool WriteBackToStandardOutput() const;

 private:
  struct Backend;
  std::string argument_;
  std::unique_ptr<Backend> backend_;
};

// Standard input into a new file (for "-"); false when it could not be written.
bool CopyStandardInput(const std::filesystem::path& to);
// A scratch folder, removed with its content when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file named on the command line ("-": standard output); false on failure.
bool WriteOutput(const std::string& argument, const std::string& bytes);
// Reads a file named on the command line ("-": standard input); nothing on failure.
std::optional<std::string> ReadInput(const std::string& argument);

}  // namespace kx::tool
