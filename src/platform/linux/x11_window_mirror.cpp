/*
 * Keeps one override-redirect X window for each shown top-level window of the agent's, matched up
 * after every handled message. AfterMessage calls Sync after a message that can change the
 * picture, or when a mirrored window's rectangle no longer matches the one last shown. Sync either
 * hides the window, destroying its X window and pixmap, or creates or moves it, renames it,
 * redraws it through Draw and raises it. mirrors_ is the only state, keyed by HWND, and the
 * destructor hides every entry.
 */
#include "platform/linux/x11_window_mirror.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/messages.h"
#include "platform/text_util.h"

namespace kx::linux_platform {

namespace {

// Also covers destruction: by then IsWindow fails in Sync, so the mirror is hidden.
bool ChangesPicture(UINT message) {
  return message == WM_PAINT || message == WM_SHOWWINDOW || message == WM_SIZE ||
         message == WM_DESTROY || message == WM_NCDESTROY || message == WM_CREATE;
}

}  // namespace

X11WindowMirror::X11WindowMirror(X11Display& display, local::LocalWindowSystem& windows,
                                 sim::SimGraphics& graphics, std::function<bool(HWND)> shown)
    : display_(display), windows_(windows), graphics_(graphics), shown_(std::move(shown)) {
  const xcb_query_extension_reply_t* shape =
      xcb_get_extension_data(display_.Connection(), &xcb_shape_id);
  // Without the shape extension a mirror stays a full rectangle; Draw stops after setting the
  // background.
  hasShape_ = shape != nullptr && shape->present;
}

X11WindowMirror::~X11WindowMirror() {
  // Hide erases the entry it is given, so taking begin() each time empties the map.
  while (!mirrors_.empty())
    Hide(mirrors_.begin()->first);
  xcb_flush(display_.Connection());
}

xcb_window_t X11WindowMirror::XWindowOf(HWND window) const {
  auto it = mirrors_.find(window);
  return it == mirrors_.end() ? xcb_window_t{XCB_WINDOW_NONE} : it->second.window;
}

void X11WindowMirror::AfterMessage(const Msg& message) {
  if (ChangesPicture(message.message)) {
    Sync(message.hwnd);
  } else if (auto it = mirrors_.find(message.hwnd); it != mirrors_.end()) {
    // A window moved without a message of its own (SetWindowPos) shows where it is now.
    if (windows_.GetWindowRect(message.hwnd) != it->second.rect) Sync(message.hwnd);
  }
}

void X11WindowMirror::Hide(HWND window) {
  auto it = mirrors_.find(window);
  if (it == mirrors_.end()) return;
  xcb_connection_t* c = display_.Connection();
  xcb_destroy_window(c, it->second.window);
  if (it->second.picture != XCB_PIXMAP_NONE) xcb_free_pixmap(c, it->second.picture);
  mirrors_.erase(it);
  xcb_flush(c);
}

void X11WindowMirror::Sync(HWND window) {
  const bool topLevel = windows_.IsWindow(window) && (windows_.GetStyle(window) & WS_CHILD) == 0;
  const RECT rect = windows_.GetWindowRect(window);
  // Any one of these conditions hides the window; for a window that has no mirror, Hide returns at
  // its lookup.
  if (!topLevel || !windows_.IsVisible(window) || !shown_(window) || rect.Width() <= 0 ||
      rect.Height() <= 0) {
    Hide(window);
    return;
  }
  xcb_connection_t* c = display_.Connection();
  // operator[] makes an empty Mirror on first use, and its XCB_WINDOW_NONE selects the create
  // branch.
  Mirror& mirror = mirrors_[window];
  if (mirror.window == XCB_WINDOW_NONE) {
    mirror.window = xcb_generate_id(c);
    // Override-redirect: placed where the agent says, top-most, never managed or focused.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_NO_EVENT};
    xcb_create_window(c, display_.Screen()->root_depth, mirror.window, display_.Root(),
                      static_cast<std::int16_t>(rect.left), static_cast<std::int16_t>(rect.top),
                      static_cast<std::uint16_t>(rect.Width()),
                      static_cast<std::uint16_t>(rect.Height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      display_.Screen()->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(c, mirror.window);
  } else if (rect != mirror.rect) {
    const std::uint32_t geometry[] = {
        static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top),
        static_cast<std::uint32_t>(rect.Width()), static_cast<std::uint32_t>(rect.Height())};
    xcb_configure_window(c, mirror.window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
  }
  const std::u16string title = windows_.GetText(window);
  // Set only when the title changed since the last Sync, on both WM_NAME and _NET_WM_NAME, typed
  // UTF8_STRING with 8-bit units.
  if (title != mirror.title) {
    const std::string name = ToUtf8(title);
    const xcb_atom_t utf8 = display_.Atom("UTF8_STRING");
    for (const xcb_atom_t property :
         {xcb_atom_t{XCB_ATOM_WM_NAME}, display_.Atom("_NET_WM_NAME")}) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, mirror.window, property, utf8, 8,
                          static_cast<std::uint32_t>(name.size()), name.data());
    }
    mirror.title = title;
  }
  Draw(window, mirror);
  // The rectangle is recorded only after drawing, so AfterMessage compares against what was last
  // shown.
  mirror.rect = rect;
  const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  // Raised on every Sync, which keeps the mirror above any X window that came up over it since.
  xcb_configure_window(c, mirror.window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  xcb_flush(c);
}

void X11WindowMirror::Draw(HWND window, Mirror& mirror) {
  xcb_connection_t* c = display_.Connection();
  const sim::Pixels picture = graphics_.RenderWindow(window);
  // An empty rendering keeps the previous pixmap and shape.
  if (picture.Empty()) return;
  const auto width = static_cast<std::uint16_t>(picture.width);
  const auto height = static_cast<std::uint16_t>(picture.height);
  // Every draw replaces the pixmap: the old one is freed and a new one is made at the picture's
  // size and the root depth.
  if (mirror.picture != XCB_PIXMAP_NONE) xcb_free_pixmap(c, mirror.picture);
  mirror.picture = xcb_generate_id(c);
  const std::uint8_t depth = display_.Screen()->root_depth;
  xcb_create_pixmap(c, depth, mirror.picture, mirror.window, width, height);
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, mirror.picture, 0, nullptr);
  // Row by row, so no request outgrows the server's limit. The picture's words are the
  // server's 24-bit layout (blue, green, red, pad in memory) on every little-endian server.
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  const std::size_t rowsPerRequest =
      std::max<std::size_t>(1, (xcb_get_maximum_request_length(c) * 4 - 64) / rowBytes);
  for (int y = 0; y < picture.height; y += static_cast<int>(rowsPerRequest)) {
    const int rows = std::min<int>(static_cast<int>(rowsPerRequest), picture.height - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, mirror.picture, gc, width,
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, depth,
                  static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)),
                  reinterpret_cast<const std::uint8_t*>(
                      &picture.data[static_cast<std::size_t>(y) * picture.width]));
  }
  xcb_free_gc(c, gc);
  const std::uint32_t background[] = {mirror.picture};
  // With the pixmap as background, clearing the whole window (zero width and height mean all of
  // it) lets the server repaint from it with no expose handling.
  xcb_change_window_attributes(c, mirror.window, XCB_CW_BACK_PIXMAP, background);
  xcb_clear_area(c, 0, mirror.window, 0, 0, 0, 0);

  if (!hasShape_) return;
  // The window's shape: where the rendering shows (alpha set), in rows of runs.
  std::vector<xcb_rectangle_t> runs;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width;) {
      if ((picture.At(x, y) & sim::kAlphaMask) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < picture.width && (picture.At(x, y) & sim::kAlphaMask) != 0)
        ++x;
      // Each maximal run of pixels with alpha on a row becomes one rectangle one pixel high; a row
      // shown from x 2 to 5 gives {2, y, 4, 1}.
      runs.push_back(xcb_rectangle_t{static_cast<std::int16_t>(start), static_cast<std::int16_t>(y),
                                     static_cast<std::uint16_t>(x - start), 1});
    }
  }
  // SO_SET replaces the whole bounding shape on every draw.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                       mirror.window, 0, 0, static_cast<std::uint32_t>(runs.size()), runs.data());
}

}  // namespace kx::linux_platform
