/*
 * Runs the attacks of the crawling creature and the routines it hands to the player. An attack
 * state plays a motion, offers prompts in some cases, and tests the joints of the jaws or tail
 * while the motion's event bit is up. A hit goes through Em2cAttackTest to PlayerHit, which picks
 * the effect and the player's reaction. A routine handed to the player finds its unit through
 * linkedUnit, borrows that unit's data block for the frame and keeps its counters in the unit. The
 * attack states set their flags again on each call, because Move drops them between frames.
 */
#include "prog/em/em2c_attack.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"

// Em2cAttackTest indexes this by attack kind, so the rows must stay in the order of the
// EM2C_ATTACK_ constants. Only row 6 differs, with 300 in place of 650.
const EmAttackParam EM2C_ATTACK_RECORDS[EM2C_ATTACKS] = {
    {500.0f, 8, 650, 0, 0, 10}, {500.0f, 8, 650, 0, 0, 10}, {500.0f, 8, 650, 0, 0, 10}, {500.0f, 8, 650, 0, 0, 10},
    {500.0f, 8, 650, 0, 0, 10}, {500.0f, 8, 650, 0, 0, 10}, {500.0f, 8, 300, 0, 0, 10}, {500.0f, 8, 650, 0, 0, 10},
};

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kMirrored1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
enum : uint8_t { kEventWindow = 0x1 };
enum : int { kPromptBucket = 11, kPlayerSounds = 1, kStepSounds = 5, kCommonBank = 3 };
enum : int { kRankPromptTaken = 9, kRankMissed = 11 };
// The second status word's bits the player's routines raise: the counter-kick runs, the player dies in
// the type's hold.
enum : uint32_t { kStatusCounterKick = 0x40000000u, kStatusDyingHeld = 0x8000u };
// The pad bits that end the counter-kick early and the struggles once their count ran out.
enum : uint64_t { kPadCounterEnd = 0x10F, kPadStruggleEnd = 0x1F };
enum : uint32_t { kCameraMask = EM2C_WALLS_MASK };

EnemyBase* Player() { return EmTypePlayer(); }
bool PlayerDown() { return g_SystemWork->game.playerHp <= 0; }

// The player's routine's step byte and argument byte.
uint8_t& Step(EnemyBase* p) { return p->routine[2]; }
// Its meaning belongs to the running routine: Em2cPlHeld reads it as the mirror choice that
// PlayerHit wrote after Hand, and Em2cPlEvade keeps roll or pinned in it.
uint8_t& Argument(EnemyBase* p) { return p->routine[3]; }

// Null both when the link is empty and when it leads to a unit of another type, so a routine of
// this type cannot run on a foreign unit's data.
Em2c* Holder(EnemyBase* p) { return dynamic_cast<Em2c*>(p->linkedUnit.Get()); }

// The routine's frame starts with the player on this type's package; false (the routine given back)
// when the unit that handed it is gone.
Em2c* Begin(EnemyBase* p) {
  // After a non-null return the caller must reach Finish or End on every path, or the player keeps
  // the unit's data block after the frame. On null the block was not touched, so the caller simply
  // returns.
  Em2c* u = Holder(p);
  if (!u) {
    EmPlayerPortGet().PlClearExtRoutine();
    return nullptr;
  }
  p->dataBlock = u->dataBlock;
  return u;
}
void Finish(EnemyBase* p) { p->dataBlock = p->ownDataBlock; }
// A noHit of 0 leaves the hit timer alone instead of clearing it: Em2cPlDodge passes 0 and so
// leaves with the 30 it set earlier in the same frame.
void End(EnemyBase* p, int noHit) {
  EmPlayerPortGet().PlClearExtRoutine();
  if (noHit > 0) EmHitSetTimer(&p->hitRecord, 0, noHit);
  Finish(p);
}

