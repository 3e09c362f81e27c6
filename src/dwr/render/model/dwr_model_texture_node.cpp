/*
 * Swaps one texture into a model for the length of a single draw.
 */
#include "dwr/render/model/dwr_model_texture_node.h"

#include "dwr/render/model/dwr_model.h"

uint32_t DwrModelTextureNode::Reset() {
  model_ = nullptr;
  texture_ = nullptr;
  return 1;
}

uint32_t DwrModelTextureNode::Draw() {
  if (!model_) return 1;
  // The loops take their part and material counts from the geometry source, while the override
  // itself is set on this model.
  DwrXMeshNode* geometry = model_->GeometrySource();
  auto each = [&](DwrTexture* texture) {
    for (int i = 0; i < geometry->PartCount(); ++i)
      for (size_t j = 0; j < geometry->Part(i)->materialMap.size(); ++j)
        model_->SetPartTexture(i, static_cast<int>(j), texture);
  };
  each(texture_);
  model_->Phase3(0);
  each(nullptr);
  return 1;
}
