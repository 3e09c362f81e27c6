/*
 * Supplies what enemy types share: package access, motions, routine bytes, hits, sounds, effects,
 * cameras and movement tests. A slot number is looked up in the package and then bound into a
 * record on the unit; a failure is marked in the unit's `reported` bits, and the type carries on
 * without that piece. EmTypePlay starts a motion and EmTypeStep advances it, and a motion that
 * could not be bound counts as ended, so a state waiting for its end still moves on.
 * EmSetMoveState clears the step byte, which lets EmEnterStep answer true once in the new state.
 */
#include "prog/em/em_frame.h"

#include <cmath>
#include <cstdio>

#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/maths/random.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint16_t { kRoomNoCreationFlags = 0x119 };
enum : uint16_t { kFirstModuleNumber = 10526 };

// A slot already reported (absent or refused) is not read again, so that it stays one line.
bool Known(const EmType* u, uint32_t slot) {
  // One bit per slot: slot 40 is bit 8 of word 1. A slot past the bitmap is never known, so the
  // bound also protects the array.
  return slot < 32 * EM_TYPE_REPORT_WORDS && (u->reported[slot / 32] & (1u << (slot % 32))) != 0;
}
// Marks the slot; whether it was marked before.
bool Reported(EmType* u, uint32_t slot) {
  const bool was = Known(u, slot);
  if (slot < 32 * EM_TYPE_REPORT_WORDS) u->reported[slot / 32] |= 1u << (slot % 32);
  return was;
}

// Binds slot `motion` (and `keys`) into the next entry of a ring; false with nothing bound when the
// motion is missing or refused (one line: the accessor's for a refused block, else ours).
bool Bind(EmType* u, MotionData* motions, MotFrameTable* keys, uint8_t* next, uint32_t motion, uint32_t keySlot,
          const MotionData** outMotion, const MotFrameTable** outKeys) {
  if (Known(u, motion)) return false;
  // Successive binds write different entries, so a new motion does not overwrite the record handed
  // out just before it. The index moves on even when the checks below fail.
  const uint8_t at = *next;
  *next = static_cast<uint8_t>((at + 1) % EM_TYPE_RING);
  if (!EmPackSlot(u, motion)) {
    EmTypeReport(u, motion, "(a motion) is absent: it counts as ended at once");
    return false;
  }
  if (!EmPackMotion(u, EmPackSlotOffset(motion), &motions[at])) {
    // Marked without printing, because the accessor has already given its line for a refused
    // block.
    Reported(u, motion);
    return false;
  }
  *outMotion = &motions[at];
  *outKeys = nullptr;
  // From here on the result is true whatever becomes of the keys: a motion can play without its
  // table, and *outKeys simply stays null.
  if (keySlot == EM_NO_KEYS || Known(u, keySlot)) return true;
  if (!EmPackSlot(u, keySlot))
    EmTypeReport(u, keySlot, "(a key table) is absent: the motion plays without one");
  else if (EmPackKeys(u, EmPackSlotOffset(keySlot), &keys[at]))
    *outKeys = &keys[at];
  else
    Reported(u, keySlot);
  return true;
}

}  // namespace

// The room matters for type 0x21 alone, which gets no flags in room 0x119; a type not listed gets
// 0.
uint8_t EmTypeCreationFlags(uint8_t type, uint16_t room) {
  switch (type) {
    case 0x21: return room == kRoomNoCreationFlags ? 0 : EM_CREATE_CULL | EM_CREATE_UNIFORM;
    case 0x23: case 0x26: case 0x27: case 0x28: case 0x29: return EM_CREATE_CULL | EM_CREATE_UNIFORM;
    case 0x24: return EM_CREATE_CULL;
    case 0x2C: case 0x2D: return EM_CREATE_RELINK;
    case 0x4E: return EM_CREATE_UNIFORM;
    default: return 0;
  }
}

uint16_t EmTypeModuleNumber(uint8_t type) {
  if (type < EM_TYPE_FIRST || type > EM_TYPE_LAST) return 0;
  // Numbers go up by 4 per type: two types after EM_TYPE_FIRST gives 10526 + 8 = 10534. A type
  // outside the range gets 0.
  return static_cast<uint16_t>(kFirstModuleNumber + 4 * (type - EM_TYPE_FIRST));
}

// Type 0x21 (33) gives bank 25. EmTypeRegisterEffects uses this when it is passed a negative bank.
int EmTypeBank(uint8_t type) { return type - 8; }