// A motion of the player's own package on him (the routine's motion of slots 71, 72 and 75).
void PlayOwn(Em2c* u, EnemyBase* p, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags) {
  // The old key table is cleared first, so a motion without keys does not inherit the last one's.
  // Motion and keys are stored in the unit because MotSet is given their addresses, which must
  // outlive this call.
  u->playerKeys = MotFrameTable{};
  const bool bound = EmPackSlot(p, motion) && EmPackMotion(p, EmPackSlotOffset(motion), &u->playerMotion);
  u->otherMissing = bound ? 0 : 1;
  if (!bound) return EmTypeReport(u, motion, "(a motion of the player's own package) is absent: it counts as ended");
  const bool keyed = keys != EM_NO_KEYS && EmPackSlot(p, keys) && EmPackKeys(p, EmPackSlotOffset(keys), &u->playerKeys);
  MotSet(p, &p->motion, &u->playerMotion, keyed ? &u->playerKeys : nullptr, blend, flags, 0);
}

// Both bounds are exclusive. Callers pass a frame plus and minus 0.3, such as 20.7 to 21.3 for
// frame 21, so a motion advancing one frame per step meets the cue at most once even when its
// position is fractional.
bool FrameWithin(const EnemyBase* p, float a, float b) {
  if (!p->motion.data) return false;
  return p->motion.position > a && p->motion.position < b;
}

const Vec4* Joint4(EnemyBase* p) {
  const FrameObject* j = ModelGetPart(p, 4);
  return j ? &j->jointWorld : &p->position;
}

void PlayerTurnTo(EnemyBase* p, const Em2c* u, float max) { EmTypeTurnTo(p, u->position, max); }

// The player's hit effect at a joint's point (bank 36).
void PlayerEffect(const Vec4& at, int number) { PlSpawnHitEffectToward(&at, 1, EM2C_BANK, number); }

// The throw of kinds 5 and 7, once: a player already thrown by this unit is not thrown again.
void Throw(Em2c* u, EnemyBase* p) {
  // The tail sweep clears attackLanded on each frame of its window, so contact can bring the same
  // player here again. Without this test each contact would restart the throw from its first step.
  if (p->routine[0] == 4 && Holder(p) == u && u->playerRoutine == Em2cPlThrown) return;
  EmPlayerPortGet().PlSetFaceAnim(1);
  u->playerRoutine = Em2cPlThrown;
  EmPlayerPortGet().PlSetExtRoutine(u, Em2cPlThrown);
}

// The routine is also noted in the unit, since Throw compares playerRoutine to tell whether its
// own throw is already running.
void Hand(Em2c* u, EmRoutine routine) {
  u->playerRoutine = routine;
  EmPlayerPortGet().PlSetExtRoutine(u, routine);
}

// Called once per landed hit, with the joint's point for the effect. Hit points of 0 or less turn
// the bite, the lunge, the surface bite and the drop into a kill, while the tail and the partner's
// drop then use the blast reaction instead of the throw.
void PlayerHit(Em2c* u, int kind, const Vec4& at) {
  EnemyBase* p = Player();
  if (!p) return;
  EmPlayerPort& pl = EmPlayerPortGet();
  const auto place = [&] { p->hitRecord.position = u->position; };
  const auto face = [&] { p->rotation.y = MathYawTo(&p->position, &u->position); };
  switch (kind) {
    case EM2C_ATTACK_BITE: {
      place();
      PlayerEffect(at, Em2cMirrored(u) ? 24 : 23);
      if (PlayerDown()) return Em2cKillPlayer(u);
      pl.PlSetFaceAnim(1);
      Hand(u, Em2cPlHeld);
      // The side has to be read before the yaw is overwritten. The player is then turned exactly
      // toward the unit or exactly away from it, so that the hold motion lines up with the bite.
      const bool front = UnitIsFacing(p, u, kPi / 2.0f);
      p->rotation.y = MathWrapAngle(MathYawTo(&p->position, &u->position) + (front ? 0.0f : kPi));
      Argument(p) = front ? 0 : 1;
      // A mirrored bite swaps the hold's side: from the front 0 becomes 1, from behind 1 becomes
      // 0. Em2cPlHeld plays its motion mirrored when the result is 1.
      if (Em2cMirrored(u)) Argument(p) ^= 1;
      return;
    }
    case EM2C_ATTACK_LUNGE:
      place();
      PlayerEffect(at, 21);
      // Em2cKillPlayer is not called here, because Em2cPlDeath calls it on its first step; calling
      // it in both places would play the kill twice.
      if (PlayerDown()) {
        g_SystemWork->game.playerHp = 0;
        return Hand(u, Em2cPlDeath);
      }
      face();
      return PlTakeHit(PL_REACT_BLAST, 0, 0);
    case EM2C_ATTACK_SNAP:
      PlayerEffect(at, 25);
      face();
      return PlTakeHit(PL_REACT_BLAST, 0, 0);
    case EM2C_ATTACK_SURFACE_BITE:
    case EM2C_ATTACK_DROP:
      place();
      PlayerEffect(at, kind == EM2C_ATTACK_DROP ? 34 : (Em2cMirrored(u) ? 24 : 23));
      if (PlayerDown()) Em2cKillPlayer(u);
      return;
    case EM2C_ATTACK_TAIL:
    case EM2C_ATTACK_PARTNER_DROP:
      PlayerEffect(at, kind == EM2C_ATTACK_TAIL ? 28 : 26);
      if (kind == EM2C_ATTACK_TAIL) EmTypeEffect(p, EM2C_BANK, 29);
      if (!PlayerDown()) return Throw(u, p);
      face();
      return PlTakeHit(PL_REACT_BLAST, 0, 0);
    // Kinds without a case, the second form's bite among them, get no effect or routine here,
    // though Em2cAttackTest still marks them as landed.
    default: return;
  }
}

