// The partner's special actions: the sub-states of her normal routine other than standing and
// following.
#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_internal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Largest turns handed to PtTurnToward and PtTurnToYaw on a call: a state that runs them each
// frame swings her round gradually instead of snapping her to the new yaw.
constexpr float kTurn18 = 18.0f * kPtDegree, kTurn12 = 12.0f * kPtDegree, kTurn36 = 36.0f * kPtDegree;
constexpr uint32_t kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kOnce = MOT_PLAY_ROOT_MOTION;
constexpr int kHeldTimer = EM_HIT_TIMER_HOLD;
enum : int { kPromptHelp = 28, kPromptHelpKind = 6, kPromptBucket = 2 };
// The player's catch motion in her package (the implementer's slot: the Part names none).
constexpr uint32_t kSlotPlayerCatch = 66;

PlayerBase* Player() { return PlPlayer(); }

// Sets the timer in slot 0 of her hit record. The vault, the jump to the arms, the drop and the
// hiding pass kHeldTimer and call EmHitClear when they finish, so a new exit from one of them
// needs that call too.
void NoHit(PartnerBase* p, int frames) { EmHitSetTimer(&p->hitRecord, 0, frames); }

// Turns her to face the place where the player stands; without a player unit her yaw is left
// alone.
void TurnToPlayer(PartnerBase* p, float max) {
  if (g_PlayerUnit) PtTurnToward(p, &g_PlayerUnit->position, max);
}

// Turns her to the same yaw as the player, so that she looks where he looks rather than at him.
void TurnToPlayerFacing(PartnerBase* p, float max) {
  if (g_PlayerUnit) PtTurnToYaw(p, g_PlayerUnit->rotation.y, max);
}

// Reads the status word kept in the partner, not the player object, so it also works when there is
// no player.
bool PlayerAiming(const PartnerBase* p) { return p->playerStatus & PL_STATUS_READY; }

// The player's status as a victim: damaged, held or dying.
bool PlayerHurt(const PartnerBase* p) { return p->playerStatus & (PL_STATUS_DAMAGE | PL_STATUS_DEAD); }

}  // namespace

// ---- 2 and 5: ducking -------------------------------------------------------------------------------

void PartnerDuck(PartnerBase* p) {
  // A reference into the routine bytes: assigning step decides where the next call resumes. Here 1
  // is going down, 2 the crouch loop, 3 the low duck and 4 standing up.
  uint8_t& step = p->routine[2];
  PlayerBase* player = Player();
  if (step == 0) {
    PtPlay(p, PT_SLOT_CROUCH_IN, 0, 5, kOnce);
    // The first capsule shrinks for as long as she ducks; the leaving branch below calls
    // PtRestoreCapsules and sets the body size again.
    p->shapes[0].radius = 1.0f;
    PtCollision(p, false);
    // Drops a request left from before this duck, which step 2 would otherwise answer at once with
    // the low motion.
    StatFlagClear(PT_STAT_DUCK_LOW);
    p->modeBits |= PARTNER_MODE_CROUCH;
    step = 1;
  }
  // Handled before the test for leaving. The reason for leaving usually still holds on the next
  // frame, and would restart the standing-up motion again and again so that it never ended.
  if (step == 4) {  // standing up
    if (PtEnded(PtStep(p))) PtRoutine(p, PARTNER_MAIN_NORMAL, PARTNER_STAND, 0, 1);
    return;
  }
  const uint16_t status = PtStep(p);
  // The else-if chain makes at most one change a call, so the status of the motion just stepped is
  // not mistaken for that of the motion just started.
  if (step == 1 && PtEnded(status)) {
    PtPlay(p, PT_SLOT_CROUCH, 0, 5, kLoop);
    step = 2;
  } else if (step == 2 && StatFlagTest(PT_STAT_DUCK_LOW)) {
    // Clearing the flag makes one request play one low duck. A request that arrives during step 3
    // stays set and is answered when step 2 comes round again.
    StatFlagClear(PT_STAT_DUCK_LOW);
    PtPlay(p, PT_SLOT_CROUCH_LOW, 0, 5, kOnce);
    p->SetHands(1);
    step = 3;
  } else if (step == 3 && PtEnded(status)) {
    PtPlay(p, PT_SLOT_CROUCH, 0, 5, kLoop);
    p->SetHands(0);
    step = 2;
  }
  // The null test comes first and also protects the code below, which uses player without a
  // further check. The distance is compared as a square, so the limit is 1000 units.
  const bool leave = !player || !PlayerAiming(p) || PtPlayerDistance2(p) > 1000.0f * 1000.0f || PlayerHurt(p);
  if (leave) {
    PtPlay(p, PT_SLOT_CROUCH_OUT, 0, 5, kOnce);
    PtRestoreCapsules(p);
    HitBodySetSize(&p->body, 300.0f, 200.0f, 10);
    PtCollision(p, true);
    p->modeBits &= static_cast<uint16_t>(~PARTNER_MODE_CROUCH);
    step = 4;
    return;
  }
  // Beside the player, out of his line of fire.
  const uint32_t w = g_SystemWork->game.weaponId;
  // These weapon ids move her place from 100 on the negative side of the player's x axis to 300 on
  // the positive side; in both cases it lies 500 behind him.
  const bool wide = w == 13 || w == 19 || w == 22 || w == 23 || w == 25 || w == 31 || w == 32;
  Vec4 spot = PtFramePoint(player, wide ? 300.0f : -100.0f, 0.0f, -500.0f);
  spot.y -= PlAimValue() * kMathHalfPi * 95.492966f;
  // Covers 30 percent of the remaining way each call, so she glides into place: from 100 units
  // off, 70 remain, then 49, then about 34, if the player stands still.
  p->position.x += (spot.x - p->position.x) * 0.3f;
  p->position.z += (spot.z - p->position.z) * 0.3f;
  TurnToPlayerFacing(p, kTurn18);
}

