/*
 * Keeps a model's frames, parts and materials in step from file to screen. LoadBinary rebuilds
 * them from a stream in the order WriteBinary emits, and checks each part's indices once all the
 * counts are known. Draw tests the whole model against the view, refreshes the world matrices,
 * then draws the parts that pass their own flag and sphere tests. Parts, materials and bounds are
 * reached through geometry_, which is this node or the model it is an instance of, while frames,
 * names and part flags are the node's own. UpdateMatrices must run before anything reads a frame's
 * world matrix.
 */
#include "dwr/render/model/dwr_x_mesh_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_vertex_shader.h"
#include "dwr/render/model/dwr_checked_reader.h"
#include "dwr/sound/dwr_memory_stream.h"

namespace {

// The smallest stream form of each record, for bounding counts before anything is made.
constexpr uint32_t kFrameBytes = 108;
// An empty part is its frame (4 bytes), ten array counts (40), a buffer count (4) and a skin count
// (4), 52 in all. A field added to DwrXMeshPart::Write changes this sum.
constexpr uint32_t kPartMinimumBytes = 52;
// A skin without vertices still stores its frame (4), its count (4) and a 4 by 4 float matrix
// (64), which makes 72.
constexpr uint32_t kSkinMinimumBytes = 72;
constexpr uint32_t kBufferMinimumBytes = 12;
constexpr uint32_t kMaterialMinimumBytes = 76;

// A lasting object, because PartFrameWorld returns a reference and needs something to refer to
// when a part has no frame.
const DwrMatrix kIdentity = DwrMatrixIdentity();

// Points are row vectors with an implied w of 1, so the translation sits in elements 12 to 14 and
// products read left to right: local, then parent, then view.
void TransformPoint(const DwrMatrix& m, const float* p, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + m.m[12 + c];
}

// The length of the first row is the scale of the x axis. It stands for the whole matrix when all
// axes scale alike: a row (0, 2, 0) turns a radius of 3 into 6.
float RowLength(const DwrMatrix& m) { return std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]); }

// The sphere through the matrix, tested against the current environment's view.
int SphereInView(const DwrMatrix& world, const float* centre, float radius) {
  DwrRenderEnv* env = DwrCurrentEnv;
  // Without an environment there is no view to test against, so the sphere counts as visible.
  if (!env) return 1;
  DwrMatrix m;
  DwrMatrixMultiply(m, world, DwrSharedViewMatrix);
  float c[3];
  TransformPoint(m, centre, c);
  return env->SphereVisible(c, radius * RowLength(m));
}

// Bounds are stored in pairs, minimum then maximum per axis. The first point sets both ends, so
// whatever the box held before has no influence.
void Grow(float* box, const float* p, bool first) {
  for (int k = 0; k < 3; ++k) {
    if (first || p[k] <= box[2 * k]) box[2 * k] = p[k];
    if (first || p[k] >= box[2 * k + 1]) box[2 * k + 1] = p[k];
  }
}

// The centre is the middle of the box and the radius half its diagonal, so the sphere encloses the
// box's corners. Sides of 2, 3 and 6 give d = 49 and a radius of 3.5.
void Sphere(const float* box, float* centre, float& radius) {
  float d = 0.0f;
  for (int k = 0; k < 3; ++k) {
    centre[k] = (box[2 * k] + box[2 * k + 1]) * 0.5f;
    const float e = box[2 * k + 1] - box[2 * k];
    d += e * e;
  }
  radius = std::sqrt(d) * 0.5f;
}

bool NameMapRead(DwrCheckedReader& in, DwrXMeshNode::NameMap& map) {
  const int32_t n = in.S32();
  // A zero or negative count is read as an empty map, not as damage.
  if (n <= 0) return in.Ok();
  // The smallest entry takes 8 bytes, an empty string's length and the value, so an absurd count
  // is refused before the loop starts.
  if (!in.Fits(n, 8)) return false;
  for (int32_t i = 0; i < n && in.Ok(); ++i) {
    std::string name = in.String();
    const int32_t value = in.S32();
    // A name that occurs twice keeps the value of its last entry.
    map[std::move(name)] = value;
  }
  return in.Ok();
}

