/*
 * Records each message a window receives, then passes it to an optional observer and an optional
 * handler before falling back to default processing.
 */
#include "harness/recording_window.h"

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace kx::harness {

RecordingWindow::~RecordingWindow() = default;

bool RecordingWindow::Open(std::u16string_view title, std::u16string_view className, HWND parent) {
  WindowSpec spec;
  spec.title = std::u16string(title);
  spec.className = std::u16string(className);
  spec.parent = parent;
  // A child window gets WS_CHILD and a top-level one WS_POPUP. Each window is 1 by 1 at the
  // origin.
  spec.style = parent != nullptr ? WS_CHILD : WS_POPUP;
  spec.rect = RECT{0, 0, 1, 1};
  return CreateWindowObject(spec);
}

std::vector<ReceivedMessage> RecordingWindow::ReceivedOf(UINT message) const {
  std::vector<ReceivedMessage> out;
  for (const ReceivedMessage& m : received_) {
    if (m.message == message) out.push_back(m);
  }
  return out;
}

std::vector<std::pair<WPARAM, LPARAM>> RecordingWindow::ParamsOf(UINT message) const {
  std::vector<std::pair<WPARAM, LPARAM>> out;
  for (const ReceivedMessage& m : received_) {
    if (m.message == message) out.emplace_back(m.wParam, m.lParam);
  }
  return out;
}

LRESULT RecordingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ReceivedMessage m{os::Clock().NowMs(), message, wParam, lParam, 0, {}};
  // The COPYDATASTRUCT and its data are valid only while the message is being handled, so the id
  // and bytes are copied now. A zero lParam, or a null lpData, leaves copyData empty.
  if (message == WM_COPYDATA && lParam != 0) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    m.copyDataId = cds->dwData;
    if (cds->lpData != nullptr) {
      const auto* bytes = static_cast<const std::uint8_t*>(cds->lpData);
      m.copyData.assign(bytes, bytes + cds->cbData);
    }
  }
  received_.push_back(m);
  // The observer receives the stored copy before the handler runs, so it sees the message even
  // when the handler answers it.
  if (observer_) observer_(received_.back());
  if (handler_) {
    bool handled = false;
    LRESULT result = handler_(message, wParam, lParam, &handled);
    // A handler's result is used only when it sets handled. Otherwise the default procedure
    // answers, whatever the handler returned.
    if (handled) return result;
  }
  return DefaultProc(message, wParam, lParam);
}

}  // namespace kx::harness
