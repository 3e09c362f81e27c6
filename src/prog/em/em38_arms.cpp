// Type 0x38's arms: the idle's choice by the player's height and the rank, the dormant arm, its revival
// and knock-out, the sweep with its dodge prompt, the low and high reaches with their counter prompts and
// their grab, the slam, and the throw of a caught player.
#include <cmath>

#include "prog/em/em38.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : int { kRankMissed = 11, kRankCounter = 9, kPromptPriority = 37, kPromptBucket = 11 };
enum : int { kAmbient = 0, kReviveSound = 8, kDownSound = 9, kBlowSound = 13, kThrowSound = 38, kThrowVoice = 41 };
// The player's main routines the arms read: hurt, dying, and run by an enemy.
enum : uint8_t { kPlayerHurt = 1, kPlayerDying = 2, kPlayerHeld = 4 };
constexpr float kHighPlayer = 2000.0f, kSweepTurn = 0.69813174f;

void To(Em38* u, uint8_t sub) { EmSetMoveState(u, sub); }
bool Mirrored(const Em38* u) { return Em38Role(u) == EM38_ARM_MIRRORED; }
// The number of a side's effect: the other arm's for the mirrored one.
int Side(const Em38* u, int plain, int mirrored) { return Mirrored(u) ? mirrored : plain; }

bool Beaten(Em38* u) {
  if (u->hp > 1) return false;
  To(u, EM38_ARM_KNOCKED_OUT);
  return true;
}

// An attack's start: its effect, the pause before the next, nothing landed or taken, the offers by rank
// and the coin.
void AttackStart(Em38* u, int effect, int offers) {
  Em38Effect(u, effect, u->effectGroupArm);
  Em38SetAttackPause(u);
  u->attackLanded = u->counterTaken = 0;
  u->counter = offers;
  u->coin = static_cast<int32_t>(EmTypeRand() & 1);
}

// The blows of the sweep and the slam: joints 7 to 18 until one lands.
void Blows(Em38* u, int record) {
  if (!(EmTypeEvents(u) & 1) || u->attackLanded || !Em38StrikeJoints(u, record, 7, 18)) return;
  Em38KnockDown(u);
  EmTypeSound(u, kBlowSound);
}

// The offers end for good once the player is hurt, dying or taken (checked every frame of the attack).
void CheckTaken(Em38* u) {
  const EnemyBase* p = EmTypePlayer();
  if (p && (p->routine[0] == kPlayerHurt || p->routine[0] == kPlayerDying || StatFlagTest(EM38_STAT_TAKEN)))
    u->counterTaken = 1;
}

// The prompt's offers: one a frame while offers are left and nothing was taken or landed (registered
// while the player stands on the arm's side).
void Offer(Em38* u, bool onSide, ActionPromptCallback callback) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return;
  CheckTaken(u);
  if (u->counter <= 0 || u->counterTaken || u->attackLanded) return;
  --u->counter;
  if (!onSide) return;
  ActionPromptAdd(g_ActionPrompts, kPromptPriority, kPromptBucket, callback, u, p->routine[0] == kPlayerHeld ? 3 : 1,
                  u->coin ? 3 : 4, PROMPT_CALL, 0);
}

float PlayerX() {
  const EnemyBase* p = EmTypePlayer();
  return p ? p->position.x : 0.0f;
}

// The sweep's lean: the step from 4000 ahead of the arm toward the player, from the arm's yaw turned
// 40 degrees out; full lean at 45 degrees toward one side and 20 toward the other.
float SweepTarget(Em38* u) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return 0.0f;
  const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 4000.0f);
  const float yaw = u->rotation.y + (Mirrored(u) ? -kSweepTurn : kSweepTurn);
  const float step = MathYawStepTo(&ahead, &p->position, yaw, kPi);
  const float wide = 0.7853982f, narrow = 0.34906587f, wideScale = 324.6761f, narrowScale = 730.5212f;
  if (!Mirrored(u))
    return step > 0.0f ? std::fmin(step, wide) * wideScale : std::fmax(step, -narrow) * narrowScale;
  return step > 0.0f ? std::fmin(step, narrow) * narrowScale : std::fmax(step, -wide) * wideScale;
}