void NameMapWrite(DwrStream& stream, const DwrXMeshNode::NameMap& map) {
  stream.WriteS32(static_cast<int32_t>(map.size()));
  for (const auto& [name, value] : map) {
    stream.WriteString(name);
    stream.WriteS32(value);
  }
}

// The entry whose value lies outside 0 to count - 1, or null.
const std::string* OutOfRange(const DwrXMeshNode::NameMap& map, int count) {
  for (const auto& [name, value] : map)
    if (value < 0 || value >= count) return &name;
  return nullptr;
}

// An empty index list passes even when the array is empty too, so optional data such as normals or
// colours may be left out altogether.
template <typename T>
bool IndicesBelow(const std::vector<uint16_t>& indices, const std::vector<T>& array) {
  for (uint16_t i : indices)
    if (i >= array.size()) return false;
  return true;
}

}  // namespace

// --- DwrXFrame ---------------------------------------------------------------------------------------

void DwrXFrame::Write(DwrStream& stream) const {
  stream.WriteS32(parent);
  local.Write(stream);
}

// Only the parent and the local transform come from the stream. The world matrix keeps its old
// value until UpdateMatrices runs, and rest has to be filled by the caller.
void DwrXFrame::Read(DwrStream& stream) {
  parent = stream.ReadS32();
  local.Read(stream);
}

// --- DwrXSkinWeights ---------------------------------------------------------------------------------

void DwrXSkinWeights::Free() {
  vertices.clear();
  weights.clear();
}

void DwrXSkinWeights::Write(DwrStream& stream) const {
  stream.WriteS32(frame);
  DwrWriteArray(stream, vertices);
  // The weights go out without a count of their own, because Read uses the vertex count for both
  // arrays. There must be exactly one weight per vertex or all that follows is misread.
  if (!weights.empty()) stream.Write(weights.data(), static_cast<uint32_t>(weights.size() * sizeof(float)));
  stream.Write(offset.m, sizeof offset.m);
}

int DwrXSkinWeights::Read(DwrStream& stream) {
  DwrCheckedReader in(stream);
  frame = in.S32();
  const int32_t n = in.S32();
  // Each influence takes 8 bytes, a 4-byte vertex index and a 4-byte weight, so both arrays are
  // bounded by one test before either is sized.
  if (!in.Fits(n, 8) || !in.Array(vertices, n) || !in.Array(weights, n)) return 0;
  in.Bytes(offset.m, sizeof offset.m);
  return in.Ok() ? 1 : 0;
}

// --- DwrXMeshPart ------------------------------------------------------------------------------------

void DwrXMeshPart::Free() {
  positions.clear(), positionIndices.clear(), normals.clear(), normalIndices.clear();
  texCoords.clear(), texIndices.clear(), colours.clear(), colourIndices.clear();
  materialMap.clear(), faceMaterials.clear();
  buffers.clear();
  skins.clear();
}

void DwrXMeshPart::Draw() {
  for (auto& b : buffers) b->Draw(0);
}

// The bounds are in the part's own space, before its frame's matrix. With no positions and no
// usable buffer vertices the box keeps its former values, and the sphere is derived from those.
void DwrXMeshPart::ComputeBounds() {
  bool first = true;
  // std::exchange hands Grow true for the first point and false from then on, also across several
  // buffers in the loop below.
  for (const DwrVector3& p : positions) Grow(box, &p.x, std::exchange(first, false));
  if (positions.empty())
    for (const auto& b : buffers) {
      const uint8_t* v = b->GetVertices();
      // A vertex shorter than 12 bytes cannot hold three floats, so such a buffer is passed over,
      // as is one without vertex memory.
      if (!v || b->GetStride() < 12) continue;
      for (int i = 0; i < b->GetVertexCount(); ++i) {
        float p[3];
        std::memcpy(p, v + size_t(i) * size_t(b->GetStride()), sizeof p);
        Grow(box, p, std::exchange(first, false));
      }
    }
  Sphere(box, centre, radius);
}

