/*
 * An in-process window system: window records keyed by handle value under one mutex, a z-ordered
 * top-level list, per-parent child lists, a posted queue, invalid areas and timers. NextMessage
 * and TakeReadyMessage hand out posted messages first, then paint, then due timers. Dispatch and
 * Send go through Deliver, which calls the object's WindowProc with the lock released and tells
 * the observers. Destruction runs in stages: owned windows first, then WM_DESTROY top-down through
 * the tree, then WM_NCDESTROY bottom-up as the records are removed.
 */
#include "platform/local/local_window_system.h"

#include <algorithm>
#include <cassert>

#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/message_rules.h"
#include "platform/messages.h"
#include "platform/rect_math.h"
#include "platform/text_util.h"
#include "platform/window.h"

namespace kx::local {

namespace {

bool IsTopmost(DWORD exStyle) {
  return (exStyle & WS_EX_TOPMOST) != 0;
}

// How the message this thread is handling reached it; a message delivered inside the handler
// of another sets it for as long as it is handled.
thread_local MessageOrigin t_origin = MessageOrigin::kQueued;

// Sets t_origin for one delivery and restores the previous value, so a send nested inside a
// handler reports its own origin, and the outer handler sees its own origin again afterwards.
class HandlingOrigin {
 public:
  explicit HandlingOrigin(MessageOrigin origin) : previous_(t_origin) { t_origin = origin; }
  ~HandlingOrigin() { t_origin = previous_; }
  HandlingOrigin(const HandlingOrigin&) = delete;
  HandlingOrigin& operator=(const HandlingOrigin&) = delete;

 private:
  MessageOrigin previous_;
};

}  // namespace

LocalWindowSystem::LocalWindowSystem(Clock& clock, VirtualTime* virtualTime, Errors* errors)
    : clock_(clock), virtualTime_(virtualTime), errors_(errors) {}

LocalWindowSystem::~LocalWindowSystem() {
  // Windows still alive belong to objects that outlive the desktop's services only by mistake;
  // detach them so their destructors do not call back into a dead window system.
  std::lock_guard lock(mutex_);
  for (auto& [value, record] : windows_) {
    if (record.object != nullptr) WindowBinding::Detach(*record.object);
  }
}

const LocalWindowSystem::WindowRecord* LocalWindowSystem::RecordLocked(HWND window) const {
  auto it = windows_.find(HwndValue(window));
  return it == windows_.end() ? nullptr : &it->second;
}

LocalWindowSystem::WindowRecord* LocalWindowSystem::RecordLocked(HWND window) {
  auto it = windows_.find(HwndValue(window));
  return it == windows_.end() ? nullptr : &it->second;
}

// The window is removed first, so a move never duplicates it; a missing record counts as
// non-top-most. An insertAfter naming a window in the list puts this one right behind it, whatever
// topmost says; a special handle, or one not in the list, falls through to the front placements.
// Example: inserting non-top-most W with HwndTop into [T1, A, B], where only T1 is top-most, gives
// [T1, W, A, B].
void LocalWindowSystem::PlaceInZOrderLocked(std::vector<HWND>& list, HWND window, HWND insertAfter,
                                            bool topmost) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
  auto firstNonTopmost = std::find_if(list.begin(), list.end(), [&](HWND h) {
    const WindowRecord* r = RecordLocked(h);
    return r == nullptr || !IsTopmost(r->exStyle);
  });
  if (insertAfter != nullptr && insertAfter != HwndTop() && insertAfter != HwndTopmost() &&
      insertAfter != HwndNoTopmost()) {
    auto it = std::find(list.begin(), list.end(), insertAfter);
    if (it != list.end()) {
      list.insert(it + 1, window);
      return;
    }
  }
  // A top-most window goes to the very front; any other to the front of the non-top-most ones.
  list.insert(topmost ? list.begin() : firstNonTopmost, window);
}

// A child sits in its parent's list and a top-level window in topLevel_; a child whose parent
// record is already gone has no list left to leave.
void LocalWindowSystem::RemoveFromZOrderLocked(HWND window) {
  WindowRecord* r = RecordLocked(window);
  if (r == nullptr) return;
  std::vector<HWND>* list = &topLevel_;
  if ((r->style & WS_CHILD) != 0) {
    WindowRecord* parent = RecordLocked(r->parent);
    if (parent == nullptr) return;
    list = &parent->children;
  }
  list->erase(std::remove(list->begin(), list->end(), window), list->end());
}

