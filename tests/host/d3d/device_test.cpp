/*
 * Checks the Direct3D 9 style device on a backend that writes each command it receives as a line
 * of text. A test calls the device, takes the lines gathered since the last take and compares
 * them, so both a missing and a needless command are seen. Device state reaches the backend at a
 * draw, and only where it changed, so the order of draws and takes matters. Other tests cover
 * refused calls, injected faults, reset, object lifetimes and reading pixels back.
 */
#include "host/d3d/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/d3d/recording_device.h"
#include "host/d3d/shader_asm.h"

namespace host_d3d_device_test {

namespace {

using namespace host::d3d;
using testing_d3d::Take;
using Lines = std::vector<std::string>;

// The members must keep the order of the vertex format set in DrawQuad: position and rhw 16 bytes,
// two colours of 4 and a texture coordinate of 8. That makes the stride of 32 and the offsets 0,
// 16, 20 and 24 in the expected input line.
struct Pretransformed {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// An opaque white square of 8 by 8 pixels in strip order: top left, bottom left, top right, bottom
// right.
const Pretransformed kQuad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                                 {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 1},
                                 {8, 0, 0, 1, 0xFFFFFFFF, 0, 1, 0},
                                 {8, 8, 0, 1, 0xFFFFFFFF, 0, 1, 1}};

class RecordedDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = testing_d3d::CreateDevice(testing_d3d::PresentParams(64, 32));
    ASSERT_NE(device_, nullptr);
    // Discards the lines recorded while the device was created, so a test sees only its own.
    Take(device_);
  }
  void TearDown() override {
    // The faults are global; one that was set but not used up would otherwise fail a call in a
    // later test.
    Faults() = TestFaults{};
    if (device_) device_->Release();
  }
  // Two triangles of a strip take four vertices, hence the 128 bytes in the expected draw lines.
  HRESULT DrawQuad() {
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof(Pretransformed));
  }
  testing_d3d::RecordingFactory factory_;
  // Holds one reference, which TearDown releases; a test that releases the device itself must set
  // this to null.
  Device* device_ = nullptr;
};

TEST_F(RecordedDevice, StartsWithTheDefaultStateTable) {
  // Values are kept as raw 32-bit words, so float states are compared by their bits: 1.0f is
  // 0x3F800000.
  const struct {
    uint32_t state, value;
  } renderStates[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},       {D3DRS_ZWRITEENABLE, 1},         {D3DRS_ALPHATESTENABLE, 0},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},    {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},   {D3DRS_ALPHAREF, 0},             {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHABLENDENABLE, 0},       {D3DRS_FOGENABLE, 0},            {D3DRS_SPECULARENABLE, 0},
      {D3DRS_FOGTABLEMODE, D3DFOG_NONE}, {D3DRS_FOGEND, FloatBits(1.0f)}, {D3DRS_FOGDENSITY, FloatBits(1.0f)},
      {D3DRS_LIGHTING, 1},               {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_COLORWRITEENABLE, 0xF},
  };
  for (const auto& r : renderStates) {
    // A value that no entry expects, so a getter that succeeds without writing is caught.
    uint32_t v = 0xDEAD;
    EXPECT_EQ(device_->GetRenderState(r.state, &v), D3D_OK);
    EXPECT_EQ(v, r.value) << "render state " << r.state;
  }
  // Stage 0 is the one that starts enabled; stages 1 and 3 stand for the disabled rest. The
  // texture coordinate index defaults to the stage's own number.
  const struct {
    uint32_t stage, type, value;
  } stageStates[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE},    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
      {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},    {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
      {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},  {3, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
      {2, D3DTSS_TEXCOORDINDEX, 2},
  };
  for (const auto& s : stageStates) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(device_->GetTextureStageState(s.stage, s.type, &v), D3D_OK);
    EXPECT_EQ(v, s.value) << "stage " << s.stage << " state " << s.type;
  }
  uint32_t v = 0;
  device_->GetSamplerState(5, D3DSAMP_MINFILTER, &v);
  EXPECT_EQ(v, D3DTEXF_POINT);
  device_->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
  EXPECT_EQ(v, D3DTADDRESS_WRAP);
  // The viewport starts as the whole back buffer, which the fixture makes 64 by 32.
  D3DVIEWPORT9 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 64u);
  EXPECT_EQ(vp.Height, 32u);
  // The count itself is the first index past the table.
  EXPECT_EQ(device_->SetRenderState(kRenderStateCount, 0), D3DERR_INVALIDCALL);
}

