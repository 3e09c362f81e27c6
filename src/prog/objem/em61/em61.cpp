/*
 * Runs a trap that is either armed or spent, with hit points above zero as the sign that it can
 * still go off. Each Move takes a waiting hit first and then runs the current state; the armed
 * state offers the step-over prompt and tests for units in reach. A shot, a reached unit and
 * Em61Break all end in SetOff, which hides the trap and enters the spent state. That state marks
 * the record, from which Em61Create later makes the trap spent at once.
 */
#include "prog/objem/em61/em61.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPromptReach = 5000.0f, kReach = 500.0f;
// The centre is tested first. At scale 1 the points lie 400 apart and each reaches 500, so the
// covered stretch runs unbroken from -900 to 900.
constexpr float kPoints[3] = {0.0f, -400.0f, 400.0f};
enum : int { PROMPT_TEXT = 37, PROMPT_BUCKET = 11, PROMPT_STEP_KIND = 3 };
enum : int { SHOT_KIND = 18, SHOT_FLAGS = 3, STEP_OVER_SAFE = 15, STEP_OVER_BLEND = 5 };
enum : int { SOUND_TRIGGERED = 7, SOUND_SHOT = 8 };

Em61* LinkedTrap(EnemyBase* player) { return Em61Of(player->linkedUnit.Get()); }

// The step-over, on the player: the trap's motion, and no hit gets through while it plays.
void StepOver(EnemyBase* player) {
  Em61* t = LinkedTrap(player);
  if (!t || !t->actionMotion.base) return EmPlayerPortGet().PlClearExtRoutine();
  // Renewed on every call, so the 15 cannot run out during a longer motion. A player given back
  // above, for want of a trap or a motion, does not get it.
  EmHitSetTimer(&player->hitRecord, 0, STEP_OVER_SAFE);
  if (player->routine[2] == 0) {
    MotSet(player, &player->motion, &t->actionMotion, nullptr, STEP_OVER_BLEND, 1, 0);
    player->routine[2] = 1;
    return;
  }
  if (MotUpdate(player) & MOT_STATUS_AT_END) EmPlayerPortGet().PlClearExtRoutine();
}

void Accepted(void* target, int32_t) {
  Em61* t = Em61Of(static_cast<EnemyBase*>(target));
  if (!t) return;
  t->steppedOver = 1;
  EmPlayerPortGet().PlSetExtRoutine(t, StepOver);
}

// Zero hit points keep TakeHit and Em61Break from setting it off twice. With no effect bank there
// is neither effect nor sound, yet it is hidden and spent all the same.
void SetOff(Em61* t, int effect, int sound) {
  t->hp = 0;
  if (t->effectBank != OBJEM_BANK_NONE) {
    ObjEffect(nullptr, -1, &t->position, &t->rotation, t->effectBank, effect, 0, 0, t);
    ObjemRoomSound(t, sound);
  }
  t->flags &= ~OBJEM_FLAG_DRAWN;
  ObjemSetState(t, EM61_SPENT);
}

// A blast kind goes by distance alone: 0 beyond the near limit, 1 within it. Of the other kinds
// the listed ones give 0 and the rest 1, so a non-blast 12 gives 0 and a non-blast 13 gives 1.
int ShotEffect(const Em61* t, uint8_t kind) {
  if (ObjemBlastKind(kind)) return ObjemHitDistance2(t) > OBJEM_NEAR2 ? 0 : 1;
  if (kind <= 4 || (kind >= 9 && kind <= 12) || kind == 16 || kind == 17 || kind == 20 || kind == 21 || kind == 27 ||
      kind == 29 || (kind >= 38 && kind <= 40) || kind == 43)
    return 0;
  return 1;
}

void TakeHit(Em61* t) {
  if (t->hp <= 0) return;
  uint8_t kind = 0;
  if (!ObjemTakePending(t, &kind) || ObjemIgnoredKind(kind)) return;
  if (ObjemTimerClearingKind(kind)) t->hitRecord.timer = 0;
  SetOff(t, ShotEffect(t, kind), SOUND_SHOT);
}

// Offered within 5000 on the flat, up to 90 degrees either side of the trap's facing. Once
// accepted, steppedOver holds it back until the armed state is entered anew.
void Prompt(Em61* t) {
  const ModelObject* player = g_PlayerUnit;
  if (!player || t->steppedOver || EmFlatDist2(player->position, t->position) > kPromptReach * kPromptReach) return;
  if (std::fabs(MathYawDelta(&t->position, &player->position, t->rotation.y)) > kHalfPi) return;
  ActionPromptAdd(g_ActionPrompts, PROMPT_TEXT, PROMPT_BUCKET, Accepted, t, PROMPT_WEAPON_OK, PROMPT_STEP_KIND,
                  PROMPT_CALL, 0);
}

