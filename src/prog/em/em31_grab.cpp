// Type 0x31's grabs (the walker reaches, the rider catches, the pair holds the player and hurts him once),
// the five routines it runs on the player (held low and high, knocked down, the dodge, the finishing
// sequence), the two prompts' callbacks and the finishing sequence's object.
#include <cmath>

#include "prog/em/em31.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

// Carries the pair's grabs, the knockdown, the dodge and the finishing sequence through to the
// player. The walker's Reach plays the attempt, a catch check moves it to a hold state, and Hold
// hands the player one of the routines below. Those routines run on the player, fetch their unit
// through Begin each frame, keep their progress in routine[2] and leave through Finish, or through
// Release when the player is let go. The prompts' callbacks start the dodge directly, but for the
// finish they put the walker in its own finishing state.
constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kMirror1 = kPlay1 | MOT_PLAY_MIRRORED;
// The motion's camera channels drive the event camera (with the root motion).
enum : int { kPlayerSounds = 1, kStepSounds = 5, kRankMissed = 11, kHeldHit = 900 };
enum : uint32_t { kFinishModel = 132, kFinishTextures = 133 };
enum : int { kPlayerVoiceJoint = 4, kFinishJoint = 10 };
enum : uint8_t { kOwnRoutine = 1, kOwnSub = 0, kOwnStep = 10 };
const char kFinishDraw[] = "XFile\\Em\\wep\\wep1600.pmd";

EnemyBase* Player() { return Em31Player(); }
// The player's routine bytes carry a routine's state: byte 2 is the step and byte 3 the argument
// from Em31HandPlayer.
uint8_t& Step(EnemyBase* p) { return p->routine[2]; }
int16_t PlayerHp() { return g_SystemWork->game.playerHp; }

Em31* Begin(EnemyBase* p) { return EmTypeRoutineHolder<Em31>(p); }
void Finish(EnemyBase* p) { EmTypeRoutineEnd(p); }
void Release(EnemyBase* p) { EmTypeRoutineRelease(p); }
bool At(const EnemyBase* p, float f) { return EmTypeModelAt(p, f); }

// The player at (0, 0, z) in the unit's frame with the unit's yaw (turned by `turn`).
void PlaceIn(Em31* u, EnemyBase* p, float z, float turn) {
  // With a turn of kPi the player faces against the unit's heading, as when held in front of it;
  // with 0 both face the same way.
  p->position = EmFramePoint(u, 0.0f, 0.0f, z);
  p->rotation = Vec4{0.0f, MathWrapAngle(u->rotation.y + turn), 0.0f, 0.0f};
}

Vec4 PlayerJoint(EnemyBase* p, int joint) {
  const ModelPart* part = ModelGetJoint(p, joint);
  return part ? part->jointWorld : p->position;
}

void PlayerSound(Em31* u, EnemyBase* p, int category, int index, bool atJoint = false) {
  const Vec4 at = atJoint ? PlayerJoint(p, kPlayerVoiceJoint) : p->position;
  EmTypeSoundOf(u, category, index, &at);
}

bool Alive(const EnemyBase* u) { return u && u->hp > 0; }

// The grab's start: both units and the player with hit points, nothing pending or running on the
// player's hit record, no stagger hit since the last stun, the rider's catch event on and its joint
// within reach of the player.
bool Catch(Em31* w, int joint, float reach) {
  Em31* r = Em31RiderOf(w);
  EnemyBase* p = Player();
  // Every test comes before the first write, so a failed check leaves all three units as they were
  // and can be repeated each frame.
  if (!r || !p || !(EmTypeEvents(r) & EM31_EV2)) return false;
  if (p->hitRecord.state != 0 || p->hitRecord.timer != 0) return false;
  if (PlayerHp() <= 0 || !Alive(w) || !Alive(r) || (w->typeFlags & EM31_STAGGER_HIT)) return false;
  if (!EmWithin(EmFlatDist2(Em31Joint(r, joint), p->position), reach)) return false;
  // All three hit records get a running timer, and the rider's pending hit is dropped, so
  // Em31RiderTakeHits does not settle it during the catch.
  p->hitRecord.timer = w->hitRecord.timer = r->hitRecord.timer = 2;
  r->hitRecord.state = 0;
  EmTypeVibrate(11);
  return true;
}

void Reach(Em31* w, uint8_t riderState) {
  // The first frame starts the motion and sends the rider its matching reach, so the two move
  // together; stepping begins on the next frame.
  if (EmEnterStep(w)) {
    EmTypePlay(w, 24, EM_NO_KEYS, 10, kPlay1);
    Em31Effect(w, 32);
    Em31Command(w, riderState);
    return;
  }
  // A catch changes the move state, so getting to the end of the motion here means the reach
  // missed, and the rank is told so.
  if (!EmCycled(EmTypeStep(w))) return;
  GameRankEvent(kRankMissed);
  // Just the high reach starts from the reared pose, so it alone drops that flag and sets the 450
  // cooldown before walking on.
  if (riderState == EM31_RIDER_REACH_HIGH) {
    w->typeFlags &= ~EM31_REARED;
    w->raiseCooldown = 450;
  }
  EmSetMoveState(w, EM31_WALK);
}