TEST_F(RecordedDevice, OnlyChangedStateReachesTheBackend) {
  // The first draw has nothing cached and sends all ten lines. The 452 is the vertex format: 4 for
  // XYZRHW, 64 diffuse, 128 specular and 256 for one texture coordinate.
  ASSERT_EQ(DrawQuad(), D3D_OK);
  EXPECT_EQ(Take(device_),
            (Lines{"target back depth 1", "viewport 0 0 64 32 0 1", "blend 0 2 1 15", "depth 1 1 4", "cull 3",
                   "program vs fvf 452 ps - alpha 0 fog 0 specular 0 tex 0 color 4 2 1 alpha 2 2 1",
                   "fixed vp 0 0 64 32 aref 0 fog 0 0 0 0 fogcolor 0 0 0 tf 1 1 1 1", "texture 0 -",
                   "input user +0 /32 0:3@0 1:4@16 2:4@20 3:1@24", "drawuser tristrip 4 vertices 128 bytes 0 indices"}));

  // The same draw again sends the draw alone; a blend factor changed while blending is off, nothing.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  ASSERT_EQ(DrawQuad(), D3D_OK);
  EXPECT_EQ(Take(device_), (Lines{"drawuser tristrip 4 vertices 128 bytes 0 indices"}));

  // Turning blending on now brings out the source factor set earlier: "blend 1 5 1 15" has 5 for
  // SRCALPHA. The alpha function (7, GREATEREQUAL) is part of the program line, while the
  // reference 8 travels with the fixed constants.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device_->SetRenderState(D3DRS_ALPHAREF, 8);
  ASSERT_EQ(DrawQuad(), D3D_OK);
  EXPECT_EQ(Take(device_),
            (Lines{"blend 1 5 1 15", "program vs fvf 452 ps - alpha 7 fog 0 specular 0 tex 0 color 4 2 1 alpha 2 2 1",
                   "fixed vp 0 0 64 32 aref 8 fog 0 0 0 0 fogcolor 0 0 0 tf 1 1 1 1",
                   "drawuser tristrip 4 vertices 128 bytes 0 indices"}));

  // Without the cache every piece goes out again.
  device_->SetStateCache(false);
  ASSERT_EQ(DrawQuad(), D3D_OK);
  ASSERT_EQ(DrawQuad(), D3D_OK);
  // Two draws of ten lines each, the same ten kinds as in the first draw.
  EXPECT_EQ(Take(device_).size(), 20u);
}

TEST_F(RecordedDevice, ConstantsGoOutAsTheRangeThatChanged) {
  const std::string text = "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n";
  Blob* code = nullptr;
  ASSERT_EQ(AssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code, nullptr), D3D_OK);
  VertexShader* vs = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(static_cast<const uint32_t*>(code->GetBufferPointer()), &vs), D3D_OK);
  code->Release();
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  VertexDeclaration* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), D3D_OK);
  device_->SetVertexDeclaration(decl);
  device_->SetVertexShader(vs);
  // Three vertices of three floats, matching the stride of 12 given to the draw.
  const float v[9] = {};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12), D3D_OK);
  Lines first = Take(device_);
  EXPECT_NE(std::find(first.begin(), first.end(), "input user +0 /12 0:2@0"), first.end());
  // The first draw with a vertex shader sends all 256 registers, although this shader reads just
  // c0 to c3. The constants come directly before the draw, so they are the second line from the
  // end.
  EXPECT_EQ(first[first.size() - 2].substr(0, 14), "vsconst 0+256 ");

  const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Register 9 is set before 5 to show that the range grows downwards as well. One upload runs
  // from the lowest to the highest change, 5 to 9, and takes the untouched 6 to 8 along: "5+5".
  device_->SetVertexShaderConstantF(9, two, 1);
  device_->SetVertexShaderConstantF(5, two + 4, 1);
  device_->SetVertexShaderConstantF(9, two, 1);  // the same values again: nothing more
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12), D3D_OK);
  const Lines second = Take(device_);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].substr(0, 12), "vsconst 5+5 ");
  // Unbinds both objects first, because a binding holds its object and Release alone would not
  // free them.
  device_->SetVertexShader(nullptr);
  device_->SetVertexDeclaration(nullptr);
  vs->Release();
  decl->Release();
}

