/*
 * Drives a model through short bone keys and joint numbers, and blends morph shapes on the CPU.
 * Load lets the base layers read the file, then derives two tables from the frame names: key to
 * frame index, and joint number to frame index. Matrices set by joint number go straight into the
 * frames' world matrices, which the next Draw uses. Draw takes one of two paths: the plain one
 * draws the model and its children, the morph one rewrites the vertices of part 0 and draws this
 * model alone.
 */
#include "dwr/render/model/dwr_model.h"

#include <cstring>

#include "dwr/text/dwr_string.h"

DwrModel::DwrModel() {
  flipV_ = 1;
  sharedTextures_ = 1;
}

DwrModel::~DwrModel() { DwrModel::Clear(); }

void DwrModel::Clear() {
  DwrXModel::Clear();
  children_.clear();
  morphTargets_.clear();
  boneKeys_.clear();
  boneNumbers_.clear();
}

// "body__07_arm" has its "__" at 4, so the key starts at 6, ends before the "_" at 8 and is "07".
// "arm__12" gives "12", and "hip" stays "hip".
std::string DwrModel::BoneKey(const std::string& name) {
  if (name.find("_null") != std::string::npos) return "null";
  const size_t p = name.find("__");
  if (p == std::string::npos) return name;
  const size_t start = p + 2;
  const size_t end = name.find('_', start);
  return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// The key SetBoneMatrixByNumber looks up for joint n.
std::string NumberKey(int n) { return n < 100 ? DwrStringFormat("%02d", n) : DwrStringFormat("%3d", n); }

// The joint number whose key this is, or -1.
int KeyNumber(const std::string& key) {
  // At most six digits keeps n at 999999 or less, so the sum can't overflow and the joint table
  // stays bounded.
  if (key.size() < 2 || key.size() > 6) return -1;
  int n = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  // The round trip accepts only the spelling that NumberKey produces: "07" gives 7, but "007" also
  // parses to 7, whose key is "07", and so gives -1.
  return NumberKey(n) == key ? n : -1;
}

}  // namespace

void DwrModel::BuildBoneKeys() {
  boneKeys_.clear();
  boneNumbers_.clear();
  // Different frame names can reduce to one key, as all "_null" names do; the frame visited last
  // keeps it.
  for (const auto& [name, index] : frameNames_) boneKeys_[BoneKey(name)] = index;
  for (const auto& [key, index] : boneKeys_) {
    const int n = KeyNumber(key);
    if (n < 0) continue;
    // Gaps are filled with -1: the keys "00" and "03" alone make a table of four entries with -1
    // at 1 and 2.
    if (size_t(n) >= boneNumbers_.size()) boneNumbers_.resize(size_t(n) + 1, -1);
    boneNumbers_[size_t(n)] = index;
  }
  for (const auto& p : parts_)
    if (!p->skins.empty()) partCulling_ = 0;
}

int DwrModel::Load(const std::string& path) {
  const int result = DwrXModel::Load(path);
  BuildBoneKeys();
  return result;
}

DwrXFrame* DwrModel::GetBoneValue(const std::string& key) {
  const auto it = boneKeys_.find(key);
  return it == boneKeys_.end() ? nullptr : Frame(it->second);
}

int DwrModel::GetBoneIndex(const std::string& name) {
  const auto it = boneKeys_.find(BoneKey(name));
  return it == boneKeys_.end() ? -1 : it->second;
}

const float* DwrModel::GetBoneLocalMatrix(const std::string& key) {
  const DwrXFrame* f = GetBoneValue(key);
  return f ? f->local.GetMatrix() : nullptr;
}

void DwrModel::SetExternalMatrices(int on) {
  updateAtDraw_ = on ? 0 : 1;
  partCulling_ = on ? 0 : 1;
}

void DwrModel::SetBoneMatrixByNumber(int n, const float* matrix) {
  if (n < 0 || size_t(n) >= boneNumbers_.size() || boneNumbers_[size_t(n)] < 0) return;
  // Only this one frame is written; frames below it don't move along, so each joint needs its own
  // call. The matrix must hold as many floats as world.m.
  if (DwrXFrame* f = Frame(boneNumbers_[size_t(n)])) std::memcpy(f->world.m, matrix, sizeof f->world.m);
}

