/*
 * Draws text into a Canvas with FreeType, using one font family found through fontconfig.
 * FaceFileFor resolves the font file once per weight, and a Font opens it into its own FreeType
 * library and face. Measure and Draw convert the text from UTF-8 and render glyph by glyph,
 * advancing a pen. Draw blends each glyph's 8-bit bitmap into the canvas as coverage. When the
 * library or face cannot be opened, Usable is false and the font measures 0 and draws nothing.
 */
#include "picture/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_util.h"

namespace kx::picture {

namespace {

constexpr char kFamily[] = "DejaVu Sans";

struct FaceFile {
  std::string path;
  int index = 0;
};

// Lets unique_ptr free fontconfig objects with their own destroy functions.
template <typename T, void (*Free)(T*)>
struct FcDeleter {
  void operator()(T* p) const { Free(p); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcDeleter<FcConfig, FcConfigDestroy>>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcDeleter<FcPattern, FcPatternDestroy>>;

// The file of DejaVu Sans in the weight asked for, as the system's font configuration knows it.
// Nothing when the system lacks that face: fontconfig would offer another family or weight
// instead, and pictures keep one look or have no text.
std::optional<FaceFile> LookUpFace(bool bold) {
  // A configuration is built per lookup and freed on return. FaceFileFor keeps that to two lookups
  // per process.
  const FcConfigPtr config(FcInitLoadConfigAndFonts());
  const FcPatternPtr pattern(FcPatternCreate());
  if (!config || !pattern) return std::nullopt;
  const int weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  // Fills in the configured and default properties, which fontconfig expects before matching.
  FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // The best match is returned even when it differs from the request, so its family and weight are
  // checked below.
  const FcPatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
  if (!match) return std::nullopt;
  FcChar8* family = nullptr;
  FcChar8* file = nullptr;
  int matchedWeight = -1;
  FaceFile face;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
      FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &matchedWeight) != FcResultMatch ||
      FcPatternGetInteger(match.get(), FC_INDEX, 0, &face.index) != FcResultMatch) {
    return std::nullopt;
  }
  if (std::string_view(reinterpret_cast<const char*>(family)) != kFamily ||
      matchedWeight != weight) {
    return std::nullopt;
  }
  // The file string belongs to match, which is destroyed on return, so it is copied here.
  face.path = reinterpret_cast<const char*>(file);
  return face;
}

// Looked up once per process and weight: the font configuration reads its caches each time.
const std::optional<FaceFile>& FaceFileFor(bool bold) {
  // Function-local statics are initialised once and in a thread-safe way. Both weights are looked
  // up on the first call, whichever one is asked for.
  static const std::optional<FaceFile> boldFace = LookUpFace(true);
  static const std::optional<FaceFile> regularFace = LookUpFace(false);
  return bold ? boldFace : regularFace;
}

}  // namespace

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face is released before the library it was opened from.
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  // Loads and renders a code point at a size; false when the face has no such glyph.
  bool Render(char32_t c, int size) const {
    // The size is a pixel height. FT_LOAD_RENDER leaves an anti-aliased bitmap in the face's
    // single glyph slot, which the next Render overwrites.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    return FT_Load_Char(face, c, FT_LOAD_RENDER) == 0;
  }
};

Font::Font(bool bold) : face_(std::make_unique<Face>()) {
  // On failure the pointers stay null, so Usable is false.
  if (FT_Init_FreeType(&face_->library) != 0) {
    face_->library = nullptr;
    return;
  }
  const std::optional<FaceFile>& file = FaceFileFor(bold);
  if (!file) return;
  if (FT_New_Face(face_->library, file->path.c_str(), file->index, &face_->face) != 0) {
    face_->face = nullptr;
  }
}

Font::~Font() = default;

bool Font::Usable() const {
  return face_->face != nullptr;
}

double Font::Measure(std::string_view text, int size) const {
  if (!Usable()) return 0;
  double width = 0;
  for (char16_t c : FromUtf8(text)) {
    // Advances are in 26.6 fixed point; 640 becomes 10 pixels. Glyphs that fail to render add no
    // width.
    if (face_->Render(c, size)) width += static_cast<double>(face_->face->glyph->advance.x) / 64;
  }
  return width;
}

void Font::Draw(Canvas& canvas, double x, double baseline, std::string_view text, int size,
                Rgb colour) const {
  if (!Usable()) return;
  double pen = x;
  for (char16_t c : FromUtf8(text)) {
    if (!face_->Render(c, size)) continue;
    const FT_GlyphSlot glyph = face_->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    // bitmap_left is the offset right of the pen. bitmap_top is the height above the baseline, so
    // it is subtracted to get the top row.
    const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
    const int top = static_cast<int>(std::lround(baseline)) - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const unsigned char level =
            bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col];
        canvas.Blend(left + static_cast<int>(col), top + static_cast<int>(row), colour,
                     level / 255.0);
      }
    }
    pen += static_cast<double>(glyph->advance.x) / 64;
  }
}

void Font::DrawCentred(Canvas& canvas, double x, double baseline, std::string_view text, int size,
                       Rgb colour) const {
  // The text is measured first and shifted left by half its width, so each glyph is rendered
  // twice.
  Draw(canvas, x - Measure(text, size) / 2, baseline, text, size, colour);
}

}  // namespace kx::picture
