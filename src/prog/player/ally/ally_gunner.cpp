/*
 * Drives one armed companion in three layers. Each frame Move turns a fresh hit into a flag, lets
 * the senses pick a target, has GoalRule choose a goal and has RunTask turn that goal into an
 * action number in routine[0]. The matching entry of kActions then plays the motion, with
 * routine[1] as its step counter. An action reports back through the controller's done bit, which
 * the task reads on a later frame. Creation builds the unit in a pool slot, and the module's start
 * entry installs that creation as the hook.
 */
#include "prog/player/ally/ally_gunner.h"

#include <cmath>
#include <new>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/ally/armed_ally.h"
#include "prog/player/partner/partner_variants.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

static_assert(sizeof(AllyGunner) <= ENEMY_UNIT_SIZE);

namespace {

constexpr uint32_t kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, kOnce = MOT_PLAY_ROOT_MOTION;
// In radians: up to 22.5 degrees of turn a frame while lining up, and a shot is allowed once the
// frame's turn came out under 11.25 degrees.
constexpr float kFireTurn = 0.39269909f, kFireAimed = 0.19634955f;
constexpr int32_t kGatherAfter = 600;
const Vec4 kGatherPoint{53360.0f, 3500.0f, 10540.0f, 1.0f};
const Vec4 kGoToPoint{59750.0f, 1563.0f, 10540.0f, 1.0f};
enum : uint32_t { kStatSecondFrame = 47, kStatNoCall = 66 };

const AllySlots kSlots{20, 22, 26, 27, 30, 31, 52, GUNNER_ACT_AIM, GUNNER_ACT_FIRE, GUNNER_ACT_LOWER, false};

void Done(AllyGunner* a) { AllyActionDone(&a->controller); }

// ---- The actions ---------------------------------------------------------------------------------------

void ActIdle(AllyGunner* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, 15, 0, 5, kLoop);
    a->routine[1] = 1;
  }
  AllyStep(a);
}

// Plays the reaction for controller.variant. Variants 0 to 5 use slot 32 + variant, so 2 plays
// slot 34, and pass through step 1; variant 8 plays slot 42 and then 41, through steps 20 and 22.
// Both ways clear the hit record when the motion ends and finish in step 30.
void ActHit(AllyGunner* a) {
  uint8_t& step = a->routine[1];
  if (step == 0) {
    const uint8_t v = a->controller.variant;
    if (v <= 5) AllyPlay(a, 32 + v, 0, 3, kOnce), step = 1;
    else if (v == 6) AllyPlay(a, 38, 0, 3, kOnce), step = 10;
    else if (v == 7) AllyPlay(a, 40, 0, 3, kOnce), step = 10;
    else AllyPlay(a, 42, 0, 3, kOnce), step = 20;
    SndSeRequest(8, 5, &a->position.x, a->id, 0, &a->flags);
  }
  // Returns before AllyStep, so the motion stands still here. From 2 the delay goes to 1, then 0,
  // and the second frame raises the done bit; the first test keeps the byte from wrapping below
  // zero.
  if (step == 30) {
    if (a->doneDelay && --a->doneDelay == 0) Done(a);
    return;
  }
  const uint16_t status = AllyStep(a);
  if (step == 20 && AllyEnded(status)) {
    AllyPlay(a, 41, 0, 3, kOnce);
    SndSeRequest(8, 5, &a->position.x, a->id, 0, &a->flags);
    step = 22;
  } else if ((step == 1 || step == 22) && AllyEnded(status)) {
    EmHitClear(&a->hitRecord);
    a->doneDelay = 2;
    step = 30;
  }
}

// Plays slot 39, then 40, and stays in step 2 without raising the done bit.
void ActDeath(AllyGunner* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, 39, 0, 5, kOnce);
    SndSeRequest(1, 5, &a->position.x, a->id, 0, &a->flags);
    a->routine[1] = 1;
  }
  if (AllyEnded(AllyStep(a)) && a->routine[1] == 1) {
    AllyPlay(a, 40, 0, 5, kOnce);
    a->routine[1] = 2;
  }
}

void ActExternal(AllyGunner* a) {
  if (a->extRoutine) a->extRoutine(a);
}

// Serves both walk and run: routine[0] picks the motion slot, and a run also needs a direct route
// before AllyMoveTo reports arrival.
void ActWalk(AllyGunner* a) {
  const bool run = a->routine[0] == GUNNER_ACT_RUN;
  if (AllyMoveTo(a, run, run ? kSlots.run : kSlots.walk)) Done(a);
}

