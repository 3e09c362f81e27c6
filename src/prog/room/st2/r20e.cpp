// Room 0x20e: the gate (set object 22) falls when the item of item area 128 is taken and rises when
// that of 133 is, and for good once the sliding-tile puzzle at area 1 is solved and item 29 put in;
// three pillars (set objects 55 to 57), each switch raising one and dropping another; two traversal
// points; two cabinets and a hatch; the room's enemies after the second item event. Most of it only
// with the scenario kind 1.
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r20e_puzzle.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/chain/chain.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags, the skip flag read through FlagArrayTest and the lock number belong to separate
// sets, so equal numbers would not clash but the constants cannot be swapped.
enum : uint32_t { kFlagSolved = 3, kFlagItem29 = 4, kGlobalSkipped = 0, kLockGate = 62 };
enum : int { kObjGate = 22, kObjCursor = 72, kItem29 = 29, kItemArea128 = 128, kItemArea133 = 133, kItemArea137 = 137 };
enum : int { kToppler = 8, kAreaToppler = 18, kAreaSwitch11 = 11, kSelector = 3 };
enum : uint8_t { kVolumeFlag4 = 0x10, kCursorDrawMode = 2 };
enum : uint32_t { kStyleAnswer = 0x200, kStyleMessage2 = 0x30 };
constexpr float kPi = 3.1415927f, kGateRise = 3000.0f, kGateStep = 40.0f, kGateFallStep = 15.0f;
// Tied to the two constants above: 75 frames of 40 make the full rise of 3000. Change one and
// GateMove's closing GateSetY becomes a visible jump.
constexpr int kGateFrames = 75;
enum : uint32_t { kUnitFlagScripted = 0x10000u };  // the enemy code's mark of a unit the room scripts
constexpr float kPillarRise = 2200.0f, kPillarStep = 50.0f, kPillarFallGrowth = 20.0f;

// target and step count only while state is not 0. Slide fills target, and TileStep works out step
// on the first frame of the move.
struct Tile {
  int32_t state;  // 0 resting, 1 move requested, 2 moving
  uint8_t active;
  RoomUnitRef unit;
  Vec4 target, step;
  int32_t framesLeft;
};
// tiles is indexed by tile number, cellPos by cell number; R20eHomeCell links the two.
struct Puzzle {
  R20eGrid grid;
  RoomUnitRef cursorObj;
  Tile tiles[R20E_CELLS];
  Vec4 cellPos[R20E_CELLS];
};
// raised is the state the pillar is in or heading for, moving says it is still on its way, and
// instant makes the next PillarStep finish the move in one go.
struct Pillar {
  RoomUnitRef unit;
  uint8_t raised, instant, moving;
  float baseY, fallSpeed;
  int area, camera, effectUp, effectDown;
  uint32_t roomFlag;
};
struct PillarRow {
  int object, area, camera, effectUp, effectDown;
  uint32_t roomFlag;
};
constexpr PillarRow kPillarRows[3] = {{55, 14, 25, 7, 8, 5}, {56, 15, 23, 3, 4, 6}, {57, 16, 24, 5, 6, 7}};
// The pillar a switch lowers when it raises its own.
constexpr int kPillarLowered[3] = {2, 2, 0};

// gateBaseY is the gate's lowered height. loopSound is shared by the scenes so that an end
// handler, which may run after a skip, can stop a sound another function started.
struct R20eWork {
  Puzzle puzzle;
  float gateBaseY;
  Pillar pillars[3];
  RoomUnitRef toppler;
  uint32_t effectGroup;
  uint32_t loopSound;
  St2TraversalMotions passage;
};
R20eWork* g_work = nullptr;

// The puzzle itself does not depend on this: R20eInit sets it up in either case, and only the item
// events, the pillars and one effect are held back.
bool PuzzleKind() { return g_SystemWork->game.playerKind == 1; }

// ---- The gate ---------------------------------------------------------------------------------------

float GateY() { return RoomSetObjY(kObjGate); }
void GateSetY(float y) { RoomSetObjSetY(kObjGate, y); }

