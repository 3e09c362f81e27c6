/*
 * Runs one armed ally that fights beside the player, and the supply item it throws. Each frame,
 * hits and senses become flags, a fixed priority turns the flags into one goal, and the goal's
 * task asks the controller for an action, which alone plays motions. The action answers through
 * the controller's done bit, which the task polls before it moves on. That order lets a hit taken
 * at the start of a frame start its reaction in the same frame. A separate step function flies the
 * thrown supply, and the module entries hook creation and stepping into the engine.
 */
#include "prog/player/ally/armed_ally.h"

#include <cmath>
#include <new>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/objects/unit_pool.h"

// The ally is built in place in a pool slot by ArmedAllyCreate, so a class that outgrew the slot
// would overwrite the next one.
static_assert(sizeof(ArmedAlly) <= ENEMY_UNIT_SIZE);
// The item's state is built in place in the object's module work, which has this fixed size.
static_assert(sizeof(AllyThrownItem) <= OBJ_MODULE_WORK);

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, kOnce = MOT_PLAY_ROOT_MOTION;
// Radians: the attack turns by up to 22.5 degrees a frame and counts as aimed below 11.25, and the
// throw turns by up to 18.
constexpr float kAttackTurn = 0.39269909f, kAttackAimed = 0.19634955f, kThrowTurn = 0.31415927f;
constexpr float kKnifeHalfAngle = kPi / 4.0f;  // the knife-pointing test's half-angle (fixed)
constexpr float kAimOff = 0.2617994f;
constexpr int kGestureBlend = 10;         // a one-shot motion the table leaves unmarked
constexpr float kWallStandOff = 200.0f;  // a supply landing on a wall stands off along its normal
enum : uint32_t { kSupplyFrames = 1800 };
enum : uint16_t { kRoomZone = 0x11C };
enum : int { kGameFlagDown = 2 };
constexpr int kEffectBank = 7;
constexpr uint32_t kThrownGroup = 60;
enum : uint8_t { kKindToppler = 0x55 };
enum : uint32_t { kStatSecondFrame = 47, kStatNoCall = 66 };

// Filled by position, so the order must stay that of the AllySlots fields: seven motion slots,
// three routines, then the detour choice.
const AllySlots kSlots{18, 20, 24, 26, 29, 30, 26, ALLY_ACT_AIM, ALLY_ACT_ATTACK, ALLY_ACT_LOWER, true};

PlayerBase* Player() { return PlPlayer(); }
bool PlayerAlive() { return g_SystemWork->game.playerHp > 0; }
// Without a player the gap is 1e9, so each test for a gap below 1000 fails.
float PlayerHeightGap(const ModelObject* a) { return g_PlayerUnit ? std::fabs(a->position.y - g_PlayerUnit->position.y) : 1e9f; }

void Done(ArmedAlly* a) { AllyActionDone(&a->controller); }

// ---- The actions ---------------------------------------------------------------------------------------

void ActIdle(ArmedAlly* a) {
  // routine[1] is the step byte of an action. A request sets it to 0, the action starts its motion
  // on that value and then raises it, so the motion starts once and not each frame. The other
  // actions follow the same pattern.
  if (a->routine[1] == 0) {
    AllyPlay(a, 12, 0, 5, kLoop);
    a->routine[1] = 1;
  }
  AllyStep(a);
}

// The steps are 1 for a plain reaction, 20 then 22 for a fall and the motion after it, 10 for
// variants 6 and 7, and 30 once finished. Step 10 has no way on from here and never reports done,
// so the ally stays in that motion until another routine is set.
void ActHit(ArmedAlly* a) {
  AllyController& c = a->controller;
  uint8_t& step = a->routine[1];
  if (step == 0) {
    const uint8_t v = c.variant;
    // Variants 0 to 5 use consecutive slots, so variant 3 plays slot 34.
    if (v <= 5) AllyPlay(a, 31 + v, 0, kGestureBlend, kOnce), step = 1;
    else if (v == 6) AllyPlay(a, 37, 0, kGestureBlend, kOnce), step = 10;
    else if (v == 7) AllyPlay(a, 39, 0, kGestureBlend, kOnce), step = 10;
    else AllyPlay(a, 41, 0, kGestureBlend, kOnce), step = 20;
    const Vec4 at = AllyPart(a, ALLY_FIRST_PART);
    SndSeRequest(8, 9, &at.x, a->id, 0, &a->flags);
    // Drops a remark that HpRemarks was still counting down to.
    a->remarkCountdown = 0;
  }
  const uint16_t status = AllyStep(a);
  // The counter holds the speech request from AllyHitCheck, and 0 means no line. The first hit
  // normally leaves 4, which says message 108 with voice 3. Clearing the counter afterwards keeps
  // the line from being repeated.
  if (step == 1 && MotCheckFrame(&a->motion, 20.0f) && c.counter >= 1 && c.counter <= 4 && PlayerHeightGap(a) < 1000.0f) {
    static const int kLines[5][2] = {{0, 0}, {111, 6}, {110, 5}, {109, 4}, {108, 3}};
    AllyTalkSay(&c, kLines[c.counter][0], kLines[c.counter][1], 60);
    c.counter = 0;
  }
  if (step == 20 && AllyEnded(status)) {
    AllyPlay(a, 40, 0, 5, kOnce);
    step = 22;
    // The status belongs to the motion that has just ended. Going on with step 22 would take it
    // for the end of the new motion and finish at once.
    return;
  }
  if ((step == 1 || step == 22) && AllyEnded(status)) {
    // Ends the hold that AllyHitCheck put on the hit timer, so alert events can set off a reaction
    // again.
    EmHitClear(&a->hitRecord);
    Done(a);
    step = 30;
  }
}

// RequestLevel refuses this action, so it has to be set directly in the routine byte. It never
// reports done.
void ActDeath(ArmedAlly* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, 37, 38, 5, kOnce);
    const Vec4 at = AllyPart(a, 4);
    SndSeRequest(1, 13, &at.x, a->id, 0, &a->flags);
    EmHitSetTimer(&a->hitRecord, 0, EM_HIT_TIMER_HOLD);
    a->body.flags = 4;
    a->routine[1] = 1;
  }
  AllyStep(a);
}