// The three points along its first part: the first that reaches the player or a unit sets it off.
void TriggerTest(Em61* t) {
  t->hitRecord.timer = 1;
  for (float x : kPoints) {
    const Vec4 local{x, 0.0f, 0.0f, 1.0f};
    Vec4 at{};
    MtxApplyPoint(t->parts ? &t->parts->world : &t->world, &local, &at);
    // The player is tried first, and a point that reaches them fires no shot of its own. The early
    // return also leaves the timer at 1; only a test that finds nothing puts it back to 0.
    if (EmBlastPlayer(&at, kReach) || ObjShoot(nullptr, &at, &at, SHOT_KIND, SHOT_FLAGS, kReach)) {
      SetOff(t, 2, SOUND_TRIGGERED);
      return;
    }
  }
  t->hitRecord.timer = 0;
}

void Armed(Em61* t) {
  if (t->routine[2] == 0) {
    t->Update();
    t->counter = 30;
    t->steppedOver = 0;
    t->routine[2] = 1;
  }
  t->flags |= OBJEM_FLAG_REST;
  Prompt(t);
  TriggerTest(t);
}

void Spent(Em61* t) {
  if (t->routine[2] == 0) {
    // Em61SetSpent and a destroyed record lead here without SetOff, so this entry step has to zero
    // the hit points and hide the trap itself.
    ObjemRecordMark(t->record, OBJEM_RECORD_DESTROYED);
    t->hp = 0;
    t->flags &= ~OBJEM_FLAG_DRAWN;
    t->routine[2] = 1;
  }
  t->flags |= OBJEM_FLAG_REST;
}

}  // namespace

Em61* Em61Of(EnemyBase* unit) { return unit && UnitIsLive(unit) ? dynamic_cast<Em61*>(unit) : nullptr; }

EnemyBase* Em61Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int record) {
  auto* t = static_cast<Em61*>(ObjemTake(OBJEM_61, false, data, position, rotation));
  if (!t) return nullptr;
  EtcApplyTint(t, 13);
  t->effectBank = OBJEM_BANK_NONE;
  HitBodyInit(&t->body, 0.0f, 0.0f, 0.0f, 700.0f, 400.0f, 500, 500.0f, 0, 2, 0);
  t->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  // Half the width and depth plus a margin of 50: the default 3500 by 10 gives half sizes of 1800
  // and 55.
  HitShapeInitEx(t, 0.0f, -200.0f, 0.0f, t->width / 2.0f + 50.0f, t->height, t->depth / 2.0f + 50.0f, 0, 1);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&t->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(t, OBJEM_STATE_HITTABLE), EmFlagSet(t, OBJEM_STATE_OBJECT);
  t->flags &= ~OBJEM_FLAG_CLEARED;
  t->hp = t->hpMax = OBJEM_HP_FULL;
  t->record = static_cast<uint8_t>(record);
  if (const uint16_t* word = ObjemRecordWord(record); word && (*word & OBJEM_RECORD_DESTROYED)) t->hp = 0;
  ObjemSetState(t, t->hp <= 0 ? EM61_SPENT : EM61_ARMED);
  return t;
}

void Em61::Move() {
  TakeHit(this);
  flags &= ~OBJEM_FLAG_REST;
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, EM61_ARMED);
  if (routine[0] != EM_ROUTINE_NORMAL) return;
  if (routine[1] == EM61_ARMED) Armed(this);
  else if (routine[1] == EM61_SPENT) Spent(this);
}

void Em61SetEffectBank(EnemyBase* trap, int bank) {
  if (Em61* t = Em61Of(trap)) t->effectBank = static_cast<uint8_t>(bank);
}

void Em61SetActionMotion(EnemyBase* trap, const uint8_t* motion, uint32_t length) {
  Em61* t = Em61Of(trap);
  if (!t) return;
  // A refused motion is replaced by an empty one, whose null base StepOver checks for; an earlier
  // motion is not kept.
  if (!motion || !MotionDataBind(&t->actionMotion, motion, length, kEm61ActionMotion)) t->actionMotion = MotionData{};
}

void Em61Break(EnemyBase* trap) {
  if (Em61* t = Em61Of(trap); t && t->hp > 0) SetOff(t, 0, SOUND_SHOT);
}

void Em61SetSpent(EnemyBase* trap) {
  if (Em61* t = Em61Of(trap)) ObjemSetState(t, EM61_SPENT);
}
