/*
 * Turns the renderer's immediate-style device calls into calls on a Backend, which does the actual
 * drawing. State setters mostly just store values; a draw call checks its input, then Flush
 * compares the stored state with what was last sent and passes on the differences before the draw
 * itself. Resources keep CPU copies where they can be locked and upload them on unlock. They are
 * reference counted, and register with their device through a plain pointer, so the device can cut
 * them loose when it goes. Start must succeed before a device is usable, and Reset runs it again.
 */
#include "host/d3d/device.h"

#include <algorithm>
#include <cstring>

#include "host/d3d/backend_gl.h"
#include "host/d3d/backend_record.h"
#include "host/host.h"

namespace host::d3d {
namespace {

// A function-local static is built on first use, so SetBackendFactory may be called during static
// initialisation of another file. It starts out empty, which MakeBackend reads as no override.
BackendFactory& Factory() {
  static BackendFactory factory;
  return factory;
}

// An installed factory wins over everything, then the host's GL decides, and without GL the
// recording backend is used. The factory may return null; CreateDevice turns that into an error.
std::unique_ptr<Backend> MakeBackend() {
  if (Factory()) return Factory()();
  if (host::Current().HasGL()) return CreateGlBackend();
  return CreateRecordingBackend();
}

// Uses up one planned failure. A counter of 2 makes the next two calls that reach it fail and lets
// the third go on. Callers ask after checking their arguments, so a call refused for bad arguments
// does not use one up.
bool Take(int& counter) {
  if (counter <= 0) return false;
  --counter;
  return true;
}

// Sends a piece of state unless it equals the last one sent. The value is recorded even with the
// cache off, and an empty record forces a send. T needs an equality operator that covers each
// member the backend depends on, or a change would be lost.
template <typename T, typename F>
void Send(bool cache, std::optional<T>& last, const T& value, F&& send) {
  if (cache && last && *last == value) return;
  last = value;
  send();
}

// Splits a packed colour into red, green, blue, alpha order, each from 0 to 1. For example
// 0xFF804020 gives about 0.502, 0.251, 0.125 and 1.0.
void ColorFloats(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

// The form shared by vertex format codes and vertex declarations, so BuildInput can look fields up
// the same way for both. There is no stream number because stream 0 is the one stream accepted.
struct Element {
  uint8_t usage, usageIndex, type;
  uint16_t offset;
};

// Builds the element list by walking the bits in memory order and adding up sizes. Pre-transformed
// position with diffuse and texture coordinates puts them at offsets 0, 16 and 20. If both
// position bits are set the pre-transformed one wins, and a code of zero gives an empty list.
std::vector<Element> FvfElements(uint32_t fvf) {
  std::vector<Element> e;
  uint16_t offset = 0;
  if (fvf & D3DFVF_XYZRHW) {
    e.push_back({D3DDECLUSAGE_POSITIONT, 0, D3DDECLTYPE_FLOAT4, offset});
    offset += 16;
  } else if (fvf & D3DFVF_XYZ) {
    e.push_back({D3DDECLUSAGE_POSITION, 0, D3DDECLTYPE_FLOAT3, offset});
    offset += 12;
  }
  if (fvf & D3DFVF_NORMAL) {
    e.push_back({D3DDECLUSAGE_NORMAL, 0, D3DDECLTYPE_FLOAT3, offset});
    offset += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    e.push_back({D3DDECLUSAGE_COLOR, 0, D3DDECLTYPE_D3DCOLOR, offset});
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    e.push_back({D3DDECLUSAGE_COLOR, 1, D3DDECLTYPE_D3DCOLOR, offset});
    offset += 4;
  }
  if (fvf & D3DFVF_TEX1) e.push_back({D3DDECLUSAGE_TEXCOORD, 0, D3DDECLTYPE_FLOAT2, offset});
  return e;
}

// Zero means the type is not supported, which is how CreateVertexDeclaration refuses it. A new
// vertex type must be added here before a declaration can use it.
uint32_t DeclTypeBytes(uint8_t type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_UBYTE4: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    default: return 0;
  }
}

}  // namespace

// One set of failure counters for the whole process, shared by all devices. Tests set a counter to
// make the matching calls fail through Take.
TestFaults& Faults() {
  static TestFaults faults;
  return faults;
}

// Affects devices created afterwards; an existing device keeps its backend. Passing an empty
// factory brings back the default choice.
void SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

// --- Objects -------------------------------------------------------------------------------------

uint32_t Unknown::Release() {
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The device keeps a plain pointer to the child and the child one to the device; neither adds a
// reference here. The set lets Reset find textures and lets the device detach survivors when it is
// destroyed.
DeviceChild::DeviceChild(Device* device, ResourceId id) : device_(device), id_(id) {
  if (device_) device_->children_.insert(this);
}

DeviceChild::~DeviceChild() {
  if (device_) device_->children_.erase(this);
}

// Orphan has to run while device_ is still set, since it reaches the backend through it.
// Afterwards the null pointer makes later unlocks and the destructor skip the backend.
void DeviceChild::Detach() {
  Orphan();
  device_ = nullptr;
}

// An offscreen surface owns its pixels, four bytes each and cleared to zero. The other kinds hold
// no memory here: their pixels belong to the backend or to the texture. Widening to size_t first
// keeps the product out of 32-bit arithmetic.
Surface::Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, Texture* texture)
    : DeviceChild(device, kNoResource), kind_(kind), desc_(desc), texture_(texture) {
  if (kind_ == Kind::kOffscreen) memory_.assign(size_t{desc.Width} * desc.Height * 4, 0);
}

Surface::~Surface() = default;

// A texture level has no life of its own. Counting on the texture means that holding the level
// keeps the texture alive, and releasing either drops the same count.
uint32_t Surface::AddRef() { return texture_ ? texture_->AddRef() : Unknown::AddRef(); }
uint32_t Surface::Release() { return texture_ ? texture_->Release() : Unknown::Release(); }

// Names the surface to the backend. Depth surfaces, offscreen surfaces and levels of ordinary
// textures give kNoResource, and callers use that to refuse them as targets or as sources for
// copies.
ResourceId Surface::Target() const {
  if (kind_ == Kind::kBackBuffer) return kBackBuffer;
  if (kind_ == Kind::kTextureLevel && texture_->IsRenderTarget()) return texture_->Id();
  return kNoResource;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Texture levels pass the lock on to their texture, which tracks it for the upload. Of the rest
// just offscreen surfaces can be locked, one lock at a time. The flags do not matter for them, as
// nothing is uploaded.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) {
  if (kind_ == Kind::kTextureLevel) return texture_->LockRect(0, locked, rect, flags);
  if (kind_ != Kind::kOffscreen || !locked || locked_) return D3DERR_INVALIDCALL;
  if (Take(Faults().lockRect)) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, static_cast<int32_t>(desc_.Width), static_cast<int32_t>(desc_.Height)};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<int32_t>(desc_.Width) ||
      r.bottom > static_cast<int32_t>(desc_.Height) || r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  // The pitch is that of the full surface even for a partial lock. With a width of 64, a rectangle
  // starting at left 3, top 2 begins at byte 2 * 256 + 3 * 4 = 524.
  locked->Pitch = static_cast<int32_t>(desc_.Width * 4);
  locked->pBits = memory_.data() + size_t(r.top) * desc_.Width * 4 + size_t(r.left) * 4;
  locked_ = true;
  return D3D_OK;
}

