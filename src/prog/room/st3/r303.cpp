// Room 0x303, a waterside room: crossing area 3 topples set object 11 into the water on top of entry
// 36, area 6 starts music 52, and three one-shots swing set object 23 up and open the doors of set
// objects 25 and 27.
#include "prog/effect/area/eff_water.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"

namespace {

// Nothing here moves from the frame hook; the work is done by tasks that yield with EvtWait.
// R303Init reads the room flags and either hooks a handler to an area or puts the finished state
// in place directly. Handlers set their flag before doing anything else, so leaving halfway still
// counts as done. The swing and the two doors are handed over as an opening handler and a done
// handler, and of those only the done one ends its task.
enum : uint32_t { kFlagToppled = 0, kFlagSwing = 2, kFlagMusic = 3, kFlagDoor7 = 4, kFlagDoor8 = 5 };
enum : uint32_t { kProgressRoom = 74 };
enum : int { kObjTopple = 11, kObjSwing = 23, kEntryUnder = 36, kToppleDeadFrom = 61 };
// The placement flag the room's script sets on the enemy under the object (its fall is scripted).
enum : uint32_t { kPlaceFlagScripted = 0x1 };
constexpr float kSwingTop = 2.83f, kSwingStep = 0.09f;
constexpr Vec4 kRestAt{-15576.0f, 156.0f, 12168.0f, 1.0f}, kRestTurn{-0.0644f, 0.1753f, 1.57095f, 0.0f};

struct R303Work {
  uint8_t unused;
};
R303Work* g_work = nullptr;

// ---- The swing and the doors ---------------------------------------------------------------------------

void SwingTo(ModelObject* o, float yaw) {
  // The whole rotation is copied first so that x and z keep their values and only y changes.
  Vec4 turn = o->rotation;
  turn.y = yaw;
  ModelSetRot(o, &turn);
}

// Set object 23 swung up by 0.09 a frame (with its sound) until it passes 2.83, then set to 2.83; at
// once when `atOnce` is 1.
void Swing(int atOnce) {
  ModelObject* o = RoomSetObjMoved(kObjSwing);
  if (!o) return RoomFault("no set object %d", kObjSwing);
  if (atOnce != 1) {
    const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
    RoomSound(28, &at);
    // The test comes before the step, so the last step overshoots: from a yaw of 0, 32 steps give
    // 2.88, and the call after the loop brings it back to 2.83.
    while (o->rotation.y <= kSwingTop) {
      SwingTo(o, o->rotation.y + kSwingStep);
      RoomTrace("Swing %.2f", o->rotation.y);
      EvtWait(1);
      // Looked up again after the wait, since the object may be gone by the next frame; the old
      // pointer must not be used past EvtWait.
      if (!(o = RoomSetObjMoved(kObjSwing))) return;
    }
  }
  SwingTo(o, kSwingTop);
}
void SwingOpen(uint32_t) { Swing(0); }
void SwingDone(uint32_t) {
  Swing(1);
  EvtTaskEnd();
}

void Door7Open(uint32_t a) { SceDoorAnimate(7, 0, 24, static_cast<int>(a), -1, -1); }
void Door7Done(uint32_t a) {
  SceDoorAnimate(7, 1, -1, static_cast<int>(a), -1, -1);
  EvtTaskEnd();
}
void Door8Open(uint32_t a) { SceDoorAnimate(8, 0, 4, static_cast<int>(a), -1, -1); }
void Door8Done(uint32_t a) {
  SceDoorAnimate(8, 1, -1, static_cast<int>(a), -1, -1);
  EvtTaskEnd();
}

// ---- The music and the topple --------------------------------------------------------------------------

void Music(uint32_t) {
  RoomFlagOn(kFlagMusic);
  ROOM_CALL(BgmPlay, 0, 52, BGM_RESUME, 0, 0);
  EvtTaskEnd();
}

// Covers a share of what is left, so repeated calls slow down near the target: 100 towards 0 at
// 0.4 gives 60, then 36.
float Toward(float from, float to, float share) { return from + (to - from) * share; }

void Topple(uint32_t) {
  RoomFlagOn(kFlagToppled);
  ModelObject* o = SetObjGet(kObjTopple);
  if (o) o->variant = 0;
  ActorHandle under;
  EnemyBase* enemy = ActorFindEnemy(kEntryUnder, -1, 1, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", kEntryUnder, enemy ? "made" : "none");
  if (enemy) {
    ActorBindUnit(&under, enemy, 0);
    enemy->placeFlags |= kPlaceFlagScripted;
    RoomEffect(enemy, 1, 16, 0, 0, enemy);
  }
  RoomEffect(nullptr, 1, 2, 0, 0);
  if (o) {
    const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
    RoomSound(2, &at);
  }
  float t = 0.01f;
  // The wait sits in the loop's step, so the `continue` below still yields a frame when the object
  // is missing. There is no exit: the task goes on holding the object at its rest.
  for (int frame = 0;; EvtWait(1)) {
    // The count stops at 61, so from the 61st pass on the hit points are set to 0 in every pass.
    if (frame < kToppleDeadFrom) ++frame;
    if (frame >= kToppleDeadFrom) ActorSetHp(&under, 0);
    if (!(o = RoomSetObjMoved(kObjTopple))) continue;
    const Vec4 at{Toward(o->position.x, kRestAt.x, 0.4f), Toward(o->position.y, kRestAt.y, 0.4f),
                  Toward(o->position.z, kRestAt.z, 0.4f), 1.0f};
    // The turn speeds up by 0.03 a frame: from z = 0 the steps 0.01, 0.04, 0.07 reach 1.45 after
    // ten passes, and the eleventh is capped at 1.57095.
    float z = o->rotation.z + t;
    if (z > kRestTurn.z) z = kRestTurn.z;
    const Vec4 turn{Toward(o->rotation.x, kRestTurn.x, 0.05f), Toward(o->rotation.y, kRestTurn.y, 0.05f), z, 0.0f};
    t += 0.03f;
    ModelSetPos(o, &at);
    ModelSetRot(o, &turn);
  }
}

}  // namespace

void R303Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(EffWaterQueryBlock, 1);
  // On later visits the object is placed at its rest and Topple is not hooked, so the fall does
  // not run again.
  if (RoomFlagIs(kFlagToppled)) {
    if (ModelObject* o = RoomSetObjMoved(kObjTopple)) {
      ModelSetPos(o, &kRestAt);
      ModelSetRot(o, &kRestTurn);
    } else {
      RoomFault("no set object %d", kObjTopple);
    }
  } else {
    RoomAreaSet(3, Topple);
  }
  SceAreaOneShot(5, 128, kFlagSwing, 1, SwingOpen, SwingDone, 0, 0);
  SceAreaOneShot(7, 129, kFlagDoor7, 3, Door7Open, Door7Done, 25, 0);
  SceAreaOneShot(8, 131, kFlagDoor8, 2, Door8Open, Door8Done, 27, 0);
  if (!RoomFlagIs(kFlagMusic)) RoomAreaSet(6, Music);
  RoomProgressOn(kProgressRoom);
}

void R303Frame() {}
