/*
 * Holds one mesh's vertices and indices on the CPU, copies them to device buffers and draws them.
 * SetVertices, Weld or Read fills the arrays, Stripify may then reorder a triangle list, and
 * CreateDeviceBuffers uploads the result; FreeSourceArrays belongs after that. The counts and
 * stride outlive the arrays because Draw works from them. With DwrSoftwareVertexCallback null,
 * Draw uses the device buffers; otherwise the callback fills transformed_ from the CPU vertices.
 * Read leaves transformed_ empty, so CreateDeviceBuffers must follow it before a draw on either
 * path.
 */
#include "dwr/render/dwr_mesh.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_vertex_shader.h"

using namespace host::d3d;

DwrSoftwareVertexFn DwrSoftwareVertexCallback = nullptr;

namespace {

constexpr int kMaxStride = 1024;

// Orders keys by their raw bytes, so two keys are equal only when bit-identical: floats 0.0 and
// -0.0 stay apart. The map holds pointers, so the key array must outlive it.
struct KeyLess {
  size_t size;
  bool operator()(const uint8_t* a, const uint8_t* b) const { return std::memcmp(a, b, size) < 0; }
};

// Packs a directed edge: Edge(1, 2) is 0x00010002 and Edge(2, 1) is 0x00020001. Direction matters,
// since two neighbours of the same winding run their shared edge opposite ways.
uint32_t Edge(uint32_t a, uint32_t b) { return a << 16 | b; }

}  // namespace

std::vector<DwrSkinVertex> DwrMakeSkinVertices(size_t n) {
  DwrSkinVertex v{};
  v.r = v.g = v.b = v.a = 1.0f;
  return std::vector<DwrSkinVertex>(n, v);
}

DwrMesh::~DwrMesh() { Release(); }

// Forgets the device buffers without releasing them; Release does that first and then calls this.
int DwrMesh::ResetFields() {
  stride_ = indexCount_ = vertexCount_ = 0;
  indices_.clear();
  vertices_.clear();
  indexBuffer_ = nullptr;
  vertexBuffer_ = nullptr;
  strip_ = 0;
  material_ = nullptr;
  transformed_.clear();
  return 0;
}

void DwrMesh::Release() {
  if (indexBuffer_) indexBuffer_->Release();
  if (vertexBuffer_) vertexBuffer_->Release();
  indices_ = {};
  vertices_ = {};
  transformed_ = {};
  ResetFields();
}

// Device buffers keep their old contents until CreateDeviceBuffers. Old indices may stay in
// indices_, but an indexCount_ of 0 makes them count for nothing.
int DwrMesh::SetVertices(int count, int stride, const void* source) {
  if (count < 0 || stride <= 0 || stride > kMaxStride || (count > 0 && !source)) return 0;
  vertexCount_ = count;
  stride_ = stride;
  indexCount_ = 0;
  const auto* src = static_cast<const uint8_t*>(source);
  vertices_.assign(src, src + size_t(count) * size_t(stride));
  transformed_.assign(static_cast<size_t>(count), DwrTransformedVertex{});
  return 1;
}

int DwrMesh::Weld(int count, int stride, const void* vertices, int keySize, const void* keys) {
  if (count < 0 || stride <= 0 || stride > kMaxStride || keySize <= 0 || (count > 0 && (!vertices || !keys))) return 0;
  const auto* v = static_cast<const uint8_t*>(vertices);
  const auto* k = static_cast<const uint8_t*>(keys);
  std::map<const uint8_t*, uint32_t, KeyLess> numbers(KeyLess{static_cast<size_t>(keySize)});
  std::vector<uint32_t> remap(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t* key = k + size_t(i) * size_t(keySize);
    // The size is read before the insertion, so a new key gets the next number and a repeated one
    // gets its first: keys A, B, A, C give 0, 1, 0, 2 and three distinct vertices.
    auto [it, added] = numbers.emplace(key, static_cast<uint32_t>(numbers.size()));
    remap[static_cast<size_t>(i)] = it->second;
  }
  const size_t distinct = numbers.size();
  if (distinct > DWR_MESH_MAX_VERTICES) {
    Release();
    return 0;
  }
  stride_ = stride;
  indexCount_ = count;
  vertexCount_ = static_cast<int>(distinct);
  indices_.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < remap.size(); ++i) indices_[i] = static_cast<uint16_t>(remap[i]);
  vertices_.assign(distinct * size_t(stride), 0);
  // Where keys match but the vertices differ, the last one's bytes stay, as each copy goes over
  // the one before.
  for (int i = 0; i < count; ++i)
    std::memcpy(vertices_.data() + size_t(remap[size_t(i)]) * size_t(stride), v + size_t(i) * size_t(stride),
                size_t(stride));
  transformed_.assign(distinct, DwrTransformedVertex{});
  return 1;
}

