/*
 * Flies a thrown weapon from the hand to its end: a blast, a resting fuse or plain removal.
 * ThrownObjectLaunch binds the model, finds a clear start and sets velocity and fuse. Each Move
 * then calls Flight, which tests characters, water and background in that order and goes on to
 * Blast, Stop or Bounce. What the surface gives is kept in surfaceWord, blastBank and blastNumber
 * for Blast and Resting to read later. Release hands the object back to its pool, so after a step
 * that may release it the caller must stop or ask UnitIsLive.
 */
#include "prog/weapon/throwables/thrown_object.h"

#include <cmath>

#include "prog/enemy/lib/em_drop.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/seam/wep_effect_port.h"
#include "prog/weapon/seam/wep_player_port.h"
#include "prog/weapon/seam/wep_sound_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace {

enum : uint32_t { kSweepFlags = 0x2001, kBackgroundMask = 0x4000, kWaterRow = 2 };
enum : uint32_t { kStopsThrown = 0x1, kFromContact = 0x80000000u, kFloorNoBlast = 0x40 };
enum : int { kFootCategory = 5, kPlayerCategory = 1 };
enum : int { kSoundSplash = 36, kSoundFloor = 6, kSoundWall = 33, kSoundUnderWater = 23 };
enum : uint8_t { kBounceSounds = 4 };
enum : int { kOwnerHand = 10, kOwnerRoot = 0 };
constexpr float kFloorNormal = 0.7f, kStopNormal = 0.8f, kCeilingNormal = -0.5f, kLevelFloor = 0.9f;
constexpr float kMinRebound = 50.0f, kBlastRebound = 10.0f, kSpinDamping = -0.8f;
constexpr float kAheadRay = 3000.0f, kWaterLift = 20.0f, kProbeLift = 300.0f, kProbeReach = 400.0f;
constexpr float kHandClearance = 500.0f;

Vec4 Add(const Vec4& a, const Vec4& b, float k = 1.0f) {
  return Vec4{a.x + b.x * k, a.y + b.y * k, a.z + b.z * k, 1.0f};
}
float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void Spawn(const Vec4* at, int bank, int number, const Vec4* rotation = nullptr) {
  WepEffectPortGet().EffSpawn(nullptr, -1, at, rotation, bank, number, 0, 0, nullptr, nullptr);
}
void Sound(int category, int index, const Vec4* at) {
  WepSoundPortGet().SndSeRequest(category, index, &at->x, 0, 0, nullptr);
}
bool IsImpact(uint8_t variant) { return variant >= 3; }

// Which blast pair of a surface row a variant takes in water and on a contact (words 3-4, 5-6, 7-8).
int WaterPair(uint8_t variant) { return variant == 1 ? 2 : variant >= 2 ? 3 : 1; }
// The impact variants return to pair 1 here, whereas in water they share pair 3 with variant 2.
int ContactPair(uint8_t variant) { return variant == 1 ? 2 : variant == 2 ? 3 : 1; }

Vec4 TurnX(const Vec4& v, float angle) {
  Mtx44 m{};
  MtxMakeRotAxis(&m, 'x', angle);
  Vec4 out{};
  MtxApplyVector(&m, &v, &out);
  out.w = 0.0f;
  return out;
}

}  // namespace

ThrownModel ThrownModelOf(uint8_t variant) {
  static constexpr ThrownModel kModels[] = {
      {105, 106, "XFile\\Em\\wep\\wep1900.pmd"},  {105, 108, "XFile\\Em\\wep\\wep2200.pmd"},
      {105, 110, "XFile\\Em\\wep\\wep2300.pmd"},  {124, 125, "XFile\\Obj\\obm\\obm2900.pmd"},
      {124, 126, "XFile\\Obj\\obm\\obm2901.pmd"}, {124, 127, "XFile\\Obj\\obm\\obm2902.pmd"}};
  return kModels[variant < 6 ? variant : 0];
}

// Base velocity by weapon, changed by s, given a random sideways part and turned about x by s
// times -45 degrees. With s = 1 a heavy throw goes from (30, 283.5) in y and z to (60, 567) before
// that turn; with s = -1 the factor is 0.6, giving (18, 170.1).
Vec4 ThrownVelocityLocal(float s) {
  const uint8_t weapon = g_SystemWork->game.weaponId;
  const bool light = weapon == 25 || weapon == 31 || weapon == 32;
  Vec4 v = light ? Vec4{0.0f, 5.0f, 500.0f, 0.0f} : Vec4{0.0f, 30.000002f, 283.5f, 0.0f};
  if (s > 0.1f) {
    v = Vec4{v.x * (1.0f + s), v.y * (1.0f + s), v.z * (1.0f + s), 0.0f};
  } else if (s < -0.2f) {
    const float k = 1.0f + 0.4f * s;
    v = Vec4{v.x * k, v.y * k, v.z * k, 0.0f};
  } else {
    // From -0.2 to 0.1 the speed stays as it is and a fixed turn of 15 degrees is added.
    v = TurnX(v, -0.2617994f);
  }
  // Set after the scaling, so the sideways scatter does not grow with s.
  v.x = 15.0f * MathRandSF();
  return TurnX(v, s * -0.7853982f);
}

