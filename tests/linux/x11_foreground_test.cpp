// The program in front on X11, as a window manager announces it: _NET_ACTIVE_WINDOW on the root
// and the window's _NET_WM_PID; the process table names that process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/foreground_x11.h"
#include "platform/linux/linux_processes.h"
#include "platform/text_util.h"

namespace kx::linux_test {
namespace {

TEST(X11Foreground, TheActiveWindowsProcessIsTheForegroundProgram) {
  auto display = linux_platform::X11Display::Open();
  ASSERT_NE(display, nullptr) << "run on a display (Xvfb)";
  linux_platform::X11Display& x = *display;
  linux_platform::LinuxProcesses processes(std::make_unique<linux_platform::X11Foreground>(x));
  xcb_connection_t* c = x.Connection();
  const xcb_atom_t active = x.Atom("_NET_ACTIVE_WINDOW");
  xcb_delete_property(c, x.Root(), active);
  xcb_flush(c);
  EXPECT_EQ(processes.GetForegroundWindow(), nullptr);  // no window manager says anything

  // Playing the window manager: a window of this process is active.
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.Root(), 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x.Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                      32, 1, &pid);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.Root(), active, XCB_ATOM_WINDOW, 32, 1, &window);
  xcb_flush(c);
  const HWND foreground = processes.GetForegroundWindow();
  ASSERT_NE(foreground, nullptr);
  EXPECT_EQ(processes.GetWindowProcessId(foreground), pid);
  const auto snapshot = processes.Snapshot();
  ASSERT_TRUE(snapshot.has_value());
  const auto self = std::find_if(snapshot->begin(), snapshot->end(),
                                 [&](const ProcessEntry& e) { return e.processId == pid; });
  ASSERT_NE(self, snapshot->end());
  EXPECT_EQ(self->exeFile, u"kx_linux_end_to_end_tests");
  xcb_delete_property(c, x.Root(), active);
  xcb_destroy_window(c, window);
  xcb_flush(c);
}

}  // namespace
}  // namespace kx::linux_test
