// Room 0x202, the yard: four launchers (set objects 64 to 67, each loaded by an enemy) throw carried
// props at areas near the player once the breach scene of area 5 has run; a jack pumped by a button
// raises the lift (set objects 51, 52 and 104, 7539 low at first), after which area 4's collapse clears
// the yard, places entry 48 and brings the partner back. Two patrols walk between fixed points, area 23
// wakes entries 73 and 74, area 24 shows an intro under its own music, and two one-shot areas swing
// set objects 122 and 124 open.
#include <cmath>

#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Room flags.
enum : uint32_t { kFlagJackDone = 0, kFlagCollapse = 1, kFlagBreach = 2, kFlagFlapA = 4, kFlagFlapB = 5 };
enum : uint32_t { kFlagWoken = 6, kFlagIntro = 7 };
// Game flags and the lock the collapse opens.
enum : uint32_t { kGlobalFire = 0, kGlobalBreachWatch = 6, kGlobalPartnerOut = 7 };
// Where the absent partner was when the collapse began. Area4Collapse sets one of the three at
// most, and only together with kGlobalPartnerOut.
enum : uint32_t { kGlobalPartnerFar = 8, kGlobalPartnerArea25 = 9, kGlobalPartnerElsewhere = 10 };
enum : uint32_t { kLockCollapse = 50 };
// Entries, set objects and room data blocks.
enum : int { kSelector = 2, kEntryCommander = 42, kEntryAfter = 48 };
enum : int { kObjLift51 = 51, kObjLift52 = 52, kObjLift104 = 104, kObjYard = 37, kObjYardAfter = 106 };
enum : int { kBlockLiftWall = 14, kBlockProp = 27, kBlockPropTexture = 28, kBlockPlayerJack = 29 };
enum : int { kBlockPlayerKeys = 30, kBlockJackModel = 38, kBlockJackTexture = 39, kBlockJackMotion = 40 };
enum : int { kBlockJackKeys = 41, kBlockLoaderMotion = 49, kJackSpeeds = 8, kMeshEntry = 1 };
enum : uint8_t { kModule17 = 17 };
enum : int { kBankModule17 = 16 };

constexpr int kLaunchers = 4, kPairs = 4, kLauncherBreach = 2, kCooldown = 15;
// How far below its top the lift starts. At 3 a frame, the slowest pumping speed, the climb takes
// about 2500 frames; at 24, the step for level 7, about 315.
constexpr float kLiftDrop = 7539.0f;
constexpr float kDegree = 0.0174533f, kPi = 3.1415927f;
constexpr uint64_t kPadLeave = PADW_CANCEL;
constexpr uint32_t kStatJackOff = 11;  // status flag 11 (0x100000 of the first word): the jack lets go
enum : uint32_t { kPartnerOutOfScene = 0x2000000u };

// The launcher's states.
enum : int32_t {
  LAUNCH_WAIT = 0,
  LAUNCH_LOAD = 1,
  LAUNCH_LOADING = 2,
  LAUNCH_LIGHT = 3,
  LAUNCH_AIM = 4,
  LAUNCH_ORDER = 5,
  LAUNCH_DRAW = 6,
  LAUNCH_SWING = 7,
  LAUNCH_THROWN = 8,
};

// One launcher's whole cycle. LauncherStep owns the state, while the load and swing tasks report
// back through `loaded` and `thrown` and never change the state themselves.
struct LauncherRecord {
  int32_t entry;
  ActorHandle loader;
  RoomUnitRef prop;
  int32_t arm;  // the arm's set object
  // One countdown used in turn by several states. SetState leaves it alone, so a state that needs
  // a delay has to set it first.
  int32_t state, timer;
  uint8_t thrown, loaded, fixedTarget;
  Vec4 targetPoint;
  uint8_t enabled;
  // Parallel with targetAreas: entry k of one belongs to entry k of the other, and pairCount says
  // how many are filled.
  uint8_t triggerAreas[kPairs];
  int8_t targetAreas[kPairs];  // -1: a random point near the player
  uint8_t pairCount, chosenPair;
  // `selected` is recalculated each frame from the touched areas. `rearm` lasts until this
  // launcher uses it, and lets it fire once without being selected.
  uint8_t selected, rearm;
  float throwHeight;
  // Each task clears its own pointer before ending, so a pointer that isn't null is a running task
  // that LaunchersStop may kill.
  EventTaskSlot* loadTask;
  EventTaskSlot* throwTask;
  uint8_t effectOn;
  uint8_t refused;  // a task it wanted had no free level: said once
};

struct PatrolRecord {
  ActorHandle walker;
  // The point last sent for, not the next one. PatrolSend changes it before giving the order.
  int32_t index;
  Vec4 points[2];
};

struct R202Work {
  LauncherRecord launchers[kLaunchers];
  int32_t launchCooldown;
  RoomUnitRef jackModel;
  RoomUnitRef pusher;
  // The heights at the top of the lift, read before it is lowered. They are filled in only while
  // the jack is still to be done.
  float base51Y, base52Y, base104Y;
  EventTaskSlot* launchersTask;
  ActorHandle commander;
  PatrolRecord patrol44, patrol50;
  int32_t bgmChannel;
  HitObject* liftCollision;
  EventTaskSlot* guardTask;
  RoomUnitRef breachProp;  // the prop the breach watch waits on, not the launcher's next one
  MotionData loaderMotion;
  MotionData playerJack, jackMotion;
  // Indexed by speed level, so the level from the rhythm must stay within 0 to 7.
  MotFrameTable playerKeys[kJackSpeeds], jackKeys[kJackSpeeds];
  uint8_t playerKeysBound[kJackSpeeds], jackKeysBound[kJackSpeeds];
};
R202Work* g_work = nullptr;

// The mask keeps a task argument within the four records: 5 would give record 1.
LauncherRecord* Record(uint32_t argument) { return &g_work->launchers[argument & 3u]; }
uint32_t Index(const LauncherRecord* r) { return static_cast<uint32_t>(r - g_work->launchers); }
EnemyBase* Prop(const LauncherRecord* r) { return RoomUnit<EnemyBase>(r->prop); }

