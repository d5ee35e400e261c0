// Plays a script against a running agent session, line by line, as the lines come (so a person
// can type them). An unknown or malformed command stops the script: its line number and what
// is wrong go to the error stream, and the result is kExitScriptError. What the system refused
// (a post it does not take) goes there with its line number too, and the script goes on.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "script_parser.h"
#include "sim_session.h"

namespace kx::simtool {

inline constexpr int kExitScriptError = 2;

// Checks a script without running it: 0, or kExitScriptError with the first bad line on the
// error stream.
int CheckScript(std::istream& in, const std::string& name, std::ostream& errors);

class ScriptRunner {
 public:
  // name: how errors name the script ("standard input" for -). prompt: where to show a prompt
  // before each line, or null for none.
  ScriptRunner(SimSession& session, std::istream& in, std::string name, std::ostream* prompt);

  // Runs to the end of the script or its quit; 0, or kExitScriptError after a bad line.
  int Run(std::ostream& errors);

 private:
  // False when the command cannot be carried out (the error says why); a notice tells what the
  // system refused while the command was carried out.
  bool Execute(const ScriptCommand& command, std::string* error, std::string* notice);

  // kestrix-tool's agent command, its report on the error stream.
  int RunAgentCommand(const ScriptCommand& command, std::ostream& report);

  SimSession& session_;
  std::ostream* report_ = nullptr;
  std::istream& in_;
  std::string name_;
  std::ostream* prompt_;
};

}  // namespace kx::simtool
