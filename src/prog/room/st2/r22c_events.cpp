// Room 0x22c's bonus events: hits on the panels' spots set off effects, sound gags, a 300-point bonus
// (only after the lights changed), the falling object that blasts the targets around it and the change
// of the lights, each once per course run and gated by a cooldown. The two panels slide open on the hard
// tables and while the bonus target, called up by a streak, stands.
#include "prog/room/st2/r22c_events.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

// g_r22c must be set before any function here runs, since each of them works on the object it
// points to.
R22cWork& W() { return *g_r22c; }

enum : int { kBank = 1 };
// One pass of the panel task moves a panel by this much, so opening fully takes 5000 / 100 = 50
// passes.
constexpr float kPanelSlide = 100.0f;
constexpr float kPanelOpen = 5000.0f;
constexpr Vec4 kBonusAt{1000.0f, 3000.0f, -25200.0f, 1.0f};
constexpr int kBonusPoints = 300;
enum : int { kBlastKind = 19 };
constexpr float kBlastReach = 6000.0f;
// The bonus target: rise, move to the other side at speed 30, drop.
constexpr int32_t kBonusSteps[] = {R22C_STEP_RISE, R22C_STEP_MOVE, -2200, 3500, -37500, 30, R22C_STEP_DROP};
constexpr Vec4 kBonusTargetAt{2200.0f, 3500.0f, -37500.0f, 1.0f};
// A lone stay is a complete step list, so a panel never gets a drop step.
constexpr int32_t kStaySteps[] = {R22C_STEP_STAY};
enum : int { kBonusLead = 30, kBonusTail = 15 };
// Panel kind k is made from set object k + 39 (51 to 54).
enum : int { kPanelScenery = 39 };

void Effect(int number) { St2EffectAt(nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, kBank, number, 0, R22C_EFFECT_GROUP); }

bool Running() { return W().state == R22C_RUN; }

// The timed events' shape: effect, opening sound, a wait while the course runs, closing sound.
void Timed(int effect, int open, int frames, int close) {
  Effect(effect);
  W().eventSound = RoomSound(open);
  // The course state is tested again before each frame, so the closing sound comes early if the
  // run ends during the wait.
  for (int f = 0; f < frames && Running(); ++f) EvtWait(1);
  W().eventSound = RoomSound(close);
  W().eventTask = nullptr;
  EvtTaskEnd();
}

void Event0Task(uint32_t) { Timed(3, 14, 480, 15); }
void Event2Task(uint32_t) { Timed(1, 16, 1200, 17); }
void Event5Task(uint32_t) {
  R22cPopupPoints(kBonusAt, kBonusPoints);
  // The points are added before the timed part, so they remain even if the run ends while the
  // effect plays.
  W().score += kBonusPoints;
  RoomTrace("Score %d %d", kBonusPoints, W().score);
  Timed(5, 18, 420, 19);
}

// The falling object: a jingle, then (only while the course still runs) a four-step fall and a blast.
void Event4Task(uint32_t) {
  R22cWork& w = W();
  Effect(4);
  w.eventSound = RoomSound(20);
  EvtWait(90);
  w.eventSound = RoomSound(21);
  EvtWait(30);
  w.eventSound = RoomSound(24);
  EvtWait(60);
  EvtWait(9);
  // Tested once, after 90 + 30 + 60 + 9 = 189 frames; from here the fall and the blast go through
  // without looking at the state again.
  if (Running()) {
    const Vec4 turn{0.0f, 0.0f, 0.0f, 0.0f};
    ModelObject* o = RoomSetObjFromBlocks(27, 28, {-3951.0f, 9000.0f, -25337.0f, 1.0f}, turn,
                                          "XFile\\Obj\\obm\\obm1800.pmd");
    if (o) {
      St2EffectAt(o, o->position, kBank, 6, 0, R22C_EFFECT_GROUP, o);
      for (const Vec4& at : {Vec4{-3951.0f, 3000.0f, -25337.0f, 1.0f}, Vec4{-2999.0f, 2000.0f, -22657.0f, 1.0f},
                             Vec4{-2055.0f, 1000.0f, -19877.0f, 1.0f}, Vec4{-1113.0f, 400.0f, -17100.0f, 1.0f}}) {
        // Waiting before each move gives the starting height of 9000 a frame of its own; the
        // object then passes 3000, 2000 and 1000 and ends at 400.
        EvtWait(1);
        o->position = at;
      }
      SceEffectPortGet().EffKill(0, R22C_EFFECT_GROUP, o);
      // A copy of the landing point, shared by the effect and the blast.
      const Vec4 at = o->position;
      St2EffectAt(nullptr, at, kBank, 7, 0, R22C_EFFECT_GROUP);
      CamShakeStart(0, 0, 5, 22.0f, 2);
      w.eventSound = RoomSound(22);
      // The same point is passed as both positions, with kBlastReach as the reach, so the shot is
      // centred on the landing point.
      ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &at, &at, kBlastKind, 0, kBlastReach);
      EvtWait(1);
      SceObjectPortGet().SetObjPoolRelease(o);
    }
  }
  w.eventTask = nullptr;
  EvtTaskEnd();
}