TEST_F(RecordedDevice, RefusesDrawsAndClearsThatDoNotFit) {
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * 32, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  // The first triangle uses vertices 0 to 2 and fits the four-vertex buffer; only the second
  // reaches vertex 4. The same buffers thus serve for an accepted and a refused draw.
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 4};  // vertex 4 is past the buffer
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device_->SetStreamSource(0, vb, 0, 32);
  device_->SetIndices(ib);
  Take(device_);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  // Starting at index 3, two triangles need indices 3 to 8, but the buffer holds six.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);  // past the indices
  // Three vertices from vertex 2 on would be 2, 3 and 4, one more than the buffer has.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3DERR_INVALIDCALL);
  // Without a vertex shader only pre-transformed vertices are drawn.
  device_->SetFVF(D3DFVF_XYZ);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  int draws = 0;
  // Counts the lines that begin with "draw": a refused draw must leave none, so only the first one
  // above is found.
  for (const std::string& l : Take(device_)) draws += l.rfind("draw", 0) == 0;
  EXPECT_EQ(draws, 1);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  vb->Release();
  ib->Release();

  Device* noStencil = testing_d3d::CreateDevice(testing_d3d::PresentParams(16, 16, false));
  ASSERT_NE(noStencil, nullptr);
  // One flag that does not fit refuses the whole clear; the same call without the stencil flag
  // succeeds.
  EXPECT_EQ(noStencil->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(noStencil->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  noStencil->Release();
}

TEST_F(RecordedDevice, ResetWaitsForTheDefaultPoolAndRestoresTheDefaults) {
  Texture* target = nullptr;
  // A texture in the default pool blocks Reset until it is released; the managed one below does
  // not.
  ASSERT_EQ(device_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  Texture* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  // Set to something other than the default, so that the return to D3DCULL_CCW after the reset can
  // be seen.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DPRESENT_PARAMETERS p = testing_d3d::PresentParams(128, 64);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  target->Release();
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
  uint32_t cull = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, D3DCULL_CCW);
  D3DVIEWPORT9 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 128u);
  // The managed texture lives on.
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  managed->UnlockRect(0);
  managed->Release();
  // Makes a single reset fail: the next call is refused and the one after it succeeds with the
  // same parameters.
  Faults().reset = 1;
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
}

TEST_F(RecordedDevice, LocksUploadWhatWasWrittenAndBindingsHoldTheirObjects) {
  Texture* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  const ResourceId id = t->Id();
  // Left, top, right and bottom: 4 pixels wide and 2 high from (2, 1), reported in the upload line
  // as "2,1 4x2".
  const RECT r{2, 1, 6, 3};
  D3DLOCKED_RECT locked{};
  Take(device_);
  ASSERT_EQ(t->LockRect(0, &locked, &r, 0), D3D_OK);
  // The pitch is that of the whole level, 8 pixels of 4 bytes, even though only part of it is
  // locked.
  EXPECT_EQ(locked.Pitch, 32);
  EXPECT_EQ(t->LockRect(0, &locked, &r, 0), D3DERR_INVALIDCALL);  // already locked
  t->UnlockRect(0);
  // A read-only lock uploads nothing on unlock, so the single update line below belongs to the
  // first lock.
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  t->UnlockRect(0);
  EXPECT_EQ(Take(device_), (Lines{"texture.update #" + std::to_string(id) + " 2,1 4x2"}));
  Faults().lockRect = 1;
  EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);

  // Counted while the test still holds its reference, so the two checks below show which release
  // really frees the texture.
  const size_t live = device_->LiveObjectCount();
  device_->SetTexture(0, t);
  t->Release();  // the binding keeps it
  EXPECT_EQ(device_->LiveObjectCount(), live);
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(device_->LiveObjectCount(), live - 2);  // the texture and its level
  // The destroy line comes when the binding is cleared, not at the earlier Release.
  EXPECT_EQ(Take(device_), (Lines{"texture.destroy #" + std::to_string(id)}));

  // An object that outlives its device stays valid and inert.
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  // Drops the last reference to the device while the buffer is still held; clearing the pointer
  // keeps TearDown from releasing it again.
  device_->Release();
  device_ = nullptr;
  void* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->GetDevice(), nullptr);
  vb->Release();
}

