// The contracts every backend of the platform keeps, written once and run on each backend: the
// simulated desktop in the native suite, the Windows API under Wine. A backend gives the suites
// its platform for one test and the few things the service interfaces themselves do not: a
// message pump, a folder to work in, a way to act as another program, and a look at the
// registry, files and drawings from outside. Where a backend cannot show something, its answer
// says so and the contract skips that part with the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/registry.h"
#include "platform/types.h"

namespace kx::contracts {

// A registry value as stored: its type and bytes.
struct StoredValue {
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

// Bitmaps and regions alive, and device contexts, where a backend counts them.
struct GraphicsCounts {
  std::size_t objects = 0;
  std::size_t dcs = 0;
  friend bool operator==(const GraphicsCounts&, const GraphicsCounts&) = default;
};

// Two pages of this process's memory whose readability a test sets: the first readable and
// the second not when made; released with the object.
class TwoPages {
 public:
  virtual ~TwoPages() = default;
  virtual const unsigned char* Base() const = 0;
  virtual std::size_t PageSize() const = 0;
  // False where the system refused.
  virtual bool SetReadable(int page, bool readable) = 0;
};

class ContractBackend {
 public:
  virtual ~ContractBackend() = default;

  // --- Processes ---

  virtual std::unique_ptr<TwoPages> AllocateTwoPages() = 0;

  // --- Messages ---

  // Dispatches messages through the framework's pre-translation until the condition holds or
  // the time is up (virtual time where the backend has it); gives the condition's last answer.
  // A null condition pumps for the whole span.
  virtual bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) = 0;
  void PumpFor(int ms) { PumpUntil(nullptr, ms); }
  // Dispatches every message that is ready now (posted, paint, a timer due), never waiting or
  // moving time on; gives how many.
  virtual std::size_t DispatchReady() = 0;
  // Runs the action as another program would, so that its sends arrive as sent from elsewhere;
  // returns once it is done, this thread's windows answering meanwhile.
  virtual void FromElsewhere(const std::function<void()>& action) = 0;
  // Whether a broadcast reaches only this test's windows; false where every program on the
  // desktop gets it (a test must not broadcast what would close or confuse them).
  virtual bool BroadcastsStayInTheTest() const = 0;

  // --- Files ---

  // A fresh empty folder for this test, as a Windows path without a trailing backslash.
  virtual std::u16string ScratchFolder() = 0;
  // The names in a folder, as stored (without "." and "..").
  virtual std::vector<std::u16string> FolderEntries(std::u16string_view folder) = 0;
  // Makes a file or folder refuse writes (ERROR_ACCESS_DENIED) or accept them again; false
  // where the backend cannot.
  virtual bool SetReadOnly(std::u16string_view path, bool readOnly) = 0;
  // The folder the agent's skins lie in ("<folder>\\updatebar_n.jpg").
  virtual std::u16string SkinFolder() = 0;

  // --- Registry ---

  virtual std::optional<StoredValue> ReadValue(HKEY root, std::u16string_view subKey,
                                               std::u16string_view name) = 0;
  virtual bool KeyExists(HKEY root, std::u16string_view subKey) = 0;
  virtual void DeleteKeyTree(HKEY root, std::u16string_view subKey) = 0;
  // Refuses opening the key with any of these rights, and creating it; false where the backend
  // cannot.
  virtual bool DenyAccess(HKEY root, std::u16string_view subKey, DWORD access) = 0;

  // --- Graphics ---

  // Makes drawing done so far visible in the pixels of device-independent sections.
  virtual void FlushGraphics() = 0;
  // Bitmaps, regions and device contexts alive; nothing where the backend does not count them.
  virtual std::optional<GraphicsCounts> LiveGraphics() = 0;
  // Whether the region holds the point.
  virtual bool RegionContains(HRGN region, POINT point) = 0;
  // The rectangles of a window's region (window coordinates); empty when it has none.
  virtual std::vector<RECT> WindowRegion(HWND window) = 0;
  // What a person sees at a point of a window's client area (0xRRGGBB); nothing where the
  // backend keeps no picture of its windows.
  virtual std::optional<std::uint32_t> WindowPixel(HWND window, POINT point) = 0;
};

// A backend as a parameter of the suites: its name and how to make it for one test.
struct BackendParam {
  const char* name;
  std::unique_ptr<ContractBackend> (*make)();
};

inline void PrintTo(const BackendParam& param, std::ostream* out) {
  *out << param.name;
}

// The fixture of every contract suite: a fresh backend for each test.
class ContractTest : public ::testing::TestWithParam<BackendParam> {
 protected:
  void SetUp() override { backend_ = GetParam().make(); }
  void TearDown() override { backend_.reset(); }
  ContractBackend& Backend() { return *backend_; }

 private:
  std::unique_ptr<ContractBackend> backend_;
};

class WindowSystemContract : public ContractTest {};
class FilesContract : public ContractTest {};
// Works in a key of its own below the current user, gone before and after each test.
class RegistryContract : public ContractTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
class GraphicsContract : public ContractTest {};
class ProcessesContract : public ContractTest {};

inline std::string BackendName(const ::testing::TestParamInfo<BackendParam>& info) {
  return info.param.name;
}

}  // namespace kx::contracts

// Runs every contract suite on one backend: KX_INSTANTIATE_CONTRACTS(Sim, param).
#define KX_INSTANTIATE_CONTRACTS(prefix, param)                                    \
  INSTANTIATE_TEST_SUITE_P(prefix, WindowSystemContract, ::testing::Values(param), \
                           ::kx::contracts::BackendName);                          \
  INSTANTIATE_TEST_SUITE_P(prefix, FilesContract, ::testing::Values(param),        \
                           ::kx::contracts::BackendName);                          \
  INSTANTIATE_TEST_SUITE_P(prefix, RegistryContract, ::testing::Values(param),     \
                           ::kx::contracts::BackendName);                          \
  INSTANTIATE_TEST_SUITE_P(prefix, GraphicsContract, ::testing::Values(param),     \
                           ::kx::contracts::BackendName);                          \
  INSTANTIATE_TEST_SUITE_P(prefix, ProcessesContract, ::testing::Values(param),    \
                           ::kx::contracts::BackendName)