void Hold(Em31* w, EmRoutine routine, uint8_t riderState) {
  // Set again on every frame of the hold. The flag makes Busy shut the eyes and keeps
  // Em31WalkerTakeHits from starting a flinch or stagger that would break the hold.
  w->typeFlags |= EM31_HOLDING;
  w->hitRecord.timer = 2;
  if (EmEnterStep(w)) {
    // Collision goes off before the walker is snapped to the floor and the player is placed close
    // to it, and comes back when the count of 30 runs out.
    EmTypeCollision(w, false);
    Em31SnapToFloor(w, false);
    EmTypePlay(w, 25, 26, 0, kPlay1);
    Em31HandPlayer(w, routine);
    Em31Command(w, riderState);
    w->stateCount = 30;
    return;
  }
  // The test for a count above 0 stops the timer from being run again once it is spent.
  if (w->stateCount > 0 && EmTimerRun(w->stateCount)) EmTypeCollision(w, true);
  if (!EmCycled(EmTypeStep(w))) return;
  // Collision is turned on again here as well, so a motion that ends before the count cannot leave
  // the walker without it.
  EmTypeCollision(w, true);
  w->typeFlags &= ~EM31_REARED;
  w->raiseCooldown = 450;
  Em31AttackCooldownByRank(w);
  EmSetMoveState(w, EM31_WATCH);
}

// The held player (low: motion 115 and effect 54; high: 113 and 55).
void Held(EnemyBase* p, uint32_t motion, int effect) {
  Em31* w = Begin(p);
  if (!w) return;
  StatFlagSet(EM31_STAT_HELD);
  EmHitSetTimer(&p->hitRecord, 0, 10);
  // Steps: 0 sets the player up, 1 plays the hold with its one hurt, 2 starts motion 114, 3 plays
  // it out and releases. Step 0 becomes 1 before the motion is stepped, so both happen in one
  // frame.
  if (Step(p) == 0) {
    PlaceIn(w, p, 4500.0f, kPi);
    EmTypePlayOn(w, p, motion, EM_NO_KEYS, 0, kPlay1);
    EmPlayerPortGet().PlSetFaceAnim(1);
    Em31Effect(w, effect, p);
    PlayerSound(w, p, kPlayerSounds, 12, true);
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    Step(p) = 1;
  }
  const uint16_t s = EmTypeStepOn(w, p);
  switch (Step(p)) {
    case 1:
      if (At(p, 86.0f)) {
        EmTypeSound(w, 46, &p->position);
        EmTypeVibrate(11);
        EmApplyDamageEx(p, kHeldHit, 0, 0);
        // The voice is picked after the damage call, so it goes by the hit points left: 13 if none
        // remain.
        EmPlayerPortGet().PlPlayVoice(PlayerHp() <= 0 ? 13 : 0);
      }
      if (At(p, 102.0f)) PlayerSound(w, p, kStepSounds, 4);
      // A player without hit points does not leave step 1, so the release motion is not played for
      // a dead player.
      if (EmCycled(s) && PlayerHp() > 0) Step(p) = 2;
      break;
    case 2:
      EmTypePlayOn(w, p, 114, EM_NO_KEYS, 5, kPlay1);
      Em31Effect(w, 56, p);
      Step(p) = 3;
      break;
    default:
      if (At(p, 29.0f)) PlayerSound(w, p, kPlayerSounds, 4, true);
      if (EmCycled(s)) {
        // linkPos must match the position on this path too, since the return skips the copy at the
        // end.
        p->linkPos = p->position;
        return Release(p);
      }
      break;
  }
  p->linkPos = p->position;
  Finish(p);
}

// Gives the player back to his own routine 1, 0 at step 10. Byte 2 is the step of the running
// routine as well, so nothing may read Step after this.
void HandBack(EnemyBase* p) {
  p->body.flags |= HIT_BODY_ON;
  p->routine[0] = kOwnRoutine, p->routine[1] = kOwnSub, p->routine[2] = kOwnStep, p->routine[3] = 0;
  Finish(p);
}

}  // namespace

void Em31HandPlayer(Em31* u, EmRoutine routine, uint8_t argument) {
  EnemyBase* p = Player();
  if (!p) return;
  // The argument is written after the routine is set, so nothing that call does to the routine
  // bytes can overwrite it. Without a player nothing happens.
  EmPlayerPortGet().PlSetExtRoutine(u, routine);
  p->routine[3] = argument;
}