ThrownObject::ThrownObject() {
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{1000.0f, 1000.0f, 0.0f, 0.0f};
  ModelVolumeSet(&volume, 0, 1, &centre, &size, 0);
  const float rx = MathRandF();
  const float sx = (MathRand() & 1) ? -1.0f : 1.0f;
  const float rz = MathRandF();
  const float sz = (MathRand() & 1) ? -1.0f : 1.0f;
  spin[0] = sx * (rx * 0.19634955f + 0.09817477f);
  spin[2] = sz * (rz * 0.09817477f + 0.09817477f);
}

void ThrownObjectLaunch(ModelObject* object, const Vec4* rotation, float strength) {
  auto* t = dynamic_cast<ThrownObject*>(object);
  if (!t) return;
  const ThrownModel model = ThrownModelOf(t->variant);
  if (!WepBindModel(t, WepPlayerSlot(model.mesh), WepPlayerSlot(model.texture), model.file)) {
    ObjRelease(&g_ObjPool, t);
    return;
  }
  if (IsImpact(t->variant)) t->scale = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
  PlayerBase* p = PlPlayer();
  Vec4 start = t->position;
  if (p) {
    const FrameObject* root = ModelGetPart(p, kOwnerRoot);
    const FrameObject* hand = ModelGetPart(p, kOwnerHand);
    const Vec4 from = root ? Vec4{root->world.m[12], root->world.m[13], root->world.m[14], 1.0f} : p->position;
    start = hand ? Vec4{hand->world.m[12], hand->world.m[13], hand->world.m[14], 1.0f} : p->position;
    Vec4 hit{}, normal{};
    // With a wall between the player's root and the hand, the throw would start behind it; the
    // start is then moved to 500 out from the hit point along its normal.
    if (HitCheckLine(&HitSysEat, &from, &start, &hit, &normal, 0, kBackgroundMask))
      start = Add(hit, normal, kHandClearance);
  }
  ModelSetPos(t, &start);
  t->prevPosition = start;
  if (rotation) t->rotation = *rotation;
  const Vec4 local = ThrownVelocityLocal(strength);
  Vec4 v = local;
  if (p) {
    MtxApplyVector(&p->world, &local, &v);
    // The player's last movement is added, so a throw on the run carries it: a last step of 20
    // forward makes the throw 20 faster that way.
    v = Vec4{v.x + p->position.x - p->prevPosition.x, v.y + p->position.y - p->prevPosition.y,
             v.z + p->position.z - p->prevPosition.z, 0.0f};
  }
  v.w = 0.0f;
  t->velocity = v;
  // Variant 0 counts 45 calls of Move down to 0 and blasts on the 46th if still in flight; for the
  // others 300 is only the longest flight, ended by Release without a blast.
  t->fuse = t->variant == 0 ? 45 : 300;
}

void ThrownObject::OnEventLock(int) { Release(); }

void ThrownObject::Release() { ObjRelease(&g_ObjPool, this); }

bool ThrownObject::UnderWater(float* height) const {
  float h = 0.0f;
  // A point exactly at the surface counts as under. The height is written whatever the answer, so
  // callers must go by the answer first.
  const bool under = WepEffectPortGet().EffWaterHeight(&position, &h) && position.y <= h;
  if (height) *height = h;
  return under;
}

bool ThrownObject::StoredEffect(int* bank, int* number) const {
  // Flight sets the bit on a contact and clears it when no row is found, so a blast effect kept
  // from an earlier bounce is not used then.
  if (!(surfaceWord & kFromContact) || blastBank == THROWN_NO_EFFECT_BANK) return false;
  *bank = blastBank, *number = blastNumber;
  return true;
}

void ThrownObject::BlastMark() {
  StatFlagSet(WEP_STAT_SHOT_NOISE);
  StatFlagSet(WEP_STAT_IMPACT);
  SystemWork& sw = *g_SystemWork;
  sw.lastShotPoint[0] = position.x, sw.lastShotPoint[1] = position.y, sw.lastShotPoint[2] = position.z;
  sw.lastShotPoint[3] = 1.0f;
  sw.explosiveShot = 1;
}