// The nonzero cooldown makes R22cRangeEvent turn away further events. Event 4 waits 194 frames at
// most, well within its 300.
void StartEvent(TaskEntry task, int cooldown) {
  W().eventTask = RoomStart(task);
  W().eventCooldown = cooldown;
}

// Looked up afresh on each pass and possibly null, so callers test the result before using it.
EnemyBase* Panel(int n) { return RoomUnit<EnemyBase>(W().panels[n]); }

void PanelSound(int n) { RoomSound(n, g_PlayerUnit ? &g_PlayerUnit->position : nullptr); }

}  // namespace

int R22cPanelKind(int course, int panel) {
  // Courses 3 and 4 use kinds 15 and 14, the others 13 and 12; adding kPanelScenery gives set
  // objects 54 and 53, or 52 and 51.
  const int k = course == 3 || course == 4 ? 14 : 12;
  return panel == 0 ? k + 1 : k;
}

void R22cRangeEvent(int event) {
  R22cWork& w = W();
  // A hit during the cooldown is dropped without setting its flag, so the same spot can still fire
  // later in the run.
  if (w.state != R22C_RUN || w.eventCooldown != 0) return;
  RoomTrace("RangeEvent %d", event);
  uint32_t& f = w.runFlags;
  switch (event) {
    case 0:
      if (f & R22C_RUN_EVENT0) return;
      f |= R22C_RUN_EVENT0;
      return StartEvent(Event0Task, 480);
    case 1:
      if (f & R22C_RUN_EVENT1) return;
      f |= R22C_RUN_EVENT1;
      // Has a cooldown but no task, as nothing has to follow the effect.
      Effect(2);
      w.eventCooldown = 1200;
      return;
    case 2:
      if (f & R22C_RUN_EVENT2) return;
      f |= R22C_RUN_EVENT2;
      return StartEvent(Event2Task, 1200);
    case 3:
      if (f & R22C_RUN_SOUND12) return;
      f |= R22C_RUN_SOUND12;
      RoomSound(12);
      return;
    case 4:
      if (f & R22C_RUN_EVENT4) return;
      f |= R22C_RUN_EVENT4;
      return StartEvent(Event4Task, 300);
    case 5:
      // The bonus comes before the sound: once the lights have changed, the first hit pays 300
      // points, and a later one can still play sound 13 if that has not been heard in this run.
      if ((f & R22C_RUN_LIGHTS) && !(f & R22C_RUN_BONUS300)) {
        f |= R22C_RUN_BONUS300;
        return StartEvent(Event5Task, 450);
      }
      if (f & R22C_RUN_SOUND13) return;
      f |= R22C_RUN_SOUND13;
      RoomSound(13);
      return;
    case 6:
      if (f & R22C_RUN_LIGHTS) return;
      f |= R22C_RUN_LIGHTS;
      R22cSetObjColour(42, 175, 185, 195);
      R22cSetObjColour(43, 185, 205, 225);
      SceEffectPortGet().LightGroupDisable(1);
      SceEffectPortGet().LightGroupEnable(2);
      return;
    default:
      return;
  }
}