// ---- The walker's grab states -------------------------------------------------------------------------------

void Em31CatchCheckLow(Em31* w) {
  // The low catch measures from the rider's joint 13 within 1500, the high one from joint 11
  // within 2000.
  if (Catch(w, 13, 1500.0f)) EmSetMoveState(w, EM31_HOLD_LOW);
}
void Em31CatchCheckHigh(Em31* w) {
  if (Catch(w, 11, 2000.0f)) EmSetMoveState(w, EM31_HOLD_HIGH);
}
void Em31ReachLow(Em31* w) { Reach(w, EM31_RIDER_REACH_LOW); }
void Em31ReachHigh(Em31* w) { Reach(w, EM31_RIDER_REACH_HIGH); }
void Em31HoldLow(Em31* w) { Hold(w, Em31PlayerHeldLow, EM31_RIDER_HOLD_LOW); }
void Em31HoldHigh(Em31* w) { Hold(w, Em31PlayerHeldHigh, EM31_RIDER_HOLD_HIGH); }

// ---- The player's routines ------------------------------------------------------------------------------------

void Em31PlayerHeldLow(EnemyBase* p) { Held(p, 115, 54); }
void Em31PlayerHeldHigh(EnemyBase* p) { Held(p, 113, 55); }

// The argument picks the variant: 1 shows effect 31 and plays the motion to its end, 2 shows no
// effect, and other values show effect 30. All but 1 may end at frame 50.
void Em31PlayerKnockdown(EnemyBase* p) {
  Em31* u = Begin(p);
  if (!u) return;
  const uint8_t argument = p->routine[3];
  if (Step(p) == 0) {
    EmTypePlayOn(u, p, 106, EM_NO_KEYS, 3, kPlay1);
    EmPlayerPortGet().PlSetFaceAnim(1);
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    EmPlayerPortGet().PlPlayVoice(PlayerHp() <= 0 ? 13 : 0);
    if (argument != 2) Em31Effect(u, argument == 1 ? 31 : 30, p);
    Step(p) = 1;
  }
  EmTypeCameraFollow(&u->camera);
  const uint16_t s = EmTypeStepOn(u, p);
  // A player without hit points is not handed back and stays in the motion. Nothing here does
  // damage, so the hit must have been settled before.
  if ((EmCycled(s) || (argument != 1 && At(p, 50.0f))) && PlayerHp() > 0) return HandBack(p);
  Finish(p);
}

void Em31PlayerDodge(EnemyBase* p) {
  Em31* w = Begin(p);
  if (!w) return;
  // Renewed each frame, which keeps the player's hit record occupied for the whole dodge; Catch
  // refuses while this timer is not 0.
  p->hitRecord.timer = 2;
  if (Step(p) == 0) {
    EmTypePlayOn(w, p, 108, 109, 3, p->routine[3] ? kMirror1 : kPlay1);
    PlayerSound(w, p, kPlayerSounds, 72);
    PlayerSound(w, p, kPlayerSounds, 17, true);
    w->playerCount = 50;
    Step(p) = 1;
  }
  EmTypeCameraDodge(&w->camera, &HitSysSat);
  // The limit passed is 11.25 degrees, so the player comes round to the walker over several frames
  // instead of snapping to it.
  EmTypeTurnTo(p, w->position, kPi / 16.0f);
  EmTypeStepOn(w, p);
  if (At(p, 12.0f)) {
    EmTypeEffectAt(p, 3, 19, p->position);
    PlayerSound(w, p, kStepSounds, 5);
  }
  // The dodge ends by the count of 50 kept on the walker, not by the end of its motion.
  if (EmTimerRun(w->playerCount)) {
    EmPlayerPortGet().PlClearExtRoutine();
    return Finish(p);
  }
  Finish(p);
}

namespace {

// The finishing sequence's object: drawn on the player's joint 10, hidden until its frame.
void MakeFinishObject(Em31* w, EnemyBase* p) {
  // An object left from an earlier run is released first, since the handle below holds one and
  // setting it again would lose the other.
  Em31ReleaseFinishObject(w);
  const EmBlock model = EmPackSlot(w, kFinishModel), textures = EmPackSlot(w, kFinishTextures);
  if (!model || !textures) {
    // The report names the model when both are absent. The sequence goes on without the object,
    // and for that reason its users test the handle.
    EmTypeReport(w, model ? kFinishTextures : kFinishModel, "(the finishing object) is absent: none is held");
    return;
  }
  ModelObject* o = EmObjectPortGet().ObjCreateHeld(model, textures, kFinishDraw, p, kFinishJoint);
  if (!o) return;
  o->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{500.0f, 0.0f, 0.0f, 1.0f};
  ModelVolumeSet(&o->volume, 1, 1, &centre, &size, 1);
  // Made at the start of step 3 but not drawn; Em31PlayerFinish sets the flag at frame 25 of that
  // motion.
  o->flags &= ~EM_OBJ_DRAWN;
  w->finishObject.Set(o);
}

void FinishSound(Em31* w, EnemyBase* p, int index) {
  const Vec4 at = PlayerJoint(p, kPlayerVoiceJoint);
  EmTypeSound(w, index, &at);
}

}  // namespace