// ---- 4: in the line of fire -------------------------------------------------------------------------

void PartnerLineOfFire(PartnerBase* p) {
  // Two separate behaviours share this step byte. With armour she lowers her visor and waits;
  // otherwise she covers herself in steps 1 to 4.
  uint8_t& step = p->routine[2];
  if (PtArmoured()) {
    if (step == 0) {
      PtPlay(p, PT_SLOT_IDLE, PT_KEYS_IDLE, 10, kOnce);
      PartnerVoice(p, 8, 74);
      p->counters[1] = 0;
      step = 1;
    }
    PtStep(p);
    // The angle grows by 20 and is capped at 50: from 0 it goes 20, 40, 50. On reaching 50 the
    // second line is spoken once, as the block is skipped from then on.
    if (p->visorAngle < 50.0f) {
      p->visorAngle = std::fmin(50.0f, p->visorAngle + 20.0f);
      if (p->visorAngle >= 50.0f) PartnerVoice(p, 8, 75);
    }
    // The angle is kept in degrees and written to the joint again on every call; a model without
    // this joint just goes without the rotation.
    if (ModelPart* visor = ModelGetJoint(p, 85)) {
      visor->partFlags |= PART_EXTRA_ROTATION;
      visor->extraRotation[0] = p->visorAngle * kPtDegree;
    }
    // Counts calls in a row without aiming. The fourth one ends the state, so a brief lowering of
    // the weapon does not.
    p->counters[1] = PlayerAiming(p) ? 0 : p->counters[1] + 1;
    if (p->counters[1] > 3) PtStand(p);
    return;
  }
  // On step 0 no motion of this state is playing yet, so there is nothing to step.
  const uint16_t status = step == 0 ? 0 : PtStep(p);
  switch (step) {
    case 0:
      PtPlayIdle(p, 10, kOnce);
      p->stepFrames = 0;
      step = 1;
      break;
    case 1:
      // She stays in the idle for six calls before covering herself.
      if (++p->stepFrames >= 6) {
        PtPlay(p, PT_SLOT_COVER_IN, 0, 7, kOnce);
        // Pushing is switched off for the body while she covers; step 3 sets the flag again when
        // the leaving motion starts.
        p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
        step = 2;
      }
      break;
    case 2:
      // The covering request follows the motion rather than the step: it is set at frame 8 of the
      // way in and taken back at frame 12 of the way out.
      if (PtAtFrame(p, 8.0f)) p->requestBits |= PARTNER_REQUEST_COVERING;
      if (PtEnded(status)) {
        PtPlay(p, PT_SLOT_COVER, 0, 7, kLoop);
        p->stepFrames = 0;
        step = 3;
      }
      break;
    case 3:
      // This looks at the held buttons themselves, not at playerStatus. Holding either one
      // restarts the count, and the 32nd call in a row without them lets her come out.
      if (g_PadWork.ON & (PL_PAD_KNIFE | PL_PAD_READY))
        p->stepFrames = 0;
      else if (++p->stepFrames > 31) {
        PtPlay(p, PT_SLOT_COVER_OUT, 0, 7, kOnce);
        p->body.flags |= HIT_BODY_PUSH;
        step = 4;
      }
      break;
    case 4:
      if (PtAtFrame(p, 12.0f)) p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_COVERING);
      if (PtEnded(status)) PtStand(p);
      break;
    default: PtStand(p); break;
  }
}

// ---- 6: looked at from below ------------------------------------------------------------------------