// The order of these writes is the file layout, and Read must follow it step for step.
int DwrXMeshPart::Write(DwrStream& stream) const {
  stream.WriteS32(frame);
  DwrWriteArray(stream, positions);
  DwrWriteArray(stream, positionIndices);
  DwrWriteArray(stream, normals);
  DwrWriteArray(stream, normalIndices);
  DwrWriteArray(stream, texCoords);
  DwrWriteArray(stream, texIndices);
  DwrWriteArray(stream, colours);
  DwrWriteArray(stream, colourIndices);
  DwrWriteArray(stream, materialMap);
  DwrWriteArray(stream, faceMaterials);
  stream.WriteS32(static_cast<int32_t>(buffers.size()));
  for (const auto& b : buffers)
    if (!b->Write(stream)) return 0;
  stream.WriteS32(static_cast<int32_t>(skins.size()));
  for (const auto& s : skins) s->Write(stream);
  return 1;
}

int DwrXMeshPart::Read(DwrStream& stream) {
  // Buffers and skins are appended below, so a part that is read a second time has to be emptied
  // first.
  Free();
  // The checked reader and the nested Read calls take turns on one stream, so their order cannot
  // be changed without changing the format.
  DwrCheckedReader in(stream);
  frame = in.S32();
  if (!in.CountedArray(positions) || !in.CountedArray(positionIndices) || !in.CountedArray(normals) ||
      !in.CountedArray(normalIndices) || !in.CountedArray(texCoords) || !in.CountedArray(texIndices) ||
      !in.CountedArray(colours) || !in.CountedArray(colourIndices) || !in.CountedArray(materialMap) ||
      !in.CountedArray(faceMaterials)) {
    error = "its arrays run past the end of the file";
    return 0;
  }
  const int32_t bufferCount = in.S32();
  if (!in.Fits(bufferCount, kBufferMinimumBytes)) {
    error = "its buffer count runs past the end of the file";
    return 0;
  }
  for (int32_t i = 0; i < bufferCount; ++i) {
    buffers.push_back(std::make_unique<DwrMesh>());
    if (!buffers.back()->Read(stream)) {
      error = "buffer " + std::to_string(i) + " does not fit the file or indexes past its vertices";
      return 0;
    }
  }
  const int32_t skinCount = in.S32();
  if (!in.Fits(skinCount, kSkinMinimumBytes)) {
    error = "its skin count runs past the end of the file";
    return 0;
  }
  for (int32_t i = 0; i < skinCount; ++i) {
    skins.push_back(std::make_unique<DwrXSkinWeights>());
    if (!skins.back()->Read(stream)) {
      error = "skin " + std::to_string(i) + " runs past the end of the file";
      return 0;
    }
  }
  return 1;
}

// Runs after the whole body is read, since the material count comes behind the parts in the
// stream. On failure the comma expressions set the reason and return 0.
int DwrXMeshPart::Check(int frameCount, int materialCount, std::string& reason) const {
  if (frame < 0 || frame >= frameCount) return reason = "it is placed by frame " + std::to_string(frame), 0;
  if (!IndicesBelow(positionIndices, positions)) return reason = "a position index is past its positions", 0;
  if (!IndicesBelow(normalIndices, normals)) return reason = "a normal index is past its normals", 0;
  if (!IndicesBelow(texIndices, texCoords)) return reason = "a texture index is past its coordinates", 0;
  if (!IndicesBelow(colourIndices, colours)) return reason = "a colour index is past its colours", 0;
  for (int32_t m : materialMap)
    if (m < 0 || m >= materialCount) return reason = "it uses material " + std::to_string(m), 0;
  // A triangle reaches its material in two steps, faceMaterials to materialMap to the model's
  // list. With materialMap {4, 1} a face value of 1 means model material 1, and a face value of 2
  // is refused.
  for (int32_t f : faceMaterials)
    if (f < 0 || f >= static_cast<int32_t>(materialMap.size()))
      return reason = "a triangle uses local material " + std::to_string(f), 0;
  for (const auto& s : skins) {
    if (s->frame < 0 || s->frame >= frameCount) return reason = "a skin names frame " + std::to_string(s->frame), 0;
    // Skin vertices index the source positions, not the welded buffer vertices, so a part whose
    // positions are missing cannot carry weighted vertices.
    for (int32_t v : s->vertices)
      if (v < 0 || v >= static_cast<int32_t>(positions.size()))
        return reason = "a skin weighs vertex " + std::to_string(v), 0;
  }
  return 1;
}