// ---- The launchers ------------------------------------------------------------------------------------

struct LauncherRow {
  int arm, entry;
  float yawDegrees;
};
constexpr LauncherRow kLauncherRows[kLaunchers] = {{64, 47, -13.0f}, {65, 43, 7.57f}, {66, 46, 90.74f}, {67, 33, 193.43f}};
struct PairRow {
  int record, trigger, target;
};
// The order of the rows is the order of preference, since TouchedPair takes the first match.
// Launcher 3, for example, prefers area 6 with target 15 over area 8 with target 9.
constexpr PairRow kPairRows[] = {{1, 6, 7}, {2, 6, 14}, {3, 6, 15}, {3, 8, 9}, {1, 10, 11}, {0, 10, 18}, {0, 12, -1}};

float WrapAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

void LauncherLoad(uint32_t);
void LauncherSwing(uint32_t);
void LoaderGuard(uint32_t);
void LaunchersRun(uint32_t);

void SetState(LauncherRecord* r, int32_t state) {
  r->state = state;
  RoomTrace("Launcher %u state %d cooldown %d", Index(r), state, g_work->launchCooldown);
}

// A task of the launcher's own; null (the state kept for the next frame) when no level is free.
EventTaskSlot* LauncherTask(LauncherRecord* r, TaskEntry script) {
  EventTaskSlot* slot = ROOM_CALL(RoomTaskStart, script, Index(r), ROOM_TASK_INHERIT);
  if (!slot && !r->refused) RoomFault("launcher %u: no free task level", Index(r));
  // Remembers the refusal so that the fault is reported once and not in each frame of retrying. A
  // start that succeeds clears it.
  r->refused = slot ? 0 : 1;
  return slot;
}

void LaunchersSetup() {
  for (int i = 0; i < kLaunchers; ++i) {
    LauncherRecord* r = &g_work->launchers[i];
    const LauncherRow& row = kLauncherRows[i];
    r->enabled = 1;
    r->arm = row.arm;
    if (ModelObject* arm = RoomSetObjMoved(row.arm))
      arm->rotation.y = WrapAngle(row.yawDegrees * kDegree);
    else
      RoomFault("no set object %d", row.arm);
    r->state = r->timer = 0;
    r->thrown = 0;
    r->pairCount = 0;
    r->throwHeight = 3500.0f;
    r->entry = row.entry;
    r->loadTask = r->throwTask = nullptr;
  }
  for (const PairRow& p : kPairRows) {
    LauncherRecord* r = &g_work->launchers[p.record];
    // Rows past a launcher's fourth pair are dropped, which keeps the two arrays within bounds.
    if (r->pairCount >= kPairs) continue;
    r->triggerAreas[r->pairCount] = static_cast<uint8_t>(p.trigger);
    r->targetAreas[r->pairCount] = static_cast<int8_t>(p.target);
    ++r->pairCount;
  }
  g_work->launchers[0].throwHeight = 7000.0f;
  // Needed only until the breach has been seen, because that scene depends on launcher 2's loader.
  // Area5SceneEnd kills the task.
  if (!RoomFlagIs(kFlagBreach)) g_work->guardTask = RoomStart(LoaderGuard);
  g_work->launchersTask = RoomStart(LaunchersRun);
}

bool LoaderWorking(const LauncherRecord* r) {
  const EnemyBase* u = ActorGetEnemy(&r->loader);
  return ActorIsActive(&r->loader) && ActorTestFlag(&r->loader, 5) && u && u->hp > 0;
}

// Gives the index of the first touched pair, or -1 when the launcher has no target for the present
// position.
int TouchedPair(const LauncherRecord* r) {
  for (int k = 0; k < r->pairCount; ++k)
    if (AreaIsTouched(r->triggerAreas[k])) return k;
  return -1;
}