// Ending an offscreen lock just clears the flag, because the caller wrote straight into the
// surface's own memory.
HRESULT Surface::UnlockRect() {
  if (kind_ == Kind::kTextureLevel) return texture_->UnlockRect(0);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// Managed and system-memory textures get a zeroed CPU copy to lock; default-pool ones have none,
// which is why LockRect refuses them. The single level is created once and lives as long as the
// texture.
Texture::Texture(Device* device, ResourceId id, const D3DSURFACE_DESC& desc) : DeviceChild(device, id), desc_(desc) {
  if (desc_.Pool != D3DPOOL_DEFAULT) shadow_.assign(size_t{desc.Width} * desc.Height * 4, 0);
  level0_ = new Surface(device, Surface::Kind::kTextureLevel, desc, this);
}

// The call to Orphan frees the backend texture, unless Detach has already done so and cleared
// device_.
Texture::~Texture() {
  if (device_) Orphan();
  // The level shares this object's count; it goes with it.
  level0_->texture_ = nullptr;
  level0_->Unknown::Release();
}

// System-memory textures were never created in the backend, so there is nothing to destroy for
// them. The test must match the one in Device::CreateTexture.
void Texture::Orphan() {
  if (device_ && desc_.Pool != D3DPOOL_SYSTEMMEM) device_->backend_->DestroyTexture(id_);
}

HRESULT Texture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const {
  if (level != 0 || !desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// The reference goes on the texture, because the level shares its count. The caller must release
// the surface it gets.
HRESULT Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (level != 0 || !surface) return D3DERR_INVALIDCALL;
  AddRef();
  *surface = level0_;
  return D3D_OK;
}

// Hands out a pointer into the CPU copy and remembers the rectangle and whether writing was
// allowed, so that UnlockRect can upload just that part. A second lock before the unlock is
// refused, since there is room for one remembered rectangle.
HRESULT Texture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) {
  if (level != 0 || !locked || locked_ || desc_.Pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (Take(Faults().lockRect)) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, static_cast<int32_t>(desc_.Width), static_cast<int32_t>(desc_.Height)};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<int32_t>(desc_.Width) ||
      r.bottom > static_cast<int32_t>(desc_.Height) || r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  locked->Pitch = static_cast<int32_t>(desc_.Width * 4);
  locked->pBits = shadow_.data() + size_t(r.top) * desc_.Width * 4 + size_t(r.left) * 4;
  locked_ = true;
  lockRect_ = r;
  lockWrites_ = (flags & D3DLOCK_READONLY) == 0;
  return D3D_OK;
}

// A writable lock on a managed texture uploads the locked rectangle, whether or not its pixels
// changed. System-memory textures keep the data on the CPU side, and a detached texture has no
// device to upload to.
HRESULT Texture::UnlockRect(uint32_t level) {
  if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockWrites_ && device_ && desc_.Pool == D3DPOOL_MANAGED) {
    const uint32_t pitch = desc_.Width * 4;
    // The source pointer is moved to the rectangle's first pixel while the pitch stays that of the
    // full row, so the backend can step from row to row inside the larger image.
    device_->backend_->UpdateTexture(id_, static_cast<uint32_t>(lockRect_.left), static_cast<uint32_t>(lockRect_.top),
                                     static_cast<uint32_t>(lockRect_.right - lockRect_.left),
                                     static_cast<uint32_t>(lockRect_.bottom - lockRect_.top),
                                     shadow_.data() + size_t(lockRect_.top) * pitch + size_t(lockRect_.left) * 4, pitch);
  }
  return D3D_OK;
}

// The CPU copy exists for every pool, so buffers can be locked whatever pool they were made in,
// and indexed draws can read their indices back. The index flag is what SetStreamSource and
// SetIndices check.
VertexBuffer::VertexBuffer(Device* device, ResourceId id, uint32_t size, bool index)
    : DeviceChild(device, id), data_(size, 0), index_(index) {}

VertexBuffer::~VertexBuffer() {
  if (device_) Orphan();
}

void VertexBuffer::Orphan() {
  if (device_) device_->backend_->DestroyBuffer(id_);
}

// A size of zero means up to the end: in a 100-byte buffer, offset 60 locks 40 bytes. The length
// is compared with what remains after the offset instead of adding the two, which could wrap.
HRESULT VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data || locked_ || offset > data_.size()) return D3DERR_INVALIDCALL;
  if (size == 0) size = static_cast<uint32_t>(data_.size()) - offset;
  if (size > data_.size() - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  locked_ = true;
  lockOffset_ = offset;
  // A read-only lock is remembered as length zero, so Unlock needs no separate flag to know that
  // there is nothing to upload.
  lockSize_ = (flags & D3DLOCK_READONLY) ? 0 : size;
  return D3D_OK;
}

// The whole locked range is uploaded, not just the bytes that changed. Locking a small range
// therefore keeps the upload small.
HRESULT VertexBuffer::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockSize_ && device_) device_->backend_->UpdateBuffer(id_, lockOffset_, lockSize_, data_.data() + lockOffset_);
  return D3D_OK;
}

Shader::Shader(Device* device, ResourceId id, ShaderProgram program)
    : DeviceChild(device, id), program_(std::move(program)) {}

Shader::~Shader() {
  if (device_) Orphan();
}

// Destroys the backend's shader. The parsed program stays in the object, so it can still be
// inspected after the device is gone.
void Shader::Orphan() {
  if (device_) device_->backend_->DestroyShader(id_);
}

// --- Device --------------------------------------------------------------------------------------

Device::Device(std::unique_ptr<Backend> backend, const D3DPRESENT_PARAMETERS& params)
    : backend_(std::move(backend)), params_(params) {
  // Fixed limits, not asked of the backend. CreateTexture and CreateShader enforce them, so what
  // is reported here and what is accepted stay in step. Zero texture caps mean neither square nor
  // power-of-two sizes are demanded.
  caps_.TextureCaps = 0;
  caps_.MaxTextureWidth = 4096;
  caps_.MaxTextureHeight = 4096;
  caps_.VertexShaderVersion = D3DVS_VERSION(2, 0);
  // Matches the 256 registers that SetVertexShaderConstantF accepts and Flush sends; a change has
  // to be made in all of these places.
  caps_.MaxVertexShaderConst = 256;
  caps_.PixelShaderVersion = D3DPS_VERSION(2, 0);
}

// Bindings go first, so objects held by nothing else are destroyed while the backend still exists.
// The device then drops its own surfaces, and last come the objects the program still holds.
Device::~Device() {
  for (Texture*& t : textures_) Rebind(t, static_cast<Texture*>(nullptr));
  Rebind(declaration_, static_cast<VertexDeclaration*>(nullptr));
  Rebind(vertexShader_, static_cast<VertexShader*>(nullptr));
  Rebind(pixelShader_, static_cast<PixelShader*>(nullptr));
  Rebind(stream_, static_cast<VertexBuffer*>(nullptr));
  Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
  Rebind(renderTarget_, static_cast<Surface*>(nullptr));
  Rebind(depth_, static_cast<Surface*>(nullptr));
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  // What the program still holds stays valid but no longer reaches the backend.
  const std::set<DeviceChild*> left = children_;
  // Detaching frees each survivor's backend resource and clears its device pointer. Without this a
  // later Release by the program would reach into a destroyed device.
  for (DeviceChild* child : left) child->Detach();
  children_.clear();
}

