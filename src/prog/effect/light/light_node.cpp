/*
 * Turns packed light records into live nodes and advances them frame by frame. LightNodeAdd takes
 * a pool node, fills it through LightNodeInit and runs its routine once. After that,
 * LightNodeUpdate releases a node whose object died, moves the others with their joint, holds them
 * off walls and runs the routine again. Routines derive the current colour, intensity or direction
 * from the base values and params; some write their running state back into params, which then no
 * longer match the record. Routines are reached through g_LightManager.routines, and none runs
 * while that is null.
 */
#include "prog/effect/light/light_node.h"

#include <cmath>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint32_t kSetObjects = 250;
constexpr uint32_t kClearanceMask = 128;
constexpr float kFramesPerSecond = 30.0f;
constexpr float kCurveLevelScale = 0.005f;
constexpr float kFadeOutStep = 0.3f, kFadeOutEnd = 0.1f;
constexpr float kOrbitLength = 100000.0f;
constexpr float kBeamMinLength = 0.9f;
constexpr uint16_t kNoUnit = 0xFFFF;

float F32(const uint8_t* p) { return RoomBlockLoadF32(p); }

// The fraction is cut off, so 254.9 gives 254; negative values and NaN fail both comparisons and
// give 0.
uint8_t Clamp255(float v) { return static_cast<uint8_t>(v >= 255.0f ? 255 : v > 0.0f ? static_cast<int>(v) : 0); }

void ColourSteady(LightNode* n) {
  std::memcpy(n->colour, n->baseColour, 3);
  n->intensityByte = n->baseColour[3];
}

// R, G, B (and A when asked) = the record's colour x f.
void ColourScaled(LightNode* n, float f, bool alpha) {
  // Scaling starts from baseColour each time, so factors do not build up over frames: 200 x 1.5 is
  // clamped to 255, and a later factor of 0.5 still gives 100.
  for (int i = 0; i < 3; ++i) n->colour[i] = Clamp255(n->baseColour[i] * f);
  n->intensityByte = alpha ? Clamp255(n->baseColour[3] * f) : n->baseColour[3];
}

void RoutineSteady(LightNode* n) { ColourSteady(n); }

void RoutineFlicker(LightNode* n) {
  const int a = static_cast<int8_t>(n->params[4]);
  // With a = 10 the remainder is 0 to 19, so r runs from -10 to 9. Zero is handled apart because
  // the modulo would divide by zero. One r serves all three channels.
  const int r = a == 0 ? 0 : static_cast<int>(MathRand() % static_cast<uint32_t>(2 * std::abs(a))) - a;
  for (int i = 0; i < 3; ++i) n->colour[i] = Clamp255(static_cast<float>(n->baseColour[i] + r));
  n->intensityByte = n->baseColour[3];
}

void RoutinePulse(LightNode* n) {
  // The phase lives in params at byte 12 and is stored back for the next frame. The float at byte
  // 8 is cycles per second at 30 frames a second: 1.0 adds 2 pi / 30 a frame, one full cycle in 30
  // frames. Byte 4 holds the swing and byte 0 the middle level.
  const float phase = MathWrapAngle(LightParamF(n, 12) + kMathTwoPi * LightParamF(n, 8) / kFramesPerSecond);
  LightParamSetF(n, 12, phase);
  ColourScaled(n, std::sin(phase) * LightParamF(n, 4) + LightParamF(n, 0), false);
}

void RoutineBeam(LightNode* n) {
  Vec4& d = n->direction;
  // A direction near zero would stay so under rotation, so it restarts along +z. The turn is
  // applied in place, so the angles add up frame after frame, and normalising afterwards keeps the
  // length from drifting.
  if (VecLength(&d) < kBeamMinLength) d = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
  const Vec4 angles{LightParamF(n, 0), LightParamF(n, 4), LightParamF(n, 8), 0.0f};
  VecRotateXYZ(&d, &angles, &d);
  VecNormalizeOrZero(&d, &d);
  ColourSteady(n);
}

void RoutineNone(LightNode*) {}

// Routines 5 to 8 run their first frame while the byte is 0 and nothing once it is past 1.
bool FirstFrame(LightNode* n) {
  if (n->firstFrame != 0) return false;
  n->firstFrame = 1;
  return true;
}