bool ThrownObject::FloorUnder(float* height) const {
  const Vec4 from{position.x, position.y + 1000.0f, position.z, 1.0f};
  const Vec4 to{position.x, position.y - 3000.0f, position.z, 1.0f};
  Vec4 hit{}, normal{};
  const uint32_t floor = HitCheckLine(&HitSysEat, &from, &to, &hit, &normal, 0, kBackgroundMask);
  if (!floor || normal.y <= kLevelFloor || (floor & kFloorNoBlast)) return false;
  if (height) *height = hit.y;
  return true;
}

void ThrownObject::Move() {
  if (routine[0] == THROWN_ROUTINE_RESTING) {
    Resting();
    return;
  }
  if (fuse == 0) {
    if (variant == 0) {
      WallProbe();
      Blast();
    }
    Release();
    return;
  }
  if (fuse > 0) --fuse;
  Flight();
  // Flight may have released this object or put it to rest; its parts must then not be turned or
  // updated.
  if (!UnitIsLive(this) || routine[0] != THROWN_ROUTINE_FLIGHT) return;
  if (parts) {
    parts->rotation = Vec4{MathWrapAngle(parts->rotation.x + spin[0]), MathWrapAngle(parts->rotation.y + spin[1]),
                           MathWrapAngle(parts->rotation.z + spin[2]), parts->rotation.w};
  }
  ModelObject::Update();
}

void ThrownObject::Splash(float strength) {
  Sound(kFootCategory, kSoundSplash, &position);
  WepEffectPortGet().EffWaterRipple(&position, strength);
}

// Comes to rest: in water or on a stopping surface (its parameter row gives the resting effect).
void ThrownObject::Stop(const HitSurfaceRow* row, bool water) {
  // These two go off at once: Resting sees a fuse of 1 and finishes in this same call.
  if (variant == 1 || variant == 2) {
    fuse = 1;
    Resting();
    return;
  }
  int32_t bank = THROWN_NO_EFFECT_BANK, number = 1;
  if (row) bank = row->pairs[0][0], number = row->pairs[0][1];
  // No bank with a number other than 1 becomes effect 58 of bank 0; no bank with number 1 means no
  // effect.
  if (bank == THROWN_NO_EFFECT_BANK && number != 1) bank = 0, number = 58;
  if (!(bank == THROWN_NO_EFFECT_BANK && number == 1)) Spawn(&position, bank, number);
  if (variant == 0) {
    if (water)
      Splash(0.5f);
    else
      Sound(kFootCategory, kSoundSplash, &position);
    // Resting counts the rest of the fuse from the next Move on: with 10 left, it ends on the
    // tenth call.
    routine[0] = THROWN_ROUTINE_RESTING;
    flags &= ~UNIT_DATA_BOUND;
    return;
  }
  Splash(0.5f);
  Release();
}

void ThrownObject::Flight() {
  EmDropPosAdjust(&position);
  velocity.y -= gravity;
  const Vec4 old = position;
  position = Add(position, velocity);
  if (IsImpact(variant)) {
    const int kind = variant == 3 ? 25 : variant == 4 ? 31 : 32;
    // The shot covers the whole step from the old to the new position, so a character between the
    // two is not stepped over.
    if (WepPlayerPortGet().WepShoot(nullptr, &old, &position, kind, 1, 100.0f) > 0) {
      classFlags |= THROWN_STRUCK_UNIT;
      Blast();
      Release();
      return;
    }
  }
  Vec4 ground{}, groundNormal{};
  const bool background = HitCheckLine(&HitSysEat, &old, &position, &ground, &groundNormal, 0, kBackgroundMask) != 0;
  float water = 0.0f;
  // Water counts only where it lies above the ground hit on the way: water at 100 over ground at
  // 40 stops the object, while ground at 150 leaves it to the collision below.
  if (UnderWater(&water) && (!background || water > ground.y)) {
    position.y = water + kWaterLift;
    const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, kWaterRow);
    if (row) {
      surfaceWord = row->lead;
      const int pair = WaterPair(variant);
      blastBank = row->pairs[pair][0], blastNumber = static_cast<uint8_t>(row->pairs[pair][1]);
    }
    Stop(row, true);
    return;
  }
  Vec4 target = position, normal{};
  HitMoveSphere(&HitSysEat, &normal, &old, &target, contactRadius * 0.5f, kSweepFlags, kBackgroundMask);
  if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) return;
  position = target;
  const float speed = Length(velocity);
  // Scales the velocity to a ray of 3000: at speed 300 the factor is 10. At speed 0 the division
  // is left out and the ray has no length.
  const Vec4 ahead = speed > 0.0f ? Add(position, velocity, kAheadRay / speed) : position;
  const uint32_t attribute = HitCheckLine(&HitSysEat, &position, &ahead, nullptr, nullptr, 0, kBackgroundMask);
  const HitSurfaceRow* row = attribute ? HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(attribute)) : nullptr;
  if (row) {
    surfaceWord = row->lead | kFromContact;
    const int pair = ContactPair(variant);
    blastBank = row->pairs[pair][0], blastNumber = static_cast<uint8_t>(row->pairs[pair][1]);
  } else {
    // Zero makes the test below choose Bounce, so Stop is reached from there only with a row in
    // hand.
    surfaceWord = 0;
  }
  lastNormal = normal;
  if (!(surfaceWord & kStopsThrown) || normal.y <= kStopNormal) {
    Bounce(normal);
    return;
  }
  Stop(row, false);
}

