// The routines type 0x38 runs on the player: swallowed by the body, thrown by an arm, knocked down by a
// blow, the two counters and the dodge the arms' prompts start, and the dodge's close camera. Each plays
// the creature's motions on the player, its package lent to him for the frame.
#include <cmath>

#include "prog/em/em38.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kMirror1 = kPlay1 | MOT_PLAY_MIRRORED;
enum : int { kPlayerSounds = 1, kStepSounds = 5, kRankMissed = 11, kThrowHit = 550, kPlayerVoiceJoint = 4 };
enum : int { kPlayerBank = 3 };
constexpr float kCounterTurn = 0.3926991f;

uint8_t& Step(EnemyBase* p) { return p->routine[2]; }
int16_t PlayerHp() { return g_SystemWork->game.playerHp; }
bool At(const EnemyBase* p, float f) { return EmTypeModelAt(p, f); }

Vec4 PlayerJoint(EnemyBase* p, int joint) {
  const ModelPart* part = ModelGetJoint(p, joint);
  return part ? part->jointWorld : p->position;
}
// A sound of the player's lists (1 his own, 5 his steps) at him or at his joint, tracked by him.
void Sound(EnemyBase* p, int category, int index, int joint = -1) {
  const Vec4 at = joint >= 0 ? PlayerJoint(p, joint) : p->position;
  EmTypeSoundOf(p, category, index, &at);
}

// What the throw, swallow and knock-down do every frame: the player marked as taken, no hits for 10.
void Taken(EnemyBase* p) {
  StatFlagSet(EM38_STAT_TAKEN);
  EmHitSetTimer(&p->hitRecord, 0, 10);
}
void End(EnemyBase* p) {
  p->linkPos = p->position;
  EmTypeRoutineEnd(p);
}

// The player put at a point of the unit's frame, turned to face it.
void PlaceFacing(Em38* u, EnemyBase* p, float x, float y, float z) {
  p->position = EmFramePoint(u, x, y, z);
  p->rotation = Vec4{0.0f, MathWrapAngle(u->rotation.y + kPi), 0.0f, 0.0f};
}

// The counters' and the dodge's second step: the turn toward the arm, the motion, and the end after
// their 50 frames or at the motion's end.
void CounterStep(Em38* u, EnemyBase* p) {
  if (u->turnActive) EmTypeTurnTo(p, u->position, kCounterTurn);
  if (EmEnded(EmTypeStepOn(u, p))) u->holdFrames = 0;
  if (EmTimerRun(u->holdFrames)) EmPlayerPortGet().PlClearExtRoutine();
}

}  // namespace

void Em38HandPlayer(Em38* u, EmRoutine routine) {
  if (!EmTypePlayer()) return;
  EmPlayerPortGet().PlSetExtRoutine(u, routine);
}

void Em38PlSwallowed(EnemyBase* p) {
  auto* u = EmTypeRoutineHolder<Em38>(p);
  if (!u) return;
  Taken(p);
  if (Step(p) == 0) {
    HitBodySwitch(&p->body, false);
    PlaceFacing(u, p, -106.0f, -5817.0f, 13351.18f);
    EmTypePlayOn(u, p, 69, EM_NO_KEYS, 0, kPlay1);
    g_SystemWork->game.playerHp = 0;
    Step(p) = 1;
  }
  EmTypeStepOn(u, p);
  End(p);
}

void Em38PlThrown(EnemyBase* p) {
  auto* u = EmTypeRoutineHolder<Em38>(p);
  if (!u) return;
  Taken(p);
  const bool mirrored = p->routine[3] != 0;
  switch (Step(p)) {
    case 0:
      HitBodySwitch(&p->body, false);
      PlaceFacing(u, p, mirrored ? -7405.05f : 7405.05f, -2000.0f, 11349.85f);
      EmTypePlayOn(u, p, 70, EM_NO_KEYS, 0, mirrored ? kMirror1 : kPlay1);
      Em38EffectPlain(u, 14, p);
      Step(p) = 1;
      [[fallthrough]];
    case 1: {
      const uint16_t s = EmTypeStepOn(u, p);
      if (At(p, 88.0f)) {
        EmApplyDamage(p, kThrowHit, 0);
        EmPlayerPortGet().PlPlayVoice(0);
        Sound(p, kStepSounds, 5);
        EmTypeVibrate(11);
      }
      if (EmEnded(s) && PlayerHp() > 0) Step(p) = 2;
      break;
    }
    case 2:
      HitBodySwitch(&p->body, true);
      EmTypePlayOn(u, p, 75, EM_NO_KEYS, 0, kPlay1);
      Sound(p, kPlayerSounds, 41, 0);
      Sound(p, kPlayerSounds, 4);
      Em38EffectPlain(u, 28, p);
      Step(p) = 3;
      [[fallthrough]];
    default: {
      const uint16_t s = EmTypeStepOn(u, p);
      if (At(p, 22.0f)) Sound(p, kStepSounds, 2);
      if (At(p, 20.0f)) Sound(p, kStepSounds, 3);
      if (EmEnded(s)) {
        p->linkPos = p->position;
        return EmTypeRoutineRelease(p);
      }
      break;
    }
  }
  End(p);
}

