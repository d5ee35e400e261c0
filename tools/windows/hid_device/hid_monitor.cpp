/*
 * A single monitor, kept for the life of the process, watches the filter's HID collections.
 * StartMonitor creates a message-only window on the calling thread that receives device-change
 * notifications; a timer debounces them, and then Rescan compares what is enumerated with what is
 * open. Rescan opens new collections, letting collections on the same path share one interface,
 * and sends close and open events to the target window. A reader thread keeps one overlapped read
 * on each interface that has input reports, rebuilds that set whenever generation_ changes, and
 * passes each report to the callback. mutex_ guards collections_, generation_ and stopping_, while
 * callbackMutex_ serialises the callback with SetReportCallback.
 */
#include "hid_monitor.h"

#include <algorithm>

#include "system_hid.h"

#include <dbt.h>

// Taken outside our namespace: the system's macro names HWND, which means another type there.
static const ::HWND kMessageOnlyParent = HWND_MESSAGE;

namespace kx::hid_device {

namespace {

// The class is registered once per process; a later StartMonitor accepts
// ERROR_CLASS_ALREADY_EXISTS.
constexpr wchar_t kWindowClass[] = L"KestrixHidDeviceMonitor";
constexpr ::UINT_PTR kSettleTimer = 1;
// After a device change, the rescan waits this long for further changes ...
constexpr ::UINT kSettleMs = 200;
// ... and, while fewer collections than the filter names are present, re-checks this often up
// to this long after the first change.
constexpr ::UINT kSettleRetryMs = 100;
// Measured from settleStartMs_, the first change of a burst.
constexpr std::uint64_t kSettleLimitMs = 2000;
// Posted by the reader thread when a collection stopped answering (it was unplugged).
constexpr ::UINT kRescanMessage = WM_APP + 1;

::LRESULT CALLBACK MonitorWindowProc(::HWND hwnd, ::UINT message, ::WPARAM wParam,
                                     ::LPARAM lParam) {
  // The window procedure forwards to the single instance; the window exists only between
  // StartMonitor and StopMonitor.
  return HidMonitor::Instance().OnWindowMessage(hwnd, message, wParam, lParam);
}

::HINSTANCE ThisLibrary() {
  ::HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&MonitorWindowProc), &module);
  // Returns the module that contains MonitorWindowProc, so the class and window belong to this
  // library and not to the executable. The reference count is left unchanged, so nothing needs to
  // be released.
  return module;
}

// How many different (usage, page) pairs the filter names: the collections one keyboard has.
std::size_t ExpectedCollections(const kx::DEVICE_FILTER& filter) {
  // Only the first 10 entries are used, the same clamp SetDeviceFilter applies.
  const std::size_t used = std::min<std::size_t>(filter.entryCount, 10);
  std::size_t distinct = 0;
  // A quadratic duplicate check. For example, the entries (6,1), (1,12), (6,1) give 2.
  for (std::size_t i = 0; i < used; ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) {
      seen = seen || (filter.entries[j].usage == filter.entries[i].usage &&
                      filter.entries[j].usagePage == filter.entries[i].usagePage);
    }
    if (!seen) ++distinct;
  }
  return distinct;
}

}  // namespace

HidMonitor& HidMonitor::Instance() {
  // Never destroyed: a process may end without stopping the library, its reader thread still
  // running, and a joinable thread must not be destroyed.
  static HidMonitor* monitor = new HidMonitor;
  return *monitor;
}

void HidMonitor::SetDeviceFilter(const kx::DEVICE_FILTER* filter) {
  // The stored filter takes effect at the next StartMonitor, which copies it; a running monitor
  // keeps its own copy.
  filter_ = filter != nullptr ? *filter : kx::DEVICE_FILTER{};
  filter_.entryCount = std::min<DWORD>(filter_.entryCount, 10);
}

void HidMonitor::SetReportCallback(kx::ReportCallback callback) {
  // Waits for a callback that is running to return.
  std::lock_guard lock(callbackMutex_);
  // Deliver calls the callback while holding the same lock, so once this returns the old callback
  // is neither running nor called again.
  callback_ = callback;
}