// The refusal hook runs before the lock is taken. The record is inserted and placed under the
// lock; the object is then bound and sent WM_CREATE without the lock, and a result of -1 destroys
// the window and returns null. WS_VISIBLE is left out of the stored style and applied afterwards
// through Show, so the window gets WM_SHOWWINDOW and an invalid area after WM_CREATE. The final
// IsWindow returns null for a window destroyed by its own handlers.
HWND LocalWindowSystem::Create(Window& window, const WindowSpec& spec) {
  if (refuseCreate_ && refuseCreate_(spec)) return nullptr;
  HWND handle = nullptr;
  {
    std::lock_guard lock(mutex_);
    bool child = (spec.style & WS_CHILD) != 0;
    if (child && RecordLocked(spec.parent) == nullptr) return nullptr;
    handle = HwndFromValue(nextHandle_);
    nextHandle_ += 2;
    WindowRecord record;
    record.handle = handle;
    record.object = &window;
    record.className = spec.className.empty() ? u"KxWindow" : spec.className;
    record.title = spec.title;
    // The system clips every top-level window against its siblings.
    record.style = (spec.style & ~WS_VISIBLE) | (child ? 0 : WS_CLIPSIBLINGS);
    record.exStyle = spec.exStyle;
    record.rect = spec.rect;
    record.parent = spec.parent;
    record.id = spec.id;
    record.processId = creatingProcess_;
    windows_.emplace(HwndValue(handle), std::move(record));
    if (child) {
      // A new window goes to the front of its parent's children, or of the top-level list (behind
      // the top-most windows unless it is top-most itself).
      PlaceInZOrderLocked(RecordLocked(spec.parent)->children, handle, HwndTop(), false);
    } else {
      PlaceInZOrderLocked(topLevel_, handle, HwndTop(), IsTopmost(spec.exStyle));
    }
  }
  WindowBinding::Attach(window, handle);
  if (Deliver(handle, WM_CREATE, 0, 0) == -1) {
    Destroy(handle);
    return nullptr;
  }
  if ((spec.style & WS_VISIBLE) != 0 && IsWindow(handle)) Show(handle, SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

// WM_DESTROY reaches a parent before its children. Each child is marked destroying just before its
// turn, and a child already marked is skipped. Children returns a copy, so handlers that change
// the list do not disturb the loop.
void LocalWindowSystem::SendDestroyTree(HWND window) {
  Deliver(window, WM_DESTROY, 0, 0);
  for (HWND child : Children(window)) {
    {
      std::lock_guard lock(mutex_);
      WindowRecord* r = RecordLocked(child);
      if (r == nullptr || r->destroying) continue;
      r->destroying = true;
    }
    SendDestroyTree(child);
  }
}

// Bottom-up: children finish first, so the parent's record still exists while they leave its child
// list. The record, its timers and the focus are cleared under the lock before WM_NCDESTROY; a
// window already gone returns early and gets no second WM_NCDESTROY.
void LocalWindowSystem::SendNcDestroyTree(HWND window) {
  for (HWND child : Children(window))
    SendNcDestroyTree(child);
  Window* object = nullptr;
  {
    std::lock_guard lock(mutex_);
    WindowRecord* r = RecordLocked(window);
    if (r == nullptr) return;
    object = r->object;
    RemoveFromZOrderLocked(window);
    for (auto it = timers_.begin(); it != timers_.end();) {
      // Timers are keyed by (handle value, id), so this drops every timer of the window.
      it = it->first.first == HwndValue(window) ? timers_.erase(it) : std::next(it);
    }
    windows_.erase(HwndValue(window));
    if (focus_ == window) focus_ = nullptr;
  }
  // The object is detached before its last message, so a window that deletes itself on
  // WM_NCDESTROY does not come back here from its destructor.
  if (object != nullptr) {
    WindowBinding::Detach(*object);
    Window::NotifyWindowGone(object);
    // Deliver cannot be used here because FromHandle no longer finds the record; the delivery
    // observer is called by hand, and the handled observer is not called.
    if (observer_) observer_(Msg{window, WM_NCDESTROY, 0, 0});
    const HandlingOrigin handling(MessageOrigin::kSentByThisThread);
    object->WindowProc(WM_NCDESTROY, 0, 0);
  }
  if (destroyHook_) destroyHook_(window);
}

// Returns false for an unknown window or one already being destroyed, which stops re-entry from a
// handler. The window is hidden and loses capture at once, and owned windows are destroyed
// completely before its own WM_DESTROY.
bool LocalWindowSystem::Destroy(HWND window) {
  {
    std::lock_guard lock(mutex_);
    WindowRecord* r = RecordLocked(window);
    if (r == nullptr || r->destroying) return false;
    r->destroying = true;
    r->visible = false;
  }
  if (GetCapture() == window) ReleaseCapture();
  // Like the system: the windows this one owns (top-level windows created with it as their
  // parent) are destroyed completely before it.
  std::vector<HWND> owned;
  {
    std::lock_guard lock(mutex_);
    for (HWND h : topLevel_) {
      const WindowRecord* r = RecordLocked(h);
      // Owned windows are top-level records whose parent is this window; children are not in
      // topLevel_ and go through the destroy tree instead.
      if (r != nullptr && r->parent == window && !r->destroying) owned.push_back(h);
    }
  }
  for (HWND h : owned)
    Destroy(h);
  SendDestroyTree(window);
  SendNcDestroyTree(window);
  return true;
}

bool LocalWindowSystem::IsWindow(HWND window) const {
  std::lock_guard lock(mutex_);
  return RecordLocked(window) != nullptr;
}

Window* LocalWindowSystem::FromHandle(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? nullptr : r->object;
}

HWND LocalWindowSystem::Find(std::u16string_view cls, std::u16string_view title) const {
  // The hook runs outside the lock, and windows it creates or removes are reflected in the search
  // that follows.
  if (beforeFind_) beforeFind_();
  std::lock_guard lock(mutex_);
  for (HWND h : topLevel_) {
    const WindowRecord* r = RecordLocked(h);
    if (r == nullptr || r->destroying) continue;
    // An empty class matches any class, and both comparisons ignore case. The front-most match in
    // z-order wins, and windows being destroyed are passed over.
    if (!cls.empty() && !EqualsIgnoreCase(cls, r->className)) continue;
    if (EqualsIgnoreCase(title, r->title)) return h;
  }
  return nullptr;
}

HWND LocalWindowSystem::FindChild(HWND parent, std::u16string_view title) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* p = RecordLocked(parent);
  if (p == nullptr) return nullptr;
  for (HWND h : p->children) {
    const WindowRecord* r = RecordLocked(h);
    if (r != nullptr && !r->destroying && EqualsIgnoreCase(title, r->title)) return h;
  }
  return nullptr;
}

bool LocalWindowSystem::SetText(HWND window, std::u16string_view text) {
  if (!IsWindow(window)) return false;
  // Copying into a string guarantees a terminating null for the WM_SETTEXT handler, which reads
  // the text by pointer. The result is false when the window is gone or its handler returned zero.
  std::u16string terminated(text);
  // Like the system: the text goes through the window's own WM_SETTEXT handling.
  return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(terminated.c_str())) != 0;
}

