// Model volumes: the hit and reach volume every model object carries, with its radius, its inverse
// world transform and its world centre.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct ModelVolume {
  Mtx44 inverse;   // of the volume's world transform, rebuilt by ModelVolumeUpdate
  Vec4 centre;     // model space, before scaling
  Vec4 size;
  void* slots[4];  // zeroed by set and clear
  int32_t index;   // -1 after set
  float radius;
  uint8_t flags;
  uint8_t type;    // bits 0 and 1 select the radius rule
  uint8_t part;    // 0: the model itself, n: part n - 1
  uint8_t spare;
};

// The frame of a model object or of one of its parts, as the volumes read it.
struct ModelFrame {
  Vec4 position;
  Vec4 rotation;  // radians
  Vec4 scale;
  Mtx44 matrix;
};

void ModelVolumeClear(ModelVolume* v);
// Radius by type & 3: 0 size.x + size.y, 2 the length of size.xyz, 1 and 3 size.x. Returns 1.
int ModelVolumeSet(ModelVolume* v, uint8_t type, uint8_t part, const Vec4* centre, const Vec4* size, uint8_t flags);
// Rebuilds the inverse matrix from the model (and the volume's part among the model's parts). A
// volume on a part the model does not have is left unchanged.
void ModelVolumeUpdate(ModelVolume* v, const ModelFrame* model, const ModelFrame* const* parts, uint32_t partCount);
// The world centre (w 1) through the frame of the volume's part, or the model's when the part is 0
// or missing; answers the frame used.
const ModelFrame* ModelVolumeCentreWorld(const ModelVolume* v, const ModelFrame* model,
                                         const ModelFrame* const* parts, uint32_t partCount, Vec4* out);
int ModelVolumeCount(const ModelVolume* v);