void EmTypeApplyCreationFlags(EmType* u, uint8_t type) {
  const uint8_t flags = EmTypeCreationFlags(type, g_SystemWork->game.currentRoom);
  if (flags & EM_CREATE_CULL) u->motion.stateFlags |= MOT_STATE_VIEW_CULL | MOT_STATE_DISTANCE_TEST;
  if (flags & EM_CREATE_UNIFORM) u->plainLink = 1;
  if (flags & EM_CREATE_RELINK) u->motion.stateFlags |= MOT_STATE_RELINK;
}

// Stands in for the two module entries that have nothing to do, next to the real prolog.
int EmTypeEmptyEntry(int, ModuleRecord*) { return 1; }

void EmTypeModuleRegister(const char* file, int (*prolog)(int, ModuleRecord*)) {
  ModuleRegister(file, ModuleEntries{prolog, EmTypeEmptyEntry, EmTypeEmptyEntry});
}

// ---- The package ---------------------------------------------------------------------------------------

const char* EmTypeFileName(const EmType* u) { return EmPackFileName(u); }

void EmTypeReport(EmType* u, uint32_t slot, const char* what) {
  // The mark is set by the test itself, so a second report of the same slot ends here whatever its
  // text says.
  if (Reported(u, slot)) return;
  char text[128];
  std::snprintf(text, sizeof text, "slot %u %s", slot, what);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
}

// The checks run in order, and ModelSetData is reached only with both blocks present. On false the
// unit has already been sent to its remove routine, so the caller must stop setting it up.
bool EmTypeSetBody(EmType* u, uint32_t modelSlot, uint32_t textureSlot, const char* drawModel) {
  const EmBlock model = EmPackSlot(u, modelSlot), texture = EmPackSlot(u, textureSlot);
  const char* fault = nullptr;
  // Holds the slot to blame; it changes to the texture's only when the model is there and the
  // textures are not.
  uint32_t slot = modelSlot;
  if (!model) fault = "(the model) is absent: the unit is not built";
  else if (!texture) slot = textureSlot, fault = "(the textures) is absent: the unit is not built";
  else if (!ModelSetData(u, model.data, model.length, texture.data, texture.length))
    fault = "(the model) is refused: the unit is not built";
  if (fault) {
    EmTypeReport(u, slot, fault);
    u->routine[0] = EM_ROUTINE_REMOVE;
    return false;
  }
  if (drawModel) ModelPmdAttach(drawModel, u, nullptr, MODEL_PMD_CLASS_ROOM);
  return true;
}

ModelData* EmTypeAddModel(EmType* u, uint32_t modelSlot, uint32_t textureSlot, const char* drawModel) {
  const EmBlock model = EmPackSlot(u, modelSlot), texture = EmPackSlot(u, textureSlot);
  if (!model || !texture) {
    // With both blocks absent the model's slot is the one named.
    EmTypeReport(u, model ? textureSlot : modelSlot, "(a second model) is absent: the body goes without it");
    return nullptr;
  }
  ModelData* d = ModelDataCreate(g_DataPool, model.data, model.length, texture.data, texture.length);
  // No node from the pool gives null without a line; the unit then keeps just the models it had.
  if (d) {
    ModelAddData(u, d);
    // The new node is passed along, so the draw model goes with this second model; EmTypeSetBody
    // passes null there.
    ModelPmdAttach(drawModel, u, d, MODEL_PMD_CLASS_ROOM);
  }
  return d;
}

// Null has two causes: an absent slot, which is reported with the caller's text, and no object
// from the port, which is silent.
ModelObject* EmTypeJointModel(EmType* u, uint32_t modelSlot, uint32_t textureSlot, int joint, float scale,
                              const char* what) {
  const EmBlock model = EmPackSlot(u, modelSlot), texture = EmPackSlot(u, textureSlot);
  if (!model || !texture) {
    EmTypeReport(u, model ? textureSlot : modelSlot, what);
    return nullptr;
  }
  EmObjectPort& objects = EmObjectPortGet();
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  ModelObject* o = objects.ObjCreateModel(model, texture, &zero, &zero);
  if (!o) return nullptr;
  o->scale = Vec4{scale, scale, scale, 1.0f};
  o->volume.flags = 0x80;
  objects.ObjSetOwner(o, u, joint);
  // The collision body is switched off, so the piece on the joint takes no part in body collision
  // of its own.
  HitBodySwitch(&o->body, false);
  return o;
}

