/*
 * Lays out a message box, paints it into a pixel buffer in memory and copies that to a window,
 * then waits in an event loop of its own until a button is chosen. ShowDrawnBox measures the text
 * and labels with the font, fills a Layout with the sizes, and gives it to Draw, which paints the
 * whole Canvas; Show copies the canvas to the window. A key press repaints with the new focus,
 * while an expose event only copies the finished picture again. The canvas and layout keep one
 * size as long as the box is open.
 */
#include "host/box/drawn_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "host/font/font.h"

namespace host {
namespace {

constexpr int kFontHeight = 18;
constexpr int kMargin = 18;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 12;
constexpr int kMaxTextWidth = 900;
constexpr uint32_t kBackground = 0xFF3A3936u;
constexpr uint32_t kTextColour = 0xFFEEEEEEu;
constexpr uint32_t kButtonColour = 0xFF5E5C58u;
constexpr uint32_t kFocusColour = 0xFF9C7A3Cu;

// Turns UTF-8 into code points, up to the first zero, which ends both the input and the converted
// string. Text that SDL cannot convert is still shown, with one code point per byte.
std::u32string Decode(const std::string& text) {
  std::u32string out;
  if (Uint32* ucs4 = SDL_iconv_utf8_ucs4(text.c_str())) {
    for (const Uint32* p = ucs4; *p; ++p) out.push_back(static_cast<char32_t>(*p));
    SDL_free(ucs4);
  } else {
    // The unsigned type keeps bytes from 0x80 up at 128 to 255; a signed char would turn them into
    // huge code points.
    for (unsigned char c : text) out.push_back(c);
  }
  return out;
}

std::vector<std::u32string> Lines(const std::string& text) {
  // Starts with one line so that back() is valid from the first character. Empty text gives one
  // empty line, and "a\n" gives two.
  std::vector<std::u32string> lines(1);
  for (char32_t c : Decode(text)) {
    if (c == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  return lines;
}

// The box's picture, ARGB, drawn whole for every change of the focused button.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}
  void Fill(int x, int y, int w, int h, uint32_t colour) {
    // The loop bounds are clipped to the canvas, so a rectangle partly or wholly outside it writes
    // nothing beyond the pixels.
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
      for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) pixels_[static_cast<size_t>(j) * width_ + i] = colour;
  }
  // A line of text with its pen starting at x on the baseline y.
  void Text(const font::Font& f, const std::u32string& line, int x, int y) {
    std::vector<uint8_t> bitmap;
    for (char32_t c : line) {
      font::GlyphMetrics m;
      // The first call passes no buffer and gets the size needed, the second fills the bitmap. A
      // size of 0 draws nothing, but the pen still moves on by the cell width.
      const uint32_t size = f.GlyphGray(c, &m, 0, nullptr);
      if (size != font::kGlyphError && size != 0) {
        bitmap.resize(size);
        if (f.GlyphGray(c, &m, size, bitmap.data()) != font::kGlyphError) Glyph(bitmap.data(), m, x, y);
      }
      x += m.cellIncX;
    }
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t* Pixels() { return pixels_.data(); }

 private:
  void Glyph(const uint8_t* gray, const font::GlyphMetrics& m, int penX, int baseline) {
    // Bitmap rows are padded to a multiple of four bytes: a glyph 5 pixels wide has a pitch of 8.
    const uint32_t pitch = (m.blackBoxX + 3) & ~3u;
    for (uint32_t j = 0; j < m.blackBoxY; ++j)
      for (uint32_t i = 0; i < m.blackBoxX; ++i) {
        // originY counts upwards from the baseline while canvas rows count downwards: with the
        // baseline at 30 and originY 12, the glyph's top row lands on row 18.
        const int x = penX + m.originX + static_cast<int>(i), y = baseline - m.originY + static_cast<int>(j);
        if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
        uint32_t& out = pixels_[static_cast<size_t>(y) * width_ + x];
        out = Blend(out, kTextColour, gray[j * pitch + i]);
      }
  }
  // Mixes two colours by a coverage level from 0 (all under) to 64 (all over) and makes the result
  // opaque. For the blue byte of text on the background at level 32: (54 * 32 + 238 * 32) / 64 =
  // 146.
  static uint32_t Blend(uint32_t under, uint32_t over, uint32_t level) {
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
      result |= ((a * (64 - level) + b * level) / 64) << shift;
    }
    return result;
  }

  int width_, height_;
  std::vector<uint32_t> pixels_;
};

// The measurements shared by drawing and hit testing. Both take button positions from ButtonX and
// buttonsY, so a click lands on the button that is seen there.
struct Layout {
  std::vector<std::u32string> lines;
  int lineHeight = 0, ascent = 0, width = 0, height = 0, buttonsY = 0;
  // Centres the row of buttons. Two buttons take 2 * 96 + 12 = 204 pixels; in a box 280 wide they
  // start at 38 and at 38 + 108 = 146.
  int ButtonX(size_t i, size_t count) const {
    const int row = static_cast<int>(count) * kButtonWidth + static_cast<int>(count - 1) * kButtonGap;
    return (width - row) / 2 + static_cast<int>(i) * (kButtonWidth + kButtonGap);
  }
};

void Draw(Canvas& canvas, const font::Font& f, const Layout& l, const std::vector<std::u32string>& labels,
          size_t focus) {
  canvas.Fill(0, 0, canvas.Width(), canvas.Height(), kBackground);
  // Text is placed by its baseline, so the first line sits one ascent below the top margin.
  int y = kMargin + l.ascent;
  for (const auto& line : l.lines) {
    canvas.Text(f, line, kMargin, y);
    y += l.lineHeight;
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    const int x = l.ButtonX(i, labels.size());
    canvas.Fill(x, l.buttonsY, kButtonWidth, kButtonHeight, i == focus ? kFocusColour : kButtonColour);
    int32_t w = 0, h = 0;
    f.Extent(labels[i].data(), labels[i].size(), w, h);
    canvas.Text(f, labels[i], x + (kButtonWidth - w) / 2, l.buttonsY + (kButtonHeight - h) / 2 + l.ascent);
  }
}

// SDL owns the window's surface, so it is fetched for each copy and not freed here. The picture
// surface only wraps the canvas pixels: freeing it leaves them alone, and the canvas must outlive
// it.
bool Show(SDL_Window* window, Canvas& canvas) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return false;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(canvas.Pixels(), canvas.Width(), canvas.Height(), 32,
                                                            canvas.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return false;
  const bool ok = SDL_BlitSurface(picture, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
  SDL_FreeSurface(picture);
  return ok;
}

}  // namespace

int ShowDrawnBox(const std::string& text, const std::string& caption, const std::vector<BoxChoice>& choices,
                 std::string& error) {
  // The code below relies on at least one choice: the last index is size - 1, and the focus moves
  // modulo the size.
  if (choices.empty()) {
    error = "no buttons";
    return 0;
  }
  const std::unique_ptr<font::Font> f = font::Font::Create(kFontHeight, "");
  if (!f) {
    error = "no font face for the box";
    return 0;
  }
  Layout l;
  l.lines = Lines(text);
  const font::FontMetrics metrics = f->Metrics();
  l.lineHeight = metrics.height + 2;
  l.ascent = metrics.ascent;
  std::vector<std::u32string> labels;
  for (const BoxChoice& c : choices) labels.push_back(Decode(c.label));
  int textWidth = 0;
  for (const auto& line : l.lines) {
    int32_t w = 0, h = 0;
    f->Extent(line.data(), line.size(), w, h);
    textWidth = std::max(textWidth, static_cast<int>(w));
  }
  // There is one gap fewer than there are buttons: three take 3 * 108 - 12 = 312 pixels.
  const int buttons = static_cast<int>(choices.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  // Text counts for at most 900 pixels of the width, so it alone makes the window no wider than
  // 936; a wider row of buttons still gets its full width.
  l.width = std::max(std::min(textWidth, kMaxTextWidth), buttons) + 2 * kMargin;
  l.width = std::max(l.width, 280);
  l.buttonsY = kMargin + static_cast<int>(l.lines.size()) * l.lineHeight + kMargin;
  l.height = l.buttonsY + kButtonHeight + kMargin;

  SDL_Window* window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, l.width,
                                        l.height, SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
  if (!window) {
    error = SDL_GetError();
    return 0;
  }
  const Uint32 id = SDL_GetWindowID(window);
  Canvas canvas(l.width, l.height);
  size_t focus = 0;
  const size_t escape = choices.size() - 1;
  Draw(canvas, *f, l, labels, focus);
  if (!Show(window, canvas)) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    return 0;
  }
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);

