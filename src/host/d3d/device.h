// The display device the renderer draws through: the calls it makes of a Direct3D 9 device, over a
// Backend (OpenGL 3.3 core in the host window's context, or the recording backend with no GL).
//
// Render, sampler and texture-stage states, shaders, constants and streams are stored by their
// setters and resolved at draw time into the backend's state pieces; with the state cache on (the
// default) a piece is sent only when it differs from what was sent last.
//
// Objects are reference counted: creation gives one reference, Release drops one and the last
// frees the object. Binding an object to the device holds a reference until it is unbound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "host/d3d/backend.h"
#include "host/d3d/d3d_types.h"
#include "host/d3d/shader_ir.h"

namespace host::d3d {

class Device;

class Unknown {
 public:
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  virtual uint32_t AddRef() { return ++refs_; }
  virtual uint32_t Release();

 protected:
  Unknown() = default;
  virtual ~Unknown() = default;

 private:
  uint32_t refs_ = 1;
};

// A device-owned object; when the device goes first the object stays valid but inert.
class DeviceChild : public Unknown {
 public:
  Device* GetDevice() const { return device_; }
  ResourceId Id() const { return id_; }

 protected:
  DeviceChild(Device* device, ResourceId id);
  ~DeviceChild() override;
  // The backend resource goes; called once, by the destructor or when the device goes.
  virtual void Orphan() {}
  Device* device_;
  ResourceId id_;

 private:
  friend class Device;
  void Detach();
};

class Texture;

// A texture's level shares the texture's reference count, as the texture owns it.
class Surface final : public DeviceChild {
 public:
  enum class Kind { kBackBuffer, kDepth, kTextureLevel, kOffscreen };
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
  HRESULT UnlockRect();

  Kind GetKind() const { return kind_; }
  Texture* GetTexture() const { return texture_; }
  // The colour surface as the backend names it.
  ResourceId Target() const;

 private:
  friend class Device;
  friend class Texture;
  Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, Texture* texture);
  ~Surface() override;
  Kind kind_;
  D3DSURFACE_DESC desc_;
  Texture* texture_;            // texture levels: the owning texture
  std::vector<uint8_t> memory_; // off-screen plain surfaces
  bool locked_ = false;
};

class Texture final : public DeviceChild {
 public:
  uint32_t GetLevelCount() const { return 1; }
  HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
  HRESULT GetSurfaceLevel(uint32_t level, Surface** surface);
  HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
  HRESULT UnlockRect(uint32_t level);

  bool IsRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }

 private:
  friend class Device;
  Texture(Device* device, ResourceId id, const D3DSURFACE_DESC& desc);
  ~Texture() override;
  void Orphan() override;
  D3DSURFACE_DESC desc_;
  Surface* level0_ = nullptr;
  std::vector<uint8_t> shadow_;  // managed and system-memory textures: the texels, top row first
  bool locked_ = false;
  RECT lockRect_{};
  bool lockWrites_ = false;
};

class VertexBuffer final : public DeviceChild {
 public:
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  HRESULT Unlock();
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }

 private:
  friend class Device;
  VertexBuffer(Device* device, ResourceId id, uint32_t size, bool index);
  ~VertexBuffer() override;
  void Orphan() override;
  std::vector<uint8_t> data_;
  bool index_;
  bool locked_ = false;
  uint32_t lockOffset_ = 0, lockSize_ = 0;
};
using IndexBuffer = VertexBuffer;

class VertexDeclaration final : public DeviceChild {
 public:
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

 private:
  friend class Device;
  VertexDeclaration(Device* device, ResourceId id, std::vector<D3DVERTEXELEMENT9> elements)
      : DeviceChild(device, id), elements_(std::move(elements)) {}
  std::vector<D3DVERTEXELEMENT9> elements_;
};

class Shader final : public DeviceChild {
 public:
  const ShaderProgram& Program() const { return program_; }

 private:
  friend class Device;
  Shader(Device* device, ResourceId id, ShaderProgram program);
  ~Shader() override;
  void Orphan() override;
  ShaderProgram program_;
};
using VertexShader = Shader;
using PixelShader = Shader;

// Injected failures for tests: each counter fails that many of the next calls.
struct TestFaults {
  int createDirect3D = 0;
  int createDevice = 0;
  int createTexture = 0;
  int createBuffer = 0;
  int createShader = 0;
  int lockRect = 0;
  int reset = 0;
  int assemble = 0;
};
TestFaults& Faults();

// The backend a new device gets; by default the OpenGL one when the host window has a GL context,
// else the recording one. A factory that returns null fails device creation.
using BackendFactory = std::function<std::unique_ptr<Backend>()>;
void SetBackendFactory(BackendFactory factory);