void EmTypeShowModel(ModelObject* o, bool shown) {
  // Accepts the null that EmTypeJointModel may return, so callers need no test. The drawn flag and
  // modelKind are changed together and should stay in step.
  if (!o) return;
  if (shown) o->flags |= EM_OBJ_DRAWN, o->modelKind = 0;
  else o->flags &= ~EM_OBJ_DRAWN, o->modelKind = 1;
}

Vec4 EmTypeJoint(ModelObject* u, int joint) {
  const ModelPart* p = ModelGetJoint(u, joint);
  return p ? p->jointWorld : u->position;
}

Vec4 EmTypeJointPoint(ModelObject* u, int joint, float x, float y, float z) {
  const ModelPart* p = ModelGetJoint(u, joint);
  // Without the joint the same offsets are taken in the unit's own frame.
  if (!p) return EmFramePoint(u, x, y, z);
  const Vec4 local{x, y, z, 1.0f};
  Vec4 out{};
  MtxApplyPoint(&p->world, &local, &out);
  out.w = 1.0f;
  return out;
}

// Lends the holder's data block to p. A null holder ends the loan through EmTypeRoutineRelease,
// and the null result tells the caller that it is over.
EnemyBase* EmTypeLendPackage(EnemyBase* p, EnemyBase* holder) {
  if (!holder) {
    EmTypeRoutineRelease(p);
    return nullptr;
  }
  p->dataBlock = holder->dataBlock;
  return holder;
}

void EmTypeRoutineEnd(EnemyBase* p) { p->dataBlock = p->ownDataBlock; }

// Beyond giving p its own data block back, this clears the player's external routine and sets the
// hit timer with 30; EmTypeRoutineEnd restores the block alone.
void EmTypeRoutineRelease(EnemyBase* p) {
  EmPlayerPortGet().PlClearExtRoutine();
  EmHitSetTimer(&p->hitRecord, 0, 30);
  EmTypeRoutineEnd(p);
}

// The window is open and 0.3 wide on each side: for f = 10 a position of 9.8 passes and 10.5 does
// not. A motion that advances by more than 0.6 a step can jump over it.
bool EmTypeModelAt(const ModelObject* m, float f) {
  return m->motion.data && m->motion.position > f - 0.3f && m->motion.position < f + 0.3f;
}

void EmTypeReportState(EmType* u, size_t entries) {
  // One line per unit, whichever sub-state is at fault, so a unit stuck in a bad state does not
  // print every frame.
  if (u->stateReported) return;
  u->stateReported = 1;
  char text[160];
  std::snprintf(text, sizeof text,
                "type 0x%02x of set %u: routine bytes %u %u %u %u: sub-state %u is past its table (%zu entries): "
                "nothing runs",
                u->id, u->setNumber, u->routine[0], u->routine[1], u->routine[2], u->routine[3], u->routine[1],
                entries);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
}

// Keeps no mark, so every call prints; it suits a single call when the unit is set up.
void EmTypeReportKind(EmType* u, uint8_t last) {
  char text[128];
  std::snprintf(text, sizeof text, "placement kind %u of set %u is past the type's kinds (0 to %u): the default start",
                u->startKind, u->setNumber, last);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
}

void EmTypeRegisterEffects(EmType* u, uint32_t slot, int bank) {
  const EmBlock block = EmPackSlot(u, slot);
  if (!block) return EmTypeReport(u, slot, "(the effect data) is absent: the type shows no effects of its bank");
  EmEffectDataRegister(block, bank < 0 ? EmTypeBank(u->id) : bank);
}

void EmTypePlay(EmType* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  const MotionData* data = nullptr;
  const MotFrameTable* table = nullptr;
  if (!Bind(u, u->ownMotions, u->ownKeys, &u->ownNext, motion, keys, &data, &table)) {
    // The motion already in place is not touched, but this flag makes EmTypeStep report the end,
    // EmTypeEvents 0 and EmTypeFrame -1 until another play succeeds.
    u->ownMissing = 1;
    return;
  }
  u->ownMissing = 0;
  u->ownSlot = motion;
  MotSet(u, &u->motion, data, table, blend, flags, start);
}

void EmTypePlayData(EmType* u, const MotionData* motion, uint32_t blend, uint32_t flags, int start) {
  // Clears the mark of an earlier failed play, or the step would go on reporting the end instead
  // of running this motion.
  u->ownMissing = 0;
  MotSet(u, &u->motion, motion, nullptr, blend, flags, start);
}