// Half of the speed is kept along the reflected direction, and a floor bounce rises at no less
// than 50. Each bounce also turns the spin round and weakens it: 0.2 becomes -0.16, then 0.128. A
// normal with y above 0.7 is a floor; for the impact variants one of -0.5 or less is a ceiling and
// anything between is a wall that sets them off.
void ThrownObject::Bounce(const Vec4& n) {
  const float speed = Length(velocity);
  Vec4 direction{};
  VecReflect(&velocity, &n, &direction);
  velocity = Vec4{direction.x * speed * 0.5f, direction.y * speed * 0.5f, direction.z * speed * 0.5f, 0.0f};
  if (n.y > kFloorNormal && velocity.y < kMinRebound) velocity.y = kMinRebound;
  for (float& s : spin) s *= kSpinDamping;
  if (n.y > kFloorNormal) {
    if (std::fabs(velocity.y) <= kBlastRebound) return;
    // A floor ends the flight only with this flag set; an impact variant without it bounces like
    // the grenades.
    if (classFlags & THROWN_FLOOR_BLAST) {
      WallProbe();
      Blast();
      Release();
      return;
    }
    if (floorSounds < kBounceSounds) {
      ++floorSounds;
      Sound(kFootCategory, kSoundFloor, &position);
    }
    return;
  }
  if (IsImpact(variant) && n.y > kCeilingNormal) {
    classFlags |= THROWN_STRUCK_WALL;
    Blast();
    Release();
    return;
  }
  if (wallSounds < kBounceSounds) {
    ++wallSounds;
    Sound(kPlayerCategory, kSoundWall, &position);
  }
}

// Moves the object clear of walls before a blast with four level rays from 300 above it, each
// starting from the position the last one left. A wall at x = 100 facing -x, with the object at x
// = 0, puts it at 100 - 400 = -300. The height is not changed.
void ThrownObject::WallProbe() {
  static constexpr Vec4 kProbes[] = {
      {kProbeReach, 0, 0, 0}, {-kProbeReach, 0, 0, 0}, {0, 0, kProbeReach, 0}, {0, 0, -kProbeReach, 0}};
  for (const Vec4& d : kProbes) {
    const Vec4 from{position.x, position.y + kProbeLift, position.z, 1.0f};
    const Vec4 to = Add(from, d);
    Vec4 hit{}, normal{};
    if (!HitCheckLine(&HitSysEat, &from, &to, &hit, &normal, 0, kBackgroundMask)) continue;
    position.x = hit.x + normal.x * kProbeReach;
    position.z = hit.z + normal.z * kProbeReach;
  }
}

void ThrownObject::Resting() {
  const int32_t was = fuse;
  if (fuse > 0) --fuse;
  if (was > 1) return;
  if (!(blastBank == THROWN_NO_EFFECT_BANK && blastNumber == 1)) {
    Spawn(&position, blastBank, blastNumber);
    if (blastBank == 0 && blastNumber == 21) {
      const Vec4 below{position.x, position.y - kProbeLift, position.z, 1.0f};
      const Vec4 above{position.x, position.y + kProbeLift, position.z, 1.0f};
      Vec4 hit{}, normal{};
      if (!HitCheckLine(&HitSysEat, &below, &above, &hit, &normal, 0, kBackgroundMask) || normal.y > kLevelFloor)
        Spawn(&position, 0, 40);
    }
  }
  WepEffectPortGet().EffWaterRipple(&position, 1.0f);
  FuseEnd();
  Release();
}

