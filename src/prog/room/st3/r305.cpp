// Room 0x305, the trap: a drop gate (set object 2) that rises 2700 and falls back under gravity. While
// the trap runs (area 3) the gate drops when an enemy of the trap reaches its trigger or the player
// steps under it (area 2), and rises again once it has rested and the player has stepped out, the live
// trap enemies put back where they started. A pair opens the fight, a wave of three follows with the
// pair dead and the gate down, and with those dead the trap ends and the gate stays up. Door area 1
// marks the room so that later visits bring entries 71 and 72 instead.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

// Three parties share the gate record in the work block. The Trap and SecondWave tasks only ask
// for or read a gate position; GateRaise and GateDrop turn a request into a state, and R305Frame
// carries it out one step a frame. SecondWave tells Trap to finish through the trap-over flag, and
// Trap then removes the extra wall. GateInit has to run before all of this, because the other gate
// functions do nothing useful until it has set `ready`.
enum : uint32_t { kFlagDoor1 = 0, kFlagTrapOver = 1, kFlagDoor6 = 2, kFlagDoor7 = 3, kFlagDoor8 = 4 };
enum : int { kObjGate = 2, kSet = 6, kTrapCount = 5 };
enum : int { kBlockMain = 1, kBlockWall = 14, kEntryGate = 1, kEntryTrapWall = 2 };
// Gate states and positions.
enum : uint8_t { kGateIdle = 0, kGateRising = 1, kGateFalling = 2 };
// Position is what the tasks look at, state is the motion under way. Position stays at moving
// through the shake and the rest, and changes to up or down only when they are over.
enum : int32_t { kGateDown = 0, kGateUp = 1, kGateMoving = 4 };
constexpr float kGateHeight = 2700.0f, kRiseStep = 200.0f, kFallStep = 40.0f, kShake = 20.0f;
constexpr int kShakeFrames = 5, kRestFrames = 30, kDropDelay = 40, kDropDelayUnder = 30, kCoolDown = 180;

struct R305Gate {
  uint8_t state;
  uint8_t step;
  RoomUnitRef object;
  Vec4 basePos;
  float height;
  float fallSpeed;
  uint8_t ready;
  HitObject* hitMain;
  HitObject* hitWall;
  int32_t position;
  int32_t timer;
  uint32_t sound;
};

// Slots 0 and 1 hold the opening pair, slots 2 to 4 the wave; the home arrays use the same index.
struct R305Work {
  ActorHandle trapEnemies[kTrapCount];
  Vec4 homePos[kTrapCount];
  Vec4 homeRot[kTrapCount];
  R305Gate gate;
  HitObject* trapWall;
};
R305Work* g_work = nullptr;

// ---- The gate ------------------------------------------------------------------------------------------

HitObject* CollisionFrom(HitSystem* system, int block, int entry) {
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(block, &length);
  // A missing block and a failed creation both end in a fault message and a null result, which
  // Collision skips.
  HitObject* o = bytes ? ROOM_CALL(HitObjCreate, system, bytes, length, nullptr, nullptr, static_cast<uint32_t>(entry)) : nullptr;
  if (!o) RoomFault("collision block %d entry %d", block, entry);
  return o;
}

// Both hit objects and area 4 change together, so the gate blocks in both collision systems or in
// neither.
void Collision(R305Gate& g, bool on) {
  for (HitObject* o : {g.hitMain, g.hitWall}) {
    if (!o) continue;
    if (on)
      o->state |= HIT_OBJ_ENABLED;
    else
      o->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
  }
  AreaEnable(4, on ? 1 : 0);
}

void GateSound(R305Gate& g, ModelObject* o, int n) {
  // The previous gate sound is stopped first, so the one stored handle is enough for the whole
  // movement.
  RoomSoundStop(&g.sound);
  const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
  g.sound = RoomSound(n, &at, o);
}

void GatePlace(ModelObject* o, float x, float y, float z) {
  const Vec4 at{x, y, z, 1.0f};
  ModelSetPos(o, &at);
}

