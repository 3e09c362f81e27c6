/*
 * Drives a gun on a mount through idle, burst, burst end and cooldown, with a separate broken
 * state. A burst needs a living gunner and a fire request; each frame it turns the gun, pitches
 * and spins the barrels and, after the spin-up, spends rounds on shots. Move reads the hits on the
 * companions first, so a break takes effect in the same frame. A new burst does not refill the
 * rounds; ObjGunReload does. The wall and the looping sound have to go off with the gun, which
 * both Broken and ObjGunDestroy see to.
 */
#include "prog/object/props/obj_mounted_gun.h"

#include <cmath>

#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm5900.pmd";
constexpr uint16_t kFrozenRoom = 0x320;
constexpr uint32_t kStatus2Frozen = 0x2u;
constexpr int kPostBurst = 30, kSpinUp = 30, kFireEvery = 3, kSlowTurnAfter = 14;
constexpr float kMinDistance = 5000.0f, kTurnFast = 0.03926991f, kTurnSlow = 0.019634955f;
// The spin is pi / 15, or 12 degrees a frame, which makes one barrel revolution in 30 frames.
constexpr float kSpin = 0.20943952f, kAimLift = 1400.0f;
constexpr int kBarrelPitch = 2, kBarrelSpin = 3;
constexpr float kSpread = 5000.0f, kRange = 50000.0f, kReach = 6000.0f;
constexpr int kShotKind = 12;
constexpr EmAttackParam kAttack{100.0f, 8, 600, 10, 0, 0};

struct Companion {
  Vec4 offset;
  float radius, length, second;
};
const Companion kCompanions[GUN_COMPANIONS] = {{{430.0f, 0.0f, 520.0f, 1.0f}, 300.0f, 1600.0f, 50.0f},
                                               {{-430.0f, 0.0f, 520.0f, 1.0f}, 300.0f, 1600.0f, 50.0f},
                                               {{0.0f, 0.0f, 0.0f, 1.0f}, 300.0f, 1600.0f, 300.0f}};

ObjMountedGun* Gun(ModelObject* o) { return ObjAs<ObjMountedGun>(o); }

ModelObject* Target(ObjMountedGun* g) {
  ModelObject* t = g->target.Get();
  return t ? t : g_PlayerUnit;
}

bool PlayerAlive() { return g_PlayerUnit && g_SystemWork->game.playerHp > 0; }

void Break(ObjMountedGun* g) { ObjSetRoutine(g, 1, GUN_BROKEN); }

// Kinds 13 and 18 break the gun, or have no effect when it is unbreakable; other kinds just show
// and sound a hit. The event is cleared so that a hit is not handled again next frame.
void CompanionHits(ObjMountedGun* g) {
  for (UnitRef<EnemyBase>& ref : g->companions) {
    EnemyBase* c = ref.Get();
    if (!c) continue;
    const int kind = ObjObjemPortGet().EmAnimPropGetHitKind(c);
    if (!kind) continue;
    if (kind == 13 || kind == 18) {
      if (!g->unbreakable) Break(g);
    } else {
      EmSpawnHitEffect(c, 1, 29, 0, 0, 0);
      ObjSound(OBJ_SOUND_ROOM, 22, &g->position);
    }
    ObjObjemPortGet().EmAnimPropClearEvent(c);
  }
}

// The early return lets the end sound play once per loop, however often this is called.
void StopLoop(ObjMountedGun* g, bool endSound) {
  if (!g->loopSoundOn) return;
  g->loopSoundOn = 0;
  ObjSoundStop(&g->loopSound);
  if (endSound) ObjSound(OBJ_SOUND_ROOM, 37, &g->position);
}

