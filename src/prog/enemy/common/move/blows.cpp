/*
 * Runs an enemy's close attacks as handlers called once a frame. While routine[2] is 0 a handler
 * picks its motion, clears the landed mark and sets the turn timer, then goes on into the
 * per-frame part in the same call. That part turns the unit, advances the motion and answers the
 * motion's key events with sounds and strikes. When the motion ends, EmBlowEnding turns the landed
 * mark into a cooldown or a miss event, and EmChooseAction picks what follows. The advance at the
 * end is the exception: its motion loops, and its own tests decide when to leave.
 */
#include "prog/enemy/common/move/blows.h"

#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi16 = 0.19634955f, kPi20 = 0.15707963f, kPi32 = 0.09817477f, kPi64 = 0.04908739f,
                kTurnBehind = 2.7488937f;
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : uint8_t { kKeyBlow = 0x1, kKeyHalf = 0x2, kKeyDecide = 0x4, kKeyWindUp = 0x8, kKeySwish = 0x20 };
enum : uint8_t { kVoiceAttack = 1, kVoiceGrunt = 3 };
enum : uint8_t { kMoveHold = 27, kMoveTurn = 21, kMoveGoal = 19, kMoveFacePlayer = 28 };
enum : int { kRankMissed = 11, kSharedTauntPause = 12 };
enum : uint32_t { kPlaceHighPost = 0x400 };
enum : uint16_t { kRoomEngine = 0x404 };
// The blow rows (the family's attack kinds).
enum : uint32_t {
  kRowSwing = 0, kRowSwing10 = 1, kRowSwing11 = 2, kRowSwing15 = 3, kRowKick = 4, kRowThrust = 8, kRowHigh = 9,
  kRowLow = 10, kRowKill = 12, kRowGun = 16, kRowSwing24 = 18,
};

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
uint32_t Mirror(const EmCommon* u) { return EmPlacementMirror(u, kFlags); }
void Sound(EmCommon* u, int number) { EmSoundRequest(u, EM_SOUND_CATEGORY, number, u->position); }
void AttackVoice(EmCommon* u) { EmCommonVoiceEx(u, u->soundSet[kVoiceAttack], EM_SOUND_CATEGORY); }

// The blow's target: the partner while she is the target, else the player.
ModelObject* Target(const EmCommon* u) {
  // The partner flag alone is not enough: without a partner unit the player is used. The result
  // can still be null, so callers test it.
  if (EmChasesPartner(u) && g_PartnerUnit) return g_PartnerUnit;
  return g_PlayerUnit;
}

// The wind-up turn: while stateTimer runs (counted down here) or the wind-up key is raised, toward the
// target by pi/64 in the wind-up, else by `limit`.
void WindUpTurn(EmCommon* u, float limit) {
  const bool windUp = EmKeyEvent(u, kKeyWindUp);
  const bool turning = u->stateTimer > 0 || windUp;
  if (u->stateTimer > 0) --u->stateTimer;
  if (!turning) return;
  // The raised key replaces `limit` even while the timer runs: a swing turning 11.25 degrees a
  // frame slows to 2.8 as soon as the key is up.
  if (ModelObject* t = Target(u)) EmTurnToward(u, t->position, windUp ? kPi64 : limit);
}

// Turns only while stateTimer runs.
void TimedTurn(EmCommon* u, float limit) {
  if (u->stateTimer <= 0) return;
  --u->stateTimer;
  if (ModelObject* t = Target(u)) EmTurnToward(u, t->position, limit);
}

// A strike at a joint: its own point the centre, its reference point the direction.
bool JointBlow(EmCommon* u, int joint, uint32_t row, float drop = 0.0f) {
  // `drop` lowers only the centre and leaves the reference point, so a dropped strike also has a
  // steeper direction. A missing joint strikes nothing.
  const ModelPart* p = ModelGetJoint(u, joint);
  if (!p) return false;
  const Vec4 centre{p->jointWorld.x, p->jointWorld.y - drop, p->jointWorld.z, 1.0f};
  const Vec4 from{p->jointPrev.x, p->jointPrev.y, p->jointPrev.z, 1.0f};
  return EmBlowAt(u, centre, from, row, joint);
}