void RoutineCurve(LightNode* n) {
  if (n->firstFrame > 1) return;
  if (FirstFrame(n)) {
    uint32_t length = 0;
    const uint8_t* s = DataPackSlotSized(g_LightManager.curvePack, g_LightManager.curvePackLength, n->params[12], &length);
    n->curve.Start(s, length, n->params[13]);
  }
  const uint8_t v = n->curve.Next();
  // The end marker is not a level, so it is caught before the scaling and ends the light.
  if (v == LIGHT_CURVE_END_OF_SLOT) {
    LightListRelease(n);
    return;
  }
  // A level of 200 gives the record's colour (200 x 0.005 = 1.0) and 100 gives half of it; alpha
  // is scaled too.
  ColourScaled(n, v * kCurveLevelScale, true);
}

void RoutineLinear(LightNode* n) {
  if (n->firstFrame > 1) return;
  // The step is added in the first frame as well: a start of 0 with a step of 0.25 shows 0.25
  // first and reaches 1.0 in the fourth frame. The level then holds at the limit, and the node is
  // not released.
  if (FirstFrame(n)) n->level = LightParamF(n, 0);
  const float step = LightParamF(n, 4);
  n->level += step;
  if (n->level > 1.0f) n->level = 1.0f;
  if (n->level < 0.0f) n->level = 0.0f;
  ColourScaled(n, n->level, false);
}

void RoutineOrbit(LightNode* n) {
  if (n->firstFrame > 1) return;
  if (FirstFrame(n)) ColourSteady(n);
  float angle[3];
  for (uint32_t k = 0; k < 3; ++k) {
    // The angles at bytes 0, 4 and 8 advance by the per-frame steps at bytes 16, 20 and 24, and
    // are written back so that the next frame goes on from there.
    angle[k] = MathWrapAngle(LightParamF(n, 4 * k) + LightParamF(n, 16 + 4 * k));
    LightParamSetF(n, 4 * k, angle[k]);
  }
  const float a = angle[0], b = angle[1];
  // Angle a lifts the direction and b swings it round the y axis; both zero give (0, 0, 100000).
  // The length stays kOrbitLength for any pair of angles, and w is kept.
  n->direction = Vec4{std::cos(a) * std::sin(b) * kOrbitLength, std::sin(a) * kOrbitLength,
                      std::cos(a) * std::cos(b) * kOrbitLength, n->direction.w};
}

void RoutinePointAt(LightNode* n) {
  if (n->firstFrame > 1) return;
  if (FirstFrame(n)) ColourSteady(n);
  // A non-zero first byte freezes the direction. A character that is not found also leaves the
  // last direction standing, while a missing joint falls back to the character's position.
  if (n->params[0]) return;
  EnemyBase* who = g_EnemyPool.FindById(n->params[1], nullptr);
  if (!who) return;
  const ModelPart* joint = ModelGetJoint(who, n->params[2]);
  const Vec4 target = joint ? Vec4{joint->world.m[12], joint->world.m[13], joint->world.m[14], 1.0f} : who->position;
  LightNodePointAt(n, &target);
}

void RoutineFadeOut(LightNode* n) {
  ColourSteady(n);
  // The first byte counts frames at full intensity. With 5, frames one to five are full, the sixth
  // drops to 0.3, and the seventh reaches 0.09, below kFadeOutEnd, which releases the node.
  if (n->params[0] > 0) {
    --n->params[0];
    return;
  }
  n->intensityFactor *= kFadeOutStep;
  if (n->intensityFactor < kFadeOutEnd) {
    n->intensityFactor = 0.0f;
    n->intensity = 0.0f;
    LightListRelease(n);
    return;
  }
  n->intensity = n->baseIntensity * n->intensityFactor;
}

// Indexed by the node's routine byte, so the order must match the LIGHT_ROUTINE_* values: 5 is the
// curve, 16 the fade-out.
const LightRoutineTable kRoutines = {{RoutineSteady, RoutineFlicker, RoutinePulse, RoutineBeam, RoutineNone,
                                      RoutineCurve, RoutineLinear, RoutineOrbit, RoutinePointAt, RoutineSteady,
                                      RoutineSteady, RoutineSteady, RoutineSteady, RoutineSteady, RoutineSteady,
                                      RoutineSteady, RoutineFadeOut}};