int DwrMesh::WeldVertices(int count, int stride, const void* vertices) {
  return Weld(count, stride, vertices, stride, vertices);
}

// Finds the triangle that owns the edge and returns its corner off that edge, or -1 when the edge
// is not in the map. Every second triangle of a strip has its winding flipped, so at parity 0 the
// edge is looked up as b to a. For triangle (4, 7, 9) and edge 7 to 9, first is 7, which is t[1],
// so the answer is t[0], 4.
int DwrMesh::StripThirdVertex(uint16_t a, uint16_t b, int parity, const EdgeMap& edges) const {
  auto it = edges.find(parity ? Edge(a, b) : Edge(b, a));
  if (it == edges.end()) return -1;
  const uint16_t* t = &indices_[size_t(it->second) * 3];
  const uint16_t first = parity ? a : b;
  if (first == t[0]) return t[2];
  if (first == t[1]) return t[0];
  return t[1];
}

// Walks on from edge a, b as a strip would, marking triangles in used, until the next edge has no
// triangle or a used one. parity, lastA and lastB describe the last triangle taken and are left
// alone when the result is 0; one triangle gives parity 1, two give 0.
int DwrMesh::StripRunLength(uint16_t a, uint16_t b, int& parity, uint16_t& lastA, uint16_t& lastB,
                            const EdgeMap& edges, std::vector<uint8_t>& used) const {
  int count = 0, p = 1;
  for (;;) {
    auto it = edges.find(p ? Edge(a, b) : Edge(b, a));
    if (it == edges.end() || used[size_t(it->second)]) break;
    used[size_t(it->second)] = 1;
    const int c = StripThirdVertex(a, b, p, edges);
    ++count;
    parity = p;
    lastA = b;
    lastB = static_cast<uint16_t>(c);
    a = b;
    b = static_cast<uint16_t>(c);
    p = 1 - p;
  }
  return count;
}

int DwrMesh::Stripify() {
  const int triangles = indexCount_ / 3;
  EdgeMap edges;
  for (int t = 0; t < triangles; ++t) {
    const uint16_t* c = &indices_[size_t(t) * 3];
    edges[Edge(c[0], c[1])] = t;
    edges[Edge(c[1], c[2])] = t;
    edges[Edge(c[2], c[0])] = t;
  }
  std::vector<uint8_t> used(static_cast<size_t>(triangles), 0);
  std::vector<uint16_t> out;
  int previousParity = 0;
  for (int t = 0; t < triangles; ++t) {
    if (used[size_t(t)]) continue;
    const uint16_t* c = &indices_[size_t(t) * 3];
    int best = 0, bestEdge = 0, bestParity = 1;
    for (int e = 0; e < 3; ++e) {
      // Each trial marks a copy, so the three starting edges compete from the same state; the
      // longest run wins and is walked again below to mark used itself.
      std::vector<uint8_t> scratch = used;
      int parity = 1;
      uint16_t la = 0, lb = 0;
      const int length = StripRunLength(c[e], c[(e + 1) % 3], parity, la, lb, edges, scratch);
      if (length > best) best = length, bestEdge = e, bestParity = parity;
    }
    if (best == 0) continue;
    const uint16_t h = c[bestEdge], m = c[(bestEdge + 1) % 3];
    // Joins runs with repeated indices, whose triangles have no area. A run must start at an even
    // position in out to keep its winding. A run of n triangles adds n + 2 indices, so an odd n
    // needs a third filler: after one triangle 3 + 3 = 6, after two 4 + 2 = 6.
    if (!out.empty()) {
      const uint16_t last = out.back();
      out.push_back(last);
      out.push_back(h);
      if (previousParity == 1) out.push_back(h);
    }
    out.push_back(h);
    out.push_back(m);
    uint16_t a = h, b = m;
    int p = 1;
    for (int i = 0; i < best; ++i) {
      used[size_t(edges.at(p ? Edge(a, b) : Edge(b, a)))] = 1;
      const auto next = static_cast<uint16_t>(StripThirdVertex(a, b, p, edges));
      out.push_back(next);
      a = b;
      b = next;
      p = 1 - p;
    }
    previousParity = bestParity;
  }
  indices_ = std::move(out);
  indexCount_ = static_cast<int>(indices_.size());
  strip_ = 1;
  // Vertices in the order the strip first uses them.
  const std::vector<uint8_t> old = vertices_;
  // 0xFFFF marks a vertex not numbered yet. Indices 5, 2, 5, 7 become 0, 1, 0, 2, and the copies
  // read from old because vertices_ is being overwritten in place.
  std::vector<uint16_t> number(static_cast<size_t>(vertexCount_), 0xFFFF);
  uint16_t next = 0;
  for (uint16_t& index : indices_) {
    if (index >= number.size()) continue;
    if (number[index] == 0xFFFF) {
      number[index] = next;
      std::memcpy(vertices_.data() + size_t(next) * size_t(stride_), old.data() + size_t(index) * size_t(stride_),
                  size_t(stride_));
      ++next;
    }
    index = number[index];
  }
  return 1;
}