void ActExternal(ArmedAlly* a) {
  if (a->extRoutine) a->extRoutine(a);
}

// One function serves two entries of the table; the routine byte tells whether to walk or run.
void ActWalk(ArmedAlly* a) {
  if (AllyMoveTo(a, a->routine[0] == ALLY_ACT_RUN, a->routine[0] == ALLY_ACT_RUN ? kSlots.run : kSlots.walk))
    Done(a);
}

void ActWait(ArmedAlly* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, a->controller.variant ? 16 : 14, 0, 5, kLoop);
    a->routine[1] = 1;
  }
  AllyStep(a);
  // The counter is a number of frames set by the task along with the routine. It is not stopped at
  // 0, so done is reported each frame until another routine is set.
  if (--a->controller.counter <= 0) Done(a);
}

// A gesture of one motion, done at its end.
void Gesture(ArmedAlly* a, uint32_t slot) {
  if (a->routine[1] == 0) {
    AllyPlay(a, slot, 0, 10, kOnce);
    a->routine[1] = 1;
  }
  // The step is tested as well because the ended status can last, and done should be reported
  // once. A late second report could end an action that was started meanwhile.
  if (AllyEnded(AllyStep(a)) && a->routine[1] == 1) {
    Done(a);
    a->routine[1] = 2;
  }
}
void ActGestureA(ArmedAlly* a) { Gesture(a, 22); }
void ActGestureC(ArmedAlly* a) { Gesture(a, 57); }
void ActGestureD(ArmedAlly* a) { Gesture(a, 61); }
// Unlike the other gestures this one hands over to a looping motion when it reports done, so the
// ally holds the pose while the player keeps aiming.
void ActGestureB(ArmedAlly* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, 55, 0, 10, kOnce);
    a->routine[1] = 1;
  }
  const uint16_t status = AllyStep(a);
  if (a->routine[1] == 1 && AllyEnded(status)) {
    AllyPlay(a, 56, 0, 10, kLoop);
    Done(a);
    a->routine[1] = 2;
  }
}

void ActDraw(ArmedAlly* a) { AllyActionDraw(a); }
void ActAim(ArmedAlly* a) { AllyActionAim(a); }
void ActLower(ArmedAlly* a) { AllyActionLower(a); }

void Say(ArmedAlly* a, int message, int voice) { AllyTalkSay(&a->controller, message, voice, 60); }

// A cycle: step 0 starts the aim poses, 1 turns toward the target, 2 fires or gives the target up,
// 3 waits for the motion to end and goes back to 0. Done is reported when the target is gone, not
// after each shot.
void ActAttack(ArmedAlly* a) {
  AllyController& c = a->controller;
  uint8_t& step = a->routine[1];
  EnemyBase* target = c.targetUnit.Get();
  switch (step) {
    case 0:
      if (!target) return Done(a);
      AllyAimAt(a);
      step = 1;
      break;
    case 1: {
      if (!target) return Done(a);
      AllyAimApply(a);
      const float turn = AllyTurnToward(a, &target->position, kAttackTurn);
      AllyStep(a);
      if (std::fabs(MathYawDelta(&a->position, &target->position, a->rotation.y)) < kAttackAimed ||
          std::fabs(turn) < kAttackAimed)
        step = 2;
      break;
    }
    case 2:
      if (!AllyCanShoot(a, target)) {
        // A target that can no longer be shot counts as a kill if its hp is used up; one that
        // merely went out of sight does not. The two remarks need the exact counts 10 and 30, so
        // each is made once.
        if (c.targetUnit.unit && c.targetUnit.unit->hp <= 0) {
          ++c.killCount;
          if (c.killCount == 10) Say(a, 113, 14);
          if (c.killCount == 30) Say(a, 114, 15);
        }
        c.targetUnit.Clear();
        AllyStep(a);
        step = 0;
        return;
      }
      // The count is raised before the test: passes 1 to 10 fire, and the eleventh plays a motion
      // without a shot and starts the count again.
      if (++c.shotCount > 10) {
        AllyPlay(a, 49, 0, 10, kOnce);
        c.shotCount = 0;
      } else {
        // The aim poses are switched to the firing set. The layer's motion data is dropped before
        // the pose is applied, so the layer does not go on with the pose used for turning.
        c.aim.level = 47, c.aim.up = 48, c.aim.down = 49;
        AllyPlay(a, 47, 0, 3, kOnce);
        c.aim.layer.data = nullptr;
        AllyAimApply(a);
        AllyShoot(a);
      }
      step = 3;
      break;
    case 3:
      AllyAimApply(a);
      if (AllyEnded(AllyStep(a))) step = 0;
      break;
    default: step = 0; break;
  }
}

// Step 1 waits for frame 18, when the item leaves the hand at joint 10, step 2 means it has been
// thrown, and step 3 that done was reported. Moving to step 2 keeps a second item from being
// created.
void ActThrow(ArmedAlly* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, 58, 0, 10, kOnce);
    Say(a, 104, 1);
    a->routine[1] = 1;
  }
  const uint16_t status = AllyStep(a);
  if (a->routine[1] == 1 && MotCheckFrame(&a->motion, 18.0f)) {
    const Vec4 hand = AllyPart(a, 10);
    AllyThrownItemCreate(&hand, a->rotation.y);
    a->routine[1] = 2;
  }
  // The ally keeps turning to the player up to motion frame 30, which is past the release. The
  // item's path does not depend on this yaw, since it is aimed from the hand to the player's
  // position.
  if (a->motion.position <= 30.0f && g_PlayerUnit) AllyTurnToward(a, &g_PlayerUnit->position, kThrowTurn);
  if (AllyEnded(status) && a->routine[1] != 3) {
    Done(a);
    a->routine[1] = 3;
  }
}