// Relies on the attachment kinds being consecutive, 1 to 4; any other value leaves the light free
// in the world.
bool Attachable(uint8_t kind) { return kind >= LIGHT_ATTACH_CHARACTER && kind <= LIGHT_ATTACH_ROOM_OBJECT; }

// A set object, a scenery model or a room object by index, live, or null.
ModelObject* FindAttached(uint8_t kind, uint32_t word) {
  // The high half holds the joint and is dropped here. Character ids are cut further, to one byte:
  // 0x00050102 looks up character 2.
  const uint32_t low = word & 0xFFFFu;
  switch (kind) {
    case LIGHT_ATTACH_CHARACTER: return g_EnemyPool.FindById(static_cast<uint8_t>(low), nullptr);
    case LIGHT_ATTACH_SET_OBJECT: return low < kSetObjects ? SetObjGet(static_cast<int>(low)) : nullptr;
    case LIGHT_ATTACH_SCENERY: {
      ModelObject* unit = nullptr;
      return EtcIsEm57(static_cast<int>(low), &unit) ? unit : nullptr;
    }
    case LIGHT_ATTACH_ROOM_OBJECT: {
      BaseObject* unit = g_RoomObjectPool ? g_RoomObjectPool->UnitAt(low) : nullptr;
      return unit && UnitIsLive(unit) ? static_cast<ModelObject*>(unit) : nullptr;
    }
    default: return nullptr;
  }
}

void WallClearance(LightNode* n) {
  if (n->clearance == 0 || !n->attached) return;
  // A sphere of the clearance radius is swept from the object's vertical axis, at the light's own
  // height, out to the light. The normal starts at zero, so a non-zero one signals a hit, and only
  // then does the light take the target the sweep left.
  const Vec4 from{n->attached->position.x, n->position.y, n->attached->position.z, 1.0f};
  Vec4 target = n->position, normal{};
  HitMoveSphere(&HitSysSat, &normal, &from, &target, static_cast<float>(n->clearance), 0, kClearanceMask);
  if (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f) n->position = target;
}

}  // namespace

const LightRoutineTable& LightRoutineTableDefault() { return kRoutines; }

float LightParamF(const LightNode* node, uint32_t at) { return F32(node->params + at); }

void LightParamSetF(LightNode* node, uint32_t at, float v) { std::memcpy(node->params + at, &v, 4); }

// Does not set firstFrame, level or the current colour, so the node must come in cleared, as
// LightPoolTake hands it out. It leaves next alone because the node is already on the active list.
void LightNodeInit(LightNode* n, const uint8_t* r) {
  n->flags = r[LIGHT_REC_FLAGS];
  n->type = r[LIGHT_REC_TYPE];
  n->routine = r[LIGHT_REC_ROUTINE];
  n->lightMask = r[LIGHT_REC_MASK];
  n->range = F32(r + LIGHT_REC_RANGE);
  std::memcpy(n->baseColour, r + LIGHT_REC_COLOUR, 4);
  n->baseIntensity = n->intensity = F32(r + LIGHT_REC_INTENSITY);
  n->intensityFactor = 1.0f;
  n->localPosition = Vec4{F32(r + LIGHT_REC_POSITION), F32(r + LIGHT_REC_POSITION + 4), F32(r + LIGHT_REC_POSITION + 8), 1.0f};
  n->position = n->localPosition;
  n->attachKind = r[LIGHT_REC_ATTACH_KIND];
  n->group = r[LIGHT_REC_GROUP];
  n->options = r[LIGHT_REC_OPTIONS];
  n->priority = r[LIGHT_REC_PRIORITY];
  n->attachWord = DwrLoadLE32(r + LIGHT_REC_ATTACH_ID);
  n->clearance = DwrLoadLE16(r + LIGHT_REC_CLEARANCE);
  n->spare16 = DwrLoadLE16(r + LIGHT_REC_SPARE16);
  n->spare32 = DwrLoadLE32(r + LIGHT_REC_SPARE32);
  for (uint32_t k = 0; k < LIGHT_SHAPE_WORDS; ++k) n->shape[k] = DwrLoadLE32(r + LIGHT_REC_SHAPE + 4 * k);
  std::memcpy(n->params, r + LIGHT_REC_PARAMS, LIGHT_PARAM_BYTES);
  const uint8_t* s = r + LIGHT_REC_SHAPE;
  switch (n->type) {
    case ROOM_LIGHT_SPOT:
    case ROOM_LIGHT_CAMERA_DIRECTIONAL:
    case ROOM_LIGHT_INVERSE:
      n->direction = Vec4{F32(s), F32(s + 4), F32(s + 8), 1.0f};
      n->fadeWidthSpot = F32(s + 12);
      n->cutoff = F32(s + 16);
      break;
    case ROOM_LIGHT_DIRECTIONAL:
      n->direction = Vec4{F32(s), F32(s + 4), F32(s + 8), 1.0f};
      for (int k = 0; k < 6; ++k) n->coefficients[k] = F32(s + 12 + 4 * k);
      break;
    default: n->fadeWidth = F32(s); break;
  }
  // Must come after attachKind and attachWord are read, since the lookup uses both.
  LightAttachResolve(n);
}

