// The window system's contract: creation and finding windows, the order of the messages when
// windows go, posts, sends and where a message came from, registered messages and broadcasts,
// the messages only the system may send, timers, painting and placement.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "contracts/contract_backend.h"
#include "harness/recording_window.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_system.h"

namespace kx::contracts {
namespace {

using harness::RecordingWindow;

// Builds a hidden popup one pixel square at (1,1). An empty class name leaves the class to the
// framework, which the first test expects to be "KxWindow".
WindowSpec Popup(std::u16string title, std::u16string cls = {}) {
  WindowSpec spec;
  spec.className = std::move(cls);
  spec.title = std::move(title);
  spec.style = WS_POPUP;
  spec.rect = RECT{1, 1, 2, 2};
  return spec;
}

// The messages among these numbers that the window received, in order (the system sends every
// window more of its own than a test cares about).
std::vector<UINT> MessagesOf(const RecordingWindow& window, std::vector<UINT> numbers) {
  // Duplicates and order are kept: a message received twice appears twice.
  std::vector<UINT> out;
  for (const auto& m : window.Received()) {
    if (std::find(numbers.begin(), numbers.end(), m.message) != numbers.end())
      out.push_back(m.message);
  }
  return out;
}

// Answers one message number with what the function gives; everything else as the system does.
void Answer(RecordingWindow& window, UINT message, std::function<LRESULT(WPARAM, LPARAM)> answer) {
  // The message number and the function are captured by value, so the handler still works after
  // this call returns. For other messages handled stays false, and the returned 0 is not used.
  window.SetHandler([message, answer](UINT m, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = m == message;
    return *handled ? answer(wParam, lParam) : 0;
  });
}

TEST_P(WindowSystemContract, CreateDeliversCreateAndFindsWindowsByTitleAndClassWithoutCase) {
  WindowSystem& windows = os::Windows();
  RecordingWindow window;
  ASSERT_TRUE(window.CreateWindowObject(Popup(u"Kx Test Window", u"Kx Test Class")));
  const auto creates = window.ReceivedOf(WM_CREATE);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].lParam, 0);  // as on every platform of ours

  // An empty class name matches any class, and the title is matched without regard to case.
  EXPECT_EQ(windows.Find(u"", u"kx test WINDOW"), window.Handle());
  EXPECT_EQ(windows.Find(u"KX TEST CLASS", u"Kx Test Window"), window.Handle());
  // A class name that differs fails the search even when the title matches.
  EXPECT_EQ(windows.Find(u"Other Class", u"Kx Test Window"), nullptr);
  EXPECT_EQ(windows.Find(u"", u"Kx No Such Window"), nullptr);
  EXPECT_EQ(windows.FromHandle(window.Handle()), &window);
  EXPECT_EQ(windows.GetText(window.Handle()), u"Kx Test Window");
  EXPECT_EQ(windows.ClassNameOf(window.Handle()), u"Kx Test Class");
  EXPECT_EQ(windows.GetStyle(window.Handle()) & WS_POPUP, WS_POPUP);
  // Popup sets no WS_VISIBLE, so a new window starts hidden.
  EXPECT_FALSE(windows.IsVisible(window.Handle()));

  RecordingWindow plain;
  ASSERT_TRUE(plain.CreateWindowObject(Popup(u"Kx Plain")));
  EXPECT_EQ(windows.ClassNameOf(plain.Handle()), u"KxWindow");
}

TEST_P(WindowSystemContract, ChildrenAreFoundUnderTheirParentOnly) {
  WindowSystem& windows = os::Windows();
  RecordingWindow config, inner, osd;
  ASSERT_TRUE(config.Open(u"Kx Config"));
  // The child has the same title as its parent, so the searches below tell top-level and child
  // lookups apart.
  ASSERT_TRUE(inner.Open(u"Kx Config", u"", config.Handle()));
  ASSERT_TRUE(osd.Open(u"Kx Config OSD", u"Kx On Screen Display"));

  // Find returns the parent, not the child with the same title.
  EXPECT_EQ(windows.Find(u"", u"kx config"), config.Handle());
  EXPECT_EQ(windows.Find(u"kx on screen display", u"KX CONFIG OSD"), osd.Handle());
  EXPECT_EQ(windows.Find(u"Other", u"Kx Config OSD"), nullptr);
  EXPECT_EQ(windows.FindChild(config.Handle(), u"KX CONFIG"), inner.Handle());
  // FindChild looks only under the given parent, so a matching title elsewhere is not found.
  EXPECT_EQ(windows.FindChild(osd.Handle(), u"Kx Config"), nullptr);
  EXPECT_EQ(windows.GetParent(inner.Handle()), config.Handle());
  // A child is never found as a top-level window, and goes with its parent.
  config.DestroyWindowObject();
  EXPECT_EQ(windows.Find(u"", u"Kx Config"), nullptr);
  // Only the parent object was told to go, yet the child object has lost its handle too.
  EXPECT_FALSE(inner.Handle());
}