std::u16string LocalWindowSystem::GetText(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? std::u16string() : r->title;
}

std::u16string LocalWindowSystem::ClassNameOf(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? std::u16string() : r->className;
}

HWND LocalWindowSystem::GetParent(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? nullptr : r->parent;
}

DWORD LocalWindowSystem::GetStyle(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  if (r == nullptr) return 0;
  // Visibility lives in record.visible, so WS_VISIBLE is added back on every read; an unknown
  // window gives 0.
  return r->style | (r->visible ? WS_VISIBLE : 0);
}

DWORD LocalWindowSystem::GetExStyle(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? 0 : r->exStyle;
}

// A broadcast queues one copy for each top-level window in the current z-order and tells the post
// observer once, with the broadcast handle and the whole list. A single post fails for a missing
// or dying window. The observer runs under the lock, and waiters are woken after the lock is
// released.
bool LocalWindowSystem::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPointerMessage(message, wParam)) {
    // The system refuses these: the pointer would be read after the poster went on, or in
    // another process where it means nothing.
    if (errors_ != nullptr) errors_->SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    if (window == HwndBroadcast()) {
      for (HWND h : topLevel_)
        queue_.push_back(Msg{h, message, wParam, lParam});
      if (postObserver_) postObserver_(Msg{window, message, wParam, lParam}, topLevel_);
    } else {
      const WindowRecord* r = RecordLocked(window);
      if (r == nullptr || r->destroying) return false;
      queue_.push_back(Msg{window, message, wParam, lParam});
      if (postObserver_) postObserver_(Msg{window, message, wParam, lParam}, {window});
    }
  }
  posted_.notify_all();
  return true;
}