// The yaw toward the target within home +- arc; a narrow arc turns through its front only.
void Turn(ObjMountedGun* g, const Vec4& target) {
  const float dx = target.x - g->position.x, dz = target.z - g->position.z;
  const float distance = std::fmax(std::sqrt(dx * dx + dz * dz), kMinDistance);
  // The speed falls with distance: at 5000 or nearer the factor is 1, at 10000 it is 0.5. The
  // minimum distance also rules out a division by zero.
  const float speed = 1.0f / (distance * 0.0002f) * (g->burstCounter > kSlowTurnAfter ? kTurnSlow : kTurnFast);
  const float wanted = std::atan2(dx, dz);
  if (g->arc >= kMathPi) {
    g->rotation.y = MathWrapAngle(g->rotation.y + MathAngleStep(g->rotation.y, wanted, speed));
    return;
  }
  // Angles from here on are offsets from homeYaw, and the step is not wrapped, which keeps the
  // path through the front. With arc 1.0, offset 0.9 and a target at -2.5 the goal is -1.0, and
  // the gun swings back through 0; the shorter way round would leave the arc.
  const float now = MathWrapAngle(g->rotation.y - g->homeYaw);
  const float goal = std::fmin(std::fmax(MathWrapAngle(wanted - g->homeYaw), -g->arc), g->arc);
  const float step = std::fmin(std::fmax(goal - now, -speed), speed);
  // Brings the gun inside at once if the arc was narrowed past its present yaw.
  const float turned = std::fmin(std::fmax(now + step, -g->arc), g->arc);
  g->rotation.y = MathWrapAngle(g->homeYaw + turned);
}

void Barrels(ObjMountedGun* g, const Vec4& target) {
  if (ModelPart* pitch = ModelGetJoint(g, kBarrelPitch)) {
    const Vec4& at = pitch->jointWorld;
    const float dx = target.x - at.x, dz = target.z - at.z;
    const float wanted = -std::atan2(target.y + kAimLift - at.y, std::sqrt(dx * dx + dz * dz));
    // Closes a tenth of the gap each frame: from 0 toward -0.5 it reaches -0.05, then -0.095. A
    // higher target gives a negative angle.
    pitch->rotation.x = 0.9f * pitch->rotation.x + 0.1f * wanted;
  }
  if (g->firing && PlayerAlive()) {
    if (ModelPart* spin = ModelGetJoint(g, kBarrelSpin)) spin->rotation.z = MathWrapAngle(spin->rotation.z + kSpin);
    if (!g->loopSoundOn) {
      g->loopSoundOn = 1;
      g->loopSound = ObjSound(OBJ_SOUND_ROOM, 36, &g->position, 0, &g->flags);
    }
  } else {
    StopLoop(g, true);
  }
}

void Shot(ObjMountedGun* g) {
  ObjEffect(g, -1, nullptr, nullptr, 1, 31, 0, 0, g);
  ObjSound(OBJ_SOUND_ROOM, 9, &g->position);
  const Vec4 from = ObjJointPoint(g, kBarrelPitch, Vec4{0.0f, 0.0f, 1000.0f, 1.0f});
  // The far point is scattered in the joint's own frame, so the spread turns with the barrels.
  const Vec4 to = ObjJointPoint(g, kBarrelPitch, Vec4{MathRandSF() * kSpread, MathRandSF() * kSpread, kRange, 1.0f});
  ObjShoot(g, &from, &to, kShotKind, OBJ_SHOT_QUIET, kReach);
  Vec4 point{}, normal{};
  uint32_t wall = 0;
  if (HitShape* sphere = PlHitTestShot(&from, &to, &point, &normal, &wall)) {
    if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 7, 1);
    ObjSound(OBJ_SOUND_ROOM, 21, &g_PlayerUnit->position);
    CamShakeStart(0, 0, 5, 22.0f, 2);
    PlSpawnHitEffect(kShotKind, 1, 28);
    PlTakeAttack(g, &kAttack, &from, &to);
    (void)sphere;
    // A hit on the player shortens the rest of the burst: 25 rounds become 10, while 6 stay 6.
    if (g->rounds > GUN_ROUNDS_AFTER_HIT) g->rounds = GUN_ROUNDS_AFTER_HIT;
    return;
  }
  // A shot that met no wall leaves no mark, nor does one on attribute row 0 outside kFrozenRoom.
  if (!wall || (HitAttrRowIndex(wall) == 0 && g_SystemWork->game.currentRoom != kFrozenRoom)) return;
  const Vec4 impact{point.x + normal.x * 30.0f, point.y + normal.y * 30.0f, point.z + normal.z * 30.0f, 1.0f};
  // Points the effect along the surface normal: a floor with normal (0, 1, 0) gives pitch -pi/2, a
  // wall with normal (1, 0, 0) gives yaw pi/2.
  const Vec4 facing{std::asin(-normal.y), std::atan2(normal.x, normal.z), 0.0f, 0.0f};
  ObjEffect(nullptr, -1, &impact, &facing, 1, 30);
  const Vec4 trail{impact.x - from.x, impact.y - from.y, impact.z - from.z, 0.0f};
  EmEffectPortGet().EffSpawnRay(&from, &trail);
  ObjSound(OBJ_SOUND_ROOM, 10, &impact);
}