void R22cPanelsTask(uint32_t) {
  R22cWork& w = W();
  // Hides the scenery of both panel pairs, whichever pair this course uses.
  RoomSetObjsShow({5, 6, 51, 52, 53, 54}, false);
  for (int n = 0; n < 2; ++n) {
    const int kind = R22cPanelKind(w.course, n);
    if (!SetObjGet(kind + kPanelScenery)) {  // the panel is built from its scenery object
      RoomFault("no set object %d for panel kind %d", kind + kPanelScenery, kind);
      continue;
    }
    EnemyBase* p = R22cSpawnTarget(kind, {0.0f, 0.0f, 0.0f, 1.0f}, kStaySteps, 1);
    RoomUnitSet(&w.panels[n], p);
  }
  // Follows panel 0 alone, so the pair makes one start sound and one stop sound. Reversing halfway
  // keeps it true and plays no second start sound.
  bool moving = false;
  for (;;) {
    EnemyBase *a = Panel(0), *b = Panel(1);
    // The flag is a request for a single pass and is cleared as it is read. Whoever wants the
    // panels open must raise it again every frame; without it they slide shut.
    if (FlagArrayTest(R22C_GLOBAL_PANELS_OPEN)) {
      RoomGlobalOff(R22C_GLOBAL_PANELS_OPEN);
      if (a && a->position.x < kPanelOpen) {
        a->position.x += kPanelSlide;
        if (!moving) PanelSound(3), moving = true;
      } else if (moving) {
        // Reached on the pass after the last slide: 50 passes bring x to 5000, and the 51st plays
        // the stop sound and pins the position.
        PanelSound(4);
        if (a) a->position.x = kPanelOpen;
        moving = false;
      }
      if (b && b->position.x > -kPanelOpen) b->position.x -= kPanelSlide;
    } else {
      if (a && a->position.x > 0.0f) {
        a->position.x -= kPanelSlide;
        if (!moving) PanelSound(3), moving = true;
      } else if (moving) {
        PanelSound(4);
        if (a) a->position.x = 0.0f;
        moving = false;
      }
      if (b && b->position.x < 0.0f) b->position.x += kPanelSlide;
      else if (b) b->position.x = 0.0f;
    }
    // Updated after the slide, so each panel works with its new x in the same pass.
    if (a) a->Update();
    if (b) b->Update();
    EvtWait(1);
  }
}

void R22cBonusTargetTask(uint32_t) {
  R22cWork& w = W();
  RoomGlobalOn(R22C_GLOBAL_BONUS_TARGET);
  // Gives the panels a head start of 30 requests, about 3000 of their 5000 units, before the
  // target appears.
  for (int f = 0; f < kBonusLead; ++f) {
    RoomGlobalOn(R22C_GLOBAL_PANELS_OPEN);
    EvtWait(1);
  }
  EnemyBase* t = R22cSpawnTarget(R22C_KIND_BONUS, kBonusTargetAt, kBonusSteps, std::size(kBonusSteps));
  RoomUnitSet(&w.bonusTarget, t);
  // The target's sound plays while it stands.
  if (t) w.bonusSound = RoomSound(6, &t->position, t);
  for (;;) {
    // The reference is resolved every frame because the target can go away between waits. A
    // different variant or no hit points left also ends the watch.
    auto* live = RoomUnit<EnemyBase>(w.bonusTarget);
    if (!live || live->variant != R22C_KIND_BONUS || live->hp <= 0) break;
    RoomGlobalOn(R22C_GLOBAL_PANELS_OPEN);
    EvtWait(1);
  }
  RoomSoundStop(&w.bonusSound);
  // Holds the panels open for 15 more frames after the target is gone; when the requests stop, the
  // panel task closes them.
  for (int f = 0; f < kBonusTail; ++f) {
    RoomGlobalOn(R22C_GLOBAL_PANELS_OPEN);
    EvtWait(1);
  }
  RoomGlobalOff(R22C_GLOBAL_BONUS_TARGET);
  EvtTaskEnd();
}
