/*
 * Stands in for a GPU backend by writing the calls it receives as text lines, counting them, and
 * keeping a 32-bit pixel copy of the back buffers and textures. Clears, colour fills, stretches
 * and texture updates really change those pixels, while draws only leave a line and a count, so a
 * read-back shows no drawn geometry. Calls report through Note or State, or through Quiet when the
 * log is off and the line would be costly to build. The current target, the vertex layout and the
 * swap index are kept in either case, because later calls depend on them.
 */
#include "host/d3d/backend_record.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "host/d3d/d3d_types.h"

namespace host::d3d {
namespace {

// Values outside the six cases give "?", so a draw with an odd primitive type still gets its log
// line.
const char* PrimitiveName(uint32_t p) {
  switch (p) {
    case D3DPT_POINTLIST: return "points";
    case D3DPT_LINELIST: return "lines";
    case D3DPT_LINESTRIP: return "linestrip";
    case D3DPT_TRIANGLELIST: return "trilist";
    case D3DPT_TRIANGLESTRIP: return "tristrip";
    case D3DPT_TRIANGLEFAN: return "trifan";
    default: return "?";
  }
}

// Gives "back" for the back buffer and, for example, "#7" for texture 7.
std::string Surface(ResourceId id) { return id == kBackBuffer ? "back" : "#" + std::to_string(id); }

// Joins n values with single spaces: 1 and 0.5 give "1 0.5". %g keeps six significant digits, so
// values that differ only beyond those log the same text, and the longest float fits easily in the
// 32 bytes.
std::string Floats(const float* v, uint32_t n) {
  std::string s;
  char buf[32];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", static_cast<double>(v[i]));
    s += buf;
  }
  return s;
}

// A surface's pixels. A fill of the whole surface only notes its colour; the pixels are written when
// something reads or changes part of them (the game clears every target each frame).
struct Image {
  uint32_t width = 0, height = 0;
  // Stale while solid is set, so read it through Settled. The three fields are mutable because
  // writing out a pending fill changes how the image is stored, not what it shows.
  mutable std::vector<uint32_t> pixels;
  mutable bool solid = false;
  mutable uint32_t solidArgb = 0;

  // Writes out a pending whole-surface fill, if there is one, and clears the flag so that later
  // partial writes are not covered by it again.
  const std::vector<uint32_t>& Settled() const {
    if (solid) {
      std::fill(pixels.begin(), pixels.end(), solidArgb);
      solid = false;
    }
    return pixels;
  }
  // as_const picks the const overload; without it this function would call itself. Casting the
  // const away is sound because the object here is not const.
  std::vector<uint32_t>& Settled() { return const_cast<std::vector<uint32_t>&>(std::as_const(*this).Settled()); }
};

// Counts each logged or quiet call once in the stats, whether or not the log is on, so the counts
// of a run do not depend on logging.
class Recorder final : public RecordingBackend {
 public:
  const char* Name() const override { return "recording"; }

  void EnableLog(bool on) override { logging_ = on; }
  void EnableVertexLog(bool on) override { vertexLog_ = on; }
  const std::vector<std::string>& Log() const override { return log_; }
  void ClearLog() override { log_.clear(); }

  // Returns a copy, or an empty vector for an unknown id. For the back buffer this is the image
  // now being drawn to, so after Present it is no longer the frame just shown.
  std::vector<uint32_t> Pixels(ResourceId surface) const override {
    const Image* img = Find(surface, false);
    return img ? img->Settled() : std::vector<uint32_t>{};
  }

  bool SetBackBuffer(const BackBufferDesc& d) override {
    Note("backbuffer %ux%u depth %u", d.width, d.height, d.depthFormat);
    // Both images are replaced by zeroed ones and any pending fill goes with them. The product is
    // taken in size_t so that it does not wrap at 32 bits.
    for (Image& img : swap_) img = {d.width, d.height, std::vector<uint32_t>(size_t{d.width} * d.height, 0)};
    return true;
  }