BOOL HidMonitor::StartMonitor(::HWND window, UINT message) {
  if (window == nullptr || !::IsWindow(window)) return FALSE;
  // Stops any earlier monitor first, so calling StartMonitor twice replaces the window,
  // notification and reader instead of adding more.
  StopMonitor();

  ::WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &MonitorWindowProc;
  windowClass.hInstance = ThisLibrary();
  windowClass.lpszClassName = kWindowClass;
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return FALSE;
  }
  // A message-only window on the calling thread: arrival and removal reach the agent on it.
  window_ = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, kMessageOnlyParent, nullptr,
                              ThisLibrary(), nullptr);
  if (window_ == nullptr) return FALSE;
  ::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  ::HidD_GetHidGuid(&filter.dbcc_classguid);
  // Without notifications (some systems lack them) present collections still work.
  notification_ = ::RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);

  target_ = window;
  targetMessage_ = message;
  watchedFilter_ = filter_;
  {
    std::lock_guard lock(mutex_);
    // StopMonitor left stopping_ set; it has to be cleared before the reader starts or the reader
    // would exit at once.
    stopping_ = false;
  }
  // The first scan runs on this thread and sends the open events to the target before the reader
  // exists. wake_ is still null here, so Rescan does not signal it.
  Rescan(EnumerateMatching(watchedFilter_));
  StartReader();
  return TRUE;
}

void HidMonitor::StopMonitor() {
  // The reader is stopped first so it no longer reads or posts rescans to a window that is about
  // to go.
  StopReader();
  if (notification_ != nullptr) ::UnregisterDeviceNotification(notification_);
  notification_ = nullptr;
  if (window_ != nullptr) {
    // DestroyWindow works only on the thread that owns the window. From any other thread WM_CLOSE
    // is posted, and DefWindowProc destroys the window when it handles it.
    if (::GetWindowThreadProcessId(window_, nullptr) == ::GetCurrentThreadId()) {
      ::DestroyWindow(window_);
    } else {
      ::PostMessageW(window_, WM_CLOSE, 0, 0);
    }
  }
  window_ = nullptr;
  target_ = nullptr;
  targetMessage_ = 0;
  // Collections are dropped here without MONITORCLOSE events, and generation_ moves on.
  std::lock_guard lock(mutex_);
  collections_.clear();
  ++generation_;
}

// An id stays fixed for a path and usage pair for the whole process, across unplug and replug. For
// example, page 0x0C with usage 0x01 gives the key part 0x000C0001.
WORD HidMonitor::IdFor(const CollectionInfo& info) {
  const auto key = std::make_pair(info.path, (std::uint32_t{info.usagePage} << 16) | info.usage);
  auto it = ids_.find(key);
  if (it != ids_.end()) return it->second;
  const WORD id = nextId_;
  // The counter wraps from 0xFFFF to 1, skipping 0, which Deliver treats as no collection.
  nextId_ = static_cast<WORD>(nextId_ == 0xFFFF ? 1 : nextId_ + 1);
  ids_.emplace(key, id);
  return id;
}

std::shared_ptr<OpenCollection> HidMonitor::FindById(DWORD deviceId) const {
  std::lock_guard lock(mutex_);
  for (const auto& c : collections_) {
    // Only the low 16 bits are compared, so 0x00010005 finds id 5.
    if (c->DeviceId() == (deviceId & 0xFFFF)) return c;
  }
  return nullptr;
}

void HidMonitor::Notify(const OpenCollection& collection, DWORD event) {
  if (target_ == nullptr) return;
  // Valid while the window handles the message: it is sent, not posted.
  kx::_DEVICE_STATE state{};
  state.event = event;
  state.dwDeviceID = collection.DeviceId();
  state.usage = collection.Info().usage;
  state.usagePage = collection.Info().usagePage;
  ::SendMessageW(target_, targetMessage_, 1, reinterpret_cast<::LPARAM>(&state));
}

