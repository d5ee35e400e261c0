// Linux: the agent's interface on the session bus. The agent runs while its bus name has an
// owner; a post is its Post method; "DLGLoading" is a title this connection claims at the
// agent, and the completion notice is the agent's Message signal to that title. The settings
// file is read as the agent names it: drive Z: is the host's root.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "agent/agent_channel.h"
#include "platform/linux/bus_message_signal.h"
#include "platform/linux/bus_protocol.h"
#include "platform/linux/linux_folders.h"
#include "platform/platform.h"
#include "platform/scoped_platform.h"
#include "platform/sim/sim_codec.h"
#include "platform/sim/sim_errors.h"
#include "platform/sim/sim_files.h"
#include "platform/text_util.h"
#include "protocol/messages.h"

namespace kx::tool {

namespace {

namespace bus = linux_platform::bus;

// The bus daemon's well-known name, used by AgentOwner both as the destination and as the
// interface of its GetNameOwner call, with kBusPath as the object path.
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
// Converted to UTF-8 once, because the bus carries strings as UTF-8. ClaimWindow, ReleaseWindow
// and OnMessage's title check all compare against this same text.
const std::string kLoadingTitle = ToUtf8(protocol::kLoadingTitle);

class DbusAgentChannel final : public AgentChannel {
 public:
  // Takes ownership of connection, which the destructor flushes and closes. The simulated files
  // map the host root to the root drive, and the roaming folder is set from the config folder.
  // This lets SettingsFile and the INI reader name host files as Windows paths.
  explicit DbusAgentChannel(sd_bus* connection)
      : bus_(connection),
        folders_(
            linux_platform::LinuxFolders::FromEnvironment(linux_platform::RunningExecutable())),
        files_(std::u16string(linux_platform::kRootDrive) + u"kestrix-tool") {
    // Mounting the root drive at "/" makes any host path reachable as a path under that drive.
    // WindowsPathOf relies on this to name the config folder.
    files_.Mount(linux_platform::kRootDrive, "/");
    files_.SetRoamingAppData(linux_platform::WindowsPathOf(folders_.config));
    services_ = InstalledPlatform();
    services_.errors = &errors_;
    services_.codec = &codec_;
    services_.files = &files_;
    // Built last, after the errors, codec and files pointers are set in services_, so the
    // installed platform sees these members. It is held in an optional so it can be built in the
    // body rather than in the initializer list.
    installed_.emplace(services_);
  }

  // ReleaseWindow is sent only when ListenForCompletion claimed the title, and its outcome is
  // ignored. The match slot is dropped before the connection it was made on is closed.
  ~DbusAgentChannel() override {
    if (claimed_) {
      sd_bus_call_method(bus_, bus::kAgentName, bus::kAgentPath, bus::kAgentInterface,
                         "ReleaseWindow", nullptr, nullptr, "s", kLoadingTitle.c_str());
    }
    sd_bus_slot_unref(match_);
    sd_bus_flush_close_unref(bus_);
  }

  DbusAgentChannel(const DbusAgentChannel&) = delete;
  DbusAgentChannel& operator=(const DbusAgentChannel&) = delete;

  bool AgentRunning() override { return !AgentOwner().empty(); }

  // The agent's Post method answers with a boolean. A failed call leaves posted at 0, so a bus
  // error and a refusal by the agent both return false. The arguments go as "utx": 32-bit message,
  // unsigned 64-bit wParam, signed 64-bit lParam.
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) override {
    sd_bus_message* reply = nullptr;
    int posted = 0;
    if (sd_bus_call_method(bus_, bus::kAgentName, bus::kAgentPath, bus::kAgentInterface, "Post",
                           nullptr, &reply, "utx", static_cast<std::uint32_t>(message),
                           static_cast<std::uint64_t>(wParam),
                           static_cast<std::int64_t>(lParam)) >= 0) {
      sd_bus_message_read(reply, "b", &posted);
    }
    sd_bus_message_unref(reply);
    return posted != 0;
  }

