/*
 * Runs the player or the partner, frame by frame, while an enemy holds them or while the player
 * performs a finishing move. A routine finds the enemy through Holder, renews the timer and
 * borrows the enemy's data block (usually by Begin), advances a step machine kept in routine[2],
 * and leaves through Finish, which puts the own block back. Release gives the victim back to its
 * normal routines. In paired holds the enemy's own step byte drives the victim's, so the two
 * sides' step numbers must stay matched. Counters and the loaded motion live in g_work, one record
 * per victim.
 */
#include "prog/enemy/family/victims.h"

#include <cmath>
#include <initializer_list>

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f;

// What a victim routine keeps between frames, one record for the player and one for the partner.
struct VictimWork {
  // Play fills these two and hands their addresses to MotSet; the next Play for the same victim
  // overwrites them.
  MotionData motion{};
  MotFrameTable keys{};
  // Their meaning changes by routine. In a finisher they are turning frames, input lock and strike
  // delay or swing count; in a hold, mostly the frames spent following the enemy.
  int counter = 0, counter2 = 0, counter3 = 0;
  uint32_t sound = 0;
  // No step byte equals -1, so after a release Enter answers true for whatever step comes first.
  int lastStep = -1;
};
VictimWork g_work[2];

enum : int { kCategoryPlayer = 1, kCategoryEnemy = EM_SOUND_CATEGORY, kCategoryWorld = 5, kCategoryObject = 6 };
enum : uint32_t { kPadBreakOff = 0x10F, kSysNoHalving = 26 };
enum : uint8_t { kCostumeArmoured = 2 };
enum : uint16_t { kBodyNoStep = 0x4 };

SystemWorkGame& Game() { return g_SystemWork->game; }
bool IsPartner(const EnemyBase* v) { return v == g_PartnerUnit; }
VictimWork& Work(const EnemyBase* v) { return g_work[IsPartner(v) ? 1 : 0]; }
uint8_t& Step(EnemyBase* v) { return v->routine[2]; }

// The holding enemy while it is live and of the family.
EmCommon* Holder(const EnemyBase* v) {
  // Null for a lost link as well as for an enemy outside the family. In then answers false, so a
  // vanished holder looks like one that left its pairing state.
  EnemyBase* e = v->linkedUnit.Get();
  return e && EmIsCommonFamily(e->id) ? static_cast<EmCommon*>(e) : nullptr;
}
bool In(const EmCommon* e, uint8_t sub) { return e && EmInMove(e, sub); }

void Timer(EnemyBase* v, int frames) { EmHitSetTimer(&v->hitRecord, 0, frames); }

// Called again each frame, so the timer cannot run down during the routine. Without a holder the
// victim's data block is left alone.
void Begin(EnemyBase* v, const EmCommon* e, int timer) {
  Timer(v, timer);
  if (e) v->dataBlock = e->dataBlock;
}
// Has to be reached on early returns too, or the victim would keep the enemy's data block.
void Finish(EnemyBase* v) {
  v->linkPos = v->position;
  v->dataBlock = v->ownDataBlock;
}

// Clears the external routine on the side the victim belongs to. A timer of 0 keeps the one
// already set this frame; the data block is left to Finish.
void Release(EnemyBase* v, int timer = EM_VICTIM_RELEASE_TIMER) {
  VictimWork& w = Work(v);
  w.lastStep = -1;
  if (IsPartner(v))
    EmPlayerPortGet().PartnerClearExtRoutine();
  else
    EmPlayerPortGet().PlClearExtRoutine();
  if (timer) Timer(v, timer);
}

// A motion of the enemy's family motions (or, with own, of the victim's own package) on the victim.
bool Play(EnemyBase* v, const EnemyBase* e, uint32_t motion, uint32_t blend, uint32_t flags, uint32_t keys = 0,
          bool own = false) {
  VictimWork& w = Work(v);
  const EnemyBase* source = own ? v : e;
  // On a missing source or motion nothing is set and the previous motion runs on. Missing keys are
  // no failure: the motion then plays without them.
  if (!source) return false;
  // Family numbers go through the slot lookup, while numbers from the victim's own package are
  // used as they are.
  const uint32_t m = own ? motion : EmFamilyMotionSlot(motion);
  if (!EmPackMotion(source, EmPackSlotOffset(m), &w.motion)) return false;
  const bool keyed = keys && EmPackKeys(source, EmPackSlotOffset(own ? keys : EmFamilyMotionSlot(keys)), &w.keys);
  MotSet(v, &v->motion, &w.motion, keyed ? &w.keys : nullptr, blend, flags, 0);
  return true;
}

bool Ended(uint16_t status) { return (status & MOT_STATUS_AT_END) != 0; }
// Answers a motion status just as Plays does. The routines call one or the other in a frame, not
// both.
uint16_t Follow(EnemyBase* v) { return EmMoveWithLinked(v, 0.2f, 0.3f); }
uint16_t Plays(EnemyBase* v) { return MotUpdate(v); }

void Sound(int category, int number, ModelObject* at, int subBank = 0) {
  SndSeRequest(category, number, &at->position.x, subBank, 0, &at->flags);
}
uint32_t StoredSound(int category, int number, ModelObject* at) {
  return SndSeRequest(category, number, &at->position.x, 0, 0, &at->flags);
}
void Effect(ModelObject* on, int bank, int number) { EmEffectSpawn(on, -1, nullptr, nullptr, bank, number, 0, 0, on); }

bool Exposed(EnemyBase* v) { return EmEffectPortGet().EffWeatherExposed(&v->position) != 0; }
bool InWater(EnemyBase* v) { return EmInWaterAtJoint(v, 0); }