void LauncherStep(LauncherRecord* r) {
  // Checked ahead of the state, so a lost loader freezes the cycle where it is. If the prop's
  // effect was on, it is killed and replaced by effect 7, and clearing effectOn keeps that to one
  // time.
  if (!LoaderWorking(r)) {
    if (!r->effectOn) return;
    if (EnemyBase* prop = Prop(r)) {
      SceEffectPortGet().EffKill(0, EmCarriedPropOf(prop) ? EmCarriedPropOf(prop)->effectGroup : 0, prop);
      RoomEffect(prop, 1, 7, 0, 0, prop);
    }
    r->effectOn = 0;
    return;
  }
  if (!r->enabled) return;
  Vec4 at{};
  switch (r->state) {
    case LAUNCH_WAIT:
      // Tested before the count goes down, so a timer of 0 starts loading in the first step and a
      // timer of 10 in the eleventh.
      if (r->timer <= 0) SetState(r, LAUNCH_LOAD);
      --r->timer;
      break;
    case LAUNCH_LOAD:
      // Cleared before the task starts, or the mark left by the last load would be taken for this
      // one. If no task can be had, the state stays and the next frame tries again.
      r->loaded = 0;
      if ((r->loadTask = LauncherTask(r, LauncherLoad))) SetState(r, LAUNCH_LOADING);
      break;
    case LAUNCH_LOADING:
      // A loaded launcher waits here until kGlobalFire is set, by the breach scene or by R202Init
      // on a later entry.
      if (r->loaded && FlagArrayTest(kGlobalFire)) SetState(r, LAUNCH_LIGHT);
      break;
    case LAUNCH_LIGHT:
      // Lighting needs the commander active, so once he is gone no further prop is lit. Launchers
      // already past this state can still throw.
      if (r->selected && ActorIsActive(&g_work->commander)) {
        ActorGetPos(&r->loader, &at);
        at.w = 1.0f;
        RoomSound(2, &at);
        if (EnemyBase* prop = Prop(r)) ROOM_CALL(EmCarriedPropSpawnEffect, prop, 1, 0);
        r->effectOn = 1;
        r->timer = 60;
        SetState(r, LAUNCH_AIM);
      }
      break;
    case LAUNCH_AIM: {
      const int pair = TouchedPair(r);
      // Four conditions together: the 60 count from lighting is over, the shared cooldown has run
      // out, a pair is touched, and the launcher is selected or rearmed.
      if (r->timer <= 0 && g_work->launchCooldown <= 0 && pair >= 0 && (r->selected || r->rearm)) {
        r->chosenPair = static_cast<uint8_t>(pair);
        r->rearm = 0;
        // Set at once, not just in the next state, so that launchers stepped later in this same
        // pass are held back.
        g_work->launchCooldown = kCooldown;
        SetState(r, LAUNCH_ORDER);
      }
      --r->timer;
      break;
    }
    case LAUNCH_ORDER:
      if (r->selected) {
        if (ActorIsActive(&g_work->commander)) {
          ActorGetPos(&r->loader, &at);
          at.w = 1.0f;
          RoomSound(3, &at);
        }
        // A throw by the selected launcher rearms all four, which lets the others follow without
        // being selected. The shared cooldown of 15 spaces their orders out.
        for (LauncherRecord& other : g_work->launchers) other.rearm = 1;
      }
      g_work->launchCooldown = kCooldown;
      r->timer = 30;
      SetState(r, LAUNCH_DRAW);
      break;
    case LAUNCH_DRAW:
      // The timer of 30 gives 30 frames of waiting, and the swing state is entered in the next
      // one.
      if (r->timer > 0) {
        --r->timer;
        break;
      }
      --r->timer;
      SetState(r, LAUNCH_SWING);
      break;
    case LAUNCH_SWING:
      if ((r->throwTask = LauncherTask(r, LauncherSwing))) SetState(r, LAUNCH_THROWN);
      break;
    case LAUNCH_THROWN:
      // Set by Release when the arm lets go. effectOn is cleared without killing the effect, so
      // the lost-loader branch won't act on a prop that has already been thrown.
      if (r->thrown) {
        r->thrown = 0;
        r->timer = static_cast<int32_t>(MathRand()) / 10;
        r->effectOn = 0;
        SetState(r, LAUNCH_WAIT);
      }
      break;
    default: break;
  }
}

void LaunchersRun(uint32_t) {
  EvtWait(1);
  for (LauncherRecord& r : g_work->launchers) ActorBindEnemyEx(&r.loader, r.entry, kSelector, 0);
  for (;;) {
    // Later tests override earlier ones: with areas 6 and 10 both touched, the result is 1. With
    // none touched it stays 0, so launcher 0 is selected then too.
    int zone = 0;
    if (AreaIsTouched(6)) zone = 2;
    if (AreaIsTouched(8)) zone = 3;
    if (AreaIsTouched(10)) zone = 1;
    if (AreaIsTouched(12)) zone = 0;
    for (int i = 0; i < kLaunchers; ++i) {
      g_work->launchers[i].selected = i == zone;
      LauncherStep(&g_work->launchers[i]);
    }
    // Counted once for each pass and not once for each launcher, so the cooldown is measured in
    // frames.
    --g_work->launchCooldown;
    if (RoomFlagIs(kFlagCollapse)) break;
    EvtWait(1);
  }
  // Cleared before the task ends, so that LaunchersPauseRun doesn't reach into a slot that is no
  // longer its own.
  g_work->launchersTask = nullptr;
  EvtTaskEnd();
}

// The prop on the arm, placed against the arm object's scale.
void SeatProp(LauncherRecord* r) {
  ModelObject* arm = SetObjGet(r->arm);
  EnemyBase* prop = Prop(r);
  if (!arm || !prop) return;
  const Vec4& s = arm->scale;
  // The offset is divided by the arm's scale so that the scaled arm brings it back to the intended
  // distance. With a scale of 2 it is 400 and -1200, which come out as 800 and -2400. The scale
  // must not be zero.
  const Vec4 at{0.0f / s.x, 800.0f / s.y, -2400.0f / s.z, 1.0f};
  ModelSetPos(prop, &at);
  EmCarriedPropAttach(prop, arm, 0, 0);
}

void LauncherLoad(uint32_t argument) {
  LauncherRecord* r = Record(argument);
  ActorSetStatus(&r->loader, 1);
  if (g_work->loaderMotion.base) ActorMotSet(&r->loader, &g_work->loaderMotion, 10, 0, 1, nullptr);
  // The prop is made 54 frames into the loader's motion and hung on its part 10. Another 50 frames
  // follow before it passes to the arm.
  EvtWait(54);
  const EnemyBase* loader = ActorGetEnemy(&r->loader);
  if (loader && loader->hp > 0) {
    uint32_t modelLength = 0, textureLength = 0;
    uint8_t* model = RoomDataBlock(kBlockProp, &modelLength);
    uint8_t* texture = RoomDataBlock(kBlockPropTexture, &textureLength);
    EnemyBase* prop = nullptr;
    if (model && texture) {
      const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
      prop = ROOM_CALL(EmCarriedPropCreate, EmBlock{model, modelLength}, EmBlock{texture, textureLength}, &zero,
                       &still, 0, 0);
    } else {
      RoomFault("carried prop blocks %d and %d", kBlockProp, kBlockPropTexture);
    }
    RoomUnitSet(&r->prop, prop);
    if (prop && ActorGet(&r->loader)) EmCarriedPropAttach(prop, ActorGet(&r->loader), 10, 0);
  }
  for (int i = 0; i < 50; ++i) {
    const EnemyBase* u = ActorGetEnemy(&r->loader);
    // The loader may die while carrying. The prop is then dropped and `loaded` stays 0, so the
    // launcher doesn't go on with an empty arm.
    if (!u || u->hp <= 0) {
      if (EnemyBase* prop = Prop(r)) ROOM_CALL(EmCarriedPropDrop, prop, nullptr);
      r->loadTask = nullptr;
      return EvtTaskEnd();
    }
    EvtWait(1);
  }
  // The prop is seated before `loaded` is set, since that mark allows LauncherStep to light it.
  if (ActorTestFlag(&r->loader, 5)) {
    SeatProp(r);
    St2ArmLoad(r->arm);
    r->loaded = 1;
  }
  r->loadTask = nullptr;
  EvtTaskEnd();
}

