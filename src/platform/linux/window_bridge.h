// Other programs' windows in the agent's window system. A bus client that claims a title gets a
// stand-in window of that title (a claim of "Kestrix" also an inner window "Kestrix"), made and
// removed on the user-interface thread: when the agent next looks for a window, or when the
// bridge's own window takes the news, whichever comes first. Every message the agent posts to a
// stand-in (or sends it, WM_COPYDATA aside) becomes the Message signal to its holder; a
// broadcast becomes one Message signal with title "*" to every client; WM_COPYDATA to a
// stand-in is the CopyData call on the holder's connection. Posts and broadcasts from the bus
// reach the agent's windows as another program's PostMessageW.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/agent_bus.h"
#include "platform/linux/window_claims.h"
#include "platform/local/local_window_system.h"

namespace kx::linux_platform {

class WindowBridge final : public AgentBusHandler {
 public:
  // Made on the user-interface thread, which it takes as its own.
  explicit WindowBridge(local::LocalWindowSystem& windows);
  ~WindowBridge() override;
  WindowBridge(const WindowBridge&) = delete;
  WindowBridge& operator=(const WindowBridge&) = delete;

  // Where signals and calls go; null: nowhere (no session bus).
  void SetBus(AgentBus* bus);

  // --- AgentBusHandler (the bus thread) ---
  bool OnClaimWindow(const std::string& title, const std::string& sender) override;
  void OnReleaseWindow(const std::string& title, const std::string& sender) override;
  void OnClientGone(const std::string& uniqueName) override;
  bool OnPost(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
  void OnBroadcast(std::uint64_t wParam, std::int64_t lParam) override;

  // --- The user-interface thread ---
  // Makes and removes stand-ins to match the claims.
  void FollowClaims();
  // Whether a window stands in for another program's.
  bool IsStandIn(HWND window) const;
  // A message a stand-in received by a send.
  LRESULT SentToStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  class StandIn;
  class NewsWindow;
  struct Route {
    std::string title;  // as the Message signal names it
    std::string holder;
  };

  void OnPosted(const Msg& posted);
  std::optional<Route> RouteOf(HWND window) const;

  local::LocalWindowSystem& windows_;
  const std::thread::id uiThread_;
  WindowClaims claims_;
  std::unique_ptr<NewsWindow> news_;
  bool following_ = false;  // FollowClaims is running (it is not re-entered)

  mutable std::mutex mutex_;  // guards bus_ and routes_
  AgentBus* bus_ = nullptr;
  std::map<HWND, Route> routes_;
  // The stand-ins by claimed title (user-interface thread only).
  std::map<std::string, std::vector<std::unique_ptr<StandIn>>> standIns_;
};

}  // namespace kx::linux_platform
