/*
 * Keeps a list of watched collections, each tying one selected top-level collection to a shared
 * open node, and rebuilds it in Rescan on the user-interface thread. StartMonitor makes a hidden
 * window, starts the watch and rescans at once. Afterwards the watch and reader threads only post
 * kChangeMessage to that window, which starts or extends a settle timer before the next rescan.
 * Rescan sends MONITORCLOSE and MONITOROPEN to the target window. Reader threads hand reports to
 * Deliver, which picks the collection by report id. mutex_ guards the list across threads, and
 * callbackMutex_ keeps the callback from being replaced mid-call.
 */
#include "platform/linux/linux_hid_library.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <tuple>

#include "platform/messages.h"

namespace kx::linux_platform {

namespace {

// The library's private message to its own window; values from WM_APP up do not clash with system
// messages.
constexpr UINT kChangeMessage = WM_APP + 1;
constexpr UINT_PTR kSettleTimer = 1;
// The reading buffer of a node that declares no input report (it still tells when it goes).
constexpr std::uint16_t kDefaultInputLength = 64;

// How many different (usage, page) pairs the filter names: the collections one keyboard has.
std::size_t ExpectedCollections(const DEVICE_FILTER& filter) {
  std::set<std::pair<DWORD, DWORD>> distinct;
  // Only the first ten entries count, matching the cap in SetDeviceFilter; duplicates, such as two
  // entries naming usage 6 on page 1, count once.
  for (DWORD i = 0; i < std::min<DWORD>(filter.entryCount, 10); ++i)
    distinct.emplace(filter.entries[i].usage, filter.entries[i].usagePage);
  return distinct.size();
}

bool SameCollection(const std::string& instance, const TopLevelCollection& top,
                    const HidNodeInfo& node, const TopLevelCollection& other) {
  // Compares the instance and the usage pair only; callers compare the node path themselves.
  return instance == node.instance && top.usage == other.usage && top.usagePage == other.usagePage;
}

}  // namespace

// The library's hidden window on the user-interface thread: changes arrive here as posts from
// the watch and reading threads, and the settle timer runs here.
class LinuxHidLibrary::MonitorWindow final : public Window {
 public:
  explicit MonitorWindow(LinuxHidLibrary& library) : library_(library) {}
  // Routes changes and the settle timer to the library; every other message takes the default
  // handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kChangeMessage) {
      library_.OnChange();
      return 0;
    }
    if (message == WM_TIMER && wParam == kSettleTimer) {
      library_.OnSettleTimer();
      return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
  }

 private:
  LinuxHidLibrary& library_;
};

LinuxHidLibrary::LinuxHidLibrary(WindowSystem& windows, Clock& clock, HidNodeSource& nodes,
                                 HidNodeWatch& watch)
    : windows_(windows), clock_(clock), nodes_(nodes), watch_(watch) {}

LinuxHidLibrary::~LinuxHidLibrary() {
  StopMonitor();
}

void LinuxHidLibrary::SetDeviceFilter(const DEVICE_FILTER* filter) {
  // A null filter resets everything to zero, and the entry count is capped at ten.
  filter_ = filter != nullptr ? *filter : DEVICE_FILTER{};
  filter_.entryCount = std::min<DWORD>(filter_.entryCount, 10);
}

void LinuxHidLibrary::SetReportCallback(ReportCallback callback) {
  // Waits for a callback that is running to return.
  std::lock_guard lock(callbackMutex_);
  callback_ = callback;
}

BOOL LinuxHidLibrary::StartMonitor(HWND window, UINT message) {
  // Fails without a valid target window; a second call tears down the previous monitor first.
  if (window == nullptr || !windows_.IsWindow(window)) return 0;
  StopMonitor();
  window_ = std::make_unique<MonitorWindow>(*this);
  WindowSpec spec;
  spec.style = WS_POPUP;
  // A 1x1 popup that only receives posted messages and timers.
  spec.rect = RECT{0, 0, 1, 1};
  if (!window_->CreateWindowObject(spec)) {
    window_.reset();
    return 0;
  }
  target_ = window;
  targetMessage_ = message;
  // Copied so that a later SetDeviceFilter does not change what this monitor watches until it is
  // started again.
  watchedFilter_ = filter_;
  // Without word of changes the collections present now still work.
  const HWND own = window_->Handle();
  // The watch thread only posts to the library's window, so all enumeration and notification stays
  // on the user-interface thread.
  watch_.Start([this, own] { windows_.Post(own, kChangeMessage, 0, 0); });
  Rescan();
  return 1;
}

