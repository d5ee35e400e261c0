// The substitute HidDevice.dll of the Wine tests. It plays a Kestrix keyboard behind the six
// functions the agent takes by ordinal: five vendor collections (usages 1-5, page 0xFF00),
// the keyboard's firmware answering what the agent writes, input reports from a thread of
// its own, and a log of every transfer with its time, so the tests see the real wire and the
// real pauses.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "keyboard_model/keyboard_firmware.h"
#include "keyboard_model/keyboard_records.h"
#include "platform/hid_library.h"
#include "test_keyboard_control.h"

#include <windows.h>

namespace kx::test_keyboard {
namespace {

// Who the keyboard is, as its firmware model says.
constexpr DWORD kVendorId = keyboard::kVendorId;
constexpr DWORD kProductId = keyboard::kProductId;
constexpr WORD kUsagePage = keyboard::kUsagePage;
constexpr WORD kFirstUsage = keyboard::kFirstUsage;
constexpr WORD kLastUsage = keyboard::kLastUsage;

std::wstring BesideLibrary(const char16_t* name);

// The keyboard's whole state behind the six exports: the agent's calls, the test's control
// messages and the report thread all meet here, guarded by three mutexes that are never held in a
// chain except callbackMutex_ before mutex_ in Stop.
class Keyboard {
 public:
  // Never destroyed: its report thread may still run when the process ends.
  static Keyboard& Instance() {
    // The first call of any export builds it, and with it empties the transfer log and starts the
    // clock for its times.
    static Keyboard* keyboard = new Keyboard;
    return *keyboard;
  }

  void SetFilter(const DEVICE_FILTER* filter) {
    std::lock_guard lock(mutex_);
    // A null filter leaves a default filter; it only takes effect at the next Start, which copies
    // it into watched_.
    filter_ = filter != nullptr ? *filter : DEVICE_FILTER{};
  }

  void SetCallback(ReportCallback callback) {
    std::lock_guard lock(callbackMutex_);
    callback_ = callback;
  }

  // The control window is created on the calling thread, so the test's control messages are
  // handled on the thread that started watching.
  BOOL Start(::HWND window, UINT message) {
    if (!::IsWindow(window)) return FALSE;
    EnsureControlWindow();
    {
      std::lock_guard lock(mutex_);
      monitoring_ = true;
      target_ = window;
      message_ = message;
      watched_ = filter_;
    }
    Announce(MONITOROPEN, present_);  // every collection present now
    return TRUE;
  }

  // Taking callbackMutex_ first makes Stop wait for a callback in progress; afterwards
  // WatchedLocked is false and the report thread delivers nothing more.
  void Stop() {
    std::lock_guard callbackLock(callbackMutex_);
    std::lock_guard lock(mutex_);
    monitoring_ = false;
    target_ = nullptr;
  }

  // Only accepted bytes reach the firmware, but every attempt, refused ones too, is logged with
  // its ok flag; device id 0x103 means usage 3.
  BOOL Write(DWORD deviceId, const BYTE* buffer, DWORD length) {
    std::lock_guard lock(mutex_);
    const WORD usage = UsageOf(deviceId);
    const bool ok = buffer != nullptr && length > 0 && usage != 0 && WatchedLocked(usage) &&
                    present_[usage - kFirstUsage] &&
                    keyboard::KeyboardFirmware::Accepts(usage, buffer[0]);
    if (ok) firmware_.Receive(usage, std::span<const BYTE>(buffer, length));
    LogLocked('W', deviceId, usage, ok, buffer, buffer != nullptr ? length : 0);
    return ok ? TRUE : FALSE;
  }

  // The logged bytes are the buffer as it stands after the firmware's answer, or as given when
  // refused.
  BOOL Read(DWORD deviceId, BYTE* buffer, DWORD length) {
    std::lock_guard lock(mutex_);
    const WORD usage = UsageOf(deviceId);
    const bool ok = buffer != nullptr && length > 0 && usage != 0 && WatchedLocked(usage) &&
                    present_[usage - kFirstUsage] &&
                    firmware_.Answer(usage, std::span<BYTE>(buffer, length));
    LogLocked('R', deviceId, usage, ok, buffer, buffer != nullptr ? length : 0);
    return ok ? TRUE : FALSE;
  }