void PartnerLookedAt(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PtPlay(p, PT_SLOT_LOOKED_IN, 0, 7, kOnce);
    PartnerVoice(p, 8, 22);
    p->stepFrames = 0;
    step = 1;
  }
  // Runs on the call that started the motion too, so the first frame is not lost.
  const uint16_t status = PtStep(p);
  TurnToPlayer(p, kTurn18);
  if (step == 1 && PtEnded(status)) {
    PtPlay(p, PT_SLOT_LOOKED, 0, 7, kLoop);
    step = 2;
  } else if (step == 2) {
    // While the request bit is set the count stays at 0; after 31 calls in a row without it she
    // leaves the pose.
    p->stepFrames = (p->requestBits & PARTNER_REQUEST_LOOKED_AT) ? 0 : p->stepFrames + 1;
    if (p->stepFrames >= 31) {
      PtPlay(p, PT_SLOT_LOOKED_OUT, 0, 7, kOnce);
      step = 3;
    }
  } else if (step == 3 && PtEnded(status)) {
    PtStand(p);
  }
}

// ---- 7: covering her head ---------------------------------------------------------------------------

void PartnerCover(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PtPlay(p, PT_SLOT_COVER_IN, 0, 7, kLoop);
    // Set at once here and cleared only after the way out has ended, unlike in PartnerLineOfFire,
    // where frames of the motions decide.
    p->requestBits |= PARTNER_REQUEST_COVERING;
    p->stepFrames = 0;
    step = 1;
  }
  const uint16_t status = PtStep(p);
  // An enemy near her counts only while the player is not near; PT_STAT_COVER counts regardless of
  // both.
  const bool threat = ((p->requestBits & PARTNER_REQUEST_ENEMY_NEAR) && !(p->requestBits & PARTNER_REQUEST_PLAYER_NEAR)) ||
                      StatFlagTest(PT_STAT_COVER);
  if (step == 1 && PtEnded(status)) {
    PtPlay(p, PT_SLOT_COVER, 0, 7, kOnce);
    step = 2;
  } else if (step == 2) {
    // A threat restarts the count, so 40 quiet calls in a row are needed before she uncovers her
    // head.
    p->stepFrames = threat ? 0 : p->stepFrames + 1;
    if (p->stepFrames >= 40) {
      PtPlay(p, PT_SLOT_COVER_OUT, 0, 7, kOnce);
      step = 3;
    }
  } else if (step == 3 && PtEnded(status)) {
    p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_COVERING);
    PtStand(p);
  }
}

// ---- 8: vault or step up ----------------------------------------------------------------------------

void PartnerVault(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    // routine[3] picks the form. With 1 she keeps her position and slides to the yaw in
    // actionParam; otherwise she keeps her yaw and slides to actionDestination.
    const bool vault = p->routine[3] == 1;
    const Vec4 to = vault ? p->position : p->actionDestination;
    // A w of 1 marks the destination as filled in. Without it there is nowhere to go and she
    // stands; the end of the state sets w to 0, so an old destination is not used twice.
    if (!vault && p->actionDestination.w != 1.0f) return PtStand(p);
    const Vec4 turn{0.0f, vault ? p->actionParam : p->rotation.y, 0.0f, 0.0f};
    UnitSlideStart(&p->slide, p, &to, &turn, 10);
    PtPlay(p, PT_SLOT_CLIMB, PT_KEYS_CLIMB, 7, kLoop);
    // The body must ignore the background and change its mode while the motion carries her over
    // the obstacle. Both are put back when it ends.
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    HitBodySetMode(&p->body, 2);
    NoHit(p, kHeldTimer);
    step = 1;
  }
  StatFlagSet(PT_STAT_LIFTED);
  if (PtEnded(PtStep(p))) {
    p->body.flags |= HIT_BODY_BACKGROUND;
    HitBodySetMode(&p->body, 0);
    EmHitClear(&p->hitRecord);
    p->actionDestination.w = 0.0f;
    PtStand(p);
  }
}

// ---- 9: jumping down into the player's arms ---------------------------------------------------------

namespace {

// The player held still while she jumps; then the catch from her package on his own model.
void PlayerHeldStill(EnemyBase*) {}

// Runs as the player's external routine and keeps its step in the player's routine bytes, apart
// from hers. The motion comes from her package but plays on his model.
void PlayerCatch(EnemyBase* unit) {
  PlayerBase* player = PlayerOf(unit);
  PartnerBase* p = PartnerCurrent();
  if (!player) return;
  uint8_t& step = player->routine[2];
  if (step == 0) {
    if (p) UnitPackPlay(&p->pack, player, nullptr, kSlotPlayerCatch, 0, 5, MOT_PLAY_ROOT_MOTION, 0);
    PlShowWeapon(1, 0);
    step = 1;
  }
  // MotUpdate is called first, so his motion advances on the last call as well. If the partner is
  // gone he is released at once instead of staying held.
  if (PtEnded(MotUpdate(player)) || !p) PlClearExtRoutine();
}

}  // namespace