// The gate raised or lowered, animated or at once (the latter ends the calling task).
void GateMove(bool raise, bool atOnce) {
  if (!RoomSetObjMoved(kObjGate)) return;
  // The lock is switched before the first wait because GateEnd, which takes over on a skip,
  // corrects the gate's height and area 5 but not the lock.
  if (raise)
    RoomDoorUnlockOn(kLockGate);
  else
    RoomDoorUnlockOff(kLockGate);
  if (atOnce) {
    g_work->gateBaseY = GateY();
    if (raise) {
      AreaEnable(5, 0);
      GateSetY(g_work->gateBaseY + kGateRise);
    }
    return EvtTaskEnd();
  }
  if (raise) {
    RoomEffect(nullptr, 1, 0, 1, g_work->effectGroup);
    g_work->loopSound = RoomSound(36);
    for (int i = 0; i < kGateFrames; ++i) {
      GateSetY(GateY() + kGateStep);
      EvtWait(1);
    }
    // Sets the exact end height, so rounding over the 75 additions leaves no error.
    GateSetY(g_work->gateBaseY + kGateRise);
    RoomSound(37);
    AreaEnable(5, 0);
  } else {
    // Area 5 is switched on before the fall starts but off only after the rise is complete, so it
    // stays on for as long as the gate is not fully up.
    AreaEnable(5, 1);
    RoomEffect(nullptr, 1, 9, 1, g_work->effectGroup);
    g_work->loopSound = RoomSound(38);
    // The fall speeds up by 15 a frame: from 3000 the drops 15, 30, 45 and so on total 2850 after
    // 19 frames and 3150 after 20, so the loop ends below the base and the height is then set back
    // to it.
    float step = kGateFallStep;
    while (GateY() >= g_work->gateBaseY) {
      EvtWait(1);
      GateSetY(GateY() - step);
      step += kGateFallStep;
    }
    GateSetY(g_work->gateBaseY);
    RoomSound(39);
  }
  RoomSoundStop(&g_work->loopSound);
}

// The second item event's raise: the animated raise, its loop sound stopped at the end.
void GateTask(uint32_t) {
  GateMove(true, false);
  EvtTaskEnd();
}

