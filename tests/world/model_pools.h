// A fixture that sizes the room's model pools and binds models from built blocks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace worldtest {

class ModelPools : public ::testing::Test {
 protected:
  void SetUp() override { SizePools(64, 16); }
  void SizePools(uint32_t parts, uint32_t data) {
    ModelPoolsSelect(0);
    g_PartPools[0].Init(parts);
    g_DataPools[0].Init(data);
  }
  // Binds a block kept alive by the fixture.
  ModelData* Bind(ModelObject* model, const std::vector<Joint>& joints, const ModelOptions& o = {}) {
    blocks_.push_back(ModelBin(joints, o));
    packs_.push_back(TexturePack());
    auto& b = blocks_.back();
    auto& t = packs_.back();
    return ModelSetData(model, b.data(), static_cast<uint32_t>(b.size()), t.data(), static_cast<uint32_t>(t.size()));
  }
  std::vector<std::vector<uint8_t>> blocks_;
  std::vector<std::vector<uint8_t>> packs_;
};

// Three joints in a chain: (0, 10, 0) under the model, (0, 20, 0) under it, (5, 0, 0) under that.
inline std::vector<Joint> ThreeJoints() { return {{255, 0, 10, 0}, {0, 0, 20, 0}, {1, 5, 0, 0}}; }

}  // namespace worldtest