// Sends the ally off from an explosive. If the partner is within 3000 of the player on the ground
// plane, the ally faces opposite to the player's own heading; otherwise it turns toward the
// player, with a limit of a full turn so that one call is enough.
void ActClearWay(ArmedAlly* a) {
  if (a->routine[1] == 0) {
    const ModelObject* player = g_PlayerUnit;
    const ModelObject* partner = g_PartnerUnit;
    if (player) {
      if (partner && MathDistSqXZ(&partner->position, &player->position) < 3000.0f * 3000.0f)
        a->rotation.y = MathWrapAngle(player->rotation.y + kPi);
      else
        AllyTurnToward(a, &player->position, 2.0f * kPi);
    }
    AllyPlay(a, 54, 0, 10, kOnce);
    // A running hit timer makes AllyHitCheck ignore alert events while the motion plays;
    // EmHitClear takes it off at the end.
    EmHitSetTimer(&a->hitRecord, 0, 128);
    a->routine[1] = 1;
  }
  if (AllyEnded(AllyStep(a)) && a->routine[1] == 1) {
    EmHitClear(&a->hitRecord);
    Done(a);
    a->routine[1] = 2;
  }
}

using AllyAction = void (*)(ArmedAlly*);
// Indexed by the main routine byte, so the order must match the ALLY_ACT_ values. Entry 3 has no
// action, which is why RunAction tests for null.
const AllyAction kActions[ALLY_ACTIONS] = {
    ActIdle,     ActHit,      ActDeath,    nullptr,     ActExternal, ActWalk,     ActWalk,     ActWait,     ActGestureA,
    ActDraw,     ActAim,      ActAttack,   ActLower,    ActThrow,    ActGestureB, ActClearWay, ActGestureC, ActGestureD,
};

void RunAction(ArmedAlly* a) {
  const uint8_t r = a->routine[0];
  if (r < ALLY_ACTIONS && kActions[r]) kActions[r](a);
  // Runs whatever the routine is, so a line of speech also runs out during an external routine.
  AllyTalkStep(&a->controller);
}

// ---- The module ---------------------------------------------------------------------------------------

int Prolog(int, ModuleRecord*) {
  // The thrown kind must be known, with the size of its work, before the first throw creates such
  // an object.
  EnemyCreateHook = ArmedAllyCreate;
  PlObjectPortGet().ObjModuleKindSet(ALLY_THROWN_KIND, AllyThrownItemStep, sizeof(AllyThrownItem));
  return 1;
}
int Epilog(int, ModuleRecord*) {
  // The kind is cleared and its live objects are released, so that no item in flight is left
  // calling a step function of a module that is going away.
  PlObjectPortGet().ObjModuleKindClear(ALLY_THROWN_KIND);
  PlObjectPortGet().ObjReleaseByKind(ALLY_THROWN_KIND);
  return 1;
}
int NoEntry(int, ModuleRecord*) { return 1; }

}  // namespace

// ==== The body ===========================================================================================

ArmedAlly::ArmedAlly() {
  AllyGoalSet(&goal, ALLY_GOAL_FOLLOW);
  senses.target.Clear();
  senses.targetDistSq = 0.0f;
  senses.playerDistance = 1000000.0f;
  shotBank = kEffectBank, shotNumber = 0;
  // Makes this ally the partner that other code finds through the global pointer; the destructor
  // takes it back.
  g_PartnerUnit = this;
}

ArmedAlly::~ArmedAlly() {
  if (ModelObject* gun = weaponObject.Get()) PlObjectPortGet().ObjReleaseOwn(gun);
  // The test keeps a partner that was set later from being wiped when this older one is destroyed.
  if (g_PartnerUnit == this) g_PartnerUnit = nullptr;
}

// A request passes when its level is at least that of the running action. A hit (1) or clearing
// the way (15) at level 2 therefore interrupts an attack at level 1, while an idle request at
// level 0 does not. Types 2, 3, 4 and 17 are refused here and have to be set directly.
int ArmedAlly::RequestLevel(int type) const {
  switch (type) {
    case 0: case 5: case 6: case 7: case 8: case 9: case 10: case 12: return 0;
    case 1: case 15: return 2;
    case 11: case 13: case 14: case 16: return 1;
    default: return -1;
  }
}

const AllySlots& ArmedAlly::Slots() const { return kSlots; }

void AllyLoadBody(ArmedAlly* a) {
  UnitPackBindBody(&a->pack, a, 4, 5, "XFile\\Em\\pl04\\pl0400.pmd");
  UnitPackAddNode(&a->pack, a, 6, 5, "XFile\\Em\\pl04\\pl0401.pmd");
  UnitPackAddNode(&a->pack, a, 7, 5, "XFile\\Em\\pl04\\pl04rh01.pmd");
  UnitPackAddNode(&a->pack, a, 8, 5, "XFile\\Em\\pl04\\pl04lh04.pmd");
}

// Needs the body from AllyLoadBody, because the hit shapes and the first motion refer to its
// joints.
void AllyInit(ArmedAlly* a) {
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&a->volume, 0, 1, &centre, &size, 64);
  HitBodyInit(&a->body, 0.0f, -200.0f, 0.0f, 300.0f, 200.0f, 400, 900.0f, 1, 0x1000, 10);
  a->aimPart = 4;
  a->aimOffset[0] = a->aimOffset[1] = a->aimOffset[2] = 0.0f;
  EmFlagSet(a, 1);
  a->flags |= 0x2000000u;
  // This count, not hp, decides in AllyHitCheck when the ally goes down: the fifth counted hit
  // does it.
  a->hitsLeft = 5;
  a->hp = a->hpMax = 1200;
  // Clamped at 0 because the field is unsigned, and a negative hp would turn into a large number.
  a->trackedPlayerHp = static_cast<uint16_t>(std::max<int>(0, g_SystemWork->game.playerHp));
  a->hpRemarkCountdown = 0;
  a->remarkCountdown = 0;
  a->behaviourKind = 0;
  if (const EmBlock effects = UnitPackNeed(&a->pack, 9))
    PlEffectPortGet().EffDataRegister(effects.data, effects.length, kEffectBank, 0);
  HitShapeInit(a, 0, -30, 0, 150, 100, 2, 1);
  static const struct {
    float x, y, z, r, l;
    uint16_t joint, kind;
  } kShapes[10] = {{0, 0, 0, 170, 120, 3, 1},     {-20, -300, 0, 120, 300, 19, 1}, {20, -300, 0, 120, 300, 23, 1},
                   {0, 0, 20, 140, 65, 5, 1},     {-20, -400, 0, 150, 400, 20, 1}, {20, -400, 0, 150, 400, 24, 1},
                   {-350, 0, 0, 100, 350, 9, 3},  {0, 0, 0, 100, 350, 15, 3},      {-180, 0, 0, 120, 180, 8, 3},
                   {0, 0, 0, 120, 180, 14, 3}};
  static_assert(sizeof a->hitShapes / sizeof a->hitShapes[0] == 10);
  for (int i = 0; i < 10; ++i) {
    const auto& s = kShapes[i];
    HitShapeAdd(a, &a->hitShapes[i], s.x, s.y, s.z, s.r, s.l, s.joint, s.kind);
  }
  AllyPlay(a, 12, 0, 0, kLoop);
  // The idle motion was started just above, so ActIdle must not start it again.
  a->routine[1] = 1;
  a->Update();
  for (int i = 0; i < 3; ++i) {
    ModelObject* t = nullptr;
    PlObjectPortGet().EtcGetAnyUnit(i, &t);
    auto* e = static_cast<EnemyBase*>(t);
    // The pool test has to come before the id is read: the cast is unchecked, and the unit may not
    // be an enemy at all.
    if (t && g_EnemyPool.Holds(t) && e->id == kKindToppler) a->toppler[i].Set(e);
  }
}