// --- DwrXMeshNode ------------------------------------------------------------------------------------

DwrXMeshNode::DwrXMeshNode() { ResetScene(); }

// The qualified name makes plain that only this level is cleared. Derived members are already
// destroyed by now, so an override of Clear could not run.
DwrXMeshNode::~DwrXMeshNode() { DwrXMeshNode::Clear(); }

// The name maps are not touched here, so code that wants a model without stale names must call
// Clear.
void DwrXMeshNode::ResetScene() {
  frames_.clear();
  parts_.clear();
  materials_.clear();
  partFlags_.clear();
  visible_ = 1;
  hasMatrixSource_ = 0;
  matrixSource_ = nullptr;
  isInstance_ = 0;
  attachParent_ = nullptr;
  sharedTextures_ = 0;
  // Until MakeInstance points it elsewhere, a node draws its own parts.
  geometry_ = this;
  updateAtDraw_ = 1;
  partCulling_ = 1;
}

void DwrXMeshNode::Clear() {
  frames_.clear();
  parts_.clear();
  materials_.clear();
  frameNames_.clear();
  meshNames_.clear();
  materialNames_.clear();
  ResetScene();
}

// Each part gets a flag at the same index, 1 for shown. The returned pointer survives later
// additions, because the list holds owning pointers and not the parts themselves.
DwrXMeshPart* DwrXMeshNode::AddPart() {
  parts_.push_back(std::make_unique<DwrXMeshPart>());
  partFlags_.push_back(1);
  return parts_.back().get();
}

DwrXFrame* DwrXMeshNode::AddFrame(int parent) {
  frames_.push_back(std::make_unique<DwrXFrame>());
  frames_.back()->parent = parent;
  return frames_.back().get();
}

DwrMaterial* DwrXMeshNode::AddMaterial() {
  materials_.push_back(std::make_unique<DwrMaterial>());
  return materials_.back().get();
}

// Unrolls every triangle corner into a full vertex, then lets WeldVertices merge them. The
// position indices must already be in range, as they are used unchecked. On a failed weld the
// parts before it keep their new buffers and the rest are not reached.
int DwrXMeshNode::BuildBuffers() {
  for (auto& part : parts_) {
    std::vector<DwrLitVertex> corners;
    for (size_t c = 0; c < part->positionIndices.size(); ++c) {
      DwrLitVertex v{};
      const DwrVector3& p = part->positions[part->positionIndices[c]];
      v.x = p.x, v.y = p.y, v.z = p.z;
      // Normal and colour lists may be shorter than the position list. A corner past their end
      // keeps a zero normal and the white set below.
      if (c < part->normalIndices.size()) {
        const DwrVector3& n = part->normals[part->normalIndices[c]];
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
      }
      v.r = v.g = v.b = v.a = 1.0f;
      if (c < part->colourIndices.size()) {
        const DwrXColour& k = part->colours[part->colourIndices[c]];
        v.r = k.r, v.g = k.g, v.b = k.b, v.a = k.a;
      }
      corners.push_back(v);
    }
    part->buffers.clear();
    part->buffers.push_back(std::make_unique<DwrMesh>());
    part->buffers.back()->SetMaterial(Material(0));
    if (!part->buffers.back()->WeldVertices(static_cast<int>(corners.size()), sizeof(DwrLitVertex), corners.data()))
      return 0;
  }
  return 1;
}

void DwrXMeshNode::CreateDeviceBuffers() {
  for (auto& part : parts_)
    for (auto& b : part->buffers) {
      // Set again here because buffers read by LoadBinary never pass through BuildBuffers. It also
      // replaces any material chosen earlier through SetBufferMaterial. Material(0) is null for a
      // model without materials.
      b->SetMaterial(Material(0));
      b->CreateDeviceBuffers();
    }
}