  // 0 stands for "no answer yet", so the loop ends only on a choice whose answer is not 0.
  int answer = 0;
  while (answer == 0) {
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, 100)) continue;
    // One past the last index means that this event chose nothing.
    size_t chosen = choices.size();
    switch (ev.type) {
      case SDL_QUIT:
        chosen = escape;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.windowID != id) break;
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) chosen = escape;
        // The canvas still holds the last picture, so it needs copying but no new drawing.
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) Show(window, canvas);
        break;
      case SDL_KEYDOWN:
        if (ev.key.windowID != id) break;
        switch (ev.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
          case SDLK_SPACE: chosen = focus; break;
          case SDLK_ESCAPE: chosen = escape; break;
          case SDLK_TAB:
          case SDLK_RIGHT: focus = (focus + 1) % choices.size(); break;
          // The size is added before 1 is taken off because the index is unsigned: from 0 with
          // three buttons, (0 + 3 - 1) % 3 = 2.
          case SDLK_LEFT: focus = (focus + choices.size() - 1) % choices.size(); break;
          default: break;
        }
        Draw(canvas, *f, l, labels, focus);
        Show(window, canvas);
        break;
      case SDL_MOUSEBUTTONUP:
        // The release of a mouse button decides, whichever button it is. The focus plays no part
        // and stays where it was.
        if (ev.button.windowID != id || ev.button.y < l.buttonsY || ev.button.y >= l.buttonsY + kButtonHeight) break;
        for (size_t i = 0; i < choices.size(); ++i) {
          const int x = l.ButtonX(i, choices.size());
          if (ev.button.x >= x && ev.button.x < x + kButtonWidth) chosen = i;
        }
        break;
      default:
        break;
    }
    if (chosen < choices.size()) answer = choices[chosen].answer;
  }
  SDL_DestroyWindow(window);
  return answer;
}

}  // namespace host
