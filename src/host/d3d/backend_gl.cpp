/*
 * Carries out the device's drawing with OpenGL and remembers the state it last sent, so that calls
 * which would change nothing can be skipped. Work belongs to the thread that built the object;
 * calls from other threads are queued and replayed there before its next one. Programs are built
 * on demand: SetProgram looks up the key, and a miss generates, compiles and links both shader
 * halves. The picture is drawn into one of two textures, top row first; Present scales it into the
 * window and swaps the textures' roles.
 */
#include "host/d3d/backend_gl.h"

#include <epoxy/gl.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/d3d/d3d_types.h"
#include "host/host.h"

// Every call into GL is counted (BackendStats::calls).
#define Call(expr) (++stats_.calls, expr)

namespace host::d3d {
namespace {

// Shared by all backends of the process and kept apart from BackendStats. Relaxed order is enough,
// since no other data depend on the count.
std::atomic<uint64_t> g_bufferUploads{0};
void CountUpload() { g_bufferUploads.fetch_add(1, std::memory_order_relaxed); }

constexpr GLuint kScratchUnit = 15;  // uploads bind here, leaving the draw units alone
constexpr uint32_t kUnits = kStageCount;

// Triangle lists take the default branch, as does any value not named here.
GLenum Mode(uint32_t p) {
  switch (p) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// The default covers D3DBLEND_ONE and any factor without a case of its own.
GLenum Factor(uint8_t b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// Both enumerations list the eight functions in the same order, so an offset is enough:
// D3DCMP_LESSEQUAL is 4 and becomes GL_NEVER + 3, which is GL_LEQUAL. Values outside the range
// compare as always.
GLenum Compare(uint8_t c) { return c >= D3DCMP_NEVER && c <= D3DCMP_ALWAYS ? GL_NEVER + (c - 1u) : GL_ALWAYS; }

GLint Address(uint8_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Anything but linear, "none" included, samples the nearest texel. No mipmap variant is needed, as
// the textures here have a single level.
GLint Filter(uint8_t f) { return f == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

// Hashes fields of the key, so equal keys get equal hashes, as the maps require. Two different
// keys may still collide; the maps then tell them apart with operator==.
struct ProgramHash {
  size_t operator()(const ProgramKey& k) const {
    const FragmentKey& f = k.fragment;
    uint64_t h = k.vertexShader * 0x9E3779B97F4A7C15ull ^ (uint64_t{k.fvf} << 32) ^ (uint64_t{k.pixelShader} << 16);
    const uint8_t bytes[] = {f.alphaFunc, f.fogMode,   f.specular, f.texture0,  f.colorOp,
                             f.colorArg1, f.colorArg2, f.alphaOp,  f.alphaArg1, f.alphaArg2};
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return static_cast<size_t>(h);
  }
};

// A texture and the framebuffer that draws into it. For a device texture the framebuffer stays 0
// until Fbo first needs it; fboDepth tells whether the shared depth buffer is attached to it now.
struct GlTexture {
  GLuint texture = 0;
  GLuint fbo = 0;
  bool fboDepth = false;
  uint32_t width = 0, height = 0;
};

// Public methods that reach GL first ask Foreign, which queues the call when it comes from another
// thread, and then Live, which stops them once the context is gone. A new method that touches GL
// needs both, in that order, with copies of any memory its pointers refer to.
class GlBackend final : public Backend {
 public:
  // Needs a current context. The state set here has to agree with the initial values of the
  // members that mirror it, or the filter would skip calls that are needed.
  GlBackend() {
    // One vertex array object stays bound for the life of the backend, so attribute and index
    // buffer bindings can be tracked in plain members.
    Call(glGenVertexArrays(1, &vao_));
    Call(glBindVertexArray(vao_));
    Call(glGenBuffers(1, &streamVertices_));
    Call(glGenBuffers(1, &streamIndices_));
    // Bytes for 256 vertex and 32 pixel constants of four floats each (4096 and 512), then the
    // fixed block. The index in this array is also the binding point and the block number that
    // UploadUniform takes.
    const GLsizeiptr sizes[3] = {256 * 16, 32 * 16, sizeof(FixedConstants)};
    Call(glGenBuffers(3, ubo_));
    for (GLuint i = 0; i < 3; ++i) {
      Call(glBindBuffer(GL_UNIFORM_BUFFER, ubo_[i]));
      Call(glBufferData(GL_UNIFORM_BUFFER, sizes[i], nullptr, GL_DYNAMIC_DRAW));
      Call(glBindBufferBase(GL_UNIFORM_BUFFER, i, ubo_[i]));
    }
    // glBindBufferBase sets the general uniform binding as well, so the last buffer of the loop is
    // the one bound now.
    boundUniform_ = ubo_[2];
    Call(glGenSamplers(kUnits, samplers_));
    // A new GL sampler does not start with nearest filtering, so that is set to match the default
    // SamplerState. Wrapping already starts as repeat, which is what address mode 1 maps to.
    for (GLuint i = 0; i < kUnits; ++i) {
      Call(glBindSampler(i, samplers_[i]));
      Call(glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST));
      Call(glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST));
      sampler_[i] = SamplerState{};
    }
    // A known starting state, whatever the context saw before.
    Call(glDisable(GL_DITHER));
    Call(glDisable(GL_BLEND));
    Call(glDisable(GL_DEPTH_TEST));
    Call(glDepthMask(GL_TRUE));
    Call(glDisable(GL_CULL_FACE));
    Call(glFrontFace(GL_CCW));
    Call(glDisable(GL_SCISSOR_TEST));
    Call(glDisable(GL_STENCIL_TEST));
    ColorMask(0xF);
    Call(glPixelStorei(GL_UNPACK_ALIGNMENT, 4));
    Call(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  }

  ~GlBackend() override {
    // The window (and with it the context and every object in it) may be gone already.
    if (!Live()) return;
    for (auto& [id, p] : programs_) glDeleteProgram(p);
    for (auto& [key, s] : vertexObjects_) glDeleteShader(s);
    for (auto& [key, s] : fragmentObjects_) glDeleteShader(s.second);
    for (auto& [id, t] : textures_) DeleteTexture(t);
    for (auto& [id, b] : buffers_) glDeleteBuffers(1, &b);
    DeleteBackBuffer();
    glDeleteSamplers(kUnits, samplers_);
    glDeleteBuffers(3, ubo_);
    glDeleteBuffers(1, &streamVertices_);
    glDeleteBuffers(1, &streamIndices_);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  const char* Name() const override { return "gl"; }
  BackendStats Stats() const override { return stats_; }
  // With the filter off, the setters send their GL calls even when the value is the one already
  // set.
  void SetStateFilter(bool on) override { filter_ = on; }

  bool SetBackBuffer(const BackBufferDesc& d) override {
    // Defer returns nothing, so the comma supplies the result. A caller on another thread gets
    // true before the work has run, and the result of the later run is dropped.
    if (Foreign()) return Defer([=, this] { SetBackBuffer(d); }), true;
    if (!Live()) return false;
    DeleteBackBuffer();
    back_ = {d.width, d.height};
    if (d.depthFormat) {
      Call(glGenRenderbuffers(1, &depth_));
      Call(glBindRenderbuffer(GL_RENDERBUFFER, depth_));
      Call(glRenderbufferStorage(GL_RENDERBUFFER, d.depthFormat == D3DFMT_D24S8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                                 static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height)));
      depthStencil_ = d.depthFormat == D3DFMT_D24S8;
    }
    // Both pictures are made alike, because Present swaps which one is drawn into. Their format
    // has no alpha, so destination alpha reads as 1.
    for (int i = 0; i < 2; ++i) {
      GlTexture& t = swap_[i];
      t.width = d.width, t.height = d.height;
      Call(glGenTextures(1, &t.texture));
      Scratch(t.texture);
      Call(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                        GL_BGRA, GL_UNSIGNED_BYTE, nullptr));
      // With a single level declared, the texture counts as complete without mipmaps.
      Call(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
      MakeFbo(t);
      if (!Complete(t)) return false;
    }
    // Drawing starts again with swap_[0] as the back buffer. The binding is marked unknown so that
    // Bind really sends it, and Fbo attaches the depth buffer if there is one.
    front_ = 1;
    current_ = kBackBuffer;
    boundFbo_ = ~0u;
    Bind(Fbo(kBackBuffer, 1));
    return true;
  }

  bool CreateTexture(ResourceId id, const TextureDesc& d) override {
    if (Foreign()) return Defer([=, this] { CreateTexture(id, d); }), true;
    if (!Live()) return false;
    GlTexture t;
    t.width = d.width, t.height = d.height;
    Call(glGenTextures(1, &t.texture));
    Scratch(t.texture);
    // Texels start at zero: what lies beside a copied image is defined for filtering.
    const std::vector<uint8_t> zero(size_t{d.width} * d.height * 4, 0);
    Call(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                      GL_BGRA, GL_UNSIGNED_BYTE, zero.data()));
    Call(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
    // The fourth byte of this format carries no meaning, so shaders are made to read alpha as 1
    // whatever was uploaded.
    if (d.format == D3DFMT_X8R8G8B8) Call(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE));
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &t.texture);
      return false;
    }
    textures_[id] = t;
    return true;
  }

  void UpdateTexture(ResourceId id, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const void* pixels,
                     uint32_t pitch) override {
    if (Foreign()) {
      // The caller's memory may change or go away before the queued call runs, so the rows are
      // copied. They are packed without gaps: 100 texels take 400 bytes a row even if the caller's
      // pitch is 512, hence the pitch of w * 4 in the replay.
      std::vector<uint8_t> rows(size_t{w} * h * 4);
      for (uint32_t r = 0; r < h; ++r)
        std::memcpy(rows.data() + size_t(r) * w * 4, static_cast<const uint8_t*>(pixels) + size_t(r) * pitch, size_t(w) * 4);
      return Defer([=, this, rows = std::move(rows)] { UpdateTexture(id, x, y, w, h, rows.data(), w * 4); });
    }
    if (!Live()) return;
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    Scratch(it->second.texture);
    // GL counts the row length in texels: a pitch of 512 bytes is 128. It goes back to 0 after the
    // upload because CreateTexture passes tightly packed rows and relies on that.
    Call(glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 4)));
    Call(glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, pixels));
    Call(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
  }