// Step 1 is her jump while the player is held still, step 2 the catch that both play together. The
// change falls on frame 41 of her jump.
void PartnerJumpToArms(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  PlayerBase* player = Player();
  if (!player) return PtStand(p);
  if (step == 0) {
    const Vec4 at = p->position;
    // The player is put on her spot, turned 270 degrees from her yaw. The catch takes the same 270
    // degrees off again: with her at 30 he stands at 300, and she gets 30 back.
    ModelSetPosRotY(player, &at, MathWrapAngle(p->rotation.y + 1.5f * kPtPi));
    PlSetExtRoutine(p, PlayerHeldStill);
    EmHitSetTimer(&player->hitRecord, 0, kHeldTimer);
    NoHit(p, kHeldTimer);
    // The help request chooses the motion, so it has to be read before the next line clears it.
    PtPlay(p, (p->requestBits & PARTNER_REQUEST_HELP) ? PT_SLOT_JUMP_HELP : PT_SLOT_JUMP, 0, 3, 0x201);
    p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_HELP);
    PtCollision(p, false);
    p->modeBits |= PARTNER_MODE_BUSY;
    step = 1;
  }
  const uint16_t status = PtStep(p);
  if (PtArmoured() && (PtAtFrame(p, 11.0f) || PtAtFrame(p, 13.0f))) PartnerVoice(p, 8, PtAtFrame(p, 11.0f) ? 67 : 69);
  if (step == 1 && PtAtFrame(p, 41.0f)) {
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    HitBodySetMode(&p->body, 3);
    // From here her place is derived from his: 3200 above him, with small offsets in his frame, so
    // that the two catch motions fit together.
    const Vec4 at = PtFramePoint(player, -501.4f, 3200.0f, 106.0f);
    ModelSetPosRotY(p, &at, MathWrapAngle(player->rotation.y - 1.5f * kPtPi));
    PtPlay(p, PT_SLOT_CATCH, PT_KEYS_CATCH, 7, kLoop);
    PlSetExtRoutine(p, PlayerCatch);
    step = 2;
    // status still belongs to the jump. Without this return the test below would see step 2 and
    // could take the end of the jump for the end of the catch.
    return;
  }
  if (step == 2 && PtEnded(status)) {
    PtCollision(p, true);
    HitBodySetMode(&p->body, 0);
    EmHitClear(&p->hitRecord);
    p->modeBits &= static_cast<uint16_t>(~PARTNER_MODE_BUSY);
    PtStand(p);
  }
}

// ---- 10: jumping or being lowered down ----------------------------------------------------------------

void PartnerDrop(PartnerBase* p) {
  // actionKind selects the way down: 2 plays the motion stored in dropMotion, 3 falls until it
  // meets a surface, 4 corrects her height on the way, and the others just play their pair.
  uint8_t& step = p->routine[2];
  StatFlagSet(PT_STAT_LIFTED);
  if (step == 0) {
    PtCollision(p, false);
    NoHit(p, kHeldTimer);
    static const uint32_t kPairs[5][2] = {{29, 86}, {30, 87}, {0, 0}, {73, 126}, {74, 94}};
    // A kind outside 0 to 4 uses the first pair, which keeps the table index in range. The zero
    // pair of kind 2 is not played, as that kind takes the other branch.
    const int kind = p->actionKind >= 0 && p->actionKind <= 4 ? p->actionKind : 0;
    if (kind == 2) {
      if (p->dropMotion.base)
        MotSet(p, &p->motion, &p->dropMotion, p->dropTable.entries ? &p->dropTable : nullptr, 3, 0x101, 0);
    } else {
      PtPlay(p, kPairs[kind][0], kPairs[kind][1], 3, 0x101);
    }
    p->actionParam = p->position.y;
    if (kind == 4) {
      // Kind 4 looks for the floor 3800 ahead of her, and actionParam becomes the height
      // difference to it. With no floor, or more than 1500 of difference, it is 0 and the motion
      // alone decides her height.
      const Vec4 beyond = PtFramePoint(p, 0.0f, 0.0f, 3800.0f);
      const float floor = HitGetFloorY(&HitSysSat, &beyond, nullptr, 600.0f, 100000.0f, 0);
      p->actionParam = (floor == kHitNoFloor || std::fabs(floor - p->position.y) > 1500.0f) ? 0.0f
                                                                                            : floor - p->position.y;
    }
    step = 1;
  }
  const uint16_t status = PtStep(p);
  const float frame = p->motion.position;
  // From frame 40 a line from 2000 above her down to her position looks for a surface she has
  // reached or passed. On a hit she is set on it and the landing motion starts; until then the
  // return keeps the fall going.
  if (p->actionKind == 3 && step == 1 && frame >= 40.0f) {
    const Vec4 from{p->position.x, p->position.y + 2000.0f, p->position.z, 1.0f};
    Vec4 hit;
    if (HitCheckLine(&HitSysSat, &from, &p->position, &hit, nullptr, 0, 0)) {
      p->position.y = hit.y;
      PtPlay(p, 47, 92, 0, kOnce);
      step = 2;
    }
    return;
  }
  // Ten calls of one tenth add up to the whole difference if the motion advances one frame a call:
  // a floor 500 lower gives 50 down on each of frames 35 to 44.
  if (p->actionKind == 4 && frame >= 35.0f && frame < 45.0f) p->position.y += p->actionParam * 0.1f;
  // Kind 3 may finish only after its landing, so the end of the falling motion alone does not
  // release her.
  if (PtEnded(status) && (p->actionKind != 3 || step == 2)) {
    PtCollision(p, true);
    EmHitClear(&p->hitRecord);
    PtStand(p);
  }
}