void Burst(ObjMountedGun* g) {
  EnemyBase* gunner = g->gunner.Get();
  ModelObject* target = Target(g);
  const Vec4 aim = target ? target->position : g->position;
  if (target) Turn(g, aim);
  Barrels(g, aim);
  if (g->firing && PlayerAlive()) {
    ++g->burstCounter;
    // The first shot falls at count 31, then at 34, 37 and so on, so 40 rounds last until count
    // 148.
    if (g->burstCounter > kSpinUp && (g->burstCounter - kSpinUp - 1) % kFireEvery == 0 && g->rounds > 0) {
      --g->rounds;
      Shot(g);
    }
  }
  // Clearing firing from outside or losing the gunner ends the burst here, even with rounds left.
  if (g->rounds == 0 || !gunner || !g->firing) {
    StopLoop(g, true);
    g->routine[2] = GUN_BURST_END;
  }
}

void Intact(ObjMountedGun* g) {
  switch (g->routine[2]) {
    case GUN_IDLE:
      // A request made without a gunner, or during a burst or cooldown, stays pending until it can
      // be met here. Several such requests merge into one.
      if (g->gunner.Get() && g->fireRequest) {
        g->fireRequest = 0;
        g->firing = 1;
        g->burstCounter = 0;
        g->routine[2] = GUN_BURST;
      }
      break;
    case GUN_BURST: Burst(g); break;
    case GUN_BURST_END:
      g->postBurstTimer = kPostBurst;
      g->routine[2] = GUN_COOLDOWN;
      break;
    case GUN_COOLDOWN:
      if (--g->postBurstTimer <= 0) g->routine[2] = GUN_IDLE;
      break;
    default: break;
  }
  g->MatrixUpdate();
}

void Broken(ObjMountedGun* g) {
  // routine[2] guards the teardown, so the effect and the switching off happen once while the
  // matrix is still updated each frame.
  if (g->routine[2] == 0) {
    g->routine[2] = 1;
    ObjEffect(g, -1, &g->position, nullptr, 1, 13);
    StopLoop(g, false);
    for (UnitRef<EnemyBase>& c : g->companions)
      if (EnemyBase* u = c.Get()) u->hp = 0;
    ObjShow(g, false);
    g->body.flags &= ~HIT_BODY_ON;
    if (g->wall) g->wall->state &= ~HIT_OBJ_ENABLED;
  }
  g->MatrixUpdate();
}

}  // namespace

void ObjMountedGun::Move() {
  if (g_SystemWork->game.currentRoom == kFrozenRoom && (g_SystemWork->game.status2 & kStatus2Frozen)) return;
  // Dropping a dead gunner here lets the burst and idle steps test for null alone.
  if (EnemyBase* u = gunner.Get(); !u || u->hp <= 0) gunner.Clear();
  if (routine[1] == GUN_INTACT) CompanionHits(this);
  if (routine[1] == GUN_INTACT)
    Intact(this);
  else
    Broken(this);
  HitBodyStep(&body);
  // The wall is enabled again on each frame the gun is drawn, so after a break it is hiding the
  // gun that keeps the wall off.
  if (wall && ObjDrawn(this)) {
    wall->state |= HIT_OBJ_ENABLED;
    HitObjSetMatrix(wall, &position, &rotation);
  }
}

