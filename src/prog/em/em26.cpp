/*
 * Drives a creature that keeps to a stored home point, where it idles, bites, flinches and dies.
 * Move takes hits first, and a hit only rewrites the routine bytes, so the flinch or death it
 * picks can start in the same frame through the routine table. Bite and flinch hand back to idle
 * when their motion ends, while death has no way out. The mirror bit drawn at init reaches the
 * motions through Flags, and idle and hurt sounds share one kept handle. Hit shapes are told apart
 * by the joint number they were added with.
 */
#include "prog/em/em26.h"

#include <cmath>

#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"

const char EM26_MODULE_FILE[] = "rel\\em26.rel";
const EmAttackParam EM26_BITE_ATTACK{600.0f, 8, 300, EM_ATTACK_KEEP_ONE, 0, 10};

namespace {

enum : uint32_t { kModel = 3, kTexture = 4, kTexture1 = 5, kEffects = 6, kDeathKeys = 16 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// The shape joints (joint + 1) whose hits always make it flinch.
enum : uint16_t { kHeadShape = 5, kTailShape = 24 };
enum : int { kBitePart = 4 };
constexpr float kViewRadius = 1000.0f;

const EmMirrorTable<80> kMirror{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 6, 7, 8, 9, 14, 19, 20, 21, 22, 15, 16, 17, 18};

bool Mirrored(const Em26* u) { return (u->typeFlags & EM26_MIRRORED) != 0; }
uint32_t Flags(const Em26* u, uint16_t flags) { return Mirrored(u) ? flags | MOT_PLAY_MIRRORED : flags; }

// A new sound in place of the kept one.
void ReplaceSound(Em26* u, int index) {
  EmTypeSoundStop(&u->sound);
  u->sound = EmTypeSound(u, index);
}

// A timer set to 30 lets thirty calls pass and plays on the next one; the draw gives 30 to 89.
// Only the looping idle step calls this, so the count stands still in other states.
void IdleSound(Em26* u) {
  if (u->soundTimer > 0) {
    --u->soundTimer;
    return;
  }
  u->soundTimer = static_cast<int32_t>(30 + EmTypeRand() % 60);
  ReplaceSound(u, 6);
}

// Effect 3 on the unit whenever its timer is found at 0 (restarting at base + draw mod spread).
void SmallEffect(Em26* u, uint32_t base, uint32_t spread) {
  // Idle and bite share this timer: idle draws 90 to 119 and bite 10 to 29, so a bite that begins
  // with 80 left waits those out before its own shorter range applies.
  if (u->effectTimer > 0) {
    --u->effectTimer;
    return;
  }
  u->effectTimer = static_cast<int32_t>(base + EmTypeRand() % spread);
  EmTypeEffect(u, EM26_BANK, 3);
}

bool PlayerInReach(Em26* u) {
  const EnemyBase* player = EmTypePlayer();
  const FrameObject* head = ModelGetPart(u, kBitePart);
  if (!player || !head) return false;
  return EmPlanarDistance(head->jointWorld, player->position) < 1000.0f &&
         std::fabs(head->jointWorld.y - player->position.y) < 500.0f;
}

void Idle(Em26* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 7, EM_NO_KEYS, 0, Flags(u, kPlay5));
  // Step 1 loops motion 7 and step 2 plays motion 8 once. The motion is stepped inside the
  // conditions, so it advances exactly once a frame whichever branch runs, and motion 8 follows
  // one loop in four on average.
  if (u->routine[2] == 1) {
    if (EmCycled(EmTypeStep(u)) && (EmTypeRand() & 3) == 0) {
      EmTypePlay(u, 8, EM_NO_KEYS, 0, Flags(u, kPlay1));
      ReplaceSound(u, 4);
      u->routine[2] = 2;
    } else {
      IdleSound(u);
    }
  } else if (EmEnded(EmTypeStep(u))) {
    EmTypePlay(u, 7, EM_NO_KEYS, 0, Flags(u, kPlay5));
    u->routine[2] = 1;
  }
  VecLerp(&u->position, &u->home, &u->position, 0.01f);
  SmallEffect(u, 90, 30);
  // Strictly below half: with hpMax 1000, 500 still keeps it idle and 499 lets it bite.
  if (u->hp < u->hpMax / 2 && PlayerInReach(u)) EmSetMoveState(u, EM26_BITE);
}

void BiteTest(Em26* u) {
  const float frame = EmTypeFrame(u);
  const FrameObject* head = ModelGetPart(u, kBitePart);
  // The window includes both frame 8 and frame 15. Only bit 0 of the result closes it for this
  // bite; a result without that bit leaves the test open on the following frames.
  if (u->bitten || frame < 8.0f || frame > 15.0f || !head) return;
  const int hit = EmAttackPlayer(&EM26_BITE_ATTACK, &head->jointWorld, &head->jointPrev, 0);
  if (!hit) return;
  if (hit & 1) {
    PlSpawnHitEffectToward(&head->jointWorld, 1, EM26_BANK, 8);
    u->bitten = 1;
  }
  CamShakeStart(0, 0, 5, 22.0f, 2);
  if (EnemyBase* player = EmTypePlayer()) {
    const FrameObject* root = ModelGetPart(player, 0);
    EmTypeSoundOf(u, 1, 15, root ? &root->jointWorld : &player->position);
  }
  EmTypeVibrate(7);
}

void Bite(Em26* u) {
  if (EmEnterStep(u)) {
    const EnemyBase* player = EmTypePlayer();
    // A limit of pi leaves the yaw difference uncut and only its sign counts: negative plays
    // motion 13, while positive, zero or no player plays 14. The unit itself is not turned here.
    const float turn = player ? MathYawStepTo(&u->position, &player->position, u->rotation.y, kMathPi) : 0.0f;
    if (turn < 0.0f) EmTypePlay(u, 13, 21, 0, Flags(u, kPlay1));
    else EmTypePlay(u, 14, 22, 0, Flags(u, kPlay1));
    u->bitten = 0;
  }
  const uint16_t status = EmTypeStep(u);
  BiteTest(u);
  SmallEffect(u, 10, 20);
  if (EmEnded(status)) EmSetMoveState(u, EM26_IDLE);
}

void RunMove(Em26* u) {
  static void (*const kMove[EM26_MOVE_STATES])(Em26*) = {Idle, Bite};
  EmDispatch(u, kMove);
}

uint16_t HitShapeJoint(const Em26* u) {
  const auto* shape = static_cast<const HitShape*>(u->hitRecord.source);
  // The record's source is only compared, never dereferenced; if it matches no shape the result is
  // 0, which is neither head nor tail.
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == shape) return s->joint;
  return 0;
}

