/*
 * Keeps a model's volume: its shape and radius, the inverse of its world transform and its centre
 * in the world. ModelVolumeSet stores the shape but leaves the inverse alone, so ModelVolumeUpdate
 * has to follow before the inverse is used, and again whenever the model moves.
 */
#include "prog/runtime/draw/model_volume.h"

#include <cmath>
#include <cstring>

void ModelVolumeClear(ModelVolume* v) {
  // Saved across the memset, so a cleared volume keeps its last transform.
  const Mtx44 inverse = v->inverse;
  std::memset(static_cast<void*>(v), 0, sizeof *v);
  v->inverse = inverse;
}

int ModelVolumeSet(ModelVolume* v, uint8_t type, uint8_t part, const Vec4* centre, const Vec4* size, uint8_t flags) {
  v->type = type;
  v->part = part;
  v->centre = *centre;
  v->size = *size;
  v->flags = flags;
  v->index = -1;
  for (void*& s : v->slots) s = nullptr;
  // For size 3, 4, 12 the radius is 7 with type 0, 13 with type 2 and 3 otherwise.
  switch (type & 3) {
    case 0: v->radius = size->x + size->y; break;
    case 2: v->radius = std::sqrt(size->x * size->x + size->y * size->y + size->z * size->z); break;
    default: v->radius = size->x; break;
  }
  return 1;
}

void ModelVolumeUpdate(ModelVolume* v, const ModelFrame* model, const ModelFrame* const* parts, uint32_t partCount) {
  Vec4 c{v->centre.x * model->scale.x, v->centre.y * model->scale.y, v->centre.z * model->scale.z, 1.0f};
  Mtx44 r;
  MtxEulerXYZ(&r, &model->rotation);
  MtxApplyVector(&r, &c, &c);
  const Vec4* at = &model->position;
  // A part supplies only the position; scale and rotation still come from the model.
  if (v->part != 0) {
    const uint32_t n = v->part - 1u;
    if (n >= partCount || !parts[n]) return;
    at = &parts[n]->position;
  }
  r.at(3, 0) = c.x + at->x;
  r.at(3, 1) = c.y + at->y;
  r.at(3, 2) = c.z + at->z;
  r.at(3, 3) = 1.0f;
  // The scale went into the centre alone, so r is a pure rotation and translation, as a rigid
  // inverse requires.
  MtxInverseRigid(&r, &v->inverse);
}

const ModelFrame* ModelVolumeCentreWorld(const ModelVolume* v, const ModelFrame* model,
                                         const ModelFrame* const* parts, uint32_t partCount, Vec4* out) {
  const ModelFrame* f = model;
  if (v->part != 0 && v->part - 1u < partCount && parts[v->part - 1u]) f = parts[v->part - 1u];
  Vec4 c;
  MtxApplyVector(&f->matrix, &v->centre, &c);
  *out = Vec4{c.x + f->position.x, c.y + f->position.y, c.z + f->position.z, 1.0f};
  return f;
}

int ModelVolumeCount(const ModelVolume* v) {
  int n = 0;
  for (void* s : v->slots) n += s != nullptr;
  return n;
}