// The order is fixed: the constructor, then the body, then the setup that uses its joints, then
// the gun, which hangs on one of them. A null slot creates nothing and returns 0.
int ArmedAllyCreate(void* slot) {
  if (!slot) return 0;
  auto* a = new (slot) ArmedAlly();
  AllyLoadBody(a);
  AllyInit(a);
  AllyAttachWeapon(a, 11, 12, "XFile\\Em\\wep\\wep0300.pmd");
  return 1;
}

// Puts the ally back under its own control. AllyChooseGoal does nothing while the goal is
// EXTERNAL, so the reset to NONE here is what lets it choose again. A hit reaction or an
// unfinished aim reaction is kept.
void ArmedAlly::RestoreAfterExternal() {
  if (allyFlags & ALLY_FLAG_EXTERNAL) {
    const EnemyBase* by = linkedUnit.Get();
    // The linked unit was itself hit, so a remark follows when HpRemarks has counted these 30
    // frames down to 1.
    if (by && by->hitRecord.timer) remarkCountdown = 30;
  }
  allyFlags &= static_cast<uint8_t>(~ALLY_FLAG_EXTERNAL);
  const int g = goal.goalId;
  const bool keep = g == ALLY_GOAL_HIT || ((g == ALLY_GOAL_AIMED_AT || g == ALLY_GOAL_AIM_LIFTED) && goal.taskState != 2) ||
                    g == ALLY_GOAL_NONE;
  if (!keep) AllyGoalSet(&goal, ALLY_GOAL_NONE);
  AllyActionDone(&controller);
}

// ==== The hits ===========================================================================================

void AllyHitCheck(ArmedAlly* a) {
  EmHitRecord& hit = a->hitRecord;
  AllyController& c = a->controller;
  // Step 0 means the external routine has just been installed. A pending hit is left as it is for
  // a later frame.
  if (a->routine[0] == ALLY_ACT_EXTERNAL && a->routine[1] == 0) {
    AllyGoalSet(&a->goal, ALLY_GOAL_EXTERNAL);
    return;
  }
  const bool pending = hit.state & EM_HIT_PENDING;
  if (!pending) {
    // Without a pending hit, an alert event at the ally's position still causes a reaction,
    // provided the player is alive and no earlier reaction holds the timer. It costs none of the
    // ally's hits.
    if (hit.timer || !PlayerAlive() || AlertEventFind(&g_AlertEventPool, AllyPart(a, 0), nullptr) != 1) return;
    c.variant = 3;
  } else {
    a->senses.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_HIT);
    c.counter = 0;
    switch (hit.kind) {
      case 19: c.variant = 8; break;
      case 23: hit.state &= static_cast<uint8_t>(~EM_HIT_PENDING); return;
      case 24: c.variant = 2; break;
      default: {
        const uint8_t left = a->hitsLeft;
        if (a->hitsLeft) --a->hitsLeft;
        if (left == 1) {
          a->allyFlags |= ALLY_FLAG_DOWN;
        } else {
          if (left == 2) EmFlagSet(a, 10);
          a->senses.senseFlags |= ALLY_SENSE_HIT;
          c.counter = (hit.kind == 16 && a->hitsLeft == 4) ? 3 : a->hitsLeft;
        }
        if (EnemyBase* player = static_cast<EnemyBase*>(g_PlayerUnit)) c.targetUnit.Set(player);
        // Variant 2 is for a hit from the side the ally faces, variant 3 for one from behind.
        c.variant = UnitIsFacingPoint(a, &hit.position, kMathHalfPi) ? 2 : 3;
        const Vec4 at = AllyPart(a, ALLY_FIRST_PART);
        SndSeRequest(8, 19, &at.x, a->id, 0, &a->flags);
        break;
      }
    }
  }
  // The hold lasts until ActHit clears the record. HIT_DUE is turned into the hit goal by
  // AllyChooseGoal later in the same frame.
  hit.timer = EM_HIT_TIMER_HOLD;
  hit.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
  a->allyFlags |= ALLY_FLAG_HIT_DUE;
}

// ==== The senses =========================================================================================

bool AllyZoneTest(const ModelObject* u) {
  // A box on the ground plane of one room, with the edges left out; height is not tested.
  // AllyChooseGoal throws no supply while the player or the ally stands in it.
  if (!u || g_SystemWork->game.currentRoom != kRoomZone) return false;
  return u->position.x > 109070.0f && u->position.x < 114620.0f && u->position.z > -47600.0f && u->position.z < -45930.0f;
}

// Whether the player is where the ally may follow. Kind 1 needs a player height of at most 500 and
// kind 2 at least 3000, both beyond the same z line; heights between suit neither. Other kinds
// follow anywhere.
bool AllyFollowZone(const ArmedAlly* a) {
  const ModelObject* p = g_PlayerUnit;
  if (!p) return false;
  switch (a->behaviourKind) {
    case 1: return p->position.z <= -47920.0f && p->position.y <= 500.0f;
    case 2: return p->position.z <= -47920.0f && p->position.y >= 3000.0f;
    default: return true;
  }
}