// ---- 12: ladder -------------------------------------------------------------------------------------

void PartnerLadder(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  StatFlagSet(PT_STAT_LIFTED);
  const bool up = p->actionKind != 0;
  // Three slots in a row serve each direction: getting on, one repeat, getting off. The key tables
  // are laid out the same way.
  const uint32_t first = up ? 78 : 75, keys = up ? 102 : 99;
  if (step == 0) {
    PtCollision(p, false);
    p->modeBits |= PARTNER_MODE_BUSY;
    PtPlay(p, first, keys, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    step = 1;
  }
  if (!PtEnded(PtStep(p))) return;
  if (step == 1 || step == 2) {
    // counters[0] holds the repeats still to play. With 2 and a base of 78 the slots run 78, 79,
    // 79, 80; with 0 the repeat is left out.
    if (p->counters[0] > 0) {
      --p->counters[0];
      PtPlay(p, first + 1, keys + 1, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      step = 2;
    } else {
      PtPlay(p, first + 2, keys + 2, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      step = 3;
    }
    return;
  }
  // Reached when the getting-off motion of step 3 has ended; what step 0 switched off or marked is
  // put back here.
  PtCollision(p, true);
  EmHitClear(&p->hitRecord);
  p->modeBits &= static_cast<uint16_t>(~PARTNER_MODE_BUSY);
  PtStand(p);
}

// ---- 14, 15: the scripted waits ----------------------------------------------------------------------

void PartnerWaitRelease(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PtPlay(p, PtHurt() ? PT_SLOT_WAIT_RELEASE_HURT : PT_SLOT_WAIT_RELEASE, 0, 8, kOnce);
    p->stepFrames = 0;
    step = 1;
  }
  PtStep(p);
  if (step == 1) {
    TurnToPlayer(p, kTurn18);
    // She turns to the player for 31 calls and then settles into the idle loop.
    if (++p->stepFrames >= 31) {
      PtPlayIdle(p, 8, kLoop);
      step = 2;
    }
  }
  // Tested in every step, so clearing PT_STAT_COVER releases her at once, even in the middle of
  // the opening motion.
  if (!StatFlagTest(PT_STAT_COVER)) PtStand(p);
}

// Runs the routine stored in the partner; without one she goes back to standing, so this sub-state
// cannot trap her.
void PartnerOwnSubState(PartnerBase* p) {
  if (p->partnerRoutine)
    p->partnerRoutine(p);
  else
    PtStand(p);
}

// ---- 16: hiding --------------------------------------------------------------------------------------

namespace {

// Step 1, the turn before the run, has no name here. Values with no case in PartnerHide end in
// GiveUp.
enum : uint8_t { kHideTurn = 0, kHideRun = 2, kHideClimb = 3, kHideCrouch = 4, kHideWait = 13, kHideHold = 14,
                 kHideOut = 15, kHideBack = 16 };
constexpr uint32_t kAttrHide = 0x8;

// The first line of ten (1000 ahead at height 300, 55 apart along her x) that misses the hiding
// surface: 550 - 55 n for n lines tested; the same on the negative side; 0 when both sides are covered.
float SideScan(PartnerBase* p) {
  // The positive side is searched first, so a gap on both sides is reported as positive. A miss
  // only on the tenth line also gives 0, the same as full cover.
  for (float side : {1.0f, -1.0f}) {
    for (int n = 1; n <= 10; ++n) {
      const float x = side * 55.0f * static_cast<float>(n - 1);
      const Vec4 a = PtFramePoint(p, x, 300.0f, 0.0f), b = PtFramePoint(p, x, 300.0f, 1000.0f);
      if (!(HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) & kAttrHide))
        return side * (550.0f - 55.0f * static_cast<float>(n));
    }
  }
  return 0.0f;
}

// Both the failed run and the regular end come through here. The regular end adds EmHitClear,
// because the held timer is set only on arrival.
void GiveUp(PartnerBase* p) {
  StatFlagClear(PT_STAT_HIDING);
  HitBodySetMode(&p->body, 0);
  PtCollision(p, true);
  PtStand(p);
}

// Three lines at the place's height meet the hiding surface: arrived (the place and her facing set).
bool Arrived(PartnerBase* p, const Vec4& next) {
  // PartnerHide has raised this height by 300, so the lines run above the base of the place and
  // not along the floor.
  const float y = p->actionDestination.y;
  const Vec4 from{p->position.x, y, p->position.z, 1.0f};
  Vec4 toward;
  VecSub(&next, &from, &toward);
  toward.y = 0.0f;
  VecNormalizeOrZero(&toward, &toward);
  const Vec4 to{from.x + toward.x * 500.0f, y, from.z + toward.z * 500.0f, 1.0f};
  Vec4 hit, normal;
  if (!(HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0) & kAttrHide)) return false;
  // The middle line points at the next route point, these two along her own yaw, 300 to either
  // side. All three must meet the surface, so she does not stop at a narrow edge.
  for (float side : {300.0f, -300.0f}) {
    Vec4 a = PtFramePoint(p, side, 0.0f, 0.0f), b = PtFramePoint(p, side, 0.0f, 500.0f);
    a.y = b.y = y;
    if (!(HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) & kAttrHide)) return false;
  }
  // She is turned against the surface normal: a normal of (0, 0, -1) gives yaw 0, which looks
  // along positive z. Nothing in her is changed before all three tests have passed.
  p->rotation.y = MathWrapAngle(std::atan2(-normal.x, -normal.z));
  p->actionDestination = Vec4{hit.x, hit.y, hit.z, p->actionDestination.w};
  p->wallNormalHit = normal;
  return true;
}

}  // namespace