// The step byte of the enemy, taken at the start of the frame while the victim waits in one of its
// following steps, so that both switch phase in the same frame.
void TakeStep(EnemyBase* v, const EmCommon* e) {
  // Only ever raises the step, so an enemy at a lower step cannot send the victim back.
  if (e->routine[2] > Step(v)) Step(v) = e->routine[2];
}
// Limited to the listed steps, which lets the victim finish the others by itself. In the throw an
// enemy at step 2 pulls a victim waiting in 1 to 2, and because this runs before the switch, that
// step starts in the same frame.
void KeepStep(EnemyBase* v, const EmCommon* e, bool paired, std::initializer_list<uint8_t> waiting) {
  if (!paired) return;
  for (uint8_t w : waiting)
    if (Step(v) == w) return TakeStep(v, e);
}
// True once per step: the first frame the victim runs it.
bool Enter(EnemyBase* v) {
  VictimWork& w = Work(v);
  if (w.lastStep == Step(v)) return false;
  w.lastStep = Step(v);
  return true;
}
void Bits(EnemyBase* v, bool on) {
  if (on)
    v->body.flags |= HIT_BODY_ON;
  else
    v->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// Damage of a holding enemy's blow: the base times its strength, truncated; halved by the placement's
// half-blow flag unless system flag 26 is set.
int HoldDamage(const EmCommon* e, int base, bool roundUp) {
  int d = static_cast<int>(static_cast<float>(base) * EmCommonStrengthFactor(e));
  // With a strength of 1.0, base 180 is halved to 91 without roundUp, and base 10 to 5 with it. A
  // truncated 0 would become 1 in the first form and stay 0 in the second.
  if ((e->placeFlags & EM_PLACE_HALF_BLOW) && !SysFlagTest(kSysNoHalving)) d = roundUp ? (d + 1) / 2 : d / 2 + 1;
  return d;
}

// Steps 0 and 1 of the holds that hide the weapons: motion 665, then following the enemy while it stays
// in its pairing state (the weapons shown again when it leaves). True when the frame was one of them.
bool WeaponlessHold(EnemyBase* v, const EmCommon* e, uint8_t pairing) {
  // Comes first, so when the enemy moves on to step 2 this answers false and the caller's switch
  // handles that step at once. On true the caller must still call Finish.
  KeepStep(v, e, In(e, pairing), {1});
  if (Step(v) > 1) return false;
  if (Step(v) == 0) {
    Play(v, e, 665, 5, MOT_PLAY_ROOT_MOTION);
    EmPlayerPortGet().PlShowWeapon(1, 0);
    HitBodySetSize(&v->body, 480.0f, 400.0f, 10);
    Step(v) = 1;
  }
  // Step 0 runs into this test as well, so a hold already broken on its first frame shows the
  // weapons again right away.
  if (!In(e, pairing)) {
    EmPlayerPortGet().PlShowWeapon(0, 0);
    Release(v);
  } else {
    Follow(v);
  }
  return true;
}

// ---- The finishing routines' shared parts ----------------------------------------------------------

bool BreakOff() { return EmPlayerPortGet().PlCanUseWeaponAction() || (g_PadWork.ON & kPadBreakOff) != 0; }

void TurnToward(EnemyBase* v, const EnemyBase* e) {
  VictimWork& w = Work(v);
  // Without an enemy the counter stands still, so the sounds that wait for the end of the turn are
  // not played.
  if (w.counter <= 0 || !e) return;
  --w.counter;
  // At most 11.25 degrees a frame: the 10 frames of the kick can make up 112.5 degrees, the 12 of
  // the combo 135.
  v->rotation.y = MathWrapAngle(v->rotation.y + MathYawStepTo(&v->position, &e->position, v->rotation.y, kPi / 16.0f));
}

void AreaStrike(EnemyBase* v, int kind) {
  // Two areas of radius 1200, one above the other and 300 ahead. Each one that reports a hit asks
  // for the sound, so it may be requested twice.
  for (float y : {1500.0f, 1000.0f}) {
    const Vec4 at = EmFramePoint(v, 0.0f, y, 300.0f);
    if (EmShotPortGet().WepHitArea(&at, kind, 1200.0f, 10) > 0) Sound(kCategoryPlayer, 15, v);
  }
}

void FinisherFrame(EnemyBase* v, const EmCommon* e) {
  StatFlagSet(EM_STAT_FINISHER);
  Begin(v, e, 30);
}
void FinisherEnd(EnemyBase* v) { Release(v, 15); }
// The finisher's end by its motion, or by break-off input once the lock counter has run down.
bool FinisherOver(EnemyBase* v, uint16_t status) {
  VictimWork& w = Work(v);
  // Counted down before the test: a lock of 66 lets input end the move on the 66th frame. The end
  // of the motion is not held back by the lock.
  if (w.counter2 > 0) --w.counter2;
  return Ended(status) || (w.counter2 <= 0 && BreakOff());
}

// ---- The carried partner's poses -------------------------------------------------------------------

struct CarryPose {
  Vec4 point;
  uint32_t motion;
};
// Offsets in the carrier's yaw frame, chosen by (step - 4) / 2: steps 4 and 5 take the first, 6
// and 7 the second, 8 and 9 the third.
const CarryPose kCarryPoses[3] = {{{-176.17f, 0, -79.17f, 1}, 157}, {{-184.08f, 0, 40.78f, 1}, 158},
                                  {{-147.03f, 0, 219.32f, 1}, 159}};

void Carried(EnemyBase* v, const EmCommon* e, const Vec4& point) {
  EmFlagSet(v, 3);
  // Set afresh each frame from the carrier, so she moves with it and faces the opposite way. The
  // matrix is rebuilt at once to match the new place.
  v->position = EmFramePoint(e, point.x, point.y, point.z);
  v->rotation.y = MathWrapAngle(e->rotation.y + kPi);
  v->CalcMatrix();
}

void Struggle(EnemyBase* v) {
  VictimWork& w = Work(v);
  // Passes when the count reaches 0 or was there already. The next cry follows 60 to 89 frames
  // later, and sounds 1 and 2 take turns.
  if (w.counter2 > 0 && --w.counter2 > 0) return;
  w.counter2 = 60 + static_cast<int>(MathRand() % 30);
  Sound(kCategoryEnemy, (w.counter3++ & 1) ? 2 : 1, v);
}

void PutOnFloor(EnemyBase* v) {
  const Vec4 at{v->position.x, v->position.y, v->position.z, 1.0f};
  const float y = HitGetFloorY(EmMainSystem(), &at, nullptr, 600.0f, 100000.0f, 0);
  // With no floor found the height stays as it was; the flag and the body bit are put back in
  // either case.
  if (y != kHitNoFloor) v->position.y = y;
  EmFlagClear(v, 3);
  Bits(v, true);
}

}  // namespace