// Uses a ring and a missing flag apart from the unit's own, so a failure here does not end the
// body's motion. That one flag covers every other model the unit plays on.
void EmTypePlayOn(EmType* u, ModelObject* model, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags,
                  int start) {
  if (!model) return;
  const MotionData* data = nullptr;
  const MotFrameTable* table = nullptr;
  if (!Bind(u, u->otherMotions, u->otherKeys, &u->otherNext, motion, keys, &data, &table)) {
    u->otherMissing = 1;
    return;
  }
  u->otherMissing = 0;
  MotSet(model, &model->motion, data, table, blend, flags, start);
}

uint16_t EmTypeStep(EmType* u) {
  if (u->ownMissing) return MOT_STATUS_AT_END;
  return MotUpdate(u);
}

namespace {
bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

// Meant for after a step has moved the unit: a place or rotation with a NaN or an infinity would
// otherwise spread into the matrices.
void EmTypeKeepFinite(EmType* u) {
  if (Finite(u->position) && Finite(u->rotation)) return;
  EmTypeReport(u, u->ownSlot, "(a motion) moves the unit to no finite place: it stays where it was");
  // The last place is used only if it is finite itself, else the origin.
  u->position = Finite(u->prevPosition) ? u->prevPosition : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  if (!Finite(u->rotation)) u->rotation = Vec4{};
  // The unit's matrix is rebuilt before the parts are linked, since they would otherwise follow
  // the bad one.
  u->CalcMatrix();
  ModelLinkPartMatrices(u);
}

uint16_t EmTypeStepOn(EmType* u, ModelObject* model) {
  if (!model || u->otherMissing) return MOT_STATUS_AT_END;
  return MotUpdate(model);
}

EmBlock EmTypePlayerSlot(EmType* u, uint32_t slot, const char* without) {
  const EmBlock b = EmPlayerPortGet().PlPackageSlot(slot);
  const uint64_t bit = uint64_t{1} << (slot % 64);
  // These marks are kept apart from `reported`, whose slot numbers belong to the unit's own
  // package and not the player's.
  if (!b && !(u->playerSlotsReported & bit)) {
    u->playerSlotsReported |= bit;
    char text[128];
    std::snprintf(text, sizeof text, "the player's package has no slot %u: %s", static_cast<unsigned>(slot), without);
    ReadErrorPrint("enemy", EmTypeFileName(u), text);
  }
  return b;
}

namespace {
// A slot bound into a record by the package's binder; null, with one line naming what is left out, for
// an absent or a refused slot.
template <class R>
const R* BindInto(EmType* u, uint32_t slot, R* into, bool (*bind)(const EnemyBase*, uint32_t, R*), const char* what) {
  *into = R{};
  // The record has been cleared by now, so on every null return it is empty rather than left with
  // old data.
  if (Known(u, slot)) return nullptr;
  if (!EmPackSlot(u, slot)) {
    EmTypeReport(u, slot, what);
    return nullptr;
  }
  if (bind(u, EmPackSlotOffset(slot), into)) return into;
  Reported(u, slot);
  return nullptr;
}
}  // namespace

const MotionData* EmTypeBindMotion(EmType* u, uint32_t slot, MotionData* into) {
  return BindInto(u, slot, into, EmPackMotion, "(a motion) is absent: it is left out");
}

const MotFrameTable* EmTypeBindKeys(EmType* u, uint32_t slot, MotFrameTable* into) {
  return BindInto(u, slot, into, EmPackKeys, "(a key table) is absent: the motion plays without one");
}

void EmTypeLayerStart(EmType* u, MotWork* layer, MotionData* data, uint32_t slot, uint32_t flags, int start) {
  layer->stateFlags |= MOT_STATE_LAYER;
  // A slot that cannot be bound passes null data to MotSet; EmTypeLayerRun treats a layer without
  // data as ended.
  MotSet(u, layer, EmTypeBindMotion(u, slot, data), nullptr, 0, flags, start);
}

uint16_t EmTypeLayerRun(EmType* u, MotWork* layer) {
  if (!layer->data) return MOT_STATUS_AT_END;
  // The pose has to be saved before the layer is applied, because the loop below compares against
  // it to find the parts the layer moved.
  ModelSavePose(u);
  MotApplyPose(u, layer);
  // Advancing comes after applying, so the pose shown belongs to the frame before this step.
  const uint16_t status = MotAdvanceFrame(layer);
  for (ModelPart* p = u->parts; p; p = p->nextPart) {
    // Masked parts are skipped, and only those whose position, rotation or scale changed get a new
    // matrix.
    if (p->partFlags & PART_NO_BLEND_MASK) continue;
    const bool moved = p->position.x != p->savedPosition.x || p->position.y != p->savedPosition.y ||
                       p->position.z != p->savedPosition.z || p->rotation.x != p->savedRotation.x ||
                       p->rotation.y != p->savedRotation.y || p->rotation.z != p->savedRotation.z ||
                       p->scale.x != p->savedScale.x || p->scale.y != p->savedScale.y ||
                       p->scale.z != p->savedScale.z;
    if (moved) p->CalcMatrix();
  }
  return status;
}

uint8_t EmTypeEvents(const EmType* u) { return u->ownMissing || !u->motion.data ? 0 : u->motion.current.events; }

float EmTypeFrame(const EmType* u) { return u->ownMissing || !u->motion.data ? -1.0f : u->motion.position; }

// Both ends are excluded: 10 and 12 pass for 11 but not for 10 or 12. The -1 of a missing motion
// fails whenever a is -1 or more.
bool EmTypeFrameWithin(const EmType* u, float a, float b) {
  const float f = EmTypeFrame(u);
  return f > a && f < b;
}

// ---- Routines -----------------------------------------------------------------------------------------

void EmSetRoutine(EnemyBase* u, uint8_t main, uint8_t sub, uint8_t step, uint8_t subStep) {
  u->routine[0] = main, u->routine[1] = sub, u->routine[2] = step, u->routine[3] = subStep;
}

// The step is set to 0 here, which is what makes EmEnterStep fire in the new state.
void EmSetMoveState(EnemyBase* u, uint8_t sub, uint8_t subStep) { EmSetRoutine(u, EM_ROUTINE_NORMAL, sub, 0, subStep); }

// True on the first call after the step was zeroed, and then false, since the step becomes 1. A
// state puts its one-time start behind this.
bool EmEnterStep(EnemyBase* u) {
  if (u->routine[2] != 0) return false;
  u->routine[2] = 1;
  return true;
}

// ---- Damage and death --------------------------------------------------------------------------------

namespace {
Vec4 g_alertPoint{};
}  // namespace

// The flag and the point are set together. The point is not cleared afterwards, so ask
// EmTypeAlertRaised before relying on it.
void EmTypeAlertRaise(const Vec4& point) {
  StatFlagSet(EM_STAT_ENEMY_ALERT);
  g_alertPoint = point;
}
bool EmTypeAlertRaised() { return StatFlagTest(EM_STAT_ENEMY_ALERT) != 0; }
const Vec4& EmTypeAlertPoint() { return g_alertPoint; }

bool EmTypeAlertAt(const Vec4& point) {
  // Without a pool there is nothing to search. Of the results found, 1, 4, 5 and 7 count and the
  // rest are ignored.
  if (!g_AlertEventPool.entries) return false;
  switch (AlertEventFind(&g_AlertEventPool, point, nullptr)) {
    case 1: case 4: case 5: case 7: return true;
    default: return false;
  }
}

bool EmTypeAlertKills(const EnemyBase* u) { return EmTypeAlertAt(u->position); }

// Taking a hit uses it up: the pending bit is cleared, so a second call is false until another hit
// sets it.
bool EmTypeTakeHit(EnemyBase* u) {
  if (!(u->hitRecord.state & EM_HIT_PENDING)) return false;
  u->hitRecord.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
  return true;
}

bool EmTypeTakeHarmfulHit(EnemyBase* u) {
  if (!EmTypeTakeHit(u)) return false;
  const uint8_t kind = u->hitRecord.kind;
  // Kinds 25, 31 and 32 are used up without harm: the pending bit is already gone, the timer is
  // set to 0 and the caller sees no hit.
  if (kind == 25 || kind == 31 || kind == 32) {
    u->hitRecord.timer = 0;
    return false;
  }
  // Kind 16 sets the timer to 17, every other harmful kind to 1.
  u->hitRecord.timer = kind == 16 ? 17 : 1;
  return true;
}

// The recorded source is returned only if it is found in this unit's own chain of shapes, so a
// pointer to something else gives null and is never read through.
const HitShape* EmTypeHitShape(const EnemyBase* u) {
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == u->hitRecord.source) return s;
  return nullptr;
}

