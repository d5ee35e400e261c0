// What only the real window manager shows: the system's own list of the messages it refuses to
// post, a quit posted to the thread, and the system's dialog class. The window system's
// contract, which this backend keeps too, is in tests/contracts/.
#include <vector>

#include <gtest/gtest.h>

#include "harness/recording_window.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/message_rules.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "win32_test_support.h"

#include <windows.h>

namespace kx::win32::testing {
namespace {

TEST(Win32WindowSystem, AQuitPostedToTheThreadByAnotherProgramDoesNotEndTheLoop) {
  harness::RecordingWindow window;
  window.SetHandler([](UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
    *handled = message == WM_USER + 7;
    if (*handled) os::Windows().PostQuit(5);
    return 0;
  });
  ASSERT_TRUE(window.Open(u"Kx Thread Quit"));
  ::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, 4, 0);
  os::Windows().Post(window.Handle(), WM_USER + 7, 0, 0);
  Application app;
  EXPECT_EQ(app.Run(), 5);  // the loop ran on to our own quit
  EXPECT_EQ(window.ReceivedOf(WM_USER + 7).size(), 1u);
}

TEST(Win32WindowSystem, TheSystemRefusesToPostExactlyThePointerMessagesWeKnow) {
  // A plain window of the system's, whose queue is emptied without dispatching anything.
  ::HWND target = ::CreateWindowExW(0, L"Static", L"Kx Post Target", WS_POPUP, 0, 0, 1, 1, nullptr,
                                    nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  constexpr UINT kFirstDde = 0x03E0;  // the DDE messages carry handles, checked otherwise
  constexpr UINT kLastDde = 0x03E8;
  for (UINT message = 0; message < WM_USER; ++message) {
    if (message >= kFirstDde && message <= kLastDde) continue;
    for (WPARAM wParam : {WPARAM{0}, WPARAM{0x8000}}) {
      ::SetLastError(0);
      const bool posted = ::PostMessageW(target, message, wParam, 0x1234) != FALSE;
      EXPECT_EQ(posted, !IsPointerMessage(message, wParam)) << "message 0x" << std::hex << message;
      if (!posted) {
        EXPECT_EQ(::GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
      }
    }
  }
  ::MSG m;
  while (::PeekMessageW(&m, target, 0, 0, PM_REMOVE)) {
  }
  ::DestroyWindow(target);
}

class TestDialog : public Dialog {
 public:
  bool initialised = false;
  bool ok = false;

 protected:
  bool OnInitDialog() override {
    initialised = true;
    return Dialog::OnInitDialog();
  }
  void OnOK() override {
    ok = true;
    Dialog::OnOK();
  }
};

TEST(Win32WindowSystem, DialogsUseTheSystemDialogClassAndTurnEnterIntoOk) {
  harness::RecordingWindow owner;
  ASSERT_TRUE(owner.Open(u"Kx Owner"));
  DialogTemplate dialogTemplate;
  dialogTemplate.style = WS_POPUP;
  dialogTemplate.size = SIZE{100, 40};
  dialogTemplate.caption = u"Kx Dialog";
  dialogTemplate.fontFace = u"MS Shell Dlg";
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(dialogTemplate, &owner));
  EXPECT_TRUE(dialog.initialised);
  EXPECT_EQ(os::Windows().ClassNameOf(dialog.Handle()), u"#32770");
  EXPECT_EQ(os::Windows().Find(u"#32770", u"Kx Dialog"), dialog.Handle());
  EXPECT_EQ(os::Windows().GetParent(dialog.Handle()), owner.Handle());
  EXPECT_EQ(os::Windows().GetWindowRect(dialog.Handle()).Width(),
            Dialog::DialogUnitsToPixels(SIZE{100, 40}, 8).cx);

  os::Windows().Post(dialog.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog.Handle() == nullptr; }, 5000));
  EXPECT_TRUE(dialog.ok);
}

}  // namespace
}  // namespace kx::win32::testing