// Serves both as the skip handler armed by Item29Wait and as that scene's normal last step. It
// ends the calling task, so nothing placed after a call to it runs.
void GateEnd(uint32_t) {
  RoomSoundStop(&g_work->loopSound);
  // After a skip GateMove may have stopped anywhere, so its end state is put in place here.
  if (FlagArrayTest(kGlobalSkipped)) {
    RoomEffectsEnd(g_work->effectGroup);
    RoomSoundStop(&g_work->loopSound);
    AreaEnable(5, 0);
    GateSetY(g_work->gateBaseY + kGateRise);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The puzzle ---------------------------------------------------------------------------------------

constexpr int kTileObjects[R20E_CELLS] = {23, 24, 25, 26, 27, 28, 29, 30, 31};  // row-major

void TileTo(int t, const Vec4& at) {
  if (ModelObject* u = RoomUnit<ModelObject>(g_work->puzzle.tiles[t].unit)) ModelSetPos(u, &at);
}
// The missing tile is not in the grid, so its object is never moved and waits at its home cell
// until it is shown.
void LayOut() {
  Puzzle& p = g_work->puzzle;
  for (int c = 0; c < R20E_CELLS; ++c)
    if (p.grid.cells[c] != R20E_EMPTY) TileTo(p.grid.cells[c], p.cellPos[c]);
}
// active also decides whether TileStep will move the tile, so a hidden tile stays still.
void TileShow(int t, bool on) {
  g_work->puzzle.tiles[t].active = on ? 1 : 0;
  RoomUnitShow(RoomUnit<ModelObject>(g_work->puzzle.tiles[t].unit), on);
}

void PuzzleSetup() {
  Puzzle& p = g_work->puzzle;
  for (int t = 0; t < R20E_CELLS; ++t) {
    // The objects are listed by cell, not by tile: tile 1 has home cell 3 and so gets object 26.
    const int home = R20eHomeCell(t);
    Tile& tile = p.tiles[t];
    tile = Tile{};
    ModelObject* u = RoomSetObjMoved(kTileObjects[home]);
    if (!u) continue;
    // The cell positions are read from the objects as placed in the solved picture, so this must
    // come before LayOut moves them.
    p.cellPos[home] = u->position;
    RoomUnitSet(&tile.unit, u);
    TileShow(t, true);
  }
  if (ModelObject* cursor = RoomSetObjMoved(kObjCursor)) {
    RoomUnitSet(&p.cursorObj, cursor);
    RoomUnitShow(cursor, false);
    cursor->modelKind = kCursorDrawMode;
  }
  TileShow(R20E_MISSING_TILE, false);
  R20eGridStart(&p.grid);
  LayOut();
}

// One frame of a tile's move: four steps of a quarter to its target; whether it moves.
bool TileStep(int t) {
  Tile& tile = g_work->puzzle.tiles[t];
  ModelObject* u = RoomUnit<ModelObject>(tile.unit);
  if (!tile.active || tile.state == 0 || !u) return false;
  // The step is a quarter of the way from where the tile stands now, and the first quarter is
  // covered in this same call.
  if (tile.state == 1) {
    tile.framesLeft = 4;
    tile.step = Vec4{(tile.target.x - u->position.x) * 0.25f, (tile.target.y - u->position.y) * 0.25f,
                     (tile.target.z - u->position.z) * 0.25f, 0.0f};
    tile.state = 2;
  }
  Vec4 at{u->position.x + tile.step.x, u->position.y + tile.step.y, u->position.z + tile.step.z, 1.0f};
  // The fourth call lands on the target itself instead of adding the step, so rounding errors do
  // not build up from slide to slide.
  if (--tile.framesLeft <= 0) {
    at = tile.target;
    tile.state = 0;
  }
  ModelSetPos(u, &at);
  return true;
}
bool TilesStep() {
  bool last = false;
  for (int t = 0; t < R20E_CELLS; ++t) last = TileStep(t);
  return last;
}

void Slide() {
  Puzzle& p = g_work->puzzle;
  R20eSlideMove moves[R20E_SIDE - 1];
  // The grid changes at once, while the objects follow over the next four frames; the grid can
  // therefore be solved before the picture looks it.
  const int n = R20eSlide(&p.grid, moves);
  if (n == 0) return;
  RoomSound(0);
  for (int k = 0; k < n; ++k) {
    Tile& tile = p.tiles[moves[k].tile];
    tile.target = p.cellPos[moves[k].to];
    tile.state = 1;
    RoomTrace("Slide tile %d to cell %d", moves[k].tile, moves[k].to);
  }
}

void Item29Wait(uint32_t);

// Area 1 once the puzzle is solved: item 29 asked for.
void Area1Item29(uint32_t) {
  // This only opens the item screen. Whether the item was used there is noticed by Item29Wait,
  // which polls in its own task.
  if (ItemCount(kItem29) > 0) {
    SceEventLock(0);
    RoomCamera(5);
    EvtWait(20);
    St2ItemScreen();
    SceEventUnlock(0);
  } else {
    SceMessageEx(1, 5, -1, 0);
  }
  EvtTaskEnd();
}

void Area1Puzzle(uint32_t) {
  Puzzle& p = g_work->puzzle;
  SceEventLock(0);
  RoomCamera(5);
  EvtWait(1);
  RoomMessage(0, kStyleAnswer);
  const int answer = SceWaitAnswer();
  // Answers -1 and 2 skip the puzzle but still reach the camera return and the unlock below.
  if (answer != -1 && answer != 2) {
    ModelObject* cursor = RoomUnit<ModelObject>(p.cursorObj);
    for (;;) {
      // Tested before the pad is read, so the cursor cannot disturb a grid that the last frame's
      // push has solved.
      if (R20eGridSolved(p.grid)) {
        RoomUnitShow(cursor, false);
        // Gives the last slide, four frames long, time to finish before the message.
        for (int i = 0; i < 30; ++i) {
          TilesStep();
          EvtWait(1);
        }
        // The flag lets PuzzleGateSetup restore the solved grid later. The new area callback keeps
        // the puzzle from being opened again, and Item29Wait takes over the rest.
        RoomFlagOn(kFlagSolved);
        RoomAreaSet(1, Area1Item29);
        RoomStart(Item29Wait);
        RoomMessage(1, 0);
        SceWaitMessage();
        break;
      }
      R20eCursorMove(&p.grid, static_cast<uint32_t>(g_PadWork.REP));
      if (cursor) {
        const Vec4& at = p.cellPos[p.grid.cursorRow * R20E_SIDE + p.grid.cursorCol];
        // The cursor is placed 20 above the cell's tile position, and it is moved before it is
        // shown so that it does not appear at an old place.
        const Vec4 over{at.x, at.y + 20.0f, at.z, 1.0f};
        ModelSetPos(cursor, &over);
        RoomUnitShow(cursor, true);
      }
      if (!TilesStep() && (g_PadWork.TRG & R20E_PAD_PUSH)) Slide();
      // The grid stays as it is in the work block, so the next try goes on from the same layout
      // until the room is set up again.
      if (g_PadWork.TRG & R20E_PAD_LEAVE) {
        RoomUnitShow(cursor, false);
        break;
      }
      EvtWait(1);
    }
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Item29Wait(uint32_t) {
  AreaEnable(13, 1);
  while (!ItemTakeUsed(kItem29)) EvtWait(1);
  SceEventLock(0);
  // Set before the scene plays, so a later set-up finds the gate open.
  RoomFlagOn(kFlagItem29);
  RoomAreasEnable({5, 1, 17}, 0);
  RoomCamera(5);
  EvtWait(30);
  RoomMessage(2, kStyleMessage2);
  RoomSound(1);
  TileShow(R20E_MISSING_TILE, true);
  EvtWait(30);
  SceWaitMessage();
  // Clears an earlier handle: GateEnd may run before GateMove has started its own sound.
  g_work->loopSound = 0;
  // Armed only after the flag, the areas and the tile are done, since GateEnd would not make up
  // for any of them.
  RoomSkipArm(GateEnd, kGlobalSkipped);
  RoomCamera(6);
  GateMove(true, false);
  RoomCameraWait();
  // Disarmed first, so that a late skip cannot run GateEnd a second time.
  RoomSkipDisarm();
  GateEnd(0);
}

void PuzzleGateSetup() {
  PuzzleSetup();
  // Three cases: unsolved, with the puzzle on area 1; solved, with item 29 still to come; and both
  // done, with the tile shown and the gate up.
  if (RoomFlagIs(kFlagSolved)) {
    R20eGridSolve(&g_work->puzzle.grid);
    LayOut();
    if (RoomFlagIs(kFlagItem29)) {
      TileShow(R20E_MISSING_TILE, true);
      if (RoomSetObjMoved(kObjGate)) {
        RoomDoorUnlockOn(kLockGate);
        // The base must be read before the gate is raised, or the rise would be counted into it.
        g_work->gateBaseY = GateY();
        AreaEnable(5, 0);
        GateSetY(g_work->gateBaseY + kGateRise);
      }
      AreaEnable(17, 0);
      return;
    }
    RoomAreaSet(1, Area1Item29);
    RoomStart(Item29Wait);
  } else {
    RoomAreaSet(1, Area1Puzzle);
    AreaEnable(13, 0);
  }
  if (RoomSetObjMoved(kObjGate)) {
    RoomDoorUnlockOff(kLockGate);
    // The animated GateMove and both scene end handlers measure from this height, so it is
    // recorded even though the gate does not move now.
    g_work->gateBaseY = GateY();
  }
}

// ---- Doors and cabinets -----------------------------------------------------------------------------

void DoubleDoor(bool atOnce) {
  ModelPart* a = RoomSetObjPart(35);
  ModelPart* b = RoomSetObjPart(36);
  if (!a || !b) return;
  if (!atOnce) {
    RoomEffect(nullptr, 1, 1, 1, g_work->effectGroup);
    g_work->loopSound = RoomSound(7);
    for (int i = 0; i < 90; ++i) {
      // 90 frames of kPi / 90 make the half turn that is then set exactly below.
      a->rotation.y += kPi / 90.0f;
      b->rotation.y += kPi / 90.0f;
      EvtWait(1);
    }
  }
  a->rotation.y = b->rotation.y = kPi;
}

void DoorTurn(uint32_t which, bool atOnce) {
  ModelPart* part = which == 0 ? RoomSetObjPart(15) : which == 1 ? RoomSetObjPart(36) : nullptr;
  if (!part) return;
  float* angle = which == 0 ? &part->rotation.z : &part->rotation.x;
  const float turn = which == 0 ? -1.7f : -1.3f;
  // The turn is added to the present angle, not set, so it may be applied only once to a freshly
  // set-up part.
  if (atOnce) {
    *angle += turn;
    return;
  }
  RoomSound(91);
  for (int i = 0; i < 30; ++i) {
    *angle += turn / 30.0f;
    EvtWait(1);
  }
}
void DoorOpen(uint32_t) { DoorTurn(0, false); }
void DoorOpened(uint32_t) {
  DoorTurn(0, true);
  EvtTaskEnd();
}

void Cabinet(uint32_t n, bool atOnce) {
  ModelPart* a = RoomSetObjPart(n == 0 ? 19 : 20);
  ModelPart* b = RoomSetObjPart(n == 0 ? 18 : 21);
  if (!a || !b) return;
  if (atOnce) {
    // The same pose as the animation reaches from angle 0: 30 frames of 0.074 are 2.22, the two
    // leaves turning opposite ways.
    a->rotation.y = 2.22f, b->rotation.y = -2.22f;
    return;
  }
  RoomSound(25);
  for (int i = 0; i < 30; ++i) {
    a->rotation.y += 0.074f, b->rotation.y -= 0.074f;
    EvtWait(1);
  }
}
void CabinetOpen(uint32_t n) { Cabinet(n, false); }
void CabinetOpened(uint32_t n) {
  Cabinet(n, true);
  EvtTaskEnd();
}

// ---- The item events ----------------------------------------------------------------------------------

void EnemiesSetup() {
  // One handle serves all entries in turn, so whatever an entry needs is done before the next
  // bind.
  ActorHandle h;
  for (int entry : {189, 190, 191, 192, 193, 194, 178}) {
    if (!ActorBindEnemyEx(&h, entry, kSelector, 0)) continue;
    // Entry 190 gets status 1 at every difficulty; above 4, entries 189, 191 and 192 get it too,
    // and areas 20 to 22 are switched off as well.
    const bool wake = entry == 190 || (g_SystemWork->game.difficultyMode > 4 && (entry == 189 || entry == 191 || entry == 192));
    if (wake) ActorSetStatus(&h, 1);
    if (ModelObject* u = ActorGet(&h)) u->flags |= kUnitFlagScripted;
  }
  AreaEnable(19, 0);
  if (g_SystemWork->game.difficultyMode > 4) RoomAreasEnable({20, 21, 22}, 0);
}

void Area6Second(uint32_t) {
  // Off first, so the area cannot start this task again while it waits for the item.
  AreaEnable(6, 0);
  AreaEnable(kItemArea133, 1);
  RoomPauseRun(AreaGetItemUnit(kItemArea133), 1);
  SceEventLock(0);
  SceEffectPortGet().LightGroupEnable(127);
  RoomCamera(7);
  DoorTurn(1, false);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  while (!AreaIsItemTaken(kItemArea133)) EvtWait(1);
  // Started as a task of its own, because the raise waits for 75 frames and the enemies are to be
  // set up meanwhile.
  RoomStart(GateTask, 1);
  ActorHandle h;
  for (int entry : {187, 188})
    if (ActorBindEnemyEx(&h, entry, kSelector, 0)) ActorRelease(&h);
  for (int entry : {193, 194, 178}) ActorBindEnemy(&h, entry, kSelector, 0, 1, 1);
  EnemiesSetup();
  RoomSnapshotSave();
  EvtTaskEnd();
}

// The skip handler and the normal end of Area6Item128, in the same way as GateEnd.
void Item128End(uint32_t) {
  RoomSoundStop(&g_work->loopSound);
  if (FlagArrayTest(kGlobalSkipped)) {
    RoomEffectsEnd(g_work->effectGroup);
    RoomSoundStop(&g_work->loopSound);
    if (ModelPart* a = RoomSetObjPart(35)) a->rotation.y = kPi;
    if (ModelPart* b = RoomSetObjPart(36)) b->rotation.y = kPi;
    GateSetY(g_work->gateBaseY);
    AreaEnable(5, 1);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Area6Item128 switched the area off; it now comes back with the second event as its callback,
  // which is what puts the two in order.
  AreaEnable(6, 1);
  RoomAreaSet(6, Area6Second);
  EvtTaskEnd();
}

void Area6Item128(uint32_t) {
  AreaEnable(6, 0);
  RoomPauseRun(AreaGetItemUnit(kItemArea128), 1);
  SceEventLock(0);
  SceEffectPortGet().LightGroupEnable(127);
  RoomCamera(7);
  RoomCameraWait();
  SceEventUnlock(0);
  AreaTrigger(kItemArea128);
  while (!AreaIsItemTaken(kItemArea128)) EvtWait(1);
  SceEventLock(0);
  RoomCamera(7);
  g_work->loopSound = 0;
  // Armed only once the item is taken, so a skip cannot pass over the taking.
  RoomSkipArm(Item128End, kGlobalSkipped);
  EvtWait(15);
  DoubleDoor(false);
  RoomCameraWait();
  EvtWait(15);
  RoomCamera(26);
  GateMove(false, false);
  RoomCameraWait();
  RoomSkipDisarm();
  Item128End(0);
}

// ---- The pillars -------------------------------------------------------------------------------------

void PillarSet(int n, bool up, bool instant) {
  Pillar& p = g_work->pillars[n];
  // Stored before the early return on purpose: for a pillar already on its way, PillarEnd's call
  // changes nothing else, yet the next PillarStep must finish the move.
  p.instant = instant ? 1 : 0;
  if (p.raised == (up ? 1 : 0) || !RoomUnitGet(p.unit)) return;
  p.raised = up ? 1 : 0;
  p.moving = 1;
  p.fallSpeed = 0.0f;
  RoomTrace("Pillar %d %s group %u", n, up ? "up" : "down", g_work->effectGroup);
  if (up) {
    // The room flag changes when the move starts, and PillarsSetup rebuilds the pillars from it.
    RoomFlagOn(p.roomFlag);
    RoomEffect(nullptr, 1, p.effectUp, 1, g_work->effectGroup);
  } else {
    AreaEnable(p.area, 1);
    RoomFlagOff(p.roomFlag);
    RoomEffect(nullptr, 1, p.effectDown, 1, g_work->effectGroup);
  }
}

void PillarStep(int n) {
  Pillar& p = g_work->pillars[n];
  ModelObject* u = RoomUnit<ModelObject>(p.unit);
  if (!p.moving || !u) return;
  float y = u->position.y;
  if (p.raised) {
    y += kPillarStep;
    // 44 steps of 50 reach 2200 exactly, which is not yet above the limit; the 45th passes it and
    // is cut back, and only then does the area go off.
    if (y > p.baseY + kPillarRise || p.instant) {
      y = p.baseY + kPillarRise;
      AreaEnable(p.area, 0);
      p.moving = 0;
    }
  } else {
    // The speed grows by 20 a frame: 14 frames cover 2100 and the 15th would make 2400, so a full
    // fall ends there at the base.
    p.fallSpeed += kPillarFallGrowth;
    y -= p.fallSpeed;
    if (y < p.baseY || p.instant) {
      y = p.baseY;
      p.moving = 0;
    }
  }
  const Vec4 at{u->position.x, y, u->position.z, 1.0f};
  ModelSetPos(u, &at);
  p.instant = 0;
}

// Also harmless after a scene that ran to its end: the pillars then already have the wanted state
// and are not moving, so the four calls below change nothing.
void PillarEnd(uint32_t n) {
  const int up = static_cast<int>(n % 3), down = kPillarLowered[n % 3];
  PillarSet(up, true, true);
  PillarStep(up);
  PillarSet(down, false, true);
  PillarStep(down);
  RoomEffectsEnd(g_work->effectGroup);
  RoomSoundStop(&g_work->loopSound);
  if (g_PlayerUnit) g_PlayerUnit->body.flags |= HIT_BODY_PUSH;
  RoomPauseRun(g_PlayerUnit, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The pillar's half of the scene: its camera, its loop sound while it moves, its stop.
void PillarHalf(int n, bool up, int startSound) {
  Pillar& p = g_work->pillars[n];
  RoomCamera(p.camera);
  EvtWait(15);
  g_work->loopSound = RoomSound(startSound);
  PillarSet(n, up, false);
  // If the pillar has no unit, PillarSet leaves moving at 0 and the loop is passed over.
  while (p.moving) {
    PillarStep(n);
    EvtWait(1);
  }
  RoomSoundStop(&g_work->loopSound);
  // The stop sound is numbered right after its loop: 3 and 4 for a rise, 5 and 6 for a fall.
  RoomSound(startSound + 1);
  RoomCameraWait();
  EvtWait(15);
  CamReturnToArea(0);
}

void PillarScene(uint32_t n) {
  RoomMessage(3, 0);
  if (SceWaitAnswer() != 1) return EvtTaskEnd();
  RoomSound(2);
  SceEventLock(1);
  // Taken off for the scene and put back by PillarEnd, which both the normal path and the skip go
  // through.
  if (g_PlayerUnit) g_PlayerUnit->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  g_work->loopSound = 0;
  EvtSetSkip(1, PillarEnd, n, -1, 1);
  RoomPauseRun(g_PlayerUnit, 1);
  const int up = static_cast<int>(n % 3), down = kPillarLowered[n % 3];
  // A half whose pillar is already in place is left out. Switch 0 raises pillar 0 and drops 2,
  // switch 1 raises 1 and drops 2, switch 2 raises 2 and drops 0.
  if (!g_work->pillars[up].raised) PillarHalf(up, true, 3);
  if (g_work->pillars[down].raised) {
    // For switch 1 the player is moved up to z 25500 before pillar 2 drops; the flag goes with the
    // sudden change of position.
    if (n == 1 && g_PlayerUnit && g_PlayerUnit->position.z < 25500.0f) {
      g_PlayerUnit->position.z = 25500.0f;
      g_PlayerUnit->flags |= UNIT_CHAIN_RESEAT;
    }
    PillarHalf(down, false, 5);
  }
  RoomSkipDisarm();
  PillarEnd(n);
}

// Area 11 follows the toppler: off while it stands in area 18, on once it has left.
void Area11Watch(uint32_t) {
  AreaEnable(kAreaSwitch11, 0);
  for (;;) {
    // Looked up anew each frame, since this task is started before R20eInit records the toppler.
    // Without one the area counts as free and goes on.
    const ModelObject* toppler = RoomUnit<ModelObject>(g_work->toppler);
    const bool in = toppler && AreaHasObject(kAreaToppler, toppler);
    const bool on = AreaIsEnabled(kAreaSwitch11) != 0;
    if (!on && !in) AreaEnable(kAreaSwitch11, 1);
    if (on && in) AreaEnable(kAreaSwitch11, 0);
    EvtWait(1);
  }
}

void PillarsSetup() {
  // Areas 9 to 11 are switches 0 to 2, so the area that Area11Watch turns on and off is the third
  // switch.
  for (int k = 0; k < 3; ++k)
    AreaSetCallback(9 + k, ROOM_TASK_LEVEL, 0, PillarScene, static_cast<uint32_t>(k), ROOM_TASK_PLAIN);
  RoomStart(Area11Watch);
  for (int k = 0; k < 3; ++k) {
    const PillarRow& row = kPillarRows[k];
    Pillar& p = g_work->pillars[k];
    ModelObject* u = RoomSetObjMoved(row.object);
    if (!u) continue;
    p = Pillar{};
    RoomUnitSet(&p.unit, u);
    // Read before PillarStep can lift the object, because both end heights are measured from it.
    p.baseY = u->position.y;
    p.area = row.area, p.camera = row.camera, p.effectUp = row.effectUp, p.effectDown = row.effectDown;
    p.roomFlag = row.roomFlag;
    // A set flag puts the pillar at the top in a single step; a clear one matches the fresh raised
    // of 0, and the object stays where it is.
    PillarSet(k, RoomFlagIs(row.roomFlag), true);
    PillarStep(k);
  }
}

// ---- The traversal points -------------------------------------------------------------------------------

constexpr St2Traversal kPoints[2] = {{{16154.0f, 0.0f, 29417.0f, 1.0f}, kPi, 1500.0f, -1},
                                     {{15967.0f, 0.0f, 27508.0f, 1.0f}, 0.0f, 1500.0f, -1}};
void Passage(uint32_t n) { St2Traverse(kPoints[n % 2], &g_work->passage); }

}  // namespace

void R20eInit() {
  // Comes first because the set-up functions and tasks all write through g_work.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->passage.blocks = {32, 33, 34, 35};
  PuzzleGateSetup();
  if (PuzzleKind()) {
    // With item 128 taken the doors and enemies go straight to their later state; otherwise area 6
    // gets the first event.
    if (AreaIsItemTaken(kItemArea128)) {
      DoubleDoor(true);
      EnemiesSetup();
      DoorTurn(1, true);
    } else {
      RoomAreaSet(6, Area6Item128);
      AreaEnable(kItemArea128, 1);
      if (ModelObject* pickup = AreaGetItemUnit(kItemArea128)) pickup->volume.flags |= kVolumeFlag4;
      // Area 133 is on only while its item's unit is fetched and scaled; Area6Second switches it
      // on for the player.
      AreaEnable(kItemArea133, 1);
      if (ModelObject* pickup = AreaGetItemUnit(kItemArea133)) {
        const Vec4 scale{0.55f, 0.55f, 0.55f, 1.0f};
        ModelSetScale(pickup, &scale);
      }
      AreaEnable(kItemArea133, 0);
    }
    PillarsSetup();
  }
  // Each call pairs the animated opening with the one that sets the open pose at once.
  SceAreaOneShot(2, 129, 0, 2, CabinetOpen, CabinetOpened, 0, 0);
  SceAreaOneShot(3, 131, 1, 3, CabinetOpen, CabinetOpened, 1, 0);
  SceAreaOneShot(4, 130, 2, 4, DoorOpen, DoorOpened, 0, 0);
  for (int k = 0; k < 2; ++k) AreaSetCallback(7 + k, ROOM_TASK_LEVEL, 0, Passage, static_cast<uint32_t>(k), ROOM_TASK_PLAIN);
  RoomSetObjShow(67, false);
  if (!AreaIsItemTaken(kItemArea137)) {
    AreaEnable(kItemArea137, 1);
    if (ModelObject* pickup = AreaGetItemUnit(kItemArea137)) {
      RoomPauseRun(pickup, 1);
      pickup->volume.flags |= kVolumeFlag4;
    }
  }
  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(kToppler, &toppler)) {
    RoomUnitSet(&g_work->toppler, toppler);
    ROOM_CALL(EmTopplerSetZone, toppler, 0.0f, 1180.0f, 0.0f, 5000.0f);
  }
  if (PuzzleKind()) RoomEffect(g_PlayerUnit, 1, 2, 1, 0);
  g_work->effectGroup = RoomEffectGroup();
}

// Nothing to do per frame: whatever has to wait runs in tasks that yield through EvtWait.
void R20eFrame() {}