void DwrMesh::FreeSourceArrays() {
  indices_ = {};
  vertices_ = {};
}

bool DwrMesh::HoldsSourceArrays() const {
  return indices_.size() >= size_t(indexCount_) && vertices_.size() >= size_t(vertexCount_) * size_t(stride_);
}

// Old buffers are released before the source check, so on a non-empty mesh a call after
// FreeSourceArrays loses buffers that could still be drawn.
int DwrMesh::CreateDeviceBuffers() {
  if (!DwrSharedDevice) return 0;
  if (indexBuffer_) indexBuffer_->Release();
  if (vertexBuffer_) vertexBuffer_->Release();
  indexBuffer_ = nullptr;
  vertexBuffer_ = nullptr;
  if (!HoldsSourceArrays()) return 0;
  void* data = nullptr;
  // Sized by the counts: indices kept past a SetVertices are not the mesh's.
  if (indexCount_ > 0) {
    const auto bytes = static_cast<uint32_t>(indexCount_) * 2;
    if (FAILED(DwrSharedDevice->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer_, nullptr)))
      return indexBuffer_ = nullptr, 0;
    if (FAILED(indexBuffer_->Lock(0, bytes, &data, 0))) return 0;
    std::memcpy(data, indices_.data(), bytes);
    indexBuffer_->Unlock();
  }
  if (vertexCount_ > 0) {
    const auto bytes = static_cast<uint32_t>(size_t(vertexCount_) * size_t(stride_));
    if (FAILED(DwrSharedDevice->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vertexBuffer_, nullptr)))
      return vertexBuffer_ = nullptr, 0;
    if (FAILED(vertexBuffer_->Lock(0, bytes, &data, 0))) return 0;
    std::memcpy(data, vertices_.data(), bytes);
    vertexBuffer_->Unlock();
  }
  transformed_.assign(static_cast<size_t>(vertexCount_), DwrTransformedVertex{});
  return 1;
}

int DwrMesh::UpdateDeviceVertices(const void* vertices, int count) {
  if (!vertexBuffer_ || count != vertexCount_ || count <= 0) return 0;
  const auto bytes = static_cast<uint32_t>(size_t(count) * size_t(stride_));
  void* data = nullptr;
  if (FAILED(vertexBuffer_->Lock(0, bytes, &data, D3DLOCK_DISCARD))) return 0;
  std::memcpy(data, vertices, bytes);
  vertexBuffer_->Unlock();
  return 1;
}