// Order: delivery observer, origin set, WindowProc, handled observer. The object is looked up
// under the lock, and the procedure runs without it. A missing window returns 0 and no observer is
// called.
LRESULT LocalWindowSystem::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   MessageOrigin origin) {
  // A window's life is the system's to tell: a posted copy of its messages means nothing.
  if (origin == MessageOrigin::kQueued && IsLifecycleMessage(message)) return 0;
  Window* object = FromHandle(window);
  if (object == nullptr) return 0;
  if (observer_) observer_(Msg{window, message, wParam, lParam});
  const HandlingOrigin handling(origin);
  const LRESULT result = object->WindowProc(message, wParam, lParam);
  if (handledObserver_) handledObserver_(Msg{window, message, wParam, lParam});
  return result;
}

MessageOrigin LocalWindowSystem::SendOrigin(HWND window) const {
  // Every program of the desktop runs on this one thread; a send between two of them is a
  // send from another process.
  const DWORD sender = creatingProcess_;
  const DWORD receiver = WindowProcess(window);
  return sender == receiver ? MessageOrigin::kSentByThisThread : MessageOrigin::kSentFromElsewhere;
}

LRESULT LocalWindowSystem::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A broadcast send goes to a snapshot of the top-level windows, each with its own origin, and
  // always returns 0.
  if (window == HwndBroadcast()) {
    for (HWND h : TopLevelWindows())
      Deliver(h, message, wParam, lParam, SendOrigin(h));
    return 0;
  }
  return Deliver(window, message, wParam, lParam, SendOrigin(window));
}

MessageOrigin LocalWindowSystem::CurrentMessageOrigin() const {
  return t_origin;
}

// Names are upper-cased character by character, so differently cased spellings share one number.
// The first registration takes nextRegistered_, and later ones get the same value back; an empty
// name gives 0.
UINT LocalWindowSystem::RegisterMessage(std::u16string_view name) {
  if (name.empty()) return 0;
  std::u16string key;
  for (char16_t c : name)
    key.push_back(SimpleUpper(c));
  std::lock_guard lock(mutex_);
  auto [it, inserted] = registered_.emplace(key, nextRegistered_);
  if (inserted) ++nextRegistered_;
  return it->second;
}

LRESULT LocalWindowSystem::DefaultProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The dialog class turns a close into the Cancel command, as its default procedure does.
      if (ClassNameOf(window) == Dialog::kClassName) {
        Post(window, WM_COMMAND, IDCANCEL, 0);
      } else {
        Destroy(window);
      }
      return 0;
    case WM_PAINT: {
      RECT area;
      bool erase = false;
      // Taking the area validates the window, so a WM_PAINT passed on to here is not handed out
      // again by TakeReadyMessage.
      TakeInvalidArea(window, &area, &erase);
      return 0;
    }
    case WM_NCCREATE:
      return 1;
    case WM_SETTEXT: {
      std::lock_guard lock(mutex_);
      WindowRecord* r = RecordLocked(window);
      if (r == nullptr) return 0;
      const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
      // A null lParam clears the title.
      r->title = text != nullptr ? std::u16string(text) : std::u16string();
      return 1;
    }
    default:
      return 0;
  }
}

bool LocalWindowSystem::SetTimer(HWND window, UINT_PTR id, UINT ms) {
  std::lock_guard lock(mutex_);
  if (RecordLocked(window) == nullptr) return false;
  UINT period = std::max<UINT>(ms, 10);  // the system raises shorter periods to 10 ms
  // Setting an existing id replaces its period and restarts it from now: SetTimer(h, 1, 5) at 1000
  // ms gives a period of 10 and a first due time of 1010.
  timers_[{HwndValue(window), id}] = Timer{period, clock_.NowMs() + period};
  return true;
}

bool LocalWindowSystem::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  return timers_.erase({HwndValue(window), id}) > 0;
}

// *due is written only when at least one timer exists; it ends as the earliest due time.
bool LocalWindowSystem::NextTimerDue(std::uint64_t* due) const {
  std::lock_guard lock(mutex_);
  bool any = false;
  for (const auto& [key, timer] : timers_) {
    if (!any || timer.due < *due) *due = timer.due;
    any = true;
  }
  return any;
}

