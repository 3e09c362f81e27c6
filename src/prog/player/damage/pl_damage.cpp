/*
 * Runs the player's hit reactions, death and event states, and the clean-up that ends an action.
 * PlDamage takes the health and, once enough stagger has gathered, only writes the routine and the
 * direction; the reaction starts when its state next runs. The damage and event states pick a
 * handler by routine[1] and count its steps in routine[2], while die and special count in
 * routine[1] itself. Step 0 ends the old action and starts a motion, and later updates advance it.
 * A reaction ends in idle with a short hit timer, or in the die state.
 */
#include "prog/player/damage/pl_damage.h"

#include <cmath>

#include "prog/enemy/lib/em_damage.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/data/read.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr uint32_t kFlagsDrawn = 0x2, kFlagsEventReturn = 0x200000, kFlagsEventHeld = 0x4000000;
constexpr float kPartEaseBack = 0.3134f;
constexpr float kWalkToTurnSpot = 1.0471976f;  // 60 degrees
constexpr float kWalkToArrived2 = 10000.0f;
constexpr int kFaceFrame = 20;
constexpr uint8_t kRecoverTimer = 5;
constexpr int kCorePadPattern = 3;
// The words are shared: word 0 is the recovery count in DamageHit but the death mark in
// DamageDown, and PlEventWalkTo reads words 8 and 9 as its turn rate and target x. A value holds
// only within the sub-state that wrote it.
enum : uint32_t { kWordRecover = 0, kWordDead = 0, kWordSplash = 2, kWordDirection = 8, kWordTurned = 9 };

void SetRoutine(PlayerBase* p, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  p->routine[0] = a, p->routine[1] = b, p->routine[2] = c, p->routine[3] = d;
}
uint16_t Step(PlayerBase* p) { return ModelMotUpdate(p); }
bool Ended(uint16_t status) { return PlMotionEnded(status); }
bool AtFrame(const PlayerBase* p, float f) { return MotCheckFrame(&p->motion, f); }
PlPair Pair(uint32_t slot) { return PlDataPair(slot, slot + 1); }
PlPair Single(uint32_t slot) { return PlDataPair(slot, PL_PACKAGE_SLOTS); }
// The hold bit alone makes the timer non-zero, which is enough for PlAlertCheck to pass the player
// over.
void HoldHitTimer(PlayerBase* p) { p->hitRecord.timer |= EM_HIT_TIMER_HOLD; }
// The low four pad bits count for as long as they are held, the quick turn only on its trigger.
bool MovementHeld() { return (g_PadWork.ON & 0xF) || (g_PadWork.TRG & PL_PAD_QUICK_TURN); }

void Effect(PlayerBase* p, int bank, int number, const Vec4* at) {
  PlEffectPortGet().EffSpawn(p, at ? 254 : -1, at, nullptr, bank, number, 0, 0, p, nullptr);
}
bool Exposed(const PlayerBase* p) { return PlEffectPortGet().EffWeatherExposed(&p->position) != 0; }

// The end of a reaction: control back to the player, then a short period in which no hit lands.
void RecoverToIdle(PlayerBase* p) {
  PlClearExtRoutine();
  EmHitSetTimer(&p->hitRecord, 0, kRecoverTimer);
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0);
}

// The turn to the stored direction, the first part turned back by as much (the upper body keeps its
// direction); word 9 tells whether the part must ease back.
void TurnToDirection(PlayerBase* p) {
  const float direction = PlWordFloat(p, kWordDirection);
  // The exact comparison works because PlDamage stores this same constant untouched. Word 9 is
  // cleared so that EasePartBack leaves the part alone.
  if (direction == kPlNoDirection) {
    p->stateWork[kWordTurned] = 0;
    return;
  }
  // The turn must be taken before the body's yaw is overwritten. With the body at 0, the part at 0
  // and a direction of 1.0, the body goes to 1.0 and the part to -1.0, so the upper body still
  // faces 0 until EasePartBack closes the gap.
  const float turn = MathWrapAngle(direction - p->rotation.y);
  p->rotation.y = MathWrapAngle(direction);
  if (p->parts) p->parts->rotation.y = MathWrapAngle(p->parts->rotation.y - turn);
  p->stateWork[kWordTurned] = 1;
}