void PartnerHide(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  // The old motion is not stepped on entry. Later calls step first, so the cases see the status of
  // the motion their step is playing.
  const uint16_t status = step == 0 ? 0 : PtStep(p);
  switch (step) {
    case kHideTurn: {
      PtCollision(p, true);
      p->modeBits &= static_cast<uint16_t>(~(PARTNER_MODE_WAITING | PARTNER_MODE_CROUCH));
      // Done on entry only; repeated on later calls, it would raise the target without end.
      p->actionDestination.y += 300.0f;
      p->stepFrames = 0;
      // A place more than 120 degrees off her facing gets the turning motion, a nearer one the run
      // straight away.
      const bool around = std::fabs(MathYawDelta(&p->position, &p->actionDestination, p->rotation.y)) > 120.0f * kPtDegree;
      if (around)
        PtPlay(p, PtHurt() ? PT_SLOT_TURN_AROUND_HURT : PT_SLOT_TURN_AROUND, PtHurt() ? PT_KEYS_NONE : PT_KEYS_TURN_AROUND, 7, kOnce);
      else
        PtPlay(p, PtHurt() ? PT_SLOT_RUN_HURT : PT_SLOT_RUN, PtHurt() ? PT_KEYS_RUN_HURT : PT_KEYS_RUN, 7, kOnce);
      step = 1;
      break;
    }
    case 1:
      // She turns by up to 36 degrees a call and starts the looping run once the difference
      // returned is below 25.7 degrees.
      if (std::fabs(PtTurnToward(p, &p->actionDestination, kTurn36)) < 25.7f * kPtDegree) {
        PtPlay(p, PtHurt() ? PT_SLOT_RUN_HURT : PT_SLOT_RUN, PtHurt() ? PT_KEYS_RUN_HURT : PT_KEYS_RUN, 7, kLoop);
        step = kHideRun;
      }
      break;
    case kHideRun: {
      // Limits the run to 300 calls, so a place she cannot reach does not keep her running. At 160
      // units a call that is 48000 units of added travel.
      if (++p->stepFrames > 300) return GiveUp(p);
      RouteAgent agent{p->position, p->body.flags, p->id, &p->route};
      Vec4 next;
      // The route is asked again on each call from her present position, so the heading follows
      // the way around obstacles.
      RouteNextPoint(agent, &p->actionDestination, &next, 0, nullptr);
      PtTurnToward(p, &next, kTurn12);
      p->position.x += std::sin(p->rotation.y) * 160.0f;
      p->position.z += std::cos(p->rotation.y) * 160.0f;
      if (Arrived(p, next)) {
        // Her start for the climb is 400 out from the surface along its normal, at her own height:
        // a hit at x 1000 with normal x -1 puts her at x 600.
        const Vec4 out{p->actionDestination.x + p->wallNormalHit.x * 400.0f, p->position.y,
                       p->actionDestination.z + p->wallNormalHit.z * 400.0f, 1.0f};
        ModelSetPosRotY(p, &out, p->rotation.y);
        PtPlay(p, PT_SLOT_CLIMB, PT_KEYS_CLIMB, 7, kOnce);
        HitBodySetMode(&p->body, 3);
        p->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
        NoHit(p, kHeldTimer);
        // The offset is cut into tenths because kHideClimb applies it on ten calls: 330 becomes 33
        // a call.
        p->actionParam = SideScan(p) * 0.1f;
        p->stepFrames = 0;
        step = kHideClimb;
      }
      break;
    }
    case kHideClimb:
      if (p->stepFrames++ < 10) {
        const Vec4 side = PtFramePoint(p, p->actionParam, 0.0f, 0.0f);
        p->position.x = side.x, p->position.z = side.z;
      }
      if (PtEnded(status)) {
        PtPlay(p, PT_SLOT_COVER_IN, 0, 7, kOnce);
        // The hiding flag is set only once the climb is over, and GiveUp clears it.
        StatFlagSet(PT_STAT_HIDING);
        step = kHideCrouch;
      }
      break;
    case kHideCrouch:
      if (PtEnded(status)) {
        p->stepFrames = 0;
        step = kHideWait;
      }
      break;
    case kHideWait:
      if (++p->stepFrames >= 10) {
        // She climbed in facing the surface. The half turn makes her face back out, so the
        // movement ahead in kHideOut leads the way she came.
        p->rotation.y = MathWrapAngle(p->rotation.y + kPtPi);
        PtPlay(p, PT_SLOT_COVER, 0, 7, kLoop);
        step = kHideHold;
      }
      break;
    case kHideHold:
      // She stays here until counters[0] becomes nonzero; clearing it uses up the signal.
      if (p->counters[0]) {
        p->counters[0] = 0;
        PtPlay(p, PT_SLOT_COVER_OUT, 0, 7, kOnce);
        // Read after PtPlay, so the length is that of the new motion. 200 units are spread over
        // all but its last three frames: 43 frames give 5 a frame. The test keeps the divisor
        // above zero.
        p->actionParam = p->motion.frameCount > 3.0f ? 200.0f / (p->motion.frameCount - 3.0f) : 200.0f;
        step = kHideOut;
      }
      break;
    case kHideOut:
      if (p->motion.position < p->motion.frameCount - 3.0f) {
        const Vec4 ahead = PtFramePoint(p, 0.0f, 0.0f, p->actionParam);
        p->position.x = ahead.x, p->position.z = ahead.z;
      }
      if (PtEnded(status)) {
        PtPlay(p, PT_SLOT_CLIMB, PT_KEYS_CLIMB, 7, kOnce);
        step = kHideBack;
      }
      break;
    case kHideBack:
      if (PtEnded(status)) {
        GiveUp(p);
        EmHitClear(&p->hitRecord);
      }
      break;
    default: GiveUp(p); break;
  }
}