  ::LRESULT Control(::HWND hwnd, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    switch (message) {
      case kPlug:
        SetPresence(true);
        return 1;
      case kUnplug:
        SetPresence(false);
        return 1;
      case kSelectMode: {
        const BYTE mode = static_cast<BYTE>(wParam);
        {
          std::lock_guard lock(mutex_);
          firmware_.Memory().mode = mode;
        }
        // Mode 0 is reported as 6: kSelectMode with wParam 3 queues 0D 03 03 and five zeros,
        // wParam 0 queues 0D 03 06.
        QueueReport({0x0D, 0x03, static_cast<BYTE>(mode == 0 ? 6 : mode), 0, 0, 0, 0, 0, 0});
        return 1;
      }
      case kSetFirmware: {
        std::lock_guard lock(mutex_);
        firmware_.Memory().firmwareMajor = static_cast<BYTE>(wParam);
        firmware_.Memory().firmwareMinor = static_cast<BYTE>(lParam);
        return 1;
      }
      case kGetMode: {
        std::lock_guard lock(mutex_);
        return firmware_.Memory().mode;
      }
      case kDumpMemory:
        DumpMemory();
        return 1;
      case kPostNotifications:
        postNotifications_ = wParam != 0;
        return 1;
      case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const ::COPYDATASTRUCT*>(lParam);
        // Any other id, or no bytes, is answered with 0 and queues nothing.
        if (data == nullptr || data->dwData != kInputReportCopyId || data->lpData == nullptr) {
          return 0;
        }
        const auto* bytes = static_cast<const BYTE*>(data->lpData);
        QueueReport(std::vector<BYTE>(bytes, bytes + data->cbData));
        return 1;
      }
      default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }

 private:
  Keyboard() : start_(::GetTickCount64()) {
    // A fresh log for each process that loads the library.
    if (FILE* log = _wfopen(BesideLibrary(kTransferLog).c_str(), L"wb")) std::fclose(log);
    present_.fill(false);
  }

  static WORD UsageOf(DWORD deviceId) {
    // Unsigned: an id below 0x100 wraps to a large number and gives 0, which marks no collection;
    // 0x100 + kFirstUsage through 0x100 + kLastUsage map to their usage.
    const DWORD usage = deviceId - 0x100;
    return usage >= kFirstUsage && usage <= kLastUsage ? static_cast<WORD>(usage) : 0;
  }

  bool WatchedLocked(WORD usage) const {
    // A collection is watched only while monitoring and only when the filter from Start selects
    // it.
    return monitoring_ && kx::FilterSelects(watched_, kVendorId, kProductId, usage, kUsagePage);
  }

  void EnsureControlWindow();

  // Sends the notifications one after the other on this (the agent's) thread, so all of them
  // are handled before the first message they cause.
  void Announce(DWORD event, const std::array<bool, kLastUsage>& which) {
    ::HWND target = nullptr;
    UINT message = 0;
    std::vector<_DEVICE_STATE> states;
    {
      std::lock_guard lock(mutex_);
      target = target_;
      message = message_;
      // The records are built under the lock, but sent after it is released, because the agent's
      // handler may call Write or Read, which take mutex_ again.
      for (WORD usage = kFirstUsage; usage <= kLastUsage; ++usage) {
        if (!which[usage - kFirstUsage] || !WatchedLocked(usage)) continue;
        _DEVICE_STATE state{};
        state.event = event;
        state.dwDeviceID = DeviceIdOf(usage);
        state.usage = usage;
        state.usagePage = kUsagePage;
        states.push_back(state);
      }
    }
    for (_DEVICE_STATE& state : states) {
      // With no target, because Stop ran or Start never did, nothing is sent or posted.
      if (target == nullptr) continue;
      if (postNotifications_) {
        // A posted record lives as long as the library.
        const _DEVICE_STATE& kept = postedRecords_.emplace_back(state);
        ::PostMessageW(target, message, 1, reinterpret_cast<::LPARAM>(&kept));
      } else {
        ::SendMessageW(target, message, 1, reinterpret_cast<::LPARAM>(&state));
      }
    }
  }

  void SetPresence(bool present) {
    // Only collections whose presence flips are announced, so a second kPlug in a row sends
    // nothing.
    std::array<bool, kLastUsage> changed{};
    {
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < present_.size(); ++i) {
        changed[i] = present_[i] != present;
        present_[i] = present;
      }
    }
    Announce(present ? MONITOROPEN : MONITORCLOSE, changed);
  }