// ---- The blasts ------------------------------------------------------------------------------------

namespace {
// The water blast of the grenades: the underwater effect, a ripple and sound 23.
void UnderWaterBlast(const Vec4* at) {
  WepEffectPortGet().EffWaterBlast(at);
  WepEffectPortGet().EffWaterRipple(at, 1.0f);
  Sound(kPlayerCategory, kSoundUnderWater, at);
}
}  // namespace

void ThrownGrenade19::Blast() {
  // No bank with number 1 means no blast; the test comes before BlastMark, so no noise or impact
  // is recorded either.
  if (blastBank == THROWN_NO_EFFECT_BANK && blastNumber == 1) return;
  BlastMark();
  if (UnderWater(nullptr)) {
    UnderWaterBlast(&position);
  } else {
    int bank = 0, number = 0;
    if (StoredEffect(&bank, &number)) {
      Spawn(&position, bank, number);
    } else {
      Spawn(&position, 0, 13);
      if (FloorUnder(nullptr)) Spawn(&position, 0, 26);
    }
    Sound(kPlayerCategory, 20, &position);
  }
  // Start and end are the same point, with a reach of 6000; the shot is made under water too.
  WepPlayerPortGet().WepShoot(nullptr, &position, &position, 19, 0, 6000.0f);
}

void ThrownGrenade19::FuseEnd() {
  BlastMark();
  WepPlayerPortGet().WepShoot(nullptr, &position, &position, 19, 0, 6000.0f);
  Sound(kPlayerCategory, kSoundUnderWater, &position);
}

// Makes no shot: its result is the alert event, and under water the early return leaves that out.
void ThrownGrenade22::Blast() {
  if (blastBank == THROWN_NO_EFFECT_BANK && blastNumber == 1) return;
  BlastMark();
  if (UnderWater(nullptr)) {
    UnderWaterBlast(&position);
    return;
  }
  int bank = 0, number = 0;
  if (StoredEffect(&bank, &number)) {
    Spawn(&position, bank, number);
  } else {
    Spawn(&position, 0, 11);
    float floor = 0.0f;
    // The second effect needs a floor less than 200 below: at height 1000 a floor at 850 counts,
    // one at 700 does not.
    if (FloorUnder(&floor) && floor > position.y - 200.0f) Spawn(&position, 0, 38);
  }
  Sound(kPlayerCategory, 34, &position);
  AlertEventAdd(&g_AlertEventPool, 1, 75, position, 2500.0f, 1500.0f);
}

void ThrownGrenade22::FuseEnd() { Sound(kPlayerCategory, 35, &position); }

void ThrownGrenade23::Blast() {
  if (blastBank == THROWN_NO_EFFECT_BANK && blastNumber == 1) return;
  BlastMark();
  if (UnderWater(nullptr)) {
    UnderWaterBlast(&position);
  } else {
    int bank = 0, number = 0;
    if (StoredEffect(&bank, &number)) {
      Spawn(&position, bank, number);
    } else {
      Spawn(&position, 0, 12);
      Spawn(nullptr, 0, 63);
    }
    Sound(kPlayerCategory, 19, &position);
  }
  const Vec4 above{position.x, position.y + 500.0f, position.z, 1.0f};
  WepPlayerPortGet().WepShoot(nullptr, &above, &above, 23, 0, 15000.0f);
}

void ThrownGrenade23::FuseEnd() { Sound(kPlayerCategory, 36, &position); }

// Makes no shot of its own, since Flight has already made one along the path. The flags set before
// the call choose the effect: none on a character, 67 on a wall, 66 otherwise.
void ThrownImpact25::Blast() {
  if (blastBank == THROWN_NO_EFFECT_BANK && blastNumber == 1) return;
  BlastMark();
  if (UnderWater(nullptr)) {
    WepEffectPortGet().EffWaterRipple(&position, 1.0f);
    return;
  }
  if (!(classFlags & THROWN_STRUCK_UNIT)) {
    if (classFlags & THROWN_STRUCK_WALL) {
      // Turns the effect to the wall's normal: a normal of (1, 0, 0) gives a yaw of 1.571 and no
      // pitch.
      const Vec4 turn{-std::atan2(lastNormal.y, std::sqrt(lastNormal.x * lastNormal.x + lastNormal.z * lastNormal.z)),
                      std::atan2(lastNormal.x, lastNormal.z), 0.0f, 0.0f};
      Spawn(&position, 0, 67, &turn);
    } else {
      Spawn(&position, 0, 66);
    }
  }
  Sound(kPlayerCategory, kSoundFloor, &position);
}