void GateInit(R305Gate& g) {
  // Clearing the record also sets position to down and state to idle, which is how the gate
  // starts.
  g = R305Gate{};
  ModelObject* o = RoomSetObjMoved(kObjGate);
  if (!o) return RoomFault("no set object %d", kObjGate);
  RoomUnitSet(&g.object, o);
  // The height of the closed gate is taken from its placement, so this must be read before
  // anything moves it.
  g.basePos = o->position;
  g.height = kGateHeight;
  g.hitMain = CollisionFrom(&HitSysSat, kBlockMain, kEntryGate);
  g.hitWall = CollisionFrom(&HitSysEat, kBlockWall, kEntryGate);
  AreaEnable(4, 1);
  // Set last: without the set object the early return leaves it 0, and requests and frame steps
  // are ignored.
  g.ready = 1;
}

// The -1 equals none of the gate positions, so Trap neither watches for triggers nor raises the
// gate.
int GatePosition(const R305Gate& g) { return g.ready ? g.position : -1; }
// In spite of the name, down gives false; among the positions used here only up gives true.
bool AtAnEnd(int32_t position) { return position != kGateDown && position != kGateMoving; }

void GateRaise(R305Gate& g) {
  // A falling gate may be turned round; one already up or rising is left alone. The step goes back
  // to 0, and the rise continues from the object's present height.
  if (!g.ready || AtAnEnd(g.position) || g.state == kGateRising) return;
  RoomTrace("GateRaise");
  g.position = kGateMoving, g.state = kGateRising, g.step = 0;
}

void GateDrop(R305Gate& g) {
  if (!g.ready || g.position == kGateDown || (AtAnEnd(g.position) && g.position != kGateUp) || g.state == kGateFalling)
    return;
  RoomTrace("GateDrop");
  g.position = kGateMoving, g.state = kGateFalling, g.step = 0;
}

// Jumps straight to the end without movement or shake, for a visit after the trap is over.
void GateAtEnd(R305Gate& g, bool up) {
  if (!g.ready) return;
  ModelObject* o = RoomUnit<ModelObject>(g.object);
  if (o) GatePlace(o, g.basePos.x, g.basePos.y + (up ? g.height : 0.0f), g.basePos.z);
  g.position = up ? kGateUp : kGateDown;
  Collision(g, !up);
  g.state = kGateIdle, g.step = 0;
  RoomSoundStop(&g.sound);
}

// The shake about a point: 20 * (-1..1, 0..1, -1..1) off it.
void Shake(ModelObject* o, const Vec4& base, float top) {
  // The vertical offset is never negative, so the shake lifts the gate off its resting height but
  // does not push it below.
  GatePlace(o, base.x + kShake * MathRandSF(), top + kShake * MathRandF(), base.z + kShake * MathRandSF());
}

void GateRising(R305Gate& g, ModelObject* o) {
  const float top = g.basePos.y + g.height;
  if (g.step == 0) {
    GateSound(g, o, 3);
    g.step = 1;
  }
  // Step 0 runs on into this in the same frame. From the bottom, 13 frames reach 2600; the 14th
  // would give 2800 and is cut to 2700.
  if (g.step == 1) {
    float y = o->position.y + kRiseStep;
    if (y > top) {
      y = top;
      // Collision goes off only at the top, so the gate still blocks while it rises.
      Collision(g, false);
      g.step = 2;
      g.timer = kShakeFrames;
      GateSound(g, o, 4);
    }
    GatePlace(o, g.basePos.x, y, g.basePos.z);
    return;
  }
  Shake(o, g.basePos, top);
  // With the timer at 5, five frames show the shake; in the sixth the exact height replaces the
  // shaken one.
  if (g.timer != 0) {
    --g.timer;
    return;
  }
  GatePlace(o, g.basePos.x, top, g.basePos.z);
  g.position = kGateUp, g.state = kGateIdle;
}