// The stable sort makes arrivals notify in ascending usage order, with enumeration order kept
// among equal usages.
void HidMonitor::Rescan(std::vector<CollectionInfo> present) {
  std::stable_sort(
      present.begin(), present.end(),
      [](const CollectionInfo& a, const CollectionInfo& b) { return a.usage < b.usage; });
  auto same = [](const CollectionInfo& a, const CollectionInfo& b) {
    return a.path == b.path && a.usage == b.usage && a.usagePage == b.usagePage;
  };

  std::vector<std::shared_ptr<OpenCollection>> left;
  std::vector<std::shared_ptr<OpenCollection>> arrived;
  {
    std::lock_guard lock(mutex_);
    // A collection is removed when its interface is gone or it is no longer enumerated. Removed
    // ones go to left so they can be notified after the lock is released.
    for (auto it = collections_.begin(); it != collections_.end();) {
      const bool stays = !(*it)->Interface()->Gone() &&
                         std::any_of(present.begin(), present.end(), [&](const CollectionInfo& p) {
                           return same(p, (*it)->Info());
                         });
      if (stays) {
        ++it;
      } else {
        left.push_back(*it);
        it = collections_.erase(it);
      }
    }
  }
  for (const CollectionInfo& info : present) {
    bool known = false;
    {
      // The lock is held only for the check and released before any interface is opened, so the
      // blocking open never runs under mutex_.
      std::lock_guard lock(mutex_);
      known = std::any_of(collections_.begin(), collections_.end(),
                          [&](const auto& c) { return same(c->Info(), info); }) ||
              std::any_of(arrived.begin(), arrived.end(),
                          [&](const auto& c) { return same(c->Info(), info); });
    }
    if (known) continue;
    // An interface already open on the path is reused, but a gone one is not, so a replugged
    // device is opened afresh.
    std::shared_ptr<OpenInterface> device = InterfaceFor(info.path);
    // Collections that arrive in the same scan on one path also share one interface, rather than
    // each opening its own handle.
    for (const auto& c : arrived) {
      if (!device && c->Info().path == info.path) device = c->Interface();
    }
    if (!device) device = OpenInterface::Open(info.path);
    // A collection whose interface cannot be opened is skipped; it is tried again at the next
    // rescan.
    if (device) arrived.push_back(std::make_shared<OpenCollection>(info, device, IdFor(info)));
  }
  {
    std::lock_guard lock(mutex_);
    collections_.insert(collections_.end(), arrived.begin(), arrived.end());
    // generation_ is bumped even when nothing changed, so the reader rebuilds after every rescan.
    ++generation_;
  }
  if (wake_ != nullptr) ::SetEvent(wake_);
  // Notifications are sent after the lock is released, closes before opens, so the target's
  // handler can call WriteReport or ReadReport, which take mutex_.
  for (const auto& c : left)
    Notify(*c, kx::MONITORCLOSE);
  for (const auto& c : arrived)
    Notify(*c, kx::MONITOROPEN);
}

std::shared_ptr<OpenInterface> HidMonitor::InterfaceFor(const std::wstring& path) {
  std::lock_guard lock(mutex_);
  for (const auto& c : collections_) {
    if (c->Info().path == path && !c->Interface()->Gone()) return c->Interface();
  }
  return nullptr;
}

void HidMonitor::ScheduleRescan() {
  if (window_ == nullptr) return;
  // SetTimer with the same id restarts the 200 ms delay, while the start time stays at the first
  // change. Changes at 0, 50 and 120 ms make the timer fire at 320 ms.
  if (settleStartMs_ == 0) settleStartMs_ = ::GetTickCount64();
  ::SetTimer(window_, kSettleTimer, kSettleMs, nullptr);
}