void LinuxHidLibrary::StopMonitor() {
  // The watch stops first so that no new change is posted while the list is emptied.
  watch_.Stop();
  std::vector<std::shared_ptr<Collection>> gone;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out under the lock and the readers are stopped outside it, because
    // Deliver on their threads takes the same lock.
    gone.swap(collections_);
  }
  for (const auto& c : gone)
    c->node->StopReading();
  // No MONITORCLOSE is sent here; the collections are simply dropped.
  gone.clear();
  window_.reset();
  target_ = nullptr;
  targetMessage_ = 0;
  settling_ = false;
  settleStartMs_ = 0;
}

std::vector<LinuxHidLibrary::Present> LinuxHidLibrary::Selected(
    const std::vector<HidNodeInfo>& nodes) const {
  std::vector<Present> selected;
  for (const HidNodeInfo& node : nodes) {
    for (const TopLevelCollection& top : node.collections) {
      if (FilterSelects(watchedFilter_, node.vendorId, node.productId, top.usage, top.usagePage))
        selected.push_back(Present{&node, &top});
    }
  }
  // A stable sort by usage announces collections in ascending usage and keeps enumeration order
  // among equal usages.
  std::stable_sort(selected.begin(), selected.end(),
                   [](const Present& a, const Present& b) { return a.top->usage < b.top->usage; });
  return selected;
}

WORD LinuxHidLibrary::IdFor(const HidNodeInfo& node, const TopLevelCollection& top) {
  // Ids are keyed by path, page and usage, so a collection that leaves and comes back on the same
  // path gets its old id again.
  const auto key = std::make_tuple(node.path, top.usagePage, top.usage);
  auto it = ids_.find(key);
  if (it != ids_.end()) return it->second;
  const WORD id = nextId_;
  // Ids run from 1 to 0xFFFF and then wrap to 1, never giving 0, which Deliver treats as no
  // collection.
  nextId_ = static_cast<WORD>(nextId_ == 0xFFFF ? 1 : nextId_ + 1);
  ids_.emplace(key, id);
  return id;
}

std::shared_ptr<LinuxHidLibrary::Collection> LinuxHidLibrary::FindById(DWORD deviceId) const {
  std::lock_guard lock(mutex_);
  for (const auto& c : collections_) {
    // Only the low 16 bits are compared, since ids are WORDs.
    if (c->deviceId == (deviceId & 0xFFFF)) return c;
  }
  return nullptr;
}

void LinuxHidLibrary::Notify(const Collection& collection, DWORD event) {
  // Nothing is sent once StopMonitor has cleared the target.
  if (target_ == nullptr) return;
  // Valid while the window handles the message: it is sent, not posted.
  _DEVICE_STATE state{};
  state.event = event;
  state.dwDeviceID = collection.deviceId;
  state.usage = collection.top.usage;
  state.usagePage = collection.top.usagePage;
  windows_.Send(target_, targetMessage_, 1, reinterpret_cast<LPARAM>(&state));
}