// The target must be the Em2c that Em2cOffer registered, since the cast from void cannot check it.
// The unit may have died between the offer and the button press, hence the live test before the
// player is handed over.
void PromptTaken(void* target, EmRoutine routine) {
  auto* u = static_cast<Em2c*>(target);
  if (!u || !UnitIsLive(u)) return;
  Hand(u, routine);
  u->promptTaken = 1;
  GameRankEvent(kRankPromptTaken);
}

// The struggles' frame sounds and their end: the motion's end, or the count run out and a button held.
bool StruggleFrame(Em2c* u, EnemyBase* p) {
  // The counter loses one on its starting frame too, so a start of 35 reaches 0 on the 35th frame.
  // From then on a held button ends the struggle; before that only the end of the motion does.
  if (FrameWithin(p, 20.7f, 21.3f)) EmTypeSoundOf(u, kStepSounds, 2, &p->position);
  if (FrameWithin(p, 33.7f, 34.3f)) EmTypeSoundOf(u, kStepSounds, 3, &p->position);
  if (u->playerCount[0] > 0) --u->playerCount[0];
  const bool ended = EmCycled(EmTypeStepOn(u, p));
  return ended || (u->playerCount[0] == 0 && (g_PadWork.ON & kPadStruggleEnd));
}

void StruggleStart(Em2c* u, EnemyBase* p) {
  EmTypePlayOn(u, p, 132, EM_NO_KEYS, 5, kPlay1, 5);
  EmTypeEffect(p, kCommonBank, 20);
  EmTypeSoundOf(u, kPlayerSounds, 67, Joint4(p));
  EmTypeSoundOf(u, kPlayerSounds, 68, Joint4(p));
}

// ---- The attack states' shared start and end -----------------------------------------------------------

void AttackStart(Em2c* u, bool store) {
  // Clears both landed marks, so a hit of the previous attack cannot block this one's tests. With
  // store set, damageAccum begins at 1000 or 0 with even odds; the tail sweep passes false and
  // keeps the value it had.
  Em2cEffect(u, 2);
  u->walkFrames = 0;
  u->attackLanded = 0;
  u->placeFlags &= ~EM2C_PLACE_LANDED;
  if (store) u->damageAccum = Em2cCoin() ? EM2C_FLINCH_DAMAGE : 0;
}

// The limit is a squared distance: 4000000 is 2000 units. Nearer than that the unit scuttles;
// farther away it leaps out of sight in its own room and idles elsewhere. An attack that touched
// nobody raises the missed rank event first.
void AttackEnd(Em2c* u) {
  if (!u->attackLanded) GameRankEvent(kRankMissed);
  u->damageAccum = 0;
  u->actionWait = 5;
  if (u->playerDist2 < 4000000.0f) return Em2cTo(u, EM2C_SCUTTLE);
  Em2cTo(u, Em2cInRoom() ? EM2C_LEAP_VANISH : EM2C_IDLE);
}