// Moves one counted binding from the old object to the new. The new one is referenced before the
// old is released, and the slot already holds the new value when the release may destroy the old
// object. Null unbinds.
template <typename T>
void Device::Rebind(T*& slot, T* object) {
  if (slot == object) return;
  if (object) object->AddRef();
  T* old = slot;
  slot = object;
  if (old) old->Release();
}

// Brings the backend and all state to a fresh start, both for a new device and for Reset. It
// returns false before touching surfaces or state if the backend refuses the back buffer.
bool Device::Start() {
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) {
    int w = 0, h = 0;
    host::Current().GetClientSize(w, h);
    // Each missing dimension is filled in separately. If the host reports no usable size, 640 by
    // 480 is the fallback.
    if (params_.BackBufferWidth == 0) params_.BackBufferWidth = w > 0 ? static_cast<uint32_t>(w) : 640;
    if (params_.BackBufferHeight == 0) params_.BackBufferHeight = h > 0 ? static_cast<uint32_t>(h) : 480;
  }
  BackBufferDesc desc{params_.BackBufferWidth, params_.BackBufferHeight,
                      params_.EnableAutoDepthStencil ? static_cast<uint32_t>(params_.AutoDepthStencilFormat) : 0u};
  if (!backend_->SetBackBuffer(desc)) return false;
  D3DSURFACE_DESC bb{D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, desc.width, desc.height};
  // The back buffer object is kept across a reset and gets just a new description, so a pointer
  // the program still holds goes on naming the back buffer at its new size.
  if (backBuffer_) {
    backBuffer_->desc_ = bb;
  } else {
    backBuffer_ = new Surface(this, Surface::Kind::kBackBuffer, bb, nullptr);
  }
  // The automatic depth surface is replaced instead, because it may change format or go away. If
  // the program holds the old one, that object lives on until released.
  if (autoDepth_) {
    autoDepth_->Release();
    autoDepth_ = nullptr;
  }
  if (desc.depthFormat) {
    D3DSURFACE_DESC ds{params_.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, desc.width,
                       desc.height};
    autoDepth_ = new Surface(this, Surface::Kind::kDepth, ds, nullptr);
  }
  // The surfaces must exist by now, since BindBackBuffer binds them and sizes the viewport.
  // Clearing the sent records makes the next draw send everything to the freshly set up backend.
  DefaultStates();
  BindBackBuffer();
  InvalidateSent();
  return true;
}

// Sets the starting values the interface promises, so a renderer that relies on an unset state
// gets the expected one. States not named below are zero, for instance fog start at 0.0.
void Device::DefaultStates() {
  std::memset(renderStates_, 0, sizeof renderStates_);
  uint32_t* rs = renderStates_;
  // Depth testing starts on exactly when a depth surface was asked for along with the device.
  rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = 2;  // Gouraud
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Fog end and density are floats stored as bit patterns. A plain 1 here would be read back as a
  // tiny number close to zero.
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (uint32_t s = 0; s < kStageCount; ++s) {
    uint32_t* ss = samplerStates_[s];
    // The size is taken from the table row, because ss is a pointer and sizeof on it would clear
    // just a few bytes. The stage states below do the same.
    std::memset(ss, 0, sizeof samplerStates_[s]);
    ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    uint32_t* ts = stageStates_[s];
    std::memset(ts, 0, sizeof stageStates_[s]);
    // Stage 0 multiplies texture by the current colour and takes alpha from the texture. The later
    // stages start disabled.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = s;
  }
  for (int i = 0; i < 3; ++i) {
    std::memset(transforms_[i].m, 0, sizeof transforms_[i].m);
    // Elements 0, 5, 10 and 15 are the diagonal, so each transform starts as the identity.
    transforms_[i].m[0] = transforms_[i].m[5] = transforms_[i].m[10] = transforms_[i].m[15] = 1.0f;
  }
  std::memset(vertexConstants_, 0, sizeof vertexConstants_);
  std::memset(pixelConstants_, 0, sizeof pixelConstants_);
  // Dirty ranges are half open and counted in registers of four floats. Marking all 256 vertex and
  // 32 pixel registers makes the next shader draw upload the zeroed values.
  vsDirtyLo_ = 0, vsDirtyHi_ = 256;
  psDirtyLo_ = 0, psDirtyHi_ = 32;
  fvf_ = 0;
  softwareVertexProcessing_ = 0;
}

// With no automatic depth surface the pointer is null, so this also unbinds depth. The viewport
// covers the whole back buffer with depth range 0 to 1.
void Device::BindBackBuffer() {
  Rebind(renderTarget_, backBuffer_);
  Rebind(depth_, autoDepth_);
  viewport_ = {0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
}

// Forgets what the backend was told, without changing the device's own state. It is needed
// whenever the backend may no longer match the records; otherwise Send would skip state the
// backend has lost.
void Device::InvalidateSent() {
  sent_ = Sent{};
  vsDirtyLo_ = 0, vsDirtyHi_ = 256;
  psDirtyLo_ = 0, psDirtyHi_ = 32;
}

// Switches the filtering here and in the backend together. The records are dropped so that the
// first draw after the change starts from a full send.
void Device::SetStateCache(bool on) {
  stateCache_ = on;
  backend_->SetStateFilter(on);
  InvalidateSent();
}

// Converts primitives to vertices: 10 triangles need 30 as a list and 12 as a strip or fan. Zero
// comes back both for no primitives and for an unknown type, so callers test the type to tell
// these apart.
uint32_t Device::VertexCountOf(uint32_t type, uint32_t n) {
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return 2 * n;
    case D3DPT_LINESTRIP: return n ? n + 1 : 0;
    case D3DPT_TRIANGLELIST: return 3 * n;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return n ? n + 2 : 0;
    default: return 0;
  }
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) const {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

// The size follows the back buffer, so it changes with Reset. The refresh rate is a constant 60.
HRESULT Device::GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) const {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  // The front buffer is what the window shows: the back buffer's size.
  *mode = {params_.BackBufferWidth, params_.BackBufferHeight, 60, D3DFMT_X8R8G8B8};
  return D3D_OK;
}

// Refused inside a scene and while a default-pool texture exists. These checks come before any
// binding is dropped, so a refusal leaves the device as it was, and a default-pool texture kept
// alive by nothing but its binding still causes one.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params || inScene_) return D3DERR_INVALIDCALL;
  if (Take(Faults().reset)) return D3DERR_INVALIDCALL;
  // Objects of the default pool must be gone first.
  for (DeviceChild* c : children_)
    if (auto* t = dynamic_cast<Texture*>(c); t && t->desc_.Pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // Shaders, buffers and managed textures survive a reset but are unbound, so the program must
  // bind them again. Dropping these references also lets Start replace the depth surface.
  for (Texture*& t : textures_) Rebind(t, static_cast<Texture*>(nullptr));
  Rebind(declaration_, static_cast<VertexDeclaration*>(nullptr));
  Rebind(vertexShader_, static_cast<VertexShader*>(nullptr));
  Rebind(pixelShader_, static_cast<PixelShader*>(nullptr));
  Rebind(stream_, static_cast<VertexBuffer*>(nullptr));
  Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
  Rebind(renderTarget_, static_cast<Surface*>(nullptr));
  Rebind(depth_, static_cast<Surface*>(nullptr));
  // Start works on this copy and fills in missing sizes there; the caller's record is not written
  // back, unlike in CreateDevice.
  params_ = *params;
  return Start() ? D3D_OK : D3DERR_INVALIDCALL;
}