  bool CreateTexture(ResourceId id, const TextureDesc& d) override {
    Note("texture.create #%u %ux%u fmt %u rt %u", id, d.width, d.height, d.format, d.renderTarget);
    // Creating an id that already exists replaces its image, size included.
    textures_[id] = {d.width, d.height, std::vector<uint32_t>(size_t{d.width} * d.height, 0)};
    return true;
  }
  void UpdateTexture(ResourceId id, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const void* pixels,
                     uint32_t pitch) override {
    Note("texture.update #%u %u,%u %ux%u", id, x, y, w, h);
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    Image& img = it->second;
    // A pending fill must be written out first; otherwise a later Settled would paint over the
    // pixels copied below.
    img.Settled();
    // Rows below the image are dropped and each row is cut at the right edge: with width 64, x 60
    // and w 8, four pixels are copied. The pitch is in bytes, and the source advances by it even
    // when the row is cut.
    for (uint32_t r = 0; r < h && y + r < img.height; ++r)
      std::memcpy(&img.pixels[size_t(y + r) * img.width + x], static_cast<const uint8_t*>(pixels) + size_t(r) * pitch,
                  size_t(std::min(w, img.width - x)) * 4);
  }
  void DestroyTexture(ResourceId id) override {
    Note("texture.destroy #%u", id);
    textures_.erase(id);
  }
  bool CreateBuffer(ResourceId id, uint32_t size, bool index) override {
    Note("buffer.create #%u %u %s", id, size, index ? "index" : "vertex");
    return true;
  }
  // Buffer contents are not kept; only the range appears in the log.
  void UpdateBuffer(ResourceId id, uint32_t offset, uint32_t size, const void*) override {
    Note("buffer.update #%u %u+%u", id, offset, size);
  }
  void DestroyBuffer(ResourceId id) override { Note("buffer.destroy #%u", id); }
  bool CreateShader(ResourceId id, const ShaderProgram& p) override {
    Note("shader.create #%u %s_%u_%u %zu", id, p.kind == ShaderKind::kVertex ? "vs" : "ps", p.major, p.minor,
         p.instructions.size());
    return true;
  }
  void DestroyShader(ResourceId id) override { Note("shader.destroy #%u", id); }

  void SetRenderTarget(ResourceId colour, bool depth) override {
    // Set before the early return because Clear fills this surface even when the log is off. The
    // depth flag is only logged.
    target_ = colour;
    if (Quiet(true)) return;
    State("target %s depth %d", Surface(colour).c_str(), depth ? 1 : 0);
  }
  // No Quiet check here: the arguments are plain numbers, so there is no string to save, and State
  // counts the call by itself.
  void SetViewport(const ViewportState& v) override {
    State("viewport %d %d %d %d %g %g", v.x, v.y, v.width, v.height, double(v.minZ), double(v.maxZ));
  }
  void SetBlend(const BlendState& b) override { State("blend %u %u %u %u", b.enable, b.src, b.dst, b.writeMask); }
  void SetDepth(const DepthState& d) override { State("depth %u %u %u", d.enable, d.write, d.func); }
  void SetCull(uint8_t c) override { State("cull %u", c); }
  void SetProgram(const ProgramKey& k) override {
    if (Quiet(true)) return;
    const FragmentKey& f = k.fragment;
    // The strings behind these c_str() pointers are temporaries that live until the end of the
    // whole statement, which is long enough for State to format them. Moving one into an earlier
    // pointer variable would leave it dangling.
    State("program vs %s ps %s alpha %u fog %u specular %u tex %u color %u %u %u alpha %u %u %u",
          k.vertexShader ? ("#" + std::to_string(k.vertexShader)).c_str() : ("fvf " + std::to_string(k.fvf)).c_str(),
          k.pixelShader ? ("#" + std::to_string(k.pixelShader)).c_str() : "-", f.alphaFunc, f.fogMode, f.specular,
          f.texture0, f.colorOp, f.colorArg1, f.colorArg2, f.alphaOp, f.alphaArg1, f.alphaArg2);
  }
  void SetFixedConstants(const FixedConstants& c) override {
    if (Quiet(true)) return;
    State("fixed vp %s aref %g fog %s fogcolor %s tf %s", Floats(c.viewport, 4).c_str(), double(c.alphaRef[0]),
          Floats(c.fog, 4).c_str(), Floats(c.fogColor, 3).c_str(), Floats(c.textureFactor, 4).c_str());
  }
  // Counts are in registers of four floats, so first 4 and count 2 logs "vsconst 4+2" followed by
  // eight numbers.
  void SetVertexConstants(uint32_t first, uint32_t count, const float* v) override {
    if (Quiet(true)) return;
    State("vsconst %u+%u %s", first, count, Floats(v, count * 4).c_str());
  }
  void SetPixelConstants(uint32_t first, uint32_t count, const float* v) override {
    if (Quiet(true)) return;
    State("psconst %u+%u %s", first, count, Floats(v, count * 4).c_str());
  }
  void SetTexture(uint32_t stage, ResourceId t) override {
    if (Quiet(true)) return;
    State("texture %u %s", stage, t ? ("#" + std::to_string(t)).c_str() : "-");
  }
  void SetSampler(uint32_t stage, const SamplerState& s) override {
    State("sampler %u mag %u min %u mip %u address %u %u", stage, s.magFilter, s.minFilter, s.mipFilter, s.addressU,
          s.addressV);
  }
  void SetVertexInput(const VertexInput& in) override {
    input_ = in;  // kept with the log off too: the vertex lines of later draws read it
    if (Quiet(true)) return;
    std::string attribs;
    // Each enabled attribute becomes index:type@offset, so attribute 0 of type 2 at byte 12 reads
    // " 0:2@12". Disabled ones are left out.
    for (uint32_t i = 0; i < kMaxAttribs; ++i)
      if (in.attribs[i].enabled)
        attribs += " " + std::to_string(i) + ":" + std::to_string(in.attribs[i].type) + "@" +
                   std::to_string(in.attribs[i].offset);
    State("input %s +%u /%u%s", in.buffer == kUserBuffer ? "user" : ("#" + std::to_string(in.buffer)).c_str(),
          in.offset, in.stride, attribs.c_str());
  }
  void SetIndexBuffer(ResourceId b) override {
    if (Quiet(true)) return;
    State("indices %s", b == kUserBuffer ? "user" : ("#" + std::to_string(b)).c_str());
  }

