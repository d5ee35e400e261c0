// The Windows API as a backend of the contract suites. The platform is installed once for the
// whole program (win32_test_support.cpp); a backend object per test holds its scratch folders.
// The tests run under Wine's null graphics driver, which keeps no picture of a window.
#include <algorithm>
#include <atomic>
#include <thread>

#include "contracts/contract_backend.h"
#include "platform/window.h"
#include "win32_test_support.h"

#include <windows.h>

// Taken outside our namespace, where HANDLE is the system's type.
static const ::HANDLE kNoSearch = INVALID_HANDLE_VALUE;

namespace kx::contracts {
namespace {

::HKEY ToSystem(HKEY key) {
  return reinterpret_cast<::HKEY>(key);
}

std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// Pages of virtual memory: the second only reserved at first, then committed read-only.
class VirtualPages final : public TwoPages {
 public:
  VirtualPages() {
    ::SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    size_ = system.dwPageSize;
    base_ = static_cast<unsigned char*>(
        ::VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE, PAGE_NOACCESS));
    if (base_ != nullptr && ::VirtualAlloc(base_, size_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      ::VirtualFree(base_, 0, MEM_RELEASE);
      base_ = nullptr;
    }
  }
  ~VirtualPages() override {
    if (base_ != nullptr) ::VirtualFree(base_, 0, MEM_RELEASE);
  }
  const unsigned char* Base() const override { return base_; }
  std::size_t PageSize() const override { return size_; }
  bool SetReadable(int page, bool readable) override {
    unsigned char* at = base_ + static_cast<std::size_t>(page) * size_;
    if (readable && ::VirtualAlloc(at, size_, MEM_COMMIT, PAGE_READONLY) == nullptr) return false;
    ::DWORD old = 0;
    return ::VirtualProtect(at, size_, readable ? PAGE_READONLY : PAGE_NOACCESS, &old) != FALSE;
  }

 private:
  std::size_t size_ = 0;
  unsigned char* base_ = nullptr;
};

class Win32Backend final : public ContractBackend {
 public:
  std::unique_ptr<TwoPages> AllocateTwoPages() override {
    auto pages = std::make_unique<VirtualPages>();
    return pages->Base() != nullptr ? std::move(pages) : nullptr;
  }

  bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) override {
    return win32::testing::PumpUntil(condition, timeoutMs);
  }

  std::size_t DispatchReady() override {
    std::size_t dispatched = 0;
    ::MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      Window::TranslateAndDispatch(
          Msg{reinterpret_cast<HWND>(m.hwnd), m.message, m.wParam, m.lParam});
      ++dispatched;
    }
    return dispatched;
  }

  // Another thread: its sends wait for this one to take them, so this one pumps meanwhile.
  void FromElsewhere(const std::function<void()>& action) override {
    std::atomic<bool> done = false;
    std::thread other([&] {
      action();
      done = true;
    });
    win32::testing::PumpUntil([&] { return done.load(); }, 10000);
    other.join();
  }

  bool BroadcastsStayInTheTest() const override { return false; }

  std::u16string ScratchFolder() override {
    folders_.push_back(std::make_unique<win32::testing::ScratchFolder>());
    return folders_.back()->Path();
  }

  std::vector<std::u16string> FolderEntries(std::u16string_view folder) override {
    std::vector<std::u16string> names;
    ::WIN32_FIND_DATAW found;
    ::HANDLE search = ::FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found);
    if (search == kNoSearch) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.emplace_back(name.begin(), name.end());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Wine shows neither: it renames over a read-only file (Windows refuses with
  // ERROR_ACCESS_DENIED), and a folder refuses writes only by its access control, which it
  // does not enforce.
  bool SetReadOnly(std::u16string_view, bool) override { return false; }

  std::u16string SkinFolder() override {
    const std::wstring folder = win32::testing::ProgramFolder() + L"skins";
    return std::u16string(folder.begin(), folder.end());
  }

  std::optional<StoredValue> ReadValue(HKEY root, std::u16string_view subKey,
                                       std::u16string_view name) override {
    ::HKEY key = nullptr;
    if (::RegOpenKeyExW(ToSystem(root), Wide(subKey).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    StoredValue value;
    ::DWORD type = 0;
    ::DWORD size = 0;
    const std::wstring valueName = Wide(name);
    bool ok =
        ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    value.data.resize(size);
    ok = ok && ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, value.data.data(),
                                  &size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    if (!ok) return std::nullopt;
    value.type = type;
    value.data.resize(size);
    return value;
  }

  bool KeyExists(HKEY root, std::u16string_view subKey) override {
    ::HKEY key = nullptr;
    if (::RegOpenKeyExW(ToSystem(root), Wide(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    ::RegCloseKey(key);
    return true;
  }

  void DeleteKeyTree(HKEY root, std::u16string_view subKey) override {
    const std::wstring name = Wide(subKey);
    ::RegDeleteTreeW(ToSystem(root), name.c_str());
    ::RegDeleteKeyW(ToSystem(root), name.c_str());
  }

  // A key's access control, which Wine does not enforce.
  bool DenyAccess(HKEY, std::u16string_view, DWORD) override { return false; }

  void FlushGraphics() override { ::GdiFlush(); }

  // The system's count of a process's objects is not kept by Wine.
  std::optional<GraphicsCounts> LiveGraphics() override { return std::nullopt; }

  bool RegionContains(HRGN region, POINT point) override {
    return ::PtInRegion(reinterpret_cast<::HRGN>(region), point.x, point.y) != FALSE;
  }

  std::vector<RECT> WindowRegion(HWND window) override {
    std::vector<RECT> rects;
    ::HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    if (::GetWindowRgn(reinterpret_cast<::HWND>(window), region) != ERROR) {
      const ::DWORD size = ::GetRegionData(region, 0, nullptr);
      std::vector<std::uint8_t> data(size);
      auto* header = reinterpret_cast<::RGNDATA*>(data.data());
      if (size != 0 && ::GetRegionData(region, size, header) == size) {
        const auto* r = reinterpret_cast<const ::RECT*>(header->Buffer);
        for (::DWORD i = 0; i < header->rdh.nCount; ++i)
          rects.push_back(RECT{r[i].left, r[i].top, r[i].right, r[i].bottom});
      }
    }
    ::DeleteObject(region);
    return rects;
  }

  // The null graphics driver keeps no picture of a window.
  std::optional<std::uint32_t> WindowPixel(HWND, POINT) override { return std::nullopt; }

 private:
  std::vector<std::unique_ptr<win32::testing::ScratchFolder>> folders_;
};

std::unique_ptr<ContractBackend> MakeWin32Backend() {
  return std::make_unique<Win32Backend>();
}

}  // namespace

KX_INSTANTIATE_CONTRACTS(Win32, (BackendParam{"WindowsApi", &MakeWin32Backend}));

}  // namespace kx::contracts
