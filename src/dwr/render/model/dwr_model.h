// The PC model that game code creates. On top of the scene, loader and animation layers it drives a
// model from the console skeleton:
//   - a bone-key map from short keys to frame indices, built from the frame names at load (BoneKey);
//   - bone world matrices set from outside by joint number, the model's own pose update switched off;
//   - instances that share a loaded model's geometry with frames of their own, and child models that
//     take their bone matrices from the parent by key;
//   - morph targets blended into the first part's vertices by weight (face models).
// Defaults: texture v read as 1 - v, textures from the shared cache, skinned.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dwr/render/model/dwr_x_model.h"

class DwrModel : public DwrXModel {
 public:
  DwrModel();
  ~DwrModel() override;

  // Morph mode off: the model, then its children; on: the blended model alone. Always 1.
  int Draw(uint32_t argument) override;
  // The loader's Clear, then children and morph targets deleted and the bone keys emptied (the
  // morph weights stay).
  void Clear() override;
  // The loader's Load on an empty model, then the bone keys (whatever the result) and, when a part is
  // skinned, part culling off.
  int Load(const std::string& path) override;
  // Lookups by bone key: GetFrame takes the key as it is, GetFrameIndex reduces a name first.
  DwrXFrame* GetFrame(const std::string& key) override { return GetBoneValue(key); }
  int GetFrameIndex(const std::string& name) override { return GetBoneIndex(name); }
  // The scene's MakeInstance, then the source's bone keys and part culling.
  void MakeInstance(DwrXMeshNode* source) override;

  // "_null" anywhere gives "null"; else the text after the first "__" up to the next "_"; else the
  // whole name.
  static std::string BoneKey(const std::string& name);
  DwrXFrame* GetBoneValue(const std::string& key);
  int GetBoneIndex(const std::string& name);
  // The local matrix of the frame with that key; null when the key is absent.
  const float* GetBoneLocalMatrix(const std::string& key);
  // 1: the pose update at draw and part culling off (the bones are set from outside); 0: both on.
  void SetExternalMatrices(int on);
  // The key is n as "%02d" (below 100) or "%3d"; the matrix goes into that frame's world matrix.
  // The frames of those keys are found in a table of joint numbers built with the keys (a negative n
  // finds none).
  void SetBoneMatrixByNumber(int n, const float* matrix);

  // Target i becomes a model loaded from the path (the slots below it stay null); the load result.
  int LoadMorphTarget(int index, const std::string& path);
  // v = base + sum of w_j (target_j - base) over positions and normals of part 0's buffers, written
  // into the device buffers, then the model drawn. Targets whose weight is missing or 0, null ones and
  // those whose buffers differ from the model's are skipped.
  void BlendMorphTargets();
  void SetMorphMode(int on) { morphMode_ = on; }
  void SetMorphWeights(const std::vector<float>& weights) { morphWeights_ = weights; }
  const std::vector<float>& MorphWeights() const { return morphWeights_; }

  // A new child made an instance of the source, with this model as its matrix source; non-zero.
  int AddChild(DwrModel* source);
  // Null outside the children.
  DwrModel* GetChild(int index) const;

  int ChildCount() const { return static_cast<int>(children_.size()); }
  int MorphTargetCount() const { return static_cast<int>(morphTargets_.size()); }
  DwrModel* MorphTarget(int i) const {
    return i >= 0 && i < MorphTargetCount() ? morphTargets_[size_t(i)].get() : nullptr;
  }
  int MorphMode() const { return morphMode_; }
  const std::map<std::string, int>& BoneKeys() const { return boneKeys_; }

 private:
  void BuildBoneKeys();

  std::map<std::string, int> boneKeys_;
  // Frame index by joint number, -1 for a number without a key.
  std::vector<int> boneNumbers_;
  std::vector<std::unique_ptr<DwrModel>> children_;
  int morphMode_ = 0;
  std::vector<std::unique_ptr<DwrModel>> morphTargets_;
  std::vector<float> morphWeights_;
  std::vector<DwrSkinVertex> scratch_;
};
