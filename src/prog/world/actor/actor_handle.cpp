/*
 * Binds a small by-value handle to a pooled character and routes the handle-based accessors
 * through one liveness test before the character is touched. A bind records the unit's pointer and
 * its slot serial; later calls compare that serial with the slot's current one, so a handle goes
 * stale by itself when the slot is reused and nobody has to notify its holder. Setters skip a
 * stale handle silently and getters answer zero or false, so a caller who must tell "not live"
 * from a real zero asks ActorIsLive first. The Unit functions at the end do the plain flag and
 * routine work without that test.
 */
#include "prog/world/actor/actor_handle.h"

#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kFlag2 = UNIT_DATA_BOUND;
constexpr uint32_t kFlag20 = UNIT_ACTIVE;

// A null handle is fine here, since ActorIsLive answers false for it. The pointer is looked up
// afresh in each accessor and should not be kept across frames, because only the handle carries
// the serial that exposes a reused slot.
ModelObject* Live(const ActorHandle* handle) { return ActorGet(handle); }

// Only exactly 1 sets the bits; every other value clears them, so passing 2 or the result of a
// mask test such as 0x20 clears instead of setting.
void SetOrClear(uint32_t* word, uint32_t mask, int on) {
  if (on == 1)
    *word |= mask;
  else
    *word &= ~mask;
}

}  // namespace

void ActorClear(ActorHandle* handle) {
  handle->unit = nullptr;
  handle->setIndex = 0;
  handle->selector = 0;
  handle->valid = 0;
  handle->serial = 0;
}

// Reads the serial through unit at once, so unit must not be null; ActorBindUnit tests that, and
// liveness, before coming here.
void ActorBindDirect(ActorHandle* handle, ModelObject* unit) {
  handle->unit = unit;
  handle->setIndex = ACTOR_SET_DIRECT;
  handle->selector = ACTOR_SELECTOR_DIRECT;
  handle->valid = ACTOR_VALID;
  handle->serial = unit->slotSerial;
}

// The tag is written before the test, so a refused bind still changes it. The earlier binding
// stays in force and may still be live; call ActorClear first if a failure should leave the handle
// empty.
bool ActorBindUnit(ActorHandle* handle, ModelObject* unit, uint8_t tag) {
  handle->tag = tag;
  if (!unit || !UnitIsLive(unit)) return false;
  ActorBindDirect(handle, unit);
  return true;
}

// The order matters: the pointer is followed only after valid and the null test pass. A handle
// bound at serial 7 fails once the slot holds serial 8, even though the new character there is
// itself live.
bool ActorIsLive(const ActorHandle* handle) {
  return handle && handle->valid == ACTOR_VALID && handle->unit && UnitIsLive(handle->unit) &&
         handle->unit->slotSerial == handle->serial;
}

ModelObject* ActorGet(const ActorHandle* handle) { return ActorIsLive(handle) ? handle->unit : nullptr; }

void ActorSetFlag2(const ActorHandle* handle, int on) {
  if (ModelObject* u = Live(handle)) UnitSetFlag2(u, on);
}
bool ActorTestFlag2(const ActorHandle* handle) {
  const ModelObject* u = Live(handle);
  return u && UnitTestFlag2(u);
}
void ActorSetFlag20(const ActorHandle* handle, int on) {
  if (ModelObject* u = Live(handle)) UnitSetFlag20(u, on);
}
bool ActorTestFlag20(const ActorHandle* handle) {
  const ModelObject* u = Live(handle);
  return u && UnitTestFlag20(u);
}
// The mask may cover the bits that liveness itself depends on. Setting 0x200 makes the unit not
// live, so a second call through the same handle can no longer clear it.
void ActorSetFlags(const ActorHandle* handle, uint32_t mask, int on) {
  if (ModelObject* u = Live(handle)) SetOrClear(&u->flags, mask, on);
}
// True when at least one bit of the mask is set, not all of them: flags 0x2 with mask 0x6 answers
// true. A zero mask answers false.
bool ActorTestFlags(const ActorHandle* handle, uint32_t mask) {
  const ModelObject* u = Live(handle);
  return u && (u->flags & mask) != 0;
}
void ActorSetPauseRun(const ActorHandle* handle, uint8_t on) {
  if (ModelObject* u = Live(handle)) u->SetPauseRun(on);
}
bool ActorIsPauseRun(const ActorHandle* handle) {
  const ModelObject* u = Live(handle);
  return u && UnitIsPauseRun(u);
}
void ActorSetRoutine(const ActorHandle* handle, uint8_t main, uint8_t sub, uint8_t step, uint8_t arg) {
  if (ModelObject* u = Live(handle)) UnitSetRoutine(u, main, sub, step, arg);
}
// Compares only the first two of the four routine bytes, so the answer holds through every step
// and arg. False can also mean that the handle is not live.
bool ActorTestRoutine(const ActorHandle* handle, uint8_t main, uint8_t sub) {
  const ModelObject* u = Live(handle);
  return u && u->routine[0] == main && u->routine[1] == sub;
}
uint8_t ActorGetVariant(const ActorHandle* handle) {
  const ModelObject* u = Live(handle);
  return u ? u->variant : 0;
}