// The rectangles and the window are ignored: the whole back buffer is presented, together with the
// overlay the device holds.
HRESULT Device::Present(const RECT*, const RECT*, uintptr_t, const void*) {
  backend_->Present(overlay_);
  return D3D_OK;
}

// The returned surface carries a reference the caller must release, like those from the other
// getters.
HRESULT Device::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface) {
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !surface) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *surface = backBuffer_;
  return D3D_OK;
}

// The destination must be an offscreen surface of exactly the back buffer's size, as there is no
// scaling. The image is read from the back buffer, with the flag that GetRenderTargetData passes
// as false set to true.
HRESULT Device::GetFrontBufferData(uint32_t swapChain, Surface* destination) {
  if (swapChain != 0 || !destination || destination->kind_ != Surface::Kind::kOffscreen ||
      destination->desc_.Format != D3DFMT_A8R8G8B8 || destination->desc_.Width != params_.BackBufferWidth ||
      destination->desc_.Height != params_.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = destination->desc_;
  return backend_->ReadSurface(kBackBuffer, true, destination->memory_.data(), d.Width * 4, d.Width, d.Height)
             ? D3D_OK
             : D3DERR_INVALIDCALL;
}

// Sizes must match exactly, so the rows can be written to the destination's memory without gaps: 4
// * width bytes each. Depth surfaces and ordinary textures are refused because they have no target
// id.
HRESULT Device::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  if (!renderTarget || !destination || destination->kind_ != Surface::Kind::kOffscreen ||
      renderTarget->Target() == kNoResource || destination->desc_.Width != renderTarget->desc_.Width ||
      destination->desc_.Height != renderTarget->desc_.Height)
    return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = destination->desc_;
  return backend_->ReadSurface(renderTarget->Target(), false, destination->memory_.data(), d.Width * 4, d.Width,
                               d.Height)
             ? D3D_OK
             : D3DERR_INVALIDCALL;
}

// Accepts 32-bit colour textures with a single level; a level count of zero is taken as one.
// Render targets must be in the default pool, and other usage bits are refused.
HRESULT Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, Texture** texture, void*) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (width == 0 || height == 0 || levels > 1 || (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) ||
      width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight ||
      ((caps_.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) ||
      ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) || (usage & ~uint32_t{D3DUSAGE_RENDERTARGET}) ||
      pool > D3DPOOL_SYSTEMMEM)
    return D3DERR_INVALIDCALL;
  if (Take(Faults().createTexture)) return D3DERR_OUTOFVIDEOMEMORY;
  const ResourceId id = NextId();
  // A system-memory texture gets an id but no backend texture, so SetTexture refuses to bind it.
  // If the backend cannot create its texture, no object is made and the caller's pointer stays
  // null.
  if (pool != D3DPOOL_SYSTEMMEM) {
    TextureDesc desc{width, height, format, static_cast<uint8_t>((usage & D3DUSAGE_RENDERTARGET) ? 1 : 0)};
    if (!backend_->CreateTexture(id, desc)) return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = new Texture(this, id, D3DSURFACE_DESC{format, usage, pool, width, height});
  return D3D_OK;
}

// Usage and vertex format are ignored. The system-memory pool is refused, and the backend buffer
// is created first so that a failure leaves no half-made object.
HRESULT Device::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, D3DPOOL pool, VertexBuffer** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || pool > D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (Take(Faults().createBuffer)) return D3DERR_OUTOFVIDEOMEMORY;
  const ResourceId id = NextId();
  if (!backend_->CreateBuffer(id, length, false)) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = new VertexBuffer(this, id, length, false);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(uint32_t length, uint32_t, D3DFORMAT format, D3DPOOL pool, IndexBuffer** buffer,
                                  void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Just 16-bit indices are accepted. DrawIndexedPrimitive reads the CPU copy as 16-bit values and
  // counts two bytes for each, so another format would need changes there too.
  if (length == 0 || format != D3DFMT_INDEX16 || pool > D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (Take(Faults().createBuffer)) return D3DERR_OUTOFVIDEOMEMORY;
  const ResourceId id = NextId();
  if (!backend_->CreateBuffer(id, length, true)) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = new IndexBuffer(this, id, length, true);
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                            Surface** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The size limit is higher than for textures because the surface lives in CPU memory: at most
  // 16384 * 16384 * 4 bytes, which is 1 GiB. It never reaches the backend, so no id is taken.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || format != D3DFMT_A8R8G8B8 ||
      pool != D3DPOOL_SYSTEMMEM)
    return D3DERR_INVALIDCALL;
  *surface = new Surface(this, Surface::Kind::kOffscreen, D3DSURFACE_DESC{format, 0, pool, width, height}, nullptr);
  return D3D_OK;
}

// Copies between colour targets, scaling if the rectangles differ in size. It is refused inside a
// scene and takes effect at once, without passing through Flush.
HRESULT Device::StretchRect(Surface* src, const RECT* srcRect, Surface* dst, const RECT* dstRect, uint32_t filter) {
  if (!src || !dst || src->Target() == kNoResource || dst->Target() == kNoResource || inScene_) return D3DERR_INVALIDCALL;
  // Checks a rectangle against its surface and turns edges into position and size: left 10, top
  // 20, right 50, bottom 40 become 10, 20, 40, 20. A null rectangle means the whole surface.
  auto rect = [](const Surface* s, const RECT* r, int32_t out[4]) {
    const int32_t w = static_cast<int32_t>(s->desc_.Width), h = static_cast<int32_t>(s->desc_.Height);
    const RECT v = r ? *r : RECT{0, 0, w, h};
    if (v.left < 0 || v.top < 0 || v.right > w || v.bottom > h || v.left >= v.right || v.top >= v.bottom) return false;
    out[0] = v.left, out[1] = v.top, out[2] = v.right - v.left, out[3] = v.bottom - v.top;
    return true;
  };
  int32_t s[4], d[4];
  if (!rect(src, srcRect, s) || !rect(dst, dstRect, d)) return D3DERR_INVALIDCALL;
  // Linear filtering is used just when asked for by that exact value; every other filter value
  // passes false.
  backend_->Stretch(src->Target(), s, dst->Target(), d, filter == D3DTEXF_LINEAR);
  return D3D_OK;
}

// The rectangle is checked first for every kind of surface. Offscreen surfaces are then filled
// here in CPU memory, colour targets by the backend, and the rest are refused.
HRESULT Device::ColorFill(Surface* surface, const RECT* rect, uint32_t argb) {
  if (!surface) return D3DERR_INVALIDCALL;
  const int32_t w = static_cast<int32_t>(surface->desc_.Width), h = static_cast<int32_t>(surface->desc_.Height);
  const RECT r = rect ? *rect : RECT{0, 0, w, h};
  if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  if (surface->kind_ == Surface::Kind::kOffscreen) {
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        std::memcpy(surface->memory_.data() + (size_t(y) * size_t(w) + size_t(x)) * 4, &argb, 4);
    return D3D_OK;
  }
  if (surface->Target() == kNoResource) return D3DERR_INVALIDCALL;
  backend_->ColorFill(surface->Target(), r.left, r.top, r.right - r.left, r.bottom - r.top, argb);
  return D3D_OK;
}