void Flinch(Em26* u) {
  if (EmEnterStep(u)) {
    ReplaceSound(u, 8);
    const uint16_t joint = HitShapeJoint(u);
    const uint32_t motion = joint == kHeadShape ? ((EmTypeRand() & 1) ? 15 : 10) : joint == kTailShape ? 11 : 9;
    EmTypePlay(u, motion, EM_NO_KEYS, 0, Flags(u, kPlay1));
  }
  if (EmEnded(EmTypeStep(u))) EmSetMoveState(u, EM26_IDLE);
}

void Death(Em26* u) {
  if (EmEnterStep(u)) {
    EmFlagClear(u, 5);
    EmFlagSet(u, 8);
    // Drop and kill record belong to the entry step so that they happen once. The key table
    // follows the set number: 7 % 5 = 2 gives table 18.
    EmDropItem(u);
    EmRecordKill(u);
    EmTypePlay(u, 12, kDeathKeys + u->setNumber % 5, 0, Flags(u, kPlay1));
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    ReplaceSound(u, 8);
    EmTypeEffect(u, EM26_BANK, 2);
  }
  if (u->routine[2] == 1 && EmEnded(EmTypeStep(u))) {
    if (const FrameObject* body = ModelGetPart(u, 2)) EmTypeEffectAt(u, EM26_BANK, 4, body->jointWorld);
    u->routine[2] = 2;  // the body stays as it lies
  }
  if (u->typeFlags & EM26_BURNT) EmTypeDarken(u);
}

void RunDamage(Em26* u) {
  static void (*const kDamage[])(Em26*) = {Flinch};
  EmDispatchDamage(u, kDamage);
}
void RunDie(Em26* u) {
  static void (*const kDie[])(Em26*) = {Death};
  // Without this flag Move no longer returns early off screen, so a death that has begun plays on.
  // A kill taken while culled reaches this line only when the unit comes into view.
  u->motion.stateFlags &= ~MOT_STATE_VIEW_CULL;
  EmDispatchDamage(u, kDie);
}

