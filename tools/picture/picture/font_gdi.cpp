// The picture font on Windows: the system's sans-serif face through GDI, drawn anti-aliased
// into a 32-bit DIB section and blended onto the canvas by its coverage.
#include "picture/font.h"

#include "platform/text_util.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kx::picture {

// dc is a memory device context compatible with the screen. When its creation fails it stays null,
// every method then draws nothing or returns 0, and Usable() is false.
struct Font::Face {
  bool bold = false;
  HDC dc = nullptr;
};

namespace {

// Each UTF-16 code unit is copied into a wstring, which is also 16-bit on Windows, so surrogate
// pairs pass through unchanged.
std::wstring Wide(std::string_view text) {
  const std::u16string wide = FromUtf8(text);
  return std::wstring(wide.begin(), wide.end());
}

// A negative height asks GDI for the character (em) height rather than the cell height, which
// matches the pixels-per-em size. Each call makes a new font, and the caller deletes it.
HFONT MakeFont(bool bold, int size) {
  return CreateFontW(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, L"Arial");
}

}  // namespace

Font::Font(bool bold) : face_(std::make_unique<Face>()) {
  face_->bold = bold;
  face_->dc = CreateCompatibleDC(nullptr);
}

Font::~Font() {
  if (face_->dc != nullptr) DeleteDC(face_->dc);
}

// Measures a sample letter, so this is false both when there is no DC and when no font could be
// made.
bool Font::Usable() const {
  return face_->dc != nullptr && Measure("M", 12) > 0;
}

// The font is selected only for this measurement. The previous object is put back before the font
// is deleted, so the DC holds no font of ours between calls.
double Font::Measure(std::string_view text, int size) const {
  if (face_->dc == nullptr || text.empty()) return 0;
  HFONT font = MakeFont(face_->bold, size);
  if (font == nullptr) return 0;
  HGDIOBJ old = SelectObject(face_->dc, font);
  const std::wstring wide = Wide(text);
  ::SIZE extent{};
  const BOOL ok =
      GetTextExtentPoint32W(face_->dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SelectObject(face_->dc, old);
  DeleteObject(font);
  return ok ? extent.cx : 0;
}

void Font::Draw(Canvas& canvas, double x, double baseline, std::string_view text, int size,
                Rgb colour) const {
  if (face_->dc == nullptr || text.empty()) return;
  // Two spare pixels on each side catch glyph overhang. Text that measures as 0 leaves a width of
  // 4 and draws nothing.
  const int width = static_cast<int>(std::ceil(Measure(text, size))) + 4;
  const int height = size * 2;
  if (width <= 4) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(face_->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return;
  HFONT font = MakeFont(face_->bold, size);
  HGDIOBJ oldBitmap = SelectObject(face_->dc, bitmap);
  HGDIOBJ oldFont = SelectObject(face_->dc, font);
  // Starts from black, so afterwards any nonzero pixel is covered by text.
  std::fill_n(static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(width) * height, 0u);
  SetBkMode(face_->dc, TRANSPARENT);
  SetTextColor(face_->dc, RGB(255, 255, 255));
  SetTextAlign(face_->dc, TA_BASELINE | TA_LEFT);
  const std::wstring wide = Wide(text);
  // The bitmap is 2 × size rows with the baseline at row size·3/2. For size 12 that is 24 rows
  // with the baseline at row 18, leaving 6 rows for descenders; top places bitmap row 0 on the
  // canvas.
  const int top = static_cast<int>(std::floor(baseline)) - size * 3 / 2;
  TextOutW(face_->dc, 2, static_cast<int>(std::floor(baseline)) - top, wide.c_str(),
           static_cast<int>(wide.size()));
  // GDI may batch its drawing, and the flush makes the DIB bits hold the text before they are
  // read.
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  const int left = static_cast<int>(std::floor(x)) - 2;
  for (int y = 0; y < height; ++y) {
    for (int column = 0; column < width; ++column) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + column];
      // With white text on black every channel is coverage. Taking the largest channel means
      // per-channel smoothing still counts fully.
      const int coverage = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
      if (coverage > 0) canvas.Blend(left + column, top + y, colour, coverage / 255.0);
    }
  }
  SelectObject(face_->dc, oldFont);
  SelectObject(face_->dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
}

void Font::DrawCentred(Canvas& canvas, double x, double baseline, std::string_view text, int size,
                       Rgb colour) const {
  // Shifts left by half the measured width: text 40 pixels wide at x = 100 starts at 80.
  Draw(canvas, x - Measure(text, size) / 2, baseline, text, size, colour);
}

}  // namespace kx::picture
