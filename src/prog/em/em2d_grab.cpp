/*
 * Runs the creature's grabs, the throw that counters them, and the damage, spit and cameras that
 * go with its attacks. A grab is played by two step machines at once: the creature's state, which
 * decides how it ends, and a routine hung on the player, which finds the creature through his
 * linked unit. In the mash grabs the player's routine reads the creature's `routine[2]` and moves
 * into the same group of steps, so the step numbers are shared by both sides. Counters, camera
 * side and camera record are kept in the creature. If the creature is gone, the grab routines give
 * the player back his own.
 */
#include "prog/em/em2d_grab.h"

#include <algorithm>
#include <cmath>

#include "prog/em/em2d.h"
#include "prog/em/em2d_floor.h"
#include "prog/em/em2d_senses.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kPi = kMathPi;
enum : uint16_t { kPlay0 = 0, kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP };
enum : uint8_t { kEventActive = 0x1, kEventRelease = 0x4 };
enum : int { kGrabSound = 28, kHitSound = 13, kSpitLaunch = 23, kPlayerCategory = 1 };
enum : int { kRankGrabbed = 2, kRankCounter = 9 };
// The mash count needed to get free: 30 still leads to the kill path, 31 to the escape.
enum : uint32_t { kEscapeCount = 31 };
enum : uint8_t { kDebrisFlags = 2 };
enum : int32_t { kAlertCall = 3 };
// `kEase` serves twice, as the ease of the linked moves and as the share of the way the cameras go
// each frame.
constexpr float kEase = 0.3f, kSlide = 0.2f;
// The grab states' steps.
enum : uint8_t {
  // Both sides of a mash grab use these numbers, and their order matters. `GroupStart` sorts them
  // by range, and the creature gets from `kKillEnd` and `kKillDone` to their move steps by adding
  // 1.
  kStart = 0, kHeld = 1, kEscape = 2, kEscapeMove = 3, kLand = 4, kLanded = 5, kKill = 6, kKilling = 7,
  kKillEnd = 8, kKillEndMove = 9, kKillDone = 10, kKillDoneMove = 11,
};

// Null when the player's linked unit is empty or is no `Em2d`, so each routine that starts here
// has to test the answer.
Em2d* CreatureOf(EnemyBase* player) { return dynamic_cast<Em2d*>(player->linkedUnit.Get()); }

// The linked step of a grab: the motion's end at once when the motion is missing.
uint16_t Linked(Em2d* u) {
  uint16_t s = EmMoveWithLinked(u, kEase, kSlide);
  // The held steps are left only on the motion's end, so without this bit a grab whose motion is
  // missing would not move on.
  if (u->ownMissing) s |= MOT_STATUS_AT_END;
  return s;
}
uint16_t LinkedPlayer(Em2d* u, EnemyBase* player) {
  uint16_t s = EmMoveWithLinked(player, kEase, kSlide);
  if (u->otherMissing) s |= MOT_STATUS_AT_END;
  return s;
}

// The grab camera of the creature's preset; a blocked view changes side for the next frame.
void GrabCamera(Em2d* u) {
  // The side changes at most once in a grab, since `Em2dOtherSide` gives types 2, 3, 6 and 7 back
  // unchanged.
  if (!Em2dGrabCamera(u, u->cameraType, kEase)) u->cameraType = Em2dOtherSide(u->cameraType);
}

// The motion's root step, doubled once `stateCount` has run out, applied.
void RootMove(Em2d* u) {
  // Only the step is doubled, not the turn. `stateCount` is set by the escape (10) and the kill
  // (45), so the first 10 or 45 frames move at the motion's own pace. The two kill ends set no new
  // count and go on with what is left of the 45.
  Vec4 step, turn;
  MotBlendSample(u, &u->motion, 0, &step, &turn);
  if (u->stateCount > 0) {
    --u->stateCount;
  } else {
    step.x *= 2.0f, step.y *= 2.0f, step.z *= 2.0f;
  }
  MotApplyRootDelta(u, &step, &turn);
}

// The end of a grab: the body's shape mode back, the pauses, the wait.
void GrabEnd(Em2d* u) {
  HitBodySetMode(&u->body, 0);
  u->attackPause = Em2dPauseB();
  // Gives 150 to 299 frames: a random byte of 200 leaves 50, so the pause is 200.
  u->chargePause = static_cast<int32_t>(150 + Em2dRandByte() % 150);
  Em2dState(u, EM2D_WAIT);
}

// The grabs' landing: its sound and motion, then the landed step.
void Land(Em2d* u) {
  Em2dLandSound(u);
  Em2dPlay(u, 78, EM_NO_KEYS, 5, kPlay1);
  u->routine[2] = kLanded;
}