// Brings the part's yaw towards zero a little on each update, so the upper body swings round to
// the body that has already turned.
void EasePartBack(PlayerBase* p) {
  if (!p->stateWork[kWordTurned] || !p->parts) return;
  float& yaw = p->parts->rotation.y;
  yaw += MathAngleStep(yaw, 0.0f, kPartEaseBack);
}

// Where there is no water the first test fails and the height is not compared. A positive margin
// asks for that much more depth.
bool BelowWater(const Vec4& at, float margin) {
  float height = 0.0f;
  return PlEffectPortGet().EffWaterHeight(&at, &height) && at.y + margin < height;
}

}  // namespace

// ---- Reactions ---------------------------------------------------------------------------------------

PlReaction PlReactionFor(uint8_t kind, bool directed, bool front) {
  if (kind <= PL_HIT_HEAVY_FRONT) {
    // Up to kind 5 the even kinds are back hits and the odd ones front hits, so only bit 0 is
    // replaced: kind 4 from the front becomes 5, kind 3 from behind becomes 2. Without a direction
    // the kind keeps its own side.
    const uint8_t argument = directed ? static_cast<uint8_t>((kind & ~1u) | (front ? 1u : 0u)) : kind;
    return {PL_DAMAGE_HIT, argument};
  }
  if (kind == PL_HIT_FATAL) return {PL_DAMAGE_HIT, PL_HIT_FATAL};
  if (kind == PL_HIT_DOWN || kind == PL_HIT_DOWN_B) return {PL_DAMAGE_DOWN, 0};
  if (kind == PL_HIT_STUMBLE) return {PL_DAMAGE_STUMBLE, 0};
  // Only kinds above 9 get here; DamageHit later turns such an argument into 0.
  return {PL_DAMAGE_HIT, kind};
}

float PlReactionFacing(float yaw, float direction, bool* front) {
  const float turn = MathWrapAngle(direction - yaw);
  *front = std::fabs(turn) <= kMathHalfPi;
  return *front ? MathWrapAngle(direction) : MathWrapAngle(direction + kMathPi);
}

// Kind and stagger are cut to a byte on the way, so a stagger of 256 would arrive as 0.
void PlDamage(int kind, int damage, int unused, int stagger, float direction) {
  PlDamage(PlPlayer(), static_cast<uint8_t>(kind), damage, unused, static_cast<uint8_t>(stagger), direction);
}

// Health is taken on every hit, but the reaction waits until the stagger sum reaches 255. Two hits
// of 130 show it: the first leaves 130 and no reaction, the second makes 260, starts one and
// resets the sum to 0, dropping the extra 5.
void PlDamage(EnemyBase* unit, uint8_t kind, int damage, int, uint8_t stagger, float direction) {
  PlayerBase* p = PlayerOf(unit);
  if (!p) return;
  // An event that owns the player ends first; a hit that does not stagger leaves the action going.
  if (p->playerFlags & PL_FLAG_EVENT) PlCancelAction(p);
  EmApplyDamageEx(p, damage, 0, 1);
  // Keeps the unit's own hp in step with PlHp, the value the reactions test for death.
  p->hp = static_cast<int16_t>(PlHp());
  p->stagger = static_cast<uint16_t>(p->stagger + stagger);
  p->staggerMark = 1;
  if (p->stagger < PL_STAGGER_FULL) return;
  const bool directed = direction != kPlNoDirection;
  bool front = false;
  if (directed)
    PlWordSetFloat(p, kWordDirection, PlReactionFacing(p->rotation.y, direction, &front));
  else
    PlWordSetFloat(p, kWordDirection, kPlNoDirection);
  const PlReaction r = PlReactionFor(kind, directed, front);
  // Step 0 sends the handler through its start branch again, so a full stagger during a reaction
  // restarts it.
  SetRoutine(p, PL_MAIN_DAMAGE, r.subState, 0, r.argument);
  p->stagger = 0;
}

