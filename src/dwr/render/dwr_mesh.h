// One draw buffer of a PC model: vertices of one stride, optional 16-bit indices and the material all
// its triangles are drawn with. Built from an unindexed triangle list by welding equal vertices, or
// read back ready-made; drawn in one call through the current vertex shader, or, with shaders off,
// through the shader object's CPU routine into screen-space vertices.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/d3d/device.h"

class DwrMaterial;
class DwrStream;

// The 48-byte lit vertex.
struct DwrLitVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
  float r, g, b, a;
};
static_assert(sizeof(DwrLitVertex) == 48);

// The 64-byte skinned vertex: two weights (w0 the larger, w0 + w1 = 1) and two palette offsets, each
// three times the bone's place in its part's skin list.
struct DwrSkinVertex {
  float x, y, z;
  float w0, w1;
  float i0, i1;
  float nx, ny, nz;
  float u, v;
  float r, g, b, a;
};
static_assert(sizeof(DwrSkinVertex) == 64);

// The pre-transformed vertex (position in pixels, depth, 1 / w; two colours; one coordinate pair).
struct DwrTransformedVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(DwrTransformedVertex) == 32);
enum : uint32_t { DWR_FVF_TRANSFORMED = 0x1C4 };

// n skinned vertices, zero but for the colour (1, 1, 1, 1).
std::vector<DwrSkinVertex> DwrMakeSkinVertices(size_t n);

// The CPU vertex routine of the vertex-shader object applied last (null while shaders are in use).
using DwrSoftwareVertexFn = void (*)(DwrTransformedVertex* out, const uint8_t* in, int count);
extern DwrSoftwareVertexFn DwrSoftwareVertexCallback;

// At most this many distinct vertices: the range of 16-bit indices.
enum : uint32_t { DWR_MESH_MAX_VERTICES = 65536 };

class DwrMesh {
 public:
  using EdgeMap = std::map<uint32_t, int>;  // directed edge a << 16 | b to its triangle

  DwrMesh() = default;
  DwrMesh(const DwrMesh&) = delete;
  DwrMesh& operator=(const DwrMesh&) = delete;

  virtual int StripThirdVertex(uint16_t a, uint16_t b, int parity, const EdgeMap& edges) const;
  virtual int StripRunLength(uint16_t a, uint16_t b, int& parity, uint16_t& lastA, uint16_t& lastB,
                             const EdgeMap& edges, std::vector<uint8_t>& used) const;
  virtual ~DwrMesh();
  virtual int ResetFields();
  virtual void Release();
  virtual int SetVertices(int count, int stride, const void* source);
  // Welds vertices whose key bytes are identical into an indexed list; 0 (the mesh left empty) when
  // more than DWR_MESH_MAX_VERTICES distinct vertices remain.
  virtual int Weld(int count, int stride, const void* vertices, int keySize, const void* keys);
  virtual int WeldVertices(int count, int stride, const void* vertices);
  // Turns the triangle list into one strip joined by degenerate triangles.
  virtual int Stripify();
  // Frees the CPU arrays; the device buffers and the counts stay, so the mesh can be drawn but no
  // longer written nor given new device buffers.
  virtual void FreeSourceArrays();
  // Device buffers of the counts' sizes; 0 (none) without a device, without the source arrays or
  // when one cannot be made.
  virtual int CreateDeviceBuffers();
  // Overwrites the device vertex buffer whole (locked with discard) with `count` vertices of the
  // mesh's stride; the CPU array stays. 0 without a buffer or for another vertex count.
  int UpdateDeviceVertices(const void* vertices, int count);
  virtual int Draw(int unused);
  // One buffer record: stride, index count, indices, vertex count, vertices. Read refuses (0, the
  // mesh left empty) counts that do not fit the bytes the stream holds.
  virtual int Read(DwrStream& stream);
  // 0, writing nothing, once the source arrays are freed: a record without its bytes would not read.
  virtual int Write(DwrStream& stream) const;
  virtual void SetMaterial(DwrMaterial* material) { material_ = material; }

  int GetStride() const { return stride_; }
  int GetIndexCount() const { return indexCount_; }
  int GetVertexCount() const { return vertexCount_; }
  const uint16_t* GetIndices() const { return indices_.empty() ? nullptr : indices_.data(); }
  const uint8_t* GetVertices() const { return vertices_.empty() ? nullptr : vertices_.data(); }
  int IsStrip() const { return strip_; }
  DwrMaterial* GetMaterial() const { return material_; }
  bool HasDeviceBuffers() const { return vertexBuffer_ != nullptr; }
  bool HasDeviceIndexBuffer() const { return indexBuffer_ != nullptr; }
  // The CPU arrays hold what the counts name.
  bool HoldsSourceArrays() const;
  host::d3d::VertexBuffer* GetDeviceVertexBuffer() const { return vertexBuffer_; }

 private:
  int stride_ = 0;
  int indexCount_ = 0;
  int vertexCount_ = 0;
  std::vector<uint16_t> indices_;
  std::vector<uint8_t> vertices_;
  host::d3d::IndexBuffer* indexBuffer_ = nullptr;
  host::d3d::VertexBuffer* vertexBuffer_ = nullptr;
  int strip_ = 0;
  DwrMaterial* material_ = nullptr;
  std::vector<DwrTransformedVertex> transformed_;
};