// Each call turns at most 9 degrees, so the 15 frames of a bite allow 135 degrees and the 3 of a
// lunge 27. The count stops as well while routine[3] is not 0.
void TurnWhile(Em2c* u) {
  if (u->routine[3] != 0 || u->stateTimer <= 0) return;
  --u->stateTimer;
  if (const EnemyBase* p = Player()) EmTypeTurnTo(u, p->position, kPi / 20.0f);
}

// The first joint that hits sets attackLanded, and the remaining joints of the set then return at
// once, so one bite lands once.
void Jaws(Em2c* u, int kind, bool other) {
  const int left[3] = {7, 8, 9}, right[3] = {11, 12, 13};
  for (int j : other ? right : left) Em2cAttackTest(u, kind, j);
}

// The dodge or evade prompts of the lunge and the snap, after their first 5 frames while the window of
// 25 runs and nothing has landed.
void LungePrompts(Em2c* u, bool evadeInFront) {
  // With the starting values 5 and 25, calls 1 to 5 only wait and calls 6 to 30 renew the offer
  // each frame. The lunge offers the evade when the unit is within 60 degrees of the player's
  // facing and the dodge otherwise; the snap offers only the dodge.
  if (u->stateTimer3 > 0) {
    --u->stateTimer3;
    return;
  }
  if (u->stateTimer2 <= 0 || u->attackLanded) return;
  --u->stateTimer2;
  if (evadeInFront && Em2cBearing(u) < kPi / 3.0f)
    Em2cOffer(u, EM2C_PROMPT_EVADE, Em2cOnEvadePrompt, 1, 3);
  else
    Em2cOffer(u, EM2C_PROMPT_DODGE, Em2cOnDodgePrompt, 1, 3);
}

uint32_t BiteFlags(const Em2c* u) { return u->turnToRoute < 0.0f ? kPlay1 : kMirrored1; }

}  // namespace

// ---- The attack test and the kill --------------------------------------------------------------------

int Em2cAttackTest(Em2c* u, int kind, int joint) {
  // Bit 1 of the result means the player was hit and bit 2 the partner, and both can be set at
  // once. attackLanded on entry is what limits an attack to one hit, so a caller that wants
  // repeated hits has to clear it.
  if (u->attackLanded || kind < 0 || kind >= EM2C_ATTACKS) return 0;
  const FrameObject* part = ModelGetPart(u, joint);
  if (!part) return 0;
  const int hit = EmAttackPlayer(&EM2C_ATTACK_RECORDS[kind], &part->jointWorld, &part->jointPrev, 0);
  if (!hit) return 0;
  if (hit & 1) {
    PlayerHit(u, kind, part->jointWorld);
    u->attackLanded = 1;
    u->placeFlags |= EM2C_PLACE_LANDED;
  }
  // A partner hit leaves the placement's landed bit down. The tail sweep relies on this: it goes
  // on offering the evade until the player himself is hit.
  if (hit & 2) {
    PartnerSpawnHitEffect(&part->jointWorld, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_BANK);
    u->attackLanded = 1;
  }
  CamShakeStart(0, 0, 5, 22.0f, 2);
  Em2cSound(u, 13);
  EmTypeVibrate(7);
  return 1;
}

void Em2cKillPlayer(Em2c* u) {
  EnemyBase* p = Player();
  if (!p) return;
  // The language setting chooses between a voice with one effect and the version that throws the
  // head. Either way this only presents the death; hit points and the player's routine are left to
  // the caller.
  if (g_OptionWork->language2 == 0) {
    EmPlayerPortGet().PlPlayVoice(13);
    EmTypeEffect(p, EM2C_BANK, 46);
    return;
  }
  EmTypeSoundOf(u, kPlayerSounds, 62, &p->position);
  EmTypeEffect(p, EM2C_BANK, 47);
  EmPlayerPortGet().PlHeadVariantSecond(0);
  const float parameters[4] = {15.0f, 150.0f, 1000.0f, 17.0f};
  if (ModelObject* part = EmTypeThrowHead(Vec4{0.0f, 80.0f, -50.0f, 0.0f}, parameters))
    EmEffectSpawn(part, -1, nullptr, nullptr, EM2C_BANK, 48, 0, 0, part);
}