bool EmTypeHitNear(const EnemyBase* u) {
  const HitShape* shape = EmTypeHitShape(u);
  // A hit with no shape of the unit counts as not near.
  return shape && shape->lastDistance[0] < static_cast<float>(EM_TYPE_NEAR_SHOT2);
}

void EmTypeRecordKill(EnemyBase* u) {
  EmRecordKill(u);
  EmUpdateDropItem(u);
}

void EmTypeCollision(EnemyBase* u, bool on) { HitBodySwitch(&u->body, on); }

void EmTypeLeaveInert(EnemyBase* u) {
  u->flags &= ~EM_OBJ_DRAWN;
  u->flags |= EM_OBJ_INERT;
}

void EmTypeFade(EnemyBase* u, int32_t* counter) {
  // The counter is a delay: the fade starts on the call after it reaches 0.
  if (*counter > 0) {
    --*counter;
    return;
  }
  if (!(u->flags & EM_OBJ_DRAWN)) return;
  // From 1.0 the fade takes about 50 calls. Once the value falls below 0 it is held at 0 and the
  // drawn flag goes, which makes later calls return early.
  u->factors[1] -= 0.02f;
  if (u->factors[1] >= 0.0f) return;
  u->factors[1] = 0.0f;
  u->flags &= ~EM_OBJ_DRAWN;
}