bool LocalWindowSystem::TakeReadyMessage(Msg& msg) {
  std::lock_guard lock(mutex_);
  // Posted messages first, in order; those for windows destroyed meanwhile are dropped.
  while (!queue_.empty()) {
    msg = queue_.front();
    queue_.pop_front();
    const WindowRecord* r = RecordLocked(msg.hwnd);
    if (r != nullptr && !r->destroying) return true;
  }
  // Then paint for a visible window with an invalid area.
  for (auto& [value, record] : windows_) {
    // The area is not cleared here, so a window keeps getting WM_PAINT until something takes its
    // area (DefaultProc's WM_PAINT or TakeInvalidArea).
    if (record.invalid && record.visible && !record.destroying) {
      msg = Msg{record.handle, WM_PAINT, 0, 0};
      return true;
    }
  }
  // Then the timer that fell due first; one WM_TIMER however many periods have passed.
  std::uint64_t now = clock_.NowMs();
  auto ready = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Among timers with the same due time, the first one iterated wins.
    if (it->second.due <= now && (ready == timers_.end() || it->second.due < ready->second.due)) {
      ready = it;
    }
  }
  if (ready != timers_.end()) {
    Timer& t = ready->second;
    // Period 10, due 1010, now 1035: due steps to 1020, 1030 and then 1040, and a single WM_TIMER
    // carries the id in wParam.
    while (t.due <= now)
      t.due += t.period;
    msg = Msg{HwndFromValue(ready->first.first), WM_TIMER, ready->first.second, 0};
    return true;
  }
  return false;
}

// With virtual time, or with no deadline, the wait has no timeout. Otherwise a deadline already
// passed returns at once, and the wait lasts at most deadline minus now.
void LocalWindowSystem::WaitForPostUntil(std::uint64_t deadlineMs) {
  std::unique_lock lock(mutex_);
  if (!queue_.empty() || quit_) return;
  // Without a timer to wait for, only a post or the quit ends the wait (a span to the end of
  // time would overflow the system's wait and return at once, again and again).
  if (virtualTime_ != nullptr || deadlineMs == UINT64_MAX) {
    posted_.wait(lock, [&] { return !queue_.empty() || quit_; });
    return;
  }
  std::uint64_t now = clock_.NowMs();
  if (deadlineMs <= now) return;
  posted_.wait_for(lock, std::chrono::milliseconds(deadlineMs - now),
                   [&] { return !queue_.empty() || quit_; });
}

// Ready messages are handed out before a quit is reported, so the queue drains first. A quit
// returns false with the exit code in wParam. When idle under virtual time with a timer set, the
// clock jumps to that timer and the loop retries; otherwise it sleeps until a post, the quit or
// the timer's due time.
bool LocalWindowSystem::NextMessage(Msg& msg) {
  for (;;) {
    if (TakeReadyMessage(msg)) return true;
    {
      std::lock_guard lock(mutex_);
      if (quit_) {
        msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode_), 0};
        return false;
      }
    }
    std::uint64_t due = 0;
    bool haveTimer = NextTimerDue(&due);
    if (virtualTime_ != nullptr && haveTimer) {
      virtualTime_->AdvanceTo(due);  // idle in virtual time: jump to the next timer
      continue;
    }
    WaitForPostUntil(haveTimer ? due : UINT64_MAX);
  }
}

LRESULT LocalWindowSystem::Dispatch(const Msg& msg) {
  // Dispatch uses the kQueued origin, so lifecycle messages taken from the queue are ignored by
  // Deliver.
  return Deliver(msg.hwnd, msg.message, msg.wParam, msg.lParam, MessageOrigin::kQueued);
}

void LocalWindowSystem::PostQuit(int exitCode) {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    exitCode_ = exitCode;
  }
  posted_.notify_all();
}

bool LocalWindowSystem::PumpOne() {
  Msg msg;
  // PumpOne never waits; RunUntilIdle returns how many messages it handled.
  if (!TakeReadyMessage(msg)) return false;
  Window::TranslateAndDispatch(msg);
  return true;
}

std::size_t LocalWindowSystem::RunUntilIdle() {
  std::size_t n = 0;
  while (PumpOne())
    ++n;
  return n;
}

// Runs whatever is ready, then waits (or moves virtual time) to the next timer due by end,
// otherwise to end itself. max(due, now) keeps an overdue timer from sending the clock backwards.
// Example: from 0 for 100 ms with a timer due at 40 and period 10, the clock goes to 40, 50 and so
// on up to 100.
void LocalWindowSystem::RunFor(std::uint64_t ms) {
  const std::uint64_t end = clock_.NowMs() + ms;
  for (;;) {
    RunUntilIdle();
    std::uint64_t now = clock_.NowMs();
    if (now >= end) return;
    std::uint64_t due = 0;
    bool haveTimer = NextTimerDue(&due) && due <= end;
    std::uint64_t next = haveTimer ? std::max(due, now) : end;
    if (virtualTime_ != nullptr) {
      virtualTime_->AdvanceTo(next);
    } else {
      WaitForPostUntil(next);
    }
  }
}