  void Draw(uint32_t p, uint32_t first, uint32_t count) override {
    ++stats_.draws;
    Note("draw %s %u+%u", PrimitiveName(p), first, count);
  }
  void DrawIndexed(uint32_t p, int32_t base, uint32_t first, uint32_t count) override {
    ++stats_.draws;
    Note("drawindexed %s base %d %u+%u", PrimitiveName(p), base, first, count);
  }
  // The vertex lines need both log switches on, and they are decoded with the layout from the last
  // SetVertexInput, which therefore has to come before this call.
  void DrawUser(uint32_t p, const void* data, uint32_t bytes, uint32_t vertices, const uint16_t*,
                uint32_t indices) override {
    ++stats_.draws;
    Note("drawuser %s %u vertices %u bytes %u indices", PrimitiveName(p), vertices, bytes, indices);
    if (logging_ && vertexLog_) LogVertices(static_cast<const uint8_t*>(data), bytes, vertices);
  }

  // Only the colour flag changes pixels, and only inside the given rectangle; depth and stencil
  // values are just logged.
  void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil, const ViewportState& r) override {
    Note("clear %u %08x %g %u at %d %d %d %d", flags, argb, double(z), stencil, r.x, r.y, r.width, r.height);
    if (flags & D3DCLEAR_TARGET) Fill(target_, r.x, r.y, r.width, r.height, argb);
  }
  void ColorFill(ResourceId s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb) override {
    if (!Quiet(false)) Note("colorfill %s %d %d %d %d %08x", Surface(s).c_str(), x, y, w, h, argb);
    Fill(s, x, y, w, h, argb);
  }
  void Stretch(ResourceId src, const int32_t s[4], ResourceId dst, const int32_t d[4], bool linear) override {
    if (!Quiet(false))
      Note("stretch %s %d %d %d %d to %s %d %d %d %d %s", Surface(src).c_str(), s[0], s[1], s[2], s[3],
           Surface(dst).c_str(), d[0], d[1], d[2], d[3], linear ? "linear" : "point");
    const Image* from = Find(src, false);
    Image* to = Find(dst, false);
    if (!from || !to) return;
    // A copy, not a reference: source and destination may be the same surface, and writing would
    // then change pixels still to be read.
    const std::vector<uint32_t> copy = from->Settled();
    std::vector<uint32_t>& out = to->Settled();
    for (int32_t y = 0; y < d[3]; ++y)
      for (int32_t x = 0; x < d[2]; ++x) {
        // Nearest-pixel sampling, whatever the filter in the log says. Multiplying before dividing
        // keeps the fraction: stretching 2 pixels to 4 reads columns 0, 0, 1, 1. An empty
        // destination skips the loops, so the division by its size is not reached.
        const int32_t sx = s[0] + x * s[2] / d[2], sy = s[1] + y * s[3] / d[3];
        out[size_t(d[1] + y) * to->width + size_t(d[0] + x)] = copy[size_t(sy) * from->width + size_t(sx)];
      }
  }
  bool ReadSurface(ResourceId s, bool front, void* out, uint32_t pitch, uint32_t w, uint32_t h) override {
    Note("read %s%s", Surface(s).c_str(), front ? " front" : "");
    const Image* img = Find(s, front);
    // The caller's size must match the surface exactly; otherwise, or for an unknown id, the
    // output is left untouched.
    if (!img || img->width != w || img->height != h) return false;
    for (uint32_t r = 0; r < h; ++r)
      std::memcpy(static_cast<uint8_t*>(out) + size_t(r) * pitch, &img->Settled()[size_t(r) * w], size_t(w) * 4);
    return true;
  }
  void Present(void (*overlay)()) override {
    Note("present");
    // Runs before the swap, so whatever the overlay sends to the back buffer belongs to the frame
    // being shown.
    if (overlay) overlay();
    // Swaps roles without copying: the new back buffer still holds the frame before the one just
    // shown, until something fills it.
    back_ ^= 1;
  }

  BackendStats Stats() const override { return stats_; }

