// ModelJointAt: a model's part n, inline for the loops that look up a joint of every unit of a pool
// (the push-apart); ModelGetJoint is the same lookup out of line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prog/world/objects/model_object.h"

// Part n, or null (n < 0, no parts, or n past the part count).
inline ModelPart* ModelJointAt(ModelObject* model, int n) {
  if (n < 0 || !model->parts || n >= model->partCount) return nullptr;
  if (model->flags & UNIT_PARTS_IN_ARRAY)
    return reinterpret_cast<ModelPart*>(reinterpret_cast<uint8_t*>(model->parts) +
                                        static_cast<std::size_t>(n) * g_PartPools[0].UnitSize());
  return ModelPartAdvance(model->parts, n);
}