void ActWait(AllyGunner* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, 24, 0, 5, kLoop);
    a->routine[1] = 1;
  }
  // The loop's first wrap already counts as an end in AllyEnded. Step 2 keeps the loop running
  // without reporting done again.
  if (AllyEnded(AllyStep(a)) && a->routine[1] == 1) {
    Done(a);
    a->routine[1] = 2;
  }
}

// The target left the line of fire: a dead one counts once, and the gun is lowered.
void LoseTarget(AllyGunner* a) {
  AllyController& c = a->controller;
  if (c.targetUnit.unit && c.targetUnit.unit->hp <= 0) ++c.killCount;
  c.targetUnit.Clear();
  a->senses.target.Clear();
  AllySetRoutine(a, GUNNER_ACT_LOWER);
}

// Fires one burst. Step 0 starts the aim pose, step 1 turns toward the target until nearly lined
// up and fires the first shot, step 2 repeats shots, and step 3 lets the last motion run out. The
// done bit comes from the lowering that follows, so the combat task waits for that too.
void ActFire(AllyGunner* a) {
  AllyController& c = a->controller;
  uint8_t& step = a->routine[1];
  EnemyBase* target = c.targetUnit.Get();
  if (step == 0) {
    if (!target) return Done(a);
    AllyAimAt(a);
    step = 1;
  }
  if (step == 1) {
    if (!target) return Done(a);
    AllyAimApply(a);
    const float turn = AllyTurnToward(a, &target->position, kFireTurn);
    AllyStep(a);
    if (std::fabs(turn) >= kFireAimed) return;
    if (!AllyCanShoot(a, target)) return LoseTarget(a);
    c.aim.level = 49, c.aim.up = 50, c.aim.down = 51;
    AllyPlay(a, 49, 0, 3, kOnce);
    // Emptying the layer makes the next AllyAimApply start a pose again; otherwise the layer would
    // go on with the old slots although up and down have just changed to 50 and 51.
    c.aim.layer.data = nullptr;
    AllyAimApply(a);
    AllyShoot(a);
    // Three to five more shots follow the one just fired, so a full burst is four to six.
    c.burst = static_cast<uint8_t>(3 + MathRand() % 3);
    step = 2;
    return;
  }
  AllyAimApply(a);
  const uint16_t status = AllyStep(a);
  if (step == 2 && MotCheckFrame(&a->motion, 3.0f)) {
    // AllyCanShoot also refuses null, so a target that vanished in mid-burst ends up in
    // LoseTarget.
    if (!AllyCanShoot(a, target)) return LoseTarget(a);
    // Restarting with no blend brings frame 3 round again, which paces the burst.
    AllyPlay(a, 49, 0, 0, kOnce);
    AllyShoot(a);
    if (--c.burst == 0) step = 3;
    return;
  }
  if (step == 3 && AllyEnded(status)) AllySetRoutine(a, GUNNER_ACT_LOWER);
}

using GunnerAction = void (*)(AllyGunner*);
void ActDraw(AllyGunner* a) { AllyActionDraw(a); }
void ActAim(AllyGunner* a) { AllyActionAim(a); }
void ActLower(AllyGunner* a) { AllyActionLower(a); }
// Indexed by routine[0], so the order must match the GUNNER_ACT values. Value 3 has no action, and
// Move skips the null entry.
const GunnerAction kActions[GUNNER_ACTIONS] = {ActIdle, ActHit,  ActDeath, nullptr, ActExternal, ActWalk,
                                               ActWalk, ActWait, ActDraw,  ActAim,  ActFire,     ActLower};

// ---- The brain ----------------------------------------------------------------------------------------

// A current goal 3 is kept against every new goal but 4; every change clears the steps.
void SetGoal(AllyGunner* a, int g) {
  const int cur = a->goal.goalId;
  // Setting the same goal again does nothing, so its task keeps its progress. RunTask leaves the
  // hit goal through AllyGoalSet directly, because this guard would refuse it.
  if (cur == g || (cur == GUNNER_GOAL_HIT && g != GUNNER_GOAL_HELD)) return;
  AllyGoalSet(&a->goal, g);
}