// Clears the handle even if it gives no object, so a second call has nothing to release.
void Em31ReleaseFinishObject(Em31* w) {
  if (ModelObject* o = w->finishObject.Get()) EmObjectPortGet().ObjReleaseOwn(o);
  w->finishObject.Clear();
}

// Even steps set up a stage and move on to the odd step after it, which waits for the motion to
// end. The setup sits in a switch before EmTypeStepOn, so a new motion is stepped and its cues
// tested in the frame it starts: 0 to 1, 2 to 3, 4 to 5.
void Em31PlayerFinish(EnemyBase* p) {
  Em31* w = Begin(p);
  if (!w) return;
  EmHitSetTimer(&p->hitRecord, 0, 10);
  switch (Step(p)) {
    case 0:
      // Each stage places the player anew in the walker's frame, at -7000, 0 and then 4500 along
      // its z, so the three motions start from fixed spots whatever came before.
      PlaceIn(w, p, -7000.0f, 0.0f);
      EmTypePlayOn(w, p, 129, EM_NO_KEYS, 0, EM31_PLAY_CAMERA);
      Em31Effect(w, 52, p);
      p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      Step(p) = 1;
      break;
    case 2:
      PlaceIn(w, p, 0.0f, 0.0f);
      EmTypePlayOn(w, p, 130, EM_NO_KEYS, 0, EM31_PLAY_CAMERA);
      MakeFinishObject(w, p);
      Em31Effect(w, 49, p);
      Step(p) = 3;
      break;
    case 4:
      EmPlayerPortGet().PlShowWeapon(0, 0);
      // The object must go before the last stage, which has no further use for it.
      Em31ReleaseFinishObject(w);
      PlaceIn(w, p, 4500.0f, 0.0f);
      EmTypePlayOn(w, p, 131, EM_NO_KEYS, 0, EM31_PLAY_CAMERA);
      Em31Effect(w, 51, p);
      Step(p) = 5;
      break;
    default: break;
  }
  const uint16_t s = EmTypeStepOn(w, p);
  switch (Step(p)) {
    case 1:
      if (At(p, 16.0f)) FinishSound(w, p, 57);
      if (EmCycled(s)) Step(p) = 2;
      break;
    case 3:
      if (At(p, 14.0f)) FinishSound(w, p, 58);
      if (At(p, 25.0f)) {
        EmPlayerPortGet().PlShowWeapon(1, 0);
        if (ModelObject* o = w->finishObject.Get()) o->flags |= EM_OBJ_DRAWN;
      }
      if (At(p, 69.0f)) FinishSound(w, p, 59);
      if (EmCycled(s)) Step(p) = 4;
      break;
    case 5:
      if (At(p, 11.0f)) FinishSound(w, p, 60);
      if (At(p, 34.0f)) FinishSound(w, p, 61);
      if (EmCycled(s)) {
        // The hit body switched off in step 0 comes back just before the release, so the player
        // can be hit again once he is free.
        p->body.flags |= HIT_BODY_ON;
        return Release(p);
      }
      break;
    default: break;
  }
  Finish(p);
}

// ---- The prompts' callbacks -------------------------------------------------------------------------------------

void Em31DodgePrompt(void* target, int32_t) {
  auto* w = static_cast<Em31*>(target);
  // The target arrives as a bare pointer, so a null or no longer live walker is turned away before
  // anything is written to it.
  if (!w || !UnitIsLive(w)) return;
  w->dodgeUsed = 1;
  // The walker's routine[3] chooses the side: 1 makes Em31PlayerDodge play its motion mirrored.
  Em31HandPlayer(w, Em31PlayerDodge, w->routine[3] == 1 ? 1 : 0);
}

void Em31FinishPrompt(void* target, int32_t) {
  auto* w = static_cast<Em31*>(target);
  if (!w || !UnitIsLive(w)) return;
  // This moves the walker alone; Em31PlayerFinish is not handed to the player here. The hit timers
  // of 30 on both cover the change.
  EmSetRoutine(w, EM_ROUTINE_DAMAGE, EM31_FINISH);
  EmHitSetTimer(&w->hitRecord, 0, 30);
  if (EnemyBase* p = Player()) EmHitSetTimer(&p->hitRecord, 0, 30);
}