int DwrMesh::Draw(int) {
  if (vertexCount_ == 0) return 1;
  DwrRenderEnv* env = DwrCurrentEnv;
  if (env) env->SetCurrentMaterial(material_);
  DwrGlobalLitShader.SetConstants();
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return 1;
  device->SetTexture(0, material_ ? material_->GetTexture() : nullptr);
  uint32_t type, primitives;
  // A strip of n indices makes n - 2 triangles, a list n / 3: 6 give 4 or 2. Without indices the
  // vertices are counted instead. For n = 1 the unsigned strip count wraps, but the check after it
  // returns before the value is used.
  if (strip_) {
    type = D3DPT_TRIANGLESTRIP;
    primitives = static_cast<uint32_t>((indexCount_ ? indexCount_ : vertexCount_) - 2);
    if ((indexCount_ ? indexCount_ : vertexCount_) < 3) return 1;
  } else {
    type = D3DPT_TRIANGLELIST;
    primitives = static_cast<uint32_t>((indexCount_ ? indexCount_ : vertexCount_) / 3);
    if (primitives == 0) return 1;
  }
  if (DwrSoftwareVertexCallback) {
    // This path reads the CPU arrays, so after FreeSourceArrays it draws nothing and still returns
    // 1.
    if (vertices_.empty()) return 1;
    device->SetSoftwareVertexProcessing(1);
    DwrSoftwareVertexCallback(transformed_.data(), vertices_.data(), vertexCount_);
    if (indexCount_ && !indices_.empty()) {
      device->DrawIndexedPrimitiveUP(type, 0, static_cast<uint32_t>(vertexCount_), primitives, indices_.data(),
                                     D3DFMT_INDEX16, transformed_.data(), sizeof(DwrTransformedVertex));
    } else {
      device->DrawPrimitiveUP(type, primitives, transformed_.data(), sizeof(DwrTransformedVertex));
    }
  } else {
    device->SetSoftwareVertexProcessing(0);
    device->SetStreamSource(0, vertexBuffer_, 0, static_cast<uint32_t>(stride_));
    if (indexCount_) {
      device->SetIndices(indexBuffer_);
      device->DrawIndexedPrimitive(type, 0, 0, static_cast<uint32_t>(vertexCount_), 0, primitives);
    } else {
      device->DrawPrimitive(type, 0, primitives);
    }
  }
  if (env) env->SetCurrentMaterial(nullptr);
  return 1;
}

int DwrMesh::Read(DwrStream& stream) {
  Release();
  const int32_t stride = stream.ReadS32();
  const int32_t indexCount = stream.ReadS32();
  // The product is taken in 64 bits, as a 32-bit one could overflow and pass the test against the
  // bytes left.
  if (stride <= 0 || stride > kMaxStride || indexCount < 0 || uint64_t(indexCount) * 2 > stream.Remaining()) return 0;
  std::vector<uint16_t> indices(static_cast<size_t>(indexCount));
  if (indexCount && stream.Read(indices.data(), static_cast<uint32_t>(indexCount) * 2) != uint32_t(indexCount) * 2)
    return 0;
  const int32_t vertexCount = stream.ReadS32();
  if (vertexCount < 0 || uint64_t(vertexCount) * uint64_t(stride) > stream.Remaining()) return 0;
  std::vector<uint8_t> vertices(size_t(vertexCount) * size_t(stride));
  if (!vertices.empty() && stream.Read(vertices.data(), static_cast<uint32_t>(vertices.size())) != vertices.size())
    return 0;
  // An index past the vertices would make a draw read outside them. Everything is still in locals
  // here, so a refusal leaves the mesh as Release emptied it.
  for (uint16_t i : indices)
    if (i >= vertexCount) return 0;
  stride_ = stride;
  indexCount_ = indexCount;
  vertexCount_ = vertexCount;
  indices_ = std::move(indices);
  vertices_ = std::move(vertices);
  return 1;
}

int DwrMesh::Write(DwrStream& stream) const {
  if (!HoldsSourceArrays()) return 0;
  stream.WriteS32(stride_);
  stream.WriteS32(indexCount_);
  if (indexCount_) stream.Write(indices_.data(), static_cast<uint32_t>(indexCount_) * 2);
  stream.WriteS32(vertexCount_);
  if (vertexCount_) stream.Write(vertices_.data(), static_cast<uint32_t>(size_t(vertexCount_) * size_t(stride_)));
  return 1;
}
