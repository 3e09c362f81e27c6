/*
 * Finds a font file through fontconfig, opens it with FreeType and serves its metrics and grey
 * glyph bitmaps. Font::Create does the search, the opening and the sizing, and passes the sized
 * face to a FreeTypeFont, which owns it from then on. Opening and closing faces goes through one
 * process-wide lock because they change the shared FreeType library. Measuring and rendering don't
 * take that lock and overwrite the face's single glyph slot, so one font must not be used by two
 * threads at once.
 */
#include "host/font/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <mutex>
#include <vector>

namespace host::font {
namespace {

// One FreeType library for the whole run (never freed: faces may outlive any owner).
FT_Library Library() {
  // Runs once; if FreeType fails to start, the null stays for the whole run and every Create
  // returns null.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

std::mutex& FontLock() {
  static std::mutex lock;
  return lock;
}

// The file and face index fontconfig offers for the families, in order of preference.
bool Find(const std::vector<std::string>& families, std::string& file, int& index, std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  for (const std::string& f : families)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
  // Applies the configured substitutions and defaults, which FcFontMatch expects to have been
  // done. The match is the closest font, not necessarily one of the families asked for, so its
  // real family name is read back below.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  FcChar8* name = nullptr;
  int i = 0;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    // The strings belong to match, so they are copied before it is destroyed.
    file = reinterpret_cast<const char*>(path);
    index = FcPatternGetInteger(match, FC_INDEX, 0, &i) == FcResultMatch ? i : 0;
    family = FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name
                 ? reinterpret_cast<const char*>(name)
                 : "";
  }
  FcPatternDestroy(match);
  return found;
}

// Rounds FreeType's 26.6 fixed point (64 units to a pixel) to the nearest pixel, halves upward: 96
// (1.5) gives 128 >> 6 = 2.
int32_t Round26(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

class FreeTypeFont final : public Font {
 public:
  FreeTypeFont(FT_Face face, std::string file, std::string family)
      : face_(face), file_(std::move(file)), family_(std::move(family)) {
    const FT_Size_Metrics& m = face_->size->metrics;
    metrics_.ascent = Round26(m.ascender);
    // FreeType's descender is negative below the baseline; the sign is turned so that descent adds
    // to ascent.
    metrics_.descent = -Round26(m.descender);
    metrics_.height = metrics_.ascent + metrics_.descent;
  }
  ~FreeTypeFont() override {
    std::lock_guard<std::mutex> lock(FontLock());
    FT_Done_Face(face_);
  }

  FontMetrics Metrics() const override { return metrics_; }

  // Rounds each advance before adding, as GlyphGray does for cellIncX, so the width agrees with a
  // pen moved glyph by glyph. A character that fails to load adds nothing, and there is no
  // kerning.
  void Extent(const char32_t* text, size_t count, int32_t& width, int32_t& height) const override {
    width = 0;
    for (size_t i = 0; i < count; ++i)
      if (FT_Load_Char(face_, text[i], FT_LOAD_DEFAULT) == 0) width += Round26(face_->glyph->advance.x);
    height = metrics_.height;
  }

  uint32_t GlyphGray(char32_t code, GlyphMetrics* metrics, uint32_t size, void* buffer) const override {
    if (FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return kGlyphError;
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& b = g->bitmap;
    // A glyph without ink, such as a space, may have any pixel mode; it passes here and returns 0
    // below with its advance filled in.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY && (b.width || b.rows)) return kGlyphError;
    GlyphMetrics gm;
    gm.blackBoxX = b.width;
    gm.blackBoxY = b.rows;
    gm.originX = g->bitmap_left;
    gm.originY = g->bitmap_top;
    gm.cellIncX = Round26(g->advance.x);
    gm.cellIncY = 0;
    // Stored before the size checks, so a size query or a short buffer still yields the metrics.
    if (metrics) *metrics = gm;
    // A glyph 5 pixels wide gets rows of (5 + 3) & ~3 = 8 bytes, the last three of them zero.
    const uint32_t pitch = (b.width + 3u) & ~3u;
    const uint64_t bytes = uint64_t{pitch} * b.rows;
    if (bytes == 0) return 0;
    if (bytes > 0x7FFFFFFF) return kGlyphError;
    if (!buffer || size == 0) return static_cast<uint32_t>(bytes);
    if (size < bytes) return kGlyphError;
    auto* out = static_cast<uint8_t*>(buffer);
    const int max = b.num_grays > 1 ? b.num_grays - 1 : 255;
    for (uint32_t y = 0; y < b.rows; ++y) {
      // The bitmap's pitch is signed and may differ from the output's, so the source row is
      // stepped separately.
      const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
      for (uint32_t x = 0; x < pitch; ++x) {
        const uint32_t v = x < b.width ? row[x] * 255u / static_cast<uint32_t>(max) : 0u;
        out[size_t(y) * pitch + x] = GrayLevel(static_cast<uint8_t>(v));
      }
    }
    return static_cast<uint32_t>(bytes);
  }

  const std::string& Family() const override { return family_; }
  const std::string& File() const override { return file_; }

 private:
  FT_Face face_;
  std::string file_, family_;
  FontMetrics metrics_;
};

}  // namespace

std::unique_ptr<Font> Font::Create(int height, const std::string& family) {
  if (height <= 0) return nullptr;
  std::lock_guard<std::mutex> lock(FontLock());
  FT_Library library = Library();
  static const bool configured = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // the configuration goes with the program
    return true;
  }();
  if (!library || !configured) return nullptr;
  std::vector<std::string> families;
  if (!family.empty()) families.push_back(family);
  // Stays in the list behind a requested family, so fontconfig prefers it when that family is
  // missing.
  families.push_back(kFallbackFamily);
  std::string file, found;
  int index = 0;
  if (!Find(families, file, index, found)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
  FT_Size_RequestRec request{};
  // A cell request scales ascender minus descender, not the em square, to the height; 20 pixels
  // are passed as 1280 units.
  request.type = FT_SIZE_REQUEST_TYPE_CELL;
  request.height = static_cast<FT_Long>(height) * 64;
  if (!FT_IS_SCALABLE(face) || FT_Request_Size(face, &request) != 0) {
    // Closed directly because the lock is already held; going through ~FreeTypeFont would lock the
    // same mutex again.
    FT_Done_Face(face);
    return nullptr;
  }
  return std::make_unique<FreeTypeFont>(face, file, found);
}

}  // namespace host::font