void LinuxHidLibrary::Rescan() {
  // Enumeration narrows by the watched vendor and product; Selected then applies the usage filter.
  const std::vector<HidNodeInfo> nodes =
      nodes_.Enumerate(static_cast<std::uint16_t>(watchedFilter_.vendorId),
                       static_cast<std::uint16_t>(watchedFilter_.productId));
  const std::vector<Present> present = Selected(nodes);

  std::vector<std::shared_ptr<Collection>> left;
  std::vector<std::shared_ptr<Collection>> arrived;
  {
    std::lock_guard lock(mutex_);
    for (auto it = collections_.begin(); it != collections_.end();) {
      const Collection& c = **it;
      // A collection stays when its node has not gone and the same path, instance and usage pair
      // is present again.
      const bool stays =
          !c.node->Gone() && std::any_of(present.begin(), present.end(), [&](const Present& p) {
            return p.node->path == c.node->Info().path &&
                   SameCollection(c.node->Info().instance, c.top, *p.node, *p.top);
          });
      if (stays) {
        ++it;
      } else {
        // Removed collections are kept in left so their nodes can be stopped and MONITORCLOSE can
        // be sent after the lock is released.
        left.push_back(*it);
        it = collections_.erase(it);
      }
    }
  }
  std::vector<std::shared_ptr<OpenNode>> opened;
  for (const Present& p : present) {
    bool known = false;
    std::shared_ptr<OpenNode> node;
    {
      std::lock_guard lock(mutex_);
      for (const auto& c : collections_) {
        // A watched node on this path is reused for a newly present collection, but a node that
        // has gone is never reused.
        if (c->node->Info().path != p.node->path || c->node->Gone()) continue;
        node = c->node;
        known = known || SameCollection(c->node->Info().instance, c->top, *p.node, *p.top);
      }
    }
    // Already watched: there is nothing to announce.
    if (known) continue;
    // A node opened earlier in this same rescan for another collection is shared, so a node
    // holding several collections gets one OpenNode and one reader.
    for (const auto& c : arrived) {
      if (!node && c->node->Info().path == p.node->path) node = c->node;
    }
    if (!node) {
      std::unique_ptr<HidNodeIo> io = nodes_.Open(p.node->path);
      if (!io) continue;  // no permission, or gone again: the next change looks anew
      node = std::make_shared<OpenNode>(*p.node, std::move(io), clock_);
      opened.push_back(node);
    }
    auto collection = std::make_shared<Collection>();
    collection->node = node;
    collection->top = *p.top;
    collection->deviceId = IdFor(*p.node, *p.top);
    arrived.push_back(collection);
  }
  {
    std::lock_guard lock(mutex_);
    // All arrivals join the list at once under one lock.
    collections_.insert(collections_.end(), arrived.begin(), arrived.end());
  }
  // The nodes none of whose collections stay stop reading before they are let go.
  for (const auto& c : left) {
    std::lock_guard lock(mutex_);
    const bool used = std::any_of(collections_.begin(), collections_.end(),
                                  [&](const auto& other) { return other->node == c->node; });
    // A node still used by a collection that stays or arrived keeps reading.
    if (!used) c->node->StopReading();
  }
  // Readers start only for nodes opened in this rescan, and only after their collections are
  // listed, so the first report finds its collection.
  for (const auto& node : opened)
    StartReader(node);
  // All closes go before opens, so a collection whose node went and came back on the same path is
  // closed and then opened again under the same id.
  for (const auto& c : left)
    Notify(*c, MONITORCLOSE);
  for (const auto& c : arrived)
    Notify(*c, MONITOROPEN);
}

void LinuxHidLibrary::StartReader(const std::shared_ptr<OpenNode>& node) {
  std::uint16_t length = 0;
  // The reading buffer is the longest input report of any collection on the node. Example: inputs
  // of 8 and 64 bytes give 64; no input report gives kDefaultInputLength.
  for (const TopLevelCollection& top : node->Info().collections) {
    for (const auto& [id, bytes] : top.input)
      length = std::max(length, bytes);
  }
  // The second callback posts a change to the library's window; Deliver only compares the node's
  // address with those in the list.
  const HWND own = window_ ? window_->Handle() : nullptr;
  OpenNode* raw = node.get();
  node->StartReading(
      length != 0 ? length : kDefaultInputLength,
      [this, raw](const std::uint8_t* report, std::size_t size) {
        Deliver(*raw, report, static_cast<DWORD>(size));
      },
      [this, own] { windows_.Post(own, kChangeMessage, 0, 0); });
}

void LinuxHidLibrary::Deliver(const OpenNode& node, const BYTE* report, DWORD length) {
  // An empty report is dropped, since its first byte, the report id, is read below.
  if (length == 0) return;
  WORD deviceId = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : collections_) {
      if (c->node.get() != &node) continue;
      // The node's first collection is the fallback, and a collection declaring the report's id
      // wins. Example: on a node with collections for ids 1 and 2, a report starting with 2 goes
      // to the second.
      if (deviceId == 0) deviceId = c->deviceId;
      if (c->top.input.count(report[0]) != 0) {
        deviceId = c->deviceId;
        break;
      }
    }
  }
  if (deviceId == 0) return;  // the node's collections are gone meanwhile
  // The callback runs under callbackMutex_, so SetReportCallback waits for it rather than swapping
  // it mid-call.
  std::lock_guard lock(callbackMutex_);
  if (callback_ != nullptr) callback_(deviceId, report, length);
}

void LinuxHidLibrary::LookAgainIfGone(const OpenNode& node) {
  // The node is closed and forgotten at the next look, and its path opened anew when back.
  if (node.Gone() && window_) windows_.Post(window_->Handle(), kChangeMessage, 0, 0);
}

void LinuxHidLibrary::OnChange() {
  ScheduleRescan();
}

