/*
 * Reads the player unit's pose for the camera and carries points and directions between world
 * space and the frame of a matrix. The part helpers build on each other: the head midpoint
 * averages two part positions, and a part position is the translation row of that part's matrix.
 * Results are returned by value, so they show the pose at the moment of the call.
 */
#include "prog/world/camera/cam_player.h"

#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

Mtx44 Identity() {
  Mtx44 m;
  MtxUnit(&m);
  return m;
}

}  // namespace

ModelObject* CamPlayer() { return g_PlayerUnit; }

Vec4 CamPlayerPosition() {
  const ModelObject* p = g_PlayerUnit;
  return p ? Vec4{p->position.x, p->position.y, p->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

float CamPlayerYaw() { return g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f; }

Mtx44 CamPlayerMatrix() { return g_PlayerUnit ? g_PlayerUnit->world : Identity(); }

Mtx44 CamPartMatrix(const ModelObject* unit, int n) {
  if (!unit) return Identity();
  const FrameObject* part = ModelGetJoint(const_cast<ModelObject*>(unit), n);
  return part ? part->world : unit->world;
}

Vec4 CamPartPosition(const ModelObject* unit, int n) {
  const Mtx44 m = CamPartMatrix(unit, n);
  return Vec4{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f};
}

// Without a player both parts read as the origin, so the result is the origin too, still with w
// 0.5.
Vec4 CamPlayerHead() {
  const Vec4 a = CamPartPosition(g_PlayerUnit, 32), b = CamPartPosition(g_PlayerUnit, 33);
  return Vec4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0.5f};
}

Vec4 CamToWorld(const Mtx44& m, const Vec4& local) {
  Vec4 out;
  MtxApplyPoint(&m, &local, &out);
  out.w = 1.0f;
  return out;
}

Vec4 CamToLocal(const Mtx44& m, const Vec4& world) {
  Mtx44 inverse;
  // The inverse is worked out anew on each call, so converting several points through one matrix
  // repeats that cost.
  MtxInverseAffine(&m, &inverse);
  return CamToWorld(inverse, world);
}

Vec4 CamDirToWorld(const Mtx44& m, const Vec4& local) {
  Vec4 out;
  MtxApplyVector(&m, &local, &out);
  return out;
}

Vec4 CamDirToLocal(const Mtx44& m, const Vec4& world) {
  Mtx44 inverse;
  MtxInverseAffine(&m, &inverse);
  return CamDirToWorld(inverse, world);
}