  // Returns at once after a successful claim. The owner is looked up and the Message match
  // registered before ClaimWindow, so a notice sent as soon as the title is claimed already has a
  // handler.
  bool ListenForCompletion() override {
    if (claimed_) return true;
    // Only the agent's own signals count: the match names its unique name, which no other
    // program can send as.
    agent_ = AgentOwner();
    if (agent_.empty()) return false;
    // The match is kept across calls, so a retry after a failed claim does not register a second
    // one.
    if (match_ == nullptr &&
        sd_bus_match_signal(bus_, &match_, agent_.c_str(), bus::kAgentPath, bus::kAgentInterface,
                            "Message", &DbusAgentChannel::OnMessage, this) < 0) {
      return false;
    }
    sd_bus_message* reply = nullptr;
    int claimed = 0;
    if (sd_bus_call_method(bus_, bus::kAgentName, bus::kAgentPath, bus::kAgentInterface,
                           "ClaimWindow", nullptr, &reply, "s", kLoadingTitle.c_str()) >= 0) {
      sd_bus_message_read(reply, "b", &claimed);
    }
    sd_bus_message_unref(reply);
    // Set only from the agent's boolean reply. A failed call or a false answer leaves it false, so
    // the destructor then sends no ReleaseWindow.
    claimed_ = claimed != 0;
    return claimed_;
  }

  // Alternates between draining queued bus messages and waiting for more, until OnMessage sets
  // done_, the deadline passes or a bus call fails. done_ is never reset, so once the notice has
  // come, every later call returns true at once.
  bool WaitForCompletion(std::uint32_t ms) override {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done_) {
      int r = 0;
      // sd_bus_process returns a positive value while it handled something and 0 when the queue is
      // empty. Only then is it worth blocking in sd_bus_wait.
      while (!done_ && (r = sd_bus_process(bus_, nullptr)) > 0) {
      }
      if (done_ || r < 0) break;
      const auto left = until - Clock::now();
      if (left <= Clock::duration::zero()) break;
      // Waits at most the time left, in microseconds. For example, 180 ms left gives 180000.
      if (sd_bus_wait(
              bus_, static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(left).count())) < 0) {
        break;
      }
    }
    return done_;
  }

  // The config folder named as a Windows path on the root drive. It is empty when the folder has
  // no such name, and callers then skip the settings file.
  std::u16string SettingsFile() override {
    const auto folder = linux_platform::WindowsPathOf(folders_.config);
    if (!folder) return {};
    return *folder + u"\\Kestrix\\config.ini";
  }

  // Fills the "(no ...)" part of the not-running message.
  std::string AgentPlace() const override {
    return std::string("owner of ") + bus::kAgentName + " on the session bus";
  }

 private:
  // The unique name that holds the agent's name now; empty when none does.
  std::string AgentOwner() {
    // GetNameOwner fails when nobody owns the agent's name, which leaves name empty. AgentRunning
    // reads that as not running.
    sd_bus_message* reply = nullptr;
    const char* owner = nullptr;
    std::string name;
    if (sd_bus_call_method(bus_, kBusName, kBusPath, kBusName, "GetNameOwner", nullptr, &reply, "s",
                           bus::kAgentName) >= 0 &&
        sd_bus_message_read(reply, "s", &owner) >= 0 && owner != nullptr) {
      name = owner;
    }
    sd_bus_message_unref(reply);
    return name;
  }

  // The match's handler, with this channel as userdata. Only a Message to the loading title
  // carrying WM_PROFILE_SYNC ends the wait; other messages are ignored. Returning 0 lets
  // processing go on.
  static int OnMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<DbusAgentChannel*>(userdata);
    const auto signal = bus::ReadMessageSignal(m);
    if (signal && signal->title == kLoadingTitle && signal->message == protocol::WM_PROFILE_SYNC) {
      self.done_ = true;
    }
    return 0;
  }

  sd_bus* bus_;
  sd_bus_slot* match_ = nullptr;
  // The unique name the match was made for. It is set on each ListenForCompletion call, but the
  // match keeps the name it was registered with.
  std::string agent_;
  bool claimed_ = false;
  bool done_ = false;
  linux_platform::LinuxFolders folders_;
  sim::SimErrors errors_;
  sim::SimTextCodec codec_;
  sim::SimFileSystem files_;
  PlatformServices services_;
  std::optional<ScopedPlatform> installed_;
};

}  // namespace

// sd-bus reports errors as negative errno values, hence strerror(-r). why must not be null. On
// success the connection passes to the channel.
std::unique_ptr<AgentChannel> OpenAgentChannel(std::string* why) {
  sd_bus* connection = nullptr;
  const int r = sd_bus_open_user(&connection);
  if (r < 0) {
    *why = std::string("cannot reach the session bus: ") + std::strerror(-r);
    return nullptr;
  }
  return std::make_unique<DbusAgentChannel>(connection);
}

}  // namespace kx::tool