void Release(LauncherRecord* r) {
  EnemyBase* prop = Prop(r);
  Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
  // The breach scene's fixed point comes first, then a point near the player for target -1, and
  // otherwise a random point in the target area. If that area isn't found, the target stays at the
  // origin.
  if (r->fixedTarget) {
    target = r->targetPoint;
  } else if (r->targetAreas[r->chosenPair & 3] < 0) {
    target = St2PointNearPlayer();
  } else if (const AreaRecord* area = AreaFind(r->targetAreas[r->chosenPair & 3])) {
    const AreaShape shape = AreaWorldShape(area);
    AreaShapeRandomPoint(&target, &shape);
  }
  if (prop) {
    const Vec4 start = RoomPartPoint(prop, 0);
    Vec4 velocity{};
    MathJumpVelocity(&velocity, &start, &target, r->throwHeight);
    RoomTrace("EmCarriedPropThrow %.0f %.0f %.0f", target.x, target.y, target.z);
    EmCarriedPropThrow(prop, &velocity, nullptr);
  }
  // Set even when the prop is gone, because otherwise the launcher would wait in LAUNCH_THROWN for
  // good.
  r->thrown = 1;
}

void LauncherSwing(uint32_t argument) {
  LauncherRecord* r = Record(argument);
  // The lambda captures nothing, so it can serve as a plain function pointer; the record travels
  // through the context argument.
  St2ArmThrow(r->arm, [](void* c) { Release(static_cast<LauncherRecord*>(c)); }, r);
  r->throwTask = nullptr;
  EvtTaskEnd();
}

// Launcher 2's loader held in its hit state until the breach scene ends.
void LoaderGuard(uint32_t) {
  for (;;) {
    // Renewed to 2 in each frame, so the timer doesn't run out between two passes. The loop has no
    // exit of its own: Area5SceneEnd kills it.
    if (EnemyBase* u = ActorGetEnemy(&g_work->launchers[kLauncherBreach].loader)) u->hitRecord.timer = 2;
    EvtWait(1);
  }
}

void LaunchersStop() {
  for (LauncherRecord& r : g_work->launchers) {
    if (EnemyBase* prop = Prop(&r)) g_EnemyPool.Release(prop);
    // Goes through the addresses of the two fields, so that the record's own pointers are cleared
    // after the kill. The launchers' main task isn't killed here, since it stops by itself on
    // kFlagCollapse.
    for (EventTaskSlot** task : {&r.loadTask, &r.throwTask})
      if (*task) EvtTaskKill(*task), *task = nullptr;
  }
}

// ---- The breach scene -----------------------------------------------------------------------------

void BreachWatch(uint32_t) {
  // Waits until the prop is gone or its flag 5 has cleared. The object swap that follows is the
  // same one R202Init makes on later entries.
  for (EnemyBase* prop; (prop = RoomUnit<EnemyBase>(g_work->breachProp)) && EmFlagTest(prop, 5);) EvtWait(1);
  RoomSetObjsShow({44, 110}, false);
  RoomSetObjsShow({109, 112}, true);
  RoomEffect(nullptr, 1, 6, 0, 0);
  RoomSound(11);
  EvtTaskEnd();
}

// The breach watch on the prop launcher 2 holds now: the one the scene throws.
void BreachStart(uint8_t attributes) {
  LauncherRecord* r = &g_work->launchers[kLauncherBreach];
  ActorSetStatus(&g_work->commander, 1);
  SetState(r, LAUNCH_ORDER);
  // Taken before the throw, because the launcher's own reference will name the next prop as soon
  // as it reloads.
  RoomUnitSet(&g_work->breachProp, Prop(r));
  RoomStart(BreachWatch, 0, attributes);
}

void LaunchersPauseRun(uint8_t on) {
  if (EventTaskSlot* slot = g_work->launchersTask) Task::SetSystemPauseRun(slot->control, on);
}