::LRESULT HidMonitor::OnWindowMessage(::HWND hwnd, ::UINT message, ::WPARAM wParam,
                                      ::LPARAM lParam) {
  switch (message) {
    case WM_DEVICECHANGE:
      if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) ScheduleRescan();
      return TRUE;
    // Posted by the reader thread, so the rescan still happens on the window's thread.
    case kRescanMessage:
      ScheduleRescan();
      return 0;
    case WM_TIMER: {
      // Timers other than the settle timer on this window fall through to DefWindowProc.
      if (wParam != kSettleTimer || hwnd != window_) break;
      ::KillTimer(hwnd, kSettleTimer);
      // Wait on while a keyboard is only partly there, so all its collections come together.
      const std::vector<CollectionInfo> present = EnumerateMatching(watchedFilter_);
      // Counts how many enumerated collections are already open on an interface that is not gone.
      std::size_t known = 0;
      {
        std::lock_guard lock(mutex_);
        for (const CollectionInfo& p : present) {
          known += std::any_of(collections_.begin(), collections_.end(), [&](const auto& c) {
            return c->Info().path == p.path && c->Info().usage == p.usage &&
                   c->Info().usagePage == p.usagePage && !c->Interface()->Gone();
          });
        }
      }
      // For example, with a filter that names 3 pairs, 2 collections present, 1 of them new and
      // 500 ms since the first change, the check is repeated in 100 ms. When nothing new is
      // present, or 2000 ms have passed, the rescan runs with whatever is there.
      const bool partial = present.size() > known &&
                           present.size() < ExpectedCollections(watchedFilter_) &&
                           ::GetTickCount64() - settleStartMs_ < kSettleLimitMs;
      if (partial) {
        ::SetTimer(hwnd, kSettleTimer, kSettleRetryMs, nullptr);
        return 0;
      }
      // Reset so that the next change starts a new settle period.
      settleStartMs_ = 0;
      Rescan(present);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

BOOL HidMonitor::WriteReport(DWORD deviceId, const BYTE* buffer, DWORD length) {
  std::shared_ptr<OpenCollection> collection = FindById(deviceId);
  return collection != nullptr && collection->Write(buffer, length) ? TRUE : FALSE;
}

BOOL HidMonitor::ReadReport(DWORD deviceId, BYTE* buffer, DWORD length) {
  std::shared_ptr<OpenCollection> collection = FindById(deviceId);
  return collection != nullptr && collection->Read(buffer, length) ? TRUE : FALSE;
}

// Among the interface's collections, the one that declares the report's id gets it; when none
// declares it, the first collection found does.
void HidMonitor::Deliver(const OpenInterface& device, const BYTE* report, DWORD length) {
  WORD deviceId = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : collections_) {
      if (c->Interface().get() != &device) continue;
      if (deviceId == 0) deviceId = c->DeviceId();
      if (c->Info().inputIds.count(report[0]) != 0) {
        deviceId = c->DeviceId();
        break;
      }
    }
  }
  if (deviceId == 0) return;  // the interface's collections are gone meanwhile
  // The callback runs outside mutex_ but inside callbackMutex_, so it can be replaced safely but
  // must not call SetReportCallback.
  std::lock_guard lock(callbackMutex_);
  if (callback_ != nullptr) callback_(deviceId, report, length);
}

void HidMonitor::StartReader() {
  // An auto-reset event: one SetEvent wakes the loop once. When it cannot be created, no reader
  // runs.
  wake_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake_ == nullptr) return;
  reader_ = std::thread([this] { ReaderLoop(); });
}

void HidMonitor::StopReader() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock the loop checks, so the loop exits at the next wake and does not start
    // another wait.
    stopping_ = true;
  }
  if (wake_ != nullptr) ::SetEvent(wake_);
  if (reader_.joinable()) reader_.join();
  if (wake_ != nullptr) ::CloseHandle(wake_);
  wake_ = nullptr;
}