// For the floating twins, before the catch: the creature may hang above or below the player, and
// the two are to start level.
void ToPlayerHeight(Em2d* u) {
  if (const EnemyBase* p = Em2dPlayer()) u->position.y = p->position.y;
}

// The bites of the mash grab (500 that keep him at 1) with the cry.
void MashBite() {
  // The bite stops at 1 instead of killing, and the tests for less than 2 in `Mash` rely on that:
  // 1 means he would have died, and the kill path then sets him to 0.
  if (EnemyBase* p = Em2dPlayer()) EmApplyDamageEx(p, 500, 0, EM_DAMAGE_KEEP_ONE);
  EmPlayerPortGet().PlPlayVoice(9);
}

// A player routine's common frame: status flag 48, his no-hit timer and the creature's package.
void HoldPlayer(Em2d* u, EnemyBase* player, bool grabFlag = true) {
  // The no-hit time is only 10 but is renewed on each call, so it runs out by itself soon after
  // the routine stops.
  if (grabFlag) StatFlagSet(EM_STAT_GRAB);
  EmHitSetTimer(&player->hitRecord, 0, 10);
  player->dataBlock = u->dataBlock;
}

// Gives the player back his own routines with a no-hit time.
void LetGo(EnemyBase* player, int timer) {
  EmPlayerPortGet().PlClearExtRoutine();
  EmHitSetTimer(&player->hitRecord, 0, timer);
}

// Both bounds are open and callers pass a window 0.6 wide, so a motion that advances one frame at
// a time meets it once: for 14.7 to 15.3, frame 15 is inside and 14 and 16 are not.
bool PlayerFrameWithin(const EnemyBase* player, float a, float b) {
  const float f = player->motion.position;
  return player->motion.data && f > a && f < b;
}

// The first step of a player routine's group: the escape (2 to 5), the kill path's start (6, 7), its
// two ends (8, 9 and 10, 11).
uint8_t GroupStart(uint8_t step) {
  // For example 3 and 5 give 2, 7 gives 6, 9 gives 8 and 11 gives 10, while 0 and 1 stand for
  // themselves. Two steps belong to the same group when their answers are equal.
  if (step >= kEscape && step <= kLanded) return kEscape;
  if (step >= kKill && step <= kKilling) return kKill;
  if (step >= kKillEnd && step <= kKillEndMove) return kKillEnd;
  if (step >= kKillDone) return kKillDone;
  return step;
}

// A group's first step: the player's motion of the creature's package, its effect on him, the next step.
void StartGroup(Em2d* u, EnemyBase* player, uint32_t motion, int effect, uint8_t next) {
  // Writing `next` at once makes this a single frame's work; the motion would otherwise start
  // afresh each frame.
  EmTypePlayOn(u, player, motion, EM_NO_KEYS, 5, kPlay1);
  EmTypeEffect(player, EM2D_BANK, effect);
  player->routine[2] = next;
}

// The escape's and the kill end's motion: the thud at frame 15, his own routines back at its end.
void GroupEnding(Em2d* u, EnemyBase* player) {
  const uint16_t s = EmTypeStepOn(u, player);
  if (PlayerFrameWithin(player, 14.7f, 15.3f)) EmTypeSoundOf(u, EM_TYPE_SOUND_CATEGORY, 53, &player->position);
  if (EmEnded(s)) LetGo(player, 30);
}