// Takes effect in the backend with the next draw or clear. It resets the viewport to the whole new
// target, so a smaller viewport must be set after this call. The depth binding is left alone.
HRESULT Device::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index != 0 || !surface || surface->Target() == kNoResource) return D3DERR_INVALIDCALL;
  Rebind(renderTarget_, surface);
  viewport_ = {0, 0, surface->desc_.Width, surface->desc_.Height, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(uint32_t index, Surface** surface) {
  if (index != 0 || !surface || !renderTarget_) return D3DERR_INVALIDCALL;
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return D3D_OK;
}

// Null is allowed and unbinds depth. Draws then run with depth testing off whatever the render
// state says, and depth clears are refused.
HRESULT Device::SetDepthStencilSurface(Surface* surface) {
  if (surface && surface->kind_ != Surface::Kind::kDepth) return D3DERR_INVALIDCALL;
  Rebind(depth_, surface);
  return D3D_OK;
}

// The output is set to null before the not-available result, so a caller that ignores the result
// does not read a stale pointer.
HRESULT Device::GetDepthStencilSurface(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = depth_;
  if (!depth_) return D3DERR_NOTAVAILABLE;
  depth_->AddRef();
  return D3D_OK;
}

// The flag keeps begin and end paired and blocks Reset and StretchRect in between. Draws and
// clears do not look at it.
HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// Shared by Clear and Flush, since both need the right target before anything else. Whether depth
// is bound is part of the comparison, so changing just that also sends the target again.
void Device::SendTarget() {
  const ResourceId target = renderTarget_->Target();
  const bool depth = depth_ != nullptr;
  if (!stateCache_ || sent_.target != target || sent_.targetDepth != depth) {
    sent_.target = target;
    sent_.targetDepth = depth;
    backend_->SetRenderTarget(target, depth);
  }
}

// Depth clears need a depth surface, and stencil clears need one with stencil bits. Clearing is
// limited to the viewport, which is handed over with the call.
HRESULT Device::Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  if ((flags & D3DCLEAR_ZBUFFER) && !depth_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && (!depth_ || depth_->desc_.Format != D3DFMT_D24S8)) return D3DERR_INVALIDCALL;
  SendTarget();
  const ViewportState vp{static_cast<int32_t>(viewport_.X), static_cast<int32_t>(viewport_.Y),
                         static_cast<int32_t>(viewport_.Width), static_cast<int32_t>(viewport_.Height),
                         viewport_.MinZ, viewport_.MaxZ};
  if (count == 0 || !rects) {
    backend_->Clear(flags, argb, z, stencil, vp);
    return D3D_OK;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ViewportState r = vp;
    // Cuts each rectangle to the viewport. With a 640 by 480 viewport, left 600, top 400, right
    // 700, bottom 500 becomes 40 by 80 pixels at 600, 400. One that lies outside is skipped, which
    // still counts as success.
    const int32_t x0 = std::max(rects[i].left, vp.x), y0 = std::max(rects[i].top, vp.y);
    const int32_t x1 = std::min(rects[i].right, vp.x + vp.width), y1 = std::min(rects[i].bottom, vp.y + vp.height);
    if (x1 <= x0 || y1 <= y0) continue;
    r.x = x0, r.y = y0, r.width = x1 - x0, r.height = y1 - y0;
    backend_->Clear(flags, argb, z, stencil, r);
  }
  return D3D_OK;
}

HRESULT Device::SetTransform(uint32_t state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  const int slot = state == D3DTS_WORLD ? 0 : state == D3DTS_VIEW ? 1 : state == D3DTS_PROJECTION ? 2 : -1;
  if (slot < 0) return D3DERR_INVALIDCALL;
  transforms_[slot] = *matrix;  // kept for the asking; every draw here runs a shader of its own
  return D3D_OK;
}

HRESULT Device::GetTransform(uint32_t state, D3DMATRIX* matrix) const {
  const int slot = state == D3DTS_WORLD ? 0 : state == D3DTS_VIEW ? 1 : state == D3DTS_PROJECTION ? 2 : -1;
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  *matrix = transforms_[slot];
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* v) {
  if (!v || !renderTarget_) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = renderTarget_->desc_;
  // The sums are made in 64 bits: an X of 0xFFFFFFFF with a width of 2 would wrap to 1 in 32 bits
  // and pass. The viewport has to fit the current target, and an empty one is refused.
  if (v->Width == 0 || v->Height == 0 || uint64_t{v->X} + v->Width > d.Width || uint64_t{v->Y} + v->Height > d.Height)
    return D3DERR_INVALIDCALL;
  viewport_ = *v;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* v) const {
  if (!v) return D3DERR_INVALIDCALL;
  *v = viewport_;
  return D3D_OK;
}

// Stores the number without checking its meaning. Flush gives it one when the next draw is made,
// so several changes between draws cost a single send at most for each piece of state.
HRESULT Device::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(uint32_t state, uint32_t* value) const {
  if (state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

// The binding holds a reference, so the program may release its own and the texture stays alive
// until replaced. Null unbinds the stage.
HRESULT Device::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= kStageCount || (texture && texture->desc_.Pool == D3DPOOL_SYSTEMMEM)) return D3DERR_INVALIDCALL;
  Rebind(textures_[stage], texture);
  return D3D_OK;
}