TEST_P(WindowSystemContract, CreateAnsweredWithMinusOneGivesNoWindowAndTheObjectSeesItGo) {
  RecordingWindow window;
  // Answering WM_CREATE with -1 makes creation fail.
  Answer(window, WM_CREATE, [](WPARAM, LPARAM) -> LRESULT { return -1; });
  EXPECT_FALSE(window.CreateWindowObject(Popup(u"Kx Refused")));
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(os::Windows().Find(u"", u"Kx Refused"), nullptr);
  // Even a refused creation sends the object WM_DESTROY and WM_NCDESTROY, in that order.
  EXPECT_EQ(MessagesOf(window, {WM_CREATE, WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

// Logs the messages of windows going, and whether the framework had let go of the window at its
// last message.
struct GoingLog {
  // Pairs of a window's letter and a message number, in the order received. Several windows share
  // one log, so the order across windows shows too.
  std::vector<std::pair<char, UINT>> events;
};

class LoggingWindow : public Window {
 public:
  // The log is held by reference, so it must outlive the window.
  LoggingWindow(GoingLog& log, char name) : log_(log), name_(name) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // WM_USER is logged as well, so a post that reached a window after it went would show in the
    // events.
    if (message == WM_DESTROY || message == WM_NCDESTROY || message == WM_USER) {
      log_.events.emplace_back(name_, message);
    }
    if (message == WM_NCDESTROY) {
      // Records whether the object's handle and the application's main window were already cleared
      // when WM_NCDESTROY arrived.
      handleGoneAtNcDestroy = Handle() == nullptr;
      mainWindowGoneAtNcDestroy =
          Application::Current() != nullptr && Application::Current()->MainWindow() == nullptr;
    }
    // Passing every message on keeps the default handling, which destroys the window on WM_CLOSE.
    return Window::WindowProc(message, wParam, lParam);
  }
  bool handleGoneAtNcDestroy = false;
  bool mainWindowGoneAtNcDestroy = false;

 private:
  GoingLog& log_;
  char name_;
};

// A parent 'P' with a child 'C'.
void CreateParentAndChild(LoggingWindow& parent, LoggingWindow& child) {
  // An ASSERT in a void helper returns only from the helper. The calling test carries on after a
  // failed creation.
  ASSERT_TRUE(parent.CreateWindowObject(Popup(u"Kx Parent")));
  WindowSpec spec;
  spec.title = u"Kx Child";
  spec.style = WS_CHILD;
  spec.rect = RECT{0, 0, 1, 1};
  spec.parent = parent.Handle();
  spec.id = 7;
  ASSERT_TRUE(child.CreateWindowObject(spec));
  EXPECT_EQ(os::Windows().FindChild(parent.Handle(), u"KX CHILD"), child.Handle());
  EXPECT_EQ(os::Windows().GetParent(child.Handle()), parent.Handle());
}

// The parent's WM_DESTROY comes before the child's, and the child's WM_NCDESTROY before the
// parent's.
const std::vector<std::pair<char, UINT>> kParentAndChildGoing{
    {'P', WM_DESTROY}, {'C', WM_DESTROY}, {'C', WM_NCDESTROY}, {'P', WM_NCDESTROY}};

TEST_P(WindowSystemContract, AWindowGoesBeforeItsChildrenAndTheirMessagesAreDropped) {
  GoingLog log;
  LoggingWindow parent(log, 'P');
  LoggingWindow child(log, 'C');
  CreateParentAndChild(parent, child);
  const HWND p = parent.Handle();
  // Posted before the close, so the expected log, which holds no WM_USER, proves the post never
  // arrived.
  os::Windows().Post(p, WM_USER, 0, 0);
  // WM_CLOSE's default handling destroys the window.
  os::Windows().Send(p, WM_CLOSE, 0, 0);
  EXPECT_EQ(log.events, kParentAndChildGoing);
  EXPECT_FALSE(os::Windows().IsWindow(p));
  EXPECT_EQ(parent.Handle(), nullptr);
  EXPECT_EQ(child.Handle(), nullptr);
  EXPECT_EQ(Backend().DispatchReady(), 0u);  // the post to the window that went is dropped
}

TEST_P(WindowSystemContract, DestroyingTheMainWindowTellsTheFrameworkFirstAndEndsTheLoop) {
  Application app;
  GoingLog log;
  LoggingWindow parent(log, 'P');
  LoggingWindow child(log, 'C');
  CreateParentAndChild(parent, child);
  // The main window is set before Run. The WM_CLOSE posted next is the only thing that ends the
  // loop, and Run returns 0.
  app.SetMainWindow(&parent);

  os::Windows().Post(parent.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(log.events, kParentAndChildGoing);
  // By the parent's last message, the framework has cleared both its handle and the application's
  // main window.
  EXPECT_TRUE(parent.handleGoneAtNcDestroy);
  EXPECT_TRUE(parent.mainWindowGoneAtNcDestroy);
  EXPECT_EQ(parent.Handle(), nullptr);
  EXPECT_EQ(child.Handle(), nullptr);
}

TEST_P(WindowSystemContract, AWindowTakesTheTopLevelWindowsItOwnsWithIt) {
  GoingLog log;
  LoggingWindow owner(log, 'O');
  LoggingWindow owned(log, 'W');
  RecordingWindow unrelated;
  ASSERT_TRUE(owner.CreateWindowObject(Popup(u"Kx Owner Going")));
  ASSERT_TRUE(unrelated.Open(u"Kx Unrelated"));
  WindowSpec spec = Popup(u"Kx Owned Going");
  spec.parent = owner.Handle();  // a top-level window's owner, not its parent
  ASSERT_TRUE(owned.CreateWindowObject(spec));
  EXPECT_EQ(os::Windows().GetParent(owned.Handle()), owner.Handle());
  EXPECT_EQ(os::Windows().Find(u"", u"Kx Owned Going"), owned.Handle());
  // The owned window gets WS_CLIPSIBLINGS even though its spec asked only for WS_POPUP.
  EXPECT_NE(os::Windows().GetStyle(owned.Handle()) & WS_CLIPSIBLINGS, 0u);
  ASSERT_TRUE(owner.DestroyWindowObject());
  // The owned window goes first, completely, then its owner.
  const std::vector<std::pair<char, UINT>> expected{
      {'W', WM_DESTROY}, {'W', WM_NCDESTROY}, {'O', WM_DESTROY}, {'O', WM_NCDESTROY}};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(owned.Handle(), nullptr);
  EXPECT_NE(unrelated.Handle(), nullptr);  // a window it does not own stays
}

TEST_P(WindowSystemContract, PostsArriveInOrderAndSendGivesTheAnswer) {
  RecordingWindow window;
  // The answer is installed before creation and doubles wParam.
  Answer(window, WM_USER + 2,
         [](WPARAM wParam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wParam * 2); });
  ASSERT_TRUE(window.CreateWindowObject(Popup(u"Kx Posts")));
  // Posts from another thread, while this one pumps; Find works from any thread.
  constexpr int kCount = 20000;
  // The poster looks the window up by title on its own thread instead of using a handle captured
  // from this one.
  std::thread poster([&] {
    HWND target = os::Windows().Find(u"", u"Kx Posts");
    for (int i = 0; i < kCount; ++i)
      os::Windows().Post(target, WM_USER + 1, static_cast<WPARAM>(i), 0);
  });
  // This thread pumps while the poster posts. The join comes before the ASSERT, so a failed pump
  // cannot leave the thread unjoined.
  const bool all = Backend().PumpUntil(
      [&] { return window.ReceivedOf(WM_USER + 1).size() == static_cast<std::size_t>(kCount); },
      20000);
  poster.join();
  ASSERT_TRUE(all);
  const auto posts = window.ReceivedOf(WM_USER + 1);
  // ASSERT stops at the first out-of-order post instead of reporting all 20000.
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(posts[static_cast<std::size_t>(i)].wParam, static_cast<WPARAM>(i));

  // 21 doubled by the handler gives 42.
  EXPECT_EQ(os::Windows().Send(window.Handle(), WM_USER + 2, 21, 0), 42);
  // A post to a value that is no window fails, and a send to null answers 0.
  EXPECT_FALSE(os::Windows().Post(HwndFromValue(0x1234), WM_USER + 1, 0, 0));
  EXPECT_EQ(os::Windows().Send(nullptr, WM_USER + 2, 21, 0), 0);
}

TEST_P(WindowSystemContract, RegisteredMessagesAndBroadcastsReachTopLevelWindowsOnly) {
  WindowSystem& windows = os::Windows();
  // Registered numbers start at kFirstRegisteredMessage, and names are matched without regard to
  // case.
  const UINT sync = windows.RegisterMessage(u"VELT_DEV_SYNC");
  EXPECT_GE(sync, kFirstRegisteredMessage);
  EXPECT_EQ(windows.RegisterMessage(u"velt_dev_sync"), sync);
  EXPECT_NE(windows.RegisterMessage(u"KX_OTHER_MESSAGE"), sync);

  RecordingWindow a, b, child;
  ASSERT_TRUE(a.Open(u"Kx Broadcast A"));
  ASSERT_TRUE(b.Open(u"Kx Broadcast B"));
  ASSERT_TRUE(child.Open(u"Kx Broadcast C", u"", a.Handle()));
  EXPECT_TRUE(windows.Post(a.Handle(), WM_USER + 1, 1, 2));
  // The broadcast sits between two direct posts to a, so a's order shows where it was queued.
  EXPECT_TRUE(windows.Post(HwndBroadcast(), sync, 12, 3));
  EXPECT_TRUE(windows.Post(a.Handle(), WM_USER + 2, 0, 0));
  EXPECT_FALSE(windows.Post(HwndFromValue(0x1234), WM_USER, 0, 0));
  // Pumps until a's last post and b's broadcast have arrived, then drains the rest. The child
  // would show a broadcast if one had been sent to it.
  ASSERT_TRUE(Backend().PumpUntil([&] { return a.ReceivedOf(WM_USER + 2).size() == 1; }, 5000));
  ASSERT_TRUE(Backend().PumpUntil([&] { return b.ReceivedOf(sync).size() == 1; }, 5000));
  Backend().DispatchReady();

  const std::vector<UINT> ours{WM_CREATE, WM_USER + 1, sync, WM_USER + 2};
  EXPECT_EQ(MessagesOf(a, ours), (std::vector<UINT>{WM_CREATE, WM_USER + 1, sync, WM_USER + 2}));
  EXPECT_EQ(MessagesOf(b, ours), (std::vector<UINT>{WM_CREATE, sync}));
  // The child gets nothing beyond its WM_CREATE.
  EXPECT_EQ(MessagesOf(child, ours), (std::vector<UINT>{WM_CREATE}));
  EXPECT_EQ(a.ParamsOf(sync), (std::vector<std::pair<WPARAM, LPARAM>>{{12, 3}}));
  EXPECT_EQ(b.ParamsOf(sync), (std::vector<std::pair<WPARAM, LPARAM>>{{12, 3}}));
}

TEST_P(WindowSystemContract, AHandlerKnowsWhetherItsMessageWasSentOrPosted) {
  RecordingWindow window;
  std::vector<std::pair<UINT, bool>> seen;
  window.SetHandler([&](UINT message, WPARAM, LPARAM, bool*) -> LRESULT {
    // Other messages, including the system's own, return 0 and leave seen untouched.
    if (message < WM_USER + 1 || message > WM_USER + 4) return 0;
    seen.emplace_back(message, os::Windows().HandlingSentMessage());
    // A message sent from inside the handler of a posted one, and the posted one after it.
    if (message == WM_USER + 1) {
      os::Windows().Send(window.Handle(), WM_USER + 2, 0, 0);
      // After the nested Send returns, the flag is false again for the posted message still being
      // handled.
      seen.emplace_back(message, os::Windows().HandlingSentMessage());
    }
    return 0;
  });
  ASSERT_TRUE(window.CreateWindowObject(Popup(u"Kx Sent Or Posted")));
  os::Windows().Post(window.Handle(), WM_USER + 1, 0, 0);
  ASSERT_TRUE(
      Backend().PumpUntil([&] { return window.ReceivedOf(WM_USER + 1).size() == 1; }, 5000));
  os::Windows().Send(window.Handle(), WM_USER + 3, 0, 0);
  // From another program, the send must still count as sent.
  Backend().FromElsewhere([&] { os::Windows().Send(window.Handle(), WM_USER + 4, 0, 0); });
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, bool>>{{WM_USER + 1, false},
                                                      {WM_USER + 2, true},
                                                      {WM_USER + 1, false},
                                                      {WM_USER + 3, true},
                                                      {WM_USER + 4, true}}));
  // Outside any handler the flag is false.
  EXPECT_FALSE(os::Windows().HandlingSentMessage());
}

TEST_P(WindowSystemContract, AHandlerKnowsWhereItsMessageCameFrom) {
  RecordingWindow window;
  std::vector<MessageOrigin> seen;
  window.SetHandler([&](UINT message, WPARAM, LPARAM, bool*) -> LRESULT {
    if (message == WM_USER + 1) seen.push_back(os::Windows().CurrentMessageOrigin());
    return 0;
  });
  ASSERT_TRUE(window.CreateWindowObject(Popup(u"Kx Origin")));
  os::Windows().Post(window.Handle(), WM_USER + 1, 0, 0);
  // Waits for the posted message before sending, so the order of seen is fixed.
  ASSERT_TRUE(Backend().PumpUntil([&] { return seen.size() == 1; }, 5000));
  os::Windows().Send(window.Handle(), WM_USER + 1, 0, 0);
  Backend().FromElsewhere([&] {
    os::Windows().Send(window.Handle(), WM_USER + 1, 0, 0);
    os::Windows().Post(window.Handle(), WM_USER + 1, 0, 0);
  });
  // Both sends run on the spot, while the post from elsewhere waits in the queue, so four entries
  // mean everything has arrived.
  ASSERT_TRUE(Backend().PumpUntil([&] { return seen.size() == 4; }, 5000));
  EXPECT_EQ(seen, (std::vector<MessageOrigin>{
                      MessageOrigin::kQueued, MessageOrigin::kSentByThisThread,
                      MessageOrigin::kSentFromElsewhere, MessageOrigin::kQueued}));
}

TEST_P(WindowSystemContract, PostingASystemMessageThatCarriesAPointerIsRefused) {
  RecordingWindow window;
  ASSERT_TRUE(window.Open(u"Kx Pointer Posts"));
  // A message, its wParam, and whether Post must refuse it.
  struct Case {
    UINT message;
    WPARAM wParam;
    bool refused;
  };
  const Case cases[] = {
      {WM_SETTEXT, 0, true},   {0x000D, 0, true},  // WM_GETTEXT
      {WM_CREATE, 0, true},    {WM_NCCREATE, 0, true}, {WM_COPYDATA, 0, true},
      {0x0180, 0, true},        // LB_ADDSTRING
      {0x0219, 0x8000, true},   // WM_DEVICECHANGE with a record
      {0x0219, 0x0007, false},  // ... without one
      {WM_NULL, 0, false},     {WM_CLOSE, 0, false},   {WM_DESTROY, 0, false},
      {WM_TIMER, 0, false},    {WM_USER, 0, false},    {0x0502, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The last error is cleared so that an accepted post is seen to leave it at 0.
    os::Errors().SetLastError(0);
    // lParam 0x1234 stands where a pointer would be.
    EXPECT_EQ(os::Windows().Post(window.Handle(), c.message, c.wParam, 0x1234), !c.refused);
    // A broadcast the others would act on stays in a desktop of the test's own.
    if (c.refused || Backend().BroadcastsStayInTheTest()) {
      // Refused broadcasts post nothing, so they are always tried. Accepted ones are tried only
      // where the backend keeps broadcasts inside the test.
      EXPECT_EQ(os::Windows().Post(HwndBroadcast(), c.message, c.wParam, 0x1234), !c.refused);
    }
    EXPECT_EQ(os::Errors().GetLastError(), c.refused ? ERROR_MESSAGE_SYNC_ONLY : 0u);
  }
  // What was posted goes with the window, undelivered.
  window.DestroyWindowObject();
  // Whatever was accepted and queued is dispatched to no window.
  Backend().DispatchReady();
}

TEST_P(WindowSystemContract, QueuedCopiesOfTheSystemsLifecycleMessagesAreDropped) {
  RecordingWindow window;
  ASSERT_TRUE(window.Open(u"Kx Lifecycle"));
  const HWND handle = window.Handle();
  // The posts of WM_NCDESTROY and WM_QUIT are accepted here; the check below shows the pump never
  // delivers them.
  for (UINT message : {WM_NCDESTROY, WM_QUIT, WM_DESTROY, WM_USER}) {
    ASSERT_TRUE(os::Windows().Post(handle, message, 0, 0));
  }
  // Cleared after posting and before pumping, so only what the pump delivers is counted.
  window.ClearReceived();
  ASSERT_TRUE(Backend().PumpUntil([&] { return window.ReceivedOf(WM_USER).size() == 1; }, 5000));
  // A posted WM_DESTROY is only a message; the window and its object stay bound.
  EXPECT_EQ(MessagesOf(window, {WM_NCDESTROY, WM_QUIT, WM_DESTROY, WM_USER, WM_CREATE}),
            (std::vector<UINT>{WM_DESTROY, WM_USER}));
  EXPECT_TRUE(os::Windows().IsWindow(handle));
  EXPECT_EQ(window.Handle(), handle);
  EXPECT_EQ(os::Windows().FromHandle(handle), &window);
  // The real end still reaches the object in full.
  window.ClearReceived();
  // The real destruction still delivers exactly one WM_DESTROY and one WM_NCDESTROY, even after a
  // queued WM_DESTROY was dispatched earlier.
  ASSERT_TRUE(window.DestroyWindowObject());
  EXPECT_EQ(window.ReceivedOf(WM_DESTROY).size(), 1u);
  EXPECT_EQ(window.ReceivedOf(WM_NCDESTROY).size(), 1u);
  EXPECT_EQ(window.Handle(), nullptr);
}

TEST_P(WindowSystemContract, OnlyTheQuitWeAskedForEndsTheMessageLoop) {
  RecordingWindow window;
  ASSERT_TRUE(window.Open(u"Kx Quit"));
  // A WM_QUIT posted to a window must not end the loop. Only PostQuit's does, and its wParam is 5,
  // not 3.
  os::Windows().Post(window.Handle(), WM_QUIT, 3, 0);
  os::Windows().Post(window.Handle(), WM_USER + 7, 0, 0);
  Msg msg;
  int turns = 0;
  // NextMessage turns false on the quit and leaves it in msg. The 1000-turn cap stops a loop that
  // never ends.
  while (os::Windows().NextMessage(msg) && ++turns < 1000) {
    os::Windows().Dispatch(msg);
    if (msg.message == WM_USER + 7) os::Windows().PostQuit(5);
  }
  EXPECT_EQ(window.ReceivedOf(WM_USER + 7).size(), 1u);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_P(WindowSystemContract, CopyDataReachesTheWindowWithItsBytes) {
  RecordingWindow window;
  // Answers with the record's dwData, so the send's result shows that the record reached the
  // handler.
  Answer(window, WM_COPYDATA, [](WPARAM, LPARAM lParam) -> LRESULT {
    return static_cast<LRESULT>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData);
  });
  ASSERT_TRUE(window.Open(u"Kx Copy"));
  // 250 checks that bytes above 127 come through unchanged.
  const std::uint8_t payload[] = {1, 2, 3, 250};
  COPYDATASTRUCT record;
  record.dwData = 9;
  record.cbData = sizeof(payload);
  record.lpData = payload;
  EXPECT_EQ(os::Windows().Send(window.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)),
            9);
  const auto copies = window.ReceivedOf(WM_COPYDATA);
  ASSERT_EQ(copies.size(), 1u);
  // The recording keeps its own copy of the bytes, checked after Send has returned.
  EXPECT_EQ(copies[0].copyDataId, 9u);
  EXPECT_EQ(copies[0].copyData, std::vector<std::uint8_t>(std::begin(payload), std::end(payload)));
}

TEST_P(WindowSystemContract, TimersRepeatUntilKilled) {
  RecordingWindow window;
  ASSERT_TRUE(window.Open(u"Kx Timer"));
  // Timer 5 fires every 20 ms, and its id comes back as wParam.
  ASSERT_TRUE(os::Windows().SetTimer(window.Handle(), 5, 20));
  ASSERT_TRUE(Backend().PumpUntil([&] { return window.ReceivedOf(WM_TIMER).size() >= 3; }, 5000));
  EXPECT_EQ(window.ReceivedOf(WM_TIMER)[0].wParam, 5u);
  EXPECT_TRUE(os::Windows().KillTimer(window.Handle(), 5));
  const std::size_t seen = window.ReceivedOf(WM_TIMER).size();
  // 150 ms is seven and a half periods: ample time for another WM_TIMER if the kill had failed.
  Backend().PumpFor(150);
  EXPECT_EQ(window.ReceivedOf(WM_TIMER).size(), seen);
  // A second kill of the same timer fails, since it is already gone.
  EXPECT_FALSE(os::Windows().KillTimer(window.Handle(), 5));
}

TEST_P(WindowSystemContract, PaintingFollowsInvalidationAndVisibility) {
  WindowSystem& windows = os::Windows();
  RecordingWindow window;
  WindowSpec spec = Popup(u"Kx Paint");
  // 100 by 50 at (10,20).
  spec.rect = RECT{10, 20, 110, 70};
  ASSERT_TRUE(window.CreateWindowObject(spec));
  // Invalidating a hidden window, with erasing, must not bring a paint.
  windows.Invalidate(window.Handle(), nullptr, true);
  Backend().DispatchReady();
  EXPECT_TRUE(window.ReceivedOf(WM_PAINT).empty());  // hidden windows are not painted
  windows.Show(window.Handle(), SW_SHOW);
  Backend().PumpUntil([&] { return !window.ReceivedOf(WM_PAINT).empty(); }, 5000);
  // Draining after the first paint shows that no second paint is still pending.
  Backend().DispatchReady();
  EXPECT_EQ(window.ReceivedOf(WM_PAINT).size(), 1u);  // default handling validates
  windows.Invalidate(window.Handle(), nullptr, false);
  // Update paints at once, so the count reaches 2 without pumping.
  windows.Update(window.Handle());
  EXPECT_EQ(window.ReceivedOf(WM_PAINT).size(), 2u);
  EXPECT_EQ(windows.GetWindowRect(window.Handle()), (RECT{10, 20, 110, 70}));
  // (5,5) in the client maps to (10+5, 20+5).
  EXPECT_EQ(windows.ClientToScreen(window.Handle(), POINT{5, 5}), (POINT{15, 25}));
}

TEST_P(WindowSystemContract, PlacementAndVisibility) {
  WindowSystem& windows = os::Windows();
  RecordingWindow window;
  ASSERT_TRUE(window.Open(u"Kx Place"));
  // x, y, width and height are 30, 40, 120 and 50, which give the window rect (30,40)-(150,90).
  ASSERT_TRUE(windows.SetWindowPos(window.Handle(), HwndTopmost(), 30, 40, 120, 50,
                                   SWP_NOACTIVATE | SWP_SHOWWINDOW));
  EXPECT_TRUE(windows.IsVisible(window.Handle()));
  EXPECT_EQ(windows.GetWindowRect(window.Handle()), (RECT{30, 40, 150, 90}));
  EXPECT_EQ(windows.GetClientRect(window.Handle()), (RECT{0, 0, 120, 50}));
  // Placing the window after HwndTopmost sets WS_EX_TOPMOST on it.
  EXPECT_NE(windows.GetExStyle(window.Handle()) & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(windows.ClientToScreen(window.Handle(), POINT{5, 6}), (POINT{35, 46}));
  EXPECT_EQ(windows.ScreenToClient(window.Handle(), POINT{35, 46}), (POINT{5, 6}));
  EXPECT_TRUE(windows.Show(window.Handle(), SW_HIDE));  // it was visible
  EXPECT_FALSE(windows.IsVisible(window.Handle()));
}

}  // namespace
}  // namespace kx::contracts