// The low and high reaches: the motion, the wait before the first offer, then the offers.
void Reach(Em38* u, bool high) {
  u->typeFlags |= EM38_BUSY;
  if (EmEnterStep(u)) {
    if (high) EmTypePlay(u, Mirrored(u) ? 59 : 57, Mirrored(u) ? 60 : 58, 10, Em38ArmFlags(u, kPlay1));
    else EmTypePlay(u, 49, 50, 10, Em38ArmFlags(u, kPlay1));
    AttackStart(u, high ? Side(u, 27, 26) : Side(u, 20, 21), Em38PromptOffers(high ? 2 : 1));
    u->timer = high ? 20 : 10;
  }
  if (EmEnded(EmTypeStep(u))) {
    if (high || !u->attackLanded) GameRankEvent(kRankMissed);
    return To(u, EM38_ARM_IDLE);
  }
  if (Beaten(u)) return;
  if (u->timer > 0) {
    CheckTaken(u);
    --u->timer;
    return;
  }
  const float x = PlayerX(), reach = high ? 6000.0f : 4000.0f;
  const bool onSide = Mirrored(u) ? x < reach : x > -reach;
  Offer(u, onSide, high && Mirrored(u) ? Em38PromptCounterB : Em38PromptCounterA);
}

}  // namespace

void Em38SetAttackPause(Em38* u) {
  const uint8_t rank = Em38Rank();
  int32_t pause = 270;
  if (rank < 3) pause = 330;
  if (rank > 7) pause = 210;
  u->attackPause = pause;
}

int32_t Em38PromptOffers(int attack) {
  static const int32_t kOffers[4][3] = {{25, 25, 30}, {27, 27, 33}, {22, 22, 27}, {19, 19, 24}};
  const uint8_t rank = Em38Rank();
  int row = 0;
  if (rank < 2) row = 1;
  if (rank > 7) row = 2;
  if (rank >= 10) row = 3;
  return kOffers[row][attack < 0 || attack > 2 ? 0 : attack];
}

// ---- The states ------------------------------------------------------------------------------------------

void Em38ArmIdle(Em38* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 46, EM_NO_KEYS, 30, Em38ArmFlags(u, kPlay5));
  EmTypeStep(u);
  if (EmTimerRun(u->ambientTimer)) {
    u->ambientTimer = 60;
    EmTypeSound(u, kAmbient);
  }
  const Em38* body = Em38Link(u, EM38_BODY);
  if (body && body->hp <= 0) return To(u, EM38_ARM_KNOCKED_OUT);
  if (Beaten(u) || u->attackPause > 0) return;
  const EnemyBase* p = EmTypePlayer();
  if (!p) return;
  const uint8_t rank = Em38Rank();
  if (p->position.y > kHighPlayer) {
    if (body && (body->typeFlags & EM38_ROARING)) return To(u, EM38_ARM_REACH_HIGH);
    if (body && Em38Coin10(2) && rank >= 2) return To(u, EM38_ARM_REACH_LOW);
    return To(u, EM38_ARM_SWEEP);
  }
  if (rank >= 2) To(u, EM38_ARM_SLAM);
}

void Em38ArmDown(Em38* u) {
  const uint32_t flags = Em38ArmFlags(u, kPlay5);
  if (EmEnterStep(u)) {
    u->typeFlags &= ~EM38_ARM_UP;
    EmTypePlay(u, 47, EM_NO_KEYS, 0, flags);
  } else if (u->motion.data && !u->ownMissing) {
    MotSet(u, &u->motion, u->motion.data, u->motion.table, 0, flags, 0);
  }
  EmTypeStep(u);
}

void Em38ArmRevive(Em38* u) {
  u->typeFlags |= EM38_BUSY;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 47, EM_NO_KEYS, 0, Em38ArmFlags(u, kPlay5));
    Em38EffectPlain(u, Side(u, 31, 33), nullptr);
    Em38Effect(u, 35, u->effectGroupArm);
    u->attackPause = 0;
    EmTypeSound(u, kReviveSound);
    u->typeFlags |= EM38_ARM_UP;
  }
  if (EmCycled(EmTypeStep(u))) To(u, EM38_ARM_IDLE);
}