// This test also sets a flag. The flag keeps the goal going when the ally leaves the 3000 radius
// on its run, and the task clears it on arrival.
bool AllyTopplerZone(ArmedAlly* a) {
  const EnemyBase* t = a->toppler[0].Get();
  const Vec4 point{107455.0f, 4.0f, -47540.0f, 1.0f};
  if (!t || t->hp <= 0 || t->position.z < -49650.0f || MathDistSq(&a->position, &point) > 3000.0f * 3000.0f) return false;
  a->senses.senseFlags |= ALLY_SENSE_PROP_ZONE;
  return true;
}

// Returns the code of the first match in the live list, or 0. Horizontal distance is not tested,
// just height: the object must lie between 500 below and 4500 above the ally's own position.
int AllyExplosiveNear(const ArmedAlly* a) {
  const UnitPool* pool = g_RoomObjectPool;
  if (!pool) return 0;
  const float height = a->position.y + 2000.0f;
  for (BaseObject* o = pool->LiveHead(); o; o = o->next) {
    const auto* m = static_cast<const ModelObject*>(o);
    if (std::fabs(m->position.y - height) > 2500.0f) continue;
    switch (m->id) {
      case 26: return 19;
      case 34: if (m->variant == 1) return 13; break;
      case 41: return 22;
      case 42: return 23;
      default: break;
    }
  }
  return 0;
}

namespace {

// The flag is kept between frames. With most weapons it is set when the aim hits the ally, and
// while the player stays ready it is dropped once the body yaw is more than 15 degrees off. Small
// movements of the aim therefore do not make the reaction flicker.
void AimCheck(ArmedAlly* a) {
  uint8_t& f = a->senses.senseFlags;
  PlayerBase* player = Player();
  if (!player) return;
  const uint32_t status = PlGetStatus();
  const uint32_t weapon = g_SystemWork->game.weaponId;
  if (weapon == 16) {
    f &= static_cast<uint8_t>(~ALLY_SENSE_AIMED_AT);
    // Weapon 16 is judged by distance and direction, not by an aim line: within 2000 and facing
    // the ally to within 45 degrees.
    if ((status & PL_STATUS_READY) && MathDistSqXZ(&player->position, &a->position) < 2000.0f * 2000.0f &&
        UnitIsFacing(player, a, kKnifeHalfAngle))
      f |= ALLY_SENSE_AIMED_AT;
    return;
  }
  if (weapon == 19 || weapon == 22 || weapon == 23) {
    f &= static_cast<uint8_t>(~ALLY_SENSE_AIMED_AT);
    return;
  }
  const HeldWeapon* held = player->weaponHolder.mainWeapon;
  if ((status & PL_STATUS_READY) && held && held->aimHitUnit == a) {
    f |= ALLY_SENSE_AIMED_AT;
  } else if (status & PL_STATUS_READY) {
    const float off = std::fabs(MathYawDelta(&player->position, &a->position, PlGetBodyYaw()));
    if (off > kAimOff) f &= static_cast<uint8_t>(~ALLY_SENSE_AIMED_AT);
  } else {
    f &= static_cast<uint8_t>(~ALLY_SENSE_AIMED_AT);
  }
}

// The counter delays both edges of the flag. Code 13 sets it on the second counted frame, 22 and
// 23 on the sixth, 19 on the thirty-first. With nothing near, it counts down to -6 and the next
// call clears the flag: from 2 that is eight frames, then the clearing one.
void ExplosiveCheck(ArmedAlly* a) {
  AllySenses& s = a->senses;
  const int c = AllyExplosiveNear(a);
  if (c) {
    if (s.objectCounter < 0) {
      // The first sighting after a gap just brings the counter back to 0; counting starts on the
      // next frame.
      s.objectCounter = 0;
      return;
    }
    const int before = s.objectCounter;
    // Goes back to 0 at 127, the largest value the signed byte can hold.
    s.objectCounter = static_cast<int8_t>(before >= 127 ? 0 : before + 1);
    if ((c == 13 && before > 0) || (c == 19 && before >= 30) || ((c == 22 || c == 23) && before >= 5))
      s.senseFlags |= ALLY_SENSE_EXPLOSIVE;
  } else if (s.objectCounter >= -5) {
    --s.objectCounter;
  } else {
    s.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_EXPLOSIVE);
  }
}

}  // namespace

void AllySensesUpdate(ArmedAlly* a) {
  AllySenses& s = a->senses;
  AllySensesTarget(&s);
  if (g_PlayerUnit) s.playerDistance = MathDistance(&a->position, &g_PlayerUnit->position);
  AimCheck(a);
  // Set once every 1800 frames and kept until AllyChooseGoal finds a target and uses it up.
  if (s.frameCount % kSupplyFrames == 0) s.senseFlags |= ALLY_SENSE_SUPPLY;
  ExplosiveCheck(a);
}

// ==== The goals ==========================================================================================

namespace {

// To choose a goal: the hit reaction and an aim reaction under way are kept, and so is the same goal.
void Choose(ArmedAlly* a, int g) {
  const AllyGoal& cur = a->goal;
  if (cur.goalId == ALLY_GOAL_HIT || cur.goalId == g) return;
  // State 2 is where both aim tasks stop after their gesture, so from then on the goal may be
  // replaced.
  if ((cur.goalId == ALLY_GOAL_AIMED_AT || cur.goalId == ALLY_GOAL_AIM_LIFTED) && cur.taskState != 2) return;
  AllyGoalSet(&a->goal, g);
}

// A loss of player hp starts a countdown of 120 frames, with the remark at 90. The remembered hp
// is not lowered until 1, so further losses in that time bring no second remark. Healing raises it
// at once. When the player is far above or below, it simply follows the hp.
void HpRemarks(ArmedAlly* a) {
  const int hp = g_SystemWork->game.playerHp;
  if (PlayerHeightGap(a) < 1000.0f && hp > 0) {
    if (hp > a->trackedPlayerHp) a->trackedPlayerHp = static_cast<uint16_t>(hp);
    if (hp < a->trackedPlayerHp && a->hpRemarkCountdown == 0) a->hpRemarkCountdown = 120;
    if (a->hpRemarkCountdown == 90) Say(a, 105, 16);
    if (a->hpRemarkCountdown == 1) a->trackedPlayerHp = static_cast<uint16_t>(hp);
  } else {
    a->trackedPlayerHp = static_cast<uint16_t>(std::max(0, hp));
  }
  if (a->hpRemarkCountdown) --a->hpRemarkCountdown;
  if (a->remarkCountdown == 1) {
    // Two random bits are tested, so message 106 comes three times in four and 107 once.
    if (MathRand() & 0x30)
      Say(a, 106, 7);
    else
      Say(a, 107, 8);
  }
  if (a->remarkCountdown > 0) --a->remarkCountdown;
}

}  // namespace

