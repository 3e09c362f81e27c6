/*
 * Collects the vertices of a 3D strip or list and draws them after lighting them on the CPU. Draw
 * lends the node's material and matrix to the current environment, applies the render state,
 * lights the vertices into a screen buffer and sends that to the device. The state and the
 * material are taken back at the end.
 */
#include "dwr/render/sprite/dwr_polygon_node.h"

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_math.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/dwr_vertex_shader.h"
#include "dwr/render/sprite/dwr_sprite.h"

using namespace host::d3d;

// The material and the transform keep their values.
void DwrPolygonNode::Reset() {
  DwrRenderState::Reset();
  visible_ = 1;
  strip_ = 1;
  ClearVertices();
}

void DwrPolygonNode::SetRotation(float x, float y, float z) {
  DwrQuat q;
  DwrQuatFromEulerYXZ(q, DwrVector3{x, y, z});
  transform_.SetRotation(&q.x);
}

// Returns null for a refused index, which makes the setters do nothing. Growing may move the
// vertices, so the pointer holds only until the next change. Index 5 on an empty node gives six
// vertices, of which 0 to 4 are defaults that a strip would draw too.
DwrLitVertex* DwrPolygonNode::Grow(int index) {
  if (index < 0 || index >= kMaxVertices) return nullptr;
  if (static_cast<size_t>(index) >= vertices_.size())
    vertices_.resize(static_cast<size_t>(index) + 1, DwrLitVertex{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
  return &vertices_[static_cast<size_t>(index)];
}

void DwrPolygonNode::SetVertexPosition(int index, float x, float y, float z) {
  if (DwrLitVertex* v = Grow(index)) v->x = x, v->y = y, v->z = z;
}

void DwrPolygonNode::SetVertexNormal(int index, float x, float y, float z) {
  if (DwrLitVertex* v = Grow(index)) v->nx = x, v->ny = y, v->nz = z;
}

void DwrPolygonNode::SetVertexUV(int index, float u, float v) {
  if (DwrLitVertex* p = Grow(index)) p->u = u, p->v = v;
}

void DwrPolygonNode::SetVertexColor(int index, float r, float g, float b, float a) {
  if (DwrLitVertex* p = Grow(index)) p->r = r, p->g = g, p->b = b, p->a = a;
}

bool DwrPolygonNode::AddVertex(const DwrLitVertex& vertex) {
  if (vertices_.size() >= static_cast<size_t>(kMaxVertices)) return false;
  vertices_.push_back(vertex);
  return true;
}

void DwrPolygonNode::SetColor(float r, float g, float b, float a) {
  material_.SetDiffuse(r, g, b, a);
  material_.SetAmbient(r, g, b, a);
}

void DwrPolygonNode::SetTexture(DwrTexture* texture) {
  material_.texture = texture;
  material_.textureFile.clear();  // not owned
  material_.hasTexture = texture ? 1 : 0;
}

uint32_t DwrPolygonNode::Draw() {
  const int count = VertexCount();
  if (!visible_ || count < 3) return 1;
  const bool indexed = !strip_ && !indices_.empty();
  // A strip ignores the indexes. Six vertices make 4 triangles as a strip and 2 as a list; a
  // list's leftover vertices are not drawn.
  const uint32_t triangles = static_cast<uint32_t>(indexed ? indices_.size() / 3 : strip_ ? count - 2 : count / 3);
  DwrRenderEnv* env = DwrCurrentEnv;
  DwrD3DDevice* device = DwrSharedDevice;
  if (!env || !device) return 1;
  env->SetCurrentMaterial(&material_);
  env->ApplyMaterialTexture();
  transform_.Update();
  std::copy(transform_.GetMatrix(), transform_.GetMatrix() + 16, env->GetPalette(0).m);
  device->SetVertexShader(nullptr);
  device->SetFVF(DWR_FVF_TRANSFORMED);
  device->SetSoftwareVertexProcessing(1);
  // The state goes first, so that its light and colour overrides light the vertices.
  Apply();
  // Kept as a member so that the next draw can reuse its memory.
  screen_.resize(static_cast<size_t>(count));
  DwrLitSoftwareVertices(screen_.data(), reinterpret_cast<const uint8_t*>(vertices_.data()), count);
  if (indexed)
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(count), triangles, indices_.data(),
                                   D3DFMT_INDEX16, screen_.data(), sizeof(DwrTransformedVertex));
  else
    device->DrawPrimitiveUP(strip_ ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST, triangles, screen_.data(),
                            sizeof(DwrTransformedVertex));
  Restore();
  // The environment was given a pointer to this node's own member, which must not be left there
  // after the draw.
  env->SetCurrentMaterial(nullptr);
  return 1;
}