void ActorSetPos(const ActorHandle* handle, const Vec4* position) {
  if (ModelObject* u = Live(handle)) ModelSetPos(u, position);
}
void ActorSetRot(const ActorHandle* handle, const Vec4* rotation) {
  if (ModelObject* u = Live(handle)) ModelSetRot(u, rotation);
}
void ActorSetScale(const ActorHandle* handle, const Vec4* scale) {
  if (ModelObject* u = Live(handle)) ModelSetScale(u, scale);
}

namespace {

// A vector of the live unit's frame (position or rotation) into out, or x, y, z = 0 with w kept.
void CopyVector(const ActorHandle* handle, Vec4 FrameObject::*vector, Vec4* out) {
  // A live unit's vector is copied whole, w included, unlike the fallback below.
  if (const ModelObject* u = Live(handle)) {
    *out = u->*vector;
    return;
  }
  // An out that was never initialised keeps an undefined w here, so callers who use w set it
  // beforehand.
  out->x = out->y = out->z = 0.0f;
}
// One component of such a vector, 0.0 when not live.
float Component(const ActorHandle* handle, Vec4 FrameObject::*vector, float Vec4::*component) {
  const ModelObject* u = Live(handle);
  return u ? (u->*vector).*component : 0.0f;
}

}  // namespace

void ActorGetPos(const ActorHandle* handle, Vec4* out) { CopyVector(handle, &FrameObject::position, out); }
float ActorGetX(const ActorHandle* handle) { return Component(handle, &FrameObject::position, &Vec4::x); }
float ActorGetY(const ActorHandle* handle) { return Component(handle, &FrameObject::position, &Vec4::y); }
float ActorGetZ(const ActorHandle* handle) { return Component(handle, &FrameObject::position, &Vec4::z); }
void ActorGetRot(const ActorHandle* handle, Vec4* out) { CopyVector(handle, &FrameObject::rotation, out); }
float ActorGetRotX(const ActorHandle* handle) { return Component(handle, &FrameObject::rotation, &Vec4::x); }
float ActorGetYaw(const ActorHandle* handle) { return Component(handle, &FrameObject::rotation, &Vec4::y); }
float ActorGetRotZ(const ActorHandle* handle) { return Component(handle, &FrameObject::rotation, &Vec4::z); }

void ActorMotSet(const ActorHandle* handle, const MotionData* data, uint32_t blend, int start, uint32_t flags,
                 const MotFrameTable* table) {
  if (ModelObject* u = Live(handle)) ModelMotSet(u, data, blend, start, flags, table);
}
void ActorMotUpdate(const ActorHandle* handle) {
  if (ModelObject* u = Live(handle)) ModelMotUpdate(u);
}
void ActorMotFlag8(const ActorHandle* handle) {
  if (ModelObject* u = Live(handle)) u->motion.playFlags |= MOT_PLAY_FROZEN;
}
void ActorAddData(const ActorHandle* handle, ModelData* node) {
  if (ModelObject* u = Live(handle)) ModelAddData(u, node);
}
void ActorAttachRoot(const ActorHandle* handle, FrameObject* frame, const Vec4* position, const Vec4* rotation) {
  if (ModelObject* u = Live(handle)) ModelAttachRoot(u, frame, position, rotation);
}
// Only the handle is tested; other is passed on as it is, so the caller answers for it.
void ActorSetPartFrame(const ActorHandle* handle, ModelObject* other, int n, const Vec4* position,
                       const Vec4* rotation) {
  if (ModelObject* u = Live(handle)) ModelSetPartFrame(u, other, n, position, rotation);
}
void ActorCallOp1(const ActorHandle* handle) {
  if (ModelObject* u = Live(handle)) u->Reserved1(0);
}
void ActorCallOp2(const ActorHandle* handle) {
  if (ModelObject* u = Live(handle)) u->Reserved2(0);
}
void ActorCalcMatrix(const ActorHandle* handle) {
  if (ModelObject* u = Live(handle)) u->CalcMatrix();
}

void UnitSetFlag2(BaseObject* unit, int on) { SetOrClear(&unit->flags, kFlag2, on); }
void UnitSetFlag20(BaseObject* unit, int on) { SetOrClear(&unit->flags, kFlag20, on); }
bool UnitIsPauseRun(const BaseObject* unit) { return (unit->flags & UNIT_PAUSE_RUNNER) != 0; }
bool UnitTestFlag2(const BaseObject* unit) { return (unit->flags & kFlag2) != 0; }
bool UnitTestFlag20(const BaseObject* unit) { return (unit->flags & kFlag20) != 0; }
// All four bytes are replaced together, so entering a routine also restarts its step and arg; a
// caller who wants to keep either must pass its current value.
void UnitSetRoutine(ModelObject* unit, uint8_t main, uint8_t sub, uint8_t step, uint8_t arg) {
  unit->routine[0] = main;
  unit->routine[1] = sub;
  unit->routine[2] = step;
  unit->routine[3] = arg;
}
