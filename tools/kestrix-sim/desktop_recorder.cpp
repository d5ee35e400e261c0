/*
 * Turns what the simulated desktop shows into event-log entries for the windows of other programs,
 * the OSD program, the shell, the registry and the keyboard wire. Start installs the observers;
 * the destructor removes them again. Each post is kept as a Pending entry in a per-window queue.
 * When a window later receives a message, OnDelivered matches it against the oldest entry for that
 * window, which tells a posted message from a sent one. A broadcast gets one number shared by the
 * entries of all its windows, so it is logged only once. The queues and the broadcast set are
 * shared with observer calls from any thread and are guarded by mutex_.
 */
#include "desktop_recorder.h"

#include <span>
#include <string>

#include "message_names.h"
#include "platform/registry.h"
#include "platform/text_util.h"
#include "protocol/messages.h"
#include "protocol/osd_record.h"

namespace kx::simtool {

namespace {

// REG_SZ data is shown quoted in UTF-8 and REG_DWORD in decimal; any other type falls back to
// HexBytes, so binary data 01 ff is shown as "01 ff".
std::string RegistryData(const sim::RegistryValue& value) {
  if (value.type == REG_SZ) return "\"" + ToUtf8(value.Text()) + "\"";
  if (value.type == REG_DWORD) return std::to_string(value.Number());
  return HexBytes(value.data);
}

}  // namespace

DesktopRecorder::DesktopRecorder(harness::KestrixDesktop& desktop, EventLog& log)
    : desktop_(desktop), log_(log) {}

// Every observer Start installed is cleared, so the desktop no longer calls lambdas that capture
// this once the recorder is gone.
DesktopRecorder::~DesktopRecorder() {
  desktop_.Windows().SetPostObserver(nullptr);
  desktop_.Windows().SetDeliveryObserver(nullptr);
  desktop_.Windows().SetHandledObserver(nullptr);
  desktop_.Keyboard().SetTransferObserver(nullptr);
  desktop_.Shell().SetLaunchObserver(nullptr);
  desktop_.Registry().SetValueObserver(nullptr);
}

void DesktopRecorder::Start() {
  // The start time is set before any observer exists, so no event can be measured against a start
  // of 0.
  startMs_ = desktop_.Clock().NowMs();
  local::LocalWindowSystem& windows = desktop_.Windows();
  // A registered message's number exists only on this desktop, so it is looked up here and later
  // passed to MessageName to name the broadcast.
  syncMessage_ = windows.RegisterMessage(protocol::kSyncMessageName);
  windows.SetPostObserver([this](const Msg& posted, const std::vector<HWND>& queuedFor) {
    OnPosted(posted, queuedFor);
  });
  windows.SetDeliveryObserver([this](const Msg& msg) { OnDelivered(msg); });
  // The lambda reads handledHook_ at each call, so a hook set after Start still takes effect;
  // without one, nothing happens.
  windows.SetHandledObserver([this](const Msg& msg) {
    if (handledHook_) handledHook_(msg);
  });
  desktop_.Keyboard().SetTransferObserver([this](const harness::HidTransfer& transfer) {
    // Every write the agent made is shown, refused ones too (a write to an id that names no
    // collection shows u0); a read only when the keyboard answered.
    const bool write = transfer.kind == harness::HidTransfer::Kind::kWrite;
    // Reads that failed are dropped, while writes are kept whether or not they succeeded.
    if (!write && !transfer.ok) return;
    Event e;
    e.kind = write ? Event::Kind::kWrite : Event::Kind::kRead;
    // A transfer stamped before Start counts as 0, because the unsigned subtraction would
    // otherwise wrap to a huge time.
    e.timeMs = transfer.timeMs >= startMs_ ? transfer.timeMs - startMs_ : 0;
    e.usage = transfer.usage;
    e.bytes = transfer.bytes;
    log_.Add(std::move(e));
  });
  desktop_.Shell().SetLaunchObserver([this](const sim::Launch& launch) {
    Event e;
    e.kind = Event::Kind::kLaunch;
    e.timeMs = Elapsed();
    e.text = ToUtf8(launch.file);
    log_.Add(std::move(e));
  });
  // The key path is ignored; only the value name and its data reach the log.
  desktop_.Registry().SetValueObserver(
      [this](const std::u16string&, const std::u16string& name, const sim::RegistryValue& value) {
        Event e;
        e.kind = Event::Kind::kRegistry;
        e.timeMs = Elapsed();
        e.text = ToUtf8(name);
        e.data = RegistryData(value);
        log_.Add(std::move(e));
      });
}

std::uint64_t DesktopRecorder::Elapsed() const {
  const std::uint64_t now = desktop_.Clock().NowMs();
  // The result is clamped to 0 for the same reason as the transfer times.
  return now >= startMs_ ? now - startMs_ : 0;
}

void DesktopRecorder::OnPosted(const Msg& posted, const std::vector<HWND>& queuedFor) {
  std::lock_guard lock(mutex_);
  // Broadcasts are numbered from 1 upward and a plain post gets 0, so 0 always means "not a
  // broadcast".
  const std::uint64_t broadcast = posted.hwnd == HwndBroadcast() ? nextBroadcast_++ : 0;
  if (broadcast != 0) unloggedBroadcasts_.insert(broadcast);
  // A broadcast queued for three windows leaves three entries with the same number, one in each
  // window's queue.
  for (HWND window : queuedFor)
    pending_[window].push_back(Pending{posted.message, posted.wParam, posted.lParam, broadcast});
}

bool DesktopRecorder::TakePending(const Msg& msg, Pending* taken) {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(msg.hwnd);
  if (it == pending_.end() || it->second.empty()) return false;
  // A window gets its posted messages in the order they were posted, so a delivery that is a
  // posted one is the oldest still waiting for that window.
  const Pending& front = it->second.front();
  // Only the message and its two parameters are compared. A mismatch leaves the queue untouched
  // and counts the delivery as sent.
  if (front.message != msg.message || front.wParam != msg.wParam || front.lParam != msg.lParam) {
    return false;
  }
  *taken = front;
  it->second.pop_front();
  // An emptied queue is erased, so the map does not keep an entry for every window that ever got a
  // post.
  if (it->second.empty()) pending_.erase(it);
  return true;
}

void DesktopRecorder::OnDelivered(const Msg& msg) {
  local::LocalWindowSystem& windows = desktop_.Windows();
  if (msg.message == WM_NCDESTROY) {
    // Whatever was still queued for a window that is gone is never delivered.
    std::lock_guard lock(mutex_);
    pending_.erase(msg.hwnd);
    return;
  }
  // The receiving window's process decides whether the receiver is another program.
  const bool otherProgram = windows.WindowProcess(msg.hwnd) != harness::kAgentProcessId;
  Pending posted;
  if (TakePending(msg, &posted)) {
    if (posted.broadcast != 0) {
      {
        std::lock_guard lock(mutex_);
        // Only the first window to receive a broadcast finds its number still in the set. Later
        // windows find it already erased and log nothing. The lock ends before logging, and
        // EventLog::Add takes its own lock.
        if (unloggedBroadcasts_.erase(posted.broadcast) == 0) return;
      }
      AddMessage("*", msg);
    } else if (otherProgram) {
      AddMessage(ToUtf8(windows.GetText(msg.hwnd)), msg);
    }
    return;
  }
  // Sent, not posted: the only message the agent sends another program is the OSD's text.
  if (otherProgram && msg.message == WM_COPYDATA) AddOsdText(msg);
}

void DesktopRecorder::AddMessage(std::string title, const Msg& msg) {
  Event e;
  e.kind = Event::Kind::kMessage;
  e.timeMs = Elapsed();
  e.title = std::move(title);
  e.message = msg.message;
  e.wParam = msg.wParam;
  e.lParam = msg.lParam;
  // The name is empty for an unknown number, and FormatEvent then leaves it off the line.
  e.name = std::string(MessageName(msg.message, syncMessage_));
  log_.Add(std::move(e));
}

void DesktopRecorder::AddOsdText(const Msg& msg) {
  // For WM_COPYDATA, lParam points to a COPYDATASTRUCT. Its data is read as an OSD record only
  // when dwData is 0 and the data pointer is set.
  const auto* copyData = reinterpret_cast<const COPYDATASTRUCT*>(msg.lParam);
  std::optional<protocol::OsdRecord> record;
  if (copyData != nullptr && copyData->lpData != nullptr && copyData->dwData == 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(copyData->lpData);
    record = protocol::ReadOsdRecord(std::span(bytes, copyData->cbData));
  }
  if (!record) {
    // Not a record the OSD program takes: shown as the message, without its pointer.
    Msg shown = msg;
    // The zeroed lParam keeps the log line free of an address.
    shown.lParam = 0;
    AddMessage(ToUtf8(desktop_.Windows().GetText(msg.hwnd)), shown);
    return;
  }
  Event e;
  e.kind = Event::Kind::kOsd;
  e.timeMs = Elapsed();
  e.text = ToUtf8(record->text);
  e.colour = record->colour;
  log_.Add(std::move(e));
}

}  // namespace kx::simtool
