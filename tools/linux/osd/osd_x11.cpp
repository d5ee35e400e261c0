/*
 * Shows OSD records in an X window through xcb and cairo. Show renders the text into an ARGB
 * picture. It shapes the window to the picture's opaque pixels, centres and raises it, and maps
 * it. Then it draws and sets hideAt_. shown_ holds the record on screen, so Draw can repaint it
 * when TakeEvents sees an Expose. MsUntilHide gives the main loop's poll its limit, and HideIfDue
 * unmaps the window and clears shown_ once hideAt_ passes. The window keeps one id for its whole
 * life and is only moved, reshaped, mapped and unmapped.
 */
#include "osd_x11.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/shape.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "osd_record.h"
#include "platform/text_util.h"

namespace kx::linux_osd {

namespace {

constexpr int kMargin = 12;

// cairo_xcb_surface_create needs the visualtype of the window's visual, which is the root visual
// here. Null makes Draw do nothing.
xcb_visualtype_t* VisualOf(xcb_screen_t* screen) {
  for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
       xcb_depth_next(&depth)) {
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
         xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id == screen->root_visual) return visual.data;
    }
  }
  return nullptr;
}

// The text drawn alone into a picture with alpha, to measure it and take its shape.
cairo_surface_t* RenderText(const protocol::OsdRecord& record, int* width, int* height) {
  const std::string text = ToUtf8(record.text);
  const std::string face = record.fontFace.empty() ? "Arial" : ToUtf8(record.fontFace);
  // A 1×1 scratch surface used only to measure the text, since the picture's size depends on the
  // measurement.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(probe);
  cairo_select_font_face(cr, face.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, osd::FontHeight(record));
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);

  *width = static_cast<int>(extents.width) + 2 * kMargin + 1;
  *height = static_cast<int>(extents.height) + 2 * kMargin + 1;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, *width, *height);
  cr = cairo_create(picture);
  cairo_select_font_face(cr, face.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, osd::FontHeight(record));
  // Red is in the low byte, so the channels are taken from bits 0, 8 and 16 in that order. For
  // example, 0x000000FF gives pure red.
  const std::uint32_t colour = osd::TextColour(record);  // 0x00BBGGRR
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       ((colour >> 16) & 0xFF) / 255.0);
  // Subtracting the bearings moves the ink box's top-left to (kMargin, kMargin). y_bearing is
  // negative for ink above the baseline, so the baseline moves down.
  cairo_move_to(cr, kMargin - extents.x_bearing, kMargin - extents.y_bearing);
  cairo_show_text(cr, text.c_str());
  cairo_destroy(cr);
  cairo_surface_flush(picture);
  return picture;
}

}  // namespace

std::unique_ptr<X11Osd> X11Osd::Open() {
  auto display = linux_platform::X11Display::Open();
  if (!display) return nullptr;
  return std::unique_ptr<X11Osd>(new X11Osd(std::move(display)));
}

X11Osd::X11Osd(std::unique_ptr<linux_platform::X11Display> display)
    : display_(std::move(display)),
      connection_(display_->Connection()),
      screen_(display_->Screen()) {
  window_ = xcb_generate_id(connection_);
  // The values must follow the mask bits' order: background pixel, override-redirect (the window
  // manager leaves the window alone), then the Expose event mask.
  const std::uint32_t values[] = {screen_->black_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(connection_, screen_->root_depth, window_, screen_->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  const std::string title = "Kestrix OSD";
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()), title.c_str());
  // Click-through: no part of the window takes input.
  xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                       XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 0, nullptr);
  xcb_flush(connection_);
}

X11Osd::~X11Osd() {
  xcb_destroy_window(connection_, window_);
  xcb_flush(connection_);
}

void X11Osd::Show(const protocol::OsdRecord& record) {
  // Kept so Draw can render the same record again on an Expose.
  shown_ = record;
  int width = 0;
  int height = 0;
  cairo_surface_t* picture = RenderText(record, &width, &height);
  // Shaped to the text's pixels: the window shows nothing but the letters.
  std::vector<xcb_rectangle_t> runs;
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < height; ++y) {
    // Rows are addressed by the stride, which may be larger than width × 4. Cairo's ARGB32 pixel
    // is a native uint32 with alpha in the top byte.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width;) {
      // Pixels with alpha below 0x60 are left out of the shape. Each run of pixels at or above it
      // becomes a rectangle one pixel high.
      if ((row[x] >> 24) < 0x60) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && (row[x] >> 24) >= 0x60)
        ++x;
      runs.push_back(xcb_rectangle_t{static_cast<std::int16_t>(start), static_cast<std::int16_t>(y),
                                     static_cast<std::uint16_t>(x - start), 1});
    }
  }
  cairo_surface_destroy(picture);
  // The values follow the mask bits' order: x, y, width, height, stack mode. Centring uses the
  // screen size minus the picture size, halved.
  const std::uint32_t geometry[] = {
      static_cast<std::uint32_t>((screen_->width_in_pixels - width) / 2),
      static_cast<std::uint32_t>((screen_->height_in_pixels - height) / 2),
      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), XCB_STACK_MODE_ABOVE};
  xcb_configure_window(connection_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                       geometry);
  // The bounding shape replaces the whole window area. With no runs, nothing of the window shows.
  xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                       XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                       static_cast<std::uint32_t>(runs.size()), runs.data());
  xcb_map_window(connection_, window_);
  // This first draw can come before the server has shown the window; the Expose that follows makes
  // TakeEvents draw again.
  Draw();
  // Each Show restarts the timer, so a new record gets its full display time.
  hideAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(osd::DisplayMs(record));
}

void X11Osd::Draw() {
  if (!shown_) return;
  xcb_visualtype_t* visual = VisualOf(screen_);
  if (visual == nullptr) return;
  int width = 0;
  int height = 0;
  cairo_surface_t* picture = RenderText(*shown_, &width, &height);
  // The target is sized to the picture. Painting the whole picture is enough, because the bounding
  // shape clips it to the letters.
  cairo_surface_t* target = cairo_xcb_surface_create(connection_, window_, visual, width, height);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  cairo_surface_destroy(picture);
  xcb_flush(connection_);
}

int X11Osd::EventFd() const {
  return xcb_get_file_descriptor(connection_);
}

void X11Osd::TakeEvents() {
  bool exposed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The 0x7F mask drops the bit that marks events sent by another client. All queued events are
    // drained and freed, and several Exposes lead to one Draw.
    exposed = exposed || (event->response_type & 0x7F) == XCB_EXPOSE;
    std::free(event);
  }
  if (exposed) Draw();
}

int X11Osd::MsUntilHide() const {
  if (!shown_) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      hideAt_ - std::chrono::steady_clock::now());
  // A passed deadline gives 0, so poll returns at once and HideIfDue runs. The cast truncates: 0.9
  // ms left gives 0 and hides that early.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void X11Osd::HideIfDue() {
  if (!shown_ || MsUntilHide() > 0) return;
  // Clearing shown_ makes MsUntilHide return -1 and makes later Exposes draw nothing.
  shown_.reset();
  xcb_unmap_window(connection_, window_);
  xcb_flush(connection_);
}

}  // namespace kx::linux_osd
