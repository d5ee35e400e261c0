// kestrix-uhid-keyboard: a Kestrix keyboard behind the Linux kernel's uhid, running the shared
// firmware model, driven and watched through a control folder.
//
//   kestrix-uhid-keyboard --dir DIR [--layout split|combined] [--unplugged] [--seed N]
//
// DIR/ready holds the keyboard's process id once it has plugged in (unless --unplugged) and
// takes commands (command_channel.h, command.h); its records are in DIR (folder_recorder.h).
// Its own messages go to standard error.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command.h"
#include "command_channel.h"
#include "folder_recorder.h"
#include "keyboard.h"
#include "uhid_port.h"

namespace {

using namespace kx::uhid_keyboard;

// Without a change in the command folder, it is looked at this often all the same.
constexpr int kIdleScanMs = 200;

volatile std::sig_atomic_t stopSignal = 0;
extern "C" void OnStopSignal(int signal) {
  stopSignal = signal;
}

void Say(const std::string& text) {
  std::cerr << "kestrix-uhid-keyboard: " << text << std::endl;
}

int Usage() {
  std::cerr << "usage: kestrix-uhid-keyboard --dir DIR [--layout split|combined] [--unplugged] "
               "[--seed N]\n";
  return 2;
}

struct Options {
  std::string dir;
  Layout layout = Layout::kSplit;
  bool unplugged = false;
  std::uint32_t seed = 0;
  bool seeded = false;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--dir" && hasValue) {
      options->dir = argv[++i];
    } else if (arg == "--layout" && hasValue) {
      const std::string_view layout = argv[++i];
      if (layout == "split") {
        options->layout = Layout::kSplit;
      } else if (layout == "combined") {
        options->layout = Layout::kCombined;
      } else {
        return false;
      }
    } else if (arg == "--unplugged") {
      options->unplugged = true;
    } else if (arg == "--seed" && hasValue) {
      char* end = nullptr;
      options->seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], &end, 10));
      if (end == nullptr || *end != 0) return false;
      options->seeded = true;
    } else {
      return false;
    }
  }
  return !options->dir.empty();
}

// Answers every request the devices have waiting.
void ServeDevices(UhidPort& port, Keyboard& keyboard) {
  for (std::size_t device = 0; device < port.Descriptors().size(); ++device) {
    while (std::optional<UhidPort::Incoming> incoming = port.Next(device)) {
      if (std::optional<HostAnswer> answer = keyboard.OnRequest(device, incoming->request)) {
        port.Answer(device, *incoming, *answer);
      }
    }
  }
}

// Carries out the command files waiting, in name order, until one says quit. Before each, the
// devices are served: a command sees every report the host wrote before it was given.
void RunCommands(CommandChannel& channel, UhidPort& port, Keyboard& keyboard) {
  for (const std::filesystem::path& file : channel.Waiting()) {
    ServeDevices(port, keyboard);
    std::string answer;
    const std::optional<std::string> text = CommandChannel::Read(file);
    if (!text) {
      answer = "error: cannot read the command file";
    } else {
      auto parsed = ParseCommand(*text);
      if (const std::string* refused = std::get_if<std::string>(&parsed)) {
        answer = "error: " + *refused;
      } else {
        const std::string failed = keyboard.Execute(std::get<Command>(parsed));
        answer = failed.empty() ? "ok" : "error: " + failed;
      }
    }
    std::string shown = text ? *text : "";
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
      shown.pop_back();
    if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
    Say(file.filename().string() + " " + shown + ": " + answer);
    if (!CommandChannel::Answer(file, answer)) Say("cannot answer " + file.string());
    if (keyboard.QuitAsked()) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage();
  if (!options.seeded) {
    options.seed =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  Say("random seed " + std::to_string(options.seed));

  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  const std::filesystem::path dir = options.dir;
  CommandChannel channel(dir);
  FolderRecorder recorder(dir);
  std::filesystem::remove(dir / "ready");
  for (const std::string& failed : {channel.Open(), recorder.Open()}) {
    if (!failed.empty()) {
      Say(failed);
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  auto clockMs = [start] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
  };
  UhidPort port;
  Keyboard keyboard({options.layout, options.seed}, port, recorder, clockMs);
  if (!options.unplugged) {
    const std::string failed = keyboard.Execute(Command{.kind = Command::Kind::kPlug});
    if (!failed.empty()) {
      Say("cannot plug in: " + failed);
      return 1;
    }
  }
  Say(std::string(options.layout == Layout::kSplit ? "split" : "combined") + " layout, " +
      (keyboard.Plugged() ? "plugged in" : "unplugged") + "; commands in " +
      (dir / "cmd").string());
  WriteAtomically(dir / "ready", std::to_string(::getpid()) + "\n");

  while (!keyboard.QuitAsked() && stopSignal == 0) {
    std::vector<pollfd> fds;
    for (int fd : port.Descriptors())
      fds.push_back(pollfd{fd, POLLIN, 0});
    if (channel.WatchDescriptor() >= 0) fds.push_back(pollfd{channel.WatchDescriptor(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), kIdleScanMs);
    ServeDevices(port, keyboard);
    channel.Drain();
    RunCommands(channel, port, keyboard);
  }
  if (stopSignal != 0) Say("stopped by signal " + std::to_string(stopSignal));
  port.Unplug();
  std::filesystem::remove(dir / "ready");
  return 0;
}