TEST_F(RecordedDevice, TheFrontBufferIsWhatWasPresented) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
  device_->Present(nullptr, nullptr, 0, nullptr);
  // Drawn after the Present and never presented, so this black must not appear in the front
  // buffer.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  Surface* s = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(64, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
  ASSERT_EQ(device_->GetFrontBufferData(0, s), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The last pixel, row 31 and column 63 at 64 pixels a row, so the copy must reach the far
  // corner.
  EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[64 * 31 + 63], 0xFF204060u);
  s->UnlockRect();
  s->Release();
  Surface* small = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), D3D_OK);
  // The destination must be able to take the front buffer of 64 by 32; 8 by 8 is refused.
  EXPECT_EQ(device_->GetFrontBufferData(0, small), D3DERR_INVALIDCALL);
  small->Release();
}

TEST(DeviceCreation, FailsCleanlyAndReportsIt) {
  testing_d3d::RecordingFactory factory;
  // Any version other than D3D_SDK_VERSION, which is 32 in Direct3D 9, gives no object.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  Faults().createDevice = 1;
  EXPECT_EQ(testing_d3d::CreateDevice(testing_d3d::PresentParams(16, 16)), nullptr);
  D3DPRESENT_PARAMETERS p = testing_d3d::PresentParams(16, 16);
  Direct3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  Device* device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, 0, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device), D3DERR_NOTAVAILABLE);
  // The behaviour flags must name a kind of vertex processing; 0 names none. The device pointer
  // must still be null after both refusals.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0, &p, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  d3d->Release();
  // A factory that delivers no backend must make device creation fail too. It replaces the
  // recording factory, so it comes last in the test.
  SetBackendFactory([] { return std::unique_ptr<Backend>(); });
  EXPECT_EQ(testing_d3d::CreateDevice(testing_d3d::PresentParams(16, 16)), nullptr);
}

// A clear of the whole target is only noted until something reads or changes part of it; what is
// read back is the same as if every pixel had been written.
TEST(RecordingBackend, WholeSurfaceFillsReadBackLikeWrittenPixels) {
  using namespace host::d3d;
  auto backend = CreateRecordingBackend();
  ASSERT_TRUE(backend->SetBackBuffer({4, 2, 0}));
  backend->Clear(D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0, {0, 0, 4, 2});
  // The rectangle is x, y, width and height: from (1, 0), two pixels wide and one high. It changes
  // pixels 1 and 2 of the top row and must leave the cleared colour in the other six.
  backend->ColorFill(kBackBuffer, 1, 0, 2, 1, 0xFF00FF00u);
  EXPECT_EQ(backend->Pixels(kBackBuffer), (std::vector<uint32_t>{0xFF112233u, 0xFF00FF00u, 0xFF00FF00u, 0xFF112233u,
                                                                 0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u}));
  backend->Clear(D3DCLEAR_TARGET, 0xFF445566u, 1.0f, 0, {-2, -2, 8, 8});  // clipped to the whole surface
  uint32_t rows[8] = {};
  // The rows are 16 bytes apart, four pixels of 4 bytes, which fills the eight values without
  // gaps.
  ASSERT_TRUE(backend->ReadSurface(kBackBuffer, false, rows, 16, 4, 2));
  for (uint32_t px : rows) EXPECT_EQ(px, 0xFF445566u);
  backend->Clear(D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0, {0, 0, 4, 2});  // no colour: the pixels stay
  EXPECT_EQ(backend->Pixels(kBackBuffer)[0], 0xFF445566u);
}

}  // namespace

}  // namespace host_d3d_device_test