class Device final : public Unknown {
 public:
  HRESULT GetDeviceCaps(D3DCAPS9* caps) const;
  HRESULT GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) const;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params);
  HRESULT Present(const RECT* src, const RECT* dst, uintptr_t window, const void* dirty);
  HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface);
  HRESULT GetFrontBufferData(uint32_t swapChain, Surface* destination);
  HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination);

  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** texture, void* shared);
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool, VertexBuffer** buffer,
                             void* shared);
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool, IndexBuffer** buffer,
                            void* shared);
  HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                      Surface** surface, void* shared);
  HRESULT StretchRect(Surface* src, const RECT* srcRect, Surface* dst, const RECT* dstRect, uint32_t filter);
  HRESULT ColorFill(Surface* surface, const RECT* rect, uint32_t argb);
  HRESULT SetRenderTarget(uint32_t index, Surface* surface);
  HRESULT GetRenderTarget(uint32_t index, Surface** surface);
  HRESULT SetDepthStencilSurface(Surface* surface);
  HRESULT GetDepthStencilSurface(Surface** surface);

  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil);

  HRESULT SetTransform(uint32_t state, const D3DMATRIX* matrix);
  HRESULT GetTransform(uint32_t state, D3DMATRIX* matrix) const;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport);
  HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
  HRESULT SetRenderState(uint32_t state, uint32_t value);
  HRESULT GetRenderState(uint32_t state, uint32_t* value) const;
  HRESULT SetTexture(uint32_t stage, Texture* texture);
  HRESULT GetTexture(uint32_t stage, Texture** texture) const;
  HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
  HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
  HRESULT GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) const;
  HRESULT SetSoftwareVertexProcessing(int software);
  int GetSoftwareVertexProcessing() const { return softwareVertexProcessing_; }

  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration);
  HRESULT SetVertexDeclaration(VertexDeclaration* declaration);
  HRESULT SetFVF(uint32_t fvf);
  HRESULT CreateVertexShader(const uint32_t* code, VertexShader** shader);
  HRESULT SetVertexShader(VertexShader* shader);
  VertexShader* GetVertexShaderBound() const { return vertexShader_; }
  HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
  HRESULT GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const;
  HRESULT CreatePixelShader(const uint32_t* code, PixelShader** shader);
  HRESULT SetPixelShader(PixelShader* shader);
  PixelShader* GetPixelShaderBound() const { return pixelShader_; }
  HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  HRESULT SetIndices(IndexBuffer* buffer);

  HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
  HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                               uint32_t startIndex, uint32_t primitiveCount);
  HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
  HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                 const void* indices, uint32_t indexFormat, const void* vertices, uint32_t stride);

  // Beyond the interface: the backend, the state cache switch, caps for tests, and live objects.
  Backend& GetBackend() { return *backend_; }
  void SetStateCache(bool on);
  bool StateCache() const { return stateCache_; }
  void OverrideCaps(const D3DCAPS9& caps) { caps_ = caps; }
  // Drawn over the window's picture at every Present, just before it is shown (null: nothing).
  void SetPresentOverlay(void (*overlay)()) { overlay_ = overlay; }
  size_t LiveObjectCount() const { return children_.size(); }
  // Vertices or indices a primitive count of a type takes; 0 for an unknown type.
  static uint32_t VertexCountOf(uint32_t type, uint32_t primitiveCount);

 private:
  friend class Direct3D9;
  friend class DeviceChild;
  friend class Surface;
  friend class Texture;
  friend class VertexBuffer;
  friend class Shader;
  Device(std::unique_ptr<Backend> backend, const D3DPRESENT_PARAMETERS& params);
  ~Device() override;

  bool Start();
  HRESULT CreateShader(const uint32_t* code, ShaderKind kind, Shader** shader);
  void DefaultStates();
  void BindBackBuffer();
  ResourceId NextId() { return ++lastId_; }
  template <typename T>
  static void Rebind(T*& slot, T* object);
  // Resolves and sends what the next draw needs; false when the draw cannot be made.
  bool Flush(bool user, uint32_t userStride, bool indexed, bool userIndices);
  bool BuildInput(VertexInput& input, bool user, uint32_t userStride) const;
  void SendTarget();
  void InvalidateSent();

  std::unique_ptr<Backend> backend_;
  D3DPRESENT_PARAMETERS params_;
  D3DCAPS9 caps_{};
  std::set<DeviceChild*> children_;
  ResourceId lastId_ = 0;

  uint32_t renderStates_[kRenderStateCount] = {};
  uint32_t samplerStates_[kStageCount][kSamplerStateCount] = {};
  uint32_t stageStates_[kStageCount][kStageStateCount] = {};
  D3DMATRIX transforms_[3] = {};  // world, view, projection
  D3DVIEWPORT9 viewport_{};
  Texture* textures_[kStageCount] = {};
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depth_ = nullptr;
  VertexDeclaration* declaration_ = nullptr;
  uint32_t fvf_ = 0;
  VertexShader* vertexShader_ = nullptr;
  PixelShader* pixelShader_ = nullptr;
  VertexBuffer* stream_ = nullptr;
  uint32_t streamOffset_ = 0, streamStride_ = 0;
  IndexBuffer* indices_ = nullptr;
  float vertexConstants_[256 * 4] = {};
  float pixelConstants_[32 * 4] = {};
  uint32_t vsDirtyLo_ = 0, vsDirtyHi_ = 0;  // registers [lo, hi) changed since sent
  uint32_t psDirtyLo_ = 0, psDirtyHi_ = 0;
  bool inScene_ = false;
  int softwareVertexProcessing_ = 0;
  bool stateCache_ = true;
  void (*overlay_)() = nullptr;

  // What was sent last.
  struct Sent {
    std::optional<ResourceId> target;
    std::optional<bool> targetDepth;
    std::optional<ViewportState> viewport;
    std::optional<BlendState> blend;
    std::optional<DepthState> depth;
    std::optional<uint8_t> cull;
    std::optional<ProgramKey> program;
    std::optional<FixedConstants> fixed;
    std::optional<ResourceId> textures[kStageCount];
    std::optional<SamplerState> samplers[kStageCount];
    std::optional<VertexInput> input;
    std::optional<ResourceId> indexBuffer;
  } sent_;
};

class Direct3D9 final : public Unknown {
 public:
  HRESULT CreateDevice(uint32_t adapter, uint32_t type, uintptr_t focusWindow, uint32_t behaviour,
                       D3DPRESENT_PARAMETERS* params, Device** device);

 private:
  friend Direct3D9* Direct3DCreate9(uint32_t sdkVersion);
  Direct3D9() = default;
};

// Null when the SDK version is not the one the renderer was built for.
Direct3D9* Direct3DCreate9(uint32_t sdkVersion);

}  // namespace host::d3d