// The part, and with it the frame index, comes from the geometry source, but the frame is looked
// up in this node. That is how instances share meshes and still hold different poses.
const DwrMatrix& DwrXMeshNode::PartFrameWorld(int part) const {
  const DwrXMeshPart* p = geometry_->Part(part);
  const DwrXFrame* f = p ? Frame(p->frame) : nullptr;
  return f ? f->world : kIdentity;
}

// Poses the frames from this model's root first, then lets a matrix source override them by name.
// Each attachment or source is updated through its own UpdatePose, so these links must not form a
// loop, or the calls would never end.
void DwrXMeshNode::UpdateMatrices() {
  // The other model goes first, so that the bone read below holds its current pose.
  if (attachParent_) attachParent_->UpdatePose();
  root_.Update();
  DwrMatrix rootMatrix;
  std::memcpy(rootMatrix.m, root_.GetMatrix(), sizeof rootMatrix.m);
  const DwrXFrame* bone = attachParent_ ? attachParent_->GetFrame(attachBone_) : nullptr;
  for (auto& f : frames_) {
    const DwrXFrame* parent = Frame(f->parent);
    DwrMatrix local;
    std::memcpy(local.m, f->local.GetMatrix(), sizeof local.m);
    // The parent's world matrix must already be final, which is why a parent needs a lower index
    // than its children. A parent listed later would supply the matrix of the previous update.
    DwrMatrixMultiply(f->world, local, parent ? parent->world : rootMatrix);
    // Only root frames take the bone's matrix, since children inherit it through their parents.
    // The output is also the first operand, so DwrMatrixMultiply has to allow that.
    if (f->parent < 0 && bone) DwrMatrixMultiply(f->world, f->world, bone->world);
  }
  if (!matrixSource_) return;
  DwrXMeshNode* source = matrixSource_;
  source->UpdatePose();
  std::vector<char> matched(frames_.size(), 0);
  for (const auto& [name, index] : frameNames_) {
    // An unknown name gives index -1, for which Frame returns null, so frames that the source
    // lacks are left for the second pass.
    const DwrXFrame* from = source->Frame(source->GetFrameIndex(name));
    if (!from || !Frame(index)) continue;
    // The source's world matrix is taken whole, so this model's own root has no effect on a
    // matched frame.
    frames_[size_t(index)]->world = from->world;
    matched[size_t(index)] = 1;
  }
  DwrMatrix sourceRoot;
  std::memcpy(sourceRoot.m, source->GetRootMatrix(), sizeof sourceRoot.m);
  // Frames without a match are placed again, because their parents may just have been replaced. An
  // unmatched finger under a matched hand follows the source's hand, and an unmatched root hangs
  // from the source's root.
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (matched[i]) continue;
    DwrXFrame& f = *frames_[i];
    const DwrXFrame* parent = Frame(f.parent);
    DwrMatrix local;
    std::memcpy(local.m, f.local.GetMatrix(), sizeof local.m);
    DwrMatrixMultiply(f.world, local, parent ? parent->world : sourceRoot);
  }
}

int DwrXMeshNode::UpdatePose() {
  UpdateMatrices();
  return 1;
}

// The first part sets the box and later parts widen it: x ranges 0 to 2 and -1 to 1 give -1 to 2.
// The part boxes are merged as they are, without their frames' matrices.
int DwrXMeshNode::ComputeBounds() {
  if (parts_.empty()) return 0;
  for (size_t i = 0; i < parts_.size(); ++i) {
    parts_[i]->ComputeBounds();
    for (int k = 0; k < 3; ++k) {
      box_[2 * k] = i == 0 ? parts_[i]->box[2 * k] : std::min(box_[2 * k], parts_[i]->box[2 * k]);
      box_[2 * k + 1] = i == 0 ? parts_[i]->box[2 * k + 1] : std::max(box_[2 * k + 1], parts_[i]->box[2 * k + 1]);
    }
  }
  Sphere(box_, centre_, radius_);
  return PartCount();
}