void GateFalling(R305Gate& g, ModelObject* o) {
  if (g.step == 0) {
    // Collision is back on before the gate has come down at all, so nothing passes under it during
    // the fall.
    Collision(g, true);
    g.fallSpeed = -kFallStep;
    GateSound(g, o, 5);
    g.step = 1;
  }
  switch (g.step) {
    case 1: {
      float y = o->position.y + g.fallSpeed;
      // The fall grows by 40 a frame (40, 80, 120): after 11 frames it has covered 2640 of 2700,
      // and the 12th lands it on the base height.
      g.fallSpeed -= kFallStep;
      if (y < g.basePos.y) {
        y = g.basePos.y;
        g.step = 2;
        g.timer = kShakeFrames;
        GateSound(g, o, 6);
      }
      GatePlace(o, g.basePos.x, y, g.basePos.z);
      break;
    }
    case 2:
      Shake(o, g.basePos, g.basePos.y);
      if (g.timer != 0) {
        --g.timer;
        break;
      }
      GatePlace(o, g.basePos.x, g.basePos.y, g.basePos.z);
      // The rest delays the down position by another 30 frames, which keeps Trap from raising the
      // gate the moment it lands.
      g.timer = kRestFrames;
      g.step = 3;
      break;
    default:
      if (g.timer != 0) {
        --g.timer;
        break;
      }
      g.position = kGateDown, g.state = kGateIdle;
      break;
  }
}

void GateStep(R305Gate& g) {
  ModelObject* o = RoomUnit<ModelObject>(g.object);
  if (!o) return;
  if (g.state == kGateRising) GateRising(g, o);
  else if (g.state == kGateFalling) GateFalling(g, o);
}

// ---- The trap ------------------------------------------------------------------------------------------

void BindTrap(int slot, int entry) {
  R305Work& w = *g_work;
  if (!ActorBindEnemy(&w.trapEnemies[slot], entry, kSet, 0, 1, 0)) return;
  // The home position is read right after binding, before the enemy has had a chance to move.
  ActorGetPos(&w.trapEnemies[slot], &w.homePos[slot]);
  ActorGetRot(&w.trapEnemies[slot], &w.homeRot[slot]);
}

// An enemy of the trap at its trigger: the pair in the common family's action 106 (a unit of another
// family is not), the wave waiting.
bool Triggered(int slot) {
  const ActorHandle* h = &g_work->trapEnemies[slot];
  if (!ActorIsActive(h)) return false;
  if (slot < 2) return ActorIsCommonEnemy(h) && ActorIsInAction106(h) == 1;
  return ActorIsWaiting(h) == 1;
}

void SendHome() {
  R305Work& w = *g_work;
  for (int k = 0; k < kTrapCount; ++k) {
    if (!ActorIsActive(&w.trapEnemies[k])) continue;
    ActorSetPos(&w.trapEnemies[k], &w.homePos[k]);
    ActorSetRot(&w.trapEnemies[k], &w.homeRot[k]);
  }
}

// Three modes: watching for a trigger, counting down to the drop, and a quiet time after it. A
// drop caused by the player alone does not leave the watching mode, so the gate can rise again
// without the quiet time.
void Trap(uint32_t) {
  R305Gate& g = g_work->gate;
  enum { kWatch, kCountDown, kCool } mode = kWatch;
  int dropDelay = 0, coolDown = 0;
  GateRaise(g);
  for (;;) {
    if (mode == kCountDown) {
      if (dropDelay != 0) {
        --dropDelay;
      } else {
        GateDrop(g);
        mode = kCool;
        // The quiet time is 180 to 209 frames: a low byte of 200 leaves 20 after the remainder by
        // 30, which gives 200.
        coolDown = kCoolDown + static_cast<int>((MathRand() & 0xFFu) % 30);
        RoomTrace("Trap quiet %d", coolDown);
      }
    } else if (mode == kCool) {
      if (coolDown != 0)
        --coolDown;
      else
        mode = kWatch;
    } else {
      const int position = GatePosition(g);
      if (position == kGateUp) {
        // The loop does not stop at the first hit, so both enemies of the pair can get their new
        // status in the same frame.
        for (int k = 0; k < kTrapCount; ++k) {
          if (!Triggered(k)) continue;
          if (k < 2) ActorSetStatus(&g_work->trapEnemies[k], 1);
          dropDelay = kDropDelay;
        }
      } else if (position == kGateDown && !AreaIsTouched(2)) {
        // Positions are restored while the gate is still down, before it is raised.
        SendHome();
        GateRaise(g);
      }
      if (dropDelay != 0) mode = kCountDown;
    }
    // Checked in every mode. With no countdown the drop is asked for at once; a countdown above 30
    // is cut to 30, and a shorter one is kept, so stepping under never lengthens it.
    if (AreaIsTouched(2)) {
      if (dropDelay == 0)
        GateDrop(g);
      else if (dropDelay > kDropDelayUnder)
        dropDelay = kDropDelayUnder;
    }
    EvtWait(1);
    if (RoomFlagIs(kFlagTrapOver)) break;
  }
  // Does nothing if the gate is already up, and turns it round if it is falling.
  GateRaise(g);
  if (g_work->trapWall) HitObjDelete(&HitSysSat, g_work->trapWall);
  g_work->trapWall = nullptr;
  EvtTaskEnd();
}