// The branches are in order of priority, and the first that applies wins. While the goal is HIT or
// EXTERNAL nothing is chosen, the remark countdowns stand still and HIT_DUE stays set for later.
void AllyChooseGoal(ArmedAlly* a) {
  AllyGoal& g = a->goal;
  AllySenses& s = a->senses;
  if (g.goalId == ALLY_GOAL_HIT || g.goalId == ALLY_GOAL_EXTERNAL) return;
  const Vec4 escortPoint{112160.0f, 3182.64f, -51016.84f, 1.0f};
  // The goal is set directly and not through Choose, because a hit must also break off an aim
  // reaction that is under way.
  if (a->allyFlags & ALLY_FLAG_HIT_DUE) {
    if (a->routine[0] == ALLY_ACT_EXTERNAL)
      AllyGoalSet(&g, ALLY_GOAL_EXTERNAL);
    else if (g.goalId != ALLY_GOAL_HIT)
      AllyGoalSet(&g, ALLY_GOAL_HIT);
    a->allyFlags &= static_cast<uint8_t>(~ALLY_FLAG_HIT_DUE);
    s.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_REACTED);
  } else if (s.senseFlags & ALLY_SENSE_EXPLOSIVE) {
    if (g.goalId != ALLY_GOAL_EXPLOSIVE) AllyGoalSet(&g, ALLY_GOAL_EXPLOSIVE);
  } else if ((s.senseFlags & ALLY_SENSE_REACTED) && !(s.senseFlags & ALLY_SENSE_AIMED_AT)) {
    Choose(a, ALLY_GOAL_AIM_LIFTED);
  } else if (a->allyFlags & ALLY_FLAG_DOWN) {
    Choose(a, ALLY_GOAL_DOWN);
  } else if (s.senseFlags & ALLY_SENSE_AIMED_AT) {
    Choose(a, ALLY_GOAL_AIMED_AT);
  } else if (a->behaviourKind == 2 && !(a->allyFlags & ALLY_FLAG_POINT_REACHED)) {
    Choose(a, ALLY_GOAL_ESCORT);
    // Reaching the point is noted after the choice, so the escort goal ends on the next frame.
    if (MathDistSq(&a->position, &escortPoint) < 1000.0f * 1000.0f) a->allyFlags |= ALLY_FLAG_POINT_REACHED;
  } else if (a->behaviourKind == 1 && (AllyTopplerZone(a) || (s.senseFlags & ALLY_SENSE_PROP_ZONE))) {
    Choose(a, ALLY_GOAL_PROP_ZONE);
  } else if (a->behaviourKind == 1 && !(g.goalFlags & ALLY_GOAL_TWIST_DONE)) {
    Choose(a, ALLY_GOAL_LOOK_AROUND);
  } else if (s.target.Get()) {
    if (s.senseFlags & ALLY_SENSE_SUPPLY) {
      const ModelObject* player = g_PlayerUnit;
      const bool clear = player && !AllyZoneTest(player) && !AllyZoneTest(a) && PlayerHeightGap(a) < 1000.0f &&
                         PlayerAlive();
      Choose(a, clear ? ALLY_GOAL_SUPPLY : ALLY_GOAL_COMBAT);
      // The flag is used up even if no supply could be thrown, and the next chance comes with the
      // next multiple of 1800 frames. After a throw the cleared flag makes the goal COMBAT on the
      // following frame; the throw itself was already requested by this frame's task.
      s.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_SUPPLY);
    } else {
      Choose(a, ALLY_GOAL_COMBAT);
    }
  } else {
    Choose(a, ALLY_GOAL_FOLLOW);
  }
  HpRemarks(a);
}

// ==== The tasks ==========================================================================================

