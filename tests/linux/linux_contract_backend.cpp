// The Linux platform as a backend of the contract suites: a fresh platform for every test, on
// the system's clock, its files in a folder of the test's own under drive Z:, without a display
// or a session bus (the suites look at the agent's own windows, which live in the process).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "contracts/contract_backend.h"
#include "contracts/host_pages.h"
#include "platform/linux/linux_platform.h"
#include "platform/local/local_window_system.h"
#include "platform/platform.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_graphics.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"
#include "test_folders.h"

namespace kx::contracts {
namespace {

using linux_platform::WindowsPathOf;

class LinuxBackend final : public ContractBackend {
 public:
  std::unique_ptr<TwoPages> AllocateTwoPages() override { return HostPages::Allocate(); }

  // Real time: the window system waits for timers and for other threads' posts.
  bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      platform_.Windows().RunUntilIdle();
      if (condition && condition()) return true;
      if (std::chrono::steady_clock::now() >= end) return condition ? condition() : true;
      platform_.Windows().RunFor(1);
    }
  }

  std::size_t DispatchReady() override { return platform_.Windows().RunUntilIdle(); }

  // The agent's window system serves one process; another program's sends come as sent from
  // elsewhere, as the bus's stand-in windows are.
  void FromElsewhere(const std::function<void()>& action) override {
    const local::CreatingProcessScope other(platform_.Windows(), ::getpid() + 1);
    action();
  }

  bool BroadcastsStayInTheTest() const override { return true; }

  std::u16string ScratchFolder() override {
    const std::filesystem::path folder =
        root_.Path() / ("scratch" + std::to_string(++scratchFolders_));
    std::filesystem::create_directories(folder);
    return *WindowsPathOf(folder);
  }

  std::vector<std::u16string> FolderEntries(std::u16string_view folder) override {
    std::vector<std::u16string> names;
    const auto host = Files().HostPath(folder);
    if (!host) return names;
    for (const auto& entry : std::filesystem::directory_iterator(*host))
      names.push_back(FromUtf8(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
  }

  // A folder refuses writes by its mode, except to root, who is refused nothing. A file never
  // does: a rename replaces it whatever its mode.
  bool SetReadOnly(std::u16string_view path, bool readOnly) override {
    const auto host = Files().HostPath(path);
    std::error_code ec;
    if (!host || ::geteuid() == 0 || !std::filesystem::is_directory(*host, ec)) return false;
    using std::filesystem::perms;
    std::filesystem::permissions(
        *host, readOnly ? perms::owner_read | perms::owner_exec : perms::owner_all, ec);
    return !ec;
  }

  std::u16string SkinFolder() override { return *WindowsPathOf(KX_SHIPPED_SKINS); }

  std::optional<StoredValue> ReadValue(HKEY root, std::u16string_view subKey,
                                       std::u16string_view name) override {
    const auto value = Registry().GetValue(root, subKey, name);
    if (!value) return std::nullopt;
    return StoredValue{value->type, value->data};
  }
  bool KeyExists(HKEY root, std::u16string_view subKey) override {
    return Registry().KeyExists(root, subKey);
  }
  void DeleteKeyTree(HKEY root, std::u16string_view subKey) override {
    Registry().DeleteKeyTree(root, subKey);
  }
  bool DenyAccess(HKEY root, std::u16string_view subKey, DWORD access) override {
    Registry().DenyAccess(root, subKey, access);
    return true;
  }

  void FlushGraphics() override {}
  std::optional<GraphicsCounts> LiveGraphics() override {
    return GraphicsCounts{Graphics().ObjectCount(), Graphics().DcCount()};
  }
  bool RegionContains(HRGN region, POINT point) override {
    const auto shape = Graphics().Region(region);
    return shape && shape->Contains(point.x, point.y);
  }
  std::vector<RECT> WindowRegion(HWND window) override {
    const auto shape = Graphics().WindowRegion(window);
    return shape ? shape->Rects() : std::vector<RECT>{};
  }
  std::optional<std::uint32_t> WindowPixel(HWND window, POINT point) override {
    return Graphics().WindowSurface(window).At(point.x, point.y) & 0xFFFFFF;
  }

 private:
  // The services the platform takes from the host library, with their own controls.
  sim::SimFileSystem& Files() { return dynamic_cast<sim::SimFileSystem&>(os::Files()); }
  sim::SimRegistry& Registry() { return dynamic_cast<sim::SimRegistry&>(os::Registry()); }
  sim::SimGraphics& Graphics() { return dynamic_cast<sim::SimGraphics&>(os::Graphics()); }

  sim::TempFolder root_{"kx-linux-contract"};
  linux_platform::LinuxPlatform platform_{linux_test::TestFolders(root_.Path())};
  int scratchFolders_ = 0;
};

std::unique_ptr<ContractBackend> MakeLinuxBackend() {
  return std::make_unique<LinuxBackend>();
}

}  // namespace

KX_INSTANTIATE_CONTRACTS(Linux, (BackendParam{"LinuxDesktop", &MakeLinuxBackend}));

}  // namespace kx::contracts