// Both ends are included: 0 to 1 is the pair, 2 to 4 the wave.
bool AnyActive(int first, int last) {
  for (int k = first; k <= last; ++k)
    if (ActorIsActive(&g_work->trapEnemies[k])) return true;
  return false;
}

void SecondWave(uint32_t) {
  while (AnyActive(0, 1)) EvtWait(1);
  while (GatePosition(g_work->gate) != kGateDown) EvtWait(1);
  const int entries[3] = {43, 70, 199};
  // Bound only once the gate is down. With the pair gone, and apart from a drop already counting,
  // only the player stepping under the gate brings it there.
  for (int k = 0; k < 3; ++k) BindTrap(2 + k, entries[k]);
  RoomTrace("Second wave");
  while (AnyActive(2, 4)) EvtWait(1);
  RoomFlagOn(kFlagTrapOver);
  EvtTaskEnd();
}

// ---- The doors -----------------------------------------------------------------------------------------

void Door1Hook(uint32_t) { RoomFlagOn(kFlagDoor1); }

// The argument is the set object number given to SceAreaOneShot. Only 20 has a second leaf, 21;
// other numbers than these three do nothing.
void DoorAnimate(uint32_t a, int atOnce) {
  if (a == 20) SceDoorAnimate(0, atOnce, 2, 20, 21, -1);
  else if (a == 22) SceDoorAnimate(18, atOnce, 1, 22, -1, 133);
  else if (a == 23) SceDoorAnimate(15, atOnce, 1, 23, -1, 134);
}
void DoorOpen(uint32_t a) { DoorAnimate(a, 0); }
void DoorDone(uint32_t a) {
  DoorAnimate(a, 1);
  EvtTaskEnd();
}

}  // namespace

void R305Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R305Work& w = *g_work;
  // Comes first, because both GateAtEnd and the Trap task need a gate that is ready.
  GateInit(w.gate);
  if (RoomFlagIs(kFlagTrapOver))
    GateAtEnd(w.gate, true);
  else
    RoomAreaSet(3, Trap);
  if (RoomFlagIs(kFlagDoor1)) {
    for (int entry : {71, 72}) {
      const EnemyBase* made = ActorFindEnemy(entry, kSet, 0, 1, 0);
      RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
    }
  } else {
    w.trapWall = CollisionFrom(&HitSysSat, kBlockMain, kEntryTrapWall);
    BindTrap(0, 42);
    BindTrap(1, 44);
    const EnemyBase* made = ActorFindEnemy(188, kSet, 0, 1, 0);
    RoomTrace("ActorFindEnemy 188 %s", made ? "made" : "none");
    RoomStart(SecondWave);
  }
  AreaSetDoorHook(1, Door1Hook, 0);
  SceAreaOneShot(6, 129, kFlagDoor6, 1, DoorOpen, DoorDone, 20, 0);
  SceAreaOneShot(7, 133, kFlagDoor7, 2, DoorOpen, DoorDone, 22, 0);
  SceAreaOneShot(8, 134, kFlagDoor8, 3, DoorOpen, DoorDone, 23, 0);
}

void R305Frame() {
  // The gate moves here and not in Trap, so a rise requested as that task ends still runs to the
  // top.
  if (g_work && g_work->gate.ready) GateStep(g_work->gate);
}