// Alert events wear the stagger budget down by repeated contact. At 25 a time, ten contacts from
// zero make 250 and the eleventh starts a reaction; at 8 a time it takes 32. A running hit timer
// or spent health stops the check before the search.
void PlAlertCheck(PlayerBase* p) {
  if (p->hitRecord.state || p->hitRecord.timer || PlHp() <= 0) return;
  const Vec4 at = PlPartPosition(p, 0);
  switch (AlertEventFind(&g_AlertEventPool, at, nullptr)) {
    case 1:
    case 5: PlDamage(p, 0, 3, 0, 25, kPlNoDirection); break;
    case 2:
    case 8: PlDamage(p, 0, 0, 0, 8, kPlNoDirection); break;
    case 4: PlDamage(p, 0, 10, 0, 24, kPlNoDirection); break;
    default: break;
  }
}

// ---- Ending actions ----------------------------------------------------------------------------------

void PlStopAction(PlayerBase* p) {
  PlScopeViewEnd(p);
  p->playerFlags |= PL_FLAG_NEAR_FADE;
  p->playerFlags &= ~PL_FLAG_ACTION_MARK;
  p->quickTurnWindow = 0;
  PlHeadLookStateSet(&p->headLook, PL_LOOK_ACTIVE);
  if (p->parts) {
    // Folds the part's yaw into the body so that the overall facing survives: 0.5 and 0.3 become
    // 0.8 and 0. The reactions call this before TurnToDirection, which then turns from the folded
    // yaw.
    p->rotation.y = MathWrapAngle(p->rotation.y + p->parts->rotation.y);
    p->parts->rotation.y = 0.0f;
  }
  p->motion.speed = 1.0f;
  UnitSlideInit(&p->slide);
  const SystemWorkGame& g = g_SystemWork->game;
  if (HeldWeapon* main = p->weaponHolder.mainWeapon) {
    WepSetShowFlag(p->weaponHolder.subWeapon, 1, 1);
    PlReloadVoiceStop(main);  // a reload cut short keeps no voice playing
    WeaponPutAway(main);
    switch (g.weaponId) {
      case 13:
      case 19:
      case 22:
      case 23:
      case 25:
      case 31:
      case 32: WeaponSetupOwner(main, p); break;
      case WEAPON_HAND_28: p->SetRightHand(PL_HAND_EMPTY); break;
      default: break;
    }
  }
  // Stands outside the main weapon's branch, so it runs for an unarmed player too.
  PlWeaponsSetShow(&p->weaponHolder, 1, 0);
  if (g.playerKind != PL_KIND_PARTNER) PlBodySetHidden(p, p->bodyParts.attached, false);
  if (g.playerKind == PL_KIND_4) PlKind4StopAttack(p);
  // Zero means no voice. The handle is cleared here so a second stop does not use it again, and
  // the reactions store their new voice only after this has run.
  if (p->voiceHandle) SndSeStop(p->voiceHandle);
  p->voiceHandle = 0;
}

void PlCancelAction(PlayerBase* p) {
  // EventEnd comes first because it may rewrite the routine to idle while health is left. A caller
  // that wants another state must therefore write its routine after this call, as PlDamage does.
  if (p->playerFlags & PL_FLAG_EVENT) p->EventEnd(0);
  PlStopAction(p);
}

void PlIdleMotionStart(PlayerBase* p) {
  // The argument is a set of bits: 2 takes the stored blend and start frames instead of 5 and 0,
  // and 4 sets the anchor. An argument of 6 does both.
  const uint8_t argument = p->routine[3];
  if (argument & 4) ModelAnchorSet(p, 19);
  const bool given = argument & 2;
  const uint32_t blend = given ? p->idleBlendFrames : 5;
  const int start = given ? p->idleStartFrame : 0;
  const PlPair idle = PlIsHealthy(p) ? PlTablePair(p, PL_MT_IDLE) : Pair(49);
  PlPlayPair(p, idle, blend, start, 5);
  p->ModelObject::blendLayer = nullptr;
}

// ---- Events ------------------------------------------------------------------------------------------