int DwrXMeshNode::IsVisible() {
  // The test works on a copy, so root_ itself is not updated by asking. The sphere comes from the
  // geometry source, so an instance needs no bounds of its own.
  DwrTransform t = root_;
  t.Update();
  DwrMatrix m;
  std::memcpy(m.m, t.GetMatrix(), sizeof m.m);
  return SphereInView(m, geometry_->centre_, geometry_->radius_);
}

// Uses the frame's world matrix from the last update, so the pose has to be refreshed first, as
// Draw does. With culling off every index passes.
int DwrXMeshNode::IsPartVisible(int part) {
  if (!partCulling_) return 1;
  const DwrXMeshPart* p = geometry_->Part(part);
  if (!p) return 0;
  return SphereInView(PartFrameWorld(part), p->centre, p->radius);
}

int DwrXMeshNode::SetMeshVisible(const std::string& mesh, int visible) {
  const auto it = meshNames_.find(mesh);
  // The range test uses the flags and not the parts, because an instance has flags but no parts of
  // its own. Hiding a mesh therefore affects this node alone.
  if (it == meshNames_.end() || it->second < 0 || it->second >= static_cast<int>(partFlags_.size())) return 0;
  partFlags_[size_t(it->second)] = visible;
  return 1;
}

int DwrXMeshNode::SetAllPartsVisible(int visible) {
  // An instance's flags were copied when it was made, so they are brought to the source's present
  // part count first. PartFlag reports 0, hidden, for a missing entry.
  partFlags_.resize(size_t(geometry_->PartCount()), 1);
  std::fill(partFlags_.begin(), partFlags_.end(), visible);
  return 1;
}

void DwrXMeshNode::SetRotation(const float* angles) {
  DwrQuat q;
  DwrQuatFromEulerYXZ(q, DwrVector3{angles[0], angles[1], angles[2]});
  root_.SetRotation(&q.x);
}

void DwrXMeshNode::SetRotationXYZ(float x, float y, float z) {
  const float a[3] = {x, y, z};
  SetRotation(a);
}

int DwrXMeshNode::SetBufferMaterial(const std::string& mesh, int buffer, int localMaterial) {
  const auto it = meshNames_.find(mesh);
  DwrXMeshPart* part = it == meshNames_.end() ? nullptr : Part(it->second);
  if (!part || buffer < 0 || buffer >= static_cast<int>(part->buffers.size())) return 0;
  if (localMaterial < 0 || localMaterial >= static_cast<int>(part->materialMap.size())) return 0;
  // The local number goes through the mesh's own map: with materialMap {3, 0}, local material 1
  // selects model material 0.
  part->buffers[size_t(buffer)]->SetMaterial(Material(part->materialMap[size_t(localMaterial)]));
  return 1;
}

// Goes straight to the model's material list, so a mesh can be given a material that its
// materialMap does not contain.
int DwrXMeshNode::SetBufferMaterialByName(const std::string& mesh, int buffer, const std::string& material) {
  const auto it = meshNames_.find(mesh);
  const auto m = materialNames_.find(material);
  DwrXMeshPart* part = it == meshNames_.end() ? nullptr : Part(it->second);
  if (!part || m == materialNames_.end() || buffer < 0 || buffer >= static_cast<int>(part->buffers.size())) return 0;
  part->buffers[size_t(buffer)]->SetMaterial(Material(m->second));
  return 1;
}

// Gives the position as of the last UpdateMatrices. For an unknown name out is left untouched.
int DwrXMeshNode::GetFramePosition(float out[3], const std::string& frame) const {
  const auto it = frameNames_.find(frame);
  const DwrXFrame* f = it == frameNames_.end() ? nullptr : Frame(it->second);
  if (!f) return 0;
  out[0] = f->world.m[12], out[1] = f->world.m[13], out[2] = f->world.m[14];
  return 1;
}