void Em2cOffer(Em2c* u, int label, void (*callback)(void*, int32_t), int user, int kind) {
  ActionPromptAdd(g_ActionPrompts, label, kPromptBucket, callback, u, 0, kind, PROMPT_CALL, user);
}

// ---- The player's routines ---------------------------------------------------------------------------------

void Em2cPlHeld(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  // Renewed at 2 on each frame, so the timer stays up as long as the hold runs and lapses shortly
  // after if the routine is broken off. A normal end replaces it with 15.
  EmHitSetTimer(&p->hitRecord, 0, 2);
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, 130, 131, 5, Argument(p) ? kMirrored1 : kPlay1);
    EmPlayerPortGet().PlPlayVoice(0);
    Step(p) = 1;
  }
  if (EmCycled(EmTypeStepOn(u, p))) return End(p, 15);
  Finish(p);
}

void Em2cPlThrown(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    // The first draw picks the side and the second one of three motions. Draws of 17 and 17 give
    // 7, so mirrored, and 2, so motion 130 of the unit's package; remainders 0 and 1 take motions
    // 71 and 72 of the player's own.
    const uint32_t r1 = EmTypeRand(), r2 = EmTypeRand();
    const uint32_t flags = r1 % 10 < 5 ? kPlay1 : kMirrored1;
    switch (r2 % 3) {
      case 1: PlayOwn(u, p, 72, EM_NO_KEYS, 5, flags); break;
      case 2: EmTypePlayOn(u, p, 130, 131, 5, flags); break;
      default: PlayOwn(u, p, 71, EM_NO_KEYS, 5, flags); break;
    }
    EmHitSetTimer(&p->hitRecord, 0, 5);
    EmPlayerPortGet().PlPlayVoice(0);
    Step(p) = 1;
  }
  if (EmCycled(EmTypeStepOn(u, p))) return End(p, 0);
  Finish(p);
}

void Em2cPlDodge(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  EmHitSetTimer(&p->hitRecord, 0, 30);
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, 114, EM_NO_KEYS, 5, kPlay1);
    EmTypeSoundOf(u, kPlayerSounds, 72, &p->position);
    GameRankEvent(kRankMissed);
    Step(p) = 1;
  }
  if (EmCycled(EmTypeStepOn(u, p))) return End(p, 0);
  Finish(p);
}

void Em2cPlCounter(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  EmHitSetTimer(&p->hitRecord, 0, 30);
  g_SystemWork->game.status2 |= kStatusCounterKick;
  int32_t* count = u->playerCount;
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, 123, EM_NO_KEYS, 6, kPlay1);
    // The counters already run down on this first frame. The player turns toward the unit for
    // frames 1 to 10, the kick strikes on frame 17 and the routine may be cut short from frame 33.
    count[0] = 10, count[1] = 33, count[2] = 17;
    GameRankEvent(kRankPromptTaken);
    Argument(p) = static_cast<uint8_t>(EmTypeRand() & 3);
    Step(p) = 1;
  }
  if (count[0] > 0) {
    PlayerTurnTo(p, u, kPi / 16.0f);
    if (--count[0] == 0) {
      EmTypeSoundOf(u, kPlayerSounds, 17, &p->position);
      EmTypeSoundOf(u, kPlayerSounds, 16, &p->position);
    }
  }
  if (count[2] > 0 && --count[2] == 0) {
    // Two areas, at heights 1500 and 1000 and 300 ahead of the player, cover a tall and a low
    // target. Turning stopped on frame 10, so the points follow a settled facing. Each area that
    // hits something plays its own sound.
    for (const Vec4& at : {Em2cFramePoint(p, 0.0f, 1500.0f, 300.0f), Em2cFramePoint(p, 0.0f, 1000.0f, 300.0f)})
      if (EmShotPortGet().WepHitArea(&at, EM_KIND_PLAYER_SCALED, 1200.0f, 10) > 0)
        EmTypeSoundOf(u, kPlayerSounds, 15, &p->position);
  }
  if (count[1] > 0) --count[1];
  const bool ended = EmCycled(EmTypeStepOn(u, p));
  const bool early = count[1] == 0 && (EmPlayerPortGet().PlCanUseWeaponAction() || (g_PadWork.ON & kPadCounterEnd));
  if (ended || early) return End(p, 15);
  Finish(p);
}