 private:
  // The front flag matters only for the back buffer, where it picks the image last presented.
  // Unknown ids give null, which callers must check.
  const Image* Find(ResourceId id, bool front) const {
    if (id == kBackBuffer) return &swap_[front ? back_ ^ 1 : back_];
    auto it = textures_.find(id);
    return it == textures_.end() ? nullptr : &it->second;
  }
  Image* Find(ResourceId id, bool front) { return const_cast<Image*>(std::as_const(*this).Find(id, front)); }

  void Fill(ResourceId s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb) {
    Image* img = Find(s, false);
    if (!img) return;
    // Clips the rectangle to the image: x -10 with w 30 fills columns 0 to 19. A rectangle wholly
    // outside comes out empty and changes nothing.
    const int32_t top = std::max(0, y), bottom = std::min<int32_t>(y + h, int32_t(img->height));
    const int32_t left = std::max(0, x), right = std::min<int32_t>(x + w, int32_t(img->width));
    if (top >= bottom || left >= right) return;
    // Covering the whole image makes the old pixels irrelevant, so noting the colour is enough,
    // and a second such fill merely replaces the first.
    if (top == 0 && left == 0 && bottom == int32_t(img->height) && right == int32_t(img->width)) {
      img->solid = true;
      img->solidArgb = argb;
      return;
    }
    std::vector<uint32_t>& pixels = img->Settled();
    for (int32_t r = top; r < bottom; ++r)
      std::fill_n(pixels.begin() + ptrdiff_t(size_t(r) * img->width + size_t(left)), right - left, argb);
  }

  // Adds one line per vertex straight to the log, without Note, so these lines do not raise the
  // call count.
  void LogVertices(const uint8_t* data, uint32_t bytes, uint32_t count) {
    const uint32_t stride = input_.stride;
    // Stops at the last vertex that fits completely: 100 bytes at stride 24 give four lines,
    // whatever count says. A null pointer or a zero stride gives none.
    for (uint32_t v = 0; v < count && data && stride && uint64_t(v + 1) * stride <= bytes; ++v) {
      std::string line = "vertex";
      for (const AttribFormat& a : input_.attribs) {
        if (!a.enabled) continue;
        const uint8_t* at = data + size_t(v) * stride + a.offset;
        // The float types run from 0 to 3 for one to four floats, hence type + 1. Other types get
        // 0 here and are logged as their first four bytes in hex.
        const uint32_t floats = a.type <= D3DDECLTYPE_FLOAT4 ? a.type + 1u : 0u;
        // An attribute reaching past its vertex is skipped: three floats at offset 12 need 24
        // bytes, so stride 20 leaves them out.
        if (a.offset + 4u * (floats ? floats : 1u) > stride) continue;
        float f[4] = {};
        std::memcpy(f, at, 4u * floats);
        if (floats) {
          line += " " + Floats(f, floats);
        } else {
          uint32_t word;
          std::memcpy(&word, at, 4);
          char buf[16];
          std::snprintf(buf, sizeof buf, " %08x", word);
          line += buf;
        }
        line += ";";
      }
      if (line.back() == ';') line.pop_back();
      log_.push_back(std::move(line));
    }
  }

  // The attribute lets the compiler check arguments against the format. Its positions are 2 and 3
  // because the hidden this pointer counts as the first.
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    ++stats_.calls;
    if (!logging_) return;
    char buf[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the full length without the terminator, so up to 255 characters fit in the
    // buffer and longer lines are formatted again below.
    if (n < static_cast<int>(sizeof buf)) {
      log_.emplace_back(buf);
      return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    // Drops the terminator that the extra character made room for.
    big.pop_back();
    log_.push_back(std::move(big));
  }

  template <typename... Args>
  void State(const char* format, Args... args) {
    ++stats_.stateSets;
    Note(format, args...);
  }

  // Counts a call that logs nothing; true when the log is off, so the line need not be built.
  bool Quiet(bool state) {
    // Counts nothing here, since the caller goes on to Note or State, which does; counting in both
    // places would double the call.
    if (logging_) return false;
    ++stats_.calls;
    if (state) ++stats_.stateSets;
    return true;
  }

  bool logging_ = false;
  bool vertexLog_ = false;
  VertexInput input_;
  std::vector<std::string> log_;
  BackendStats stats_;
  std::map<ResourceId, Image> textures_;
  // Both are 0 by 0 until SetBackBuffer, so fills before it clip to nothing.
  Image swap_[2];
  int back_ = 0;
  // Holds the id rather than an image, so a back-buffer target follows the swap in Present, and a
  // destroyed texture is simply not found.
  ResourceId target_ = kBackBuffer;
};

}  // namespace

std::unique_ptr<RecordingBackend> CreateRecordingBackend() { return std::make_unique<Recorder>(); }

}  // namespace host::d3d