void PlEventBegin(PlayerBase* p) {
  PlScopeViewEnd(p);
  // PlIdleMotionStart below reads routine[3], so the routine is written first; argument 0 gives a
  // five-frame blend from frame 0.
  SetRoutine(p, PL_MAIN_EVENT, PL_EVENT_HOLD, 0, 0);
  ModelClearBlendLayer(p);
  WeaponEventHold(p->weaponHolder.mainWeapon);
  PlIdleMotionStart(p);
  p->playerFlags |= PL_FLAG_EVENT;
}

void PlEventEnd(PlayerBase* p, uint8_t blendFrames) {
  // Without this test a call outside an event would throw a running action back to idle.
  if (!(p->playerFlags & PL_FLAG_EVENT)) return;
  p->flags |= kFlagsDrawn;
  p->SetPauseRun(0);
  p->playerFlags &= ~PL_FLAG_EVENT;
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 1);
  p->idleStartFrame = 0;
  p->idleBlendFrames = blendFrames;
}

// Mode 0 switches the hit body off and holds the player in idle. Mode 1 lets the current motion
// play out and then idles, with the hit body left as it was. Any other mode keeps the present
// routine, yet the event flag is still set.
void PlayerBase::EventBegin(uintptr_t mode) {
  PlStopAction(this);
  PlHeadLookOff(&headLook);
  if (mode == 0) {
    SetRoutine(this, PL_MAIN_EVENT, PL_EVENT_HOLD, 0, 0);
    ModelClearBlendLayer(this);
    body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    flags |= kFlagsEventHeld;
    WeaponEventHold(weaponHolder.mainWeapon);
    PlIdleMotionStart(this);
    // A return request left from an earlier event would otherwise end this hold as soon as its
    // motion ended.
    stateFlags &= static_cast<uint16_t>(~PL_STATE_EVENT_RETURN);
  } else if (mode == 1) {
    SetRoutine(this, PL_MAIN_EVENT, PL_EVENT_IDLE, 0, 0);
  }
  playerFlags |= PL_FLAG_EVENT;
}

void PlayerBase::EventEnd(uintptr_t mode) {
  if (!(playerFlags & PL_FLAG_EVENT)) return;
  const SystemWork& sw = *g_SystemWork;
  if (sw.game.playerKind == PL_KIND_2 && (sw.sysFlags & PL_SYS_NO_PARTNER)) SetRightHand(PL_HAND_WEAPON);
  flags |= mode == 2 ? kFlagsDrawn : kFlagsDrawn | kFlagsEventReturn;
  flags &= ~kFlagsEventHeld;
  body.flags |= HIT_BODY_ON;
  SetPauseRun(0);
  EmHitSetTimer(&hitRecord, 0, 10);
  PlHeadLookStateSet(&headLook, PL_LOOK_ACTIVE);
  // With no health left the routine stays as it is, so the end of an event cannot send a dead
  // player to idle.
  if (PlHp() > 0) {
    if (mode == 0) {
      SetRoutine(this, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 1);
      idleStartFrame = idleBlendFrames = 0;
    } else if (mode == 1) {
      // Mode 1 leaves the routine alone and only raises a request, which PlEventHold answers when
      // its motion ends.
      stateFlags |= PL_STATE_EVENT_RETURN;
    } else if (mode == 2) {
      SetRoutine(this, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0);
    }
  }
  playerFlags &= ~PL_FLAG_EVENT;
}

// ---- Main state 1: damage ----------------------------------------------------------------------------