void Em2cPlEvade(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  EmHitSetTimer(&p->hitRecord, 0, 30);
  int32_t& count = u->playerCount[0];
  enum : uint8_t { kRoll = 0, kPinned = 1 };
  if (Step(p) == 0) {
    const Vec4 from = Em2cFramePoint(p, 0.0f, 500.0f, 0.0f);
    // Two lines run from 500 above the player's root to points 2000 to either side and 1000 ahead.
    // With both blocked there is no room to roll and he struggles in place instead.
    const bool rightBlocked = !EmMainClear(from, Em2cFramePoint(p, 2000.0f, 500.0f, 1000.0f));
    const bool leftBlocked = !EmMainClear(from, Em2cFramePoint(p, -2000.0f, 500.0f, 1000.0f));
    if (rightBlocked && leftBlocked) {
      Argument(p) = kPinned;
      StruggleStart(u, p);
    } else {
      Argument(p) = kRoll;
      // With one side blocked the roll is forced to the other: left blocked gives the mirrored
      // motion, right blocked the plain one. The coin is drawn only when both are clear.
      const bool mirrored = leftBlocked || (!rightBlocked && !Em2cCoin());
      EmTypePlayOn(u, p, 115, 116, 5, mirrored ? kMirrored1 : kPlay1);
      EmTypeSoundOf(u, kPlayerSounds, 72, &p->position);
      EmTypeSoundOf(u, kPlayerSounds, 17, Joint4(p));
    }
    GameRankEvent(kRankMissed);
    count = 50;
    Step(p) = 1;
  }
  PlayerTurnTo(p, u, kPi / 8.0f);
  if (Argument(p) == kRoll) {
    Em2cEvadeCamera(u);
    if (FrameWithin(p, 11.7f, 12.3f)) {
      EmEffectSpawn(nullptr, -1, &p->position, &p->rotation, kCommonBank, 19, 0, 0, p);
      EmTypeSoundOf(u, kStepSounds, 5, &p->position);
    }
  } else {
    struct Cue {
      float at;
      int category, index;
    };
    static const Cue kCues[6] = {{11, kPlayerSounds, 79}, {22, kStepSounds, 20}, {37, kStepSounds, 2},
                                 {50, kStepSounds, 2},    {38, kStepSounds, 3},  {51, kStepSounds, 3}};
    // Each cue is tested on its own, so the table need not be in frame order.
    for (const Cue& c : kCues)
      if (FrameWithin(p, c.at - 0.3f, c.at + 0.3f)) EmTypeSoundOf(u, c.category, c.index, &p->position);
  }
  // The end of the motion empties the counter, so the single test below serves both endings.
  // Otherwise the start value of 50 ends the routine on its 50th frame.
  if (EmCycled(EmTypeStepOn(u, p))) count = 0;
  if (count > 0) --count;
  if (count == 0) return End(p, 0);
  Finish(p);
}

void Em2cPlStruggle(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  // Renewed each frame and left standing by End, so the full 120 still applies when the struggle
  // is over. Em2cPlStruggleB sets 20 once at its start, and that time runs during the struggle
  // itself.
  EmHitSetTimer(&p->hitRecord, 0, 120);
  if (Step(p) == 0) {
    StruggleStart(u, p);
    GameRankEvent(kRankMissed);
    u->playerCount[0] = 35;
    Step(p) = 1;
  }
  if (StruggleFrame(u, p)) return End(p, 0);
  Finish(p);
}