// ---- The holds and carries ---------------------------------------------------------------------------

void PlRoutineHeldA(EnemyBase* v) {
  EmCommon* e = Holder(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  Begin(v, e, 10);
  VictimWork& w = Work(v);
  // Tested ahead of step 0, so a hold broken before it began starts no motion or sound.
  if (!In(e, EM_PAIR_HELD_A)) {
    Release(v);
  } else {
    if (Step(v) == 0) {
      Bits(v, false);
      Play(v, e, 290, 5, MOT_PLAY_ROOT_MOTION);
      Effect(v, EM_EFFECT_BANK_ENEMY, 139);
      HitBodySetSize(&v->body, 400.0f, 700.0f, 10);
      Sound(kCategoryPlayer, 12, v);
      w.counter = 10;
      Step(v) = 1;
    }
    // For the first 10 frames the victim is drawn along with the enemy, afterwards the motion
    // plays on its own.
    if (w.counter > 0) {
      --w.counter;
      Follow(v);
    } else {
      Plays(v);
    }
  }
  Finish(v);
}

void PartnerRoutineHeld(EnemyBase* v) {
  EmCommon* e = Holder(v);
  StatFlagSet(EM_STAT_PARTNER_HELD);
  StatFlagSet(EM_STAT_PARTNER_HELD_B);
  Begin(v, e, 10);
  VictimWork& w = Work(v);
  const bool paired = In(e, EM_PAIR_PARTNER_HELD);
  KeepStep(v, e, paired, {1});
  switch (Step(v)) {
    case 0:
      Play(v, e, 662, 5, MOT_PLAY_ROOT_MOTION);
      HitBodySetSize(&v->body, 480.0f, 400.0f, 10);
      Sound(kCategoryEnemy, 9, v);
      Step(v) = 1;
      [[fallthrough]];
    case 1:
      if (!paired) {
        Release(v);
        break;
      }
      Follow(v);
      break;
    case 2:
      Play(v, e, 664, 5, MOT_PLAY_ROOT_MOTION);
      Sound(kCategoryEnemy, 17, v);
      w.counter = 15;
      Step(v) = 3;
      [[fallthrough]];
    default: {
      if (w.counter > 0) --w.counter;
      const uint16_t status = Plays(v);
      // The counter has already dropped from 15 to 14 on the first frame, so a lost pairing cuts
      // the motion short for 14 frames; after that only its end releases her.
      if (Ended(status) || (!paired && w.counter > 0)) Release(v);
      break;
    }
  }
  Finish(v);
}

void PlRoutineHeldThrow(EnemyBase* v) {
  EmCommon* e = Holder(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  Begin(v, e, 10);
  VictimWork& w = Work(v);
  const bool paired = In(e, EM_PAIR_THROW);
  // Steps 1 and 3 wait for the enemy; the rest are run by the victim's own motion and counter.
  KeepStep(v, e, paired, {1, 3});
  switch (Step(v)) {
    case 0:
      Play(v, e, 427, 5, MOT_PLAY_ROOT_MOTION);
      HitBodySetSize(&v->body, 480.0f, 400.0f, 10);
      EmVibrate(12);
      Step(v) = 1;
      [[fallthrough]];
    case 1:
      if (!paired) {
        EmVibrateStop();
        Release(v);
        break;
      }
      Follow(v);
      break;
    case 2:
      Play(v, e, 429, 5, MOT_PLAY_ROOT_MOTION);
      w.counter = 40;
      // Water takes its own splash and sound; on dry ground the effect depends on whether the spot
      // is open to the weather.
      if (InWater(v)) {
        Effect(v, EM_EFFECT_BANK_ENEMY, 27);
        Sound(kCategoryObject, 23, v);
      } else {
        Effect(v, EM_EFFECT_BANK_ENEMY, Exposed(v) ? 44 : 33);
      }
      EmVibrateStop();
      Step(v) = 3;
      [[fallthrough]];
    case 3:
      Plays(v);
      if (EmAtFrame(v, 30.0f)) EmVibrate(11);
      break;
    case 4:
      Play(v, e, 428, 5, MOT_PLAY_ROOT_MOTION);
      w.counter = 14;
      Step(v) = 5;
      [[fallthrough]];
    default:
      // For 14 frames the victim still follows, and a lost pairing releases at once. From then on
      // the motion runs to its end whatever the enemy does.
      if (w.counter > 0) {
        --w.counter;
        if (!paired) {
          Release(v);
          break;
        }
        Follow(v);
      } else if (Ended(Plays(v))) {
        Release(v);
      }
      break;
  }
  Finish(v);
}

void PlRoutineHeldUnarmed(EnemyBase* v) {
  EmCommon* e = Holder(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  StatFlagSet(EM_STAT_WEAPONS_HIDDEN);
  Begin(v, e, 10);
  if (WeaponlessHold(v, e, EM_PAIR_UNARMED)) return Finish(v);
  switch (Step(v)) {
    case 2:
      Play(v, e, 666, 5, MOT_PLAY_ROOT_MOTION);
      Step(v) = 3;
      [[fallthrough]];
    default:
      // Cuts the 10 that Begin set this frame down to 2 while the victim breaks loose.
      Timer(v, 2);
      if (Ended(Plays(v))) {
        EmPlayerPortGet().PlShowWeapon(0, 0);
        Release(v);
      }
      break;
  }
  Finish(v);
}

void PlRoutineHeldFatal(EnemyBase* v) {
  EmCommon* e = Holder(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  Begin(v, e, 10);
  VictimWork& w = Work(v);
  if (WeaponlessHold(v, e, EM_PAIR_FATAL)) return Finish(v);
  switch (Step(v)) {
    case 2:
      // Health is set to 0 directly, so no damage factor can soften this hold.
      Game().playerHp = 0;
      Effect(v, EM_EFFECT_BANK_ENEMY, 78);
      w.counter = 3;
      Step(v) = 3;
      [[fallthrough]];
    case 3:
      Follow(v);
      // The first countdown happens in the frame that set it to 3, so the victim stops being drawn
      // on the third frame and step 4 starts on the next.
      if (--w.counter > 0) break;
      v->flags &= ~EM_FLAG_DRAWN;
      EmPlayerPortGet().PlKillOwnEffects();
      Step(v) = 4;
      break;
    case 4:
      Play(v, e, 666, 5, MOT_PLAY_ROOT_MOTION);
      Step(v) = 5;
      [[fallthrough]];
    default:
      if (Ended(Plays(v))) {
        EmPlayerPortGet().PlShowWeapon(0, 0);
        // A timer of 0 leaves Begin's 10 in place.
        Release(v, 0);
      }
      break;
  }
  Finish(v);
}

void PartnerRoutineCarried(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  StatFlagSet(EM_STAT_PARTNER_HELD);
  StatFlagSet(EM_STAT_PARTNER_HELD_B);
  if (!e) {  // the carrier is gone: down onto the floor below her, and her own routines again
    PutOnFloor(v);
    Release(v);
    Finish(v);
    return;
  }
  if (Game().rank < 2) Timer(v, 30);
  // Done by hand because Begin would also set a timer, which here is granted only below rank 2.
  v->dataBlock = e->dataBlock;
  // A carrier that is hit or dying drops her. Steps from 10 on are left alone, so the drop is not
  // started over.
  if ((e->routine[0] == EM_ROUTINE_DAMAGE || e->routine[0] == EM_ROUTINE_DYING) && Step(v) < 10) Step(v) = 10;
  // Steps 10 to 13 are the fall and what follows; there the carrier's step must not interfere.
  if (Step(v) >= 2 && Step(v) != 10 && Step(v) != 11 && Step(v) != 12 && Step(v) != 13) TakeStep(v, e);
  const uint8_t step = Step(v);
  // Asked after the step has been settled for this frame, so a change made by the carrier counts
  // as an entry at once.
  const bool entered = Enter(v);
  if (step == 0) {
    Play(v, e, 673, 5, MOT_PLAY_ROOT_MOTION);
    v->body.flags = static_cast<uint16_t>((v->body.flags | HIT_BODY_BACKGROUND) & ~HIT_BODY_PUSH);
    Sound(kCategoryEnemy, (MathRand() & 1) ? 0 : 3, v);
    w.counter = 10;
    Step(v) = 1;
    w.lastStep = 1;
  }
  switch (Step(v)) {
    case 1: {
      EmFlagSet(v, 3);
      uint16_t status = 0;
      if (w.counter > 0) {
        --w.counter;
        status = Follow(v);
      } else {
        status = Plays(v);
      }
      // In the armoured costume the lift fails at frame 29 and goes straight to the drop.
      if (Game().costume == kCostumeArmoured && EmAtFrame(v, 29.0f)) {
        Step(v) = 10;
      } else if (EmHitGetState(&e->hitRecord) != 0) {  // just hit (its untouchable timer alone is not)
        Release(v);
      } else if (Ended(status)) {
        Step(v) = 2;
      }
      break;
    }
    case 2: case 3: case 16: case 17:
      // Each of these steps restarts the loop on entry and puts the first cry 60 frames off.
      if (entered) {
        Play(v, e, 674, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
        w.counter = 40, w.counter2 = 60;
        v->body.flags = static_cast<uint16_t>((v->body.flags | HIT_BODY_BACKGROUND) & ~HIT_BODY_PUSH);
      }
      Carried(v, e, Vec4{-176.17f, 0.0f, 40.95f, 1.0f});
      Plays(v);
      if (v->hp > 0) Struggle(v);  // carried off at the goal (16, 17) she lies still and silent
      break;
    case 4: case 5: case 6: case 7: case 8: case 9: {
      const CarryPose& pose = kCarryPoses[(Step(v) - 4) / 2];
      if (entered) Play(v, e, pose.motion, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      Bits(v, false);
      // Replaces the longer timer given above at low rank, so in steps 6 and 7 it is 2 at any
      // rank.
      if (Step(v) == 6 || Step(v) == 7) Timer(v, 2);
      Carried(v, e, pose.point);
      Plays(v);
      // In steps 4 to 7 she cries whatever her health; in 8 and 9 only while she has some left.
      if (Step(v) < 8 || v->hp > 0) Struggle(v);
      break;
    }
    case 10:
      v->position = e->position;
      v->CalcMatrix();
      Play(v, e, 675, 5, MOT_PLAY_ROOT_MOTION);
      // Both earlier joint positions are set to the current one, so the jump from the carried pose
      // does not read as movement between frames.
      for (ModelPart* p = v->parts; p; p = p->nextPart) p->jointPrev = p->jointOlder = p->jointWorld;
      Bits(v, true);
      Effect(v, 4, Exposed(v) ? 12 : 11);
      Step(v) = 11;
      break;
    case 11:
      if (EmAtFrame(v, 19.0f)) {
        Sound(kCategoryWorld, 12, v);
        if (Game().costume == kCostumeArmoured) Sound(kCategoryEnemy, 67, v);
      }
      if (Ended(Plays(v))) {
        EmFlagClear(v, 3);
        // Put back before motion 53 is looked up, since that one comes from her own package. Step
        // 13 then falls to the default case, which releases her at its end.
        v->dataBlock = v->ownDataBlock;
        Play(v, e, 53, 0, MOT_PLAY_ROOT_MOTION, 0, true);
        Step(v) = 13;
      }
      break;
    case 14: case 15:
      if (entered) Play(v, e, 674, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      Timer(v, 30);
      Carried(v, e, Vec4{-116.87f, 0.0f, 40.67f, 1.0f});
      Plays(v);
      break;
    default:
      if (Ended(Plays(v))) Release(v);
      break;
  }
  Finish(v);
}

void VictimRoutineScripted(EnemyBase* v) {
  EmCommon* e = Holder(v);
  Begin(v, e, 5);
  if (!In(e, EM_PAIR_SCRIPTED)) {
    Release(v);
  } else if (Step(v) == 0) {
    const bool loop = v->routine[3] != 0;
    VictimWork& w = Work(v);
    // Motion entry 3 comes from the enemy itself, not from the family set. If it is absent the
    // victim keeps the motion it had.
    if (const MotionData* d = e->specialMotion[3]) {
      w.motion = *d;
      MotSet(v, &v->motion, &w.motion, nullptr, 3, MOT_PLAY_ROOT_MOTION | (loop ? uint32_t{MOT_PLAY_LOOP} : 0u), 0);
    }
    if (!IsPartner(v)) EmPlayerPortGet().PlKillOwnEffects();
    Step(v) = 1;
    Plays(v);
  } else if (Ended(Plays(v)) && v->routine[3] == 0) {
    Release(v);
  }
  Finish(v);
}

void PartnerRoutineScripted(EnemyBase* v) {
  EmCommon* e = Holder(v);
  Begin(v, e, 2);
  StatFlagSet(EM_STAT_PARTNER_HELD_B);
  // Step 0 has set no motion yet, so its status is 0. Later steps update first, and a motion
  // started in the switch is advanced from the next frame on.
  const uint16_t status = Step(v) == 0 ? 0 : Plays(v);
  switch (Step(v)) {
    case 0:
      Play(v, e, 69, 3, MOT_PLAY_ROOT_MOTION, 0, true);
      Step(v) = 1;
      Plays(v);
      break;
    case 1:
      if (Ended(status)) {
        Play(v, e, 70, 3, MOT_PLAY_ROOT_MOTION, 0, true);
        Step(v) = 2;
      }
      break;
    case 2:
      // Motion 70 is held until routine[3] is cleared and the motion has ended; 71 then leads out.
      if (Ended(status) && v->routine[3] == 0) {
        Play(v, e, 71, 3, MOT_PLAY_ROOT_MOTION, 0, true);
        Step(v) = 3;
      }
      break;
    default:
      if (Ended(status)) Release(v);
      break;
  }
  Finish(v);
}

void PlRoutineMeleeA(EnemyBase* v) {
  EmCommon* e = Holder(v);
  const bool mirrored = v->routine[3] != 0;
  // The mirrored form keeps a longer timer during the motion, 15 against 2, and a different one on
  // release. The enemy's state is not tested, so the motion runs through once begun.
  Begin(v, e, mirrored ? 15 : 2);
  if (Step(v) == 0) {
    Play(v, e, 377, 3, MOT_PLAY_ROOT_MOTION | (mirrored ? uint32_t{MOT_PLAY_MIRRORED} : 0u));
    EmPlayerPortGet().PlKillOwnEffects();
    Step(v) = 1;
  }
  if (Ended(Plays(v))) Release(v, mirrored ? EM_VICTIM_RELEASE_TIMER : 15);
  Finish(v);
}

void PlRoutineMeleeB(EnemyBase* v) {
  EmCommon* e = Holder(v);
  Begin(v, e, 2);
  if (Step(v) == 0) {
    Play(v, e, 422, 5, MOT_PLAY_ROOT_MOTION);
    EmPlayerPortGet().PlKillOwnEffects();
    Effect(v, 209, 2);
    Step(v) = 1;
  }
  const uint16_t status = Plays(v);
  // At frame 17 a player without health goes straight to routine 2 with the other bytes cleared,
  // bypassing Release.
  if (EmAtFrame(v, 17.0f) && Game().playerHp < 1) {
    v->routine[0] = 2, v->routine[1] = v->routine[2] = v->routine[3] = 0;
  } else if (Ended(status)) {
    Release(v, 15);
  }
  Finish(v);
}

// ---- The holds of the melee attacks ------------------------------------------------------------------

void PlRoutineHeldFront(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  Begin(v, e, 2);
  switch (Step(v)) {
    case 0:
      Play(v, e, 256, 5, MOT_PLAY_ROOT_MOTION);
      HitBodySetSize(&v->body, 400.0f, 700.0f, 10);
      // The handle is kept because later steps have to stop this sound.
      w.sound = StoredSound(kCategoryPlayer, 12, v);
      if (!EmGoreOn()) Sound(kCategoryObject, 92, v);
      Step(v) = 1;
      [[fallthrough]];
    case 1: {
      const uint16_t status = Follow(v);
      // Tested before the pairing, so a player out of health gets the death motion even if the
      // enemy has let go.
      if (Game().playerHp <= 0) {
        Step(v) = 4;
      } else if (!In(e, EM_PAIR_HELD_FRONT)) {
        EmSoundStop(w.sound);
        Release(v);
      } else if (Ended(status) || e->routine[2] == 2) {
        Step(v) = 2;
      }
      break;
    }
    case 2:
      Play(v, e, 257, 5, MOT_PLAY_ROOT_MOTION | ((e && (e->placeFlags & EM_PLACE_MIRRORED)) ? uint32_t{MOT_PLAY_MIRRORED} : 0u));
      EmSoundStop(w.sound);
      Step(v) = 3;
      [[fallthrough]];
    case 3:
      if (Ended(Plays(v))) Release(v);
      break;
    case 4:
      Play(v, e, 75, 5, MOT_PLAY_ROOT_MOTION, 76, true);
      if (!EmGoreOn()) {
        EmSoundStop(w.sound);
        EmPlayerPortGet().PlPlayVoice(13);
        Effect(v, EM_EFFECT_BANK_ENEMY, 87);
      }
      w.counter = 15;
      Step(v) = 5;
      [[fallthrough]];
    default:
      if (EmAtFrame(v, 72.0f)) Effect(v, EM_EFFECT_BANK_ENEMY, 77);
      // The countdown starts in the frame that set it, so the head comes off on the 15th. With
      // gore off the sound was stopped already in step 4, and nothing happens here.
      if (w.counter > 0 && --w.counter == 0 && EmGoreOn()) {
        EmSoundStop(w.sound);
        EmCommonDetachPlayerHead();
      }
      Plays(v);
      break;
  }
  Finish(v);
}

void PlRoutineSevered(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  Begin(v, e, 10);
  if (Step(v) == 0) {
    Play(v, e, 258, 5, MOT_PLAY_ROOT_MOTION);
    HitBodySetSize(&v->body, 400.0f, 700.0f, 10);
    w.sound = StoredSound(kCategoryPlayer, 12, v);
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    // The health test makes this happen once: after health is set to 0 the block cannot run again.
    if (EmAtFrame(v, 18.0f) && Game().playerHp > 0) {
      Game().playerHp = 0;
      EmSoundStop(w.sound);
      if (EmGoreOn()) {
        EmCommonDetachPlayerHead();
      } else {
        EmPlayerPortGet().PlPlayVoice(13);
        Effect(v, EM_EFFECT_BANK_ENEMY, 164);
      }
    }
    if (EmAtFrame(v, 77.0f)) Effect(v, EM_EFFECT_BANK_ENEMY, 77);
    if (EmAtFrame(v, 40.0f)) Sound(kCategoryWorld, 4, v);
    if (EmAtFrame(v, 71.0f)) Sound(kCategoryWorld, 5, v);
    // Step 2 no longer updates the motion, so the victim keeps its last pose. The pairing is not
    // tested anywhere in this routine.
    if (Ended(Follow(v))) Step(v) = 2;
  }
  if (Game().playerHp <= 0) EmSoundStop(w.sound);
  Finish(v);
}

void PlRoutineHeldBite(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  StatFlagSet(EM_STAT_PLAYER_HELD);
  Begin(v, e, 10);
  const bool paired = In(e, EM_PAIR_BITE);
  const auto letGo = [&] {
    EmPlayerPortGet().PlShowWeapon(0, 0);
    Release(v);
  };
  // The enemy's step is taken over only from step 1, and never below 1. A victim already at 2 or
  // more goes on by itself.
  if (paired && Step(v) == 1) Step(v) = e->routine[2] > 1 ? e->routine[2] : uint8_t{1};
  switch (Step(v)) {
    case 0:
      Play(v, e, 662, 5, MOT_PLAY_ROOT_MOTION);
      HitBodySetSize(&v->body, 480.0f, 400.0f, 10);
      EmPlayerPortGet().PlShowWeapon(1, 0);
      EmVibrate(12);
      Step(v) = 1;
      [[fallthrough]];
    case 1:
      Follow(v);
      if (!paired) {
        EmVibrateStop();
        letGo();
      }
      break;
    case 2:
      Play(v, e, 663, 5, MOT_PLAY_ROOT_MOTION);
      w.counter = 40;
      EmVibrateStop();
      if (InWater(v)) {
        Effect(v, EM_EFFECT_BANK_ENEMY, 27);
        Sound(kCategoryObject, 23, v);
      } else {
        Effect(v, EM_EFFECT_BANK_ENEMY, Exposed(v) ? 44 : 33);
      }
      Step(v) = 3;
      [[fallthrough]];
    case 3: {
      if (!paired) {
        letGo();
        break;
      }
      const uint16_t status = Plays(v);
      const bool water = InWater(v);
      if (EmAtFrame(v, 5.0f)) Sound(kCategoryPlayer, 9, v);
      if (water && EmAtFrame(v, 34.0f)) Sound(kCategoryObject, 24, v);
      // counter3 is a latch: the bite lands once even if the frame test holds on several frames,
      // and the end of the motion opens it again.
      if (EmAtFrame(v, 37.0f) && w.counter3 == 0) {
        w.counter3 = 1;
        const int damage = HoldDamage(e, 180, false);
        // With more than 50 health the keep-one flag goes along with the damage; from 50 down it
        // is left out.
        const bool keepOne = Game().playerHp > 50;
        EmApplyDamageEx(v, damage, 0, keepOne ? uint32_t{EM_DAMAGE_KEEP_ONE} : 0u);
        if (!water) {
          Sound(kCategoryWorld, 5, v);
          Sound(kCategoryPlayer, 18, v);
          if (Game().playerHp <= 0) EmPlayerPortGet().PlPlayVoice(13);
        }
      }
      if (Ended(status)) {
        w.counter3 = 0;
        if (Game().playerHp <= 0) {
          // Step 6 falls to the default case, which keeps the motion updated and does not release.
          Step(v) = 6;
        } else {
          EmPlayerPortGet().PlShowWeapon(0, 0);  // the enemy's hold ends itself
        }
      }
      break;
    }
    case 4:
      Play(v, e, 664, 5, MOT_PLAY_ROOT_MOTION);
      w.counter = 14;
      EmVibrateStop();
      Step(v) = 5;
      [[fallthrough]];
    case 5: {
      EmFlagSet(v, 3);
      uint16_t status = 0;
      // The first 14 frames depend on the pairing; then the motion plays out alone and its end
      // releases the player.
      if (w.counter > 0) {
        --w.counter;
        if (!paired) {
          letGo();
          break;
        }
        status = Follow(v);
      } else {
        status = Plays(v);
      }
      if (InWater(v) && EmAtFrame(v, 30.0f)) Effect(v, 1, 36);
      if (InWater(v) && (EmAtFrame(v, 35.0f) || EmAtFrame(v, 40.0f))) Effect(v, 1, 35);
      if (e && EmAtFrame(v, 19.0f)) Sound(kCategoryPlayer, 79, e);
      if (e && EmAtFrame(v, 38.0f)) Sound(kCategoryWorld, 20, e);
      if (Ended(status)) {
        EmFlagClear(v, 3);
        letGo();
      }
      break;
    }
    default:
      Plays(v);
      break;
  }
  Finish(v);
}

void PlRoutineStrangled(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  Begin(v, e, 30);
  if (Step(v) == 0) {
    Play(v, e, 667, 3, MOT_PLAY_ROOT_MOTION);
    EmPlayerPortGet().PlPlayVoice(0);
    Effect(v, EM_EFFECT_BANK_ENEMY, 40);
    GameRankEvent(2);
    EmVibrate(11);
    w.counter = 50;
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    const uint16_t status = Plays(v);
    if (w.counter > 0) {
      // Applied on each of the 50 frames: at a strength of 1.0 that is 10 a frame, 500 in all, or
      // 5 and 250 when halved. Without a holder the countdown goes on but no damage is dealt.
      if (e) EmApplyDamage(v, HoldDamage(e, 10, true), 0);
      // Running out of health earlier changes nothing until the countdown ends; then the death
      // reaction takes over in place of a release.
      if (--w.counter == 0 && Game().playerHp <= 0) {
        EmPlayerPortGet().PlPlayVoice(13);
        PlTakeHit(PL_REACT_HOLD_DEATH, 0, 0);
        Finish(v);
        return;
      }
    }
    if (Ended(status)) Release(v, 15);
  }
  Finish(v);
}

// ---- The finishing moves -------------------------------------------------------------------------------

void PlRoutineKick(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  FinisherFrame(v, e);
  if (Step(v) == 0) {
    Play(v, e, 668, 6, MOT_PLAY_ROOT_MOTION, 669);
    // Ten frames of turning, 66 before input may break off, and no swings counted yet.
    w.counter = 10, w.counter2 = 66, w.counter3 = 0;
    Effect(v, 3, 8);
    Sound(kCategoryPlayer, 77, v);
    GameRankEvent(9);
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    TurnToward(v, e);
    const uint16_t status = Plays(v);
    // Read after the motion update, so the bits belong to this frame. Bit 4 is a swing sound, with
    // a different second sound from the second swing on; bits 1 and 2 strike with kinds 36 and 20.
    const uint8_t keys = v->motion.current.events;
    if (keys & 0x4) {
      Sound(kCategoryPlayer, 17, v);
      Sound(kCategoryPlayer, w.counter3++ == 0 ? 16 : 67, v);
    }
    if (keys & 0x1) AreaStrike(v, 36);
    if (keys & 0x2) AreaStrike(v, 20);
    if (FinisherOver(v, status)) FinisherEnd(v);
  }
  Finish(v);
}

void PlRoutineKickB(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  FinisherFrame(v, e);
  if (Step(v) == 0) {
    const uint8_t kind = Game().playerKind;
    const auto extra = [&](int bank, int number, int second) {
      Effect(v, bank, number);
      Effect(v, 3, second);
      Sound(kCategoryPlayer, 77, v);
    };
    if (v->routine[3] == 1) {
      Play(v, e, 36, 6, MOT_PLAY_ROOT_MOTION, 0, true);
      w.counter3 = 17, w.counter = 12, w.counter2 = 35;
      // These override the defaults above by player kind. Kind 2, for instance, strikes on frame
      // 13 instead of 17 and keeps the lock of 35.
      if (kind == 5) w.counter3 = 16, w.counter2 = 48, extra(EM_EFFECT_BANK_ENEMY, 147, 9);
      if (kind == 2) w.counter3 = 13, extra(EM_EFFECT_BANK_ENEMY, 149, 8);
      if (kind == 3) w.counter3 = 12, w.counter2 = 50, extra(EM_EFFECT_BANK_ENEMY, 146, 9);
    } else {
      Play(v, e, 668, 6, MOT_PLAY_ROOT_MOTION);
      w.counter3 = 17, w.counter = 10, w.counter2 = 33;
      if (kind == 2) extra(EM_EFFECT_BANK_ENEMY, 148, 9);
    }
    GameRankEvent(9);
    // Must come after the choice above, which still reads the old value.
    v->routine[3] = static_cast<uint8_t>(MathRand() % 4);
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    const bool turning = w.counter > 0;
    TurnToward(v, e);
    // True on just one frame, the one that uses up the last of the turn.
    if (turning && w.counter == 0) {
      Sound(kCategoryPlayer, 17, v);
      Sound(kCategoryPlayer, 16, v);
    }
    // A delay of 17 after 12 turning frames puts the single strike five frames behind the swing
    // sounds.
    if (w.counter3 > 0 && --w.counter3 == 0) AreaStrike(v, 20);
    if (FinisherOver(v, Plays(v))) FinisherEnd(v);
  }
  Finish(v);
}

void PlRoutineCombo(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  FinisherFrame(v, e);
  if (Step(v) == 0) {
    Play(v, e, 691, 3, MOT_PLAY_ROOT_MOTION);
    w.counter = 12, w.counter2 = 55;
    GameRankEvent(9);
    v->routine[3] = static_cast<uint8_t>(MathRand() % 4);
    // Weapon and hands are changed here and put back at the end, on both ways out of the move.
    EmPlayerPortGet().PlShowWeapon(1, 0);
    EmPlayerPortGet().PlSetHands(0, 0);
    Effect(v, EM_EFFECT_BANK_ENEMY, 145);
    Effect(v, 3, 8);
    Sound(kCategoryPlayer, 77, v);
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    const bool turning = w.counter > 0;
    TurnToward(v, e);
    if (turning && w.counter == 0) {
      Sound(kCategoryPlayer, 17, v);
      Sound(kCategoryPlayer, 16, v);
    }
    const uint16_t status = Plays(v);
    if (EmAtFrame(v, 13.0f)) Sound(kCategoryPlayer, 80, v);
    // On five motion frames in a row an area of radius 800 around part 10 strikes, so a target may
    // be hit more than once.
    for (float f : {13.0f, 14.0f, 15.0f, 16.0f, 17.0f}) {
      if (!EmAtFrame(v, f)) continue;
      const Vec4 at = EmPartPosition(v, 10);
      if (EmShotPortGet().WepHitArea(&at, 37, 800.0f, 10) > 0) Sound(kCategoryPlayer, 81, v);
    }
    if (FinisherOver(v, status)) {
      EmPlayerPortGet().PlShowWeapon(0, 0);
      EmPlayerPortGet().PlSetHands(1, 99);
      FinisherEnd(v);
    }
  }
  Finish(v);
}

void PlRoutineKnee(EnemyBase* v) {
  EmCommon* e = Holder(v);
  FinisherFrame(v, e);
  if (Step(v) == 0) {
    Play(v, e, 691, 0, MOT_PLAY_ROOT_MOTION);
    GameRankEvent(9);
    Effect(v, 3, 9);
    v->body.flags |= kBodyNoStep;
    v->routine[3] = static_cast<uint8_t>(MathRand() % 2);
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    const uint16_t status = Plays(v);
    if (EmAtFrame(v, 18.0f)) Sound(kCategoryPlayer, 59, v), Sound(kCategoryPlayer, 61, v);
    if (EmAtFrame(v, 36.0f)) Sound(kCategoryWorld, 2, v);
    if (EmAtFrame(v, 10.0f) || EmAtFrame(v, 47.0f)) Sound(kCategoryWorld, 3, v);
    // There is no lock and no break-off input here: only the end of the motion finishes the move.
    if (Ended(status)) FinisherEnd(v);
  }
  Finish(v);
}

void PlRoutineKneeB(EnemyBase* v) {
  EmCommon* e = Holder(v);
  FinisherFrame(v, e);
  if (Step(v) == 0) {
    Play(v, e, 213, 0, MOT_PLAY_ROOT_MOTION);
    GameRankEvent(9);
    v->body.flags |= kBodyNoStep;
    // Rolled anew at the start, 0 or 1, replacing whatever the byte held.
    v->routine[3] = static_cast<uint8_t>(MathRand() % 2);
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    const uint16_t status = Plays(v);
    if (EmAtFrame(v, 10.0f)) Sound(kCategoryPlayer, 17, v), Sound(kCategoryPlayer, 16, v);
    if (EmAtFrame(v, 61.0f)) Sound(kCategoryPlayer, 67, v), Sound(kCategoryPlayer, 68, v);
    if (Ended(status)) FinisherEnd(v);
  }
  Finish(v);
}

void PlRoutineSuplex(EnemyBase* v) {
  EmCommon* e = Holder(v);
  VictimWork& w = Work(v);
  FinisherFrame(v, e);
  if (Step(v) == 0) {
    Play(v, e, 696, 0, MOT_PLAY_ROOT_MOTION);
    GameRankEvent(9);
    Effect(v, 3, 8);
    Sound(kCategoryPlayer, 77, v);
    EmPlayerPortGet().PlShowWeapon(1, 0);
    EmPlayerPortGet().PlSetHands(0, 0);
    // The lock of 70 covers both phases, because FinisherOver is called in each: input counts only
    // from 40 frames after the 30 following ones.
    w.counter = 30, w.counter2 = 70;
    Step(v) = 1;
  }
  if (Step(v) == 1) {
    uint16_t status = 0;
    if (w.counter > 0) {
      --w.counter;
      // Full ratios of 1.0 in place of Follow's 0.2 and 0.3 bind the player tightly to the enemy.
      // An alert event is added at his position on each of these 30 frames.
      status = EmMoveWithLinked(v, 1.0f, 1.0f);
      AlertEventAdd(&g_AlertEventPool, 3, 2, v->position, 1500.0f, 1500.0f);
    } else {
      status = Plays(v);
    }
    if (FinisherOver(v, status)) {
      EmPlayerPortGet().PlShowWeapon(0, 0);
      EmPlayerPortGet().PlSetHands(1, 99);
      FinisherEnd(v);
    }
  }
  Finish(v);
}
