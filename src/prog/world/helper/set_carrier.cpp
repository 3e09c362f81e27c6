/*
 * Moves four scenery objects as one body and runs a timed cycle of effects and sounds around the
 * second of them, B. SetCarrierCreate collects the objects; callers then drive the helper through
 * calls such as Advance, Lift, Turn and Start. Update steps two countdowns, brings the collision
 * objects to B's first joint and turns the bit left by Lift into movement sounds. A is the
 * reference for the travel limits and for B's yaw.
 */
#include "prog/world/helper/set_carrier.h"

#include <algorithm>
#include <cmath>

#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/seam/world_scenario_port.h"
#include "prog/world/seam/world_sound_port.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The set objects of each variant: A, B, C, D.
constexpr int kSetObjects[3][4] = {{10, 11, 13, 14}, {15, 16, 18, 19}, {20, 21, 22, 23}};
// The room file's mesh-table entries of the three collision objects.
constexpr uint32_t kHitEntries[SET_CARRIER_HITS] = {1, 2, 3};
constexpr uint32_t kSetObjFlagCarried = 0x20;
constexpr uint16_t kStartFrames = 30, kStopFrames = 60;
constexpr int kEffectBank = 1, kEffectRunning = 2, kEffectStarting = 3, kEffectStopped = 4;
constexpr uint32_t kEffectId = 0x201;
constexpr int kSoundCategory = 6, kSoundStarting = 1, kSoundRunning = 2;
// Per variant: the stop sound (the start sound is one less).
constexpr int kSoundStop[3] = {8, 10, 12};
constexpr float kAdvanceMinX = -65600.0f, kAdvanceMaxX[2] = {-6300.0f, -32000.0f};
constexpr float kLiftCeiling[3] = {5000.0f, 5000.0f, 30000.0f};
// The zone in B's space and the three path lines.
constexpr float kZoneHalfX = 1500.0f, kZoneHalfY = 5000.0f, kZoneNearZ = 5000.0f, kZoneFarZ = 15000.0f;
constexpr float kPathFromZ = 6000.0f, kPathToZ = 15000.0f, kPathSideX = 2000.0f, kPathLift = 1600.0f;

// Elements 12 to 14 of the joint's world matrix are its translation. When part 0 is missing or is
// the object itself, the object's own position serves.
Vec4 FirstJoint(ModelObject* object) {
  const FrameObject* joint = ModelGetPart(object, 0);
  if (!joint || joint == object) return object->position;
  return Vec4{joint->world.m[12], joint->world.m[13], joint->world.m[14], 1.0f};
}

// Spawn and Sound read B without a null test. Start refuses to run without B, so the countdowns
// never begin without it, and Update tests B before the movement sounds.
void Spawn(const SetCarrierHelper& h, int number) {
  ModelObject* b = h.objects[SET_CARRIER_B];
  WorldEffectPortGet().EffSpawn(nullptr, -1, &b->position, &b->rotation, kEffectBank, number, kEffectId, h.effectId, b,
                                nullptr);
}

void Sound(const SetCarrierHelper& h, int number) {
  const Vec4& p = h.objects[SET_CARRIER_B]->position;
  const float at[4] = {p.x, p.y, p.z, 1.0f};
  WorldSoundPortGet().SndSeRequest(kSoundCategory, number, at, 0, 0, nullptr);
}

// Kills by the effectId and owner that Spawn passed, so the effects of another carrier with its
// own id stay.
void KillEffects(const SetCarrierHelper& h) { WorldEffectPortGet().EffKill(0, h.effectId, h.objects[SET_CARRIER_B]); }

// One offset for the whole row keeps the spacing of the objects. The null test is needed because
// one entry of the row stays empty.
void MoveAll(SetCarrierHelper& h, const Vec4& by) {
  for (ModelObject* o : h.objects) {
    if (!o) continue;
    const Vec4 p{o->position.x + by.x, o->position.y + by.y, o->position.z + by.z, o->position.w};
    ModelSetPos(o, &p);
  }
}

void SetYaw(ModelObject* o, float yaw) {
  const Vec4 r{o->rotation.x, MathWrapAngle(yaw), o->rotation.z, o->rotation.w};
  ModelSetRot(o, &r);
}

// A point of B's space in the world.
Vec4 FromB(const ModelObject* b, float x, float z) {
  Vec4 out;
  // The local y can be 0 because PathClear overwrites the height of the result.
  const Vec4 local{x, 0.0f, z, 1.0f};
  MtxApplyPoint(&b->world, &local, &out);
  return out;
}

}  // namespace