// ---- 17: holding still during the player's action ---------------------------------------------------

void PartnerHoldStill(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PtPlay(p, PT_SLOT_HOLD_IN, 0, 7, kOnce);
    step = 1;
  }
  const uint16_t status = PtStep(p);
  if (step == 1 && PtEnded(status)) {
    PtPlay(p, PT_SLOT_HOLD, 0, 7, kLoop);
    p->requestBits |= PARTNER_REQUEST_COVERING;
    // Either the player's crouched look or her own waiting mode is enough to keep her here. The
    // way in is not cut short, as this is tested from step 2 on.
    step = 2;
  } else if (step == 2 && !(p->playerStatus & PL_STATUS_CROUCH_LOOK) && !(p->modeBits & PARTNER_MODE_WAITING)) {
    PtPlay(p, PT_SLOT_HOLD_OUT, 0, 7, kOnce);
    p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_COVERING);
    step = 3;
  } else if (step == 3 && PtEnded(status)) {
    PtStand(p);
  }
}

// ---- 18: waiting for the player's help at a ledge or panel -------------------------------------------

namespace {

// Called with the pointer given to the prompt. Comparing it with the current partner before use
// means that a partner who has since been replaced is not touched.
void HelpCallback(void* target, int32_t) {
  auto* p = static_cast<PartnerBase*>(target);
  if (p && p == PartnerCurrent()) PtRoutine(p, PARTNER_MAIN_NORMAL, PARTNER_JUMP_TO_ARMS);
}

}  // namespace