LightNode* LightNodeAdd(const uint8_t* record, int32_t index, uint32_t flags, bool back) {
  LightPool& pool = g_LightManager.pool;
  LightNode* n = LightPoolTake(pool, back);
  if (!n) return nullptr;
  LightNodeInit(n, record);
  n->index = index;
  // Replaced before the routine runs and before the live test, so flags passed in without
  // LIGHT_NODE_LIVE make the add fail.
  if (flags != LIGHT_FLAGS_FROM_RECORD) n->flags = flags;
  // LightNodeInit sets only the base colour; this first run fills the current one, without which
  // LightSelects would reject the node as black.
  LightNodeRunRoutine(n);
  if (LightNodeIsLive(n)) return n;
  // Born dead, or ended by its first frame: no half-made node stays on the active list.
  LightPoolRelease(pool, n);
  // In the marking release modes the pool release only sets flags; clearing the node here makes it
  // free at once.
  LightNodeDestroy(n);
  return nullptr;
}

void LightAttachResolve(LightNode* n) {
  n->attached = Attachable(n->attachKind) ? FindAttached(n->attachKind, n->attachWord) : nullptr;
  // The serial tells this unit from a later one in the same slot; LightAttachedLive compares it.
  n->attachedSerial = n->attached ? n->attached->slotSerial : 0;
  n->unitId = n->attached ? n->attached->id : kNoUnit;
}

int LightAttachToUnit(LightNode* n, ModelObject* unit) {
  if (!n || !unit) return 0;
  const uint32_t joint = n->attachWord & 0xFFFF0000u;
  uint32_t index = 0;
  // Characters are tried first, then set objects, then room objects. The attachment fields are
  // written only on a match, so a unit found nowhere leaves the old attachment intact.
  if (g_EnemyPool.Holds(unit)) {
    n->attachKind = LIGHT_ATTACH_CHARACTER;
    n->attachWord = joint | unit->id;
  } else {
    bool found = false;
    for (uint32_t i = 0; i < kSetObjects && !found; ++i)
      if (SetObjGet(static_cast<int>(i)) == unit) {
        n->attachKind = LIGHT_ATTACH_SET_OBJECT;
        n->attachWord = joint | i;
        found = true;
      }
    if (!found) {
      if (!g_RoomObjectPool || !g_RoomObjectPool->Holds(unit, &index)) return 0;
      n->attachKind = LIGHT_ATTACH_ROOM_OBJECT;
      n->attachWord = joint | (index & 0xFFFFu);
    }
  }
  LightAttachResolve(n);
  return 1;
}

bool LightAttachedLive(const LightNode* n) {
  return n->attached && UnitIsLive(n->attached) && n->attached->slotSerial == n->attachedSerial;
}

ModelPart* LightNodeJoint(const LightNode* n) {
  if (!LightAttachedLive(n)) return nullptr;
  return ModelGetJoint(n->attached, static_cast<int>(n->attachWord >> 16));
}