namespace {

bool DepthFree(const ArmedAlly* a) { return a->controller.depth == 0; }
void PlayerPoint(ArmedAlly* a, float radius) {
  // The position is copied, so the ally goes to where the player stood at this moment. Without a
  // player the old point stays.
  if (g_PlayerUnit) a->controller.targetPoint = g_PlayerUnit->position;
  a->controller.arriveRadius = radius;
}

// State 1 watches the distance: beyond 5000 the ally runs at once, beyond 2000 it waits in state
// 20 and then walks. States 3, 23 and 31 wait for the action to finish and return to 0, where the
// distance is judged afresh.
void TaskFollow(ArmedAlly* a) {
  AllyGoal& g = a->goal;
  AllyController& c = a->controller;
  const float d = a->senses.playerDistance;
  switch (g.taskState) {
    case 0:
      AllyRequestAction(&c, ALLY_ACT_IDLE);
      g.taskWait = static_cast<int32_t>(MathRand() % 90 + 30);
      g.taskState = 1;
      break;
    case 1:
      if (!AllyFollowZone(a)) {
        // The wait runs down only while the player is outside the follow zone, so the small waits
        // and gestures of state 2 fill that time.
        if (--g.taskWait <= 1) g.taskState = 2;
      } else if (d > 5000.0f) {
        g.taskState = 30;
      } else if (d > 2000.0f) {
        g.taskState = 20;
        g.taskCounter = 0;
      }
      break;
    case 2:
      // Seven times in eight the ally waits 10 to 59 frames in one of two motions, otherwise it
      // makes a gesture.
      if (MathRand() & 7) {
        if (DepthFree(a)) {
          AllySetRoutine(a, ALLY_ACT_WAIT);
          c.variant = MathRand() & 1;
          c.counter = static_cast<int32_t>(MathRand() % 50 + 10);
        }
      } else {
        AllyRequestAction(&c, ALLY_ACT_GESTURE_A);
      }
      g.taskState = 3;
      break;
    case 20:
      if (g.taskCounter < 255) ++g.taskCounter;
      // The count goes on from the random value of state 0. From 100 the test passes on the 112th
      // frame, from 30 on the 182nd.
      if (g.taskWait++ > 210) {
        g.taskState = 22;
      } else if (d > 5000.0f) {
        g.taskState = 30;
      }
      break;
    case 22:
      // The zone is tested again because the player may have left it during the wait; outside it
      // no walk is requested.
      if (AllyFollowZone(a) && AllyRequestAction(&c, ALLY_ACT_WALK)) {
        PlayerPoint(a, 1500.0f);
        g.taskState = 23;
      } else {
        g.taskState = 0;
      }
      break;
    case 30:
      if (AllyFollowZone(a)) {
        if (DepthFree(a)) AllySetRoutine(a, ALLY_ACT_RUN);
        PlayerPoint(a, 1500.0f);
        g.taskState = 31;
      } else {
        g.taskState = 0;
      }
      break;
    case 3:
    case 23:
    case 31:
      if (AllyIsDone(&c)) g.taskState = 0;
      break;
    default: g.taskState = 0; break;
  }
}

// A run to a fixed point of the room (the escort and the prop zone).
void RunTo(ArmedAlly* a, const Vec4& point) {
  if (DepthFree(a)) AllySetRoutine(a, ALLY_ACT_RUN);
  a->controller.targetPoint = point;
  a->controller.arriveRadius = 1000.0f;
}

// Holds the upper body at -90 degrees for 240 frames and then eases it back in eight steps from
// -80 to -1 degree. The twist is set anew each frame because AllyTwistStep would otherwise draw it
// back to 0.
void TaskLookAround(ArmedAlly* a) {
  AllyGoal& g = a->goal;
  static const float kSteps[8] = {-1.3962634f, -1.0471976f, -0.69813174f, -0.34906587f,
                                  -0.17453294f, -0.087266468f, -0.034906585f, -0.017453292f};
  if (g.taskState == 0) {
    // A fresh start with STARTED already set means an earlier look was broken off. It is marked
    // done and not repeated, so AllyChooseGoal can move on.
    if (g.goalFlags & ALLY_GOAL_TWIST_STARTED) {
      g.goalFlags |= ALLY_GOAL_TWIST_DONE;
      return;
    }
    g.goalFlags |= ALLY_GOAL_TWIST_STARTED;
    AllyRequestAction(&a->controller, ALLY_ACT_IDLE);
    g.taskState = 1;
    g.taskWait = 0;
  }
  const int n = g.taskWait++;
  if (n < 240)
    AllyTwistTo(a, -kMathHalfPi, kPi);
  else if (n < 248)
    AllyTwistTo(a, kSteps[n - 240], kPi);
  else if (n == 248)
    g.goalFlags |= ALLY_GOAL_TWIST_DONE;
}

}  // namespace

// Most tasks ask for their action in state 0 and advance when it is accepted, so a refused request
// is tried again on the next frame. A request clears the done bit, so a test for done right after
// it cannot pass on the bit of an earlier action.
void AllyRunTask(ArmedAlly* a) {
  AllyGoal& g = a->goal;
  AllyController& c = a->controller;
  AllySenses& s = a->senses;
  switch (g.goalId) {
    case ALLY_GOAL_NONE:
      if (g.taskState == 0) AllyRequestAction(&c, ALLY_ACT_IDLE), g.taskState = 1;
      break;
    case ALLY_GOAL_COMBAT:
      AllyCombatTask(a, AllyCombatForm{ALLY_ACT_IDLE, ALLY_ACT_DRAW, ALLY_ACT_AIM, ALLY_ACT_ATTACK, ALLY_ACT_LOWER, 30, true});
      break;
    case ALLY_GOAL_FOLLOW: TaskFollow(a); break;
    case ALLY_GOAL_ESCORT:
      if (g.taskState == 0 && DepthFree(a)) {
        RunTo(a, Vec4{112500.0f, 1247.0f, -46690.0f, 1.0f});
        if (!(g.goalFlags & ALLY_GOAL_ESCORT_SAID) && g_PlayerUnit && g_PlayerUnit->position.y < 2500.0f) {
          g.goalFlags |= ALLY_GOAL_ESCORT_SAID;
          Say(a, 103, 2);
        }
        g.taskState = 1;
      } else if (g.taskState == 1 && AllyIsDone(&c)) {
        // No new action is requested here, only the target point is moved on. Coming within 1000
        // of it makes AllyChooseGoal end the escort.
        c.targetPoint = Vec4{112160.0f, 3182.64f, -51016.84f, 1.0f};
      }
      break;
    case ALLY_GOAL_DOWN:
      if (g.taskState == 0) GameFlagSet(kGameFlagDown), g.taskState = 1;
      break;
    case ALLY_GOAL_HIT:
      if (g.taskState == 0) {
        AllyRequestAction(&c, ALLY_ACT_HIT);
        g.taskState = 1;
      } else if (AllyIsDone(&c)) {
        // The way out of a hit reaction: AllyChooseGoal leaves HIT alone, so the goal must become
        // NONE before another can be chosen.
        AllyGoalSet(&g, ALLY_GOAL_NONE);
      }
      break;
    case ALLY_GOAL_EXTERNAL: break;
    case ALLY_GOAL_SUPPLY:
      if (g.taskState == 0 && AllyRequestAction(&c, ALLY_ACT_THROW)) {
        PlayerPoint(a, 4000.0f);
        g.taskState = 1;
      }
      break;
    case ALLY_GOAL_AIMED_AT:
      if (g.taskState == 0 && AllyRequestAction(&c, ALLY_ACT_GESTURE_B)) g.taskState = 1;
      if (g.taskState == 1 && AllyIsDone(&c)) s.senseFlags |= ALLY_SENSE_REACTED, g.taskState = 2;
      break;
    case ALLY_GOAL_AIM_LIFTED:
      if (g.taskState == 0 && AllyRequestAction(&c, ALLY_ACT_GESTURE_C)) g.taskState = 1;
      if (g.taskState == 1 && AllyIsDone(&c)) s.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_REACTED), g.taskState = 2;
      break;
    case ALLY_GOAL_EXPLOSIVE:
      if (g.taskState == 0 && AllyRequestAction(&c, ALLY_ACT_CLEAR_WAY)) g.taskState = 1;
      if (g.taskState == 1 && AllyIsDone(&c)) s.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_EXPLOSIVE), g.taskState = 2;
      break;
    case ALLY_GOAL_LOOK_AROUND: TaskLookAround(a); break;
    case ALLY_GOAL_PROP_ZONE:
      if (g.taskState == 0 && DepthFree(a)) {
        RunTo(a, Vec4{110500.0f, 4.0f, -48080.0f, 1.0f});
        g.taskState = 1;
      } else if (g.taskState == 1 && AllyIsDone(&c)) {
        // If the ally still meets the conditions of AllyTopplerZone, the next choice sets the flag
        // again.
        s.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_PROP_ZONE);
        g.taskState = 2;
      }
      break;
    default: break;
  }
}