HRESULT Device::GetTexture(uint32_t stage, Texture** texture) const {
  if (stage >= kStageCount || !texture) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= kStageCount || type >= kStageStateCount) return D3DERR_INVALIDCALL;
  stageStates_[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const {
  if (stage >= kStageCount || type >= kStageStateCount || !value) return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

// Samplers share the count of the texture stages. A value reaches the backend when a draw samples
// that stage with a texture bound.
HRESULT Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  if (sampler >= kStageCount || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  samplerStates_[sampler][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) const {
  if (sampler >= kStageCount || type >= kSamplerStateCount || !value) return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

HRESULT Device::SetSoftwareVertexProcessing(int software) {
  softwareVertexProcessing_ = software ? 1 : 0;
  return D3D_OK;
}

// Copies the elements up to the end marker, so the caller's array need not outlive the call. At
// most 64 elements, from stream 0 and of supported types, are accepted. No backend object is made:
// BuildInput reads the list at draw time.
HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration) {
  if (!elements || !declaration) return D3DERR_INVALIDCALL;
  *declaration = nullptr;
  std::vector<D3DVERTEXELEMENT9> list;
  for (size_t i = 0; elements[i].Stream != 0xFF; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (i >= 64 || e.Stream != 0 || DeclTypeBytes(e.Type) == 0 || e.Offset > 1024) return D3DERR_INVALIDCALL;
    list.push_back(e);
  }
  *declaration = new VertexDeclaration(this, NextId(), std::move(list));
  return D3D_OK;
}

// A declaration and a vertex format code exclude each other, and setting one clears the other.
// Passing null here, or zero to SetFVF, leaves the other as it is.
HRESULT Device::SetVertexDeclaration(VertexDeclaration* declaration) {
  Rebind(declaration_, declaration);
  if (declaration) fvf_ = 0;
  return D3D_OK;
}

HRESULT Device::SetFVF(uint32_t fvf) {
  fvf_ = fvf;
  if (fvf) Rebind(declaration_, static_cast<VertexDeclaration*>(nullptr));
  return D3D_OK;
}

// The code is parsed, then checked for kind and version, and then offered to the backend. Vertex
// and pixel shaders share one class, so the kind inside the program is what keeps them apart.
HRESULT Device::CreateShader(const uint32_t* code, ShaderKind kind, Shader** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderProgram program;
  if (!ParseCode(code, CodeBytes(code), program) || program.kind != kind) return D3DERR_INVALIDCALL;
  const uint32_t version = kind == ShaderKind::kVertex ? caps_.VertexShaderVersion : caps_.PixelShaderVersion;
  // Both sides are major * 256 + minor. With 2.0 as the limit 0x0200, a 1.1 shader (0x0101) passes
  // and a 3.0 shader (0x0300) is refused.
  if ((program.major << 8 | program.minor) > static_cast<int>(version & 0xFFFF)) return D3DERR_INVALIDCALL;
  if (Take(Faults().createShader)) return D3DERR_INVALIDCALL;
  const ResourceId id = NextId();
  // The backend must see the program before it is moved into the Shader object below, as the local
  // one must not be relied on after that.
  if (!backend_->CreateShader(id, program)) return D3DERR_INVALIDCALL;
  *shader = new Shader(this, id, std::move(program));
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const uint32_t* code, VertexShader** shader) {
  return CreateShader(code, ShaderKind::kVertex, shader);
}

HRESULT Device::CreatePixelShader(const uint32_t* code, PixelShader** shader) {
  return CreateShader(code, ShaderKind::kPixel, shader);
}

// The kind is checked again at binding, because the pointer type alone would let a pixel shader
// through. Null selects pre-transformed drawing without a shader.
HRESULT Device::SetVertexShader(VertexShader* shader) {
  if (shader && shader->Program().kind != ShaderKind::kVertex) return D3DERR_INVALIDCALL;
  Rebind(vertexShader_, shader);
  return D3D_OK;
}

HRESULT Device::SetPixelShader(PixelShader* shader) {
  if (shader && shader->Program().kind != ShaderKind::kPixel) return D3DERR_INVALIDCALL;
  Rebind(pixelShader_, shader);
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  // Subtracting from 256 avoids a sum that could wrap. A range may end exactly at register 256.
  if (!data || start >= 256 || count > 256 - start) return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  // Unchanged values can be skipped because the array's contents are either already sent or still
  // inside the dirty range. The comparison is by bits, 16 bytes to a register.
  if (std::memcmp(vertexConstants_ + start * 4, data, count * 16) == 0) return D3D_OK;
  std::memcpy(vertexConstants_ + start * 4, data, count * 16);
  // An empty range is replaced, otherwise the two are joined into one span. Setting registers 4 to
  // 7 and then 20 and 21 gives the range 4 up to 22, so those between are sent again too, in a
  // single upload.
  if (vsDirtyLo_ >= vsDirtyHi_) {
    vsDirtyLo_ = start, vsDirtyHi_ = start + count;
  } else {
    vsDirtyLo_ = std::min(vsDirtyLo_, start);
    vsDirtyHi_ = std::max(vsDirtyHi_, start + count);
  }
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const {
  if (!data || start >= 256 || count > 256 - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, vertexConstants_ + start * 4, count * 16);
  return D3D_OK;
}

// Works like the vertex version with its own array and dirty range, but there are just 32
// registers.
HRESULT Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  if (!data || start >= 32 || count > 32 - start) return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  if (std::memcmp(pixelConstants_ + start * 4, data, count * 16) == 0) return D3D_OK;
  std::memcpy(pixelConstants_ + start * 4, data, count * 16);
  if (psDirtyLo_ >= psDirtyHi_) {
    psDirtyLo_ = start, psDirtyHi_ = start + count;
  } else {
    psDirtyLo_ = std::min(psDirtyLo_, start);
    psDirtyHi_ = std::max(psDirtyHi_, start + count);
  }
  return D3D_OK;
}

// Offset and stride are stored unchecked, because they matter together with the vertex count; the
// draw calls check them against the buffer's size. Null unbinds the stream.
HRESULT Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (stream != 0 || (buffer && buffer->index_)) return D3DERR_INVALIDCALL;
  Rebind(stream_, buffer);
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IndexBuffer* buffer) {
  if (buffer && !buffer->index_) return D3DERR_INVALIDCALL;
  Rebind(indices_, buffer);
  return D3D_OK;
}

// Works out which vertex field feeds which shader input, and from which buffer. It changes no
// device state and fails just when a draw from a bound stream has none.
bool Device::BuildInput(VertexInput& input, bool user, uint32_t userStride) const {
  std::vector<Element> elements;
  if (declaration_) {
    for (const D3DVERTEXELEMENT9& e : declaration_->Elements())
      elements.push_back({e.Usage, e.UsageIndex, e.Type, e.Offset});
  } else {
    elements = FvfElements(fvf_);
  }
  auto find = [&](uint8_t usage, uint8_t index) -> const Element* {
    for (const Element& e : elements)
      if (e.usage == usage && e.usageIndex == index) return &e;
    return nullptr;
  };
  // A missing field leaves its slot at the default, so the draw still goes ahead. Locations beyond
  // the attribute table are dropped instead of written outside it.
  auto place = [&](uint32_t location, const Element* e) {
    if (!e || location >= kMaxAttribs) return;
    input.attribs[location] = {1, e->type, e->offset};
  };
  if (vertexShader_) {
    // The shader's own input declarations decide the layout: usage and index pick the field, and
    // the input register number becomes the attribute location.
    for (const Declaration& d : vertexShader_->Program().declarations) {
      if (d.type != RegType::kInput) continue;
      const Element* e = find(d.usage, d.usageIndex);
      // A shader asking for a position also accepts a pre-transformed one, so such vertex data can
      // be drawn through a shader.
      if (!e && d.usage == D3DDECLUSAGE_POSITION) e = find(D3DDECLUSAGE_POSITIONT, d.usageIndex);
      place(d.index, e);
    }
  } else {
    // Without a shader the locations are fixed: position, diffuse, specular and texture
    // coordinates at 0 to 3.
    place(0, find(D3DDECLUSAGE_POSITIONT, 0));
    place(1, find(D3DDECLUSAGE_COLOR, 0));
    place(2, find(D3DDECLUSAGE_COLOR, 1));
    place(3, find(D3DDECLUSAGE_TEXCOORD, 0));
  }
  if (user) {
    input.buffer = kUserBuffer;
    input.offset = 0;
    input.stride = userStride;
  } else {
    if (!stream_) return false;
    input.buffer = stream_->Id();
    input.offset = streamOffset_;
    input.stride = streamStride_;
  }
  return true;
}

// Brings the backend in line with the stored state before a draw. All refusals come before the
// first send, so a false result means the backend was not touched. Each piece is built whole, then
// compared by Send.
bool Device::Flush(bool user, uint32_t userStride, bool indexed, bool userIndices) {
  const uint32_t* rs = renderStates_;
  // Without a vertex shader only pre-transformed vertices can be drawn here.
  if (!vertexShader_ && (declaration_ || !(fvf_ & D3DFVF_XYZRHW))) return false;
  VertexInput input;
  if (!BuildInput(input, user, userStride)) return false;
  if (indexed && !userIndices && !indices_) return false;

  SendTarget();
  const ViewportState vp{static_cast<int32_t>(viewport_.X), static_cast<int32_t>(viewport_.Y),
                         static_cast<int32_t>(viewport_.Width), static_cast<int32_t>(viewport_.Height),
                         viewport_.MinZ, viewport_.MaxZ};
  Send(stateCache_, sent_.viewport, vp, [&] { backend_->SetViewport(vp); });

  BlendState blend;
  // With blending off the factors are set to one and zero whatever the states hold, so changing
  // unused factors does not cause a send.
  blend.enable = rs[D3DRS_ALPHABLENDENABLE] ? 1 : 0;
  blend.src = blend.enable ? static_cast<uint8_t>(rs[D3DRS_SRCBLEND]) : uint8_t{D3DBLEND_ONE};
  blend.dst = blend.enable ? static_cast<uint8_t>(rs[D3DRS_DESTBLEND]) : uint8_t{D3DBLEND_ZERO};
  blend.writeMask = static_cast<uint8_t>(rs[D3DRS_COLORWRITEENABLE] & 0xF);
  Send(stateCache_, sent_.blend, blend, [&] { backend_->SetBlend(blend); });

  DepthState depth;
  // Depth needs both the state and a bound surface. When it is off, write and function take fixed
  // values, for the same reason as the blend factors.
  depth.enable = rs[D3DRS_ZENABLE] && depth_ ? 1 : 0;
  depth.write = depth.enable && rs[D3DRS_ZWRITEENABLE] ? 1 : 0;
  depth.func = depth.enable ? static_cast<uint8_t>(rs[D3DRS_ZFUNC]) : uint8_t{D3DCMP_ALWAYS};
  Send(stateCache_, sent_.depth, depth, [&] { backend_->SetDepth(depth); });

  const uint8_t cull = static_cast<uint8_t>(rs[D3DRS_CULLMODE]);
  Send(stateCache_, sent_.cull, cull, [&] { backend_->SetCull(cull); });

  // The key names everything that selects a program. Fields that have no effect are left at their
  // defaults, so draws that differ just in unused states share one program.
  ProgramKey key;
  key.vertexShader = vertexShader_ ? vertexShader_->Id() : kNoResource;
  key.fvf = vertexShader_ ? 0 : fvf_;
  key.pixelShader = pixelShader_ ? pixelShader_->Id() : kNoResource;
  FragmentKey& f = key.fragment;
  // A test that lets every pixel through is treated like no test, which avoids a separate program
  // variant for it.
  if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    f.alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
  // Just the three table fog modes count. Fog enabled with mode none leaves the field at its
  // default, and the constants below are then skipped as well.
  if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] >= D3DFOG_EXP && rs[D3DRS_FOGTABLEMODE] <= D3DFOG_LINEAR)
    f.fogMode = static_cast<uint8_t>(rs[D3DRS_FOGTABLEMODE]);
  // Stage states matter only without a pixel shader, and then just stage 0 is read; settings on
  // later stages do not affect the draw.
  if (!pixelShader_) {
    const uint32_t* ts = stageStates_[0];
    f.specular = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    f.texture0 = textures_[0] ? 1 : 0;
    f.colorOp = static_cast<uint8_t>(ts[D3DTSS_COLOROP]);
    f.colorArg1 = static_cast<uint8_t>(ts[D3DTSS_COLORARG1]);
    f.colorArg2 = static_cast<uint8_t>(ts[D3DTSS_COLORARG2]);
    f.alphaOp = static_cast<uint8_t>(ts[D3DTSS_ALPHAOP]);
    f.alphaArg1 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1]);
    f.alphaArg2 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2]);
  }
  Send(stateCache_, sent_.program, key, [&] { backend_->SetProgram(key); });

  // Values that can change without needing another program. Those the program does not use keep
  // their defaults, so changing them causes no send.
  FixedConstants fc;
  fc.viewport[0] = static_cast<float>(vp.x), fc.viewport[1] = static_cast<float>(vp.y);
  fc.viewport[2] = static_cast<float>(vp.width), fc.viewport[3] = static_cast<float>(vp.height);
  // The reference keeps its 0 to 255 scale and is not divided like the colours; bits above the low
  // eight are dropped.
  if (f.alphaFunc) fc.alphaRef[0] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
  if (f.fogMode) {
    ColorFloats(rs[D3DRS_FOGCOLOR] | 0xFF000000u, fc.fogColor);
    fc.fog[0] = BitsFloat(rs[D3DRS_FOGSTART]);
    fc.fog[1] = BitsFloat(rs[D3DRS_FOGEND]);
    fc.fog[2] = BitsFloat(rs[D3DRS_FOGDENSITY]);
    // The reciprocal is worked out once here: start 10 and end 60 give 1 / 50 = 0.02. Equal start
    // and end give 0 instead of a division by zero.
    const float range = fc.fog[1] - fc.fog[0];
    fc.fog[3] = range != 0.0f ? 1.0f / range : 0.0f;
  }
  if (!pixelShader_) ColorFloats(rs[D3DRS_TEXTUREFACTOR], fc.textureFactor);
  Send(stateCache_, sent_.fixed, fc, [&] { backend_->SetFixedConstants(fc); });

  // The stages the program samples.
  uint32_t stageMask = 0;
  // The shader's sampler declarations set one bit for each stage: samplers 0 and 2 give mask 5.
  // Other stages are left alone, so their textures are neither sent nor compared.
  if (pixelShader_) {
    for (const Declaration& d : pixelShader_->Program().declarations)
      if (d.type == RegType::kSampler && d.index < kStageCount) stageMask |= 1u << d.index;
  } else {
    stageMask = 1;
  }
  for (uint32_t s = 0; s < kStageCount; ++s) {
    if (!(stageMask & (1u << s))) continue;
    // An empty stage is sent as no resource, so an old texture does not stay bound in the backend.
    // Its sampler settings are skipped until there is a texture to use them.
    const ResourceId tex = textures_[s] ? textures_[s]->Id() : kNoResource;
    Send(stateCache_, sent_.textures[s], tex, [&] { backend_->SetTexture(s, tex); });
    if (tex == kNoResource) continue;
    const uint32_t* ss = samplerStates_[s];
    SamplerState sampler{static_cast<uint8_t>(ss[D3DSAMP_MAGFILTER]), static_cast<uint8_t>(ss[D3DSAMP_MINFILTER]),
                         static_cast<uint8_t>(ss[D3DSAMP_MIPFILTER]), static_cast<uint8_t>(ss[D3DSAMP_ADDRESSU]),
                         static_cast<uint8_t>(ss[D3DSAMP_ADDRESSV])};
    Send(stateCache_, sent_.samplers[s], sampler, [&] { backend_->SetSampler(s, sampler); });
  }

  Send(stateCache_, sent_.input, input, [&] { backend_->SetVertexInput(input); });
  if (indexed) {
    // Indices passed with the call have no buffer of their own, so the user marker stands in. The
    // check at the top has already made sure a bound index buffer exists in the other case.
    const ResourceId ib = userIndices ? kUserBuffer : indices_->Id();
    Send(stateCache_, sent_.indexBuffer, ib, [&] { backend_->SetIndexBuffer(ib); });
  }

  if (vertexShader_) {
    // With the cache off the full register file goes out for each draw. Otherwise just the dirty
    // span is sent and then emptied. Without a shader the range is kept, so changes wait for the
    // next draw that needs them.
    if (!stateCache_) vsDirtyLo_ = 0, vsDirtyHi_ = 256;
    if (vsDirtyLo_ < vsDirtyHi_)
      backend_->SetVertexConstants(vsDirtyLo_, vsDirtyHi_ - vsDirtyLo_, vertexConstants_ + vsDirtyLo_ * 4);
    vsDirtyLo_ = vsDirtyHi_ = 0;
  }
  if (pixelShader_) {
    if (!stateCache_) psDirtyLo_ = 0, psDirtyHi_ = 32;
    if (psDirtyLo_ < psDirtyHi_)
      backend_->SetPixelConstants(psDirtyLo_, psDirtyHi_ - psDirtyLo_, pixelConstants_ + psDirtyLo_ * 4);
    psDirtyLo_ = psDirtyHi_ = 0;
  }
  return true;
}

