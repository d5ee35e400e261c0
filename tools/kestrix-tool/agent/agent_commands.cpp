/*
 * Turns the agent commands into posts on an AgentChannel and into exit statuses. Commands that
 * wait check that the agent runs and set up listening before they post, so the listener exists
 * before the agent can answer. AwaitCompletion then polls the channel in short slices and keeps a
 * progress line current. select-mode and reload only post, with no running check and no wait.
 */
#include "agent/agent_commands.h"

#include <cstdio>
#include <string>

#include "platform/text_util.h"
#include "profiles/ini/ini_file.h"
#include "protocol/messages.h"

namespace kx::tool {

namespace {

// The length of each WaitForCompletion slice, so the progress line changes about four times a
// second.
constexpr std::uint32_t kWaitStepMs = 250;

int NotRunning(const AgentChannel& channel, const AgentOutput& output) {
  output.errors << output.program << ": the agent is not running (no " << channel.AgentPlace()
                << ")\n";
  return 1;
}

// Formats milliseconds as seconds with one decimal. For example, 2500 becomes "2.5 s".
std::string Seconds(std::uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
  return text;
}

// Waits for the notice, counting the seconds on the progress line.
int AwaitCompletion(AgentChannel& channel, const AgentOutput& output, const char* what,
                    bool listening, std::uint32_t timeoutMs) {
  if (!listening) {
    // The configuration program's "DLGLoading" gets the notice, not us.
    output.out << what
               << ": asked; the configuration program is running and its window "
                  "\"DLGLoading\" gets the agent's notice, so the end is not seen here\n";
    return 0;
  }
  std::uint32_t waited = 0;
  bool done = false;
  // Slices are clipped at the timeout. For example, timeoutMs 600 gives slices of 250, 250 and
  // 100. waited counts the time asked for, not time measured, hence "at most" in the report.
  while (!done && waited < timeoutMs) {
    const std::uint32_t step = std::min(kWaitStepMs, timeoutMs - waited);
    done = channel.WaitForCompletion(step);
    waited += step;
    if (output.progress != nullptr && !done) {
      *output.progress << "\r" << what << ": the agent is writing ... " << Seconds(waited)
                       << std::flush;
    }
  }
  // "\r\033[K" goes back to the start of the line and erases it, so the counter text is not left
  // in front of what follows.
  if (output.progress != nullptr) *output.progress << "\r\033[K" << std::flush;
  if (!done) {
    output.errors << output.program << ": " << what << ": no notice from the agent within "
                  << Seconds(timeoutMs) << "\n";
    return 1;
  }
  output.out << what << ": done (the agent's notice came after at most " << Seconds(waited)
             << ")\n";
  return 0;
}

// The Setting/Profile number. It is 0 when there is no settings file, and ReadInt's default 0
// covers a missing key.
int SettingsMode(AgentChannel& channel) {
  const std::u16string file = channel.SettingsFile();
  if (file.empty()) return 0;
  return static_cast<int>(profiles::IniFile(file).ReadInt(u"Setting", u"Profile", 0));
}

}  // namespace

int AgentStatus(AgentChannel& channel, const AgentOutput& output) {
  const bool running = channel.AgentRunning();
  output.out << "agent: " << (running ? "running" : "not running") << "\n";
  const std::u16string file = channel.SettingsFile();
  if (!file.empty()) {
    const profiles::IniFile settings(file);
    output.out << "settings: " << ToUtf8(file) << "\n";
    output.out << "Profile: " << ToUtf8(settings.ReadText(u"Setting", u"Profile", u"(none)"))
               << "\n";
    output.out << "FWVersion: " << ToUtf8(settings.ReadText(u"Setting", u"FWVersion", u"(none)"))
               << "\n";
    output.out << "Plug: " << ToUtf8(settings.ReadText(u"Setting", u"Plug", u"(none)")) << "\n";
  }
  // The settings are shown whether or not the agent runs, but the exit status reflects only
  // whether it runs.
  return running ? 0 : 1;
}

int AgentWriteProfile(AgentChannel& channel, const AgentOutput& output, std::uint32_t timeoutMs) {
  if (!channel.AgentRunning()) return NotRunning(channel, output);
  // Listening is set up before anything is posted, so a quick notice from the agent has somewhere
  // to land.
  const bool listening = channel.ListenForCompletion();
  // A failed post is reported as not running, since the agent may have gone after the AgentRunning
  // check.
  if (!channel.Post(protocol::WM_SHOW_PROGRESS, 0, 0) ||
      !channel.Post(protocol::WM_PROFILE_SYNC, 0, 0)) {
    return NotRunning(channel, output);
  }
  return AwaitCompletion(channel, output, "write-profile", listening, timeoutMs);
}

int AgentWriteLighting(AgentChannel& channel, const AgentOutput& output, std::optional<int> mode,
                       std::uint32_t timeoutMs) {
  if (!channel.AgentRunning()) return NotRunning(channel, output);
  // value_or evaluates its argument first, so the settings file is read even when a mode was
  // given.
  const int target = mode.value_or(SettingsMode(channel));
  const bool listening = channel.ListenForCompletion();
  if (!channel.Post(protocol::WM_LIGHT_SYNC, static_cast<WPARAM>(target), 0)) {
    return NotRunning(channel, output);
  }
  return AwaitCompletion(channel, output, "write-lighting", listening, timeoutMs);
}

// No AgentRunning check here: a post that fails is what reports the agent as missing.
int AgentSelectMode(AgentChannel& channel, const AgentOutput& output, int mode) {
  if (!channel.Post(protocol::WM_PROFILE_SELECT, static_cast<WPARAM>(mode), 0)) {
    return NotRunning(channel, output);
  }
  output.out << "select-mode: asked for mode " << mode << "\n";
  return 0;
}

int AgentReload(AgentChannel& channel, const AgentOutput& output) {
  if (!channel.Post(protocol::WM_RELOAD_SETTINGS, 0, 0)) return NotRunning(channel, output);
  output.out << "reload: asked\n";
  return 0;
}

}  // namespace kx::tool