void Em38ArmKnockedOut(Em38* u) {
  u->typeFlags |= EM38_BUSY;
  if (EmEnterStep(u)) {
    Em38KillEffects(u, u->effectGroupArm);
    EmTypePlay(u, 48, EM_NO_KEYS, 10, Em38ArmFlags(u, kPlay1));
    Em38EffectPlain(u, Side(u, 32, 33), nullptr);
    EmTypeSound(u, kDownSound);
    u->typeFlags &= ~EM38_ARM_UP;
  }
  if (EmEnded(EmTypeStep(u))) To(u, EM38_ARM_DOWN);
}

void Em38ArmSweep(Em38* u) {
  u->typeFlags |= EM38_BUSY;
  if (EmEnterStep(u)) {
    Em38BlendStart(u, 51, 52, Mirrored(u) ? 54 : 53, Mirrored(u) ? 53 : 54, Em38ArmFlags(u, kPlay1), 30);
    AttackStart(u, Side(u, 22, 23), Em38PromptOffers(0));
  }
  u->blendWeight = 0.8f * u->blendWeight + 0.2f * SweepTarget(u);
  if (Em38Blended(u)) {
    if (!u->attackLanded) GameRankEvent(kRankMissed);
    return To(u, EM38_ARM_IDLE);
  }
  if (Beaten(u)) return;
  Blows(u, EM38_ATTACK_SWEEP);
  const float x = PlayerX();
  Offer(u, Mirrored(u) ? x < -3000.0f : x > 3000.0f, Em38PromptDodge);
}

void Em38ArmGrabCheck(Em38* u) {
  if (!(EmTypeEvents(u) & 1)) return;
  u->attackLanded = 0;
  if (!Em38StrikeJoints(u, EM38_ATTACK_GRAB, 7, 18)) return;
  u->attackLanded = 1;
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM38_ARM_THROW);
}

void Em38ArmReachLow(Em38* u) { Reach(u, false); }
void Em38ArmReachHigh(Em38* u) { Reach(u, true); }

void Em38ArmSlam(Em38* u) {
  u->typeFlags |= EM38_BUSY;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 55, 56, 10, Em38ArmFlags(u, kPlay1));
    Em38Effect(u, Side(u, 24, 25), u->effectGroupArm);
    Em38SetAttackPause(u);
    u->attackLanded = 0;
  }
  if (EmEnded(EmTypeStep(u))) {
    if (!u->attackLanded) GameRankEvent(kRankMissed);
    return To(u, EM38_ARM_IDLE);
  }
  if (Beaten(u)) return;
  Blows(u, EM38_ATTACK_SLAM);
}

void Em38ArmThrow(Em38* u) {
  u->typeFlags |= EM38_BUSY;
  EnemyBase* p = EmTypePlayer();
  if (EmEnterStep(u)) {
    EmTypePlay(u, 61, 62, 0, Em38ArmFlags(u, kPlay1));
    EmPlayerPortGet().PlSetFaceAnim(1);
    Em38HandPlayer(u, Em38PlThrown);
    if (p && Mirrored(u)) p->routine[3] = 1;
    Em38EffectPlain(u, 7, u);
  }
  const uint16_t status = EmTypeStep(u);
  if (EmTypeFrameWithin(u, 14.7f, 15.3f) && Em38Link(u, EM38_CORE)) Em38CoreVoice(u, kThrowVoice);
  if (EmTypeFrameWithin(u, 9.7f, 10.3f) && p) {
    const Vec4 at = Em38Joint(u, 4);
    SndSeRequest(EM_TYPE_SOUND_CATEGORY, kThrowSound, &at.x, u->id, 0, &p->flags);
  }
  if (EmEnded(status)) To(u, EM38_ARM_IDLE);
}

// ---- The prompts ---------------------------------------------------------------------------------------------

namespace {

void Taken(void* target, EmRoutine routine) {
  auto* arm = static_cast<Em38*>(target);
  if (!arm || !UnitIsLive(arm)) return;
  Em38HandPlayer(arm, routine);
  arm->counterTaken = 1;
  GameRankEvent(kRankCounter);
}

}  // namespace

void Em38PromptCounterA(void* arm, int32_t) { Taken(arm, Em38PlCounterA); }
void Em38PromptCounterB(void* arm, int32_t) { Taken(arm, Em38PlCounterB); }
void Em38PromptDodge(void* arm, int32_t) { Taken(arm, Em38PlDodge); }