void HitCheck(Em26* u) {
  if (u->hp > 0 && EmTypeAlertKills(u)) {
    u->hp = 0;
    EmTypeRecordKill(u);
    u->typeFlags |= EM26_BURNT;
    return EmSetRoutine(u, EM_ROUTINE_DYING, 0);
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  if (Em26IgnoresKind(kind) || u->hp <= 0) return;  // a dead body takes no more hits
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  const bool near = EmTypeHitNear(u);
  EmApplyDamage(u, Em26HitDamage(u, kind, near), 0);
  const FrameObject* part = ModelGetPart(u, 0);
  const bool close = MathDistance(&g_SystemWork->camera.eye, part ? &part->jointWorld : &u->position) < 2000.0f;
  EmSpawnHitEffect(u, EM26_BANK, Em26HitEffect(kind, near, close), 0, 0, 0);
  EmTypeSound(u, 10);
  if (u->hp <= 0) return EmSetRoutine(u, EM_ROUTINE_DYING, 0);
  // Hits away from head and tail flinch one time in five; without a flinch the current state
  // simply goes on, so a bite is not broken off.
  const uint16_t joint = HitShapeJoint(u);
  if (joint == kHeadShape || joint == kTailShape || EmTypeRand() % 5 == 0) EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
}

void Em26Init(Em26* u) {
  if (!EmTypeSetBody(u, kModel, u->variant == 1 ? kTexture1 : kTexture,
                     u->variant == 1 ? "XFile\\Em\\em26\\em2600.pmd" : "XFile\\Em\\em26\\em2601.pmd"))
    return;
  EmFlagSet(u, 11);
  EmTypeSetMirror(u, kMirror);
  if (EmTypeRand() & 1) u->typeFlags |= EM26_MIRRORED;
  else u->typeFlags &= ~EM26_MIRRORED;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 3, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 750.0f, 650.0f, 350.0f, 1250.0f, 1250, 750.0f, 0, HIT_BODY_BOX, 0);
  u->body.flags = static_cast<uint16_t>((u->body.flags & ~HIT_BODY_BACKGROUND) | HIT_BODY_RANK2);
  EmFlagSet(u, 3);
  EmFlagSet(u, 1);
  HitShapeInit(u, 0, -150, -150, 500, 1200, 2, 5);
  HitShapeAdd(u, &u->shapes[0], 0, -50, -100, 300, 350, kHeadShape, 5);
  HitShapeAdd(u, &u->shapes[1], 0, 0, -200, 100, 200, kTailShape, 5);
  EmTypeRegisterEffects(u, kEffects);
  u->soundTimer = static_cast<int32_t>(30 + EmTypeRand() % 60);
  u->effectTimer = static_cast<int32_t>(10 + EmTypeRand() % 20);
  u->soundSlots = EmSoundHelperGet();
  u->shared = EmSharedGet();
  // Must be set before RunMove below, since idle already pulls toward home on its first step.
  u->home = u->position;
  EmFlagSet(u, 5);
  EmSetMoveState(u, EM26_IDLE);
  EmTypePlay(u, 7, EM_NO_KEYS, 0, Flags(u, kPlay1));
  EmTypeStep(u);
  RunMove(u);
}

}  // namespace

bool Em26IgnoresKind(uint8_t kind) {
  switch (kind) {
    case 14: case 20: case 22: case 23: case 25: case 31: case 32: case 42: return true;
    default: return false;
  }
}

int Em26HitDamage(const Em26* u, uint8_t kind, bool near) {
  if (kind > 48) return 100;
  return EmGetDamage(u, kind, near ? 1 : 0);
}

int Em26HitEffect(uint8_t kind, bool near, bool close) {
  switch (kind) {
    case 7: case 8: case 33: return near ? (close ? 7 : 1) : 0;
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 17: case 20: case 21: case 38: case 40: case 43:
      return 0;
    case 11: case 12: case 27: case 29: case 39: return 5;
    case 16: return 6;
    default: return 1;
  }
}

void Em26::Move() {
  if (routine[0] != EM_ROUTINE_INIT) HitCheck(this);
  // Cleared after the hit check and before the routine; the mirror bit 0x10 and the burnt bit 0x20
  // lie outside the mask 0xF and persist.
  typeFlags &= ~EM26_FRAME_BITS;
  if (routine[0] != EM_ROUTINE_INIT) {
    for (int n : {1, 2})
      if (ModelPart* part = ModelGetJoint(this, n)) part->scale.x = 1.0f;
    // Off screen nothing of it moves.
    const Vec4 centre{position.x, position.y + kViewRadius, position.z, 1.0f};
    // The centre is raised by the radius, so the sphere spans from the unit's position to 2000
    // above it. Hits were already taken at this point, so the unit can be hurt while culled.
    if ((motion.stateFlags & MOT_STATE_VIEW_CULL) && !CamSphereInView(&centre, kViewRadius, CamGetFrustum())) return;
  }
  static void (*const kRoutines[])(Em26*) = {Em26Init, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em26, EM26_MODULE_FILE);