void EmTypeDarken(EnemyBase* u) {
  for (ModelData* node = u->dataList; node; node = node->nextNode) {
    // The test stops the byte from wrapping below 0, so it never gets to black: 255 ends at 31
    // after seven calls, and 128 ends at 32. Green and blue copy red, which turns a tinted model
    // grey.
    if (node->colour[0] > 32) node->colour[0] = static_cast<uint8_t>(node->colour[0] - 32);
    node->colour[1] = node->colour[2] = node->colour[0];
  }
}

void EmTypeSetColours(EnemyBase* u, uint8_t value) {
  for (ModelData* node = u->dataList; node; node = node->nextNode)
    node->colour[0] = node->colour[1] = node->colour[2] = value;
}

void EmTypeSquashJoints(EnemyBase* u, float squash) {
  const Vec4 scale{1.0f, squash, 1.0f, 1.0f};
  // The scale goes into the world matrices and not the joints' own values, so it lasts until they
  // are next rebuilt. Two calls without a rebuild add up: 0.5 twice gives 0.25.
  for (ModelPart* p = u->parts; p; p = p->nextPart) MtxMulScale(&p->world, &scale);
}

// Gives 0 to 255, the low byte of the generator's value.
uint32_t EmTypeRand() { return MathRand() & 0xFFu; }
EnemyBase* EmTypePlayer() { return static_cast<EnemyBase*>(g_PlayerUnit); }

// ---- Presentation -------------------------------------------------------------------------------------

uint32_t EmTypeSound(EnemyBase* u, int index, const Vec4* at) {
  return SndSeRequest(EM_TYPE_SOUND_CATEGORY, index, at ? &at->x : &u->position.x, u->id, 0, &u->flags);
}

// The unit's id is passed only for the types' own sound category; other categories get 0.
uint32_t EmTypeSoundOf(EnemyBase* u, int category, int index, const Vec4* at) {
  return SndSeRequest(category, index, at ? &at->x : &u->position.x, category == EM_TYPE_SOUND_CATEGORY ? u->id : 0, 0,
                      &u->flags);
}

// Zeroing the handle makes a repeated stop harmless and keeps it from reaching a sound that is no
// longer the caller's.
void EmTypeSoundStop(uint32_t* handle) {
  if (*handle) SndSeStop(*handle);
  *handle = 0;
}

// Names the unit and no place, while EmTypeEffectAt names a place and no unit to start from. Both
// pass the unit as the last argument.
void EmTypeEffect(EnemyBase* u, int bank, int number, uint32_t effectId, uint32_t group) {
  EmEffectSpawn(u, -1, nullptr, nullptr, bank, number, effectId, group, u);
}

void EmTypeEffectAt(EnemyBase* u, int bank, int number, const Vec4& at, const Vec4* rotation) {
  EmEffectSpawn(nullptr, -1, &at, rotation ? rotation : &u->rotation, bank, number, 0, 0, u);
}

