/*
 * The framework's Window base sends creation, destruction and default message handling to the
 * installed window system. Before a message is dispatched, it offers the message to the target
 * window and then to each window above it.
 */
#include "platform/window.h"

#include "platform/application.h"
#include "platform/platform.h"

namespace kx {

Window::~Window() {
  // A window system that went first has detached every window of ours.
  if (hwnd_ != nullptr) os::Windows().Destroy(hwnd_);
}

bool Window::CreateWindowObject(const WindowSpec& spec) {
  return os::Windows().Create(*this, spec) != nullptr;
}

bool Window::DestroyWindowObject() {
  // False when no window is attached or the system refuses to destroy it.
  return hwnd_ != nullptr && os::Windows().Destroy(hwnd_);
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(message, wParam, lParam);
}

void Window::NotifyWindowGone(const Window* window) {
  // The main window going ends the application's message loop.
  if (Application* app = Application::Current()) app->OnWindowGone(window);
}

bool Window::PreTranslateMessage(const Msg&) {
  return false;
}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return os::Windows().DefaultProc(hwnd_, message, wParam, lParam);
}

void Window::TranslateAndDispatch(const Msg& msg) {
  WindowSystem& windows = os::Windows();
  // On the Win32 backend GetParent gives a child's parent but a top-level window's owner, so an
  // owner also sees the messages of its owned windows.
  for (HWND h = msg.hwnd; h != nullptr; h = windows.GetParent(h)) {
    Window* w = windows.FromHandle(h);
    if (w != nullptr && w->PreTranslateMessage(msg)) return;
  }
  windows.Dispatch(msg);
}

}  // namespace kx