// Whether a hit was handled this frame.
bool HitCheck(AllyGunner* a) {
  EmHitRecord& hit = a->hitRecord;
  AllyController& c = a->controller;
  // An external action still at step 0 comes first: the held goal is set and a pending hit stays
  // unread until the step advances.
  if (a->routine[0] == GUNNER_ACT_EXTERNAL && a->routine[1] == 0) {
    AllyGoalSet(&a->goal, GUNNER_GOAL_HELD);
    return true;
  }
  if (hit.state & EM_HIT_PENDING) {
    c.counter = 0;
    switch (hit.kind) {
      case 19: c.variant = 8; break;
      // Drops the hit without any reaction.
      case 23: hit.state &= static_cast<uint8_t>(~EM_HIT_PENDING); return false;
      case 24: c.variant = 2; break;
      default:
        if (EnemyBase* player = static_cast<EnemyBase*>(g_PlayerUnit)) c.targetUnit.Set(player);
        // Variant 2 when the hit point lies within the facing test's half-pi angle, else 3; ActHit
        // plays slots 34 and 35 for them.
        c.variant = UnitIsFacingPoint(a, &hit.position, kMathHalfPi) ? 2 : 3;
        SndSeRequest(8, 19, &a->position.x, a->id, 0, &a->flags);
        break;
    }
  } else {
    if (hit.timer || g_SystemWork->game.playerHp < 1) return false;
    if (AlertEventFind(&g_AlertEventPool, AllyPart(a, 0), nullptr) != 1) return false;
    c.variant = 3;
  }
  EmHitSetTimer(&hit, 0, EM_HIT_TIMER_HOLD);
  hit.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
  // Leaves the choice of goal to GoalRule, which runs later in the same frame and consumes the
  // flag.
  a->allyFlags |= ALLY_FLAG_HIT_DUE;
  return true;
}

void GoalRule(AllyGunner* a) {
  ++a->goalFrames;
  if (a->allyFlags & ALLY_FLAG_HIT_DUE) {
    SetGoal(a, a->routine[0] == GUNNER_ACT_EXTERNAL ? GUNNER_GOAL_HELD : GUNNER_GOAL_HIT);
    a->allyFlags &= static_cast<uint8_t>(~ALLY_FLAG_HIT_DUE);
    return;
  }
  const int cur = a->goal.goalId;
  if (cur == GUNNER_GOAL_HIT || cur == GUNNER_GOAL_HELD) return;
  // goalFrames has already been raised, so frames 1 to 600 are free for fighting and gathering can
  // start on frame 601. Once the point was reached, the flag keeps the fight open whatever the
  // count.
  const bool fightFree = a->goalFrames <= kGatherAfter || (a->allyFlags & ALLY_FLAG_POINT_REACHED);
  if (fightFree) {
    if (a->senses.target.Get() && cur != GUNNER_GOAL_FIGHT) SetGoal(a, GUNNER_GOAL_FIGHT);
    return;
  }
  if (MathDistSq(&a->position, &kGatherPoint) < 1000.0f * 1000.0f) {
    a->allyFlags |= ALLY_FLAG_POINT_REACHED;
    SetGoal(a, GUNNER_GOAL_FIGHT);
    return;
  }
  SetGoal(a, GUNNER_GOAL_GATHER);
}

// Runs in two legs, first to kGoToPoint and then to kGatherPoint. The second leg has no end here:
// GoalRule changes the goal once the unit is within 1000 units of the gathering point.
void TaskGather(AllyGunner* a) {
  AllyGoal& g = a->goal;
  AllyController& c = a->controller;
  if (g.taskState == 0) {
    if (c.depth == 0) AllySetRoutine(a, GUNNER_ACT_RUN);
    c.targetPoint = kGoToPoint;
    c.arriveRadius = 1000.0f;
    g.taskState = 1;
  } else if (g.taskState == 1 && AllyIsDone(&c)) {
    c.targetPoint = kGatherPoint;
    AllySetRoutine(a, GUNNER_ACT_RUN);
    g.taskState = 2;
  }
}

void RunTask(AllyGunner* a) {
  AllyGoal& g = a->goal;
  AllyController& c = a->controller;
  switch (g.goalId) {
    case GUNNER_GOAL_NONE:
      if (g.taskState == 0) AllyRequestAction(&c, GUNNER_ACT_IDLE), g.taskState = 1;
      break;
    case GUNNER_GOAL_FIGHT:
      AllyCombatTask(a, AllyCombatForm{GUNNER_ACT_IDLE, GUNNER_ACT_DRAW, GUNNER_ACT_AIM, GUNNER_ACT_FIRE,
                                       GUNNER_ACT_LOWER, 20, false});
      break;
    case GUNNER_GOAL_GATHER: TaskGather(a); break;
    case GUNNER_GOAL_HIT:
      if (g.taskState == 0) {
        AllyRequestAction(&c, GUNNER_ACT_HIT);
        g.taskState = 1;
      } else if (AllyIsDone(&c)) {
        AllyGoalSet(&g, GUNNER_GOAL_NONE);
      }
      break;
    // The held goal lands here: no action is requested while the external routine has the unit.
    default: break;
  }
}

int Start(int, ModuleRecord*) {
  EnemyCreateHook = AllyGunnerCreate;
  return 1;
}
int End(int, ModuleRecord*) {
  // Releases the objects of this kind before the kind itself is cleared.
  PlObjectPortGet().ObjReleaseByKind(ALLY_THROWN_KIND);
  PlObjectPortGet().ObjModuleKindClear(ALLY_THROWN_KIND);
  return 1;
}
int NoEntry(int, ModuleRecord*) { return 1; }

}  // namespace

