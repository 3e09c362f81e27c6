/*
 * Poses scenery models by their motion mode: SetObjSetParams loads the words and the mode, and
 * Move then turns or sways the object from them. The words are state as well as input, since a
 * sway keeps its time and base rotation there, so loading them again restarts it. The rotation is
 * set before the matrices are updated, and the hook runs last, on the finished pose.
 */
#include "prog/object/set/set_obj_unit.h"

#include <cmath>

#include "dwr/files/dwr_stream.h"

#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/world/motion/motion.h"

namespace {

enum : uint32_t {
  kTurnX = 0, kTurnOptions = 4,
  kSwayZ = 0, kSwayTime = 3, kSwayX = 4, kSwayY = 7, kSwayBase = 10,
};

// sin(t x frequency + phase) x amplitude of the wave whose phase, amplitude and frequency start at word n.
float Wave(const SetObjUnit& o, uint32_t n, float t) {
  return std::sin(t * o.Param(n + 2) + o.Param(n)) * o.Param(n + 1);
}

}  // namespace

void SetObjUnit::Move() {
  if (variant == SET_OBJ_TURN) {
    Vec4& turned = (params[kTurnOptions] & SET_OBJ_TURN_PART0) && parts ? parts->rotation : rotation;
    turned.x += Param(kTurnX), turned.y += Param(kTurnX + 1), turned.z += Param(kTurnX + 2);
    turned.w = 1.0f;
  } else if (variant == SET_OBJ_SWAY) {
    if (routine[0] == 0) {
      SetParam(kSwayBase, rotation.x), SetParam(kSwayBase + 1, rotation.y), SetParam(kSwayBase + 2, rotation.z);
      routine[0] = 1;
    }
    // Time goes up before its use: a counter loaded as 0 gives t = 1 at the first step. The angles
    // are rebuilt from the base, so the sway does not drift.
    const float t = Param(kSwayTime) + 1.0f;
    SetParam(kSwayTime, t);
    rotation.x = Wave(*this, kSwayX, t) + Param(kSwayBase);
    rotation.y = Wave(*this, kSwayY, t) + Param(kSwayBase + 1);
    rotation.z = Wave(*this, kSwayZ, t) + Param(kSwayBase + 2);
  }
  if (motion.data) {
    MotUpdate(this);
    ModelVolumeRefresh(this);
  } else {
    Update();
  }
  if (hook) hook(this);
}

void SetObjSetHook(ModelObject* object, SetObjUnit::Hook hook) {
  if (auto* o = ObjAs<SetObjUnit>(object, OBJ_KIND_SET_OBJECT)) o->hook = hook;
}

void SetObjSetParams(ModelObject* object, const uint8_t* words, uint32_t length, int mode) {
  auto* o = ObjAs<SetObjUnit>(object, OBJ_KIND_SET_OBJECT);
  if (!o) return;
  // A length of 10 fills words 0 and 1; word 2 would need 12 bytes and becomes 0.
  for (uint32_t n = 0; n < SET_OBJ_PARAMS; ++n)
    o->params[n] = words && 4ull * (n + 1) <= length ? DwrLoadLE32(words + 4 * n) : 0;
  o->variant = static_cast<uint8_t>(mode);
  if (mode == SET_OBJ_TURN || mode == SET_OBJ_SWAY)
    o->flags |= UNIT_ACTIVE;
  else
    o->flags &= ~UNIT_ACTIVE;
  // The builder's routine bytes are no sway state: a sway takes its base at its own first step.
  if (mode == SET_OBJ_SWAY) o->routine[0] = 0;
}