// The mash grabs' player routine, watching the creature in sub-state `watched`.
void Grabbed(EnemyBase* player, uint8_t watched) {
  Em2d* u = CreatureOf(player);
  if (!u) return LetGo(player, 30);
  HoldPlayer(u, player);
  // False as soon as the creature has left the grab's sub-state, for example after being knocked
  // into another one. `watched` differs for the ground grab and the floating one, which share this
  // routine.
  const bool held = u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == watched;
  uint8_t& step = player->routine[2];
  // Follow the creature into the group it has entered (from the held steps only).
  if (held && (step == kHeld || step == kKilling)) {
    const uint8_t next = GroupStart(u->routine[2]);
    if (next != GroupStart(step)) step = next;
  }
  switch (step) {
    case kStart:
      EmTypePlayOn(u, player, 94, EM_NO_KEYS, 5, kPlay1);
      HitBodySetSize(&player->body, 480.0f, 400.0f, 10);
      EmTypeEffect(player, EM2D_BANK, 19);
      // The mash grabs use presets 0 and 1, the bites 4 and 5.
      u->cameraType = Em2dRandBit() ? 1 : 0;
      // The first 10 frames slide him into place by the linked move; after that his motion steps
      // by itself. The creature's `stateTimer` of 10 does the same on its side of the ground grab.
      u->playerCounter = 10;
      step = kHeld;
      break;
    case kHeld:
      if (u->playerCounter > 0) {
        --u->playerCounter;
        LinkedPlayer(u, player);
      } else {
        EmTypeStepOn(u, player);
      }
      GrabCamera(u);
      if (!held) return LetGo(player, 30);
      if (PlayerFrameWithin(player, 64.7f, 65.3f)) EmTypeVibrate(7);
      break;
    case kEscape: return StartGroup(u, player, 98, 21, kEscapeMove);
    case kEscapeMove:
    case kLand:
    case kLanded:
      GrabCamera(u);
      return GroupEnding(u, player);
    case kKill: return StartGroup(u, player, 96, 20, kKilling);
    case kKilling:
      EmTypeStepOn(u, player);
      if (PlayerFrameWithin(player, 27.7f, 28.3f)) EmTypeVibrate(7);
      break;
    case kKillEnd: return StartGroup(u, player, 97, 22, kKillEndMove);
    case kKillEndMove: return GroupEnding(u, player);
    case kKillDone:
      EmTypePlayOn(u, player, 99, EM_NO_KEYS, 5, kPlay1);
      // `language2` selects the form of the death: nonzero gives effect 23 and the head variant,
      // zero gives effect 47 and leaves the head alone.
      if (g_OptionWork->language2 != 0) {
        EmTypeEffect(player, EM2D_BANK, 23);
        Em2dGiveHeadless(u);
      } else {
        EmTypeEffect(player, EM2D_BANK, 47);
      }
      step = kKillDoneMove;
      break;
    // The death has no way out: `LetGo` is not called here, so the player stays in this routine
    // with the kill camera on him.
    default:
      Em2dKillCamera(u);
      EmTypeStepOn(u, player);
      break;
  }
}

// The mash grabs' moves after the hold: the escape and the two ends of the kill path.
void MashMoves(Em2d* u, bool latch) {
  EmFlagSet(u, 3);
  const uint16_t s = EmTypeStep(u);
  RootMove(u);
  if (!EmEnded(s)) return;
  // On the ground the landing follows, also after a kill, when the player stays behind in his own
  // death step. The floating twin has no landing and goes straight to its glide, so the body's
  // shape mode, which `GrabEnd` resets for the other, is reset here.
  if (!latch) {
    u->routine[2] = kLand;
    return;
  }
  HitBodySetMode(&u->body, 0);
  Em2dState(u, EM2D_GLIDE_B);
}

// The button-mash grab (11) and its floating twin (38).
void Mash(Em2d* u, bool latch) {
  EmHitSetTimer(&u->hitRecord, 0, 2);
  u->typeFlags |= EM2D_ATTACKING;
  if (latch) {
    u->typeFlags |= EM2D_AIRBORNE;
    EmFlagSet(u, 3);
  }
  EmPlayerPort& pl = EmPlayerPortGet();
  EnemyBase* player = Em2dPlayer();
  switch (u->routine[2]) {
    case kStart:
      Em2dPlay(u, 58, 59, 5, kPlay1);
      pl.PlPlayVoice(0);
      pl.PlSetFaceAnim(1);
      if (latch) ToPlayerHeight(u);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -48.15f, 0.0f, 921.19f, latch ? Em2dPlayerLatched : Em2dPlayerGrabbed);
      if (latch && player) player->routine[3] = 1;
      GameRankEvent(kRankGrabbed);
      pl.PlMashReset();
      EmTypeEffect(u, EM2D_BANK, 1);
      EmTypeSound(u, kGrabSound);
      if (!latch) u->stateTimer = 10;
      u->routine[2] = kHeld;
      [[fallthrough]];
    case kHeld: {
      EmFlagSet(u, 3);
      pl.PlMashCount();
      uint16_t s;
      // The floating twin stays linked for the whole hold, the ground grab only for its first 10
      // frames.
      if (latch || u->stateTimer > 0) {
        if (!latch) --u->stateTimer;
        s = Linked(u);
      } else {
        s = EmTypeStep(u);
      }
      if (EmTypeEvents(u) & kEventActive) MashBite();
      // Both conditions must be met to escape: 31 presses with 2 health left will do, but 40
      // presses with 1 left still lead to the kill. The cast keeps the comparison signed, as the
      // constant's type is unsigned.
      if (EmEnded(s)) u->routine[2] = pl.PlMashGet() < static_cast<int32_t>(kEscapeCount) || Em2dPlayerHp() < 2 ? kKill : kEscape;
      break;
    }
    case kEscape:
      Em2dPlay(u, 62, EM_NO_KEYS, 5, kPlay0);
      u->stateCount = 10;
      u->routine[2] = kEscapeMove;
      break;
    case kEscapeMove:
    case kKillEndMove:
    case kKillDoneMove:
      MashMoves(u, latch);
      break;
    case kLand:
      Land(u);
      [[fallthrough]];
    case kLanded:
      if (EmEnded(EmTypeStep(u))) GrabEnd(u);
      break;
    case kKill:
      Em2dPlay(u, 60, 61, 5, kPlay0);
      u->stateCount = 45;
      EmTypeEffect(u, EM2D_BANK, 6);
      u->routine[2] = kKilling;
      break;
    case kKilling: {
      EmFlagSet(u, 3);
      const uint16_t s = EmTypeStep(u);
      RootMove(u);
      const uint8_t events = EmTypeEvents(u);
      // The bite must come before the health is read. With 400 health, a bite in the release frame
      // leaves 1, and the test below then sees less than 2 and kills him in that same frame.
      if (events & kEventActive) MashBite();
      // Death needs the release event before the motion's end. If the motion is over, or he has 2
      // or more at the release, he gets the end he survives.
      if (!EmEnded(s) && (events & kEventRelease) && Em2dPlayerHp() < 2) {
        g_SystemWork->game.playerHp = 0;
        u->routine[2] = kKillDone;
      } else if (EmEnded(s) || (events & kEventRelease)) {
        u->routine[2] = kKillEnd;
      }
      break;
    }
    case kKillEnd:
    case kKillDone:
      // Goes 8 to 9 or 10 to 11 and moves in the same frame. The creature starts no motion here
      // but plays on the one from `kKill`; only the player gets a new one, from his routine.
      u->routine[2] = static_cast<uint8_t>(u->routine[2] + 1);
      MashMoves(u, latch);
      break;
    default: break;
  }
  if (player && u->routine[0] == EM_ROUTINE_NORMAL) u->linkPos = u->position;
}