namespace {

void GetUpStart(PlayerBase* p) {
  PlPlayPair(p, Pair(78), 3, 0, 5);
  Effect(p, 3, Exposed(p) ? 16 : 15, nullptr);
  p->routine[2] = 11;
}

void GetUpStep(PlayerBase* p) {
  const uint16_t status = Step(p);
  if (AtFrame(p, 35.0f)) PlSound(p, 5, 3, -1);
  if (AtFrame(p, 53.0f)) PlSound(p, 5, 2, -1);
  if (AtFrame(p, 60.0f)) PlSound(p, 1, 41, 2);
  // The unit's own position decides whether there are water effects at all. The one at frame 18
  // also needs part 0 to be under the surface, and appears there instead.
  if (BelowWater(p->position, 0.0f)) {
    for (float f : {48.0f, 54.0f, 65.0f})
      if (AtFrame(p, f)) Effect(p, 1, 35, &p->position);
    const Vec4 root = PlPartPosition(p, 0);
    if (AtFrame(p, 18.0f) && BelowWater(root, 0.0f)) Effect(p, 1, 36, &root);
  }
  if (Ended(status)) RecoverToIdle(p);
}

// Steps 10 and 11 of sub-states 0 and 1: getting up; true when the step was one of them.
bool GettingUp(PlayerBase* p) {
  if (p->routine[2] == 10)
    GetUpStart(p);
  else if (p->routine[2] == 11)
    GetUpStep(p);
  else
    return false;
  return true;
}

void DamageHit(PlayerBase* p) {
  // Both names refer into the routine itself, so an argument corrected at step 0 is still the one
  // tested when the motion ends.
  uint8_t& step = p->routine[2];
  uint8_t& argument = p->routine[3];
  if (GettingUp(p)) return;
  if (step == 0) {
    PlCancelAction(p);
    // Spent health turns any kind into the fatal one. The next line sends larger arguments to 0,
    // which keeps the index within the seven rows of kHits.
    if (PlHp() <= 0) argument = PL_HIT_FATAL;
    if (argument > PL_HIT_FATAL) argument = 0;
    static const struct {
      uint32_t motion;
      uint32_t table;
      int32_t recover;
    } kHits[7] = {{71, PL_PACKAGE_SLOTS, 30},
                  {72, PL_PACKAGE_SLOTS, 35},
                  {73, PL_PACKAGE_SLOTS, 35},
                  {74, PL_PACKAGE_SLOTS, 35},
                  {99, PL_PACKAGE_SLOTS, 35},
                  {100, PL_PACKAGE_SLOTS, 35},
                  {75, 76, 999}};
    const auto& hit = kHits[argument];
    PlPlayPair(p, PlDataPair(hit.motion, hit.table), 5, 0, 1);
    p->stateWork[kWordRecover] = hit.recover;
    TurnToDirection(p);
    if (argument != PL_HIT_FATAL) p->voiceHandle = PlPlayVoice(0);
    p->SetFaceAnim(1);
    HoldHitTimer(p);
    const SystemWorkGame& g = g_SystemWork->game;
    if (g.playerKind == PL_KIND_PARTNER && g.costumeChoice == PL_COSTUME_SETTING_ARMOURED) {
      Effect(p, 3, 14, &p->hitRecord.position);
      SndSeRequest(1, 77, &p->hitRecord.position.x, p->id, 0, &p->flags);
    }
    step = 1;
    return;
  }
  const uint16_t status = Step(p);
  if (AtFrame(p, kFaceFrame)) p->SetFaceAnim(0);
  // Row 0 starts at 30, so from the thirtieth update after the start a movement input can cut the
  // motion short. The fatal row's 999 keeps that way out far off.
  if (p->stateWork[kWordRecover] > 0) --p->stateWork[kWordRecover];
  EasePartBack(p);
  if (Ended(status) || (p->stateWork[kWordRecover] == 0 && MovementHeld())) {
    if (argument == PL_HIT_FATAL) {
      // Enters the die state at step 2, past its start: the fatal row has already played slots 75
      // and 76, the same pair PlStateDie would start.
      SetRoutine(p, PL_MAIN_DIE, 2, 0, 0);
      return;
    }
    RecoverToIdle(p);
  }
}

void DamageDown(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  if (GettingUp(p)) return;
  const bool exposed = Exposed(p);
  if (step == 0) {
    PlCancelAction(p);
    const bool dead = PlHp() <= 0;
    // Death is settled once, at the start, so the motion, the sounds and the way out agree even if
    // health changes during the fall.
    p->stateWork[kWordDead] = dead ? 1 : 0;
    PlPlayPair(p, dead ? PlDataPair(77, 101) : PlDataPair(80, 102), 5, 0, 1);
    Effect(p, 3, dead ? (exposed ? 14 : 13) : (exposed ? 6 : 5), nullptr);
    TurnToDirection(p);
    if (dead)
      PlSound(p, 1, 74, 2);
    else
      p->voiceHandle = PlPlayVoice(0);
    p->SetFaceAnim(1);
    HoldHitTimer(p);
    p->stateWork[kWordSplash] = 0;
    step = 1;
    return;
  }
  const uint16_t status = Step(p);
  const bool dead = p->stateWork[kWordDead];
  if (AtFrame(p, kFaceFrame)) p->SetFaceAnim(0);
  if (!dead && AtFrame(p, 10.0f)) PlSound(p, 5, 5, -1);
  // Tested on each update from frame 5 on, not at one frame, because the body may come near the
  // water later in the fall. The word keeps the effect to one per fall.
  if (p->motion.position >= 5.0f && !p->stateWork[kWordSplash]) {
    const Vec4 root = PlPartPosition(p, 0);
    float height = 0.0f;
    // True when part 0 is under the surface or less than 400 above it: with water at 1000, a
    // height of 1350 passes and 1450 does not.
    if (PlEffectPortGet().EffWaterHeight(&root, &height) && root.y - height < 400.0f) {
      Effect(p, 1, 36, &root);
      p->stateWork[kWordSplash] = 1;
    }
  }
  EasePartBack(p);
  if (!Ended(status)) return;
  // A dead player stays on this motion, since step 2 of the die state starts no other. A living
  // one goes to step 10, which GettingUp picks up on the next update.
  if (dead)
    SetRoutine(p, PL_MAIN_DIE, 2, 0, 0);
  else
    step = 10;
}

// Unlike DamageHit, this takes no movement input: only the end of the motion gives control back.
void DamageStumble(PlayerBase* p) {
  if (p->routine[2] == 0) {
    PlCancelAction(p);
    PlPlayPair(p, Single(81), 5, 0, 1);
    TurnToDirection(p);
    p->SetFaceAnim(1);
    HoldHitTimer(p);
    p->routine[2] = 1;
    return;
  }
  const uint16_t status = Step(p);
  if (AtFrame(p, kFaceFrame)) p->SetFaceAnim(0);
  EasePartBack(p);
  if (Ended(status)) RecoverToIdle(p);
}

}  // namespace