  void QueueReport(std::vector<BYTE> report) {
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(report));
      // The report thread starts with the first queued report and then waits on queued_ for good.
      if (!thread_.joinable()) thread_ = std::thread([this] { ReportLoop(); });
    }
    queued_.notify_all();
  }

  // The keyboard's own thread: reports reach the callback from here, never from the agent's.
  void ReportLoop() {
    for (;;) {
      std::vector<BYTE> report;
      {
        std::unique_lock lock(queueMutex_);
        queued_.wait(lock, [this] { return !queue_.empty(); });
        report = std::move(queue_.front());
        queue_.pop_front();
      }
      bool deliver = false;
      {
        std::lock_guard lock(mutex_);
        // Every report comes from collection 1; when it is absent or not watched the report is
        // already dequeued and is dropped.
        deliver = present_[0] && WatchedLocked(kFirstUsage);
      }
      // The callback runs with callbackMutex_ held, so SetCallback and Stop wait until it returns.
      std::lock_guard callbackLock(callbackMutex_);
      if (deliver && callback_ != nullptr) {
        callback_(DeviceIdOf(kFirstUsage), report.data(), static_cast<DWORD>(report.size()));
      }
    }
  }

  void LogLocked(char kind, DWORD deviceId, WORD usage, bool ok, const BYTE* bytes, DWORD length) {
    // Opened and closed for each line, so a test reading the file while the agent runs sees every
    // transfer logged so far.
    FILE* log = _wfopen(BesideLibrary(kTransferLog).c_str(), L"ab");
    if (log == nullptr) return;
    keyboard::TransferLine line;
    line.kind = kind;
    // Milliseconds since the first call to the library.
    line.ms = ::GetTickCount64() - start_;
    line.deviceId = deviceId;
    line.usage = usage;
    line.ok = ok;
    line.bytes = keyboard::HexOf(bytes, length);
    std::fprintf(log, "%s\n", keyboard::FormatTransfer(line).c_str());
    std::fclose(log);
  }

  void DumpMemory() {
    std::lock_guard lock(mutex_);
    // Each dump overwrites the previous one.
    FILE* out = _wfopen(BesideLibrary(kMemoryLog).c_str(), L"wb");
    if (out == nullptr) return;
    std::fputs(keyboard::FormatMemory(firmware_.Memory()).c_str(), out);
    std::fclose(out);
  }

  std::mutex mutex_;  // the keyboard's state
  keyboard::KeyboardFirmware firmware_;
  // Indexed by usage - kFirstUsage.
  std::array<bool, kLastUsage> present_{};
  // Set from the control window, on the agent's thread, like the notifications themselves.
  bool postNotifications_ = false;
  // A deque keeps its elements in place as it grows, so the addresses posted in earlier
  // notifications stay valid.
  std::deque<_DEVICE_STATE> postedRecords_;
  DEVICE_FILTER filter_{};
  // The filter as it was at Start; the one filter_ holds later matters only at the next Start.
  DEVICE_FILTER watched_{};
  bool monitoring_ = false;
  ::HWND target_ = nullptr;
  UINT message_ = 0;
  ::HWND control_ = nullptr;
  ULONGLONG start_ = 0;

  std::mutex callbackMutex_;
  ReportCallback callback_ = nullptr;

  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<std::vector<BYTE>> queue_;
  std::thread thread_;
};

::HMODULE ThisLibrary() {
  ::HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&ThisLibrary), &module);
  return module;
}

// The folder of this library, not of the program that loaded it, followed by the name widened one
// character at a time.
std::wstring BesideLibrary(const char16_t* name) {
  wchar_t path[MAX_PATH] = {};
  const ::DWORD length = ::GetModuleFileNameW(ThisLibrary(), path, MAX_PATH);
  std::wstring result(path, length);
  // Without any backslash find_last_of gives npos, npos + 1 wraps to 0, and only the name remains.
  result.erase(result.find_last_of(L'\\') + 1);
  for (const char16_t* p = name; *p != 0; ++p)
    result.push_back(static_cast<wchar_t>(*p));
  return result;
}

::LRESULT CALLBACK ControlProc(::HWND hwnd, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  // Every message of the control window, those of its creation included, goes to the one keyboard.
  return Keyboard::Instance().Control(hwnd, message, wParam, lParam);
}

void Keyboard::EnsureControlWindow() {
  // A control window that still exists is reused; one destroyed is made again.
  if (control_ != nullptr && ::IsWindow(control_)) return;
  ::WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &ControlProc;
  windowClass.hInstance = ThisLibrary();
  windowClass.lpszClassName = L"KestrixTestKeyboard";
  ::RegisterClassExW(&windowClass);
  const std::wstring title(kControlTitle,
                           kControlTitle + std::char_traits<char16_t>::length(kControlTitle));
  // A hidden 1 by 1 tool-window popup, never shown, that a test finds by its title.
  control_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"KestrixTestKeyboard", title.c_str(), WS_POPUP, 0,
                               0, 1, 1, nullptr, nullptr, ThisLibrary(), nullptr);
}

}  // namespace
}  // namespace kx::test_keyboard

using kx::test_keyboard::Keyboard;

extern "C" {

// Each export forwards to the single keyboard and ignores its last DWORD argument.
void HidSetDeviceFilter(const kx::DEVICE_FILTER* filter, kx::DWORD) {
  Keyboard::Instance().SetFilter(filter);
}
void HidSetReportCallback(kx::ReportCallback callback, kx::DWORD) {
  Keyboard::Instance().SetCallback(callback);
}
kx::BOOL HidStartMonitor(kx::HWND window, kx::UINT message, kx::DWORD) {
  return Keyboard::Instance().Start(reinterpret_cast<::HWND>(window), message);
}
void HidStopMonitor(kx::DWORD) {
  Keyboard::Instance().Stop();
}
kx::BOOL HidWriteReport(kx::DWORD deviceId, const kx::BYTE* buffer, kx::DWORD length, kx::DWORD) {
  return Keyboard::Instance().Write(deviceId, buffer, length);
}
kx::BOOL HidReadReport(kx::DWORD deviceId, kx::BYTE* buffer, kx::DWORD length, kx::DWORD) {
  return Keyboard::Instance().Read(deviceId, buffer, length);
}

}  // extern "C"
