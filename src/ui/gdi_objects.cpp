/*
 * Thin owners of platform graphics handles. Bitmap deletes its handle on Reset or replacement,
 * MemoryDc deletes its device context, and SelectedBitmap restores the object it displaced.
 * WindowDc and PaintDc pair each acquire with its release. DrawBitmapOrFill combines these
 * wrappers to copy an image, or fills the area when there is none.
 */
#include "ui/gdi_objects.h"

#include "platform/graphics_flags.h"
#include "platform/platform.h"

namespace kx::ui {

void Bitmap::Attach(HBITMAP handle) {
  // Re-attaching the held handle must not delete the handle that is about to be kept.
  if (handle == handle_) return;
  Reset();
  handle_ = handle;
}

void Bitmap::Reset() {
  if (handle_ != nullptr) os::Graphics().DeleteObject(handle_);
  handle_ = nullptr;
}

SIZE Bitmap::Size() const {
  BITMAP info;
  if (handle_ == nullptr || !os::Graphics().GetBitmapInfo(handle_, &info)) return SIZE{};
  return SIZE{info.bmWidth, info.bmHeight};
}

MemoryDc::MemoryDc(HDC compatibleWith) : dc_(os::Graphics().CreateCompatibleDC(compatibleWith)) {}

MemoryDc::~MemoryDc() {
  if (dc_ != nullptr) os::Graphics().DeleteDC(dc_);
}

SelectedBitmap::SelectedBitmap(HDC dc, HBITMAP bitmap) : dc_(dc) {
  // A selection is made only with both a device context and a bitmap.
  if (dc != nullptr && bitmap != nullptr) previous_ = os::Graphics().SelectObject(dc, bitmap);
}

SelectedBitmap::~SelectedBitmap() {
  if (previous_ != nullptr) os::Graphics().SelectObject(dc_, previous_);
}

WindowDc::WindowDc(HWND window) : window_(window), dc_(os::Graphics().GetDC(window)) {}

WindowDc::~WindowDc() {
  if (dc_ != nullptr) os::Graphics().ReleaseDC(window_, dc_);
}

PaintDc::PaintDc(HWND window) : window_(window) {
  os::Graphics().BeginPaint(window, &paint_);
}

PaintDc::~PaintDc() {
  if (paint_.hdc != nullptr) os::Graphics().EndPaint(window_, paint_);
}

void DrawBitmapOrFill(HDC canvas, const Bitmap& image, int width, int height, COLORREF fallback) {
  Graphics& graphics = os::Graphics();
  if (image) {
    MemoryDc source(canvas);
    // Declared after source, so it is destroyed first, putting the old object back before the
    // device context is deleted.
    SelectedBitmap selected(source.Get(), image.Handle());
    if (selected) {
      graphics.BitBlt(canvas, 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
      return;
    }
  }
  // Reached when there is no image or it could not be selected.
  graphics.FillSolidRect(canvas, RECT{0, 0, width, height}, fallback);
}

}  // namespace kx::ui