// The biting grab (12) and its floating twin (37).
void Bite(Em2d* u, bool latch) {
  u->typeFlags |= EM2D_ATTACKING;
  if (latch) {
    u->typeFlags |= EM2D_FLOATING | EM2D_AIRBORNE;
    EmFlagSet(u, 3);
  } else {
    EmHitSetTimer(&u->hitRecord, 0, 2);
  }
  EnemyBase* player = Em2dPlayer();
  switch (u->routine[2]) {
    case kStart:
      if (latch) ToPlayerHeight(u);
      Em2dPlay(u, 100, EM_NO_KEYS, 5, kPlay1);
      EmPlayerPortGet().PlSetFaceAnim(1);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, 0.0f, 0.0f, 1500.0f, Em2dPlayerCaught);
      EmTypeSound(u, kGrabSound);
      // Taken once, and without the keep-one flag that `MashBite` passes.
      if (player) EmApplyDamage(player, 300, 0);
      u->cameraType = static_cast<uint8_t>(4 + (Em2dRandBit() ? 1 : 0));
      // Matches the `playerCounter` of 7 in `Em2dPlayerCaught`, so both sides are linked for the
      // same number of frames.
      u->stateTimer = 7;
      u->routine[2] = kHeld;
      [[fallthrough]];
    case kHeld: {
      EmFlagSet(u, 3);
      GrabCamera(u);
      uint16_t s;
      if (u->stateTimer > 0) {
        --u->stateTimer;
        s = Linked(u);
      } else {
        s = EmTypeStep(u);
      }
      if (!EmEnded(s)) break;
      HitBodySetMode(&u->body, 0);
      if (latch) {
        u->attackPause = 30;
        Em2dFloatChoose(u);
        return;
      }
      // At 500 or more above the floor the creature drops through steps 2 and 3; at 499 it is set
      // on the floor and lands at once.
      if (u->position.y - Em2dFloorBelow(u->position) >= 500.0f) {
        u->routine[2] = 2;
      } else {
        u->position.y = Em2dFloorBelow(u->position);
        u->routine[2] = kLand;
      }
      break;
    }
    // Steps 2 and 3 are the bite's own fall. They share their numbers with `kEscape` and
    // `kEscapeMove`, which the bite doesn't use.
    case 2:
      u->velocity = Vec4{0.0f, -500.0f, 0.0f, 0.0f};
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->typeFlags |= EM2D_AIRBORNE;
      Em2dPlay(u, 78, EM_NO_KEYS, 5, kPlay1);
      // Anything but still falling leads to the landing, a fall with no floor included: `Em2dFall`
      // only reports that, whereas `Em2dFallStep` would end it in death 0.
      if (Em2dFall(u, false, true) != EM2D_FALLING) u->routine[2] = kLand;
      break;
    case kLand:
      Land(u);
      [[fallthrough]];
    default:
      GrabCamera(u);
      if (EmEnded(EmTypeStep(u))) GrabEnd(u);
      break;
  }
  // The sub-state is tested again because `GrabEnd` may have changed it earlier in this frame.
  if (!latch && u->routine[1] == EM2D_GRAB_BITE) u->linkPos = u->position;
}