// ==== The frame ==========================================================================================

void ArmedAlly::Move() {
  // The twist is stepped after the task, which may have set it this frame, and AllyFrameEnd comes
  // last so that it works on the finished pose.
  StatFlagClear(kStatSecondFrame);
  StatFlagClear(kStatNoCall);
  AllyHitCheck(this);
  AllySensesUpdate(this);
  AllyChooseGoal(this);
  AllyRunTask(this);
  RunAction(this);
  AllyHeadFidget(this);
  AllyTwistStep(this, 3, 0.62831855f);
  AllyFrameEnd(this);
}

// ==== The thrown supply ==================================================================================

int AllySupplyItem(int scoreFirst, int scoreSecond, int d) {
  // With d from 0 to 99, a lower first score gives item 5 for 0 to 20 and item 6 above. Otherwise,
  // ties included, 0 to 74 gives 4, 75 to 79 gives 1, 80 to 89 gives 2 and the rest 14. The caller
  // passes the ammunition score first and the healing score second.
  if (scoreFirst < scoreSecond) return d > 20 ? 6 : 5;
  if (d <= 74) return 4;
  if (d < 80) return 1;
  if (d < 90) return 2;
  return 14;
}

namespace {

}  // namespace

// Returns null if no object or no work memory is to be had; an object without work is released
// again. A missing model does not stop the throw.
ModelObject* AllyThrownItemCreate(const Vec4* hand, float yaw) {
  ModelObject* o = PlObjectPortGet().ObjCreateFromEnd(ALLY_THROWN_KIND);
  void* work = o ? PlObjectPortGet().ObjModuleWork(o) : nullptr;
  auto* w = static_cast<AllyThrownItem*>(work);
  if (!w) {
    if (o) PlObjectPortGet().ObjReleaseOwn(o);
    return nullptr;
  }
  uint32_t modelLength = 0, textureLength = 0;
  auto* model = const_cast<uint8_t*>(CoreDataSlot(8, &modelLength));
  auto* texture = const_cast<uint8_t*>(CoreDataSlot(9, &textureLength));
  if (model && texture)
    ModelSetData(o, model, modelLength, texture, textureLength);
  else
    ReadErrorPrint("ally", "etc/core.das", "slot 8 or 9 (the thrown supply's model) is absent: it flies unseen");
  o->position = *hand;
  o->prevPosition = *hand;
  o->rotation = Vec4{0.0f, yaw, 0.0f, 0.0f};
  PlEffectPortGet().EffSpawn(o, -1, nullptr, nullptr, 0, 45, 0, kThrownGroup, o, nullptr);
  w = new (work) AllyThrownItem();
  if (g_PlayerUnit) VecSub(&g_PlayerUnit->position, hand, &w->velocity);
  // The item covers 7 percent of the way to the player each frame, so it gets there in about 15
  // frames.
  VecScale(&w->velocity, &w->velocity, 0.07f);
  w->velocity.w = 0.0f;
  // The downward pull depends on the height difference. With the player 1000 below the hand the
  // speed is -70 and the pull -2.1 a frame; at equal height there is none and the item flies
  // level.
  w->acceleration = Vec4{0.0f, -0.03f * std::fabs(w->velocity.y), 0.0f, 0.0f};
  return o;
}

void AllyThrownItemStep(ModelObject* o, void* work) {
  auto* w = static_cast<AllyThrownItem*>(work);
  if (w->flightState == 0) {
    const Vec4 from = o->position;
    VecAdd(&o->position, &w->velocity, &o->position);
    o->position.w = 1.0f;
    VecAdd(&w->velocity, &w->acceleration, &w->velocity);
    Vec4 hit, normal;
    // The whole stretch covered this frame is tested, not just its end, so a fast item cannot pass
    // through a thin wall.
    if (HitCheckLine(&HitSysSat, &from, &o->position, &hit, &normal, 0, 0)) {
      o->position = hit;
      // A normal this close to level means a steep surface. The item is moved 200 away from it
      // before the floor is looked up, so that the supply does not end up inside the wall.
      if (normal.y > -0.5f && normal.y < 0.5f) {
        Vec4 off;
        VecScale(&normal, &off, kWallStandOff);
        VecAdd(&o->position, &off, &o->position);
        o->position.w = 1.0f;
      }
      const float floor = HitGetFloorY(&HitSysSat, &o->position, nullptr, 600.0f, 100000.0f, 0);
      if (floor != kHitNoFloor) o->position.y = floor;
      w->flightState = 1;
    } else if (++w->frameCounter > 150) {
      PlKillEffectGroup(o, kThrownGroup);
      PlObjectPortGet().ObjReleaseOwn(o);
      return;
    }
    o->Update();
    return;
  }
  // The frame after landing. The item is chosen now, from the scores at this moment and not those
  // at the throw. The object is released last because its position is still needed for the drop.
  const int d = static_cast<int>(MathRand() % 100);
  const int item = AllySupplyItem(EmAmmoScore(), EmHealScore(), d);
  PlKillEffectGroup(o, kThrownGroup);
  EmItemPortGet().AreaDropItem(&o->position, item, 0, 255, -1, nullptr, -1);
  PlObjectPortGet().ObjReleaseOwn(o);
}

// ==== The module =========================================================================================

MODULE_REGISTER("rel/pl14.rel", Prolog, Epilog, NoEntry);

void ArmedAllyModuleRegister(bool replace) {
  // With replace false, entries already registered under this name are kept.
  const auto reg = replace ? ModuleRegister : ModuleRegisterIfNone;
  reg("rel/pl14.rel", ModuleEntries{Prolog, Epilog, NoEntry});
}
