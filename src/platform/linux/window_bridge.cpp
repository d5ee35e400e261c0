#include "platform/linux/window_bridge.h"

#include "platform/linux/bus_protocol.h"
#include "platform/messages.h"
#include "platform/text_util.h"
#include "platform/window.h"
#include "protocol/messages.h"

namespace kx::linux_platform {

namespace {

// A message number in the application range, used only to wake the news window.
constexpr UINT kClaimsChanged = WM_APP + 1;

std::u16string Wide(const std::string& text) {
  return FromUtf8(text);
}

}  // namespace

// The stand-in of another program's window: it never goes by a message (a posted WM_CLOSE or
// WM_DESTROY is only passed on), only when its holder lets it go.
class WindowBridge::StandIn final : public Window {
 public:
  explicit StandIn(WindowBridge& bridge) : bridge_(bridge) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Nonzero lets creation go on; the lifecycle messages after it are answered without reaching
    // the bus.
    if (message == WM_NCCREATE) return 1;
    if (message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY) return 0;
    // Posts were passed on as they were made; only sends are left to pass on here.
    if (!bridge_.windows_.HandlingSentMessage()) return 0;
    return bridge_.SentToStandIn(Handle(), message, wParam, lParam);
  }

 private:
  WindowBridge& bridge_;
};

// The bridge's hidden window: the bus thread tells it the claims changed.
class WindowBridge::NewsWindow final : public Window {
 public:
  explicit NewsWindow(WindowBridge& bridge) : bridge_(bridge) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kClaimsChanged) {
      bridge_.FollowClaims();
      return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
  }

 private:
  WindowBridge& bridge_;
};

WindowBridge::WindowBridge(local::LocalWindowSystem& windows)
    : windows_(windows), uiThread_(std::this_thread::get_id()) {
  // The agent's own title is handed to Refuse before any client can claim it.
  claims_.Refuse(ToUtf8(protocol::kAgentTitle));
  news_ = std::make_unique<NewsWindow>(*this);
  WindowSpec spec;
  spec.style = WS_POPUP;
  spec.rect = RECT{0, 0, 1, 1};
  news_->CreateWindowObject(spec);
  windows_.SetPostObserver(
      [this](const Msg& posted, const std::vector<HWND>&) { OnPosted(posted); });
  windows_.SetBeforeFind([this] {
    if (std::this_thread::get_id() == uiThread_) FollowClaims();
  });
}

WindowBridge::~WindowBridge() {
  windows_.SetBeforeFind(nullptr);
  windows_.SetPostObserver(nullptr);
  {
    std::lock_guard lock(mutex_);
    routes_.clear();
  }
  standIns_.clear();
  news_.reset();
}

void WindowBridge::SetBus(AgentBus* bus) {
  std::lock_guard lock(mutex_);
  bus_ = bus;
}

bool WindowBridge::OnClaimWindow(const std::string& title, const std::string& sender) {
  if (!claims_.Claim(title, sender)) return false;
  windows_.Post(news_->Handle(), kClaimsChanged, 0, 0);
  return true;
}

void WindowBridge::OnReleaseWindow(const std::string& title, const std::string& sender) {
  claims_.Release(title, sender);
  windows_.Post(news_->Handle(), kClaimsChanged, 0, 0);
}

void WindowBridge::OnClientGone(const std::string& uniqueName) {
  claims_.ReleaseAll(uniqueName);
  windows_.Post(news_->Handle(), kClaimsChanged, 0, 0);
}