// Both points are in the player's frame and go through his world matrix, so the view turns with
// him.
struct CameraPreset {
  Vec4 eye, target;
};
// Presets 4 to 7 are 0 to 3 raised by 500. Within each four, the second pair is the first with x
// and z negated, a half turn around the player: 0 has its eye at -1254, -1701 and 2 at 1254, 1701.
// `Em2dOtherSide` depends on this order.
const CameraPreset kPresets[8] = {
    {{-1254, 487, -1701, 1}, {-219, 1384, -22, 1}}, {{1444, 417, -1828, 1}, {-186, 1290, -22, 1}},
    {{1254, 487, 1701, 1}, {219, 1384, 22, 1}},     {{-1444, 417, 1828, 1}, {186, 1290, 22, 1}},
    {{-1254, 987, -1701, 1}, {-219, 1884, -22, 1}}, {{1444, 917, -1828, 1}, {-186, 1790, -22, 1}},
    {{1254, 987, 1701, 1}, {219, 1884, 22, 1}},     {{-1444, 917, 1828, 1}, {186, 1790, 22, 1}},
};

// The record's up, distance, field of view and view matrix, shown this frame.
void ShowCamera(Em2d* u) {
  CamBlock& c = u->camera;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  // Measured from the final eye, so this has to run after any shortening of the line against a
  // wall.
  c.distance = VecDistance(&c.eye, &c.target);
  c.fov = 50.0f;
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// Starts from the camera now in use, not from the creature's own record, so a grab takes over
// smoothly from wherever the view was. At a rate of 0.3 a gap of 100 shrinks to 70, then 49.
void EaseCamera(Em2d* u, const Vec4& eye, const Vec4& target, float rate) {
  const CamBlock& current = g_SystemWork->camera;
  VecLerp(&current.eye, &eye, &u->camera.eye, rate);
  VecLerp(&current.target, &target, &u->camera.target, rate);
  u->camera.eye.w = u->camera.target.w = 1.0f;
}

}  // namespace

// ---- Attacks ---------------------------------------------------------------------------------------------

int Em2dAttackHit(Em2d* u, int record, int joint) {
  // One attack lands once: after a hit on the player or the partner `hitDone` is set, and further
  // calls answer 0 until it is cleared elsewhere.
  if (u->hitDone) return 0;
  const FrameObject* j = ModelGetPart(u, joint);
  if (!j) return 0;
  const int hit = EmAttackPlayer(&EM2D_ATTACKS[record], &j->jointWorld, &j->jointPrev, 0);
  if (!hit) return 0;
  EnemyBase* player = Em2dPlayer();
  if ((hit & EM2D_HIT_PLAYER) && player) {
    player->hitRecord.position = u->position;
    const bool mirrored = Em2dMirrored(u);
    if (record == EM2D_ATTACK_SWIPE || record == EM2D_ATTACK_SURFACE) {
      const int number = record == EM2D_ATTACK_SWIPE ? (mirrored ? 14 : 27) : (mirrored ? 13 : 28);
      PlSpawnHitEffect(1, EM2D_BANK, number);
      if (Em2dPlayerHp() <= 0) Em2dKillEffects(u);
    } else if (record == EM2D_ATTACK_FINISHER) {
      EmTypeEffect(player, EM2D_BANK, 38);
      // The finisher kills whatever health is left. Its death effects come from the first step of
      // `Em2dPlayerKilled`, while the two attacks above call them directly when he is out of
      // health.
      g_SystemWork->game.playerHp = 0;
      EmPlayerPortGet().PlSetExtRoutine(u, Em2dPlayerKilled);
    }
    u->hitDone = 1;
  }
  if (hit & EM2D_HIT_PARTNER) {
    PartnerSpawnHitEffect(&j->jointWorld, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_BANK);
    u->hitDone = 1;
  }
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeSound(u, kHitSound);
  EmTypeVibrate(7);
  return hit;
}

