// A node of textured triangles in 3D, as a strip or a list (of vertices, or of indexes into them): its
// vertices are transformed by its own transform, lit with the current environment's lights and
// projected on the CPU, then drawn as pre-transformed vertices with its own material and render state.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_mesh.h"
#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_state.h"

class DwrTexture;

class DwrPolygonNode : public DwrNode, public DwrRenderState {
 public:
  // Vertex indexes at or past this are ignored.
  static constexpr int kMaxVertices = 65536;

  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }

  // Visible, a strip, no vertices.
  void Reset() override;
  // Nothing when invisible or with too few vertices for one triangle; 1.
  virtual uint32_t Draw();

  void SetScale(const float* v) { transform_.SetScale(v); }
  void SetScale(float x, float y, float z) { transform_.SetScaleXYZ(x, y, z); }
  // Euler angles in radians, turned into the transform's quaternion.
  void SetRotation(const float* v) { SetRotation(v[0], v[1], v[2]); }
  void SetRotation(float x, float y, float z);
  void SetTranslation(const float* v) { transform_.SetTranslation(v); }
  void SetTranslation(float x, float y, float z) { transform_.SetTranslationXYZ(x, y, z); }
  void UpdateMatrix() { transform_.Update(); }
  const float* GetMatrix() const { return transform_.GetMatrix(); }

  // These three grow the vertices to index + 1 with default ones (zero, colour 1, 1, 1, 1).
  void SetVertexPosition(int index, float x, float y, float z);
  void SetVertexNormal(int index, float x, float y, float z);
  void SetVertexUV(int index, float u, float v);
  // The vertex colour, which multiplies its lighting.
  void SetVertexColor(int index, float r, float g, float b, float a);
  // Appends a whole vertex; false (nothing added) at kMaxVertices.
  bool AddVertex(const DwrLitVertex& vertex);
  // A triangle of a list by its vertices' indexes: a list with any is drawn through its indexes alone.
  void AddTriangle(uint16_t a, uint16_t b, uint16_t c) { indices_.insert(indices_.end(), {a, b, c}); }
  void SetStrip(int strip) { strip_ = strip; }
  void SetList(int list) { strip_ = list ? 0 : 1; }
  void SetVisible(int visible) { visible_ = visible; }
  void ClearVertices() { vertices_.clear(), indices_.clear(); }
  DwrMaterial& GetMaterial() { return material_; }
  // The material's diffuse and ambient colours.
  void SetColor(float r, float g, float b, float a);
  // The material's texture, not owned.
  void SetTexture(DwrTexture* texture);

  int VertexCount() const { return static_cast<int>(vertices_.size()); }
  const DwrLitVertex& VertexAt(int i) const { return vertices_[static_cast<size_t>(i)]; }
  int IsStrip() const { return strip_; }
  int IndexCount() const { return static_cast<int>(indices_.size()); }
  uint16_t IndexAt(int i) const { return indices_[static_cast<size_t>(i)]; }

 private:
  DwrLitVertex* Grow(int index);

  int32_t visible_ = 1;
  int32_t strip_ = 1;
  std::vector<DwrLitVertex> vertices_;
  std::vector<uint16_t> indices_;
  DwrMaterial material_;
  DwrTransform transform_;
  std::vector<DwrTransformedVertex> screen_;
};