ObjMountedGun* ObjCreateMountedGun(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* g = ObjMakeAs<ObjMountedGun>(data, position, rotation);
  if (!g) return nullptr;
  ModelPmdAttach(kModel, g, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(g, 0, 1000.0f, 1000.0f, 0.0f, OBJ_VOLUME_4);
  HitBodyInit(&g->body, 0.0f, 1000.0f, 0.0f, 600.0f, 600.0f, 600, 1000.0f, 0, OBJ_BODY_FLAG_2000, 10);
  HitBodySetMode(&g->body, 3);
  g->body.flags &= ~HIT_BODY_BACKGROUND;
  g->fireRequest = 0;
  g->rounds = GUN_ROUNDS;
  // The yaw the gun is placed with becomes the centre of its arc.
  g->homeYaw = g->rotation.y;
  g->arc = kMathPi;
  g->MatrixUpdate();
  const PlacementData dummy = ObjDummyModel();
  for (int i = 0; i < GUN_COMPANIONS; ++i) {
    EnemyBase* c = ObjObjemPortGet().EmAnimPropCreate(dummy, &g->position, &g->rotation, 1);
    if (!c) continue;
    ObjObjemPortGet().EmAnimPropAttach(c, g, 0, 0);
    const Companion& k = kCompanions[i];
    HitShapeInitEx(c, k.offset.x, k.offset.y, k.offset.z, k.radius, k.length, k.second, 1, HIT_SHAPE_ACTIVE);
    g->companions[i].Set(c);
  }
  ObjSetRoutine(g, 1, GUN_INTACT);
  return g;
}

bool ObjGunAddWall(ModelObject* o, const uint8_t* meshTable, uint32_t length, uint32_t entry) {
  ObjMountedGun* g = Gun(o);
  if (!g || !meshTable) return false;
  g->wall = HitObjCreate(&HitSysEat, meshTable, length, &g->position, &g->rotation, entry);
  return g->wall != nullptr;
}

// Move drops this link once the gunner is gone or has no hp, so a replacement has to be set anew.
void ObjGunSetGunner(ModelObject* o, EnemyBase* gunner) {
  if (ObjMountedGun* g = Gun(o)) g->gunner.Set(gunner);
}
void ObjGunSetArc(ModelObject* o, float halfWidth) {
  if (ObjMountedGun* g = Gun(o)) g->arc = halfWidth;
}
void ObjGunSetUnbreakable(ModelObject* o, int flag) {
  if (ObjMountedGun* g = Gun(o)) g->unbreakable = static_cast<uint8_t>(flag);
}
void ObjGunRequestFire(ModelObject* o) {
  if (ObjMountedGun* g = Gun(o)) g->fireRequest = 1;
}
void ObjGunClearSpare(ModelObject* o) {
  if (ObjMountedGun* g = Gun(o)) g->firing = 0;
}
bool ObjGunIsEmpty(ModelObject* o) {
  const ObjMountedGun* g = Gun(o);
  return g && g->rounds == 0;
}
void ObjGunReload(ModelObject* o) {
  if (ObjMountedGun* g = Gun(o)) g->rounds = GUN_ROUNDS;
}
bool ObjGunIsBroken(ModelObject* o) {
  const ObjMountedGun* g = Gun(o);
  return g && g->routine[0] == 1 && g->routine[1] == GUN_BROKEN;
}
void ObjGunDestroy(ModelObject* o) {
  ObjMountedGun* g = Gun(o);
  if (!g) return;
  StopLoop(g, false);
  for (UnitRef<EnemyBase>& c : g->companions) {
    if (EnemyBase* u = c.Get()) u->hp = 0;
    c.Clear();
  }
  ObjShow(g, false);
  if (g->wall) g->wall->state &= ~HIT_OBJ_ENABLED;
  // Starting at step 1 passes over the teardown in Broken, so the gun vanishes without its break
  // effect; the sound, companions and wall are dealt with above.
  ObjSetRoutine(g, 1, GUN_BROKEN, 1);
}