void Em2dSpitShot(Em2d* u, bool fromSurface) {
  EmTypeSoundStop(&u->spitSound);
  const FrameObject* j0 = ModelGetPart(u, 0);
  EmTypeSound(u, kSpitLaunch, j0 ? &j0->jointWorld : nullptr);
  const FrameObject* j5 = ModelGetPart(u, 5);
  // The shot leaves from joint 5, or from the creature's own place when the model has no such
  // joint.
  const Vec4 from = j5 ? j5->jointWorld : u->position;
  EmObjectPort& objects = EmObjectPortGet();
  ModelObject* debris =
      objects.ObjCreateDebris(u, EmBlock{}, EmBlock{}, &from, &u->rotation, kDebrisFlags, &EM2D_ATTACKS[EM2D_ATTACK_SPIT]);
  if (!debris) return;
  // From a surface the shot starts with no speed; otherwise it gets 100 and 220 along the body's
  // second and third axes.
  const Vec4 velocity = fromSurface ? Vec4{0.0f, 0.0f, 0.0f, 0.0f} : Em2dBodyVector(u, 0.0f, 100.0f, 220.0f);
  if (fromSurface)
    objects.ObjDebrisSetEffects(debris, 0, 0, 0, 0, EM2D_BANK, 10, EM2D_BANK, 32, 1);
  else
    objects.ObjDebrisSetEffects(debris, 0, 0, EM2D_BANK, 11, EM2D_BANK, 10, EM2D_BANK, 29, 1);
  objects.ObjDebrisSetMotion(debris, &velocity, 10.0f, 100.0f, 30);
  objects.ObjDebrisSetPair(debris, EM_TYPE_SOUND_CATEGORY, 24);
}

void Em2dKillEffects(Em2d* u) {
  EnemyBase* player = Em2dPlayer();
  if (!player || u->killDone) return;
  // Set before the branch, so that both forms of the death play once, even when the attack and the
  // killed routine both call this.
  u->killDone = 1;
  EmPlayerPort& pl = EmPlayerPortGet();
  if (g_OptionWork->language2 == 0) {
    pl.PlPlayVoice(13);
    EmTypeEffect(player, EM2D_BANK, 44);
    return;
  }
  EmTypeSoundOf(u, kPlayerCategory, 62, &player->position);
  EmTypeEffect(player, EM2D_BANK, 45);
  pl.PlHeadVariantSecond(0);
  const float parameters[4] = {15.0f, 150.0f, 1000.0f, 17.0f};
  if (ModelObject* head = EmTypeThrowHead(Vec4{0.0f, 80.0f, -50.0f, 1.0f}, parameters))
    EmEffectSpawn(head, -1, nullptr, nullptr, EM2D_BANK, 46, 0, 0, u);
}

void Em2dGiveHeadless(Em2d* u) {
  if (g_OptionWork->language2 == 0) return;
  EmPlayerPortGet().PlHeadVariant(EmPackSlot(u, 108), EmPackSlot(u, 109));
}

// ---- Cameras ---------------------------------------------------------------------------------------------

int Em2dGrabCamera(Em2d* u, int type, float rate) {
  // Answers 1 for a clear view and 0 for a blocked one. Having no player counts as clear, so
  // callers don't change side for nothing.
  const EnemyBase* player = Em2dPlayer();
  if (!player) return 1;
  const CameraPreset& preset = kPresets[type >= 0 && type < 8 ? type : 0];
  Vec4 eye, target;
  MtxApplyPoint(&player->world, &preset.eye, &eye);
  MtxApplyPoint(&player->world, &preset.target, &target);
  EaseCamera(u, eye, target, rate);
  CamBlock& c = u->camera;
  Vec4 hit;
  int clear = 1;
  // The line tested is the eased one that will be shown, not the preset's, so the eye can't pass
  // through a wall on its way there.
  if (HitCheckLine(&HitSysEat, &c.target, &c.eye, &hit, nullptr, 0, 0)) {
    // 250 short of the wall along the line, never past the target.
    const float d = VecDistance(&c.target, &hit);
    // With the wall 1000 from the target and the eye at 1500, `keep` is 750 and `t` 0.5, so the
    // eye moves to half its distance. A wall nearer than 250 puts the eye on the target. The
    // length test avoids a division by zero.
    const float keep = std::max(d - 250.0f, 0.0f);
    const float length = VecDistance(&c.target, &c.eye);
    const float t = length > 0.0f ? keep / length : 0.0f;
    c.eye = Vec4{c.target.x + (c.eye.x - c.target.x) * t, c.target.y + (c.eye.y - c.target.y) * t,
                 c.target.z + (c.eye.z - c.target.z) * t, 1.0f};
    clear = 0;
  }
  ShowCamera(u);
  return clear;
}