// The texture is put on the material, not on the part, so every part whose map leads to the same
// material shows it.
int DwrXMeshNode::SetPartTexture(int part, int localMaterial, DwrTexture* texture) {
  DwrXMeshPart* p = geometry_->Part(part);
  if (!p || localMaterial < 0 || localMaterial >= static_cast<int>(p->materialMap.size())) return 0;
  if (DwrMaterial* m = geometry_->Material(p->materialMap[size_t(localMaterial)])) {
    m->overrideTexture = texture;
    if (texture) m->hasTexture = 1;
  }
  return 1;
}

int DwrXMeshNode::SetMeshTexture(const std::string& mesh, int localMaterial, DwrTexture* texture) {
  const auto it = meshNames_.find(mesh);
  return it == meshNames_.end() ? 0 : SetPartTexture(it->second, localMaterial, texture);
}

DwrXFrame* DwrXMeshNode::GetFrame(const std::string& name) {
  const auto it = frameNames_.find(name);
  return it == frameNames_.end() ? nullptr : Frame(it->second);
}

int DwrXMeshNode::GetFrameIndex(const std::string& name) {
  const auto it = frameNames_.find(name);
  return it == frameNames_.end() ? -1 : it->second;
}

void DwrXMeshNode::SetMatrixSource(DwrXMeshNode* source) {
  matrixSource_ = source;
  hasMatrixSource_ = source ? 1 : 0;
}

// The source's geometry is held by plain pointer, so the source must outlive its instances; once
// it is cleared they have no parts to draw. The root transform is not copied, so the new instance
// keeps the placement this node already had.
void DwrXMeshNode::MakeInstance(DwrXMeshNode* source) {
  if (!source || source == this) return;
  // Must come before the fields below are set, because Clear turns the node back into its own
  // geometry source. This is also why a source equal to this node is turned away above.
  Clear();
  isInstance_ = 1;
  geometry_ = source->geometry_;
  for (const auto& f : source->frames_) {
    DwrXFrame* copy = AddFrame(f->parent);
    copy->local = f->local;
    copy->world = f->world;
    copy->rest = f->rest;
  }
  frameNames_ = source->frameNames_;
  meshNames_ = source->meshNames_;
  materialNames_ = source->materialNames_;
  partFlags_ = source->partFlags_;
}

// The bone is kept by name and looked up at each update. While the name is unknown, the root
// frames simply stay under this model's own root.
void DwrXMeshNode::AttachToBone(DwrXMeshNode* parent, const std::string& key) {
  attachParent_ = parent;
  attachBone_ = key;
}

int DwrXMeshNode::Draw(uint32_t) {
  // The whole-model test needs only the root, so it comes before the pose update and a culled
  // model skips that work. Its frames then keep their last matrices. Returning before Apply means
  // there is nothing to restore.
  if (!visible_ || !IsVisible()) return 1;
  if (updateAtDraw_) UpdatePose();
  DwrRenderEnv* env = DwrCurrentEnv;
  Apply();
  DwrGlobalLitShader.Apply();
  for (int i = 0; i < geometry_->PartCount(); ++i) {
    if (!PartFlag(i) || !IsPartVisible(i)) continue;
    if (env) {
      // Each part is rigid at this level, so the palette holds a single matrix. It is filled
      // before SetConstants, and both are repeated for each part because the frame differs.
      env->GetPalette(0) = PartFrameWorld(i);
      env->SetPaletteCount(1);
    }
    DwrGlobalLitShader.SetConstants();
    geometry_->Part(i)->Draw();
  }
  Restore();
  return 1;
}

