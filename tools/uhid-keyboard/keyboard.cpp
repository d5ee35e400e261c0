/*
 * Runs the keyboard behind the devices. Execute carries out control commands: it plugs and unplugs
 * through the HidPort and sends input reports. OnRequest takes each host request on a device,
 * checks it against the reports that device's collections declare, and hands it to the firmware
 * model. devices_ maps device indices to collections and is fixed from the layout at construction;
 * DeviceOf and UsageFor translate between the two. Every host transfer goes to the recorder's
 * transfer log and every input report to its input log, each stamped by clockMs_, while the stall
 * and garbage switches change how later requests are answered.
 */
#include "keyboard.h"

#include <utility>

#include "report_descriptor.h"

namespace kx::uhid_keyboard {

namespace {

namespace fw = kx::keyboard;

constexpr char kProductName[] = "Kestrix Keyboard";
constexpr Byte kModeReport = 0x0D;
constexpr Byte kModeSelected = 0x03;
constexpr std::size_t kGarbageReportMaxLength = 16;

// Only split devices are named by their collection, e.g. collection 3 gives
// "kestrix-uhid/collection3"; the combined device always gets the one fixed name.
std::string PhysOf(Layout layout, std::uint16_t collection) {
  return layout == Layout::kCombined ? "kestrix-uhid/combined"
                                     : "kestrix-uhid/collection" + std::to_string(collection);
}

}  // namespace

Keyboard::Keyboard(Options options, HidPort& port, Recorder& recorder,
                   std::function<std::uint64_t()> clockMs)
    : layout_(options.layout),
      port_(port),
      recorder_(recorder),
      clockMs_(std::move(clockMs)),
      devices_(DeviceCollections(options.layout)),
      random_(options.seed) {}

// Commands that send reports need the keyboard plugged; the switches and the firmware version can
// be set either way and affect later requests.
std::string Keyboard::Execute(const Command& command) {
  using Kind = Command::Kind;
  switch (command.kind) {
    case Kind::kPlug:
      // Plugging while plugged succeeds without recreating the devices.
      return plugged_ ? "" : Plug();
    case Kind::kUnplug:
      if (plugged_) port_.Unplug();
      plugged_ = false;
      return "";
    case Kind::kFirmware:
      firmware_.Memory().firmwareMajor = static_cast<Byte>(command.first);
      firmware_.Memory().firmwareMinor = static_cast<Byte>(command.second);
      return "";
    case Kind::kSelectMode: {
      if (!plugged_) return "the keyboard is unplugged";
      const auto mode = static_cast<Byte>(command.first);
      firmware_.Memory().mode = mode;
      // Zero-filled beyond bytes 0 to 2; memory is updated before the send, so a refused report
      // still leaves the mode selected.
      std::vector<Byte> report(fw::kReportLength + 1, 0);
      report[0] = kModeReport;
      report[1] = kModeSelected;
      report[2] = fw::KeyboardFirmware::WireMode(mode);
      return SendInput(fw::kInputUsage, report);
    }
    case Kind::kReport:
      if (!plugged_) return "the keyboard is unplugged";
      // command.first names the collection, and DeviceOf picks the device that holds it.
      return SendInput(static_cast<std::uint16_t>(command.first), command.bytes);
    case Kind::kStall:
      stalled_ = command.on;
      return "";
    case Kind::kGarbage:
      garbage_ = command.on;
      return "";
    case Kind::kGarbageReports: {
      if (!plugged_) return "the keyboard is unplugged";
      // Lengths run from 1 to 16 and byte 0 is random as well, so the report id itself is random.
      std::uniform_int_distribution<std::size_t> length(1, kGarbageReportMaxLength);
      for (unsigned i = 0; i < command.first; ++i) {
        std::vector<Byte> report(length(random_));
        for (Byte& b : report)
          b = RandomByte();
        // A report the system refuses (an id the device does not declare) is no failure here.
        SendInput(fw::kInputUsage, report);
      }
      return "";
    }
    case Kind::kDump:
      return recorder_.WriteMemory(fw::FormatMemory(firmware_.Memory()))
                 ? ""
                 : "cannot write the memory dump";
    case Kind::kQuit:
      if (plugged_) port_.Unplug();
      plugged_ = false;
      quit_ = true;
      return "";
  }
  // Reached only for a kind value outside the enumerators handled above.
  return "unknown command";
}

std::string Keyboard::Plug() {
  std::vector<DeviceSpec> specs;
  // One spec per device in device order, so the port's device indices match those of devices_.
  for (const std::vector<std::uint16_t>& collections : devices_) {
    specs.push_back(DeviceSpec{kProductName, PhysOf(layout_, collections.front()),
                               BuildReportDescriptor(collections)});
  }
  std::string error = port_.Plug(specs);
  // A failed HidPort::Plug leaves no device, so plugged_ stays false.
  plugged_ = error.empty();
  return error;
}

// Every input report is logged as an R line with its outcome, whether or not the system took it.
std::string Keyboard::SendInput(std::uint16_t collection, const std::vector<Byte>& report) {
  const bool ok = port_.SendInput(DeviceOf(collection), report);
  recorder_.Input(fw::TransferLine{'R', clockMs_(), 0, collection, ok,
                                   fw::HexOf(report.data(), report.size())});
  return ok ? "" : "the system refused the report";
}

std::size_t Keyboard::DeviceOf(std::uint16_t collection) const {
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    for (std::uint16_t usage : devices_[i]) {
      if (usage == collection) return i;
    }
  }
  // A collection no device holds falls back to device 0, where the system may refuse the report.
  return 0;
}