// A negative joint means the held object's frame. With an empty hand each point falls back to the
// unit's position, so centre and origin of a strike would coincide.
Vec4 FramePointOf(EmCommon* u, int joint, const Vec4& local) {
  if (joint >= 0) return EmPartPoint(u, joint, local.x, local.y, local.z);
  ModelObject* held = u->heldObject.Get();
  return held ? EmFramePoint(held, local.x, local.y, local.z) : u->position;
}

// The swing's motion and row by held kind, Em60 and variant (the later rule wins).
void SwingChoice(const EmCommon* u, uint32_t* entry, uint32_t* row) {
  *entry = 0x200, *row = kRowSwing;
  if (u->heldKind == 10) *row = kRowSwing10;
  if (u->heldKind == 11) *entry = 0x5e0, *row = kRowSwing11;
  if (u->heldKind == 15) *entry = 0x694, *row = kRowSwing15;
  // Changes the motion but not the row: held kind 11 with an em60Object plays 0x5e0 replaced by
  // 0x5c0, yet still strikes with kRowSwing11. Variant 2 below replaces both, variant 24 only the
  // row.
  if (u->em60Object.Get()) *entry = 0x5c0;
  if (u->variant == 2) *entry = 0x688, *row = kRowGun;
  if (u->variant == 24) *row = kRowSwing24;
}

// The variant's own strikes come first and do not rule out those of the held object. An
// empty-handed unit of another variant strikes nothing.
void SwingBlows(EmCommon* u, uint32_t row) {
  if (u->variant == 2)
    for (int joint : {34, 35, 36, 16}) JointBlow(u, joint, row);
  if (u->variant == 24) {
    // Four centres on a diagonal of joint 10's frame (x = -z), 250 apart on each axis, struck from
    // a point further out on the same diagonal.
    const Vec4 c[] = {{200, 0, -200, 1}, {-50, 0, 50, 1}, {-300, 0, 300, 1}, {-550, 0, 550, 1}};
    EmBlowSeries(u, 10, Vec4{1000, 0, -1000, 1}, c, 4, row);
  }
  ModelObject* held = u->heldObject.Get();
  if (!held) return;
  if (u->heldKind == 11) {
    JointBlow(u, 10, row);
    // The second strike is centred 150 along the held object's z but comes from the unit's own
    // position, so its direction points from the body outward. The return keeps kind 11 out of the
    // series below.
    EmBlowAt(u, EmFramePoint(held, 0, 0, 150), u->position, row, 0);
    return;
  }
  const Vec4 c[] = {{0, 0, -200, 1}, {0, 0, 50, 1}, {0, 0, 300, 1}, {0, 0, 550, 1}};
  // Kind 16 uses all four centres, up to z 550. Other kinds stop after two, at z -200 and 50.
  EmBlowSeries(u, -1, Vec4{0, 0, -1000, 1}, c, u->heldKind == 16 ? 4 : 2, row);
}

// The frame end of the blows.
void Hand(EmCommon* u) { EmSetHandPose(u, EM_HAND_OPEN); }

}  // namespace

// ---- Shared ---------------------------------------------------------------------------------------

void EmBlowWindUp(EmCommon* u) {
  // The timer is the number of frames the unit may still turn onto its target: rank 3 gets 5, rank
  // 5 gets 20 and rank 7 gets 30, so a higher rank follows a dodging target longer.
  const uint8_t r = EmRank();
  u->stateTimer = r < 4 ? 5 : r > 6 ? 30 : 20;
  u->attackHitDone = 0;
}

