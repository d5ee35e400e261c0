/*
 * Stands in for the HID library and the keyboard behind it. The agent uses the library calls
 * (filter, callback, monitor, write, read), the harness uses the desk calls (plug, unplug, input
 * reports), and tests inspect recorded transfers and firmware memory. Three locks split the state:
 * mutex_ guards collections, monitor settings, failure injection, transfers and firmware;
 * callbackMutex_ guards the report callback; queueMutex_ guards the input-report queue worked by a
 * thread started on demand. Notifications are collected under mutex_ and delivered after it is
 * released, so the agent's handler can call back into the library without blocking on the
 * non-recursive mutex.
 */
#include "harness/virtual_keyboard.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace kx::harness {

namespace {

constexpr std::size_t KindIndex(HidTransfer::Kind kind) {
  return static_cast<std::size_t>(kind);
}

}  // namespace

VirtualKeyboard::VirtualKeyboard(Clock& clock, WindowSystem& windows)
    : clock_(clock), windows_(windows) {
  for (WORD usage = kFirstUsage; usage <= kLastUsage; ++usage) {
    // Each usage starts with id 0x4B10 plus the usage, so usage 2 gets 0x4B12. SetDeviceId can
    // change it later.
    CollectionOf(usage).deviceId = static_cast<WORD>(0x4B10 + usage);
  }
}

VirtualKeyboard::~VirtualKeyboard() {
  Shutdown();
}

// --- The library ---

void VirtualKeyboard::SetDeviceFilter(const DEVICE_FILTER* filter) {
  std::lock_guard lock(mutex_);
  // A null filter resets to a value-initialised filter.
  filter_ = filter != nullptr ? *filter : DEVICE_FILTER{};
}

void VirtualKeyboard::SetReportCallback(ReportCallback callback) {
  std::lock_guard lock(callbackMutex_);
  callback_ = callback;
}

BOOL VirtualKeyboard::StartMonitor(HWND window, UINT message) {
  Notification arrivals;
  {
    std::lock_guard lock(mutex_);
    // A refused start clears monitoring_ even if it was on, and sends no arrivals.
    if (failStartMonitor_ || !windows_.IsWindow(window)) {
      monitoring_ = false;
      return 0;
    }
    monitoring_ = true;
    monitorWindow_ = window;
    monitorMessage_ = message;
    // The filter is copied here, so a later SetDeviceFilter affects only the next StartMonitor.
    monitorFilter_ = filter_;
    arrivals.window = window;
    arrivals.message = message;
    arrivals.post = postNotifications_;
    // Collections already plugged and selected by the filter are announced as arrivals, delivered
    // once the lock is released.
    for (WORD usage = kFirstUsage; usage <= kLastUsage; ++usage) {
      if (CollectionOf(usage).present && WatchedLocked(usage)) {
        arrivals.states.push_back(StateLocked(usage, MONITOROPEN));
      }
    }
  }
  Deliver(arrivals);
  return 1;
}

void VirtualKeyboard::StopMonitor() {
  // The locks are taken in the same order as in DeliverReport, callbackMutex_ then mutex_.
  // Stopping therefore waits for any report callback in progress.
  std::lock_guard callbackLock(callbackMutex_);
  std::lock_guard lock(mutex_);
  monitoring_ = false;
  monitorWindow_ = nullptr;
  monitorMessage_ = 0;
}

bool VirtualKeyboard::WatchedLocked(WORD usage) const {
  return monitoring_ && FilterSelects(monitorFilter_, kVendorId, kProductId, usage, kUsagePage);
}

// Returns 0 when no collection has the id.
WORD VirtualKeyboard::UsageOfIdLocked(DWORD deviceId) const {
  for (WORD usage = kFirstUsage; usage <= kLastUsage; ++usage) {
    if (CollectionOf(usage).deviceId == deviceId) return usage;
  }
  return 0;
}

_DEVICE_STATE VirtualKeyboard::StateLocked(WORD usage, DWORD event) const {
  _DEVICE_STATE state{};
  state.event = event;
  state.dwDeviceID = CollectionOf(usage).deviceId;
  state.usage = usage;
  state.usagePage = kUsagePage;
  return state;
}

bool VirtualKeyboard::ShouldFailLocked(const HidTransfer& transfer) {
  bool fail = false;
  std::size_t& countdown = failCountdown_[KindIndex(transfer.kind)];
  // Each countdown of FailNth fails exactly one later transfer of its kind: with 3, two pass and
  // the third fails, then the countdown stays at 0. The countdown still drops when the predicate
  // also fails the transfer.
  if (countdown > 0 && --countdown == 0) fail = true;
  if (failWhen_ && failWhen_(transfer)) fail = true;
  return fail;
}

void VirtualKeyboard::RecordLocked(HidTransfer transfer) {
  if (transferObserver_) transferObserver_(transfer);
  transfers_.push_back(std::move(transfer));
}

void VirtualKeyboard::SetTransferObserver(std::function<void(const HidTransfer&)> observer) {
  std::lock_guard lock(mutex_);
  transferObserver_ = std::move(observer);
}