bool LocalWindowSystem::QuitPosted() const {
  std::lock_guard lock(mutex_);
  return quit_;
}

int LocalWindowSystem::ExitCode() const {
  std::lock_guard lock(mutex_);
  return exitCode_;
}

std::size_t LocalWindowSystem::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

// A move keeps the size. A resize clamps negative sizes to zero and counts as sized only when the
// size changes: rect {10,10,110,60} moved to (0,0) at 200x50 becomes {0,0,200,50}, sized.
// HwndTopmost and HwndNoTopmost set the top-most flag before placing. WM_SIZE goes out after the
// lock is released, with the height in the high word and the width in the low word.
bool LocalWindowSystem::SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                                     UINT flags) {
  bool sized = false;
  bool show = false;
  bool hide = false;
  {
    std::lock_guard lock(mutex_);
    WindowRecord* r = RecordLocked(window);
    if (r == nullptr) return false;
    if ((flags & SWP_NOMOVE) == 0) {
      int w = r->rect.Width();
      int h = r->rect.Height();
      r->rect = RECT{x, y, x + w, y + h};
    }
    if ((flags & SWP_NOSIZE) == 0) {
      sized = r->rect.Width() != cx || r->rect.Height() != cy;
      r->rect.right = r->rect.left + std::max(cx, 0);
      r->rect.bottom = r->rect.top + std::max(cy, 0);
    }
    if ((flags & SWP_NOZORDER) == 0) {
      if (insertAfter == HwndTopmost()) r->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HwndNoTopmost()) r->exStyle &= ~WS_EX_TOPMOST;
      bool topmost = IsTopmost(r->exStyle);
      if ((r->style & WS_CHILD) != 0) {
        WindowRecord* parent = RecordLocked(r->parent);
        if (parent != nullptr) PlaceInZOrderLocked(parent->children, window, insertAfter, false);
      } else {
        PlaceInZOrderLocked(topLevel_, window, insertAfter, topmost);
      }
    }
    show = (flags & SWP_SHOWWINDOW) != 0;
    hide = (flags & SWP_HIDEWINDOW) != 0;
    if (sized && (flags & SWP_NOREDRAW) == 0) {
      r->invalid = true;
      r->erase = true;
      r->invalidRect = RECT{0, 0, r->rect.Width(), r->rect.Height()};
    }
  }
  if (sized) {
    RECT rc = GetClientRect(window);
    Deliver(window, WM_SIZE, 0,
            static_cast<LPARAM>((static_cast<std::uint32_t>(rc.Height()) << 16) |
                                (static_cast<std::uint32_t>(rc.Width()) & 0xFFFF)));
  }
  if (show) Show(window, SW_SHOWNA);
  if (hide) Show(window, SW_HIDE);
  return true;
}

// Returns the previous visibility. An unchanged state sends no WM_SHOWWINDOW, and every command
// other than SW_HIDE shows. Showing invalidates the window and its visible direct children; hiding
// leaves invalid areas as they are.
bool LocalWindowSystem::Show(HWND window, int command) {
  bool wasVisible = false;
  bool visible = command != SW_HIDE;
  {
    std::lock_guard lock(mutex_);
    WindowRecord* r = RecordLocked(window);
    if (r == nullptr) return false;
    wasVisible = r->visible;
    if (wasVisible == visible) return wasVisible;
    r->visible = visible;
    if (visible) {
      r->invalid = true;
      r->erase = true;
      r->invalidRect = RECT{0, 0, r->rect.Width(), r->rect.Height()};
      // Showing a window shows its visible children with it: they need painting too.
      for (HWND child : r->children) {
        WindowRecord* c = RecordLocked(child);
        if (c != nullptr && c->visible) {
          c->invalid = true;
          c->erase = true;
          c->invalidRect = RECT{0, 0, c->rect.Width(), c->rect.Height()};
        }
      }
    }
  }
  Deliver(window, WM_SHOWWINDOW, visible ? 1 : 0, 0);
  return wasVisible;
}