AllyGunner::AllyGunner() {
  AllyGoalSet(&goal, GUNNER_GOAL_FIGHT);
  shotBank = 1, shotNumber = 1;
  shadowCaster.points = PlCharacterShadow;
  shadowCaster.pointCount = PL_CHARACTER_SHADOW_POINTS;
  shadow = &shadowCaster;
  g_PartnerUnit = this;
}

AllyGunner::~AllyGunner() {
  if (ModelObject* gun = weaponObject.Get()) PlObjectPortGet().ObjReleaseOwn(gun);
  // Another unit may have become the partner meanwhile, so the pointer is cleared only if it still
  // names this one.
  if (g_PartnerUnit == this) g_PartnerUnit = nullptr;
}

// Ranks actions for AllyRequestAction. A hit (2) interrupts firing (1), while a new aim (0) has to
// wait for firing to finish. Death and external get -1, so a request for them is refused and they
// must be set through the routine bytes.
int AllyGunner::RequestLevel(int type) const {
  switch (type) {
    case 0: case 5: case 6: case 7: case 8: case 9: case 11: return 0;
    case 1: return 2;
    case 10: return 1;
    default: return -1;
  }
}

const AllySlots& AllyGunner::Slots() const { return kSlots; }

// Ends an external hold. A goal other than none or hit is dropped so that GoalRule chooses afresh,
// and raising the done bit also resets the depth, so new requests are accepted.
void AllyGunner::RestoreAfterExternal() {
  if (allyFlags & ALLY_FLAG_EXTERNAL) {
    const EnemyBase* by = linkedUnit.Get();
    if (by && by->hitRecord.timer) countdown = 30;
  }
  allyFlags &= static_cast<uint8_t>(~ALLY_FLAG_EXTERNAL);
  if (goal.goalId != GUNNER_GOAL_NONE && goal.goalId != GUNNER_GOAL_HIT) AllyGoalSet(&goal, GUNNER_GOAL_NONE);
  AllyActionDone(&controller);
}

int AllyGunnerCreate(void* slot) {
  if (!slot) return 0;
  auto* a = new (slot) AllyGunner();
  UnitPackBindBody(&a->pack, a, 3, 4, "XFile\\Em\\pl21\\pl2100.pmd");
  UnitPackAddNode(&a->pack, a, 6, 5, "XFile\\Em\\pl21\\pl2101.pmd");
  UnitPackAddNode(&a->pack, a, 7, 9, "XFile\\Em\\pl00\\rh01.pmd");
  UnitPackAddNode(&a->pack, a, 8, 9, "XFile\\Em\\pl00\\lh03.pmd");
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&a->volume, 0, 1, &centre, &size, 64);
  HitBodyInit(&a->body, 0.0f, -200.0f, 0.0f, 300.0f, 200.0f, 400, 900.0f, 1, 0x1000, 10);
  a->aimPart = 4;
  EmFlagSet(a, 1);
  a->flags |= 0x2000000u;
  a->hp = a->hpMax = 1200;
  HitShapeInit(a, 0, -30, 0, 150, 100, 2, 1);
  AllyPlay(a, 15, 0, 0, kLoop);
  // The idle loop is already playing, so ActIdle must not start it a second time.
  a->routine[1] = 1;
  a->Update();
  AllyAttachWeapon(a, 14, 13, "XFile\\Em\\wep\\wep1100.pmd");
  return 1;
}

// The order matters: the hit flag must exist before GoalRule, and the goal before its task, so
// that a hit starts its reaction in the same frame. Head and twist rotations are written before
// AllyFrameEnd links the part matrices.
void AllyGunner::Move() {
  StatFlagClear(kStatSecondFrame);
  StatFlagClear(kStatNoCall);
  HitCheck(this);
  AllySensesTarget(&senses);
  GoalRule(this);
  RunTask(this);
  if (routine[0] < GUNNER_ACTIONS && kActions[routine[0]]) kActions[routine[0]](this);
  AllyHeadFidget(this);
  AllyTwistStep(this, 3, 0.62831855f);
  AllyFrameEnd(this);
  // Copied last, since AllyFrameEnd can still move the unit.
  shadowCaster.position = position;
}

MODULE_REGISTER("rel/pl1a.rel", Start, End, NoEntry);

void AllyGunnerModuleRegister(bool replace) {
  // Without replace, an entry that is already registered stays.
  const auto reg = replace ? ModuleRegister : ModuleRegisterIfNone;
  reg("rel/pl1a.rel", ModuleEntries{Start, End, NoEntry});
}
