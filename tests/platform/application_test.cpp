/*
 * Checks the application's run sequence on a simulated desktop. InitInstance opens a main window,
 * Run pumps its messages until that window is destroyed, and ExitInstance runs exactly once on
 * either path; its result becomes the return value.
 */
#include "platform/application.h"

#include <gtest/gtest.h>

#include "harness/recording_window.h"
#include "platform/messages.h"
#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"

namespace kx {
namespace {

// ExitInstance adds 7 to the base result, so a return of 7 shows both that this override ran and
// that the base gave 0.
class TestApp : public Application {
 public:
  bool initResult = true;
  harness::RecordingWindow window;
  int exits = 0;
  bool InitInstance() override {
    if (!initResult) return false;
    window.Open(u"Main");
    SetMainWindow(&window);
    return true;
  }
  int ExitInstance() override {
    ++exits;
    return Application::ExitInstance() + 7;
  }
};

TEST(ApplicationTest, LoopEndsWhenTheMainWindowIsDestroyed) {
  sim::TempFolder folder;
  sim::Desktop desktop{sim::DesktopOptions{folder.Path()}};
  TestApp app;
  ASSERT_TRUE(app.InitInstance());
  desktop.Windows().Post(app.window.Handle(), WM_USER, 0, 0);
  desktop.Windows().Post(app.window.Handle(), WM_CLOSE, 0, 0);
  // WM_USER is delivered first, then WM_CLOSE destroys the main window, which ends the loop and
  // clears MainWindow.
  EXPECT_EQ(app.Run(), 7);
  EXPECT_EQ(app.exits, 1);
  EXPECT_EQ(app.window.ReceivedOf(WM_USER).size(), 1u);
  EXPECT_EQ(app.MainWindow(), nullptr);
}

TEST(ApplicationTest, FailedStartRunsExitWithoutALoop) {
  sim::TempFolder folder;
  sim::Desktop desktop{sim::DesktopOptions{folder.Path()}};
  TestApp app;
  app.initResult = false;
  // When InitInstance fails, RunApplication skips the loop but still calls ExitInstance once.
  EXPECT_EQ(app.RunApplication(), 7);
  EXPECT_EQ(app.exits, 1);
}

}  // namespace
}  // namespace kx