// Goes one way only: a second side that is blocked too is kept, so the view doesn't jump back and
// forth each frame.
uint8_t Em2dOtherSide(uint8_t type) {
  switch (type) {
    case 0: return 2;
    case 1: return 3;
    case 4: return 6;
    case 5: return 7;
    default: return type;
  }
}

void Em2dKillCamera(Em2d* u) {
  const EnemyBase* player = Em2dPlayer();
  if (!player) return;
  const Vec4 offset{-354.6f, 452.7f, -670.0f, 1.0f};
  Vec4 eye;
  MtxApplyPoint(&player->world, &offset, &eye);
  // Aims at joint 4, or at his position without it. Unlike the grab camera, this one makes no test
  // for walls.
  const FrameObject* head = ModelGetPart(const_cast<EnemyBase*>(player), 4);
  EaseCamera(u, eye, head ? head->jointWorld : player->position, kEase);
  ShowCamera(u);
}

void Em2dCounterPrompt(Em2d* u) {
  const EnemyBase* player = Em2dPlayer();
  if (!player) return;
  // The limit of pi lets the whole angle through, so this compares the true angle: the creature
  // must be within 90 degrees to either side of the player's facing. The next test wants the two
  // within 700 in height.
  if (std::fabs(MathYawStepTo(&player->position, &u->position, player->rotation.y, kPi)) > kPi / 2.0f) return;
  if (std::fabs(u->position.y - player->position.y) > 700.0f) return;
  ActionPromptAdd(g_ActionPrompts, EM2D_COUNTER_CAPTION, EM2D_COUNTER_BUCKET, Em2dCounterTaken, u, PROMPT_WEAPON_OK, EM2D_COUNTER_KIND,
                  PROMPT_CALL, 1);
}

void Em2dCounterTaken(void* target, int32_t) {
  auto* unit = static_cast<ModelObject*>(target);
  // The prompt kept only a plain pointer, and the creature may have gone before the button was
  // pressed. The pool is therefore asked before the unit itself is read.
  if (!unit || !g_EnemyPool.Holds(unit) || !UnitIsLive(unit)) return;
  auto* u = dynamic_cast<Em2d*>(static_cast<EnemyBase*>(unit));
  EnemyBase* player = Em2dPlayer();
  if (!u || !player) return;
  EmPlayerPortGet().PlSetExtRoutine(u, Em2dPlayerThrowOff);
  EmHitSetTimer(&player->hitRecord, 0, 30);
  auto* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  // A live partner within 3000 gets the same no-hit time as the player, unless the partner's hit
  // record is already active.
  if (partner && UnitIsLive(partner) && EmWithin(EmDist2(partner->position, u->position), 3000.0f) &&
      !EmHitIsActive(&partner->hitRecord))
    EmHitSetTimer(&partner->hitRecord, 0, 30);
  Em2dState(u, EM2D_THROWN_OFF);
  GameRankEvent(kRankCounter);
}

// ---- The grab states -------------------------------------------------------------------------------------

void Em2dGrabMash(Em2d* u) { Mash(u, false); }
void Em2dLatchMash(Em2d* u) { Mash(u, true); }
void Em2dGrabBite(Em2d* u) { Bite(u, false); }
void Em2dLatchBite(Em2d* u) { Bite(u, true); }

void Em2dThrownOff(Em2d* u) {
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EnemyBase* player = Em2dPlayer();
  if (EmEnterStep(u)) {
    if (player) {
      // Neither side uses the linked move during the throw, so this placing is what lines up their
      // two motions: 5000 apart, facing each other. The player's yaw is taken after the move, from
      // the creature's new place.
      const float yaw = MathYawTo(&u->position, &player->position);
      const Vec4 at = EmYawFramePoint(player->position, yaw, 0.0f, 0.0f, -5000.0f);
      ModelSetPos(u, &at);
      u->rotation.y = yaw;
      player->rotation.y = MathYawTo(&player->position, &u->position);
    }
    Em2dPlay(u, 63, 64, 5, kPlay1, 5);
    GameRankEvent(kRankCounter);
    u->stateTimer = 0;
    u->typeFlags &= ~EM2D_HURT;
    u->velocity = Vec4{};
  }
  // The camera type is kept in `routine[3]` here, not in `cameraType`, and changes side in the
  // same way.
  if (!Em2dGrabCamera(u, u->routine[3], kEase)) u->routine[3] = Em2dOtherSide(u->routine[3]);
  Em2dSettle(u);
  const uint16_t status = EmTypeStep(u);
  // The call goes out in this frame and the next four. Frame 15 is also where the player's routine
  // sets off its hit areas.
  if (EmTypeFrameWithin(u, 14.7f, 15.3f)) u->stateTimer = 5;
  if (u->stateTimer > 0) {
    --u->stateTimer;
    if (g_AlertEventPool.entries) AlertEventAdd(&g_AlertEventPool, kAlertCall, 2, u->position, 1500.0f, 1500.0f);
  }
  if (!EmEnded(status)) return;
  // The damage comes first, because the health left after it decides between the pause and the
  // collapse.
  EmApplyDamage(u, 100, 0);
  if (u->hp > 0) {
    u->attackPause = Em2dPauseA();
    u->chargePause = static_cast<int32_t>(150 + Em2dRandByte() % 150);
    Em2dState(u, EM2D_PAUSE);
  } else {
    Em2dTo(u, EM_ROUTINE_DYING, EM2D_COLLAPSE);
  }
}