void LinuxHidLibrary::ScheduleRescan() {
  if (!window_) return;
  // The start is taken only at the first change, so a stream of changes keeps restarting the 200
  // ms timer but cannot stretch the 2000 ms limit checked in OnSettleTimer.
  if (!settling_) settleStartMs_ = clock_.NowMs();
  settling_ = true;
  windows_.SetTimer(window_->Handle(), kSettleTimer, kSettleMs);
}

void LinuxHidLibrary::OnSettleTimer() {
  if (!window_) return;
  // Killed so the timer fires once per scheduling; a retry sets it again.
  windows_.KillTimer(window_->Handle(), kSettleTimer);
  // Wait on while a keyboard is only partly there, so all its collections come together.
  const std::vector<HidNodeInfo> nodes =
      nodes_.Enumerate(static_cast<std::uint16_t>(watchedFilter_.vendorId),
                       static_cast<std::uint16_t>(watchedFilter_.productId));
  const std::vector<Present> present = Selected(nodes);
  std::size_t known = 0;
  {
    std::lock_guard lock(mutex_);
    for (const Present& p : present) {
      // known counts the present collections that are already watched; anything beyond it is new.
      known += std::any_of(collections_.begin(), collections_.end(), [&](const auto& c) {
        return !c->node->Gone() && c->node->Info().path == p.node->path &&
               SameCollection(c->node->Info().instance, c->top, *p.node, *p.top);
      });
    }
  }
  // Waits on only while something new is present, fewer collections than the filter names are
  // there, and the limit has not passed. Example: the filter names 3 pairs, 2 are present with 0
  // known, 150 ms after the first change: retry in 100 ms.
  const bool partial = present.size() > known &&
                       present.size() < ExpectedCollections(watchedFilter_) &&
                       clock_.NowMs() - settleStartMs_ < kSettleLimitMs;
  if (partial) {
    windows_.SetTimer(window_->Handle(), kSettleTimer, kSettleRetryMs);
    return;
  }
  // Cleared so that the next change restarts the limit.
  settling_ = false;
  Rescan();
}

BOOL LinuxHidLibrary::WriteReport(DWORD deviceId, const BYTE* buffer, DWORD length) {
  const std::shared_ptr<Collection> c = FindById(deviceId);
  if (c == nullptr || buffer == nullptr || length == 0) return 0;
  // The first byte is the report id, which picks the declared length.
  const std::uint8_t id = buffer[0];
  NodeTransfer transfer = NodeTransfer::kWriteOutput;
  // Output is preferred; feature is used only when no output report has this id.
  std::uint16_t reportLength = c->top.Length(ReportKind::kOutput, id);
  if (reportLength == 0) {
    transfer = NodeTransfer::kSendFeature;
    reportLength = c->top.Length(ReportKind::kFeature, id);
  }
  // Not declared, or more than the report holds (it would be cut): refused.
  if (reportLength == 0 || length > reportLength) return 0;
  // Zero-padded: a 3-byte write to a 9-byte report sends those 3 bytes followed by 6 zeros.
  std::vector<std::uint8_t> report(reportLength, 0);
  std::memcpy(report.data(), buffer, length);
  if (c->node->Transfer(transfer, report)) return 1;
  // A failure on a node that went schedules a fresh look.
  LookAgainIfGone(*c->node);
  return 0;
}

BOOL LinuxHidLibrary::ReadReport(DWORD deviceId, BYTE* buffer, DWORD length) {
  const std::shared_ptr<Collection> c = FindById(deviceId);
  if (c == nullptr || buffer == nullptr || length == 0) return 0;
  // The caller puts the wanted report id in the first byte.
  const std::uint8_t id = buffer[0];
  NodeTransfer transfer = NodeTransfer::kGetFeature;
  std::uint16_t reportLength = c->top.Length(ReportKind::kFeature, id);
  if (reportLength == 0) {
    transfer = NodeTransfer::kGetInput;
    reportLength = c->top.Length(ReportKind::kInput, id);
  }
  // length may be shorter than the report; only that many bytes are copied back.
  if (reportLength == 0 || length > reportLength) return 0;
  std::vector<std::uint8_t> report(reportLength, 0);
  // Only the id byte is set before the transfer fills the rest.
  report[0] = id;
  if (!c->node->Transfer(transfer, report)) {
    LookAgainIfGone(*c->node);
    return 0;
  }
  std::memcpy(buffer, report.data(), length);
  return 1;
}

}  // namespace kx::linux_platform