void Area5SceneEnd(uint32_t) {
  LauncherRecord* r = &g_work->launchers[kLauncherBreach];
  // After a skip before the throw was ordered, the breach is started here, so the wall still
  // opens. If the scene had already ordered it, the flag prevents a second throw.
  if (!FlagArrayTest(kGlobalBreachWatch)) BreachStart(ROOM_TASK_GAME_PAUSE);
  ActorSetPauseRun(&g_work->commander, 0);
  ActorSetPauseRun(&r->loader, 0);
  RoomPauseRun(Prop(r), 0);
  LaunchersPauseRun(0);
  if (g_work->guardTask) {
    EvtTaskKill(g_work->guardTask);
    g_work->guardTask = nullptr;
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  // After a skip the order has only just been given, and the draw alone takes 30 frames. The fixed
  // target is kept for 60 more frames so that Release still finds it.
  EvtWait(60);
  r->fixedTarget = 0;
  EvtTaskEnd();
}

void Area5Scene(uint32_t) {
  LauncherRecord* r = &g_work->launchers[kLauncherBreach];
  RoomFlagOn(kFlagBreach);
  RoomSkipArm(Area5SceneEnd, -1);
  ActorBindEnemyEx(&g_work->commander, kEntryCommander, kSelector, 0);
  SceEventLock(1);
  RoomCamera(4);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  ActorSetPauseRun(&g_work->commander, 1);
  ActorSetPauseRun(&r->loader, 1);
  RoomPauseRun(Prop(r), 1);
  LaunchersPauseRun(1);
  r->targetPoint = Vec4{21929.0f, 5598.0f, -37644.0f, 1.0f};
  // Makes Release ignore the target areas, so that this throw goes to the breach wherever the
  // player stands.
  r->fixedTarget = 1;
  r->selected = 1;
  RoomGlobalOn(kGlobalFire);
  if (EnemyBase* prop = Prop(r)) {  // effect 1 in the prop's own group, tagged with it
    const EmCarriedProp* carried = EmCarriedPropOf(prop);
    RoomEffect(prop, 1, 0, 1, carried ? carried->effectGroup : 0, prop);
  }
  EvtWait(60);
  // Set just before the call with no wait between, so a skip can't start the breach twice.
  RoomGlobalOn(kGlobalBreachWatch);
  BreachStart(ROOM_TASK_INHERIT);
  EvtWait(60);
  RoomSkipDisarm();
  Area5SceneEnd(0);
}

// ---- The fight's music ----------------------------------------------------------------------------

void FightMusic(uint32_t waitForFight) {
  // With 0 the task first waits for an enemy near the player, starts the music, and lasts through
  // the collapse. With 1 the music is already playing, and only the wait for the last enemies and
  // the stop remain.
  if (waitForFight == 0) {
    float distance = 0.0f;
    while (!ActorNearestToPlayer(&distance)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, 3, 1);
    while (!RoomFlagIs(kFlagCollapse)) EvtWait(1);
  }
  while (SceCountEnemies(0x10, 0x20)) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

// ---- The jack -------------------------------------------------------------------------------------

void Area4Collapse(uint32_t);
void Area2Jack(uint32_t);

float ObjY(int n) { return RoomSetObjY(n); }
// The offset is measured from the top: 0 is fully raised and -7539 is the start. Without the
// collision block the call does nothing.
void LiftTo(float offset) {
  if (g_work->liftCollision) {
    const Vec4 at{0.0f, offset, 0.0f, 1.0f}, still{};
    HitObjSetMatrix(g_work->liftCollision, &at, &still);
  }
}

// Both motions at a speed level's key table, at the same share of the new table as of the old.
void JackSpeed(ModelObject* jack, int from, int to) {
  ModelObject* player = g_PlayerUnit;
  const MotFrameTable* oldTable = g_work->playerKeysBound[from] ? &g_work->playerKeys[from] : nullptr;
  const MotFrameTable* newTable = g_work->playerKeysBound[to] ? &g_work->playerKeys[to] : nullptr;
  if (!newTable || !g_work->jackKeysBound[to]) return;  // an absent speed block leaves the motions
  const int frame = RoomMotionFrame(player) > 0 ? RoomMotionFrame(player) : 0;
  // An absent or empty old table counts as length 1, so the retiming never gets a zero length.
  // With frame 40 of 100 and a new table of 60, the motion goes on at about frame 24.
  const int oldCount = oldTable && oldTable->count ? oldTable->count : 1;
  const int next = St2RetimeFrame(frame, oldCount, newTable->count);
  RoomTrace("JackSpeed %d frame %d of %d to %d of %d", to, frame, oldCount, next, newTable->count);
  if (player && g_work->playerJack.base) ModelMotSet(player, &g_work->playerJack, 0, next, 5, newTable);
  if (jack && g_work->jackMotion.base) ModelMotSet(jack, &g_work->jackMotion, 0, next, 5, &g_work->jackKeys[to]);
}

void JackLoop(ModelObject* jack) {
  St2Rhythm pump;
  const float base52 = g_work->base52Y;
  for (;;) {
    const bool inEvent = (ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) != 0;
    // Three ways out before the top: the player is no longer in the event, the cancel button is
    // pressed, or the status flag is set. The lift keeps the height it has reached.
    if (!inEvent || (g_PadWork.TRG & kPadLeave) || StatFlagTest(kStatJackOff)) break;
    St2RhythmCount(&pump, kSt2MashLaw);
    const int level = St2RhythmLevel(pump, kSt2MashLaw);
    // The motions are set again only when the level changes. Doing it in each frame would keep
    // restarting their blend.
    if (level != pump.level) {
      JackSpeed(jack, pump.level, level);
      pump.level = level;
    }
    ModelObject* player = g_PlayerUnit;
    // The sounds are tied to frames of the pumping motion and not to a clock, so they stay with
    // the strokes at each speed.
    if (player && (MotCheckFrame(&player->motion, 0) || MotCheckFrame(&player->motion, 50) ||
                   MotCheckFrame(&player->motion, 100))) {
      RoomSound(53);
      RoomSound(7);
    }
    // Level 0 gives 3 a frame and level 7 gives 24, so the lift creeps upwards even without any
    // presses.
    const float step = static_cast<float>(pump.level + 1) * 3.0f;
    for (int n : {kObjLift52, kObjLift51, kObjLift104}) RoomSetObjSetY(n, ObjY(n) + step);
    // The collision follows object 52, whose height stands for the whole lift. The other two get
    // the same step and so keep their distance from it.
    LiftTo(ObjY(kObjLift52) - base52);
    const bool top = ObjY(kObjLift52) > base52;
    if (top) {
      // The last step usually overshoots, so all three are put back to their exact tops. Area2Jack
      // relies on this when it compares the height for equality.
      RoomSetObjSetY(kObjLift52, base52);
      RoomSetObjSetY(kObjLift51, g_work->base51Y);
      RoomSetObjSetY(kObjLift104, g_work->base104Y);
      LiftTo(0.0f);
    } else if (g_PadWork.TRG & ROOM_PAD_ACTION) {
      St2RhythmPress(&pump, kSt2MashLaw);
    }
    RoomTrace("JackPump counter %d power %d level %d step %.0f", pump.gap, pump.power, pump.level, step);
    if (top) break;
    ActionPromptAdd(g_ActionPrompts, 42, 5, nullptr, nullptr, 2, 2, 0, 0);
    EvtWait(1);
  }
}

void Area2Jack(uint32_t) {
  // Off while the jack is in use, so it can't be started twice. It comes on again only if the
  // player leaves before the top.
  AreaEnable(2, 0);
  ModelObject* jack = RoomUnit<ModelObject>(g_work->jackModel);
  ModelObject* player = g_PlayerUnit;
  SceUnitEventBegin(player);
  ROOM_CALL(PlShowWeapon, 1, 0);
  SceUnitEventBegin(jack);
  if (player && g_work->playerJack.base && g_work->playerKeysBound[0])
    ModelMotSet(player, &g_work->playerJack, 3, 0, 5, &g_work->playerKeys[0]);
  if (jack && g_work->jackMotion.base && g_work->jackKeysBound[0])
    ModelMotSet(jack, &g_work->jackMotion, 3, 0, 5, &g_work->jackKeys[0]);
  RoomCamera(3);
  if (player && jack) {
    const Vec4 local{516.5f, 0.0f, -500.0f, 1.0f};
    Vec4 at{};
    // The standing point is given in the jack's own space and turned into a world point, so it
    // follows the jack's placing. The player keeps her height, which avoids a jump if the floor
    // differs.
    MtxApplyPoint(&jack->world, &local, &at);
    at.y = player->position.y, at.w = 1.0f;
    const Vec4 turn{0.0f, jack->rotation.y - 90.0f * kDegree, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  JackLoop(jack);
  if (jack) jack->motion.playFlags |= MOT_PLAY_FROZEN;
  ROOM_CALL(PlShowWeapon, 0, 0);
  SceUnitEventEnd(player, 2);
  SceUnitEventEnd(jack, 0);
  if (StatFlagTest(kStatJackOff)) return EvtTaskEnd();
  AreaEnable(21, 0);
  // Exact equality works here because JackLoop copies the stored base into the object at the top.
  // Any earlier exit leaves the height below it.
  if (ObjY(kObjLift52) == g_work->base52Y) {
    RoomEffect(nullptr, 1, 3, 0, 0);
    RoomFlagOn(kFlagJackDone);
    RoomSound(8);
    EvtWait(30);
    RoomAreaSet(4, Area4Collapse);
  } else {
    // Armed again for another try, which goes on from the present height within this stay. A new
    // entry starts from the bottom, as R202Init lowers the lift while kFlagJackDone is clear.
    RoomAreaSet(2, Area2Jack, ROOM_TASK_GAME_PAUSE);
    AreaEnable(2, 1);
  }
  CamReturnToArea(0);
  EvtTaskEnd();
}

// ---- The collapse ---------------------------------------------------------------------------------

void Area4Collapse(uint32_t) {
  SceEventLock(0);
  // Set before the launchers are stopped. LaunchersRun, the patrols and the waiting form of
  // FightMusic watch this flag and end by themselves.
  RoomFlagOn(kFlagCollapse);
  RoomDoorUnlockOn(kLockCollapse);
  LaunchersStop();
  RoomPauseRun(g_PlayerUnit, 1);
  ModelObject* partner = g_PartnerUnit;
  if (partner) {
    // An absent partner is not animated, and her whereabouts are noted for later. The tests
    // exclude each other: a route over 10000 wins even if area 25 is touched.
    if (ScePlayerPortGet().PartnerGetStateBits() & kPartnerOutOfScene) {
      RoomGlobalOn(kGlobalPartnerOut);
      if (g_PlayerUnit && RouteDistance(&g_PlayerUnit->position, &partner->position) > 10000.0f)
        RoomGlobalOn(kGlobalPartnerFar);
      else if (AreaIsTouched(25))
        RoomGlobalOn(kGlobalPartnerArea25);
      else
        RoomGlobalOn(kGlobalPartnerElsewhere);
    } else {
      partner->SetPauseRun(1);
      SceUnitEventEnd(partner, 0);
    }
  }
  RoomCamera(5);
  EvtWait(20);
  AreaEnable(17, 0);
  RoomEffect(nullptr, 1, 4, 1, 0);
  RoomSound(9);
  RoomEffect(nullptr, 1, 5, 1, 0);
  EvtWait(35);
  RoomSound(10);
  RoomSetObjShow(kObjYard, false);
  EvtWait(10);
  // A partner who is present gets 1 hp and a shot starting and ending 100 from her in z when area
  // 16 is touched, so that the collapse can kill her.
  if (!FlagArrayTest(kGlobalPartnerOut) && AreaIsTouched(16) && (partner = g_PartnerUnit)) {
    if (auto* p = dynamic_cast<EnemyBase*>(partner)) p->hp = 1;
    const Vec4 at{partner->position.x, partner->position.y, partner->position.z - 100.0f, 1.0f};
    ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &at, &at, 18, 3, 5000.0f);
    EvtWait(10);
    // The pointer is read again after the wait. A partner who has gone gives null from the cast
    // and ends the script just as a dead one does.
    const auto* p = dynamic_cast<const EnemyBase*>(g_PartnerUnit);
    if (!p || p->hp <= 0) return EvtTaskEnd();  // the game over takes the scene from here
  }
  EvtWait(60);
  RoomSetObjShow(kObjYardAfter, true);
  EvtWait(60);
  SceRemoveEnemies(0x10, 0x20);
  if (ModuleSlot* slot = ReadModuleFind(kModule17)) {
    // The effect data is released before the module is freed, so that no effect is left using it.
    SceEffectPortGet().EffDataRelease(kBankModule17, 0);
    ReadModuleFree(slot);
  }
  // The absent partner's unit is released here and a new one is made further down. The two frames
  // between let the release go through first.
  if (g_PartnerUnit && FlagArrayTest(kGlobalPartnerOut)) g_EnemyPool.Release(g_PartnerUnit);
  EvtWait(2);
  const EnemyBase* made = ActorFindEnemy(kEntryAfter, kSelector, 0, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", kEntryAfter, made ? "made" : "none");
  EmSetEntrySetFlag(kEntryAfter, 1);
  const bool partnerBack = FlagArrayTest(kGlobalPartnerOut) != 0;
  if (partnerBack && g_PlayerUnit) {
    const Vec4& at = g_PlayerUnit->position;
    const float point[4] = {at.x, at.y, at.z, 1.0f};
    // A provisional place: she appears at the player and is moved to her real one after the lock
    // is released.
    ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, g_PlayerUnit->rotation.y);
    ScePlayerPortGet().PartnerCommand(1, 0);
  }
  CamReturnToArea(0);
  AreaEnable(3, 0);
  AreaEnable(22, 1);
  RoomPauseRun(g_PlayerUnit, 0);
  RoomPauseRun(g_PartnerUnit, 0);
  SceEventUnlock(0);
  if (g_PartnerUnit && partnerBack) {
    // The starting value serves the case of kGlobalPartnerElsewhere. Far and area 25 replace it,
    // the latter with the player's own position.
    Vec4 at{3215.0f, 9032.0f, -27553.0f, 1.0f};
    if (FlagArrayTest(kGlobalPartnerFar))
      at = Vec4{-6366.0f, 6600.0f, -39153.0f, 1.0f};
    else if (FlagArrayTest(kGlobalPartnerArea25) && g_PlayerUnit)
      at = g_PlayerUnit->position;
    ModelSetPos(g_PartnerUnit, &at);
    ScePlayerPortGet().PartnerCommand(1, 0);
  }
  EvtWait(30);
  RoomStart(FightMusic, 1);
  EvtTaskEnd();
}

// ---- Patrols, the wake, the intro and the panels -----------------------------------------------------

void PatrolSend(PatrolRecord* p) {
  // Flips before sending, so a starting index of 1 sends the walker to point 0 first.
  p->index = p->index == 0 ? 1 : 0;
  ActorCallOp16(&p->walker, &p->points[p->index], 6);
}

void Patrol(uint32_t which) {
  PatrolRecord* p = which ? &g_work->patrol50 : &g_work->patrol44;
  PatrolSend(p);
  for (;;) {
    if (RoomFlagIs(kFlagCollapse)) break;
    // A walker that isn't live gets no orders, but the task keeps waiting. It ends with the
    // collapse or when ActorTestOp gives 1 for a live walker.
    if (ActorIsLive(&p->walker)) {
      if (ActorTestOp(&p->walker) == 1) break;
      if (ActorGetAction(&p->walker) == 0) PatrolSend(p);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void PatrolSetup() {
  struct Row {
    PatrolRecord* record;
    int entry, index;
    Vec4 a, b;
  };
  const Row rows[2] = {
      {&g_work->patrol44, 44, 1, {13401.0f, 3200.0f, -22270.0f, 0.0f}, {6305.0f, 3200.0f, -22288.0f, 0.0f}},
      {&g_work->patrol50, 50, 0, {6564.0f, 3200.0f, -23599.0f, 0.0f}, {13910.0f, 3200.0f, -23208.0f, 0.0f}},
  };
  for (uint32_t k = 0; k < 2; ++k) {
    PatrolRecord* p = rows[k].record;
    ActorBindEnemy(&p->walker, rows[k].entry, kSelector, 0, 1, 1);
    p->points[0] = rows[k].a, p->points[1] = rows[k].b;
    p->index = rows[k].index;
    if (ActorIsLive(&p->walker)) RoomStart(Patrol, k);
  }
}

void Area23Wake(uint32_t) {
  RoomFlagOn(kFlagWoken);
  for (int entry : {73, 74}) {
    ActorHandle h;
    ActorBindEnemy(&h, entry, kSelector, 0, 1, 1);
    ActorEngage(&h);
  }
  EvtTaskEnd();
}

void Area24IntroEnd(uint32_t) {
  BgmControl(g_work->bgmChannel, BGM_FADE, 200, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area24Intro(uint32_t) {
  RoomFlagOn(kFlagIntro);
  RoomSkipArm(Area24IntroEnd, -1);
  // The channel is kept in g_work because Area24IntroEnd has to fade the same music, also after a
  // skip.
  g_work->bgmChannel = ROOM_CALL(BgmPlay, 0, 24, BGM_RESUME, 0, 0);
  SceEventLock(1);
  ROOM_CALL(EffKillAll);
  RoomCamera(8);
  RoomCameraWait();
  RoomSkipDisarm();
  Area24IntroEnd(0);
}

void FlapSwing(uint32_t which, bool atOnce) {
  if (which > 1) return;
  const int object = which == 0 ? 122 : 124;
  const Vec4 turn = which == 0 ? Vec4{-1.7f, 0.0f, 0.0f, 0.0f} : Vec4{0.0f, 0.0f, 1.7f, 0.0f};
  ModelPart* part = RoomSetObjPart(object);
  if (!part) return RoomFault("no set object %d", object);
  if (atOnce) {
    part->rotation = turn;
    return;
  }
  RoomSound(91);
  for (int i = 0; i < 30; ++i) {
    // Looked up again after each wait, so the swing stops if the set object has gone.
    if (!(part = RoomSetObjPart(object))) return;
    // Adds a thirtieth of the turn in each of 30 frames, about 0.057 for 1.7. This reaches the
    // pose of the at-once form only if the part starts unturned.
    part->rotation.x += turn.x / 30.0f;
    part->rotation.y += turn.y / 30.0f;
    part->rotation.z += turn.z / 30.0f;
    part->rotation.w = 1.0f;
    EvtWait(1);
  }
}
void FlapUse(uint32_t which) { FlapSwing(which, false); }
void FlapDone(uint32_t which) {
  FlapSwing(which, true);
  EvtTaskEnd();
}

// ---- The set-up's steps -------------------------------------------------------------------------------

// The jack's motions and key tables, the player's and the jack model's; each bound or left out.
void JackMotionsBind() {
  uint32_t length = 0;
  RoomMotionBind(&g_work->playerJack, kBlockPlayerJack);
  RoomMotionBind(&g_work->jackMotion, kBlockJackMotion);
  for (int k = 0; k < kJackSpeeds; ++k) {
    // Level k uses blocks 30 + k and 41 + k, so 30 to 37 are the player's and 41 to 48 the jack's.
    // A table that fails is marked unbound, and JackSpeed then leaves the motions unchanged.
    for (auto [table, bound, block] : {std::tuple{&g_work->playerKeys[k], &g_work->playerKeysBound[k], kBlockPlayerKeys + k},
                                       std::tuple{&g_work->jackKeys[k], &g_work->jackKeysBound[k], kBlockJackKeys + k}}) {
      const uint8_t* bytes = RoomDataBlock(block, &length);
      *bound = bytes && MotFrameTableBind(table, bytes, length, "r202") == 1;
      if (!*bound) RoomFault("key table block %d", block);
    }
  }
  RoomMotionBind(&g_work->loaderMotion, kBlockLoaderMotion);
}

void JackSetup() {
  const Vec4 at{19974.0f, 11555.0f, -21476.0f, 1.0f}, still{};
  ModelObject* jack = RoomSetObjFromBlocks(kBlockJackModel, kBlockJackTexture, at, still, "XFile\\Obj\\obm\\obm3200.pmd");
  RoomUnitSet(&g_work->jackModel, jack);
  JackMotionsBind();
}

void LiftSetup() {
  for (int n : {kObjLift51, kObjLift52, kObjLift104})
    if (!RoomSetObjMoved(n)) RoomFault("no set object %d", n);
  uint32_t length = 0;
  const uint8_t* wall = RoomDataBlock(kBlockLiftWall, &length);
  // Made before R202Init lowers the lift, since LiftTo needs the collision object to move it down
  // too.
  g_work->liftCollision = wall ? ROOM_CALL(HitObjCreate, &HitSysEat, wall, length, nullptr, nullptr, kMeshEntry) : nullptr;
  if (!g_work->liftCollision) RoomFault("collision block %d", kBlockLiftWall);
}

void KilledEntries() {
  if (!EmSetIsKilled(kEntryAfter, 2) && !EmSetIsKilled(kEntryAfter, 3) && !EmSetIsKilled(30, 4)) return;
  const int list = g_SystemWork->game.enemySetList;
  // The kill may have been booked under another list than the current one. Entry 48 killed in list
  // 2, for example, clears entry 30's flag when list 4 is in use.
  if (list == 2 || list == 3) EmSetEntrySetFlag(kEntryAfter, 0);
  else if (list == 4) EmSetEntrySetFlag(30, 0);
}

void PusherCreate() {
  auto* pusher = static_cast<ModelObject*>(g_ObjPool.Create(2));
  if (!pusher) return RoomFault("no room object for the pusher");
  const Vec4 at{20221.0f, 0.0f, -26500.0f, 1.0f};
  ModelSetPos(pusher, &at);
  HitBodyInit(&pusher->body, 0.0f, 0.0f, 0.0f, 0.0f, 3000.0f, 3000, 50000.0f, 0, HIT_BODY_RANK3, 0);
  RoomUnitSet(&g_work->pusher, pusher);
}

}  // namespace

void R202Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (RoomFlagIs(kFlagCollapse)) {
    RoomSetObjsShow({44, 110}, false);
    RoomSetObjsShow({109, 112}, true);
  } else {
    LaunchersSetup();
    if (!RoomFlagIs(kFlagBreach)) {
      RoomAreaSet(5, Area5Scene);
      RoomSetObjsShow({44, 110}, true);
      RoomSetObjsShow({109, 112}, false);
    } else {
      RoomSetObjsShow({44, 110}, false);
      RoomSetObjsShow({109, 112}, true);
      RoomStart(FightMusic, 0);
      // The breach has been seen, so the scene that normally sets this won't run again. Without it
      // the launchers would stay loaded and never fire; the commander is bound here for the same
      // reason.
      FlagArraySet(kGlobalFire);
      ActorBindEnemyEx(&g_work->commander, kEntryCommander, kSelector, 0);
      ActorSetStatus(&g_work->commander, 1);
    }
  }
  JackSetup();
  LiftSetup();
  if (!RoomFlagIs(kFlagJackDone)) {
    // The tops must be read before the next lines lower the objects, or the jack would have
    // nowhere to climb to.
    g_work->base51Y = ObjY(kObjLift51);
    g_work->base52Y = ObjY(kObjLift52);
    g_work->base104Y = ObjY(kObjLift104);
    for (int n : {kObjLift51, kObjLift52, kObjLift104}) RoomSetObjSetY(n, ObjY(n) - kLiftDrop);
    LiftTo(-kLiftDrop);
    RoomAreaSet(2, Area2Jack, ROOM_TASK_GAME_PAUSE);
    AreaEnable(21, 1);
    AreaEnable(22, 0);
    // The patrols walk in both cases before the collapse, whether or not the lift has already been
    // raised.
    PatrolSetup();
  } else if (!RoomFlagIs(kFlagCollapse)) {
    RoomAreaSet(4, Area4Collapse);
    RoomSetObjShow(kObjYard, true);
    RoomSetObjShow(kObjYardAfter, false);
    RoomAreasEnable({21, 22}, 0);
    PatrolSetup();
  } else {
    AreaEnable(3, 0);
    RoomSetObjShow(kObjYard, false);
    RoomSetObjShow(kObjYardAfter, true);
    RoomAreasEnable({17, 21}, 0);
    AreaEnable(22, 1);
    KilledEntries();
  }
  PusherCreate();
  // The last argument but one is the index handed to the callbacks: 0 swings object 122 and 1
  // swings object 124.
  SceAreaOneShot(19, 129, kFlagFlapA, 6, FlapUse, FlapDone, 0, 0);
  SceAreaOneShot(20, 131, kFlagFlapB, 7, FlapUse, FlapDone, 1, 0);
  if (!RoomFlagIs(kFlagWoken)) RoomAreaSet(23, Area23Wake);
  if (!RoomFlagIs(kFlagIntro)) RoomAreaSet(24, Area24Intro);
}

void R202Frame() {}
