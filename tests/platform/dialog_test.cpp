/*
 * Tests the dialog class on a simulated Kestrix desktop. It covers how dialog units become pixels,
 * where CreateIndirect places a dialog from its template relative to its owner, and how Escape,
 * Enter and WM_CLOSE end a dialog through OnCancel or OnOK. TraceDialog records every message that
 * reaches its WindowProc and which of the two handlers ran.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include "harness/kestrix_desktop.h"
#include "harness/recording_window.h"
#include "platform/messages.h"
#include "platform/sim/temp_folder.h"

namespace kx {
namespace {

// A dialog that records the messages it sees and what ended it.
class TraceDialog : public Dialog {
 public:
  std::vector<UINT> seen;
  std::vector<UINT> endedBy;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return Dialog::WindowProc(message, wParam, lParam);
  }

 protected:
  void OnOK() override {
    endedBy.push_back(IDOK);
    Dialog::OnOK();
  }
  void OnCancel() override {
    endedBy.push_back(IDCANCEL);
    Dialog::OnCancel();
  }
};

class DialogTest : public ::testing::Test {
 protected:
  sim::TempFolder folder_;
  harness::KestrixDesktop desktop_{folder_.Path()};
  local::LocalWindowSystem& windows_ = desktop_.Windows();
};

TEST(DialogUnits, FollowTheFontsCharacterSize) {
  // At font size 8, horizontal units scale by 6/4 and vertical units by 13/8, rounded down:
  // 316*6/4=474 and 183*13/8=297.4 gives 297. At size 16 the factors double, to 12/4 and 26/8.
  EXPECT_EQ(Dialog::DialogUnitsToPixels(SIZE{316, 183}, 8), (SIZE{474, 297}));
  EXPECT_EQ(Dialog::DialogUnitsToPixels(SIZE{4, 8}, 8), (SIZE{6, 13}));
  EXPECT_EQ(Dialog::DialogUnitsToPixels(SIZE{4, 8}, 16), (SIZE{12, 26}));
}

TEST_F(DialogTest, IsCreatedAtItsOwnerWithCreateBeforeInitDialog) {
  harness::RecordingWindow owner;
  ASSERT_TRUE(owner.Open(u"owner"));
  // The owner is moved to 100,40, and the dialog's template position is taken from there.
  windows_.SetWindowPos(owner.Handle(), nullptr, 100, 40, 10, 10, SWP_NOZORDER);
  DialogTemplate t;
  t.style = WS_POPUP;
  t.position = POINT{4, 8};
  t.size = SIZE{40, 16};
  t.caption = u"Title";

  TraceDialog hidden;
  ASSERT_TRUE(hidden.CreateIndirect(t, &owner));
  EXPECT_FALSE(hidden.CreateIndirect(t, &owner));  // once only
  const auto create = std::find(hidden.seen.begin(), hidden.seen.end(), WM_CREATE);
  const auto init = std::find(hidden.seen.begin(), hidden.seen.end(), WM_INITDIALOG);
  ASSERT_NE(init, hidden.seen.end());
  EXPECT_LT(create, init);
  // The position 4,8 and size 40x16 in dialog units become 6,13 and 60x26 pixels with the factors
  // above. Added to the owner's 100,40 they give the rectangle 106,53 to 166,79.
  EXPECT_EQ(windows_.GetWindowRect(hidden.Handle()), (RECT{106, 53, 166, 79}));
  EXPECT_EQ(windows_.GetText(hidden.Handle()), u"Title");
  // #32770 is the Windows class name for dialogs.
  EXPECT_EQ(windows_.ClassNameOf(hidden.Handle()), u"#32770");
  EXPECT_FALSE(windows_.IsVisible(hidden.Handle()));

  t.style |= WS_VISIBLE;
  TraceDialog shown;
  ASSERT_TRUE(shown.CreateIndirect(t, nullptr));
  EXPECT_TRUE(windows_.IsVisible(shown.Handle()));
}

TEST_F(DialogTest, EscapeAndEnterEndIt) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.size = SIZE{40, 16};
  for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
    TraceDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
    harness::RecordingWindow control;
    ASSERT_TRUE(control.Open(u"", u"", dialog.Handle()));
    // The key goes to a child control, yet the dialog acts on it first; the empty WM_KEYDOWN
    // record checks that the control never sees it.
    windows_.Post(control.Handle(), WM_KEYDOWN, key, 0);  // pressed in one of its controls
    desktop_.RunUntilIdle();
    EXPECT_EQ(dialog.endedBy, std::vector<UINT>{key == VK_ESCAPE ? IDCANCEL : IDOK});
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_TRUE(control.ReceivedOf(WM_KEYDOWN).empty());
  }
}

TEST_F(DialogTest, CloseBecomesCancel) {
  DialogTemplate t;
  t.style = WS_POPUP;
  t.size = SIZE{40, 16};
  TraceDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
  // The close is sent and handled at once, but ending the dialog waits until messages are pumped.
  windows_.Send(dialog.Handle(), WM_CLOSE, 0, 0);
  EXPECT_NE(dialog.Handle(), nullptr);  // the dialog class posts the Cancel command
  desktop_.RunUntilIdle();
  EXPECT_EQ(dialog.endedBy, std::vector<UINT>{IDCANCEL});
  EXPECT_EQ(dialog.Handle(), nullptr);
}

}  // namespace
}  // namespace kx
