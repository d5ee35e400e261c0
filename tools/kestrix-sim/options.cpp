/*
 * Builds kestrix-sim's command line with CLI11 and fills an Options from it. The result is either
 * options to run with or an exit status. Status 0 follows help and version, which CLI11 has
 * already printed; status 2 follows a usage error, which is explained on standard error. Checks
 * CLI11 cannot express are made after parsing: --script must have a non-empty value, and --check
 * needs --script.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace kx::simtool {

namespace {

// This text is shown as the help footer, after the option list.
constexpr char kCommands[] = R"(Script commands, one per line (# starts a comment):
  plug | unplug | firmware A B | report <hex bytes> | post <msg> <wParam> <lParam>
  broadcast <code> <lParam> | foreground <exe name> | window "<title>" | close "<title>"
  wait <ms> | registry create|delete "<key path>"
  agent status|write-profile|write-lighting [MODE]|select-mode MODE|reload | quit
<msg> is a number or a name: WM_PROFILE_SYNC, WM_SHOW_PROGRESS ..., VELT_DEV_SYNC, WM_CLOSE.
Exit status: 0 done, 1 the agent or a file could not be started or written, 2 a wrong command
line or script line.
)";

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  Options options;
  CLI::App app(
      "Runs the Kestrix agent on a simulated desktop with a virtual keyboard and the programs it "
      "works with. Without --script it plays a narrated demonstration.",
      "kestrix-sim");
  app.set_version_flag("--version", std::string("kestrix-sim ") + KX_VERSION);
  app.footer(kCommands);
  // The value goes into a plain string first. An empty value can then be caught below, and
  // options.script stays empty unless the option appears.
  std::string script;
  app.add_option("--script", script,
                 "play the commands in FILE instead of the demonstration (- reads standard input)")
      ->type_name("FILE");
  app.add_option("--appdata", options.appData,
                 "the user's application-data folder: the agent's files go to DIR/Kestrix "
                 "(default: a fresh folder)")
      ->type_name("DIR");
  app.add_option("--log", options.log,
                 "the event log (default: the demonstration writes it into its fresh folder; a "
                 "script writes it to standard output)")
      ->type_name("FILE");
  app.add_option("--screenshots", options.screenshots,
                 "a PNG of the progress window at every position it shows")
      ->type_name("DIR");
  app.add_flag("--realtime", options.realTime, "pauses take real time, so a person can watch");
  app.add_flag("--check", options.check,
               "read the script and say whether it is right, without running anything");
  app.add_flag("--trace", options.trace, "show the agent's debugger output on standard error");
  try {
    // CLI11's vector form of parse takes the arguments last-first, so they are passed reversed.
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::ParseError& e) {
    // Help and version arrive as parse errors with exit code 0. app.exit prints their text and
    // returns the status.
    if (e.get_exit_code() == 0) return ParsedOptions{std::nullopt, app.exit(e)};
    const std::string what = e.what();
    // Only the first line of CLI11's message is printed, followed by a pointer to --help.
    std::cerr << "kestrix-sim: " << what.substr(0, what.find('\n'))
              << " (see kestrix-sim --help)\n";
    return ParsedOptions{std::nullopt, 2};
  }
  // "--script ''" is refused here, while "-" passes through to mean standard input.
  if (app.count("--script") > 0) {
    if (script.empty()) {
      std::cerr << "kestrix-sim: --script needs a value (see kestrix-sim --help)\n";
      return ParsedOptions{std::nullopt, 2};
    }
    options.script = script;
  }
  if (options.check && !options.script) {
    std::cerr << "kestrix-sim: --check needs --script (see kestrix-sim --help)\n";
    return ParsedOptions{std::nullopt, 2};
  }
  return ParsedOptions{options, 0};
}

}  // namespace kx::simtool