bool LocalWindowSystem::IsVisible(HWND window) const {
  std::lock_guard lock(mutex_);
  // Like IsWindowVisible: the window and every parent up the chain must be visible.
  for (const WindowRecord* r = RecordLocked(window); r != nullptr;) {
    if (!r->visible) return false;
    if ((r->style & WS_CHILD) == 0) return true;
    r = RecordLocked(r->parent);
  }
  return false;
}

// Adds left and top up the parent chain until it reaches a top-level window, so a child's rect is
// relative to its parent: a child at (5,5) in a window at (100,50) has the origin (105,55).
POINT LocalWindowSystem::ScreenOriginLocked(HWND window) const {
  POINT origin;
  for (const WindowRecord* r = RecordLocked(window); r != nullptr;) {
    origin.x += r->rect.left;
    origin.y += r->rect.top;
    if ((r->style & WS_CHILD) == 0) break;
    r = RecordLocked(r->parent);
  }
  return origin;
}

RECT LocalWindowSystem::GetWindowRect(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  if (r == nullptr) return RECT{};
  POINT o = ScreenOriginLocked(window);
  return RECT{o.x, o.y, o.x + r->rect.Width(), o.y + r->rect.Height()};
}

// No frame is modelled: the client area is the whole window rect, starting at 0,0.
RECT LocalWindowSystem::GetClientRect(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? RECT{} : RECT{0, 0, r->rect.Width(), r->rect.Height()};
}

POINT LocalWindowSystem::ClientToScreen(HWND window, POINT point) const {
  std::lock_guard lock(mutex_);
  POINT o = ScreenOriginLocked(window);
  return POINT{point.x + o.x, point.y + o.y};
}

POINT LocalWindowSystem::ScreenToClient(HWND window, POINT point) const {
  std::lock_guard lock(mutex_);
  POINT o = ScreenOriginLocked(window);
  return POINT{point.x - o.x, point.y - o.y};
}

// The area is clipped to the client and merged with any pending area, and erase stays set once
// asked for: pending {0,0,10,10} plus {5,5,20,20} on a 100x100 window gives {0,0,20,20}.
bool LocalWindowSystem::Invalidate(HWND window, const RECT* rect, bool erase) {
  std::lock_guard lock(mutex_);
  WindowRecord* r = RecordLocked(window);
  if (r == nullptr) return false;
  RECT client{0, 0, r->rect.Width(), r->rect.Height()};
  RECT area = rect == nullptr ? client : IntersectRect(*rect, client);
  r->invalidRect = r->invalid ? UnionRect(r->invalidRect, area) : area;
  r->invalid = true;
  r->erase = r->erase || erase;
  return true;
}

// Sends WM_PAINT at once, bypassing the queue, and only when the window is invalid and visible;
// any existing window returns true.
bool LocalWindowSystem::Update(HWND window) {
  {
    std::lock_guard lock(mutex_);
    const WindowRecord* r = RecordLocked(window);
    if (r == nullptr) return false;
    if (!r->invalid || !r->visible) return true;
  }
  Deliver(window, WM_PAINT, 0, 0);
  return true;
}

// Hands out the pending area and clears it, zeroing the outputs when there is none; either pointer
// may be null.
bool LocalWindowSystem::TakeInvalidArea(HWND window, RECT* area, bool* erase) {
  std::lock_guard lock(mutex_);
  WindowRecord* r = RecordLocked(window);
  if (r == nullptr || !r->invalid) {
    if (area != nullptr) *area = RECT{};
    if (erase != nullptr) *erase = false;
    return false;
  }
  if (area != nullptr) *area = r->invalidRect;
  if (erase != nullptr) *erase = r->erase;
  r->invalid = false;
  r->erase = false;
  r->invalidRect = RECT{};
  return true;
}

// An unknown window returns null and changes nothing. A different previous holder gets
// WM_CAPTURECHANGED with the new window in lParam.
HWND LocalWindowSystem::SetCapture(HWND window) {
  HWND old = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (RecordLocked(window) == nullptr) return nullptr;
    old = capture_;
    capture_ = window;
  }
  if (old != nullptr && old != window) {
    Deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return old;
}

