// The simulated desktop as a backend of the contract suites: a fresh desktop for every test, on
// virtual time, with the agent's shipped skins mounted beside its program.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "contracts/contract_backend.h"
#include "contracts/host_pages.h"
#include "platform/local/local_window_system.h"
#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"

namespace kx::contracts {
namespace {

constexpr char16_t kSkinFolder[] = u"C:\\Program Files\\Program\\skins";

class SimBackend final : public ContractBackend {
 public:
  std::unique_ptr<TwoPages> AllocateTwoPages() override { return HostPages::Allocate(); }

  SimBackend() { desktop_.Files().Mount(kSkinFolder, KX_SHIPPED_SKINS); }

  // Virtual time passes a millisecond at a time, timers firing as they fall due; once the span
  // is used up, a condition still waiting may yet be met by other threads' posts, for as long
  // again in real time.
  bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) override {
    local::LocalWindowSystem& windows = desktop_.Windows();
    const std::uint64_t end = desktop_.Clock().NowMs() + static_cast<std::uint64_t>(timeoutMs);
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      windows.RunUntilIdle();
      if (condition && condition()) return true;
      if (desktop_.Clock().NowMs() < end) {
        windows.RunFor(1);
      } else if (condition && std::chrono::steady_clock::now() < realEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        return condition ? condition() : true;
      }
    }
  }

  std::size_t DispatchReady() override { return desktop_.RunUntilIdle(); }

  // Every program of the desktop runs on this thread: another one's sends reach our windows as
  // sent from elsewhere.
  void FromElsewhere(const std::function<void()>& action) override {
    const local::CreatingProcessScope other(desktop_.Windows(),
                                            desktop_.Processes().StartProcess(u"other.exe"));
    action();
  }

  bool BroadcastsStayInTheTest() const override { return true; }

  std::u16string ScratchFolder() override {
    std::u16string folder = u"C:\\Scratch" + FromUtf8(std::to_string(++scratchFolders_));
    desktop_.Files().MakeDirectory(folder);
    return folder;
  }

  std::vector<std::u16string> FolderEntries(std::u16string_view folder) override {
    std::vector<std::u16string> names;
    const auto host = desktop_.Files().HostPath(folder);
    if (!host) return names;
    for (const auto& entry : std::filesystem::directory_iterator(*host))
      names.push_back(FromUtf8(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
  }

  bool SetReadOnly(std::u16string_view path, bool readOnly) override {
    desktop_.Files().SetReadOnly(path, readOnly);
    return true;
  }

  std::u16string SkinFolder() override { return kSkinFolder; }

  std::optional<StoredValue> ReadValue(HKEY root, std::u16string_view subKey,
                                       std::u16string_view name) override {
    const auto value = desktop_.Registry().GetValue(root, subKey, name);
    if (!value) return std::nullopt;
    return StoredValue{value->type, value->data};
  }

  bool KeyExists(HKEY root, std::u16string_view subKey) override {
    return desktop_.Registry().KeyExists(root, subKey);
  }

  void DeleteKeyTree(HKEY root, std::u16string_view subKey) override {
    desktop_.Registry().DeleteKeyTree(root, subKey);
  }

  bool DenyAccess(HKEY root, std::u16string_view subKey, DWORD access) override {
    desktop_.Registry().DenyAccess(root, subKey, access);
    return true;
  }

  void FlushGraphics() override {}

  std::optional<GraphicsCounts> LiveGraphics() override {
    return GraphicsCounts{desktop_.Graphics().ObjectCount(), desktop_.Graphics().DcCount()};
  }

  bool RegionContains(HRGN region, POINT point) override {
    const auto shape = desktop_.Graphics().Region(region);
    return shape && shape->Contains(point.x, point.y);
  }

  std::vector<RECT> WindowRegion(HWND window) override {
    const auto shape = desktop_.Graphics().WindowRegion(window);
    return shape ? shape->Rects() : std::vector<RECT>{};
  }

  std::optional<std::uint32_t> WindowPixel(HWND window, POINT point) override {
    return desktop_.Graphics().WindowSurface(window).At(point.x, point.y) & 0xFFFFFF;
  }

 private:
  sim::TempFolder folder_;
  sim::Desktop desktop_{sim::DesktopOptions{folder_.Path()}};
  int scratchFolders_ = 0;
};

std::unique_ptr<ContractBackend> MakeSimBackend() {
  return std::make_unique<SimBackend>();
}

}  // namespace

KX_INSTANTIATE_CONTRACTS(Sim, (BackendParam{"SimulatedDesktop", &MakeSimBackend}));

}  // namespace kx::contracts