void PartnerWaitHelp(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  PlayerBase* player = Player();
  if (!player) return PtStand(p);
  if (step == 0) {
    PtPlayIdle(p, 7, kLoop);
    p->stepFrames = 0;
    p->counters[1] = 0;
    step = 1;
  }
  const uint16_t status = PtStep(p);
  const Vec4 front = PtFramePoint(p, 0.0f, 0.0f, 600.0f);
  if (step == 1) {
    PtTurnToward(p, &front, kTurn18 * 0.5f);
    // A short settling time of five calls; after it she waits only if help has been requested.
    if (++p->stepFrames < 5) return;
    if (!(p->requestBits & PARTNER_REQUEST_HELP)) return PtStand(p);
    const Vec4 special{17441.0f, p->position.y, -5714.0f, 1.0f};
    // Within 200 units of this point in room 0x111 she does not wait. The distance ignores height.
    if (g_SystemWork->game.currentRoom == 0x111 && MathDistSqXZ(&p->position, &special) < 200.0f * 200.0f)
      return PtStand(p);
    step = 2;
  }
  // Waiting: looked at from below she plays her embarrassed pose.
  if (step == 2 && (p->requestBits & PARTNER_REQUEST_LOOKED_AT)) {
    PtPlay(p, PT_SLOT_LOOKED_IN, 0, 7, kOnce);
    PartnerVoice(p, 8, 22);
    step = 3;
  } else if (step == 3 && PtEnded(status)) {
    PtPlay(p, PT_SLOT_LOOKED, 0, 7, kLoop);
    step = 4;
  } else if (step == 4 && !(p->requestBits & PARTNER_REQUEST_LOOKED_AT)) {
    PtPlay(p, PT_SLOT_LOOKED_OUT, 0, 7, kOnce);
    step = 5;
  } else if (step == 5 && PtEnded(status)) {
    PtPlayIdle(p, 7, kLoop);
    step = 2;
  }
  // Beyond 5000 units she calls out on every 300th such call. The count is not reset when he comes
  // closer, so separate absences add up.
  if (PtPlayerDistance2(p) > 5000.0f * 5000.0f) {
    if (++p->counters[1] >= 300) {
      p->counters[1] = 0;
      PartnerVoice(p, 8, 20);
    }
  }
  // The player below her: the prompt that lets him help her down.
  const Vec4 head = PtJoint(p, 4), his = PlPartPosition(player, 4);
  // The distance is taken from a point 600 ahead of her and ignores height, since he may be far
  // below. The prompt is added anew on each call while he is in range and the line between them is
  // clear both ways.
  if (MathDistSqXZ(&front, &player->position) < 3000.0f * 3000.0f && PtLineClear(&head, &his) &&
      PtLineClear(&his, &head))
    ActionPromptAdd(g_ActionPrompts, kPromptHelp, kPromptBucket, HelpCallback, p, 0, kPromptHelpKind, PROMPT_CALL, 0);
  // Down on his level with a clear way: the wait ends.
  const Vec4 mine = PtJoint(p, 0), theirs = PlPartPosition(player, 0);
  // The request is cleared along with the wait; left set, it would still stand for a later wait.
  if (std::fabs(p->position.y - player->position.y) < 900.0f && PtLineClear(&mine, &theirs)) {
    p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_HELP);
    PtStand(p);
  }
}

// ---- 19, 20: waiting below a raised place or behind a closed panel -----------------------------------

void PartnerWaitBelow(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  PlayerBase* player = Player();
  if (!player) return PtStand(p);
  if (step == 0) {
    PtPlay(p, PtHurt() ? PT_SLOT_IDLE_HURT : PT_SLOT_VARIATION, 0, 7, kLoop);
    p->stepFrames = 0;
    step = 1;
  }
  PtStep(p);
  ++p->stepFrames;
  // Behind the panel in room 0x11c she waits at least 60 calls before a clear line can release
  // her; elsewhere it can do so on the first call.
  if (p->routine[1] == PARTNER_WAIT_PANEL && g_SystemWork->game.currentRoom == 0x11c && p->stepFrames < 60) return;
  const Vec4 mine = PtJoint(p, 0), theirs = PlPartPosition(player, 0);
  // Clear both from her to him and from him to her: one blocked direction keeps her waiting.
  if (PtLineClear(&mine, &theirs) && PtLineClear(&theirs, &mine)) PtStand(p);
}
