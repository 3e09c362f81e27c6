/*
 * Binds a motion block to a prop and plays it once on request: the start call sets it as the
 * current motion, and Move advances it until the end status, then goes back to the plain update.
 */
#include "prog/object/rides/obj_motion_prop.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {
constexpr const char* kModel = "XFile\\Obj\\obm\\obm5400.pmd";
}  // namespace

void ObjMotionProp::Move() {
  if (motion.data) {
    // Dropping the data pointer ends the play, and the next frame takes the other branch.
    if (MotUpdate(this) & MOT_STATUS_AT_END) motion.data = nullptr;
  } else {
    Update();
  }
}

ObjMotionProp* ObjMotionPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* p = ObjMakeAs<ObjMotionProp>(data, position, rotation);
  if (!p) return nullptr;
  ModelPmdAttach(kModel, p, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(p, 1, 5000.0f, 5000.0f, 5000.0f, OBJ_VOLUME_16);
  ObjBoxBody(p);
  ObjSetRoutine(p, 0, 0);
  p->MatrixUpdate();
  return p;
}

void ObjMotionPropSetMotion(ModelObject* o, const ObjBlock& motion) {
  if (ObjMotionProp* p = ObjAs<ObjMotionProp>(o)) ObjBindMotion(&p->stored, motion, "motion prop motion");
}

void ObjMotionPropStart(ModelObject* o) {
  // With no motion bound yet, a start does nothing.
  ObjMotionProp* p = ObjAs<ObjMotionProp>(o);
  if (p && p->stored.base) MotSet(p, &p->motion, &p->stored, nullptr, 0, 0, 0);
}