bool WindowBridge::OnPost(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  // Like another program's PostMessageW to "Kestrix_Hid"; the system's rules refuse pointers.
  const HWND agent = windows_.Find(u"", protocol::kAgentTitle);
  return agent != nullptr &&
         windows_.Post(agent, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

void WindowBridge::OnBroadcast(std::uint64_t wParam, std::int64_t lParam) {
  const UINT sync = windows_.RegisterMessage(protocol::kSyncMessageName);
  windows_.Post(HwndBroadcast(), sync, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

void WindowBridge::FollowClaims() {
  // A nested call made while a rebuild runs returns at once instead of working on a half-changed
  // table.
  if (following_) return;
  following_ = true;
  const std::map<std::string, std::string> held = claims_.Held();
  // Stand-ins whose claim went (or changed hands) go.
  for (auto it = standIns_.begin(); it != standIns_.end();) {
    auto claim = held.find(it->first);
    const HWND first = it->second.empty() ? nullptr : it->second.front()->Handle();
    const bool keep =
        claim != held.end() && RouteOf(first) && RouteOf(first)->holder == claim->second;
    if (keep) {
      ++it;
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      for (const auto& standIn : it->second)
        routes_.erase(standIn->Handle());
    }
    // The inner window goes with its parent; the list holds the parent first.
    for (auto w = it->second.rbegin(); w != it->second.rend(); ++w)
      (*w)->DestroyWindowObject();
    it = standIns_.erase(it);
  }
  for (const auto& [title, holder] : held) {
    if (standIns_.count(title) > 0) continue;
    std::vector<std::unique_ptr<StandIn>> made;
    auto top = std::make_unique<StandIn>(*this);
    WindowSpec spec;
    spec.title = Wide(title);
    // The OSD program's window is found by its class too.
    if (spec.title == protocol::kOsdTitle) spec.className = std::u16string(protocol::kOsdClass);
    spec.style = WS_POPUP;
    spec.rect = RECT{0, 0, 1, 1};
    if (!top->CreateWindowObject(spec)) continue;
    {
      std::lock_guard lock(mutex_);
      routes_[top->Handle()] = Route{title, holder};
    }
    // The configuration title also gets an inner child window, routed under the title joined to
    // itself with the bus's inner separator.
    if (spec.title == protocol::kConfigTitle) {
      auto inner = std::make_unique<StandIn>(*this);
      WindowSpec child;
      child.title = spec.title;
      child.style = WS_CHILD;
      child.parent = top->Handle();
      child.rect = RECT{0, 0, 1, 1};
      if (inner->CreateWindowObject(child)) {
        std::lock_guard lock(mutex_);
        routes_[inner->Handle()] = Route{title + bus::kInnerSeparator + title, holder};
      }
      made.push_back(std::move(top));
      made.push_back(std::move(inner));
    } else {
      made.push_back(std::move(top));
    }
    standIns_[title] = std::move(made);
  }
  following_ = false;
}

bool WindowBridge::IsStandIn(HWND window) const {
  return RouteOf(window).has_value();
}

std::optional<WindowBridge::Route> WindowBridge::RouteOf(HWND window) const {
  std::lock_guard lock(mutex_);
  auto it = routes_.find(window);
  if (it == routes_.end()) return std::nullopt;
  return it->second;
}

void WindowBridge::OnPosted(const Msg& posted) {
  // Runs with the window system locked, on the posting thread: only the bridge's own table
  // and the bus's queue are touched.
  std::lock_guard lock(mutex_);
  if (bus_ == nullptr) return;
  if (posted.hwnd == HwndBroadcast()) {
    bus_->EmitMessage("", std::string(bus::kBroadcastTitle), posted.message,
                      static_cast<std::uint64_t>(posted.wParam),
                      static_cast<std::int64_t>(posted.lParam));
    return;
  }
  auto it = routes_.find(posted.hwnd);
  if (it == routes_.end()) return;
  bus_->EmitMessage(it->second.holder, it->second.title, posted.message,
                    static_cast<std::uint64_t>(posted.wParam),
                    static_cast<std::int64_t>(posted.lParam));
}

LRESULT WindowBridge::SentToStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::optional<Route> route = RouteOf(window);
  AgentBus* bus = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The bus pointer is copied under the lock and used after it, so a call that may wait on the
    // bus never holds mutex_.
    bus = bus_;
  }
  if (!route || bus == nullptr) return 0;
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Null data is accepted only with a length of zero, which sends an empty byte list.
    if (copy == nullptr || (copy->lpData == nullptr && copy->cbData != 0)) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(copy->lpData);
    const std::optional<bool> handled = bus->CopyData(
        route->holder, wParam, copy->dwData, std::vector<std::uint8_t>(bytes, bytes + copy->cbData),
        bus::kCopyDataTimeoutMs);
    // The result is 1 only when the holder answered that it handled the data; no answer counts as
    // not handled.
    return handled.value_or(false) ? 1 : 0;
  }
  // The system's own messages about the stand-in's life are nobody else's business.
  if (message < WM_USER) return 0;
  // Other sent messages are passed on like posts, and the sender gets 0 without waiting for a
  // reply.
  bus->EmitMessage(route->holder, route->title, message, static_cast<std::uint64_t>(wParam),
                   static_cast<std::int64_t>(lParam));
  return 0;
}

}  // namespace kx::linux_platform