void DwrModel::MakeInstance(DwrXMeshNode* source) {
  if (!source || source == this) return;
  DwrXMeshNode::MakeInstance(source);
  // A source that is a plain mesh node has no bone tables to copy, so the present ones stay.
  if (auto* model = dynamic_cast<DwrModel*>(source)) {
    boneKeys_ = model->boneKeys_;
    boneNumbers_ = model->boneNumbers_;
  }
  partCulling_ = source->PartCulling();
}

int DwrModel::AddChild(DwrModel* source) {
  children_.push_back(std::make_unique<DwrModel>());
  DwrModel* child = children_.back().get();
  child->MakeInstance(source);
  child->SetMatrixSource(this);
  return 1;
}

DwrModel* DwrModel::GetChild(int index) const {
  return index >= 0 && index < ChildCount() ? children_[size_t(index)].get() : nullptr;
}

int DwrModel::LoadMorphTarget(int index, const std::string& path) {
  if (index < 0) return 0;
  if (index >= MorphTargetCount()) morphTargets_.resize(size_t(index) + 1);
  // A target already in the slot is deleted here, and the new model stays in the slot even when
  // its load fails.
  morphTargets_[size_t(index)] = std::make_unique<DwrModel>();
  return morphTargets_[size_t(index)]->Load(path);
}

void DwrModel::BlendMorphTargets() {
  if (parts_.empty()) return;
  const DwrXMeshPart& base = *parts_[0];
  for (size_t b = 0; b < base.buffers.size(); ++b) {
    DwrMesh& mesh = *base.buffers[b];
    const int n = mesh.GetVertexCount();
    // The vertices are reinterpreted below as DwrSkinVertex, so a buffer with another stride has
    // to be passed over.
    if (n <= 0 || mesh.GetStride() != int{sizeof(DwrSkinVertex)} || !mesh.GetVertices()) continue;
    scratch_.resize(size_t(n));
    std::memcpy(scratch_.data(), mesh.GetVertices(), size_t(n) * sizeof(DwrSkinVertex));
    const auto* from = reinterpret_cast<const DwrSkinVertex*>(mesh.GetVertices());
    for (int j = 0; j < MorphTargetCount(); ++j) {
      if (j >= static_cast<int>(morphWeights_.size()) || morphWeights_[size_t(j)] == 0.0f) continue;
      const DwrModel* target = morphTargets_[size_t(j)].get();
      const DwrXMeshPart* tp = target ? target->Part(0) : nullptr;
      if (!tp || b >= tp->buffers.size()) continue;
      const DwrMesh& tm = *tp->buffers[b];
      if (tm.GetVertexCount() != n || tm.GetStride() != mesh.GetStride() || !tm.GetVertices()) continue;
      const auto* to = reinterpret_cast<const DwrSkinVertex*>(tm.GetVertices());
      const float w = morphWeights_[size_t(j)];
      for (int i = 0; i < n; ++i) {
        DwrSkinVertex& v = scratch_[size_t(i)];
        // Differences are taken from the base and not from the running sum, so targets simply add
        // up: base x 1 with targets 3 and 2 at weights 0.5 and 1 gives 1 + 1 + 1 = 3.
        const DwrSkinVertex &s = from[i], &t = to[i];
        v.x += w * (t.x - s.x), v.y += w * (t.y - s.y), v.z += w * (t.z - s.z);
        v.nx += w * (t.nx - s.nx), v.ny += w * (t.ny - s.ny), v.nz += w * (t.nz - s.nz);
      }
    }
    mesh.UpdateDeviceVertices(scratch_.data(), n);
  }
  DwrXMeshLoader::Draw(0);
}

int DwrModel::Draw(uint32_t argument) {
  if (!morphMode_) {
    DwrXMeshLoader::Draw(argument);
    for (auto& child : children_) child->Phase3(argument);
    return 1;
  }
  // A hidden model skips the blending work too.
  if (visible_) {
    if (updateAtDraw_) UpdatePose();
    BlendMorphTargets();
  }
  return 1;
}