bool LocalWindowSystem::ReleaseCapture() {
  HWND old = nullptr;
  {
    std::lock_guard lock(mutex_);
    old = capture_;
    capture_ = nullptr;
  }
  if (old != nullptr) Deliver(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND LocalWindowSystem::GetCapture() const {
  std::lock_guard lock(mutex_);
  return capture_;
}

// Null clears the focus, an unknown window returns null, and the same window sends nothing.
// Otherwise WM_KILLFOCUS goes to the old window (the new one in wParam), then WM_SETFOCUS goes to
// the new window (the old one in wParam).
HWND LocalWindowSystem::SetFocus(HWND window) {
  HWND old = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (window != nullptr && RecordLocked(window) == nullptr) return nullptr;
    old = focus_;
    if (old == window) return old;
    focus_ = window;
  }
  if (old != nullptr) Deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window != nullptr) Deliver(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND LocalWindowSystem::GetFocus() const {
  std::lock_guard lock(mutex_);
  return focus_;
}

void LocalWindowSystem::SetWindowProcess(HWND window, DWORD processId) {
  std::lock_guard lock(mutex_);
  WindowRecord* r = RecordLocked(window);
  if (r != nullptr) r->processId = processId;
}

DWORD LocalWindowSystem::WindowProcess(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? 0 : r->processId;
}

std::vector<HWND> LocalWindowSystem::TopLevelWindows() const {
  std::lock_guard lock(mutex_);
  return topLevel_;
}

std::vector<HWND> LocalWindowSystem::Children(HWND window) const {
  std::lock_guard lock(mutex_);
  const WindowRecord* r = RecordLocked(window);
  return r == nullptr ? std::vector<HWND>{} : r->children;
}

// Finds the front-most visible top-level window containing the point, then descends through
// front-most visible children. Only each window's own visible flag is checked, and the right and
// bottom edges are excluded.
HWND LocalWindowSystem::WindowAt(POINT screen) const {
  std::lock_guard lock(mutex_);
  auto contains = [&](HWND h) {
    const WindowRecord* r = RecordLocked(h);
    if (r == nullptr || !r->visible) return false;
    POINT o = ScreenOriginLocked(h);
    return screen.x >= o.x && screen.y >= o.y && screen.x < o.x + r->rect.Width() &&
           screen.y < o.y + r->rect.Height();
  };
  HWND found = nullptr;
  for (HWND h : topLevel_) {
    if (contains(h)) {
      found = h;
      break;
    }
  }
  // Descend into the front-most child under the point, as long as there is one.
  for (bool deeper = found != nullptr; deeper;) {
    deeper = false;
    for (HWND child : RecordLocked(found)->children) {
      if (contains(child)) {
        found = child;
        deeper = true;
        break;
      }
    }
  }
  return found;
}

// Capture takes the mouse wherever it is. Client coordinates are packed with y in the high 16 bits
// and x in the low 16: screen (105,55) over a client origin of (100,50) gives 0x00050005.
bool LocalWindowSystem::PostMouse(UINT message, POINT screen, WPARAM keys) {
  HWND target = GetCapture();
  if (target == nullptr) target = WindowAt(screen);
  if (target == nullptr) return false;
  POINT client = ScreenToClient(target, screen);
  LPARAM lParam = static_cast<LPARAM>((static_cast<std::uint32_t>(client.y & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(client.x & 0xFFFF));
  return Post(target, message, keys, lParam);
}

std::map<UINT_PTR, UINT> LocalWindowSystem::Timers(HWND window) const {
  std::lock_guard lock(mutex_);
  std::map<UINT_PTR, UINT> result;
  for (const auto& [key, timer] : timers_) {
    // Maps each timer id of the window to its period.
    if (key.first == HwndValue(window)) result[key.second] = timer.period;
  }
  return result;
}

void LocalWindowSystem::SetDeliveryObserver(std::function<void(const Msg&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void LocalWindowSystem::SetHandledObserver(std::function<void(const Msg&)> observer) {
  std::lock_guard lock(mutex_);
  handledObserver_ = std::move(observer);
}

void LocalWindowSystem::SetPostObserver(PostObserver observer) {
  std::lock_guard lock(mutex_);
  postObserver_ = std::move(observer);
}

void LocalWindowSystem::SetDestroyHook(std::function<void(HWND)> hook) {
  std::lock_guard lock(mutex_);
  destroyHook_ = std::move(hook);
}

void LocalWindowSystem::SetBeforeFind(std::function<void()> hook) {
  beforeFind_ = std::move(hook);  // set before other threads start finding
}

void LocalWindowSystem::SetCreateRefusal(std::function<bool(const WindowSpec&)> refuse) {
  refuseCreate_ = std::move(refuse);  // creation happens on the user-interface thread only
}

}  // namespace kx::local