void EmTypeVibrate(int pattern) {
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, static_cast<uint32_t>(pattern), 1);
}

namespace {

enum : uint32_t { kCameraLineMask = 0x8000 };

// Up (0, -1, 0), the eye-to-target distance, the view matrix, and the record as the current camera.
void ShowCamera(CamBlock* c) {
  // Eye and target must be final before this is called, because the distance and the view matrix
  // are worked out from them.
  c->up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c->distance = VecDistance(&c->eye, &c->target);
  CamCalcViewMatrix(c);
  CamSetOverride(c);
}

}  // namespace

void EmTypeCameraDodge(CamBlock* record, HitSystem* system) {
  const EnemyBase* p = EmTypePlayer();
  if (!p || !record) return;
  CamBlock& c = *record;
  // The game's camera is copied whole, so fields not set here keep its values.
  c = g_SystemWork->camera;
  // Both points are in the player's frame, so the view turns with him.
  const Vec4 eyeAt{-376.0f, 575.0f, -1831.0f, 1.0f}, lookAt{-244.0f, 809.0f, 52.6f, 1.0f};
  MtxApplyPoint(&p->world, &eyeAt, &c.eye);
  MtxApplyPoint(&p->world, &lookAt, &c.target);
  c.eye.w = c.target.w = 1.0f;
  Vec4 hit{};
  // The line runs from the target out to the eye, so the hit is measured from the target.
  if (HitCheckLine(system, &c.target, &c.eye, &hit, nullptr, 0, kCameraLineMask)) {
    const Vec4 d{hit.x - c.target.x, hit.y - c.target.y, hit.z - c.target.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The eye is pulled 250 short of the obstacle: a hit at 1000 keeps 0.75 of the way, which is
    // 750. The test also avoids dividing by a length of 0.
    const float keep = length > 250.0f ? (length - 250.0f) / length : 0.0f;
    c.eye = Vec4{c.target.x + d.x * keep, c.target.y + d.y * keep, c.target.z + d.z * keep, 1.0f};
  }
  ShowCamera(&c);
}

void EmTypeCameraFollow(CamBlock* record) {
  EnemyBase* p = EmTypePlayer();
  if (!p || !record) return;
  CamBlock& c = *record;
  const CamBlock game = g_SystemWork->camera;
  c = game;
  const Vec4 above{0.0f, 3000.0f, -3000.0f, 1.0f};
  Vec4 eye{};
  MtxApplyPoint(&p->world, &above, &eye);
  const ModelPart* root = ModelGetJoint(p, 0);
  const Vec4 look = root ? root->jointWorld : p->position;
  // Each call blends from the game's camera as it now stands, not from the record's last values;
  // the target follows with a larger share (0.3) than the eye (0.1).
  VecLerp(&game.eye, &eye, &c.eye, 0.1f);
  VecLerp(&game.target, &look, &c.target, 0.3f);
  ShowCamera(&c);
}

uint32_t EmTypeHeadPartSlot() {
  const SystemWorkGame& g = g_SystemWork->game;
  // Kind 2 gives 12 whatever the costume; costume 2 gives 136 for kind 0 only; all else gives 6.
  return g.playerKind == 2 ? 12 : (g.playerKind == 0 && g.costumeChoice == 2 ? 136 : 6);
}

ModelObject* EmTypeThrowHead(const Vec4& toss, const float parameters[4], const Vec4* offset) {
  EnemyBase* player = EmTypePlayer();
  if (!player) return nullptr;
  // His own package, through the checked accessor: a slot absent from it makes no part.
  const EmBlock model = EmPackSlot(player, 11), part = EmPackSlot(player, EmTypeHeadPartSlot());
  if (!model || !part) return nullptr;
  const FrameObject* head = ModelGetPart(player, 3);
  // Without the head part the throw starts at the player's position, and the offset is not used.
  Vec4 at = head ? head->jointWorld : player->position;
  if (head) {
    const Vec4 standard{0.0f, 68.0f, 28.0f, 1.0f};
    MtxApplyPoint(&head->world, offset ? offset : &standard, &at);
  }
  Vec4 velocity;
  // The toss is given in the player's frame and turned into the world as a direction, with w set
  // to 0.
  MtxApplyVector(&player->world, &toss, &velocity);
  velocity.w = 0.0f;
  ModelObject* thrown = EmObjectPortGet().ObjCreateBodyPart(model, part, &at, &player->rotation, &velocity, parameters);
  if (thrown) EmObjectPortGet().ObjBodyPartSetParams(thrown, 1, 4);
  return thrown;
}

// ---- Movement ----------------------------------------------------------------------------------------------

void EmTypeLean(EnemyBase* u, float* lean, float turn, float maxLean, float threshold) {
  float target = 0.0f;
  // The lean goes against the sign of the turn, and a turn below the threshold aims at 0. Each
  // call moves a fifth of the way: with maxLean 0.5 it goes 0, 0.1, 0.18.
  if (std::fabs(turn) >= threshold) target = turn > 0.0f ? -maxLean : maxLean;
  *lean = *lean * 0.8f + target * 0.2f;
  // A lean this small leaves the matrix and its flag alone, so a unit moving straight does no
  // extra work.
  if (std::fabs(*lean) <= 0.001f) return;
  // The matrix is built afresh first, so that rolls do not pile up from call to call.
  u->CalcMatrix();
  Mtx44 rolled, roll;
  MtxMakeRotAxis(&roll, 'z', *lean);
  MtxMul(&u->world, &roll, &rolled);  // the roll first, in the unit's own frame
  u->world = rolled;
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
}

float EmPlanarDistance(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Compares the planar distance from the last position to `before` with the distance really
// covered. With 100 wanted, 40 counts as blocked and 50 does not; a unit that wanted no movement
// is never blocked, as 0 < 0 fails.
bool EmTypeBlocked(const EnemyBase* u, const Vec4& before) {
  const float free = EmPlanarDistance(before, u->prevPosition);
  const float moved = EmPlanarDistance(u->position, u->prevPosition);
  return moved < 0.5f * free;
}

float EmTypeFloorAt(const Vec4& point) { return HitGetFloorY(&HitSysSat, &point, nullptr, 600.0f, 100000.0f, 0); }

void EmTypeBashDoors(EnemyBase* u, int32_t stuckCount) {
  // Tries at counts 5, 15, 25 and so on, so a stuck unit does not search the doors every frame.
  if (stuckCount % 10 == 5) EmTypeBurstDoors(u);
}

void EmTypeBurstDoors(EnemyBase* u) {
  enum : uint8_t { kDoorId = 0x51 };
  EmObjemPort& objem = EmObjemPortGet();
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    // The cast comes before the id test, so it relies on the pool holding only EnemyBase objects.
    auto* door = static_cast<EnemyBase*>(o);
    if (door->id != kDoorId || !EmTypeMeetsDoor(u, door)) continue;
    // Doors in any state but free are left alone; the unit's position tells the door which side it
    // is opened from.
    if (objem.EmDoorGetState(door) == EM_DOOR_FREE) objem.EmDoorOpenFrom(door, &u->position);
  }
}

bool EmTypeMeetsDoor(const EnemyBase* u, EnemyBase* door) {
  constexpr float kQuarter = 0.78539816f;
  // The cheap tests come first: a door with no hit points left, or one more than 2500 away, is
  // dropped before its frame is asked for.
  if (door->hp <= 0 || EmDist2(door->position, u->position) > 2500.0f * 2500.0f) return false;
  Vec4 centre;
  float yaw = 0.0f, halfWidth = 0.0f;
  EmObjemPortGet().EmDoorGetFrame(door, &centre, &yaw, &halfWidth);
  const float d = std::fabs(MathWrapAngle(yaw - u->rotation.y));
  const bool same = d < kQuarter;
  // The unit must face along the door's yaw (under 45 degrees off) or against it (over 135);
  // walking alongside does not count.
  if (!same && d <= 3.0f * kQuarter) return false;
  const Vec4 local = EmToYawFrame(door->position, yaw, u->position);
  // The door has to lie ahead within 800: facing along its yaw, a local z of -300 passes, while
  // 300 means the unit is already through. Facing against it, the signs swap.
  const bool side = same ? (local.z <= 0.0f && local.z > -800.0f) : (local.z >= 0.0f && local.z < 800.0f);
  return side && std::fabs(local.x) <= halfWidth && std::fabs(local.y) <= 500.0f;
}

// Returns the step just made, limited by max, unlike EmTurnShareTo, which returns the whole angle
// that was left.
float EmTypeTurnTo(EnemyBase* u, const Vec4& point, float max) {
  const float step = MathYawStepTo(&u->position, &point, u->rotation.y, max);
  u->rotation.y = MathWrapAngle(u->rotation.y + step);
  return step;
}