BOOL VirtualKeyboard::WriteReport(DWORD deviceId, const BYTE* buffer, DWORD length) {
  HidTransfer transfer;
  transfer.kind = HidTransfer::Kind::kWrite;
  transfer.timeMs = clock_.NowMs();
  transfer.deviceId = deviceId;
  // The bytes are copied before the lock is taken. A null buffer leaves them empty, and the empty
  // check below then fails the write.
  if (buffer != nullptr) transfer.bytes.assign(buffer, buffer + length);

  std::lock_guard lock(mutex_);
  transfer.usage = UsageOfIdLocked(deviceId);
  const bool injected = ShouldFailLocked(transfer);
  // The firmware receives the report only after it passes injection, reachability and the
  // firmware's check of its first byte. Failed writes are recorded too.
  transfer.ok = !injected && ReachableLocked(transfer.usage) && !transfer.bytes.empty() &&
                keyboard::KeyboardFirmware::Accepts(transfer.usage, transfer.bytes[0]);
  if (transfer.ok) firmware_.Receive(transfer.usage, transfer.bytes);
  const BOOL result = transfer.ok ? 1 : 0;
  RecordLocked(std::move(transfer));
  return result;
}

BOOL VirtualKeyboard::ReadReport(DWORD deviceId, BYTE* buffer, DWORD length) {
  HidTransfer transfer;
  transfer.kind = HidTransfer::Kind::kRead;
  transfer.timeMs = clock_.NowMs();
  transfer.deviceId = deviceId;

  std::lock_guard lock(mutex_);
  transfer.usage = UsageOfIdLocked(deviceId);
  // The caller's buffer is recorded first. It is replaced by the firmware's answer only on
  // success, so a failed read shows what was passed in.
  if (buffer != nullptr) transfer.bytes.assign(buffer, buffer + length);
  const bool injected = ShouldFailLocked(transfer);
  transfer.ok = !injected && ReachableLocked(transfer.usage) && buffer != nullptr && length > 0 &&
                firmware_.Answer(transfer.usage, std::span<BYTE>(buffer, length));
  if (transfer.ok) transfer.bytes.assign(buffer, buffer + length);
  const BOOL result = transfer.ok ? 1 : 0;
  RecordLocked(std::move(transfer));
  return result;
}

// --- The keyboard on the desk ---

VirtualKeyboard::Notification VirtualKeyboard::ChangePresence(WORD firstUsage, WORD lastUsage,
                                                              bool present) {
  Notification notification;
  std::lock_guard lock(mutex_);
  // The current monitor target is copied even when not monitoring. The states then stay empty,
  // because WatchedLocked requires monitoring_.
  notification.window = monitorWindow_;
  notification.message = monitorMessage_;
  notification.post = postNotifications_;
  for (WORD usage = firstUsage; usage <= lastUsage; ++usage) {
    // Unknown usages and collections already in the wanted state are skipped, so a second Plug
    // changes and announces nothing.
    if (!IsUsage(usage) || CollectionOf(usage).present == present) continue;
    CollectionOf(usage).present = present;
    if (WatchedLocked(usage)) {
      notification.states.push_back(StateLocked(usage, present ? MONITOROPEN : MONITORCLOSE));
    }
  }
  return notification;
}

void VirtualKeyboard::Deliver(const Notification& notification) {
  // Each record lives until its message has been handled, as the library promises: a sent one
  // on this stack, a posted one as long as the library.
  for (const _DEVICE_STATE& state : notification.states) {
    if (notification.post) {
      const _DEVICE_STATE& kept = postedRecords_.emplace_back(state);
      windows_.Post(notification.window, notification.message, 1, reinterpret_cast<LPARAM>(&kept));
    } else {
      windows_.Send(notification.window, notification.message, 1, reinterpret_cast<LPARAM>(&state));
    }
  }
}

void VirtualKeyboard::PostNotifications(bool post) {
  std::lock_guard lock(mutex_);
  postNotifications_ = post;
}

void VirtualKeyboard::Plug() {
  Deliver(ChangePresence(kFirstUsage, kLastUsage, true));
}
void VirtualKeyboard::Unplug() {
  Deliver(ChangePresence(kFirstUsage, kLastUsage, false));
}
void VirtualKeyboard::PlugCollection(WORD usage) {
  Deliver(ChangePresence(usage, usage, true));
}
void VirtualKeyboard::UnplugCollection(WORD usage) {
  Deliver(ChangePresence(usage, usage, false));
}

bool VirtualKeyboard::IsPresent(WORD usage) const {
  std::lock_guard lock(mutex_);
  return IsUsage(usage) && CollectionOf(usage).present;
}

void VirtualKeyboard::SetDeviceId(WORD usage, WORD id) {
  std::lock_guard lock(mutex_);
  if (IsUsage(usage)) CollectionOf(usage).deviceId = id;
}