void Em2cPlStruggleB(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  if (Step(p) == 0) {
    StruggleStart(u, p);
    GameRankEvent(kRankMissed);
    u->playerCount[0] = 35;
    EmHitSetTimer(&p->hitRecord, 0, 20);
    Step(p) = 1;
  }
  if (StruggleFrame(u, p)) return End(p, 0);
  Finish(p);
}

void Em2cPlDeath(EnemyBase* p) {
  Em2c* u = Begin(p);
  if (!u) return;
  g_SystemWork->game.status2 |= kStatusDyingHeld;
  EmHitSetTimer(&p->hitRecord, 0, 10);
  if (Step(p) == 0) {
    PlayOwn(u, p, 75, 76, 5, kPlay1);
    Em2cKillPlayer(u);
    Step(p) = 1;
  }
  // The step's result is ignored and End is never called: the death routine does not give the
  // player back when its motion ends.
  EmTypeStepOn(u, p);
  Finish(p);
}

void Em2cOnDodgePrompt(void* u, int32_t) { PromptTaken(u, Em2cPlDodge); }
void Em2cOnEvadePrompt(void* u, int32_t) { PromptTaken(u, Em2cPlEvade); }
void Em2cOnStrugglePrompt(void* u, int32_t) { PromptTaken(u, Em2cPlStruggle); }
void Em2cOnStruggleBPrompt(void* u, int32_t) { PromptTaken(u, Em2cPlStruggleB); }

void Em2cOnCounterPrompt(void* target, int32_t) {
  PromptTaken(target, Em2cPlCounter);
  // Set here because Em2cPlCounter sets the same 30 only when it first runs, which leaves the
  // moment between the button press and that run uncovered.
  if (EnemyBase* p = Player()) EmHitSetTimer(&p->hitRecord, 0, 30);
  if (auto* partner = static_cast<EnemyBase*>(g_PartnerUnit); partner && !EmHitIsActive(&partner->hitRecord))
    EmHitSetTimer(&partner->hitRecord, 0, 30);
}

void Em2cEvadeCamera(Em2c* u) {
  const EnemyBase* p = Player();
  if (!p) return;
  CamBlock& c = u->evadeCamera;
  c.fov = g_SystemWork->camera.fov;
  c.eye = Em2cFramePoint(p, -376.0f, 575.0f, -1831.0f);
  c.target = Em2cFramePoint(p, -244.0f, 809.0f, 52.6f);
  Vec4 hit{};
  // The line runs from the target back to the eye, so the hit is the wall nearest the player. The
  // eye stops 250 short of it: a wall 1000 away gives k = 0.75 and an eye at 750. Below 250 k is
  // held at 0, which keeps the eye from passing the target.
  if (HitCheckLine(&HitSysEat, &c.target, &c.eye, &hit, nullptr, 0, kCameraMask)) {
    const float d = VecDistance(&hit, &c.target);
    const float k = d > 250.0f ? (d - 250.0f) / d : 0.0f;
    c.eye = Vec4{c.target.x + (hit.x - c.target.x) * k, c.target.y + (hit.y - c.target.y) * k,
                 c.target.z + (hit.z - c.target.z) * k, 1.0f};
  }
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  // Measured after the wall test, since the eye may have been pulled in. The matrix is calculated
  // from the finished block before the block is handed over as the override.
  c.distance = VecDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// ---- The attack states ---------------------------------------------------------------------------------------

void Em2cBite(Em2c* u) {
  u->typeFlags |= EM2C_ATTACKING | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 20, 21, 10, BiteFlags(u));
    AttackStart(u, true);
    EmTypeEffect(u, EM2C_BANK, 16);
    u->stateTimer = 15;
  }
  TurnWhile(u);
  const uint16_t s = EmTypeStep(u);
  // Events are read after the motion has stepped, so the window test and the joints belong to the
  // frame just reached. The end comes last because AttackEnd leaves the state.
  if (EmTypeEvents(u) & kEventWindow) {
    Em2cBreakDoor(u);
    Jaws(u, EM2C_ATTACK_BITE, Em2cMirrored(u));
  }
  if (EmCycled(s)) AttackEnd(u);
}

