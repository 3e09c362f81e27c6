/*
 * Follows a mesh from loose triangle corners through welding to 16-bit indices, then on to strips,
 * stream records or device buffers, and checks what a material stores and owns. Welding, stripping
 * and reading return 1 or 0. The drawing test works on a recording device whose Take returns the
 * logged calls and empties the log, so it is called just before the step under test. Device
 * buffers are filled from the mesh's source arrays, so CreateDeviceBuffers has to follow a change
 * of vertices.
 */
#include "dwr/render/dwr_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/dwr_vertex_shader.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_mesh_test {

namespace {

// Twelve floats, 48 bytes, of which only the first three vary, so two such vertices weld when
// their positions have the same bytes.
DwrLitVertex V(float x, float y, float z = 0.0f) { return {x, y, z, 0, 0, 1, 0, 0, 1, 1, 1, 1}; }

std::vector<uint16_t> Indices(const DwrMesh& m) {
  return std::vector<uint16_t>(m.GetIndices(), m.GetIndices() + m.GetIndexCount());
}

TEST(DwrMesh, WeldingJoinsIdenticalVerticesOnly) {
  // The shared edge is corners 2 and 3 of the first triangle, 1 and 2 of the second.
  const DwrLitVertex tris[6] = {V(0, 0), V(1, 0), V(0, 1), V(0, 1), V(1, 0), V(1, 1)};
  DwrMesh m;
  ASSERT_EQ(m.WeldVertices(6, sizeof(DwrLitVertex), tris), 1);
  EXPECT_EQ(m.GetVertexCount(), 4);
  // Corners 0 to 2 are new. Corner 3 repeats V(0, 1) and corner 4 repeats V(1, 0), which gives 2
  // and 1, and corner 5 is the fourth distinct vertex.
  EXPECT_EQ(Indices(m), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

  DwrLitVertex zero = V(0, 0), negative = V(0, 0);
  negative.x = -0.0f;  // equal as numbers, apart as bytes
  const DwrLitVertex two[3] = {zero, negative, zero};
  ASSERT_EQ(m.WeldVertices(3, sizeof(DwrLitVertex), two), 1);
  EXPECT_EQ(m.GetVertexCount(), 2);

  // Skinned vertices weld by their first twelve bytes; the later of two keeps its bytes.
  std::vector<DwrSkinVertex> skin = DwrMakeSkinVertices(2);
  EXPECT_EQ(skin[1].a, 1.0f);
  skin[1].w0 = 1.0f;
  ASSERT_EQ(m.Weld(2, sizeof(DwrSkinVertex), skin.data(), 12, skin.data()), 1);
  EXPECT_EQ(m.GetVertexCount(), 1);
  EXPECT_EQ(reinterpret_cast<const DwrSkinVertex*>(m.GetVertices())->w0, 1.0f);
}

TEST(DwrMesh, MoreVerticesThanSixteenBitIndicesReachAreRefused) {
  const int n = 65538;
  std::vector<DwrLitVertex> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = V(float(i), 0);
  DwrMesh m;
  // The last of these vertices would need index 65,536, which does not fit in a uint16_t and would
  // wrap to 0.
  EXPECT_EQ(m.WeldVertices(n - 1, sizeof(DwrLitVertex), v.data()), 0);  // 65,537 distinct
  EXPECT_EQ(m.GetVertexCount(), 0);
  EXPECT_EQ(m.GetIndexCount(), 0);
  ASSERT_EQ(m.WeldVertices(65536, sizeof(DwrLitVertex), v.data()), 1);
  EXPECT_EQ(m.GetIndices()[65535], 65535);
}

TEST(DwrMesh, StripsJoinTrianglesAndRenumberTheVertices) {
  const DwrLitVertex one[3] = {V(0, 0), V(1, 0), V(0, 1)};
  DwrMesh m;
  m.WeldVertices(3, sizeof(DwrLitVertex), one);
  ASSERT_EQ(m.Stripify(), 1);
  EXPECT_EQ(Indices(m), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(m.IsStrip(), 1);

  const DwrLitVertex two[6] = {V(0, 0), V(1, 0), V(0, 1), V(0, 1), V(1, 0), V(1, 1)};
  m.WeldVertices(6, sizeof(DwrLitVertex), two);
  ASSERT_EQ(m.Stripify(), 1);
  // The strip's second triangle is 1, 2, 3 with its winding reversed, which is 2, 1, 3 of the
  // welded list.
  EXPECT_EQ(Indices(m), (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(reinterpret_cast<const DwrLitVertex*>(m.GetVertices())[3].x, 1.0f);

  // Two triangles that share nothing join through degenerate ones.
  const DwrLitVertex apart[6] = {V(0, 0), V(1, 0), V(0, 1), V(5, 5), V(6, 5), V(5, 6)};
  m.WeldVertices(6, sizeof(DwrLitVertex), apart);
  m.Stripify();
  // Winding flips at each odd position in a strip. The repeated 2 and the three 3s put the
  // triangle 3, 4, 5 at position 6, an even one, so it keeps its facing; with one 3 fewer it would
  // start at position 5 and be reversed.
  EXPECT_EQ(Indices(m), (std::vector<uint16_t>{0, 1, 2, 2, 3, 3, 3, 4, 5}));
}

TEST(DwrMesh, RecordsRoundTripAndLyingCountsAreRefused) {
  const DwrLitVertex tris[6] = {V(0, 0), V(1, 0), V(0, 1), V(0, 1), V(1, 0), V(1, 1)};
  DwrMesh m;
  m.WeldVertices(6, sizeof(DwrLitVertex), tris);
  BufferStream s;
  m.Write(s);
  // Stride, index count, six two-byte indices, vertex count, then four 48-byte vertices: 216
  // bytes.
  EXPECT_EQ(s.Bytes().size(), 4 + 4 + 12 + 4 + 4u * 48);
  DwrMesh back;
  ASSERT_EQ(back.Read(s), 1);
  EXPECT_EQ(Indices(back), Indices(m));
  EXPECT_EQ(std::memcmp(back.GetVertices(), m.GetVertices(), 4 * 48), 0);

  DwrMesh flat;
  flat.SetVertices(3, sizeof(DwrLitVertex), tris);
  BufferStream f;
  flat.Write(f);
  EXPECT_EQ(f.Bytes().size(), 4 + 4 + 4 + 3u * 48);  // no index bytes
  ASSERT_EQ(back.Read(f), 1);
  EXPECT_EQ(back.GetIndexCount(), 0);
  EXPECT_EQ(back.GetVertexCount(), 3);

  // Freed source arrays: the counts stay, so a record would promise bytes it cannot hold.
  m.FreeSourceArrays();
  BufferStream freed;
  // The refusal has to come before the first byte goes out, or the stream would be left holding
  // part of a record.
  EXPECT_EQ(m.Write(freed), 0);
  EXPECT_TRUE(freed.Bytes().empty());

  // Builds a record by hand in the order Write uses. At most four indices are written whatever the
  // count says, so a case can claim 0x7FFFFFFF of them without filling memory; extra is the number
  // of vertex bytes that really follow.
  auto record = [](BufferStream& r, int32_t stride, int32_t indexCount, int32_t vertexCount, size_t extra) {
    r.WriteS32(stride);
    r.WriteS32(indexCount);
    for (int32_t i = 0; i < indexCount && i < 4; ++i) r.WriteU16(static_cast<uint16_t>(i));
    r.WriteS32(vertexCount);
    const std::vector<uint8_t> pad(extra, 0);
    if (extra) r.Write(pad.data(), static_cast<uint32_t>(extra));
  };
  // Four vertices of 48 bytes need 192, so 191 is one short. The count 0x7FFFFFFF times the stride
  // or the index size overflows 32 bits, so the size check must not be done in int32_t.
  const struct {
    int32_t stride, indices, vertices;
    size_t extra;
    int result;
  } cases[] = {{48, 3, 4, 192, 1},       {48, 0x7FFFFFFF, 4, 192, 0}, {48, 3, 0x7FFFFFFF, 192, 0},
               {0, 0, 1, 48, 0},         {-4, 0, 1, 48, 0},           {48, 3, 4, 191, 0},
               {48, 4, 3, 144, 0}};  // index 3 names no vertex
  for (const auto& c : cases) {
    BufferStream r;
    record(r, c.stride, c.indices, c.vertices, c.extra);
    EXPECT_EQ(back.Read(r), c.result) << c.stride << " " << c.indices << " " << c.vertices << " " << c.extra;
  }
  EXPECT_EQ(back.GetVertexCount(), 0);  // a refused record leaves the mesh empty
}

class MeshDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    DwrPlatformSettings.vertexShaderEnable = 1;
    env_.MakeCurrent();
    DwrGlobalLitShader.Apply();
    // Drops the calls made during set-up, so that a test's log starts empty.
    device_.Take();
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so device_ and env_ still exist
    // for these calls.
    DwrSharedDevice->SetVertexShader(nullptr);
    DwrSharedDevice->SetVertexDeclaration(nullptr);
    DwrPlatformSettings.vertexShaderEnable = 0;
  }
  int Draws() {
    int n = 0;
    // The prefix matches both "draw" and "drawindexed". Taking the log empties it, so a second
    // call counts only later draws.
    for (const std::string& l : device_.Take()) n += l.rfind("draw", 0) == 0;
    return n;
  }
  RecordedDwrDevice device_;
  DwrRenderEnv env_;
};

TEST_F(MeshDraw, DrawsOnceThroughItsBuffersWithItsMaterial) {
  const DwrLitVertex tris[6] = {V(0, 0), V(1, 0), V(0, 1), V(0, 1), V(1, 0), V(1, 1)};
  DwrMaterial material;
  material.hasTexture = 1;
  // The name has to be set: with an empty one the material would not own the texture allocated
  // below.
  material.textureFile = "t.argb";
  DwrImage img;
  img.Create(2, 2, 32);
  material.texture = new DwrTexture();
  material.texture->CopyFromImage(img);
  DwrMesh m;
  m.SetMaterial(&material);
  m.WeldVertices(6, sizeof(DwrLitVertex), tris);
  ASSERT_EQ(m.CreateDeviceBuffers(), 1);
  device_.Take();
  EXPECT_EQ(m.Draw(0), 1);
  const std::vector<std::string> log = device_.Take();
  // Six indices from index 0, although welding left only four vertices.
  EXPECT_EQ(log.back(), "drawindexed trilist base 0 0+6");
  EXPECT_EQ(env_.GetCurrentMaterial(), nullptr);
  host::d3d::Texture* bound = nullptr;
  DwrSharedDevice->GetTexture(0, &bound);
  EXPECT_EQ(bound, material.GetTexture());
  // In Direct3D, GetTexture adds a reference for the caller, which has to be given back.
  if (bound) bound->Release();

  // SetVertices makes the next draw unindexed, and the indices it keeps make no index buffer; too
  // few vertices draw nothing, none touch nothing.
  EXPECT_TRUE(m.HasDeviceIndexBuffer());
  m.SetVertices(3, sizeof(DwrLitVertex), tris);
  m.CreateDeviceBuffers();
  EXPECT_FALSE(m.HasDeviceIndexBuffer());
  EXPECT_TRUE(m.HasDeviceBuffers());
  device_.Take();
  m.Draw(0);
  EXPECT_EQ(device_.Take().back(), "draw trilist 0+3");
  m.SetVertices(2, sizeof(DwrLitVertex), tris);
  m.CreateDeviceBuffers();
  device_.Take();
  m.Draw(0);
  EXPECT_EQ(Draws(), 0);
  DwrMesh empty;
  empty.Draw(0);
  EXPECT_TRUE(device_.Take().empty());
  m.FreeSourceArrays();  // nothing to fill new buffers from
  EXPECT_EQ(m.CreateDeviceBuffers(), 0);
  EXPECT_FALSE(m.HasDeviceBuffers());
  // Unbinds the texture before the material goes out of scope.
  DwrSharedDevice->SetTexture(0, nullptr);
}

TEST(DwrMaterial, TextureFlagNameAndStreamForm) {
  DwrMaterial m;
  DwrTexture other;
  m.overrideTexture = &other;
  EXPECT_EQ(m.GetTexture(), nullptr);  // no has-texture flag: nothing, whatever is set
  m.SetDiffuse(0.1f, 0.2f, 0.3f, 0.4f);
  m.SetPower(12.0f);
  m.hasTexture = 1;
  m.textureFile = "wall.argb";
  BufferStream s;
  m.Write(s);
  // The record takes 68 bytes, the flag 4, the name's length 4 and its characters 9.
  EXPECT_EQ(s.Bytes().size(), 68 + 4 + 4 + 9u);
  DwrMaterial back;
  back.Read(s);
  EXPECT_EQ(back.GetRecord()[2], 0.3f);
  EXPECT_EQ(back.GetPower(), 12.0f);
  EXPECT_EQ(back.hasTexture, 1);
  EXPECT_EQ(back.textureFile, "wall.argb");
  // Read restores the file name but loads no texture.
  EXPECT_EQ(back.texture, nullptr);

  // With an empty file name the material does not own its texture.
  DwrTexture kept;
  {
    DwrMaterial borrowing;
    // The destructor runs at the end of this block. The texture is a local variable, so a delete
    // there would corrupt memory.
    borrowing.texture = &kept;
  }
  EXPECT_EQ(kept.GetD3DTexture(), nullptr);  // still a live object
}

}  // namespace

}  // namespace dwr_render_mesh_test