// Drawing no primitives of a known type succeeds without doing anything; an unknown type is an
// error.
HRESULT Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  const uint32_t n = VertexCountOf(type, primitiveCount);
  if (n == 0) return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK : D3DERR_INVALIDCALL;
  // The last vertex must end inside the buffer. With offset 0 and stride 20, 6 vertices from
  // vertex 10 need (10 + 6) * 20 = 320 bytes. The sum is made in 64 bits so large values cannot
  // wrap.
  if (!stream_ || streamStride_ == 0 ||
      uint64_t{streamOffset_} + (uint64_t{startVertex} + n) * streamStride_ > stream_->Size())
    return D3DERR_INVALIDCALL;
  if (!Flush(false, 0, false, false)) return D3DERR_INVALIDCALL;
  backend_->Draw(type, startVertex, n);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t numVertices,
                                     uint32_t startIndex, uint32_t primitiveCount) {
  const uint32_t n = VertexCountOf(type, primitiveCount);
  if (n == 0) return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK : D3DERR_INVALIDCALL;
  // Each index takes two bytes, so start plus count is doubled before it is compared with the
  // buffer size. A negative base vertex is refused.
  if (!indices_ || !stream_ || streamStride_ == 0 || (uint64_t{startIndex} + n) * 2 > indices_->Size() ||
      numVertices == 0 || baseVertex < 0)
    return D3DERR_INVALIDCALL;
  // Every index must name a vertex inside the stream.
  const uint64_t available = (stream_->Size() - std::min<uint64_t>(streamOffset_, stream_->Size())) / streamStride_;
  const auto* idx = reinterpret_cast<const uint16_t*>(indices_->data_.data()) + startIndex;
  uint32_t maxIndex = 0;
  // The indices are read from the buffer's CPU copy, so the cost of this scan grows with the size
  // of each draw. The highest one plus the base vertex must stay below the number available.
  for (uint32_t i = 0; i < n; ++i) maxIndex = std::max<uint32_t>(maxIndex, idx[i]);
  if (uint64_t(baseVertex) + maxIndex >= available) return D3DERR_INVALIDCALL;
  if (!Flush(false, 0, true, false)) return D3DERR_INVALIDCALL;
  backend_->DrawIndexed(type, baseVertex, startIndex, n);
  return D3D_OK;
}