SetCarrierHelper* SetCarrierCreate(int variant) {
  if (variant < 0 || variant > 2) return nullptr;
  ModelObject* found[4];
  // All four are looked up before the first is flagged, so a missing object leaves the flags of
  // the others as they were.
  for (int i = 0; i < 4; ++i)
    if (!(found[i] = WorldScenarioPortGet().SetObjGet(kSetObjects[variant][i]))) return nullptr;
  for (ModelObject* o : found) o->flags |= kSetObjFlagCarried;
  auto* h = static_cast<SetCarrierHelper*>(g_HelperPool.CreateFromEnd(HELPER_TYPE_SET_CARRIER));
  if (!h) return nullptr;
  h->objects[SET_CARRIER_A] = found[0];
  h->objects[SET_CARRIER_B] = found[1];
  h->objects[SET_CARRIER_C] = found[2];
  h->objects[SET_CARRIER_D] = found[3];
  h->variant = static_cast<uint8_t>(variant);
  h->effectId = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  // Entries the room's table lacks (or a room without a table) leave that object out.
  uint32_t length = 0;
  const uint8_t* table = WorldScenarioPortGet().RoomHitMeshTable(&length);
  const ModelObject* b = found[1];
  for (uint32_t i = 0; i < SET_CARRIER_HITS; ++i)
    h->hits[i] = table ? HitObjCreate(&HitSysEat, table, length, &b->position, &b->rotation, kHitEntries[i]) : nullptr;
  return h;
}

void SetCarrierHelper::Update() {
  ModelObject* a = objects[SET_CARRIER_A];
  ModelObject* b = objects[SET_CARRIER_B];
  // The order matters: the stop test below runs in the same update that sets stopCountdown, so 60
  // becomes 59 at once. After Start, the 30th update spawns the running effect and the 89th kills
  // it.
  if (startCountdown && --startCountdown == 0) {
    Spawn(*this, kEffectRunning);
    Sound(*this, kSoundRunning);
    stopCountdown = kStopFrames;
  }
  if (stopCountdown && --stopCountdown == 0) {
    KillEffects(*this);
    Spawn(*this, kEffectStopped);
  }
  // The collision objects do not move with B by themselves, so their matrix is set again each
  // update. The first of them also needs A.
  if (b) {
    const Vec4 at = FirstJoint(b);
    for (uint32_t i = 0; i < SET_CARRIER_HITS; ++i)
      if (hits[i] && (i > 0 || a)) HitObjSetMatrix(hits[i], &at, &b->rotation);
  }
  // MOVED means a lift since the last update, MOVING that the start sound has played. The first
  // update after a lift plays the start sound, further lifts only clear MOVED, and the first
  // update without one plays the stop sound. For variant 0 these are sounds 7 and 8.
  const bool moving = stateBits & SET_CARRIER_MOVING, moved = stateBits & SET_CARRIER_MOVED;
  if (moving && moved) {
    stateBits &= static_cast<uint8_t>(~SET_CARRIER_MOVED);
  } else if (moving) {
    stateBits &= static_cast<uint8_t>(~SET_CARRIER_MOVING);
    if (b && variant <= 2) Sound(*this, kSoundStop[variant]);
  } else if (moved) {
    stateBits = static_cast<uint8_t>((stateBits | SET_CARRIER_MOVING) & ~SET_CARRIER_MOVED);
    if (b && variant <= 2) Sound(*this, kSoundStop[variant] - 1);
  }
}

void SetCarrierHelper::GetPosition(Vec4* out) const {
  if (const ModelObject* b = objects[SET_CARRIER_B]) *out = b->position;
}

void SetCarrierHelper::GetObjectMatrix(Mtx44* out, int n) const {
  if (n < 0 || n >= static_cast<int>(SET_CARRIER_OBJECTS) || !objects[n]) return;
  *out = objects[n]->world;
}

float SetCarrierHelper::GetYaw() const { return objects[SET_CARRIER_B] ? objects[SET_CARRIER_B]->rotation.y : 0.0f; }

float SetCarrierHelper::GetRelativeYaw() const {
  const ModelObject* a = objects[SET_CARRIER_A];
  const ModelObject* b = objects[SET_CARRIER_B];
  // A limit of pi leaves the wrapped difference whole; Turn makes the same call with a smaller
  // limit.
  return a && b ? MathAngleStep(a->rotation.y, b->rotation.y, kPi) : 0.0f;
}