void PlStateDamage(EnemyBase* unit) {
  PlayerBase* p = static_cast<PlayerBase*>(unit);
  switch (p->routine[1]) {
    case PL_DAMAGE_HIT: DamageHit(p); break;
    case PL_DAMAGE_DOWN: DamageDown(p); break;
    case PL_DAMAGE_STUMBLE: DamageStumble(p); break;
    // An unknown sub-state falls back to idle, as no handler would ever lead out of it.
    default: SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0); break;
  }
}

// ---- Main state 2: die -------------------------------------------------------------------------------

void PlStateDie(EnemyBase* unit) {
  PlayerBase* p = static_cast<PlayerBase*>(unit);
  uint8_t& step = p->routine[1];
  if (step == 0) {
    PlCancelAction(p);
    PlPlayPair(p, Pair(75), 5, 0, 1);
    Effect(p, 3, Exposed(p) ? 4 : 3, nullptr);
    HoldHitTimer(p);
    if (p->bodyParts.face != PL_NODE_NONE) {
      PlSound(p, 1, 13, 4);
      p->SetFaceAnim(1);
    }
    p->body.joint = 4;  // the body follows joint 3
    p->stateWork[0] = 0;
    step = 1;
    return;
  }
  const uint16_t status = Step(p);
  if (step == 1) {
    const uint8_t kind = g_SystemWork->game.playerKind;
    const bool early = kind == PL_KIND_PARTNER || kind == PL_KIND_2;
    // The motion shakes the pad twice, earlier for two of the player kinds. This belongs to step
    // 1, so a death that enters at step 2 gets neither.
    if (AtFrame(p, early ? 33.0f : 40.0f) || AtFrame(p, early ? 59.0f : 70.0f)) PlVibrate(kCorePadPattern);
    if (Ended(status)) step = 2;
  }
}

// ---- Main states 3, 5 and 6 --------------------------------------------------------------------------

void PlStateOwn(EnemyBase* unit) {
  // A unit without a routine of its own would have nothing to end this state, so it returns to
  // idle.
  if (unit->ownRoutine)
    unit->ownRoutine(unit);
  else
    SetRoutine(static_cast<PlayerBase*>(unit), PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0);
}

