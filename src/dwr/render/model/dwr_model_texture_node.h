// The node that draws a model with one texture forced onto every material of its parts (the model
// draw glue's texture swap): the override is set, the model drawn, and the override cleared again.
#pragma once

#include "dwr/render/dwr_node.h"

class DwrModel;
class DwrTexture;

class DwrModelTextureNode : public DwrNode {
 public:
  // Both pointers null.
  uint32_t Phase0(uint32_t) override { return Reset(); }
  uint32_t Phase1(uint32_t argument) override { return Phase0(argument); }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }
  virtual ~DwrModelTextureNode() = default;

  uint32_t Reset();
  // 1; without a model nothing is touched.
  uint32_t Draw();
  // Neither is owned.
  void Set(DwrModel* model, DwrTexture* texture) { model_ = model, texture_ = texture; }
  DwrModel* Model() const { return model_; }
  DwrTexture* Texture() const { return texture_; }

 private:
  DwrModel* model_ = nullptr;
  DwrTexture* texture_ = nullptr;
};
