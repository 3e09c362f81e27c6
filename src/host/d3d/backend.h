// The narrow interface under the device: resources by number, and the pieces of pipeline state the
// device resolves from its render, sampler and texture-stage states. The device calls a state setter
// only when that piece changed since it last sent it (unless its state cache is off), so a backend
// applies what it is given without comparing.
//
// Surfaces: kBackBuffer is the current back buffer, any other id a render-target texture's level 0.
// Every colour surface keeps the device's orientation: row 0 is the top row.
#pragma once

#include <cstdint>
#include <string>

#include "host/d3d/shader_glsl.h"
#include "host/d3d/shader_ir.h"

namespace host::d3d {

using ResourceId = uint32_t;
constexpr ResourceId kNoResource = 0;
constexpr ResourceId kBackBuffer = 0xFFFFFFFFu;
constexpr ResourceId kUserBuffer = 0xFFFFFFFEu;  // vertices or indices passed with the draw

struct BackBufferDesc {
  uint32_t width = 0, height = 0;
  uint32_t depthFormat = 0;  // 0 none, else D3DFMT_D16 or D3DFMT_D24S8
};

struct TextureDesc {
  uint32_t width = 0, height = 0;
  uint32_t format = 0;
  uint8_t renderTarget = 0;
};

struct ViewportState {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
  bool operator==(const ViewportState&) const = default;
};

struct BlendState {
  uint8_t enable = 0;
  uint8_t src = 2, dst = 1;  // blend factors
  uint8_t writeMask = 0xF;   // bit 0 red ... bit 3 alpha
  bool operator==(const BlendState&) const = default;
};

struct DepthState {
  uint8_t enable = 0, write = 1;
  uint8_t func = 4;  // compare function
  bool operator==(const DepthState&) const = default;
};

struct SamplerState {
  uint8_t magFilter = 1, minFilter = 1, mipFilter = 0;
  uint8_t addressU = 1, addressV = 1;
  bool operator==(const SamplerState&) const = default;
};

// The program of a draw: an assembled vertex shader (its id) or a pre-transformed vertex format, an
// assembled pixel shader or the fixed stage-0 blend, and the fragment key.
struct ProgramKey {
  ResourceId vertexShader = kNoResource;
  uint32_t fvf = 0;  // when vertexShader is kNoResource
  ResourceId pixelShader = kNoResource;
  FragmentKey fragment;
  bool operator==(const ProgramKey&) const = default;
};

// Values the generated programs read (the dx_Fixed block).
struct FixedConstants {
  float viewport[4] = {};  // x, y, width, height of the viewport
  float alphaRef[4] = {};  // reference 0..255 in x
  float fogColor[4] = {};
  float fog[4] = {};       // start, end, density, 1 / (end - start)
  float textureFactor[4] = {};
  bool operator==(const FixedConstants&) const = default;
};

// One vertex attribute at a location.
struct AttribFormat {
  uint8_t enabled = 0;
  uint8_t type = 0;  // declaration type
  uint16_t offset = 0;
  bool operator==(const AttribFormat&) const = default;
};
constexpr uint32_t kMaxAttribs = 16;

struct VertexInput {
  ResourceId buffer = kNoResource;  // kUserBuffer: the data come with each draw
  uint32_t offset = 0;              // of the first vertex in the buffer
  uint32_t stride = 0;
  AttribFormat attribs[kMaxAttribs];
  bool operator==(const VertexInput&) const = default;
};

// What the state pieces and draws cost the backend, for tests and benchmarks.
struct BackendStats {
  uint64_t calls = 0;      // calls into the underlying API
  uint64_t draws = 0;
  uint64_t stateSets = 0;  // state setters called
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // The back buffer (and its depth buffer); called at device creation and reset.
  virtual bool SetBackBuffer(const BackBufferDesc& desc) = 0;

  virtual bool CreateTexture(ResourceId id, const TextureDesc& desc) = 0;
  // Rows of 32-bit texels, top row first.
  virtual void UpdateTexture(ResourceId id, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             const void* pixels, uint32_t pitch) = 0;
  virtual void DestroyTexture(ResourceId id) = 0;
  virtual bool CreateBuffer(ResourceId id, uint32_t size, bool index) = 0;
  virtual void UpdateBuffer(ResourceId id, uint32_t offset, uint32_t size, const void* data) = 0;
  virtual void DestroyBuffer(ResourceId id) = 0;
  // The program is kept by the device while the shader lives.
  virtual bool CreateShader(ResourceId id, const ShaderProgram& program) = 0;
  virtual void DestroyShader(ResourceId id) = 0;

  // Pipeline state.
  virtual void SetRenderTarget(ResourceId colour, bool depth) = 0;
  virtual void SetViewport(const ViewportState& v) = 0;
  virtual void SetBlend(const BlendState& b) = 0;
  virtual void SetDepth(const DepthState& d) = 0;
  virtual void SetCull(uint8_t cullMode) = 0;
  virtual void SetProgram(const ProgramKey& key) = 0;
  virtual void SetFixedConstants(const FixedConstants& c) = 0;
  virtual void SetVertexConstants(uint32_t first, uint32_t count, const float* values) = 0;
  virtual void SetPixelConstants(uint32_t first, uint32_t count, const float* values) = 0;
  virtual void SetTexture(uint32_t stage, ResourceId texture) = 0;
  virtual void SetSampler(uint32_t stage, const SamplerState& s) = 0;
  virtual void SetVertexInput(const VertexInput& input) = 0;
  virtual void SetIndexBuffer(ResourceId buffer) = 0;

  // Draws with the current state. Counts are of vertices or indices, not primitives.
  virtual void Draw(uint32_t primitive, uint32_t firstVertex, uint32_t vertexCount) = 0;
  virtual void DrawIndexed(uint32_t primitive, int32_t baseVertex, uint32_t firstIndex, uint32_t indexCount) = 0;
  // User-memory draws (the input's buffer is kUserBuffer; indices may be null).
  virtual void DrawUser(uint32_t primitive, const void* vertices, uint32_t vertexBytes, uint32_t vertexCount,
                        const uint16_t* indices, uint32_t indexCount) = 0;

  // Fills the current render target's rectangle; depth and stencil only when it has them.
  virtual void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil, const ViewportState& rect) = 0;
  virtual void ColorFill(ResourceId surface, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb) = 0;
  // Copies a rectangle between colour surfaces, scaled.
  virtual void Stretch(ResourceId src, const int32_t srcRect[4], ResourceId dst, const int32_t dstRect[4],
                       bool linear) = 0;
  // Reads a colour surface (kBackBuffer; or the front buffer with front set) into 32-bit rows.
  virtual bool ReadSurface(ResourceId surface, bool front, void* out, uint32_t pitch, uint32_t width,
                           uint32_t height) = 0;
  // The back buffer becomes the front buffer and is shown in the window, letterboxed to its aspect;
  // the overlay (when given) draws over the window's picture just before it is shown.
  virtual void Present(void (*overlay)()) = 0;

  virtual BackendStats Stats() const = 0;
  // On (the default), the backend itself skips underlying calls that would not change the state.
  virtual void SetStateFilter(bool) {}
};

}  // namespace host::d3d