// Moves along A's own x axis, flattened to the ground plane, for variants 0 and 1. The x part is
// cut so that A stays in its range: for variant 0 at x -6400, a step of +200 becomes +100, ending
// at -6300. The z part is not shortened with it.
void SetCarrierHelper::Advance(float distance) {
  const ModelObject* a = objects[SET_CARRIER_A];
  if (!a || variant > 1) return;
  Mtx44 turn;
  MtxMakeRotXYZ(&turn, &a->rotation);
  const Vec4 along{distance, 0.0f, 0.0f, 0.0f};
  Vec4 by;
  MtxApplyPoint(&turn, &along, &by);
  by.y = 0.0f;
  by.x = std::clamp(a->position.x + by.x, kAdvanceMinX, kAdvanceMaxX[variant]) - a->position.x;
  MoveAll(*this, by);
}

void SetCarrierHelper::Lift(float distance) {
  const ModelObject* a = objects[SET_CARRIER_A];
  if (!a || variant > 2) return;
  // The ceiling is tested before the move and only for upward steps, so the last step may end
  // above it and lowering stays possible.
  if (distance > 0.0f && a->position.y > kLiftCeiling[variant]) return;
  MoveAll(*this, Vec4{0.0f, distance, 0.0f, 0.0f});
  // Steps of 1 unit or less move the objects but count as standing still for the sounds.
  if (std::fabs(distance) > 1.0f) stateBits |= SET_CARRIER_MOVED;
}

void SetCarrierHelper::Turn(float angle) {
  ModelObject* a = objects[SET_CARRIER_A];
  ModelObject* b = objects[SET_CARRIER_B];
  if (!b) return;
  SetYaw(b, b->rotation.y + angle);
  // B has already turned; its yaw is now rebuilt from A's plus the difference, limited to pi/4, or
  // 45 degrees.
  if (a) SetYaw(b, a->rotation.y + MathAngleStep(a->rotation.y, b->rotation.y, kPi / 4.0f));
}

void SetCarrierHelper::SetRelativeYaw(float angle) {
  ModelObject* a = objects[SET_CARRIER_A];
  ModelObject* b = objects[SET_CARRIER_B];
  if (a && b) SetYaw(b, a->rotation.y + angle);
}

void SetCarrierHelper::Realign() {
  ModelObject* a = objects[SET_CARRIER_A];
  ModelObject* b = objects[SET_CARRIER_B];
  // Each call brings B back towards A by at most pi/512, about 0.35 degrees, so the caller repeats
  // it.
  if (a && b) SetYaw(b, b->rotation.y + MathAngleStep(b->rotation.y, a->rotation.y, kPi / 512.0f));
}

void SetCarrierHelper::Start() {
  if (!objects[SET_CARRIER_B]) return;
  // A cycle still in its running phase is ended first, with its stopped effect, so that the old
  // stop countdown cannot kill the new effects.
  if (stopCountdown) {
    KillEffects(*this);
    Spawn(*this, kEffectStopped);
    stopCountdown = 0;
  }
  startCountdown = kStartFrames;
  Spawn(*this, kEffectStarting);
  Sound(*this, kSoundStarting);
}

bool SetCarrierHelper::InZone(const Vec4* point) const {
  const ModelObject* b = objects[SET_CARRIER_B];
  // The zone counts only while the running effect lasts, which is when stopCountdown is not 0.
  if (stopCountdown == 0 || !b) return false;
  Mtx44 inverse;
  MtxInverseAffine(&b->world, &inverse);
  Vec4 p;
  const Vec4 world{point->x, point->y, point->z, 1.0f};
  MtxApplyPoint(&inverse, &world, &p);
  return p.x >= -kZoneHalfX && p.x <= kZoneHalfX && p.y >= -kZoneHalfY && p.y <= kZoneHalfY && p.z >= kZoneNearZ &&
         p.z <= kZoneFarZ;
}

// Tests three lines that fan out from one point 6000 ahead of B to points 15000 ahead, at x -2000,
// 0 and 2000. All run level at 1600 above the player's height, or above 0 without a player. One
// hit is enough to answer false.
bool SetCarrierHelper::PathClear() const {
  const ModelObject* b = objects[SET_CARRIER_B];
  if (!b) return false;
  const float height = (g_PlayerUnit ? g_PlayerUnit->position.y : 0.0f) + kPathLift;
  Vec4 from = FromB(b, 0.0f, kPathFromZ);
  from.y = height;
  for (float x : {-kPathSideX, 0.0f, kPathSideX}) {
    Vec4 to = FromB(b, x, kPathToZ);
    to.y = height;
    if (HitCheckLineAny(&HitSysEat, &from, &to, 0, HIT_ATTR_400000)) return false;
  }
  return true;
}