int16_t EmBlowCooldown() {
  // For example rank 1 waits 90 frames, rank 3 waits 45 and rank 4 or more waits 15.
  const uint8_t r = EmRank();
  return r < 2 ? 90 : r < 4 ? 45 : 15;
}

// Zero for longCooldown means "by rank", so a caller cannot ask for no cooldown at all. The moves
// call this before EmChooseAction, so the next action is chosen with the cooldown already in
// place.
void EmBlowEnding(EmCommon* u, int16_t longCooldown) {
  if (u->attackHitDone)
    u->attackCooldown = longCooldown ? longCooldown : EmBlowCooldown();
  else
    GameRankEvent(kRankMissed);
}

bool EmBlowAt(EmCommon* u, const Vec4& centre, const Vec4& from, uint32_t row, int joint) {
  return EmCommonAttackHit(u, &centre, &from, row, joint) != 0;
}

// The origin is worked out once, in the same frame as the centres, and shared by them. The loop
// visits each centre even after one has landed; the result says whether at least one did.
bool EmBlowSeries(EmCommon* u, int joint, const Vec4& from, const Vec4* centres, int count, uint32_t row, int part) {
  const Vec4 origin = FramePointOf(u, joint, from);
  if (part < 0) part = joint < 0 ? 0 : joint;
  bool landed = false;
  for (int i = 0; i < count; ++i)
    if (EmBlowAt(u, FramePointOf(u, joint, centres[i]), origin, row, part)) landed = true;
  return landed;
}

// ---- 38: swing ------------------------------------------------------------------------------------

void EmMoveSwing(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  uint32_t entry, row;
  // Worked out anew each frame because the blow key needs the row later. The entry counts only on
  // the first frame, so a change of held object in mid-swing alters the row but not the motion
  // being played.
  SwingChoice(u, &entry, &row);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, entry, entry + 4, 10, Mirror(u));
    if (u->variant == 24) EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 152, 0, 0, u);
    EmBlowWindUp(u);
    AttackVoice(u);
    u->routine[2] = 1;
  }
  WindUpTurn(u, kPi16);
  // The end is noted here but acted on last, so a sound or strike key raised on the final frame is
  // still served before EmChooseAction replaces the move.
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, kKeySwish)) {
    Sound(u, u->heldKind == 7 || u->heldKind == 15 ? 66 : 61);
    if (u->variant == 2) Sound(u, 179);
  }
  if (EmKeyEvent(u, kKeyBlow)) SwingBlows(u, row);
  if (ended) {
    // Held kind 15 and variant 2 wait 90 frames after a landed swing at any rank; the 0 leaves the
    // others to the rank.
    EmBlowEnding(u, u->heldKind == 15 || u->variant == 2 ? 90 : 0);
    EmChooseAction(u);
  }
  Hand(u);
}

// ---- 39: kick -------------------------------------------------------------------------------------

void EmMoveKick(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x5b8, 0x5bc, 10, Mirror(u));
    EmBlowWindUp(u);
    AttackVoice(u);
    u->routine[2] = 1;
  }
  WindUpTurn(u, kPi32);
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, kKeySwish)) Sound(u, u->heldKind == 7 ? 66 : 61);
  if (EmKeyEvent(u, kKeyBlow)) {
    // The motion is mirrored with the placement, so the striking joint changes sides with it.
    const int joint = (u->placeFlags & EM_PLACE_MIRRORED) ? 10 : 16;
    JointBlow(u, joint, kRowKick);
    // A second strike 500 lower covers a target below the joint's own height.
    JointBlow(u, joint, kRowKick, 500.0f);
  }
  if (ended) {
    EmBlowEnding(u);
    EmChooseAction(u);
  }
  Hand(u);
}

// ---- 40: catching lunge ---------------------------------------------------------------------------