// ---- The player's routines -------------------------------------------------------------------------------

void Em2dPlayerCaught(EnemyBase* player) {
  Em2d* u = CreatureOf(player);
  if (!u) return LetGo(player, 30);
  HoldPlayer(u, player);
  if (player->routine[2] == 0) {
    EmTypePlayOn(u, player, 101, EM_NO_KEYS, 5, kPlay1);
    u->playerCounter = 7;
    player->routine[2] = 1;
  }
  LinkedPlayer(u, player);
  player->linkPos = player->position;
  // From 7 the counter reaches 0 on the seventh call. Up to then he is slid along with the
  // creature; after that the hit reaction takes over. The bite's damage was already dealt in the
  // creature's first step.
  if (--u->playerCounter > 0) return;
  PlTakeHit(PL_REACT_BLAST, 0, 0);
  EmTypeEffect(player, EM2D_BANK, 26);
}

void Em2dPlayerThrowOff(EnemyBase* player) {
  Em2d* u = CreatureOf(player);
  if (!u) return LetGo(player, 15);
  StatFlagSet(EM2D_STAT_COUNTER);
  EmHitSetTimer(&player->hitRecord, 0, 30);
  player->dataBlock = u->dataBlock;
  if (player->routine[2] == 0) {
    EmTypePlayOn(u, player, 95, EM_NO_KEYS, 6, kPlay1, 5);
    GameRankEvent(kRankCounter);
    EmTypeSoundOf(u, kPlayerCategory, 53, &player->position);
    player->routine[2] = 1;
  }
  const uint16_t s = EmTypeStepOn(u, player);
  if (PlayerFrameWithin(player, 14.7f, 15.3f)) {
    EmTypeSoundOf(u, kPlayerCategory, 58, &player->position);
    EmTypeSoundOf(u, kPlayerCategory, 59, &player->position);
    // Two hit areas, one above the other at 1500 and 1000, both 300 along the third axis of the
    // player's frame.
    for (float y : {1500.0f, 1000.0f}) {
      const Vec4 local{0.0f, y, 300.0f, 1.0f};
      Vec4 at;
      MtxApplyPoint(&player->world, &local, &at);
      EmShotPortGet().WepHitArea(&at, 20, 1200.0f, 10);
    }
  }
  if (EmEnded(s)) {
    LetGo(player, 15);
    return;
  }
  // The creature's data block is only lent for the step above; while the motion runs he has his
  // own again by the end of each frame.
  player->dataBlock = player->ownDataBlock;
}

// Also works without the creature: he keeps the no-hit time, and only the new motion and the death
// effects are left out. Nothing here gives him back his own routines.
void Em2dPlayerKilled(EnemyBase* player) {
  Em2d* u = CreatureOf(player);
  if (u) HoldPlayer(u, player);
  else EmHitSetTimer(&player->hitRecord, 0, 10);
  if (player->routine[2] == 0) {
    player->routine[2] = 1;
    // His own death motion, from his own package (a missing one leaves his motion as it is).
    if (u && EmPackMotion(player, EmPackSlotOffset(75), &u->playerOwnMotion)) {
      const bool keyed = EmPackKeys(player, EmPackSlotOffset(76), &u->playerOwnKeys);
      MotSet(player, &player->motion, &u->playerOwnMotion, keyed ? &u->playerOwnKeys : nullptr, 5, kPlay1, 0);
    }
    if (u) Em2dKillEffects(u);
  }
  if (player->motion.data) MotUpdate(player);
}

// The sub-state passed must be that of the state which made the catch; with the other one the hold
// would let go at once.
void Em2dPlayerGrabbed(EnemyBase* player) { Grabbed(player, EM2D_GRAB_MASH); }
void Em2dPlayerLatched(EnemyBase* player) { Grabbed(player, EM2D_LATCH_MASH); }