void HidMonitor::ReaderLoop() {
  // One Read per interface. Each is held by unique_ptr so its OVERLAPPED and buffer keep their
  // addresses while a read is pending, even when the vector grows.
  struct Read {
    std::shared_ptr<OpenInterface> device;
    ::OVERLAPPED overlapped{};
    std::vector<BYTE> buffer;
    bool busy = false;
  };
  // Waits for the cancelled read to finish before the Read can be freed or reused.
  auto cancel = [](Read& read) {
    if (!read.busy) return;
    ::DWORD ignored = 0;
    ::CancelIoEx(read.device->Handle(), &read.overlapped);
    ::GetOverlappedResult(read.device->Handle(), &read.overlapped, &ignored, TRUE);
    read.busy = false;
  };
  // A read that fails means the device went away: the interface is marked gone and the
  // collections are looked at again, which closes it (and opens the path anew if it is back).
  auto gone = [this](Read& read) {
    read.device->MarkGone();
    if (window_ != nullptr) ::PostMessageW(window_, kRescanMessage, 0, 0);
  };
  std::vector<std::unique_ptr<Read>> reads;
  // Starts at all ones so that the first pass rebuilds the set.
  std::uint64_t seen = ~std::uint64_t{0};

  for (;;) {
    // The interfaces that send input reports, each read once however many collections it has.
    std::vector<std::pair<std::shared_ptr<OpenInterface>, std::uint16_t>> watched;
    bool changed = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      if (generation_ != seen) {
        seen = generation_;
        changed = true;
        for (const auto& c : collections_) {
          // Interfaces that declare no input reports are never read.
          if (c->Info().inputLength == 0) continue;
          if (std::none_of(watched.begin(), watched.end(),
                           [&](const auto& w) { return w.first == c->Interface(); })) {
            watched.emplace_back(c->Interface(), c->Info().inputLength);
          }
        }
      }
    }
    if (changed) {
      // Forget interfaces that went; read from every new one.
      for (auto it = reads.begin(); it != reads.end();) {
        const bool stays = std::any_of(watched.begin(), watched.end(),
                                       [&](const auto& w) { return w.first == (*it)->device; });
        if (stays) {
          ++it;
          continue;
        }
        // A pending read is cancelled and finished before its event is closed and its Read freed.
        cancel(**it);
        ::CloseHandle((*it)->overlapped.hEvent);
        it = reads.erase(it);
      }
      for (const auto& [device, inputLength] : watched) {
        if (std::any_of(reads.begin(), reads.end(),
                        [&](const auto& r) { return r->device == device; })) {
          continue;
        }
        auto read = std::make_unique<Read>();
        read->device = device;
        read->buffer.resize(inputLength);
        read->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // When event creation fails, the interface is not read until the next change.
        if (read->overlapped.hEvent != nullptr) reads.push_back(std::move(read));
      }
    }

    std::vector<::HANDLE> events{wake_};
    std::vector<Read*> waiting;
    for (auto& read : reads) {
      // Interfaces marked gone get no new read; they stay in reads until a rescan removes them.
      if (!read->busy && !read->device->Gone()) {
        ::ResetEvent(read->overlapped.hEvent);
        const bool done =
            ::ReadFile(read->device->Handle(), read->buffer.data(),
                       static_cast<::DWORD>(read->buffer.size()), nullptr, &read->overlapped);
        if (done || ::GetLastError() == ERROR_IO_PENDING) {
          read->busy = true;  // a read done at once still signals its event
        } else {
          gone(*read);
        }
      }
      // Handles beyond the limit of WaitForMultipleObjects are left out of this wait.
      if (read->busy && events.size() < MAXIMUM_WAIT_OBJECTS) {
        events.push_back(read->overlapped.hEvent);
        waiting.push_back(read.get());
      }
    }

    const ::DWORD signalled = ::WaitForMultipleObjects(static_cast<::DWORD>(events.size()),
                                                       events.data(), FALSE, INFINITE);
    // A wake, and a failed wait, go back to the top, which checks stopping_ and generation_ again.
    // WAIT_FAILED lies above every valid index, so the second test catches it.
    if (signalled == WAIT_OBJECT_0 || signalled >= WAIT_OBJECT_0 + events.size()) continue;
    // Slot 0 holds wake_, so event k maps to waiting[k-1].
    Read& read = *waiting[signalled - WAIT_OBJECT_0 - 1];
    ::DWORD length = 0;
    // The event is already signalled, so there is no need to wait here.
    const bool ok = ::GetOverlappedResult(read.device->Handle(), &read.overlapped, &length, FALSE);
    read.busy = false;
    if (ok) {
      // A zero-length read delivers nothing; a new read is issued on the next pass.
      if (length > 0) Deliver(*read.device, read.buffer.data(), length);
    } else {
      gone(read);
    }
  }

  // After a stop, every pending read is cancelled and its event closed before the thread exits.
  for (auto& read : reads) {
    cancel(*read);
    ::CloseHandle(read->overlapped.hEvent);
  }
}

}  // namespace kx::hid_device