void EmMoveLunge(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    u->stateCounter = 1;
    EmMoveMotion(u, 0x210, 0x214, 10, Mirror(u));
    u->burnOnHitTimer = 60;
    Sound(u, 140);
    // Sets its own 10 frames of turning instead of calling EmBlowWindUp, so the rank has no say
    // here. It must therefore clear the landed marks itself.
    u->stateTimer = 10;
    u->attackHitDone = 0, u->swingHitDone = 0;
    u->routine[2] = 1;
  }
  TimedTurn(u, kPi32);
  const bool ended = EmMotionEnded(MotUpdate(u));
  // The lunge makes no strike of its own row: the key runs the grab test and the partner test, and
  // only while something is held.
  if (EmKeyEvent(u, kKeyBlow) && u->heldObject.Get()) {
    EmCommonCheckGrabZone(u);
    EmCommonSwingHitPartner(u);
  }
  if (EmKeyEvent(u, kKeyHalf)) EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 35, 0, u->effectGroups[2], u);
  if (EmKeyEvent(u, kKeySwish)) u->lungeSoundHandle = EmSoundRequest(u, EM_SOUND_CATEGORY, 141, u->position);
  if (ended) {
    EmBlowEnding(u);
    EmChooseAction(u);
  }
  Hand(u);
}

// ---- 41: thrust -----------------------------------------------------------------------------------

void EmMoveThrust(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    const float dy = g_PlayerUnit ? g_PlayerUnit->position.y - u->position.y : 0.0f;
    // Picks the motion by the player's height against the unit, once at the start. A player 50
    // below gives 0x57c, 500 below 0x574 and 1000 below 0x584; without a player the difference is
    // 0 and 0x57c plays.
    const uint32_t entry = dy > -100.0f ? 0x57c : dy < -800.0f ? 0x584 : 0x574;
    EmMoveMotion(u, entry, entry + 4, 10, Mirror(u));
    EmBlowWindUp(u);
    AttackVoice(u);
    u->routine[2] = 1;
  }
  TimedTurn(u, kPi16);
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, kKeySwish)) Sound(u, 61);
  // The landed mark keeps a thrust from striking again on later frames with the key up once it has
  // landed.
  if (EmKeyEvent(u, kKeyBlow) && u->heldObject.Get() && !u->attackHitDone) {
    // Centres along the held object's z from -1000 to 600, struck from 1000 behind the first of
    // them.
    const Vec4 c[] = {{0, 0, -1000, 1}, {0, 0, -700, 1}, {0, 0, -400, 1}, {0, 0, -100, 1}, {0, 0, 300, 1}, {0, 0, 600, 1}};
    if (EmBlowSeries(u, -1, Vec4{0, 0, -2000, 1}, c, 6, kRowThrust))
      EmObjemPortGet().EmHeldObjectEffect(u->heldObject.Get(), EM_EFFECT_BANK_ENEMY, 68);
  }
  if (ended) {
    EmBlowEnding(u);
    EmChooseAction(u);
  }
  Hand(u);
}

// ---- 42: high or low swing ------------------------------------------------------------------------

void EmMoveHighLow(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    const float head = g_PlayerUnit ? EmPartPosition(g_PlayerUnit, 4).y : u->position.y;
    // High when the player's joint 4 is at least 1300 above the unit's origin: with the unit at
    // height 0, a joint at 1500 gives high and one at 1000 low. Without a player it is low.
    const bool high = u->position.y + 1300.0f <= head;
    // On entry routine[3] holds the frame the motion starts from. It has to be read before it is
    // reused below as the mark for high (0) or low (1), which picks the row when the key comes.
    const int start = u->routine[3];
    EmMoveMotion(u, high ? 0x4f4 : 0x520, high ? 0x4f8 : 0x524, 10, Mirror(u), start);
    u->routine[3] = high ? 0 : 1;
    u->stateCounter = 31;
    EmBlowWindUp(u);
    AttackVoice(u);
    u->routine[2] = 1;
  }
  WindUpTurn(u, kPi16);
  // The first call already counts, from 31 to 30, so the effect appears 30 frames after the start.
  // The test for more than 0 keeps it to once.
  if (u->stateCounter > 0 && --u->stateCounter == 0)
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 67, 0, 0, u);
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, kKeySwish)) Sound(u, 61);
  if (EmKeyEvent(u, kKeyBlow) && u->heldObject.Get()) {
    const Vec4 c[] = {{0, 0, 200, 1}, {0, 0, 400, 1}, {0, 0, 600, 1}};
    EmBlowSeries(u, -1, Vec4{0, 0, -1000, 1}, c, 3, u->routine[3] ? kRowLow : kRowHigh);
  }
  if (ended) {
    EmBlowEnding(u);
    EmChooseAction(u);
  }
  Hand(u);
}