namespace {

void PlEventHold(PlayerBase* p) {
  if (p->routine[2] == 0) p->routine[2] = 1;
  // The return request is read only once the motion has ended, and is cleared as it is used so
  // that it cannot end a later hold.
  if (!Ended(Step(p))) return;
  if (p->stateFlags & PL_STATE_EVENT_RETURN) {
    p->stateFlags &= static_cast<uint16_t>(~PL_STATE_EVENT_RETURN);
    SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0);
  }
}

// Words 8 to 11 must hold the turn rate and the target before this state starts. Step 0 picks the
// opening, step 1 turns, step 2 walks and steers, and step 3 stays in idle. Arrival is reported by
// a 1 in word 0.
void PlEventWalkTo(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  const Vec4 target{PlWordFloat(p, 9), PlWordFloat(p, 10), PlWordFloat(p, 11), 1.0f};
  const float rate = PlWordFloat(p, kWordDirection);
  const float turn = MathYawDelta(&p->position, &target, p->rotation.y);
  const auto walk = [p, &step] {
    PlPlayPair(p, PlTablePair(p, PL_MT_WALK), 5, 0, 5);
    step = 2;
  };
  switch (step) {
    case 0:
      // A target 90 degrees off (1.57 against 1.05) is turned to first; one 30 degrees off is
      // walked to at once and steered for on the way.
      if (std::fabs(turn) > kWalkToTurnSpot) {
        PlPlayPair(p, PlTablePair(p, PL_MT_WALK), 5, 0, MOT_PLAY_LOOP);
        step = 1;
      } else {
        walk();
      }
      break;
    case 1:
      Step(p);
      p->rotation.y = MathWrapAngle(p->rotation.y + MathYawStepTo(&p->position, &target, p->rotation.y, rate));
      // The angle is measured afresh, since the one above dates from before this update's turn. At
      // a rate of 0.1 the walk starts within 0.05 of the heading.
      if (std::fabs(MathYawDelta(&p->position, &target, p->rotation.y)) < rate * 0.5f) walk();
      break;
    case 2:
      Step(p);
      p->rotation.y = MathWrapAngle(p->rotation.y + MathYawStepTo(&p->position, &target, p->rotation.y, rate));
      // The limit is a squared distance, so arrival means less than 100 units away on the ground
      // plane. An offset of 60 and 80 gives exactly 10000 and does not count yet; height is
      // ignored.
      if (MathDistSqXZ(&p->position, &target) < kWalkToArrived2) {
        PlPlayPair(p, PlTablePair(p, PL_MT_IDLE), 5, 0, 1);
        p->stateWork[0] = 1;
        step = 3;
      }
      break;
    default: Step(p); break;
  }
}

void PlEventIdle(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  // Step 0 lets the motion already playing run out, step 2 starts the idle on the following
  // update, and step 3 only advances it.
  if (step == 2) {
    PlIdleMotionStart(p);
    step = 3;
    return;
  }
  const uint16_t status = Step(p);
  if (step == 0 && Ended(status)) step = 2;
}

}  // namespace

void PlStateEvent(EnemyBase* unit) {
  PlayerBase* p = static_cast<PlayerBase*>(unit);
  switch (p->routine[1]) {
    case PL_EVENT_HOLD: PlEventHold(p); break;
    case PL_EVENT_WALK_TO: PlEventWalkTo(p); break;
    case PL_EVENT_IDLE: PlEventIdle(p); break;
    default: SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0); break;
  }
}

void PlStateSpecial(EnemyBase* unit) {
  PlayerBase* p = static_cast<PlayerBase*>(unit);
  if (p->routine[1] == 0) {
    PlScopeViewEnd(p);
    PlBodySetHidden(p, p->bodyParts.attached, false);
    PlPlayPair(p, Pair(86), 3, 0, 1);
    p->routine[1] = 1;
  }
  // Runs on the starting update as well, so the motion advances at once. Nothing here leaves the
  // state when the motion ends.
  Step(p);
  if (AtFrame(p, 60.0f)) PlSound(p, 1, 69, 0);
}