void Em38PlKnockedDown(EnemyBase* p) {
  auto* u = EmTypeRoutineHolder<Em38>(p);
  if (!u) return;
  Taken(p);
  if (Step(p) == 0) {
    const bool dead = PlayerHp() <= 0;
    EmTypePlayOn(u, p, dead ? 72 : 71, EM_NO_KEYS, 5, kPlay1);
    Em38EffectPlain(u, dead ? 13 : 12, p);
    EmPlayerPortGet().PlPlayVoice(dead ? 13 : 0);
    Step(p) = 1;
  }
  const uint16_t s = EmTypeStepOn(u, p);
  if (EmEnded(s) && PlayerHp() > 0) {
    p->linkPos = p->position;
    return EmTypeRoutineRelease(p);
  }
  if (At(p, 5.0f)) Sound(p, kStepSounds, 5);
  if (PlayerHp() > 0) {
    if (At(p, 88.0f) || At(p, 117.0f)) Sound(p, kStepSounds, 0);
    if (At(p, 107.0f) || At(p, 131.0f)) Sound(p, kStepSounds, 1);
    if (At(p, 60.0f)) {
      Sound(p, kPlayerSounds, 4);
      Sound(p, kPlayerSounds, 41, 0);
    }
  }
  End(p);
}

void Em38PlCounterA(EnemyBase* p) {
  auto* u = EmTypeRoutineHolder<Em38>(p);
  if (!u) return;
  p->hitRecord.timer = 30;
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, 77, EM_NO_KEYS, 5, kPlay1, 5);
    EmTypeEffect(p, kPlayerBank, 20);
    Sound(p, kPlayerSounds, 67, kPlayerVoiceJoint);
    Sound(p, kPlayerSounds, 68, kPlayerVoiceJoint);
    u->holdFrames = 50, u->turnActive = 15, u->closeCamera = 0;
    Step(p) = 1;
  }
  if (At(p, 11.0f)) Sound(p, kPlayerSounds, 79);
  if (At(p, 22.0f)) Sound(p, kStepSounds, 20);
  if (At(p, 37.0f) || At(p, 50.0f)) Sound(p, kStepSounds, 2);
  if (At(p, 38.0f) || At(p, 51.0f)) Sound(p, kStepSounds, 3);
  CounterStep(u, p);
  EmTypeRoutineEnd(p);
}

void Em38PlCounterB(EnemyBase* p) {
  auto* u = EmTypeRoutineHolder<Em38>(p);
  if (!u) return;
  EmHitSetTimer(&p->hitRecord, 0, 30);
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, 78, EM_NO_KEYS, 5, kPlay1);
    Sound(p, kPlayerSounds, 72);
    GameRankEvent(kRankMissed);
    Step(p) = 1;
  }
  if (EmEnded(EmTypeStepOn(u, p))) EmPlayerPortGet().PlClearExtRoutine();
  EmTypeRoutineEnd(p);
}

void Em38PlDodge(EnemyBase* p) {
  auto* u = EmTypeRoutineHolder<Em38>(p);
  if (!u) return;
  p->hitRecord.timer = 30;
  if (Step(p) == 0) {
    // The dodge goes to the side whose line is free (the plain side when both are, by a coin).
    const Vec4 from = EmFramePoint(p, 0.0f, 500.0f, 0.0f);
    const Vec4 plain = EmFramePoint(p, 2000.0f, 500.0f, 1000.0f), other = EmFramePoint(p, -2000.0f, 500.0f, 1000.0f);
    const bool plainBlocked = HitCheckLine(&HitSysSat, &from, &plain, nullptr, nullptr, 0, 0) != 0;
    const bool otherFree = HitCheckLine(&HitSysSat, &from, &other, nullptr, nullptr, 0, 0) == 0;
    const bool unmirrored = otherFree && (plainBlocked || (EmTypeRand() & 1));
    EmTypePlayOn(u, p, 73, 74, 5, unmirrored ? kPlay1 : kMirror1);
    GameRankEvent(kRankMissed);
    Sound(p, kPlayerSounds, 72);
    Sound(p, kPlayerSounds, 17, kPlayerVoiceJoint);
    u->holdFrames = 50, u->turnActive = 15;
    u->closeCamera = 1;  // the close camera and its effect run for the dodge (nothing else sets it)
    Step(p) = 1;
  }
  if (u->closeCamera) {
    EmTypeCameraDodge(&u->camera, &HitSysEat);
    if (At(p, 12.0f)) {
      EmEffectSpawn(nullptr, -1, &p->position, nullptr, kPlayerBank, 19, 0, 0, p);
      Sound(p, kStepSounds, 5);
    }
  }
  CounterStep(u, p);
  EmTypeRoutineEnd(p);
}