void Em2cLungeBite(Em2c* u) {
  u->typeFlags |= EM2C_ATTACKING | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 22, 23, 10, BiteFlags(u));
    AttackStart(u, true);
    Em2cEffect(u, 20, u->auraGroup);
    u->stateTimer = 3, u->stateTimer2 = 25, u->stateTimer3 = 5;
  }
  LungePrompts(u, true);
  TurnWhile(u);
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventWindow) Jaws(u, EM2C_ATTACK_LUNGE, Em2cMirrored(u));
  if (EmCycled(s)) AttackEnd(u);
}

void Em2cSnap(Em2c* u) {
  u->typeFlags |= EM2C_ATTACKING | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    // Unlike the bite and the lunge, the snap starts unmirrored and never turns toward the player,
    // so it sets no stateTimer.
    Em2cPlay(u, 24, 25, 10, kPlay1);
    AttackStart(u, true);
    Em2cEffect(u, 20, u->auraGroup);
    u->stateTimer2 = 25, u->stateTimer3 = 5;
  }
  LungePrompts(u, false);
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventWindow) Jaws(u, EM2C_ATTACK_SNAP, Em2cMirrored(u));
  if (EmCycled(s)) AttackEnd(u);
}

void Em2cTailSweep(Em2c* u) {
  u->typeFlags |= EM2C_TAIL_PAUSED | EM2C_ATTACKING | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 26, 27, 10, Em2cCoin() ? kPlay1 : kMirrored1);
    AttackStart(u, false);
    Em2cEffect(u, 18, u->auraGroup);
    u->stateTimer2 = 25, u->stateTimer3 = 5;
    u->stateChoice = 0;
  }
  if (u->stateTimer3 > 0) {
    --u->stateTimer3;
  } else if (u->stateTimer2 > 0 && u->stateChoice == 0) {
    --u->stateTimer2;
    Em2cOffer(u, EM2C_PROMPT_EVADE, Em2cOnEvadePrompt, 1, 3);
  }
  // A player whose main routine is 1 has a held hit timer cut to 8 so that the sweep can reach him
  // soon. One already thrown is under main routine 4, as Throw expects, and keeps his timer.
  if (EnemyBase* p = Player(); p && p->routine[0] == 1 && (p->hitRecord.timer & EM_HIT_TIMER_HOLD))
    p->hitRecord.timer = 8;
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventWindow) {
    // Cleared on each window frame, so the sweep can hit again and again. Within one frame the
    // first of the 17 joints from 60 to 76 that hits stops the rest. stateChoice remembers a hit
    // on the player for the whole sweep and ends the evade offers.
    u->attackLanded = 0;
    u->placeFlags &= ~EM2C_PLACE_LANDED;
    for (int j = 60; j <= 76; ++j) Em2cAttackTest(u, EM2C_ATTACK_TAIL, j);
    if (u->placeFlags & EM2C_PLACE_LANDED) u->stateChoice = 1;
  }
  if (EmCycled(s)) AttackEnd(u);
}

void Em2cFormBite(Em2c* u) {
  u->typeFlags |= EM2C_ATTACKING | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    // The choice fixes both motion and jaw: 1 plays 55 with keys 56 and tests joints 7 to 9, 0
    // plays 53 with keys 54 and tests 11 to 13. The two must change together.
    u->stateChoice = Em2cCoin() ? 1 : 0;
    Em2cPlay(u, u->stateChoice ? 55 : 53, u->stateChoice ? 56 : 54, 10, kPlay1);
    AttackStart(u, true);
    u->stateTimer = 15;
  }
  TurnWhile(u);
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventWindow) {
    Em2cBreakDoor(u);
    Jaws(u, EM2C_ATTACK_FORM_BITE, u->stateChoice == 0);
  }
  if (!EmCycled(s)) return;
  // The second form does not use AttackEnd: a miss raises no rank event, the wait is 30 instead of
  // 5, and the unit returns to the form's own idle whatever the distance.
  u->damageAccum = 0;
  u->actionWait = 30;
  Em2cTo(u, EM2C_FORM_IDLE);
}