// The vertices come from the caller's memory and are handed over after Flush, which sets the input
// to the user buffer with the given stride.
HRESULT Device::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  const uint32_t n = VertexCountOf(type, primitiveCount);
  if (!vertices || stride == 0 || stride > 1024) return D3DERR_INVALIDCALL;
  if (n == 0) return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK : D3DERR_INVALIDCALL;
  if (!Flush(true, stride, false, false)) return D3DERR_INVALIDCALL;
  backend_->DrawUser(type, vertices, n * stride, n, nullptr, 0);
  Rebind(stream_, static_cast<VertexBuffer*>(nullptr));  // as the interface does after a user draw
  // With offset and stride cleared as well, the program has to call SetStreamSource before it can
  // draw from a buffer again.
  streamOffset_ = streamStride_ = 0;
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                       const void* vertices, uint32_t stride) {
  const uint32_t n = VertexCountOf(type, primitiveCount);
  if (!vertices || !indices || indexFormat != D3DFMT_INDEX16 || stride == 0 || stride > 1024 || numVertices == 0)
    return D3DERR_INVALIDCALL;
  if (n == 0) return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK : D3DERR_INVALIDCALL;
  const auto* idx = static_cast<const uint16_t*>(indices);
  // One past the highest vertex the indices may name. Each index must lie from minIndex up to
  // this, so the backend is not asked to read vertices the caller did not promise.
  const uint32_t end = minIndex + numVertices;
  for (uint32_t i = 0; i < n; ++i)
    if (idx[i] < minIndex || idx[i] >= end) return D3DERR_INVALIDCALL;
  if (!Flush(true, stride, true, true)) return D3DERR_INVALIDCALL;
  // The indices are not shifted down, so the data is passed from vertex 0 on: minIndex 4 with 8
  // vertices hands over 12.
  backend_->DrawUser(type, vertices, end * stride, end, idx, n);
  Rebind(stream_, static_cast<VertexBuffer*>(nullptr));
  // A user-indexed draw drops the index buffer binding as well as the stream, so both must be set
  // again before the next buffered draw.
  Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
  streamOffset_ = streamStride_ = 0;
  return D3D_OK;
}

// --- Factory -------------------------------------------------------------------------------------

HRESULT Direct3D9::CreateDevice(uint32_t adapter, uint32_t type, uintptr_t, uint32_t behaviour,
                                D3DPRESENT_PARAMETERS* params, Device** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != D3DADAPTER_DEFAULT || !params) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;  // no reference rasteriser here
  const uint32_t processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                           D3DCREATE_MIXED_VERTEXPROCESSING);
  // A value with a single bit set has nothing in common with itself minus one: 0x40 & 0x3F is 0,
  // while 0x60 & 0x5F is 0x40. So exactly one processing mode passes.
  if (processing == 0 || (processing & (processing - 1)) != 0) return D3DERR_INVALIDCALL;
  // An unknown back buffer format is accepted as leaving the choice to the device, which uses
  // X8R8G8B8. More than one back buffer and multisampling are refused.
  if ((params->BackBufferFormat != D3DFMT_X8R8G8B8 && params->BackBufferFormat != D3DFMT_UNKNOWN) ||
      params->BackBufferCount > 1 || params->MultiSampleType != 0 ||
      (params->EnableAutoDepthStencil && params->AutoDepthStencilFormat != D3DFMT_D16 &&
       params->AutoDepthStencilFormat != D3DFMT_D24S8))
    return D3DERR_INVALIDCALL;
  if (Take(Faults().createDevice)) return D3DERR_NOTAVAILABLE;
  std::unique_ptr<Backend> backend = MakeBackend();
  if (!backend) return D3DERR_NOTAVAILABLE;
  auto* d = new Device(std::move(backend), *params);
  // The device owns the backend from here on, so releasing it after a failed start is enough to
  // clean up both. The caller's pointer stays null.
  if (!d->Start()) {
    d->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *params = d->params_;
  *device = d;
  return D3D_OK;
}

// A wrong version is refused before Take is reached, so it does not use up a planned failure. The
// caller owns the returned object.
Direct3D9* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION || Take(Faults().createDirect3D)) return nullptr;
  return new Direct3D9();
}

}  // namespace host::d3d