// ---- 109: relentless advance ----------------------------------------------------------------------

void EmMoveRelentless(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0xaf0, 0xaf4, 5, kLoop);
    AttackVoice(u);
    EmBlowWindUp(u);
    u->stateWord = 0;
    u->routine[2] = 1;
  }
  // Turns by 30 percent of the remaining angle, at most 9 degrees a frame: 20 degrees off gives a
  // step of 6, while 60 degrees off would give 18 and is held to 9. The turn thus eases out as the
  // unit lines up.
  const float want = MathYawStepTo(&u->position, &u->pursuitPoint, u->rotation.y, 3.14159265f) * 0.3f;
  u->yawStep = MathAngleStep(0.0f, want, kPi20);
  u->rotation.y = MathWrapAngle(u->rotation.y + u->yawStep);
  const bool r = EmMotionEnded(MotUpdate(u));
  EmHeadlessRule(u, false);
  // With no hit points left the unit walks on until the current pass of the loop ends, and only
  // then takes the death rule. The return skips the decisions, the strikes and the frame tail.
  if (u->hp <= 0) {
    if (r) EmDeathRule(u);
    return;
  }
  // Decisions fall only at the end of a loop pass or on the decide key, so the walk is not broken
  // off in mid-stride.
  if (r || EmKeyEvent(u, kKeyDecide)) {
    if (EmTargetDown()) return EmSetMove(u, kMoveHold);
    if (u->turnCooldown < 1) {
      float yaw = u->yawToPursuit[1];
      // On a high post, with no order and more than 500 above the player, the player's own
      // direction counts instead of the pursuit point's.
      if ((u->placeFlags & kPlaceHighPost) && !u->orderKind && g_PlayerUnit &&
          u->position.y > g_PlayerUnit->position.y + 500.0f)
        yaw = EmPlayerYawAbs(u);
      // The turn move is taken only beyond 6000 (3.6e7 is its square); nearer, the steady turn
      // above has to do.
      if (yaw > kTurnBehind && u->playerDist2 > 3.6e7f) return EmSetMove(u, kMoveTurn);
    }
    if (u->attackHitDone) return EmSetMove(u, kMoveHold);
    if (r && MathRand() % 10 == 0 && !EmSharedTest(u->sharedCounters, kSharedTauntPause))
      EmCommonVoiceEx(u, u->soundSet[kVoiceGrunt], EM_SOUND_CATEGORY);
  }
  if (EmKeyEvent(u, kKeySwish)) {
    Sound(u, 61);
    if (EmRoom() == kRoomEngine && (EmAtFrame(u, 3.0f) || EmAtFrame(u, 46.0f)))
      EmSoundRequest(u, 6, 80, u->position);
  }
  if (EmKeyEvent(u, kKeyBlow)) {
    // Cleared ahead of each series, so the hold test at the next decision answers to the latest
    // blow.
    u->attackHitDone = 0;
    const Vec4 c[] = {{300, 0, 0, 1}, {0, 0, 0, 1}, {-300, 0, 0, 1}, {-600, 0, 0, 1}};
    EmBlowSeries(u, 10, Vec4{500, 0, 0, 1}, c, 4, kRowKill);
  }
  EmFrameTail(u, true, true);
}