void LightNodeFollow(LightNode* n) {
  if (!Attachable(n->attachKind)) {
    n->position = n->localPosition;
    return;
  }
  const ModelPart* joint = LightNodeJoint(n);
  if (!joint) {
    const bool keeps = n->attachKind == LIGHT_ATTACH_CHARACTER && (n->attachWord & 0xFFu) == LIGHT_CHARACTER_KEEPS_ON;
    // LightNodeUpdate follows only nodes that are on, so once switched off here the light stays
    // dark until something sets it on again. The excepted character light keeps its last position.
    if (!keeps) n->flags &= ~LIGHT_NODE_ON;
    return;
  }
  MtxApplyPoint(&joint->world, &n->localPosition, &n->position);
  n->position.w = 1.0f;
}

void LightAttachDirection(const LightNode* n, const Vec4* in, Vec4* out) {
  const ModelPart* joint = Attachable(n->attachKind) ? LightNodeJoint(n) : nullptr;
  if (!joint) {
    *out = *in;
    return;
  }
  // Saved first so that w survives even when in and out are the same vector.
  const float w = in->w;
  MtxApplyVector(&joint->world, in, out);
  // A tiny x keeps the result from having zero length, so it can still be normalised.
  if (out->x == 0.0f && out->y == 0.0f && out->z == 0.0f) out->x = 0.001f;
  out->w = w;
}

void LightNodeRunRoutine(LightNode* n) {
  const LightRoutineTable* table = g_LightManager.routines;
  if (table && n->routine < LIGHT_ROUTINES) table->entries[n->routine](n);
}

void LightNodeUpdate(LightNode* n) {
  // An object that was never found leaves attached null and passes this test; such a node is left
  // to LightNodeFollow instead of being released.
  if (n->attached && !LightAttachedLive(n)) {
    LightListRelease(n);
    return;
  }
  // Following comes first because WallClearance corrects the position it yields. The routine runs
  // even for a node that is off, so fades and curves keep their timing.
  if (n->flags & LIGHT_NODE_ON) LightNodeFollow(n);
  WallClearance(n);
  LightNodeRunRoutine(n);
  // The routine may have ended the light, and a released node's flags must be left alone.
  if (!LightNodeIsLive(n)) return;
  // Holds proves the object is a pool character before the cast reads its hp. At zero hp the light
  // goes off, but the node stays.
  if (n->attachKind == LIGHT_ATTACH_SCENERY && n->attached && g_EnemyPool.Holds(n->attached) &&
      static_cast<const EnemyBase*>(n->attached)->hp <= 0)
    n->flags &= ~LIGHT_NODE_ON;
}

void LightNodeSetOn(LightNode* n, int on) {
  if (on)
    n->flags |= LIGHT_NODE_ON;
  else
    n->flags &= ~LIGHT_NODE_ON;
}
bool LightNodeIsOn(const LightNode* n) { return (n->flags & LIGHT_NODE_ON) != 0; }
// Live means 0x1 set and 0x200 clear: flags 0x3 pass, 0x203 fail.
bool LightNodeIsLive(const LightNode* n) { return (n->flags & LIGHT_NODE_LIVENESS) == LIGHT_NODE_LIVE; }
bool LightNodeIsEnvLight(const LightNode* n) { return LightNodeIsLive(n) && (n->flags & LIGHT_NODE_ENV); }
// Replaces the high half only, so the object stays the same. No new resolve is needed because
// LightNodeJoint looks the joint up on every call.
void LightNodeSetJoint(LightNode* n, uint16_t joint) { n->attachWord = (n->attachWord & 0xFFFFu) | uint32_t{joint} << 16; }
void LightNodeSetDirection(LightNode* n, const Vec4* d) { n->direction = *d; }

void LightNodePointAt(LightNode* n, const Vec4* point) {
  const Vec4 d{point->x - n->localPosition.x, point->y - n->localPosition.y, point->z - n->localPosition.z, 0.0f};
  const float w = n->direction.w;
  VecNormalizeOrZero(&d, &n->direction);
  if (VecLength(&n->direction) == 0.0f) n->direction = Vec4{0.0f, 0.0f, 0.0f, w};
  n->direction.w = w;
}
