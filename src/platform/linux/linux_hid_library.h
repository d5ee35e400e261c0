// The HID library on Linux, over the system's HID nodes (hidraw, through HidNodeSource): one
// collection per top-level collection that the filter selects, whether the keyboard shows its
// collections as one node each or as one node holding all of them. Each report goes through the
// collection that declares its id: a write as an output report when it is declared so, else as
// a feature report, zero-padded to the declared length (a longer one is refused); a read as a
// feature report, else as an input report asked for.
//
// Arrival and removal are delivered as the Windows library delivers them: sent to the watching
// window on the user-interface thread, all the collections of one change together (after a
// short settling time, waiting while the keyboard is only partly there), so all are in the
// agent's list before it handles the first WM_DEVICE_PLUG they cause. Input reports reach the
// callback on each node's reading thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/hid_library.h"
#include "platform/linux/hid_node.h"
#include "platform/linux/hid_nodes.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace kx::linux_platform {

class LinuxHidLibrary final : public HidLibrary {
 public:
  // After a change the rescan waits this long for further changes, and while fewer
  // collections than the filter names are present, looks again this often up to the limit.
  static constexpr UINT kSettleMs = 200;
  static constexpr UINT kSettleRetryMs = 100;
  static constexpr std::uint64_t kSettleLimitMs = 2000;

  LinuxHidLibrary(WindowSystem& windows, Clock& clock, HidNodeSource& nodes, HidNodeWatch& watch);
  ~LinuxHidLibrary() override;
  LinuxHidLibrary(const LinuxHidLibrary&) = delete;
  LinuxHidLibrary& operator=(const LinuxHidLibrary&) = delete;

  void SetDeviceFilter(const DEVICE_FILTER* filter) override;
  void SetReportCallback(ReportCallback callback) override;
  BOOL StartMonitor(HWND window, UINT message) override;
  void StopMonitor() override;
  BOOL WriteReport(DWORD deviceId, const BYTE* buffer, DWORD length) override;
  BOOL ReadReport(DWORD deviceId, BYTE* buffer, DWORD length) override;

  // The library's own window: a change seen by the watch, a node that went, the settle timer.
  void OnChange();
  void OnSettleTimer();

 private:
  struct Collection {
    std::shared_ptr<OpenNode> node;
    TopLevelCollection top;
    WORD deviceId = 0;
  };
  // A selected top-level collection of a node present now.
  struct Present {
    const HidNodeInfo* node;
    const TopLevelCollection* top;
  };
  class MonitorWindow;

  std::vector<Present> Selected(const std::vector<HidNodeInfo>& nodes) const;
  // Compares what is present with what is watched: MONITORCLOSE for every collection that left
  // (or whose node went away, though its path may be back), then MONITOROPEN for every one
  // that arrived, all sent before this returns.
  void Rescan();
  void ScheduleRescan();
  void Notify(const Collection& collection, DWORD event);
  WORD IdFor(const HidNodeInfo& node, const TopLevelCollection& top);
  std::shared_ptr<Collection> FindById(DWORD deviceId) const;
  void StartReader(const std::shared_ptr<OpenNode>& node);
  void Deliver(const OpenNode& node, const BYTE* report, DWORD length);
  void LookAgainIfGone(const OpenNode& node);

  WindowSystem& windows_;
  Clock& clock_;
  HidNodeSource& nodes_;
  HidNodeWatch& watch_;

  // The user-interface thread's: the filter, the watching window and message, the ids.
  DEVICE_FILTER filter_{};
  DEVICE_FILTER watchedFilter_{};
  HWND target_ = nullptr;
  UINT targetMessage_ = 0;
  std::unique_ptr<MonitorWindow> window_;
  std::uint64_t settleStartMs_ = 0;
  bool settling_ = false;
  std::map<std::tuple<std::string, std::uint16_t, std::uint16_t>, WORD> ids_;
  WORD nextId_ = 1;

  mutable std::mutex mutex_;  // guards collections_
  std::vector<std::shared_ptr<Collection>> collections_;

  std::mutex callbackMutex_;  // held while the callback runs
  ReportCallback callback_ = nullptr;
};

}  // namespace kx::linux_platform