WORD VirtualKeyboard::DeviceId(WORD usage) const {
  std::lock_guard lock(mutex_);
  return IsUsage(usage) ? CollectionOf(usage).deviceId : 0;
}

bool VirtualKeyboard::Monitoring() const {
  std::lock_guard lock(mutex_);
  return monitoring_;
}

void VirtualKeyboard::FailStartMonitor(bool fail) {
  std::lock_guard lock(mutex_);
  failStartMonitor_ = fail;
}

// --- Input reports ---

void VirtualKeyboard::SendInputReport(std::vector<BYTE> report, WORD usage) {
  {
    std::lock_guard lock(queueMutex_);
    if (stopping_) return;
    // The first report starts the thread, which lives until Shutdown. Once stopping_ is set, new
    // reports are dropped, and nothing here resets it.
    queue_.push_back(QueuedReport{std::move(report), usage});
    if (!thread_.joinable()) thread_ = std::thread([this] { ReportLoop(); });
  }
  queueChanged_.notify_all();
}

void VirtualKeyboard::SelectModeOnKeyboard(BYTE mode) {
  SetMode(mode);
  // SetMode ignores an out-of-range mode. The report is still queued, with WireMode(mode) as its
  // third of nine bytes.
  SendInputReport({0x0D, 0x03, keyboard::KeyboardFirmware::WireMode(mode), 0, 0, 0, 0, 0, 0});
}

void VirtualKeyboard::WaitForInputReports() {
  std::unique_lock lock(queueMutex_);
  // Returns once the queue is empty and no report is inside the callback, or once shutdown has
  // begun.
  queueChanged_.wait(lock, [this] { return (queue_.empty() && !delivering_) || stopping_; });
}

std::size_t VirtualKeyboard::DeliveredReports() const {
  std::lock_guard lock(queueMutex_);
  return delivered_;
}

void VirtualKeyboard::Shutdown() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
    queue_.clear();
  }
  queueChanged_.notify_all();
  // The join is skipped when Shutdown runs on the report thread itself, since a thread cannot join
  // itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void VirtualKeyboard::ReportLoop() {
  std::unique_lock lock(queueMutex_);
  for (;;) {
    queueChanged_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (stopping_) break;
    QueuedReport report = std::move(queue_.front());
    queue_.pop_front();
    // delivering_ is set before unlocking. WaitForInputReports then cannot return between the pop
    // and the end of the callback.
    delivering_ = true;
    lock.unlock();
    DeliverReport(report);
    lock.lock();
    delivering_ = false;
    queueChanged_.notify_all();
  }
  delivering_ = false;
  queueChanged_.notify_all();
}

void VirtualKeyboard::DeliverReport(const QueuedReport& report) {
  std::lock_guard callbackLock(callbackMutex_);
  // A report with no callback, or for an unreachable collection, is dropped and not counted in
  // delivered_.
  if (callback_ == nullptr) return;
  DWORD deviceId = 0;
  {
    std::lock_guard lock(mutex_);
    if (!ReachableLocked(report.usage)) return;
    deviceId = CollectionOf(report.usage).deviceId;
  }
  // The callback runs holding callbackMutex_ but not mutex_, so it may call WriteReport or
  // ReadReport.
  callback_(deviceId, report.bytes.data(), static_cast<DWORD>(report.bytes.size()));
  std::lock_guard lock(queueMutex_);
  ++delivered_;
}

// --- The wire ---

std::vector<HidTransfer> VirtualKeyboard::Transfers() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can read it while the agent keeps transferring.
  return transfers_;
}

std::vector<HidTransfer> VirtualKeyboard::TransfersOf(HidTransfer::Kind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<HidTransfer> out;
  for (const HidTransfer& t : transfers_) {
    if (t.kind == kind) out.push_back(t);
  }
  return out;
}

void VirtualKeyboard::ClearTransfers() {
  std::lock_guard lock(mutex_);
  transfers_.clear();
}

void VirtualKeyboard::FailTransfersWhen(FailurePredicate predicate) {
  std::lock_guard lock(mutex_);
  failWhen_ = std::move(predicate);
}

void VirtualKeyboard::FailNth(HidTransfer::Kind kind, std::size_t n) {
  std::lock_guard lock(mutex_);
  failCountdown_[KindIndex(kind)] = n;
}

// --- Memory ---

keyboard::KeyboardMemory VirtualKeyboard::Memory() const {
  std::lock_guard lock(mutex_);
  return firmware_.Memory();
}

BYTE VirtualKeyboard::Mode() const {
  std::lock_guard lock(mutex_);
  return firmware_.Memory().mode;
}

void VirtualKeyboard::SetMode(BYTE mode) {
  std::lock_guard lock(mutex_);
  if (mode < keyboard::kKeyboardModeCount) firmware_.Memory().mode = mode;
}

void VirtualKeyboard::SetFirmwareVersion(BYTE major, BYTE minor) {
  std::lock_guard lock(mutex_);
  firmware_.Memory().firmwareMajor = major;
  firmware_.Memory().firmwareMinor = minor;
}

}  // namespace kx::harness
