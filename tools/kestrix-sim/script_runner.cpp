/*
 * Plays a script on a SimSession line by line, with ParseScriptLine to read each line and Execute
 * to carry it out; CheckScript only reads. Both stop at quit or at the first bad line. Run reports
 * notices and errors with the script's name and line number; an error ends the run with
 * kExitScriptError, while a notice lets it go on. Agent commands run through a window channel
 * whose waits let the session's virtual time pass.
 */
#include "script_runner.h"

#include <cstdio>
#include <iostream>

#include "agent/agent_commands.h"
#include "agent/window_agent_channel.h"
#include "platform/local/local_window_system.h"
#include "platform/text_util.h"
#include "protocol/messages.h"

namespace kx::simtool {

ScriptRunner::ScriptRunner(SimSession& session, std::istream& in, std::string name,
                           std::ostream* prompt)
    : session_(session), in_(in), name_(std::move(name)), prompt_(prompt) {}

int CheckScript(std::istream& in, const std::string& name, std::ostream& errors) {
  std::string line;
  // Line numbers start at 1 and count blank and comment lines too, so they match the script file.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const ParsedLine parsed = ParseScriptLine(line);
    if (!parsed.error.empty()) {
      errors << "kestrix-sim: " << name << ", line " << number << ": " << parsed.error << "\n";
      return kExitScriptError;
    }
    // Lines after quit are not checked, as Run returns before reading them.
    if (parsed.command && parsed.command->kind == ScriptCommand::Kind::kQuit) break;
  }
  return 0;
}

int ScriptRunner::Run(std::ostream& errors) {
  // Kept so that Execute can give agent commands the same stream without a parameter of its own.
  report_ = &errors;
  std::string line;
  for (std::size_t number = 1;; ++number) {
    // The prompt comes before the read and is flushed, so a person sees it while getline waits for
    // input.
    if (prompt_ != nullptr) *prompt_ << "kestrix> " << std::flush;
    if (!std::getline(in_, line)) break;
    const ParsedLine parsed = ParseScriptLine(line);
    std::string error = parsed.error;
    std::string notice;
    if (error.empty() && parsed.command) {
      // Quit returns at once, so nothing after it is read and no closing newline follows the
      // prompt.
      if (parsed.command->kind == ScriptCommand::Kind::kQuit) return 0;
      Execute(*parsed.command, &error, &notice);
    }
    // A notice comes from a refused post and does not stop the script; only an error returns.
    if (!notice.empty()) {
      errors << "kestrix-sim: " << name_ << ", line " << number << ": " << notice << "\n";
    }
    if (!error.empty()) {
      errors << "kestrix-sim: " << name_ << ", line " << number << ": " << error << "\n";
      return kExitScriptError;
    }
  }
  if (prompt_ != nullptr) *prompt_ << "\n";
  return 0;
}

bool ScriptRunner::Execute(const ScriptCommand& c, std::string* error, std::string* notice) {
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    case Kind::kPlug:
      session_.Plug();
      break;
    case Kind::kUnplug:
      session_.Unplug();
      break;
    case Kind::kFirmware:
      session_.SetFirmware(c.major, c.minor);
      break;
    case Kind::kReport:
      session_.SendReport(c.bytes);
      break;
    case Kind::kPost:
      // For the sync message, the number is asked of the desktop by the protocol's name when the
      // line runs, not fixed when it is read.
      if (!session_.PostToAgent(c.syncMessage ? session_.Desktop().Windows().RegisterMessage(
                                                    protocol::kSyncMessageName)
                                              : c.message,
                                c.wParam, c.lParam)) {
        // The system's answer, not a fault of the script: it is told and the script goes on.
        char number[16];
        // A 32-bit value needs at most "0x" and eight hex digits plus the terminator, so 16 bytes
        // are enough.
        std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(c.message));
        *notice = std::string("the system refused to post ") + number +
                  ": its parameters are pointers, which only a send can carry (error 1159)";
      }
      break;
    case Kind::kBroadcast:
      session_.Broadcast(c.wParam, c.lParam);
      break;
    case Kind::kForeground:
      session_.BringToForeground(FromUtf8(c.text));
      break;
    case Kind::kWindow:
      session_.OpenWindow(FromUtf8(c.text));
      break;
    case Kind::kClose:
      // A title with no matching window is an error and stops the script, unlike a refused post.
      if (!session_.CloseWindow(FromUtf8(c.text))) {
        *error = "no window of another program is titled \"" + c.text + "\"";
        return false;
      }
      break;
    case Kind::kWait:
      session_.Wait(c.ms);
      break;
    case Kind::kRegistryCreate:
      session_.CreateRegistryKey(FromUtf8(c.text));
      break;
    case Kind::kRegistryDelete:
      session_.DeleteRegistryKey(FromUtf8(c.text));
      break;
    case Kind::kAgent:
      // Falls back to std::cerr when Execute runs outside Run, where report_ is still null.
      RunAgentCommand(c, report_ != nullptr ? *report_ : std::cerr);
      break;
    case Kind::kQuit:
      break;
  }
  return true;
}

int ScriptRunner::RunAgentCommand(const ScriptCommand& c, std::ostream& report) {
  // The tool is a program of its own: its "DLGLoading" is another program's window.
  const local::CreatingProcessScope creating(session_.Desktop().Windows(), session_.ToolProcess());
  // Waiting lets virtual time pass, so the agent does its work as it would in that time.
  tool::WindowAgentChannel channel([this](std::uint32_t ms) { session_.Wait(ms); });
  const tool::AgentOutput output{report, report, nullptr, "kestrix-sim: agent"};
  // 120000 ms, two minutes of the channel's waiting, is the longest a write may take.
  constexpr std::uint32_t kTimeoutMs = 120000;
  int status = 0;
  if (c.text == "status") {
    status = tool::AgentStatus(channel, output);
  } else if (c.text == "write-profile") {
    status = tool::AgentWriteProfile(channel, output, kTimeoutMs);
  } else if (c.text == "write-lighting") {
    status = tool::AgentWriteLighting(channel, output, c.mode, kTimeoutMs);
  } else if (c.text == "select-mode") {
    // The parser only lets select-mode through with a MODE, so the 0 is never used there.
    status = tool::AgentSelectMode(channel, output, c.mode.value_or(0));
  } else {
    // The parser only lets five subcommands through, so anything else reaching here is reload.
    status = tool::AgentReload(channel, output);
  }
  // As every command does, the agent handles what the command caused before the next one.
  session_.Settle();
  return status;
}

}  // namespace kx::simtool