// In the combined layout an id no collection declares yields 0, and 0 is then the usage the
// records show.
std::uint16_t Keyboard::UsageFor(std::size_t device, Byte id) const {
  const std::vector<std::uint16_t>& collections = devices_[device];
  const std::uint16_t usage = CollectionOfReport(collections, id);
  // A device of one collection: whatever the id, the host addressed that collection.
  if (usage == 0 && collections.size() == 1) return collections.front();
  return usage;
}

std::optional<HostAnswer> Keyboard::OnRequest(std::size_t device, const HostRequest& request) {
  // An index beyond devices_ is dropped without a record.
  if (device >= devices_.size()) return std::nullopt;
  const std::vector<std::uint16_t>& collections = devices_[device];
  const std::uint16_t usage = UsageFor(device, request.id);
  const std::optional<ReportDeclaration> declared =
      FindReport(collections, request.id, request.type);
  switch (request.kind) {
    case HostRequest::Kind::kOutput:
    case HostRequest::Kind::kSetReport: {
      // A report the device does not declare, of that type, is refused as a device would.
      const bool ok = !stalled_ && declared.has_value();
      // Only accepted writes reach the firmware, yet every write is recorded with its outcome.
      if (ok) firmware_.Receive(declared->usage, request.data);
      Record('W', usage, ok, request.data);
      // Output reports never get a reply, and while stalled set requests go unanswered too.
      if (stalled_ || request.kind == HostRequest::Kind::kOutput) return std::nullopt;
      return HostAnswer{ok, {}};
    }
    case HostRequest::Kind::kGetReport: {
      // Refused reads record only the requested id, since no report was produced.
      if (stalled_ || !declared) {
        Record('R', usage, false, {request.id});
        if (stalled_) return std::nullopt;
        return HostAnswer{false, {}};
      }
      // The length comes from the declaration with the id included, e.g. 264 bytes for feature
      // report 0x07.
      std::vector<Byte> report(declared->length, 0);
      report[0] = request.id;
      bool ok = true;
      if (garbage_) {
        // The report id stays: a device answers the report asked for, with nonsense in it.
        for (std::size_t i = 1; i < report.size(); ++i)
          report[i] = RandomByte();
      } else {
        // The firmware fills the rest of the report and may decline, which becomes a failed
        // answer.
        ok = firmware_.Answer(declared->usage, report);
      }
      // Successful reads record the whole report, failures only the id.
      Record('R', usage, ok, ok ? report : std::vector<Byte>{request.id});
      if (!ok) return HostAnswer{false, {}};
      return HostAnswer{true, std::move(report)};
    }
  }
  return std::nullopt;
}

// Shared by both directions: kind 'W' for what the host wrote, 'R' for what it read.
void Keyboard::Record(char kind, std::uint16_t usage, bool ok, const std::vector<Byte>& bytes) {
  recorder_.Transfer(
      fw::TransferLine{kind, clockMs_(), 0, usage, ok, fw::HexOf(bytes.data(), bytes.size())});
}

// Draws from the seeded generator, so one seed with the same order of commands and requests gives
// the same bytes.
Byte Keyboard::RandomByte() {
  return static_cast<Byte>(std::uniform_int_distribution<unsigned>(0, 255)(random_));
}

}  // namespace kx::uhid_keyboard