// Replaces the model with the stream's content. The name maps stay in locals until every check has
// passed. World matrices, bounds and device buffers are not prepared here and remain the caller's
// task.
int DwrXMeshNode::LoadBinary(DwrStream& stream) {
  Clear();
  DwrCheckedReader in(stream);
  // The message is a string of its own, built before Clear deletes the part it may quote, and
  // Clear leaves error_ alone.
  auto refuse = [&](const std::string& why) {
    error_ = why;
    Clear();
    return 0;
  };
  NameMap frames, meshes, materials;
  if (!NameMapRead(in, frames) || !NameMapRead(in, meshes) || !NameMapRead(in, materials))
    return refuse("the name maps run past the end of the file");
  const int32_t frameCount = in.S32();
  // The frames are read below without a check of their own, so this test is what keeps them inside
  // the stream: 1080 remaining bytes admit at most 10 frames of 108.
  if (!in.Fits(frameCount, kFrameBytes)) return refuse("the frame count runs past the end of the file");
  for (int32_t i = 0; i < frameCount; ++i) {
    DwrXFrame* f = AddFrame(-1);
    f->Read(stream);
    if (f->parent < -1 || f->parent >= frameCount)
      return refuse("frame " + std::to_string(i) + " has parent " + std::to_string(f->parent));
  }
  const int32_t partCount = in.S32();
  if (!in.Fits(partCount, kPartMinimumBytes)) return refuse("the part count runs past the end of the file");
  for (int32_t i = 0; i < partCount; ++i) {
    DwrXMeshPart* p = AddPart();
    if (!p->Read(stream)) return refuse("part " + std::to_string(i) + ": " + p->error);
  }
  const int32_t materialCount = in.S32();
  if (!in.Fits(materialCount, kMaterialMinimumBytes)) return refuse("the material count runs past the end of the file");
  for (int32_t i = 0; i < materialCount; ++i) {
    DwrMaterial* m = AddMaterial();
    in.Bytes(&m->record_, sizeof m->record_);
    m->hasTexture = in.S32();
    m->textureFile = in.String();
    if (!in.Ok()) return refuse("material " + std::to_string(i) + " runs past the end of the file");
  }
  std::string reason;
  for (int32_t i = 0; i < partCount; ++i)
    if (!parts_[size_t(i)]->Check(frameCount, materialCount, reason))
      return refuse("part " + std::to_string(i) + ": " + reason);
  // The pointer leads into the local maps, which refuse does not clear, so the name is still valid
  // when the message is built.
  if (const std::string* n = OutOfRange(frames, frameCount)) return refuse("frame name \"" + *n + "\" names no frame");
  if (const std::string* n = OutOfRange(meshes, partCount)) return refuse("mesh name \"" + *n + "\" names no part");
  if (const std::string* n = OutOfRange(materials, materialCount))
    return refuse("material name \"" + *n + "\" names no material");
  frameNames_ = std::move(frames);
  meshNames_ = std::move(meshes);
  materialNames_ = std::move(materials);
  return 1;
}

int DwrXMeshNode::WriteBinary(DwrStream& stream) const {
  NameMapWrite(stream, frameNames_);
  NameMapWrite(stream, meshNames_);
  NameMapWrite(stream, materialNames_);
  stream.WriteS32(FrameCount());
  for (const auto& f : frames_) f->Write(stream);
  stream.WriteS32(PartCount());
  for (const auto& p : parts_)
    if (!p->Write(stream)) return 0;
  stream.WriteS32(MaterialCount());
  // The material's own Write must produce the record, the texture flag and the file name in the
  // order LoadBinary reads them.
  for (const auto& m : materials_) m->Write(stream);
  return 1;
}

int DwrXMeshNode::Load(const std::string& path) {
  DwrFileStream file;
  // The memory stream takes a 32-bit size, so larger files are refused. This return comes before
  // LoadBinary, so the present model and error_ stay as they were.
  if (!file.LoadWhole(path) || file.GetFileSize() > UINT32_MAX) return 0;
  DwrMemoryStream body;
  body.Attach(file.GetBuffer(), static_cast<uint32_t>(file.GetFileSize()));
  if (LoadBinary(body)) return 1;
  error_ = "\"" + path + "\": " + error_;
  return 0;
}

// The body is first built in memory, so a model that cannot be written never touches the file on
// disk.
int DwrXMeshNode::Save(const std::string& path) {
  DwrMemoryStream out;
  if (!out.Allocate(0)) return 0;
  if (!WriteBinary(out)) {
    error_ = "\"" + path + "\": " + kUnwritable;
    return 0;
  }
  // After the last write the stream's position equals the length of the body, so Tell gives the
  // number of bytes to save.
  return DwrFileStream::SaveWhole(path, out.Data(), static_cast<size_t>(out.Tell()), &error_) ? 1 : 0;
}