  void DestroyTexture(ResourceId id) override {
    if (Foreign()) return Defer([=, this] { DestroyTexture(id); });
    if (!Live()) return;
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    // GL may give a deleted name to the next texture. Were the old name left here, the filter
    // would take the new texture for one already bound and skip the bind; ~0u marks the unit as
    // unknown instead.
    for (uint32_t u = 0; u < 16; ++u)
      if (boundTexture_[u] == it->second.texture) boundTexture_[u] = ~0u;
    if (boundFbo_ == it->second.fbo && it->second.fbo) boundFbo_ = ~0u;
    DeleteTexture(it->second);
    textures_.erase(it);
  }

  // Index buffers are created and filled through the array binding as well, so the flag is not
  // needed. The element binding belongs to the vertex array object and changes only in
  // SetIndexBuffer.
  bool CreateBuffer(ResourceId id, uint32_t size, bool) override {
    if (Foreign()) return Defer([=, this] { CreateBuffer(id, size, false); }), true;
    if (!Live()) return false;
    GLuint b = 0;
    Call(glGenBuffers(1, &b));
    BindArray(b);
    // This reserves the storage without filling it; the contents are undefined until UpdateBuffer
    // writes them.
    Call(glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW));
    buffers_[id] = b;
    return true;
  }

  void UpdateBuffer(ResourceId id, uint32_t offset, uint32_t size, const void* data) override {
    if (Foreign()) {
      // Copied for the same reason as texture rows: the data must still be there when the owner
      // thread replays the call.
      std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
      return Defer([=, this, copy = std::move(copy)] { UpdateBuffer(id, offset, size, copy.data()); });
    }
    if (!Live()) return;
    auto it = buffers_.find(id);
    if (it == buffers_.end()) return;
    BindArray(it->second);
    CountUpload();
    Call(glBufferSubData(GL_ARRAY_BUFFER, offset, size, data));
  }

  void DestroyBuffer(ResourceId id) override {
    if (Foreign()) return Defer([=, this] { DestroyBuffer(id); });
    if (!Live()) return;
    auto it = buffers_.find(id);
    if (it == buffers_.end()) return;
    // The name can come back for a new buffer, so the mirrors that hold it are cleared. Clearing
    // inputValid_ makes the next SetVertexInput send its enabled attributes again in full.
    if (arrayBuffer_ == it->second) arrayBuffer_ = ~0u;
    if (elementBuffer_ == it->second) elementBuffer_ = ~0u;
    if (inputBuffer_ == it->second) inputValid_ = false;
    glDeleteBuffers(1, &it->second);
    buffers_.erase(it);
  }

  // Stores a copy of the program and makes no GL call; compiling waits until a ProgramKey first
  // uses the shader. That is why the context is not checked here.
  bool CreateShader(ResourceId id, const ShaderProgram& p) override {
    if (Foreign()) return Defer([=, this, copy = p] { CreateShader(id, copy); }), true;
    shaders_[id] = p;
    return true;
  }

  // Removes what was built from the shader, so that a later shader with the same id cannot pick up
  // old objects: the linked programs with it in either half, then its compiled vertex and fragment
  // objects.
  void DestroyShader(ResourceId id) override {
    if (Foreign()) return Defer([=, this] { DestroyShader(id); });
    if (!Live()) return;
    shaders_.erase(id);
    for (auto it = programs_.begin(); it != programs_.end();) {
      if (it->first.vertexShader == id || it->first.pixelShader == id) {
        // Draws are refused from here on until SetProgram selects another program.
        if (program_ == it->second) program_ = ~0u;
        glDeleteProgram(it->second);
        it = programs_.erase(it);
      } else {
        ++it;
      }
    }
    // Pre-transformed formats are stored under keys above 32 bits, so a shader id cannot hit one
    // of them.
    if (auto v = vertexObjects_.find(id); v != vertexObjects_.end()) {
      glDeleteShader(v->second);
      vertexObjects_.erase(v);
    }
    // The whole map is searched because one pixel shader can have several objects, one for each
    // fragment key it was used with.
    for (auto it = fragmentObjects_.begin(); it != fragmentObjects_.end();) {
      if (it->second.first == id) {
        glDeleteShader(it->second.second);
        it = fragmentObjects_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void SetRenderTarget(ResourceId colour, bool depth) override {
    if (Foreign()) return Defer([=, this] { SetRenderTarget(colour, depth); });
    if (!Live()) return;
    // Remembered so that methods which bind another framebuffer for a moment can return to this
    // target.
    current_ = colour;
    currentDepth_ = depth;
    Bind(Fbo(colour, depth ? 1 : 0));
  }

  void SetViewport(const ViewportState& v) override {
    if (Foreign()) return Defer([=, this] { SetViewport(v); });
    if (!Live()) return;
    ++stats_.stateSets;
    // The rectangle goes to GL as it is, without turning y round, because the framebuffers hold
    // the top row first. Rectangle and depth range are compared separately, as they are separate
    // GL calls.
    if (!filter_ || !(v.x == vp_.x && v.y == vp_.y && v.width == vp_.width && v.height == vp_.height))
      Call(glViewport(v.x, v.y, v.width, v.height));
    if (!filter_ || v.minZ != vp_.minZ || v.maxZ != vp_.maxZ) Call(glDepthRange(v.minZ, v.maxZ));
    vp_ = v;
  }

  void SetBlend(const BlendState& b) override {
    if (Foreign()) return Defer([=, this] { SetBlend(b); });
    if (!Live()) return;
    ++stats_.stateSets;
    if (!filter_ || b.enable != blend_.enable) Enable(GL_BLEND, b.enable);
    if (b.enable && (!filter_ || b.src != blend_.src || b.dst != blend_.dst || !blendFuncValid_)) {
      Call(glBlendFunc(Factor(b.src), Factor(b.dst)));
      blendFuncValid_ = true;
    }
    if (!filter_ || b.writeMask != blend_.writeMask) ColorMask(b.writeMask);
    // Clear, ColorFill and Present open the colour mask for a moment and restore it from the copy
    // kept here.
    blend_ = b;
  }

  void SetDepth(const DepthState& d) override {
    if (Foreign()) return Defer([=, this] { SetDepth(d); });
    if (!Live()) return;
    ++stats_.stateSets;
    if (!filter_ || d.enable != depth_s_.enable) Enable(GL_DEPTH_TEST, d.enable);
    if (!filter_ || d.write != depth_s_.write) Call(glDepthMask(d.write ? GL_TRUE : GL_FALSE));
    if (d.enable && (!filter_ || d.func != depth_s_.func || !depthFuncValid_)) {
      Call(glDepthFunc(Compare(d.func)));
      depthFuncValid_ = true;
    }
    depth_s_ = d;
  }

  void SetCull(uint8_t c) override {
    if (Foreign()) return Defer([=, this] { SetCull(c); });
    if (!Live()) return;
    ++stats_.stateSets;
    const bool on = c == D3DCULL_CW || c == D3DCULL_CCW;
    if (!filter_ || on != cullOn_) Enable(GL_CULL_FACE, on);
    cullOn_ = on;
    // The framebuffers hold the picture top row first, which mirrors the winding GL sees: the faces
    // the device calls clockwise are GL's counter-clockwise ones, so the kept (front) faces are GL's
    // clockwise ones when clockwise faces are culled.
    if (on) {
      // GL keeps its default of culling back faces, so the choice of front winding decides what is
      // dropped. For D3DCULL_CW the front becomes GL_CW and GL's counter-clockwise faces go.
      const GLenum front = c == D3DCULL_CW ? GL_CW : GL_CCW;
      if (!filter_ || front != frontFace_) Call(glFrontFace(front));
      frontFace_ = front;
    }
  }

  void SetProgram(const ProgramKey& key) override {
    if (Foreign()) return Defer([=, this] { SetProgram(key); });
    if (!Live()) return;
    ++stats_.stateSets;
    // The result is 0 when the program could not be built; draws are then skipped until another
    // key is set. A program just linked is already in use and recorded in program_, so the filter
    // leaves out the second glUseProgram.
    GLuint p = ProgramFor(key);
    if (!filter_ || p != program_) Call(glUseProgram(p));
    program_ = p;
  }

  void SetFixedConstants(const FixedConstants& c) override {
    if (Foreign()) return Defer([=, this] { SetFixedConstants(c); });
    if (!Live()) return;
    ++stats_.stateSets;
    UploadUniform(2, 0, sizeof c, &c);
  }
  void SetVertexConstants(uint32_t first, uint32_t count, const float* v) override {
    if (Foreign()) {
      std::vector<float> copy(v, v + size_t{count} * 4);
      return Defer([=, this, copy = std::move(copy)] { SetVertexConstants(first, count, copy.data()); });
    }
    if (!Live()) return;
    ++stats_.stateSets;
    // A constant is four floats, or 16 bytes: first 4 and count 2 write 32 bytes from offset 64.
    UploadUniform(0, first * 16, count * 16, v);
  }
  void SetPixelConstants(uint32_t first, uint32_t count, const float* v) override {
    if (Foreign()) {
      std::vector<float> copy(v, v + size_t{count} * 4);
      return Defer([=, this, copy = std::move(copy)] { SetPixelConstants(first, count, copy.data()); });
    }
    if (!Live()) return;
    ++stats_.stateSets;
    UploadUniform(1, first * 16, count * 16, v);
  }

  void SetTexture(uint32_t stage, ResourceId t) override {
    if (Foreign()) return Defer([=, this] { SetTexture(stage, t); });
    if (!Live()) return;
    // Counts the request even when the stage is out of range or the filter skips the bind;
    // stats_.calls shows what reached GL.
    ++stats_.stateSets;
    if (stage >= kUnits) return;
    // An unknown id, kNoResource among them, leaves 0 here and so unbinds the stage.
    GLuint tex = 0;
    if (auto it = textures_.find(t); it != textures_.end()) tex = it->second.texture;
    if (filter_ && boundTexture_[stage] == tex) return;
    Active(stage);
    Call(glBindTexture(GL_TEXTURE_2D, tex));
    boundTexture_[stage] = tex;
  }

  void SetSampler(uint32_t stage, const SamplerState& s) override {
    if (Foreign()) return Defer([=, this] { SetSampler(stage, s); });
    if (!Live()) return;
    ++stats_.stateSets;
    if (stage >= kUnits) return;
    // Each field is compared on its own, since each has its own GL call. mipFilter is stored but
    // not sent, as there is just one level to sample.
    SamplerState& old = sampler_[stage];
    const GLuint sm = samplers_[stage];
    if (!filter_ || s.magFilter != old.magFilter) Call(glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, Filter(s.magFilter)));
    if (!filter_ || s.minFilter != old.minFilter) Call(glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, Filter(s.minFilter)));
    if (!filter_ || s.addressU != old.addressU) Call(glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, Address(s.addressU)));
    if (!filter_ || s.addressV != old.addressV) Call(glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, Address(s.addressV)));
    old = s;
  }

  void SetVertexInput(const VertexInput& in) override {
    if (Foreign()) return Defer([=, this] { SetVertexInput(in); });
    if (!Live()) return;
    ++stats_.stateSets;
    // Vertices passed with the draw come from the stream buffer that DrawUser fills.
    GLuint buffer = streamVertices_;
    if (in.buffer != kUserBuffer) {
      auto it = buffers_.find(in.buffer);
      if (it == buffers_.end()) return;
      buffer = it->second;
    }
    // A pointer call fixes buffer, offset and stride together with the format, so an attribute may
    // be skipped only when all of these are unchanged.
    const bool sameBuffer = inputValid_ && inputBuffer_ == buffer && input_.offset == in.offset &&
                            input_.stride == in.stride;
    for (uint32_t i = 0; i < kMaxAttribs; ++i) {
      const AttribFormat& a = in.attribs[i];
      const AttribFormat& old = input_.attribs[i];
      if (!filter_ || !inputValid_ || a.enabled != old.enabled) {
        if (a.enabled) {
          Call(glEnableVertexAttribArray(i));
        } else {
          Call(glDisableVertexAttribArray(i));
        }
      }
      // The comparison includes the enabled flag, so an attribute that was off and comes on gets
      // its pointer sent again.
      if (!a.enabled || (filter_ && sameBuffer && a == old)) continue;
      // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at that moment, so this
      // bind has to come first.
      BindArray(buffer);
      const auto* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(in.offset + a.offset));
      const auto stride = static_cast<GLsizei>(in.stride);
      switch (a.type) {
        // The bytes lie in memory as blue, green, red, alpha. GL_BGRA puts them in order for the
        // shader, and normalising maps 0 to 255 onto 0 to 1; UBYTE4 below keeps its values at 0 to
        // 255.
        case D3DDECLTYPE_D3DCOLOR: Call(glVertexAttribPointer(i, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer)); break;
        case D3DDECLTYPE_UBYTE4: Call(glVertexAttribPointer(i, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, pointer)); break;
        // The float types are numbered from 0 for one component, so D3DDECLTYPE_FLOAT3, which is
        // 2, gives three.
        default: Call(glVertexAttribPointer(i, a.type + 1, GL_FLOAT, GL_FALSE, stride, pointer)); break;
      }
    }
    input_ = in;
    inputBuffer_ = buffer;
    inputValid_ = true;
  }

  void SetIndexBuffer(ResourceId b) override {
    if (Foreign()) return Defer([=, this] { SetIndexBuffer(b); });
    if (!Live()) return;
    ++stats_.stateSets;
    // DrawUser writes its indices into whichever buffer is bound here, so an indexed user draw
    // needs kUserBuffer set beforehand; otherwise it would replace the contents of a device index
    // buffer.
    GLuint buffer = streamIndices_;
    if (b != kUserBuffer) {
      auto it = buffers_.find(b);
      if (it == buffers_.end()) return;
      buffer = it->second;
    }
    if (filter_ && elementBuffer_ == buffer) return;
    Call(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer));
    elementBuffer_ = buffer;
  }

  void Draw(uint32_t p, uint32_t first, uint32_t count) override {
    if (Foreign()) return Defer([=, this] { Draw(p, first, count); });
    if (!Live()) return;
    if (!Drawable()) return;
    ++stats_.draws;
    Call(glDrawArrays(Mode(p), static_cast<GLint>(first), static_cast<GLsizei>(count)));
  }

  void DrawIndexed(uint32_t p, int32_t base, uint32_t first, uint32_t count) override {
    if (Foreign()) return Defer([=, this] { DrawIndexed(p, base, first, count); });
    if (!Live()) return;
    if (!Drawable()) return;
    ++stats_.draws;
    // Indices are 16 bits wide and GL wants a byte offset: first 6 starts at byte 12. GL adds base
    // to each index it reads.
    Call(glDrawElementsBaseVertex(Mode(p), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * 2), base));
  }

  void DrawUser(uint32_t p, const void* vertices, uint32_t bytes, uint32_t vertexCount, const uint16_t* indices,
                uint32_t indexCount) override {
    if (Foreign()) {
      std::vector<uint8_t> v(static_cast<const uint8_t*>(vertices), static_cast<const uint8_t*>(vertices) + bytes);
      // Missing indices become an empty vector, which the replay turns back into a null pointer so
      // that the draw stays unindexed.
      std::vector<uint16_t> i(indices ? indices : nullptr, indices ? indices + indexCount : nullptr);
      return Defer([=, this, v = std::move(v), i = std::move(i)] {
        DrawUser(p, v.data(), bytes, vertexCount, i.empty() ? nullptr : i.data(), indexCount);
      });
    }
    if (!Live()) return;
    if (!Drawable()) return;
    ++stats_.draws;
    BindArray(streamVertices_);
    CountUpload();
    // A new store replaces the old one, so the driver need not wait for earlier draws that still
    // read it. The buffer keeps its name, and the attribute pointers set by SetVertexInput stay
    // valid.
    Call(glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STREAM_DRAW));
    if (indices) {
      CountUpload();
      Call(glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr{indexCount} * 2, indices, GL_STREAM_DRAW));
      // With an element buffer bound, the null pointer means offset 0 in that buffer.
      Call(glDrawElements(Mode(p), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr));
    } else {
      Call(glDrawArrays(Mode(p), 0, static_cast<GLsizei>(vertexCount)));
    }
  }

  // Clears colour, depth and stencil in one glClear limited to the rectangle. GL applies the write
  // masks to clears, so a closed colour or depth mask is opened first and closed again at the end.
  void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil, const ViewportState& r) override {
    if (Foreign()) return Defer([=, this] { Clear(flags, argb, z, stencil, r); });
    if (!Live()) return;
    Bind(Fbo(current_, currentDepth_ ? 1 : 0));
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      // Unpacks ARGB into floats from 0 to 1: 0xFF336699 gives 0.2, 0.4, 0.6 and alpha 1.
      Call(glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                        ((argb >> 24) & 0xFF) / 255.0f));
      if (blend_.writeMask != 0xF) ColorMask(0xF);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && currentDepth_ && depth_) {
      Call(glClearDepth(z));
      if (!depth_s_.write) Call(glDepthMask(GL_TRUE));
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) && currentDepth_ && depthStencil_) {
      Call(glClearStencil(static_cast<GLint>(stencil)));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Nothing has been changed at this point when no part applies, since each mask that was opened
    // also set its bit.
    if (!mask) return;
    // The viewport does not limit glClear; the scissor does. It is on only around the clear,
    // because draws and blits would be cut by it too.
    Call(glEnable(GL_SCISSOR_TEST));
    Call(glScissor(r.x, r.y, r.width, r.height));
    Call(glClear(mask));
    Call(glDisable(GL_SCISSOR_TEST));
    if ((mask & GL_COLOR_BUFFER_BIT) && blend_.writeMask != 0xF) ColorMask(blend_.writeMask);
    if ((mask & GL_DEPTH_BUFFER_BIT) && !depth_s_.write) Call(glDepthMask(GL_FALSE));
  }

  void ColorFill(ResourceId s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb) override {
    if (Foreign()) return Defer([=, this] { ColorFill(s, x, y, w, h, argb); });
    if (!Live()) return;
    // -1 leaves the depth attachment alone, as only colour is written. A texture that was not yet
    // a target gets its framebuffer here.
    const GLuint fbo = Fbo(s, -1);
    if (!fbo) return;
    Bind(fbo);
    Call(glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                      ((argb >> 24) & 0xFF) / 255.0f));
    if (blend_.writeMask != 0xF) ColorMask(0xF);
    Call(glEnable(GL_SCISSOR_TEST));
    Call(glScissor(x, y, w, h));
    Call(glClear(GL_COLOR_BUFFER_BIT));
    Call(glDisable(GL_SCISSOR_TEST));
    if (blend_.writeMask != 0xF) ColorMask(blend_.writeMask);
    // Fbo may have bound other framebuffers on the way, so the device's own target is bound again
    // before returning.
    Bind(Fbo(current_, currentDepth_ ? 1 : 0));
  }

  void Stretch(ResourceId src, const int32_t s[4], ResourceId dst, const int32_t d[4], bool linear) override {
    if (Foreign()) {
      const std::array<int32_t, 4> sc{s[0], s[1], s[2], s[3]}, dc{d[0], d[1], d[2], d[3]};
      return Defer([=, this] { Stretch(src, sc.data(), dst, dc.data(), linear); });
    }
    if (!Live()) return;
    const GLuint from = Fbo(src, -1), to = Fbo(dst, -1);
    if (!from || !to) return;
    Call(glBindFramebuffer(GL_READ_FRAMEBUFFER, from));
    Call(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to));
    // The rectangles hold x, y, width and height, while GL wants two corners: {10, 20, 30, 40}
    // becomes 10, 20 to 40, 60.
    Call(glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], d[0], d[1], d[0] + d[2], d[1] + d[3],
                           GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST));
    // The read and draw bindings were set separately behind Bind's back. Marking the mirror
    // unknown keeps the filter from skipping the bind that follows.
    boundFbo_ = ~0u;
    Bind(Fbo(current_, currentDepth_ ? 1 : 0));
  }

  bool ReadSurface(ResourceId s, bool front, void* out, uint32_t pitch, uint32_t w, uint32_t h) override {
    if (Foreign()) return false;  // a read-back needs the context now
    if (!Live()) return false;
    // swap_[front_] holds the picture that Present showed last. Rows come out top first without a
    // flip, since that is how the textures store them.
    const GLuint fbo = front ? swap_[front_].fbo : Fbo(s, -1);
    if (!fbo) return false;
    Call(glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo));
    Call(glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4)));
    Call(glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, out));
    Call(glPixelStorei(GL_PACK_ROW_LENGTH, 0));
    boundFbo_ = ~0u;
    Bind(Fbo(current_, currentDepth_ ? 1 : 0));
    return glGetError() == GL_NO_ERROR;
  }

  void Present(void (*overlay)()) override {
    if (Foreign()) return Defer([=, this] { Present(overlay); });
    if (!Live()) return;
    int cw = 0, ch = 0;
    host::Current().GetClientSize(cw, ch);
    const int bw = static_cast<int>(back_.width), bh = static_cast<int>(back_.height);
    Call(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    // This is the back buffer that was just drawn; it becomes the front buffer only when front_
    // changes below.
    Call(glBindFramebuffer(GL_READ_FRAMEBUFFER, swap_[front_ ^ 1].fbo));
    if (blend_.writeMask != 0xF) ColorMask(0xF);
    // A client area without width or height, or an empty back buffer, skips the copy and the
    // divisions by its size.
    const bool blit = cw > 0 && ch > 0 && bw > 0 && bh > 0;
    // Tries the full width first and falls back to the full height. For 800 x 600 in a 1920 x 1080
    // window, dh would be 1440, which is too tall, so dh becomes 1080 and dw 1440, leaving bars of
    // 240 on each side.
    int dw = cw, dh = blit ? cw * bh / bw : 0;
    if (dh > ch) dh = ch, dw = blit ? ch * bw / bh : 0;
    // The window is cleared only when the picture leaves bars: the blit writes every pixel it covers,
    // and a clear is a pass over the whole window (on a software rasteriser, as dear as a large draw).
    if (!blit || dw != cw || dh != ch) {
      Call(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
      Call(glClear(GL_COLOR_BUFFER_BIT));
    }
    if (blit) {
      // The whole back buffer, scaled to fit and centred; its top row goes to the top of the window.
      const int x0 = (cw - dw) / 2, y0 = (ch - dh) / 2;
      // The target's y runs from y0 + dh down to y0, which turns the picture over: GL counts
      // window rows from the bottom, the texture from the top. At equal size nearest copies the
      // pixels exactly.
      Call(glBlitFramebuffer(0, 0, bw, bh, x0, y0 + dh, x0 + dw, y0, GL_COLOR_BUFFER_BIT,
                             dw == bw && dh == bh ? GL_NEAREST : GL_LINEAR));
    }
    if (blend_.writeMask != 0xF) ColorMask(blend_.writeMask);
    if (overlay) {
      // The overlay draws straight into the window. Of the mirrored state only the framebuffer
      // binding is refreshed afterwards, so the overlay has to leave the rest of the GL state as
      // it found it.
      Call(glBindFramebuffer(GL_FRAMEBUFFER, 0));
      overlay();
    }
    // Reported once in the life of the backend, so that an error that comes back with each frame
    // does not flood the output.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR && !reportedError_) {
      std::fprintf(stderr, "gl: error 0x%x in the frame\n", e);
      reportedError_ = true;
    }
    host::Current().SwapBuffers();
    // The other texture becomes the back buffer, still holding an older picture. Binding it
    // through Fbo attaches the shared depth buffer there when it is wanted.
    front_ ^= 1;
    boundFbo_ = ~0u;
    Bind(Fbo(current_, currentDepth_ ? 1 : 0));
  }

 private:
  // Calls from another thread than the one whose context this is (the game's tasks run on the game
  // thread itself) are kept, in order, and run on this thread at its next call.
  bool Foreign() {
    if (std::this_thread::get_id() != owner_) return true;
    // The replayed calls are the public methods themselves and come through here again; draining_
    // keeps them from starting a second drain. Only the owner thread reads or writes it, so it
    // needs no lock.
    if (pending_.load(std::memory_order_acquire) && !draining_) Drain();
    return false;
  }
  template <typename F>
  void Defer(F&& f) {
    // The call is stored and the flag raised under one lock, so Drain cannot clear the flag while
    // leaving a call behind in the list.
    std::lock_guard<std::mutex> lock(deferredMutex_);
    deferred_.emplace_back(std::forward<F>(f));
    pending_.store(true, std::memory_order_release);
  }
  void Drain() {
    // The list is swapped out and run without the lock, so other threads can go on queueing
    // meanwhile. What they add waits for the owner thread's next call after this drain.
    std::vector<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(deferredMutex_);
      work.swap(deferred_);
      pending_.store(false, std::memory_order_release);
    }
    draining_ = true;
    for (auto& f : work) f();
    draining_ = false;
  }

  // False once the host window's context is gone: nothing may reach GL then.
  static bool Live() { return host::Current().HasGL(); }

  void Enable(GLenum cap, bool on) {
    if (on) {
      Call(glEnable(cap));
    } else {
      Call(glDisable(cap));
    }
  }

  void ColorMask(uint8_t m) {
    Call(glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE,
                     m & 8 ? GL_TRUE : GL_FALSE));
  }

  void Active(uint32_t unit) {
    if (filter_ && activeUnit_ == unit) return;
    Call(glActiveTexture(GL_TEXTURE0 + unit));
    activeUnit_ = unit;
  }

  // Binds a texture for an upload without asking the filter, and records it so that DestroyTexture
  // finds it. The active unit stays on the scratch unit until SetTexture moves it.
  void Scratch(GLuint texture) {
    Active(kScratchUnit);
    Call(glBindTexture(GL_TEXTURE_2D, texture));
    boundTexture_[kScratchUnit] = texture;
  }

  void BindArray(GLuint b) {
    if (filter_ && arrayBuffer_ == b) return;
    Call(glBindBuffer(GL_ARRAY_BUFFER, b));
    arrayBuffer_ = b;
  }

  void Bind(GLuint fbo) {
    if (filter_ && boundFbo_ == fbo) return;
    Call(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
    boundFbo_ = fbo;
  }

  // Writes part of one constant block; block indexes ubo_, and offset and size are in bytes. The
  // data are sent without a comparison, and only the buffer bind is filtered.
  void UploadUniform(int block, uint32_t offset, uint32_t size, const void* data) {
    if (!filter_ || boundUniform_ != ubo_[block]) {
      Call(glBindBuffer(GL_UNIFORM_BUFFER, ubo_[block]));
      boundUniform_ = ubo_[block];
    }
    CountUpload();
    Call(glBufferSubData(GL_UNIFORM_BUFFER, offset, size, data));
  }

  // Leaves the new framebuffer bound, recorded through Bind, so a caller that wants another one
  // has to bind it itself.
  void MakeFbo(GlTexture& t) {
    Call(glGenFramebuffers(1, &t.fbo));
    Bind(t.fbo);
    Call(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0));
  }

  bool Complete(GlTexture& t) {
    Bind(t.fbo);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // The framebuffer of a colour surface, with the depth buffer attached (1), detached (0) or left as
  // it is (-1); 0 when the surface is unknown.
  GLuint Fbo(ResourceId s, int depth) {
    GlTexture* t = nullptr;
    if (s == kBackBuffer) {
      // The back buffer is looked up on each call, because Present changes which texture it is.
      t = &swap_[front_ ^ 1];
    } else if (auto it = textures_.find(s); it != textures_.end()) {
      t = &it->second;
      if (!t->fbo) MakeFbo(*t);
    }
    if (!t || !t->fbo) return 0;
    // Asking for depth when the device has no depth buffer counts as detached.
    const bool attach = depth > 0 && depth_;
    if (depth >= 0 && attach != t->fboDepth) {
      Bind(t->fbo);
      // A combined depth and stencil buffer has an attachment point of its own that covers both
      // parts. Binding the framebuffer to change it may alter the current binding, which is why
      // callers bind the result afterwards.
      const GLenum point = depthStencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      Call(glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, attach ? depth_ : 0));
      t->fboDepth = attach;
    }
    return t->fbo;
  }

  void DeleteTexture(GlTexture& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.texture) glDeleteTextures(1, &t.texture);
    // With the names back at 0, deleting the same entry again does nothing.
    t = {};
  }

  void DeleteBackBuffer() {
    for (GlTexture& t : swap_) DeleteTexture(t);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    depth_ = 0;
    depthStencil_ = false;
    boundFbo_ = ~0u;
  }

  // 0 is a program that could not be built, and ~0u means that none is selected.
  bool Drawable() const { return program_ != 0 && program_ != ~0u; }

  // Returns 0 on failure, after printing the log with the generated source so that the two can be
  // read together. The four GL calls on the normal path are counted in one step.
  GLuint Compile(GLenum kind, const std::string& text) {
    const GLuint s = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    stats_.calls += 4;
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      std::fprintf(stderr, "gl: a generated %s program does not compile:\n%s\n%s\n",
                   kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log, text.c_str());
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  GLuint VertexObject(const ProgramKey& key) {
    // Bit 32 marks a vertex format, which keeps it apart from shader ids: format 0x44 is stored
    // under 0x100000044.
    const uint64_t k = key.vertexShader ? key.vertexShader : (uint64_t{1} << 32) | key.fvf;
    if (auto it = vertexObjects_.find(k); it != vertexObjects_.end()) return it->second;
    std::string text;
    if (key.vertexShader) {
      auto it = shaders_.find(key.vertexShader);
      if (it == shaders_.end()) return 0;
      text = VertexGlsl(it->second);
    } else {
      text = PretransformedVertexGlsl(key.fvf);
    }
    const GLuint s = Compile(GL_VERTEX_SHADER, text);
    // Failures are not stored here; ProgramFor remembers them for the whole key.
    if (s) vertexObjects_[k] = s;
    return s;
  }

  GLuint FragmentObject(const ProgramKey& key) {
    // The vertex half is left at its defaults, so programs that differ only there share one
    // fragment object.
    ProgramKey fk;
    fk.pixelShader = key.pixelShader;
    fk.fragment = key.fragment;
    if (auto it = fragmentObjects_.find(fk); it != fragmentObjects_.end()) return it->second.second;
    const ShaderProgram* ps = nullptr;
    if (key.pixelShader) {
      auto it = shaders_.find(key.pixelShader);
      if (it == shaders_.end()) return 0;
      ps = &it->second;
    }
    const GLuint s = Compile(GL_FRAGMENT_SHADER, FragmentGlsl(ps, key.fragment));
    // The shader's id is stored beside the object so that DestroyShader can find all objects made
    // from it.
    if (s) fragmentObjects_[fk] = {key.pixelShader, s};
    return s;
  }

  GLuint ProgramFor(const ProgramKey& key) {
    // A stored 0 counts as found, so a key that failed is not compiled again, and its message not
    // printed again, for each draw.
    if (auto it = programs_.find(key); it != programs_.end()) return it->second;
    const GLuint vs = VertexObject(key), fs = FragmentObject(key);
    GLuint p = 0;
    if (vs && fs) {
      p = glCreateProgram();
      glAttachShader(p, vs);
      glAttachShader(p, fs);
      glLinkProgram(p);
      GLint ok = 0;
      glGetProgramiv(p, GL_LINK_STATUS, &ok);
      stats_.calls += 5;
      if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        std::fprintf(stderr, "gl: a generated program does not link:\n%s\n", log);
        glDeleteProgram(p);
        p = 0;
      } else {
        // The order matches the binding points set in the constructor: 0 vertex constants, 1 pixel
        // constants, 2 fixed values.
        const char* blocks[3] = {"dx_VsConst", "dx_PsConst", "dx_Fixed"};
        for (GLuint b = 0; b < 3; ++b) {
          const GLuint index = glGetUniformBlockIndex(p, blocks[b]);
          // A block the program does not contain has no index, which is no error; it is passed
          // over.
          if (index != GL_INVALID_INDEX) glUniformBlockBinding(p, index, b);
        }
        // glUniform1i writes to the program in use, so the new one has to be selected before its
        // samplers are tied to their units: dx_s0 reads unit 0, dx_s1 unit 1.
        glUseProgram(p);
        for (GLint u = 0; u < static_cast<GLint>(kUnits); ++u) {
          const std::string name = "dx_s" + std::to_string(u);
          const GLint loc = glGetUniformLocation(p, name.c_str());
          if (loc >= 0) glUniform1i(loc, u);
        }
        program_ = p;
        // A flat count for the set-up calls above, whose real number depends on which blocks and
        // samplers the program has.
        stats_.calls += 30;
      }
    }
    programs_[key] = p;
    return p;
  }

  BackendStats stats_;
  bool filter_ = true;
  // The thread that constructs the backend, and so the one that must hold the GL context.
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex deferredMutex_;
  std::vector<std::function<void()>> deferred_;
  std::atomic<bool> pending_{false};
  bool draining_ = false;
  bool reportedError_ = false;

  GLuint vao_ = 0, streamVertices_ = 0, streamIndices_ = 0;
  GLuint ubo_[3] = {};
  GLuint samplers_[kUnits] = {};
  SamplerState sampler_[kUnits];

  GlTexture swap_[2];
  int front_ = 1;  // swap_[front_ ^ 1] is the back buffer
  GLuint depth_ = 0;
  bool depthStencil_ = false;
  struct { uint32_t width, height; } back_{0, 0};

  std::unordered_map<ResourceId, GlTexture> textures_;
  std::unordered_map<ResourceId, GLuint> buffers_;
  std::unordered_map<ResourceId, ShaderProgram> shaders_;
  std::unordered_map<ProgramKey, GLuint, ProgramHash> programs_;
  std::unordered_map<uint64_t, GLuint> vertexObjects_;
  std::unordered_map<ProgramKey, std::pair<ResourceId, GLuint>, ProgramHash> fragmentObjects_;

  // What GL holds now.
  ResourceId current_ = kBackBuffer;
  bool currentDepth_ = true;
  // ~0u means unknown and makes the next Bind go through even with the filter on.
  GLuint boundFbo_ = ~0u;
  // A width of -1 matches no real viewport, so the first SetViewport is sent.
  ViewportState vp_{-1, -1, -1, -1, -1.0f, -1.0f};
  BlendState blend_{0, 0, 0, 0xF};
  bool blendFuncValid_ = false;
  DepthState depth_s_{0, 1, 0};
  bool depthFuncValid_ = false;
  bool cullOn_ = false;
  GLenum frontFace_ = GL_CCW;
  GLuint program_ = ~0u;
  GLuint boundUniform_ = 0;
  uint32_t activeUnit_ = ~0u;
  // Sixteen units reach up to the scratch unit, 15. The value 0 is true at the start, as nothing
  // is bound yet.
  GLuint boundTexture_[16] = {};
  GLuint arrayBuffer_ = ~0u;
  GLuint elementBuffer_ = 0;
  VertexInput input_;
  GLuint inputBuffer_ = 0;
  // False until the first SetVertexInput and after its buffer was destroyed: input_ then says
  // nothing reliable about GL's attributes.
  bool inputValid_ = false;
};

}  // namespace

uint64_t GlBufferUploads() { return g_bufferUploads.load(std::memory_order_relaxed); }

std::unique_ptr<Backend> CreateGlBackend() {
  // Without a GL context there is no backend, and the caller gets null.
  if (!host::Current().HasGL()) return nullptr;
  // Has to come before the constructor, which calls GL at once and takes the calling thread as the
  // owner.
  host::Current().MakeCurrent();
  return std::make_unique<GlBackend>();
}

}  // namespace host::d3d

#undef Call
