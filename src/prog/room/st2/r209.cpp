// Room 0x209, the street and the walled courtyard. In the runner phase (room flag 3 clear) an enemy
// carrying an object flees through the streets while six guards hold them; opening door 4 plays the
// entrance scene, clears the streets and starts the courtyard phase. The room moves seven gates and
// shutters itself (four turning gates, two shutters, the reinforcement gate 161), locks door 9 until
// item 163 is used on it, opens door 183 at area 23 and raises both shutters once the item of area
// 130 is taken. A statue of four pieces is turned from a menu until their values add up. The runner
// flees between fixed points through doors 2 and 3 until it is cornered; in the courtyard, squads come
// in through the four gates, are re-routed around the player zone by zone and are reinforced in waves.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/script.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t { kFlagRunnerLet = 1, kFlagDoor9 = 2, kFlagCourtyard = 3, kFlagShutters = 4, kFlagLift = 5,
                  kFlagStatue = 6, kFlagCollider = 7, kFlagGate173 = 8, kFlagDoor183 = 10 };
// Flags 1 and 2 are latched by RunnerWatch when the player or the runner is found in areas 5 to 7.
// Flag 10 is Cornered's request for the collider scene. Flag 11 is handed to the skip arms, and a
// scene's end part tests it to learn whether it was reached by a skip.
enum : uint32_t { kGlobalPlayerInside = 1, kGlobalRunnerInside = 2, kGlobalCornered = 10, kGlobalSkipped = 11 };
enum : uint32_t { kLock9 = 53, kLockShutter3 = 54, kLockShutter2 = 64, kLockRunner = 78 };
enum : uint16_t { kItem163 = 163 };
enum : uint8_t { kModule1a = 26 };
// Numbers for RoomDataBlock. The loot and the collider each take two blocks in a row, so
// kBlockLoot + 1 (29) is the loot's texture and kBlockCollider + 1 (33) is the collider's second
// block.
enum : int { kBlockMeshes = 1, kBlockWalls = 14, kBlockLoot = 28, kBlockCollider = 32, kBlockCarry = 34 };
// The turning gates are objects 179 to 182 and door 183 follows directly, so range tests on
// kObjGate0 must leave out kObjGate0 + kGates.
enum : int { kObjLift = 1, kObjShutter2 = 2, kObjShutter3 = 3, kObjStatueCenter = 132, kObjGate161 = 161,
             kObjBlock172 = 172, kObjGate173 = 173, kObjDoor183 = 183, kObjGate0 = 179 };
// kWords gives 256 presence bits. Their layout is fixed by Presence and read back by MemberInArea,
// SquadReroute and WaveDirector.
enum : int { kItemArea = 130, kMembers = 23, kPieces = 4, kWords = 8 };
constexpr int kGates = 4;
enum : uint32_t { kEffectLoot = 1, kGroupLoot = 2 };
// The order here is the piece index used by pieceState, pieceOffset, kPieceValue, the menu's turn
// table, StatuePlace's yaws and the hint areas 46 to 49. Reordering one means reordering the rest.
constexpr int kPieceObjects[kPieces] = {129, 130, 131, 178};
constexpr float kPi = 3.1415927f;

struct R209Member {
  ActorHandle handle;
  // For the runner, the index in kRunnerPoint it was last sent to, put back to -1 by RunnerWatch
  // once its action is no longer 1.
  int32_t point;
  // inPlay goes on when the member is bound at a gate and makes Presence list it. enabled follows
  // when it has left the gate's area and hands it to SquadWalker. restart tells the walker that
  // RouteBuild has written a new route.
  uint8_t enabled, inPlay, restart;
  // Index of the route entry to order next, so 1 means the first point has already been handled.
  int32_t step;
  uint8_t route[5];  // courtyard point numbers plus 1, 0 empty: the route ends at its first empty entry
};

// A script the room may stop: stopped only while its level still runs that same script.
struct R209Task {
  // Null when no level was free. SquadSceneEnd relies on that to find entrances that did not
  // start.
  EventTaskSlot* slot;
  TaskEntry script;
};

// A gate or shutter the room moves itself: position 0 closed, 1 open, 4 moving; state 0 idle, 1
// opening, 2 closing.
struct R209Mover {
  // step runs 0 for the first frame, 1 while travelling and 2 once arrived. The closing work of a
  // move is done one call after step becomes 2.
  uint8_t state, step;
  // The closed pose, read from the set object before the room moves it. The open height is this y
  // plus travel.
  Vec4 restPos;
  // travel stays 0 for the turning gates, which rotate instead of rising. speed is used by the
  // closing of the shutters and of gate 161.
  float restRotY, travel, speed;
  // Handle of the sound played last, kept so that a forced move can cut it.
  uint32_t sound;
  // Stays 0 when the set object is missing. Requests, forced moves and MoversRun then pass this
  // mover over.
  uint8_t valid;
  int32_t objNo;
  int32_t position;
  // 0 means that no door lock follows this mover, which is the case for the turning gates and gate
  // 161.
  uint32_t unlockFlag;
  HitObject* hit;        // the turning gates' wall
  HitObject* enemyWall;  // gate 161's enemy-only wall
};

// State shared by the room's scripts, which run across many frames, and by R209Frame. Scripts put
// requests and flags here, and the frame function turns them into movement and presence bits.
struct R209Work {
  R209Member runner;
  RoomUnitRef runnerLoot;
  R209Member members[kMembers];
  // Frames in a row that the player has been in areas 5 to 7, back to 0 as soon as it is outside.
  // At 150 Cornered may act whatever the wait side is.
  int32_t playerInsideFrames;
  // 1 when the unit is in none of areas 5 to 7, which includes having no unit.
  int32_t runnerOutside, playerOutside;
  // Bits counted from the top of word 0: 0 to 7 the player in areas 38 to 45, 8 + 8 * i + k list
  // entry i in area 38 + k, 64 game flag 74, 128 to 131 the player's zone. Entered and left hold
  // the changes of the latest frame.
  uint32_t presencePrev[kWords], presenceNow[kWords], presenceEntered[kWords], presenceLeft[kWords];
  uint8_t pieceState[kPieces];  // 1: turned by half a turn
  // One handle for the lift, gate 173, the rising block and the collider. It holds the loop
  // started last, and the end part of a skipped scene stops it.
  uint32_t loopSound;
  RoomUnitRef liftProp;  // the lift scene's prop, released only while it is still that unit
  // Each piece's place relative to the centre, taken at set-up before the centre is moved, so the
  // group can be rebuilt around any centre position.
  Vec4 pieceOffset[kPieces];
  int32_t activeCount;
  // Member numbers, rebuilt by Presence. When a member drops out the later ones move up, so a list
  // position does not stand for the same member from frame to frame.
  int32_t activeList[8];
  HitObject *hitLift, *hitGate173Open, *hitGate173Closed, *wallLift, *wallGate173;
  // -1 once the room has given its music channel up. Code that fades it tests for -1 first, so one
  // channel is faded once.
  int32_t bgmChannel;
  R209Mover gates[kGates];
  R209Mover shutter2, shutter3, gate161;
  R209Task tasks[4];  // the squad scene's entrances; entry 0 the runner's escape before it
  uint8_t escapeStarted;
  int32_t waitSide;  // 1 or 2: the side of the streets where the runner waits for the player
  RoomUnitRef collider;
  HitObject* colliderWall;
  ActorHandle reinforcementA, reinforcementB;
};
R209Work* g_work = nullptr;

// Null for a door that is not there, which turns DoorClose and DoorRelease into no-ops for it.
EnemyBase* Door(int n) {
  EnemyBase* door = nullptr;
  return EtcGetDoor(n, &door) ? door : nullptr;
}
void DoorClose(int n) {
  if (EnemyBase* d = Door(n)) ROOM_CALL(EmDoorClose, d);
}
void DoorRelease(int n) {
  if (EnemyBase* d = Door(n)) ROOM_CALL(EmDoorRelease, d);
}

// Ties a handle to the enemy of a placement entry and traces the outcome. The result matters where
// a member must not be counted or engaged without an enemy behind it.
bool Bind(ActorHandle* handle, int entry) {
  const bool made = ActorBindEnemy(handle, entry, 3, 1, 0, 0);
  RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  return made;
}

// Bit 0 is the top bit of word 0. For n = 45 the word is 45 / 32 = 1 and the mask 0x80000000 >> 13
// = 0x40000. Readers of the presence words must use the same order.
void SetBit(uint32_t* set, int n) { set[n / 32] |= 0x80000000u >> (n % 32); }

// ---- Collision ----------------------------------------------------------------------------------------

HitObject* Mesh(HitSystem* system, int block, int entry, const Vec4* at = nullptr, const Vec4* turn = nullptr) {
  // Both a missing block and a refused creation are reported and give null, so a caller may store
  // the result as it comes as long as later uses test it.
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  if (!mesh) {
    St2BlockFault(block);
    return nullptr;
  }
  HitObject* o = ROOM_CALL(HitObjCreate, system, mesh, length, at, turn, static_cast<uint32_t>(entry));
  if (!o) RoomFault("st2/r209.dat: block %d entry %d refused", block, entry);
  return o;
}

// Takes null because a gate whose wall could not be made still opens and closes.
void HitEnable(HitObject* o, bool on) {
  if (!o) return;
  if (on)
    o->state |= HIT_OBJ_ENABLED;
  else
    o->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}

// ---- The movers ---------------------------------------------------------------------------------------

bool Turning(const R209Mover& m) { return m.objNo >= kObjGate0 && m.objNo < kObjGate0 + kGates; }

// Must run before any request or forced move on the mover, and while the object still stands
// closed, since the pose found here becomes the closed pose.
void MoverInit(R209Mover* m, int n) {
  *m = R209Mover{};
  // Set before the kind is decided, because Turning looks at objNo.
  m->objNo = n;
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return;
  m->restPos = o->position;
  m->restRotY = o->rotation.y;
  if (n == kObjShutter2 || n == kObjShutter3) {
    m->travel = 2700.0f;
    m->unlockFlag = n == kObjShutter2 ? kLockShutter2 : kLockShutter3;
  } else if (n == kObjGate161) {
    // The enemy wall starts at the gate's own pose and is moved along with it by OpenStep and
    // CloseStep.
    m->travel = 1738.0f;
    m->enemyWall = Mesh(&HitSysEat, kBlockWalls, 1, &o->position, &o->rotation);
  } else if (Turning(*m)) {
    // Entries 5 to 8 belong to gates 179 to 182, so gate 181 takes entry 5 + 2 = 7.
    m->hit = Mesh(&HitSysSat, kBlockMeshes, 5 + (n - kObjGate0));
  }
  // Reached with the object found, even when its wall could not be made.
  m->valid = 1;
}

// The mover's open and close sounds (start, end; -1 none).
void Sounds(const R209Mover& m, bool open, int* start, int* end) {
  *start = *end = -1;
  // Closing a shutter leaves both numbers at -1, which Play takes as silence. Gate 161 and the
  // turning gates have the same pair for both directions: turning gate 2, for example, uses 24 + 2
  // * 2 = 28 and 29.
  if (m.objNo == kObjShutter2) {
    if (open) *start = 5, *end = 6;
  } else if (m.objNo == kObjShutter3) {
    if (open) *start = 3, *end = 4;
  } else if (m.objNo == kObjGate161) {
    *start = 17, *end = 18;
  } else if (Turning(m)) {
    *start = 24 + 2 * (m.objNo - kObjGate0), *end = *start + 1;
  }
}

// Keeps the handle in the mover, replacing the one before, so a forced move can stop the latest
// sound but not an earlier one.
void Play(R209Mover* m, int n) {
  if (n < 0) return;
  ModelObject* o = SetObjGet(m->objNo);
  m->sound = RoomSound(n, o ? &o->position : nullptr, o);
}

// Keeps the shutter's door lock in step with its position: on when it has fully opened, off when
// it has fully closed.
void Unlock(const R209Mover& m, bool on) {
  if (!m.unlockFlag) return;
  if (on)
    RoomDoorUnlockOn(m.unlockFlag);
  else
    RoomDoorUnlockOff(m.unlockFlag);
}

void SetY(ModelObject* o, float y) {
  Vec4 at = o->position;
  at.y = y;
  ModelSetPos(o, &at);
}
void SetYaw(ModelObject* o, float yaw) {
  Vec4 turn = o->rotation;
  turn.y = yaw;
  ModelSetRot(o, &turn);
}

// One frame of opening. Step 0 starts the sound and falls through into the first movement, step 1
// moves until the limit, and the call after that settles the final pose, the collision and the
// lock.
void OpenStep(R209Mover* m) {
  ModelObject* o = SetObjGet(m->objNo);
  if (!o) return;
  int start = -1, end = -1;
  Sounds(*m, true, &start, &end);
  if (m->step == 0) {
    Play(m, start);
    m->step = 1;
  }
  if (m->step == 1) {
    if (Turning(*m)) {
      // From 0 the yaw passes pi on the 63rd frame (63 * 0.05 = 3.15) and is stored as -pi, the
      // same facing. Closing can then go on adding from -pi up to 0.
      float yaw = o->rotation.y + 0.05f;
      if (yaw > kPi) yaw = -kPi, m->step = 2;
      SetYaw(o, yaw);
    } else {
      // At 40 a frame a shutter's 2700 takes 68 frames, the last one cut to the limit, and gate
      // 161's 1738 takes 44.
      float y = o->position.y + 40.0f;
      if (y > m->restPos.y + m->travel) y = m->restPos.y + m->travel, m->step = 2;
      SetY(o, y);
      // The wall does not follow the model by itself, so it gets the new pose after each step.
      if (m->enemyWall) HitObjSetMatrix(m->enemyWall, &o->position, &o->rotation);
    }
    // Returns even on the frame of arrival, so the final pose is shown for a frame before the move
    // is reported as finished.
    return;
  }
  // Passage is given at the end of the move: door 4, area 0 and the gate's wall stay as they were
  // while the mover is still travelling.
  if (m->objNo == kObjShutter2) DoorRelease(4);
  if (m->objNo == kObjShutter3) AreaEnable(0, 1);
  if (Turning(*m)) HitEnable(m->hit, false);
  Play(m, end);
  // With travel 0 this puts a turning gate back on its resting place and leaves its yaw alone.
  Vec4 at = m->restPos;
  at.y += m->travel;
  ModelSetPos(o, &at);
  // The value OpenAndWait and GateEntrance wait for, written after the passage has been freed.
  m->position = 1;
  m->state = m->step = 0;
  Unlock(*m, true);
}

// One frame of closing, with the same steps as OpenStep but the passage blocked first: the door,
// the area and the gate's wall change on the first frame, before anything moves.
void CloseStep(R209Mover* m) {
  ModelObject* o = SetObjGet(m->objNo);
  if (!o) return;
  int start = -1, end = -1;
  Sounds(*m, false, &start, &end);
  if (m->step == 0) {
    if (m->objNo == kObjShutter2) DoorClose(4);
    if (m->objNo == kObjShutter3) AreaEnable(0, 0);
    if (Turning(*m)) HitEnable(m->hit, true);
    // Gate 161 comes down at a steady 40. A shutter starts from 50 and gains 10 before each move,
    // so it falls 60, 70, 80 and so on, covering 2700 in 19 frames.
    m->speed = m->objNo == kObjGate161 ? -40.0f : -50.0f;
    Play(m, start);
    m->step = 1;
  }
  if (m->step == 1) {
    if (Turning(*m)) {
      // Adds to the yaw as opening does, going from -pi up to 0, so an opening and a closing
      // together make one full circle in the same direction.
      float yaw = o->rotation.y + 0.05f;
      if (yaw > 0.0f) yaw = 0.0f, m->step = 2;
      SetYaw(o, yaw);
    } else {
      if (m->objNo != kObjGate161) m->speed -= 10.0f;
      float y = o->position.y + m->speed;
      // The last step is cut to the closed height, since the growing speed would carry the shutter
      // past it.
      if (y < m->restPos.y) y = m->restPos.y, m->step = 2;
      SetY(o, y);
      if (m->enemyWall) HitObjSetMatrix(m->enemyWall, &o->position, &o->rotation);
    }
    return;
  }
  Play(m, end);
  m->position = 0;
  m->state = m->step = 0;
  Unlock(*m, false);
}

// Asks for the move and leaves the work to MoversRun. A mover that is open or already opening is
// left alone. One that is closing starts to open from its present pose, because step goes back to
// 0 and the pose is not reset.
void RequestOpen(R209Mover* m) {
  if (!m->valid || m->position == 1 || m->state == 1) return;
  m->position = 4, m->state = 1, m->step = 0;
}

// The counterpart of RequestOpen. Position 4 makes both IsAt tests, for open and for closed, fail
// until the move is finished.
void RequestClose(R209Mover* m) {
  if (!m->valid || m->position == 0 || m->state == 2) return;
  m->position = 4, m->state = 2, m->step = 0;
}

// A mover without its set object is at no position, neither open nor closed.
bool IsAt(const R209Mover& m, int position) { return m.valid && m.position == position; }

// Puts the mover in the state a finished OpenStep leaves, without the travel. Set-up uses it for
// the shutters, and skipped scenes for moves cut short.
void ForceOpen(R209Mover* m) {
  if (!m->valid) return;
  m->position = 1, m->state = m->step = 0;
  if (ModelObject* o = SetObjGet(m->objNo)) {
    SetY(o, m->restPos.y + m->travel);
    if (Turning(*m)) SetYaw(o, -kPi);
  }
  if (m->objNo == kObjShutter2) DoorRelease(4);
  if (m->objNo == kObjShutter3) AreaEnable(0, 1);
  if (Turning(*m)) HitEnable(m->hit, false);
  // A move cut off half way may have left its start sound running.
  RoomSoundStop(&m->sound);
  Unlock(*m, true);
}

// The closed counterpart of ForceOpen. It also gives a turning gate its wall back and, for shutter
// 2, closes door 4.
void ForceClosed(R209Mover* m) {
  if (!m->valid) return;
  m->position = 0, m->state = m->step = 0;
  if (ModelObject* o = SetObjGet(m->objNo)) {
    SetY(o, m->restPos.y);
    if (Turning(*m)) SetYaw(o, 0.0f);
  }
  if (m->objNo == kObjShutter2) DoorClose(4);
  if (m->objNo == kObjShutter3) AreaEnable(0, 0);
  if (Turning(*m)) HitEnable(m->hit, true);
  RoomSoundStop(&m->sound);
  Unlock(*m, false);
}

// Called from R209Frame. Scripts set a request and wait a frame at a time, and progress comes from
// here, one step per frame, so several movers can travel at once.
void MoversRun() {
  R209Work& w = *g_work;
  for (R209Mover* m : {&w.gates[0], &w.gates[1], &w.gates[2], &w.gates[3], &w.shutter2, &w.shutter3, &w.gate161}) {
    if (!m->valid) continue;
    if (m->state == 1) OpenStep(m);
    if (m->state == 2) CloseStep(m);
  }
}

// ---- Door 9 and item 163 --------------------------------------------------------------------------------

void Area2Locked(uint32_t) { St2LockedMessage(1, kItem163); }

void Key163Watch(uint32_t) {
  while (!ItemTakeUsed(kItem163)) EvtWait(1);
  // The flag keeps a later R209Init from closing door 9 again and from starting this script.
  RoomFlagOn(kFlagDoor9);
  RoomDoorUnlockOn(kLock9);
  // Area 2 carries the locked message, which no longer applies.
  AreaEnable(2, 0);
  DoorRelease(9);
  SceMessageEx(1, -1, 2, 0);
  EvtTaskEnd();
}

// ---- The courtyard's entrance and music ----------------------------------------------------------------

void BattleMusic(uint32_t) {
  // Runs without an end of its own. It plays the music while an actor is reported near the player
  // and stops it when none is. The wait at the bottom keeps a stop and the next start in different
  // frames.
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    while (ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomStop, 3);
    EvtWait(1);
  }
}

// A missing door reads as 0, so CourtyardEntry goes on waiting.
uint32_t Door4Bits() {
  const auto* d = static_cast<const EmDoor*>(Door(4));
  return d ? d->doorBits : 0;
}

void Area21Lift(uint32_t);
void ItemBox32Watch(uint32_t);
void WaveDirector(uint32_t);

void CourtyardEntry(uint32_t) {
  while (!(Door4Bits() & DOOR_IN_USE)) EvtWait(1);
  // Switches the frame function over: RunnerWatch is no longer called and Presence starts filling
  // its bits.
  RoomFlagOn(kFlagCourtyard);
  SceRemoveEnemies(0x10, 0x20);
  // The street guards used some of the same member slots. Clearing them keeps old handles and gate
  // flags from being counted as courtyard members.
  for (R209Member& m : g_work->members) m = R209Member{};
  EvtWait(2);
  ROOM_CALL(BgmSetRoomSoundSet, 0x209, 1);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  SceItemPortGet().SsSetOpenDelay(60);
  // The remaining steps place the player and the first enemies for play after the scene.
  RoomPlayScene("event/evd/r209s00.evd", 0);
  EvtPlacePlayer(-61599.5f, 3999.99f, 7411.11f, -1.05787f);
  AreaEnable(0, 0);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{-57725.0f, 4000.0f, 7285.0f, 1.0f}, turn{0.0f, -1.74f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  // Pairs of member and placement entry. Members 0 to 3 are the four WaveDirector looks at before
  // it sends the first reinforcement.
  constexpr int kEntries[6][2] = {{0, 147}, {1, 148}, {2, 149}, {3, 150}, {15, 136}, {16, 137}};
  for (const auto& [m, entry] : kEntries) Bind(&g_work->members[m].handle, entry);
  if (ActorIsActive(&g_work->members[0].handle)) ActorEngage(&g_work->members[0].handle);
  // Armed here and not at set-up, so the lift belongs to the courtyard phase.
  RoomAreaSet(21, Area21Lift);
  RoomStart(ItemBox32Watch);
  RoomStart(WaveDirector);
  RoomStart(BattleMusic);
  // Shuts the player in: with the closed pose come a closed door 4, area 0 switched off and the
  // shutters' door locks.
  ForceClosed(&g_work->shutter2);
  ForceClosed(&g_work->shutter3);
  CamReturnToArea(0);
  EvtTaskEnd();
}

// Called by the entrance scene with its phases. Door 4 is put back to closed at the start, because
// the player has just been using it. The shutters, hidden at set-up, are shown at the end, whether
// the scene ran through or was skipped.
void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) {
    if (EnemyBase* d = Door(4)) {
      ROOM_CALL(EmDoorResetClosed, d);
      ROOM_CALL(EmDoorClose, d);
    }
  }
  if (e->phase == EVT_PHASE_END || e->phase == EVT_PHASE_SKIPPED) RoomSetObjsShow({kObjShutter2, kObjShutter3}, true);
}

// Gives the channel up after the fade, so R209Frame does not fade it a second time.
void Area13MusicFade(uint32_t) {
  if (g_work->bgmChannel != -1) {
    ROOM_CALL(BgmControl, g_work->bgmChannel, BGM_FADE, 600, 0);
    g_work->bgmChannel = -1;
    AreaEnable(13, 0);
  }
  EvtTaskEnd();
}

// ---- Door 183 and the shutters ----------------------------------------------------------------------------

void ShuttersEnd(uint32_t) {
  // This end part serves both the played and the skipped scene. After a full run the shutters are
  // already open and need no forcing.
  if (FlagArrayTest(kGlobalSkipped)) {
    ForceOpen(&g_work->shutter2);
    ForceOpen(&g_work->shutter3);
  }
  AreaEnable(0, 1);
  DoorRelease(4);
  RoomSetObjsShow({kObjShutter2, kObjShutter3}, false);
  CamReturnToArea(0);
  // Gives back the lock taken by Area130Shutters, on both ways out.
  SceEventUnlock(0);
  // Also ends WaveDirector's loop, so no further waves are sent after this.
  RoomFlagOn(kFlagShutters);
  EvtTaskEnd();
}

// Returns at once for a mover that is already open. Otherwise it depends on MoversRun, which
// brings the position to 1 over the following frames.
void OpenAndWait(R209Mover* m) {
  RequestOpen(m);
  while (!m->valid || m->position != 1) EvtWait(1);
}

void Area130Shutters(uint32_t) {
  RoomTrace("Shutters wait for area 130");
  // The callback that started this script goes first. Then the area is triggered from here, and
  // the script waits until its item is taken.
  AreaClearCallback(kItemArea);
  AreaTrigger(kItemArea);
  while (!AreaIsItemTaken(kItemArea)) EvtWait(1);
  SceEventLock(1);
  // From here until the disarm a skip leads to ShuttersEnd, which makes up for whatever part of
  // the two moves is missing.
  RoomSkipArm(ShuttersEnd, kGlobalSkipped);
  RoomCamera(4);
  OpenAndWait(&g_work->shutter3);
  RoomCamera(5);
  OpenAndWait(&g_work->shutter2);
  // Disarmed before the direct call, so a late skip cannot run the end part a second time.
  RoomSkipDisarm();
  ShuttersEnd(0);
}

// The first opening: the item area is armed after the door's animation has been asked for.
void Door183Open(uint32_t object) {
  SceDoorAnimate(3, 0, 91, static_cast<int>(object), -1, -1);
  RoomAreaSet(kItemArea, Area130Shutters);
}
// A later entry: the door stands open, and the shutters' item still opens them until it is taken.
void Door183Finish(uint32_t object) {
  SceDoorAnimate(3, 1, 91, static_cast<int>(object), -1, -1);
  RoomTrace("Door 183 open");
  // Once the shutters are open for good the item area needs no script.
  if (!RoomFlagIs(kFlagShutters)) RoomAreaSet(kItemArea, Area130Shutters);
  EvtTaskEnd();
}

// ---- The statue -------------------------------------------------------------------------------------------

// Each piece's value in state 0 and 1; the statue is solved when they add up to 6.
constexpr int kPieceValue[kPieces][2] = {{1, 2}, {3, 2}, {2, 1}, {2, 3}};
// 6 is also the least sum the table allows (1 + 2 + 1 + 2), so the one solution is states 0, 1, 1,
// 0. The statue starts at 1 + 3 + 2 + 2 = 8.
constexpr int kSolvedSum = 6;

int StatueSum() {
  int sum = 0;
  for (int i = 0; i < kPieces; ++i) sum += kPieceValue[i][g_work->pieceState[i]];
  return sum;
}

// The chosen pieces turned half a turn together, a tenth of a radian a frame; then each flips state.
void PiecesTurn(const bool (&which)[kPieces]) {
  // Blocks its script for the whole turn. Callers hold the event lock meanwhile.
  RoomSound(19);
  // Runs 32 frames, angle 0.0 to 3.1, and so turns 3.2 radians, slightly more than half a turn.
  // The yaw set after the loop takes the excess away.
  for (float angle = 0.0f; angle < kPi; angle += 0.1f) {
    for (int i = 0; i < kPieces; ++i)
      if (ModelObject* piece = which[i] ? RoomSetObjMoved(kPieceObjects[i]) : nullptr) SetYaw(piece, piece->rotation.y + 0.1f);
    EvtWait(1);
  }
  for (int i = 0; i < kPieces; ++i) {
    if (!which[i]) continue;
    // The state changes after the movement, and the yaw is then derived from the state: pi for 1,
    // 0 for 0. Rounding from many small turns cannot build up.
    g_work->pieceState[i] ^= 1u;
    if (ModelObject* piece = SetObjGet(kPieceObjects[i])) SetYaw(piece, g_work->pieceState[i] ? kPi : 0.0f);
  }
}

// Settles the solved statue and gives the camera and the event lock back to the player.
void StatueSolved() {
  if (ModelObject* centre = RoomSetObjMoved(kObjStatueCenter)) {
    Vec4 at = centre->position;
    at.z = 14530.0f;
    ModelSetPos(centre, &at);
    for (int i = 0; i < kPieces; ++i) {
      ModelObject* piece = RoomSetObjMoved(kPieceObjects[i]);
      // The places come from the stored offsets, not from the slide's steps, so an overshoot of
      // the last step is removed for the whole group.
      const Vec4& o = g_work->pieceOffset[i];
      const Vec4 p{at.x + o.x, at.y + o.y, at.z + o.z, 1.0f};
      if (piece) ModelSetPos(piece, &p);
    }
  }
  AreaEnable(30, 0);
  // With this flag a later entry gets the statue in its solved pose from StatuePlace and no menu.
  RoomFlagOn(kFlagStatue);
  RoomAreasEnable({33, 46, 47, 48, 49}, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Comes after the flag and the areas, so the snapshot is taken with the solved state in place.
  RoomSnapshotSave();
}

void StatueSlide() {
  RoomCamera(16);
  RoomSound(20);
  // The centre's z decides when the slide ends. It is fetched again after each wait, and a missing
  // centre ends the loop.
  for (ModelObject* centre = RoomSetObjMoved(kObjStatueCenter); centre && centre->position.z < 14530.0f;
       centre = SetObjGet(kObjStatueCenter)) {
    // The centre and the pieces get the same step, which keeps the group's layout. The last step
    // may pass 14530 by less than 75, and StatueSolved corrects that.
    for (int n : {int{kObjStatueCenter}, kPieceObjects[0], kPieceObjects[1], kPieceObjects[2], kPieceObjects[3]}) {
      ModelObject* o = RoomSetObjMoved(n);
      if (!o) continue;
      Vec4 at = o->position;
      at.z += 75.0f;
      ModelSetPos(o, &at);
    }
    EvtWait(1);
  }
  RoomCameraWait();
  StatueSolved();
}

// The statue's menu: answers 1 to 4 turn pieces, 5 checks, 6 (or a cancel) leaves; the menu opens
// again on the last choice. Unsolved, every turned piece turns back.
void Area30Statue(uint32_t) {
  // Turns pieces on request until the player checks or leaves. A failed check and leaving both
  // restore the starting state, so the next visit begins from a sum of 8 again.
  SceEventLock(1);
  RoomCamera(9);
  EvtWait(1);
  RoomMessage(2, 0);
  // Starting from states 0, 0, 0, 0, the solution 0, 1, 1, 0 needs each of the four choices an odd
  // number of times. One of each does it: piece 0 is turned twice, piece 1 three times, piece 2
  // three times and piece 3 twice.
  constexpr bool kTurns[4][kPieces] = {
      {true, true, false, false}, {true, true, true, false}, {false, true, true, true}, {false, false, true, true}};
  int cursor = 1, answer = 0;
  for (;;) {
    SceMessage(3, 0x280, cursor, SCE_MESSAGE_X, RoomMessageY());
    answer = SceWaitAnswer();
    RoomTrace("Statue answer %d", answer);
    cursor = answer;
    if (answer >= 1 && answer <= 4) PiecesTurn(kTurns[answer - 1]);
    if (answer == 5 || answer == 6 || answer == -1) break;
    if (answer < 1 || answer > 4) EvtWait(1);  // asked again: a frame between the windows
  }
  // The lock and the camera are not given back here, because StatueSlide ends in StatueSolved,
  // which does both.
  if (answer == 5 && StatueSum() == kSolvedSum) {
    StatueSlide();
    return EvtTaskEnd();
  }
  if (answer == 5) RoomMessage(7, 0);
  // Marks the pieces in state 1. Turning just those flips them to 0 and leaves the rest alone.
  bool back[kPieces];
  for (int i = 0; i < kPieces; ++i) back[i] = g_work->pieceState[i] != 0;
  PiecesTurn(back);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Messages 8 to 15, two per piece. Piece 2 in its turned state gives 8 + 2 * 2 + 1 = 13.
void AreaHint(uint32_t piece) {
  SceMessageEx(8 + 2 * static_cast<int>(piece) + g_work->pieceState[piece], -1, -1, 0);
  EvtTaskEnd();
}

// ---- The lift and gate 173 -----------------------------------------------------------------------------

enum : uint32_t { kEffectScene = 1, kGroupScene = 2 };
// Final places of the lift scene and of gate 173's scene. The movement loops stop at or past them,
// and the end parts set them exactly.
constexpr float kLiftTop = 11225.0f, kDoor183Top = 8716.0f, kGate173Open = 3322.0f;

// Set objects moved by a scene left standing: their update bit off once their last place is drawn.
void SetObjsStill(std::initializer_list<int> objects) {
  for (int n : objects)
    if (ModelObject* o = SetObjGet(n)) o->flags &= ~UNIT_MOVER_ATTACHED;
}

// Needed after a skip, where the script that would have stopped the loop sound was cut off.
void SceneEffectsEnd() {
  RoomSoundStop(&g_work->loopSound);
  RoomEffectsEnd(kGroupScene);
}

void LiftPropRelease(uint32_t) {
  EvtWait(2);
  // The reference gives the prop only while it is still the same unit, so a unit that has since
  // taken its place is not released by mistake.
  if (auto* prop = RoomUnit<EnemyBase>(g_work->liftProp)) g_EnemyPool.Release(prop);
  g_work->liftProp = RoomUnitRef{};
  EvtTaskEnd();
}

// Shared by the played and the skipped lift scene, so it sets the heights again even if the loop
// has already done so.
void LiftEnd(uint32_t) {
  if (FlagArrayTest(kGlobalSkipped)) SceneEffectsEnd();
  RoomSetObjSetY(kObjLift, kLiftTop);
  RoomSetObjSetY(kObjDoor183, kDoor183Top);
  EvtWait(2);
  SetObjsStill({kObjLift, kObjDoor183});
  CamReturnToArea(0);
  SceEventUnlock(0);
  // The collision of the raised lift is made after the travel has ended. GateAndLiftPlace makes
  // the same two objects on a later entry.
  g_work->hitLift = Mesh(&HitSysSat, kBlockMeshes, 3);
  g_work->wallLift = Mesh(&HitSysEat, kBlockWalls, 2);
  RoomStart(LiftPropRelease);
  AreaEnable(21, 0);
  EvtTaskEnd();
}

void Area21Lift(uint32_t) {
  if (RoomFlagIs(kFlagLift)) return EvtTaskEnd();
  RoomMessage(4, 0);
  // Answer 1 is the one that agrees. Any other leaves the lift as it was and the area still armed.
  if (SceWaitAnswer() != 1) return EvtTaskEnd();
  // Set before the scene, so using the area again ends at the test above. Gate 173's lever and the
  // second reinforcement also depend on this flag.
  RoomFlagOn(kFlagLift);
  RoomSound(23);
  SceEventLock(1);
  RoomCamera(6);
  PlacementData data;
  const ModelObject* lift = SetObjGet(kObjLift);
  // The scene goes on without the prop when the lift object or the prop's data is not there.
  if (lift && St2CoreProp(&data)) {
    if (EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &lift->position, &lift->rotation, 1)) {
      HitBodyInit(&prop->body, 0.0f, 0.0f, 0.0f, 2000.0f, 2000.0f, 2000, 2000.0f, 0, 2, 0);
      HitBodySetMode(&prop->body, 3);
      prop->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      // Kept as a checked reference for LiftPropRelease, which runs on its own after the scene.
      RoomUnitSet(&g_work->liftProp, prop);
    }
  }
  RoomEffect(nullptr, 1, 0, kEffectScene, kGroupScene);
  RoomSkipArm(LiftEnd, kGlobalSkipped);
  g_work->loopSound = RoomSound(13);
  RoomSetObjMoved(kObjDoor183);
  // From its low place at 4000 the lift has 7225 to go, the same distance as door 183 from 1491 to
  // 8716. That is 145 steps of 50, which end 25 too high, and the two heights set after the loop
  // correct it.
  while (RoomSetObjMoved(kObjLift) && RoomSetObjY(kObjLift) < kLiftTop) {
    RoomSetObjSetY(kObjLift, RoomSetObjY(kObjLift) + 50.0f);
    RoomSetObjSetY(kObjDoor183, RoomSetObjY(kObjDoor183) + 50.0f);
    EvtWait(1);
  }
  RoomSetObjSetY(kObjLift, kLiftTop);
  RoomSetObjSetY(kObjDoor183, kDoor183Top);
  RoomSound(14);
  RoomCameraWait();
  RoomSkipDisarm();
  LiftEnd(0);
}

// Shared end of gate 173's scene. It places the gate, swaps the closed collision for the open one
// and, with the game variant, brings in members 21 and 22.
void Gate173End(uint32_t) {
  if (FlagArrayTest(kGlobalSkipped)) SceneEffectsEnd();
  if (ModelObject* gate = RoomSetObjMoved(kObjGate173)) {
    Vec4 at = gate->position;
    at.z = kGate173Open;
    ModelSetPos(gate, &at);
  }
  EvtWait(2);
  SetObjsStill({kObjGate173});
  CamReturnToArea(0);
  SceEventUnlock(0);
  R209Work& w = *g_work;
  w.hitGate173Open = Mesh(&HitSysSat, kBlockMeshes, 4);
  w.wallGate173 = Mesh(&HitSysEat, kBlockWalls, 3);
  // Clearing the pointer after the delete keeps the work block from holding a collision object
  // that is gone.
  if (w.hitGate173Closed) HitObjDelete(&HitSysSat, w.hitGate173Closed);
  w.hitGate173Closed = nullptr;
  // The two are bound as soon as the gate is open, but their status 0x1 waits until area 37 has
  // been touched.
  if (g_SystemWork->game.normalDifficulty) {
    Bind(&w.members[21].handle, 161);
    Bind(&w.members[22].handle, 162);
    while (!AreaIsTouched(37)) EvtWait(1);
    const auto* door = static_cast<const EmDoor*>(Door(33));
    if (door && door->hp > 0 && !(door->doorBits & DOOR_OPEN)) EvtWait(1);
    for (int m : {21, 22}) ActorSetStatus(&w.members[m].handle, 0x1);
  }
  EvtTaskEnd();
}

// The lever of gate 173: usable once the lift is up, else message 6.
void Area27Gate173(uint32_t) {
  if (!RoomFlagIs(kFlagLift) || RoomFlagIs(kFlagGate173)) {
    RoomMessage(6, 0);
    return EvtTaskEnd();
  }
  RoomMessage(5, 0);
  if (SceWaitAnswer() != 1) return EvtTaskEnd();
  RoomSound(23);
  // The flag and the area change before the scene starts, so the lever cannot be used twice.
  // WaveDirector's last stage also waits for this flag.
  RoomFlagOn(kFlagGate173);
  AreaEnable(27, 0);
  SceEventLock(1);
  RoomEffect(nullptr, 1, 1, kEffectScene, kGroupScene);
  RoomCamera(14);
  RoomSkipArm(Gate173End, kGlobalSkipped);
  g_work->loopSound = RoomSound(15);
  // From its closed z of 0 the gate takes 67 steps of 50 and reaches 3350. The block after the
  // loop brings it back to 3322.
  for (ModelObject* gate = RoomSetObjMoved(kObjGate173); gate && gate->position.z < kGate173Open;
       gate = SetObjGet(kObjGate173)) {
    Vec4 at = gate->position;
    at.z += 50.0f;
    ModelSetPos(gate, &at);
    EvtWait(1);
  }
  if (ModelObject* gate = SetObjGet(kObjGate173)) {
    Vec4 at = gate->position;
    at.z = kGate173Open;
    ModelSetPos(gate, &at);
  }
  RoomSoundStop(&g_work->loopSound);
  RoomSound(16);
  RoomCameraWait();
  RoomSkipDisarm();
  Gate173End(0);
}

// Area 27's lever becomes usable once item box 32 is destroyed.
void ItemBox32Watch(uint32_t) {
  EnemyBase* box = nullptr;
  // Without the box the lever is not armed by this script.
  if (EtcGetItemBox(32, &box)) {
    RoomUnitRef ref;
    RoomUnitSet(&ref, box);
    // Ends when the box has no hit points left or when the reference no longer finds it, so a box
    // already released counts as destroyed.
    while (const auto* b = RoomUnit<EnemyBase>(ref)) {
      if (b->hp <= 0) break;
      EvtWait(1);
    }
    RoomAreaSet(27, Area27Gate173);
  }
  EvtTaskEnd();
}

// ---- Tasks the room stops ----------------------------------------------------------------------------------

// A script started at the room's level; a refused start is one line naming the script.
R209Task Launch(TaskEntry script, const char* name, uint32_t argument = 0) {
  // The pair is what Stop needs later. After a refused start both parts are null.
  EventTaskSlot* slot = ROOM_CALL(RoomTaskStart, script, argument, ROOM_TASK_INHERIT);
  if (!slot) RoomFault("no free task level for %s", name);
  return R209Task{slot, slot ? script : nullptr};
}

void Stop(R209Task* t) {
  // The slot may have passed to another script since the launch, so it is killed only while it
  // still runs the stored one.
  if (RoomTaskRuns(t->slot, t->script)) EvtTaskKill(t->slot);
  *t = R209Task{};
}

// ---- The courtyard squads -------------------------------------------------------------------------------

constexpr float kYard = 7216.0f;
// Points 0 to 11 are the targets of kTargets. Points 12 to 15 are the ones kRoutes puts in between
// on the way around.
constexpr float kYardPoint[16][2] = {
    {-74403.0f, 13395.0f}, {-74170.0f, 14660.0f}, {-75500.0f, 7950.0f},  {-74507.0f, 0.0f},
    {-73985.0f, 1270.0f},  {-66500.0f, 0.0f},     {-58477.0f, 1045.0f},  {-58380.0f, 115.0f},
    {-60500.0f, 7600.0f},  {-57865.0f, 14221.0f}, {-58422.0f, 13990.0f}, {-66500.0f, 15500.0f},
    {-75480.0f, 7465.0f},  {-66790.0f, 15670.0f}, {-57280.0f, 7780.0f},  {-66350.0f, -343.0f}};
constexpr float kGateExit[kGates][2] = {
    {-58048.0f, 14032.0f}, {-58390.0f, 628.0f}, {-74392.0f, 266.0f}, {-74265.0f, 14347.0f}};
constexpr int kSquadFirst = 7, kSquadLast = 14;

// Puts every yard point at the one height kYard, as GateExit does for the gates.
Vec4 YardPoint(int n) { return Vec4{kYardPoint[n][0], kYard, kYardPoint[n][1], 1.0f}; }
Vec4 GateExit(int g) { return Vec4{kGateExit[g][0], kYard, kGateExit[g][1], 1.0f}; }

// The gate entrances: member, enemy-set entry, gate.
struct Entrance {
  int member, entry, gate;
};
// The index is the argument given to GateEntrance. Entrances 0 to 3 belong to the squad scene, 4
// and 5 to WaveDirector's next stage.
constexpr Entrance kEntrances[6] = {{9, 152, 3}, {11, 154, 1}, {12, 155, 0}, {10, 153, 2}, {7, 144, 2}, {8, 145, 0}};

void MoveTo(const ActorHandle* h, const Vec4& at, uint32_t order) { ActorCallOp16(h, &at, order); }

// List entry i of `activeList` in area 38 + k this frame.
bool MemberInArea(int i, int area) {
  // Same layout as in Presence. Entry 2 in area 41 is bit 8 + 16 + 3 = 27 of word 0, and entry 3
  // in area 38 is bit 32, the top bit of word 1.
  const int n = 8 + 8 * i + (area - 38);
  return (g_work->presenceNow[n / 32] & (0x80000000u >> (n % 32))) != 0;
}

// One row of a zone's route builder: when the member is in one (or all) of its areas, the route is
// `with` then the target when the target is one of `targets`, else `other` then the target.
struct RouteRow {
  // 0 marks an unused place. A row whose three areas are 0 does not match and just fills up its
  // zone.
  int areas[3];
  bool all;
  int targets[3];
  // In walking order, with -1 for an unused place.
  int with[2];
  int other;  // -1 none
};
constexpr int kNone = -1;
// Indexed by the zone the player has entered. The rows are tried from the top and the first match
// decides, so their order matters when a member stands in several areas.
constexpr RouteRow kRoutes[4][4] = {
    {{{39, 0, 0}, false, {8, 9, 10}, {15, 14}, 15},
     {{44, 45, 0}, false, {8, 9, 10}, {14, kNone}, kNone},
     {{38, 0, 0}, false, {6, 7, 8}, {13, 14}, 13},
     {{40, 41, 0}, false, {6, 7, 8}, {14, kNone}, kNone}},
    {{{38, 39, 0}, true, {5, 6, 7}, {15, kNone}, kNone},
     {{40, 41, 38}, false, {5, 6, 7}, {12, 15}, 12},
     {{42, 43, 0}, false, {3, 4, 5}, {15, kNone}, kNone},
     {{0, 0, 0}, false, {kNone, kNone, kNone}, {kNone, kNone}, kNone}},
    {{{43, 0, 0}, false, {0, 1, 2}, {15, 12}, 15},
     {{44, 45, 0}, false, {0, 1, 2}, {12, kNone}, kNone},
     {{42, 0, 0}, false, {2, 3, 4}, {13, 12}, 13},
     {{40, 41, 0}, false, {2, 3, 4}, {12, kNone}, kNone}},
    {{{38, 0, 0}, false, {9, 10, 11}, {13, kNone}, kNone},
     {{44, 45, 39}, false, {9, 10, 11}, {12, 13}, 12},
     {{42, 43, 0}, false, {0, 1, 11}, {13, kNone}, kNone},
     {{0, 0, 0}, false, {kNone, kNone, kNone}, {kNone, kNone}, kNone}}};

// Tests one row against the areas list entry i was found in this frame, so Presence must have run
// first.
bool RowMatches(const RouteRow& row, int i) {
  int in = 0, count = 0;
  for (int a : row.areas) {
    if (!a) continue;
    ++count;
    in += MemberInArea(i, a) ? 1 : 0;
  }
  // The count test keeps a filler row with `all` set from matching on 0 == 0.
  return count && (row.all ? in == count : in > 0);
}

// i is a position in activeList and not a member number. For zone 0, a member in area 39 and
// target 8, the route is points 15, 14, 8, stored as 16, 15, 9. With target 6 it is points 15, 6,
// stored as 16, 7.
void RouteBuild(int zone, int i, int target) {
  R209Member& m = g_work->members[g_work->activeList[i]];
  m.restart = 1;
  // Old entries must go, because the walker reads up to the first 0 and a shorter route would
  // otherwise run on into the previous one.
  for (uint8_t& r : m.route) r = 0;
  int n = 0;
  for (const RouteRow& row : kRoutes[zone]) {
    if (!RowMatches(row, i)) continue;
    const bool hit = std::find(std::begin(row.targets), std::end(row.targets), target) != std::end(row.targets);
    if (hit) {
      for (int p : row.with)
        if (p != kNone) m.route[n++] = static_cast<uint8_t>(p + 1);
    } else if (row.other != kNone) {
      m.route[n++] = static_cast<uint8_t>(row.other + 1);
    }
    break;
  }
  // At most two points come before the target, so three of the five entries are used and a 0 is
  // left to end the route. With no matching row the target stands alone.
  m.route[n] = static_cast<uint8_t>(target + 1);
}

// The targets of list entries 0 to 3 when the player has just entered zone z, by the active count.
constexpr int kTargets[4][4][4] = {
    {{8}, {6, 10}, {6, 8, 10}, {6, 7, 9, 10}},
    {{5}, {4, 6}, {4, 5, 6}, {4, 3, 7, 6}},
    {{2}, {0, 4}, {0, 2, 4}, {0, 1, 3, 4}},
    {{11}, {0, 10}, {0, 10, 11}, {9, 10, 0, 1}}};

// Acts on the frame the player enters a zone. With two active members and zone 1, for example,
// list entry 0 goes to point 4 and entry 1 to point 6.
void SquadReroute() {
  R209Work& w = *g_work;
  // kTargets has columns for one to four members. With any other number the routes stay as they
  // are.
  if (w.activeCount < 1 || w.activeCount > 4) return;
  for (int zone = 0; zone < 4; ++zone) {
    // Word 4 starts at bit 128, so zone 0 is its top bit. If two zones are entered in one frame
    // the lower number wins.
    if (!(w.presenceEntered[4] & (0x80000000u >> zone))) continue;
    for (int i = 0; i < w.activeCount; ++i) RouteBuild(zone, i, kTargets[zone][w.activeCount - 1][i]);
    return;
  }
}

// Leads the gate members along their routes, one point at a time. It passes over members that are
// inactive or have not yet left their gate.
void SquadWalker(uint32_t) {
  for (;;) {
    for (int n = kSquadFirst; n <= kSquadLast; ++n) {
      R209Member& m = g_work->members[n];
      if (!ActorIsActive(&m.handle) || !m.enabled) continue;
      // A new route overrides a walk in progress: the first point is ordered at once and the later
      // ones follow from step 1.
      if (m.restart) {
        ActorEngage(&m.handle);
        m.step = 0;
        if (m.route[0]) MoveTo(&m.handle, YardPoint(m.route[0] - 1), 1);
        m.restart = 0;
        m.step = 1;
      } else if (ActorGetAction(&m.handle) != 1) {
        // Reached when action 1, the walk, is over. The next point is ordered if the route has
        // one. At the end of the route the member just stays engaged.
        ActorEngage(&m.handle);
        if (m.step < 5 && m.route[m.step]) MoveTo(&m.handle, YardPoint(m.route[m.step] - 1), 1), ++m.step;
      }
    }
    EvtWait(1);
  }
}

// Areas 14 to 17 cover gates 0 to 3 in order. No unit counts as not being there.
bool GateInArea(int gate, const ModelObject* unit) { return unit && AreaHasObject(14 + gate, unit); }

// Brings one member in through its gate and hands it to SquadWalker. It waits for a shut gate
// first, so two entrances through the same gate follow one another.
void GateEntrance(uint32_t entrance) {
  const Entrance& e = kEntrances[entrance];
  R209Mover* gate = &g_work->gates[e.gate];
  R209Member& m = g_work->members[e.member];
  while (!IsAt(*gate, 0)) EvtWait(1);
  if (!Bind(&m.handle, e.entry)) return EvtTaskEnd();
  // From now on Presence lists the member, which WaveDirector sees in activeCount, although the
  // walker does not steer it yet.
  m.inPlay = 1;
  // Lets the member go on moving during the squad scene. SquadSceneEnd or the end of this script
  // takes it back.
  ActorSetPauseRun(&m.handle, 1);
  Vec4 held{};
  ActorGetPos(&m.handle, &held);
  RequestOpen(gate);
  while (!IsAt(*gate, 1)) {
    // Set again on each frame of the opening, so the member stays behind the gate until it is
    // fully open.
    ActorSetPos(&m.handle, &held);
    ActorHold(&m.handle);
    EvtWait(1);
  }
  MoveTo(&m.handle, GateExit(e.gate), 1);
  while (ActorIsActive(&m.handle) && GateInArea(e.gate, ActorGet(&m.handle))) EvtWait(1);
  // Given when the member has left the gate's area or is no longer active, so routes do not pull
  // it aside inside the gateway.
  m.enabled = 1;
  // OpenStep took the wall away. It comes back here, before the gate starts to move, so the way is
  // blocked for the 30 frames of delay as well.
  HitEnable(gate->hit, true);
  EvtWait(30);
  RequestClose(gate);
  while (!IsAt(*gate, 0)) EvtWait(1);
  ActorSetPauseRun(&m.handle, 0);
  EvtTaskEnd();
}

// Entrances 1 and 3 come in either way. The others need a nonzero game variant, so the scene
// brings two or four members.
bool SquadSceneEntrance(int e) { return e == 1 || e == 3 || g_SystemWork->game.normalDifficulty; }

// Skipped, or an entrance whose script was refused: its gate closed at once, its member bound and put
// at the gate's exit.
void SquadSceneEnd(uint32_t) {
  // Shared end of the squad scene. After a full run it leaves the running entrances to finish by
  // themselves and repairs only those that were refused.
  R209Work& w = *g_work;
  const bool skipped = FlagArrayTest(kGlobalSkipped);
  for (int k = 0; k < 4; ++k) {
    if (!SquadSceneEntrance(k)) continue;
    // SquadScene clears the table first, so an empty slot also stands for an entrance not yet
    // launched when the skip came.
    const bool refused = !w.tasks[k].slot;
    if (!skipped && !refused) continue;
    const Entrance& e = kEntrances[k];
    // Shut before the script is killed. A killed GateEntrance can no longer close its gate, and
    // the gate must be at position 0 for the next entrance.
    ForceClosed(&w.gates[e.gate]);
    Stop(&w.tasks[k]);
    R209Member& m = w.members[e.member];
    Bind(&m.handle, e.entry);
    // Does for the member what the stopped script would have done, so that Presence lists it and
    // the walker steers it.
    m.enabled = m.inPlay = 1;
    const Vec4 exit = GateExit(e.gate);
    ActorSetPos(&m.handle, &exit);
    ActorSetPauseRun(&m.handle, 0);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Started after the scene, so no route is followed while the cameras are still showing the
  // gates.
  Launch(SquadWalker, "the squad walker");
  EvtTaskEnd();
}

void SquadScene(uint32_t) {
  R209Work& w = *g_work;
  // Entry 0 may still hold the runner's escape from the streets, and a leftover slot would hide a
  // refused entrance from SquadSceneEnd.
  for (R209Task& t : w.tasks) t = R209Task{};
  SceEventLock(1);
  w.tasks[1] = Launch(GateEntrance, "gate entrance 1", 1);
  if (SquadSceneEntrance(0)) {
    w.tasks[0] = Launch(GateEntrance, "gate entrance 0", 0);
    w.tasks[2] = Launch(GateEntrance, "gate entrance 2", 2);
  }
  RoomSkipArm(SquadSceneEnd, kGlobalSkipped);
  RoomCamera(18);
  RoomCameraWait();
  // Launched after the first camera has finished, so this gate opens under the second one.
  w.tasks[3] = Launch(GateEntrance, "gate entrance 3", 3);
  RoomCamera(19);
  RoomCameraWait();
  RoomSkipDisarm();
  SquadSceneEnd(0);
}

// Takes the two reinforcement handles back once gate 161 has shut. Clearing flag 5 lets
// WaveDirector consider another reinforcement.
void ReinforcementLeave(uint32_t) {
  R209Work& w = *g_work;
  RequestClose(&w.gate161);
  while (!IsAt(w.gate161, 0)) EvtWait(1);
  ActorRelease(&w.reinforcementA);
  ActorRelease(&w.reinforcementB);
  FlagArrayClear(5);
  EvtTaskEnd();
}

void ReinforcementSceneEnd(uint32_t) {
  R209Work& w = *g_work;
  // After a full run OpenAndWait has already brought the gate up.
  if (FlagArrayTest(kGlobalSkipped)) ForceOpen(&w.gate161);
  CamReturnToArea(0);
  ActorSetPauseRun(&w.reinforcementA, 0);
  ActorSetPauseRun(&w.reinforcementB, 0);
  SceEventUnlock(0);
  ActorSetStatus(&w.reinforcementA, 0x1);
  ActorSetStatus(&w.reinforcementB, 0x1);
  // The gate stays open for these 150 frames before the leave script asks it to close.
  EvtWait(150);
  Launch(ReinforcementLeave, "the reinforcements' leave");
  EvtTaskEnd();
}

// kind 0 brings entries 157 and 158, kind 1 brings 159 and 160, both through the same pair of
// handles.
void ReinforcementScene(uint32_t kind) {
  R209Work& w = *g_work;
  // Stays on until ReinforcementLeave is done, which keeps a second scene from using gate 161 and
  // the two handles at the same time.
  FlagArraySet(5);
  while (!IsAt(w.gate161, 0)) EvtWait(1);
  Bind(&w.reinforcementA, kind ? 159 : 157);
  Bind(&w.reinforcementB, kind ? 160 : 158);
  SceEventLock(1);
  ActorSetPauseRun(&w.reinforcementA, 1);
  ActorSetPauseRun(&w.reinforcementB, 1);
  RoomCamera(15);
  RoomSkipArm(ReinforcementSceneEnd, kGlobalSkipped);
  OpenAndWait(&w.gate161);
  RoomCameraWait();
  RoomSkipDisarm();
  ReinforcementSceneEnd(0);
}

// Sends in the squads as the common enemies fall, members 4 to 6 at rank 8 or more once gate 173 is
// open, and with the game variant up to two reinforcements through gate 161.
void WaveDirector(uint32_t) {
  R209Work& w = *g_work;
  const bool variant = g_SystemWork->game.normalDifficulty != 0;
  int stage = 0;
  bool first = false, second = false;
  // Looks at the fight once a frame. The stage goes forward only, so each wave is sent at most
  // once for each run of this script.
  while (!RoomFlagIs(kFlagShutters)) {
    const int n = SceCountEnemies(0x10, 0x20);
    if (stage == 0 && n <= 2) {
      Launch(SquadScene, "the squad scene");
      stage = 1;
    } else if (stage == 1 && w.activeCount <= (variant ? 2 : 0)) {
      // Entrances 4 and 5 use gates 2 and 0, like entrances 3 and 2. GateEntrance makes them wait
      // until the earlier one has shut the gate.
      Launch(GateEntrance, "gate entrance 4", 4);
      Launch(GateEntrance, "gate entrance 5", 5);
      stage = 2;
    } else if (stage == 2) {
      stage = 3;
    } else if (stage == 3 && RoomFlagIs(kFlagGate173) && w.activeCount <= 1) {
      // Below rank 8 the stage is passed without sending anyone.
      if (g_SystemWork->game.rank >= 8)
        for (int k = 0; k < 3; ++k)
          if (Bind(&w.members[4 + k].handle, 163 + k)) ActorEngage(&w.members[4 + k].handle);
      stage = 4;
    }
    // Bit 64 is game flag 74, and the entered word has it on just for the frame the flag goes on.
    // The conditions below are judged on that frame, and if they fail they wait for the next time
    // it goes on.
    if (variant && (w.presenceEntered[2] & 0x80000000u) && !FlagArrayTest(5)) {
      bool firstNow = false, secondNow = false;
      if (!first) {
        int down = 0;
        for (int k = 0; k < 4; ++k) down += ActorIsActive(&w.members[k].handle) ? 0 : 1;
        // Needs at least two of members 0 to 3 to be inactive.
        first = firstNow = down >= 2;
      }
      if (!second && RoomFlagIs(kFlagLift)) {
        second = secondNow = true;
        Launch(ReinforcementScene, "the second reinforcement", 1);
      }
      // When both fall due on the same frame the second is played and the first counts as spent.
      if (firstNow && !secondNow) Launch(ReinforcementScene, "the first reinforcement", 0);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

// ---- The runner ---------------------------------------------------------------------------------------------

constexpr float kRunnerPoint[8][3] = {{-37320.0f, 1950.0f, 24415.0f}, {-19660.0f, 6000.0f, 27190.0f},
                                      {-30740.0f, 1000.0f, 16330.0f}, {0.0f, 0.0f, 0.0f},
                                      {-24040.0f, 6000.0f, 22300.0f}, {-42270.0f, 4000.0f, 10027.0f},
                                      {-41522.0f, 4000.0f, 7581.0f},  {-18070.0f, 6000.0f, 8900.0f}};
// Status flag 70 (third word, 0x2000000): on while the collider scene runs.
constexpr uint32_t kStatusColliderScene = 70;
constexpr float kColliderTop = 3250.0f;

const ActorHandle* Runner() { return &g_work->runner.handle; }
Vec4 RunnerPoint(int n) { return Vec4{kRunnerPoint[n][0], kRunnerPoint[n][1], kRunnerPoint[n][2], 1.0f}; }

// Goes through runner.point so that the destination is on record. The default order 1 is the walk
// whose end the scripts detect by the action leaving 1.
void RunnerWalk(int n, uint32_t order = 1) {
  g_work->runner.point = n;
  MoveTo(Runner(), RunnerPoint(n), order);
}
void RunnerPlace(int n, float yaw) { ActorPlace(Runner(), kRunnerPoint[n][0], kRunnerPoint[n][1], kRunnerPoint[n][2], yaw); }

// An inactive handle, a missing unit and no hit points all count as down, so the door scripts can
// leave on this one test.
bool RunnerDown() {
  const auto* unit = static_cast<const EnemyBase*>(ActorGet(Runner()));
  return !ActorIsActive(Runner()) || !unit || unit->hp <= 0;
}
bool RunnerIn(int area) {
  const ModelObject* unit = ActorGet(Runner());
  return unit && AreaHasObject(area, unit);
}
// The runner held in its hit state for this frame (the timer its update counts down before it clears it).
void RunnerHoldHit() {
  if (EnemyBase* unit = ActorGetEnemy(Runner())) unit->hitRecord.timer = 2;
}

// The runner's push against other units (its collision body's push bit).
void RunnerPush(bool on) {
  // Switched off while block 172 rises in the runner's scene and on again in RunnerSceneEnd.
  auto* unit = static_cast<EnemyBase*>(ActorGet(Runner()));
  if (!unit) return;
  if (on)
    unit->body.flags |= HIT_BODY_PUSH;
  else
    unit->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
}

// The runner and the object it carries (and the collider when there is one) run through the pause.
void RunnerPauseRun(int on, bool withCollider = false) {
  // The loot is a unit of its own and would stop in a pause if it were not switched together with
  // its carrier.
  ActorSetPauseRun(Runner(), static_cast<uint8_t>(on));
  RoomPauseRun(RoomUnit<ModelObject>(g_work->runnerLoot), on);
  if (withCollider) RoomPauseRun(RoomUnit<ModelObject>(g_work->collider), on);
}

// 0 for a door that is not there, so DoorBusy is false and WhileDoorOpen returns at once.
uint32_t DoorBitsOf(int n) {
  const auto* d = static_cast<const EmDoor*>(Door(n));
  return d ? d->doorBits : 0;
}
void WhileDoorOpen(int n) {
  while (DoorBitsOf(n) & DOOR_OPEN) EvtWait(1);
}
void UntilDoorOpen(int n) {
  while (!(DoorBitsOf(n) & DOOR_OPEN)) EvtWait(1);
}

// The runner active and the unit the aiming line of the player's held weapon hits.
bool RunnerAimedAt() {
  // The player is looked up when its unit exists and the runner is active. A step that finds
  // nothing leaves the answer false.
  const ModelObject* runner = ActorGet(Runner());
  const PlayerBase* player = g_PlayerUnit && ActorIsActive(Runner()) ? PlPlayer() : nullptr;
  const HeldWeapon* held = player ? player->weaponHolder.mainWeapon : nullptr;
  return runner && held && held->aimHitUnit == runner;
}

// Keeps the runner in its hit state between the door 1 scene and the later runner scene, and sends
// it to point 6 when the player aims at it.
void RunnerWatchTask(uint32_t) {
  for (;;) {
    ActorEngage(Runner());
    const bool active = ActorIsActive(Runner());
    if (active) RunnerHoldHit();
    // On the last round the hit state is held once more and no new walk is ordered, so the order
    // of the scene that set the flag stands.
    const bool last = !active || RoomFlagIs(kFlagRunnerLet);
    if (active && !last && RunnerAimedAt()) RunnerWalk(6);
    EvtWait(1);
    if (last) break;
  }
  EvtTaskEnd();
}

void Door1SceneEnd(uint32_t) {
  R209Work& w = *g_work;
  CamReturnToArea(0);
  RunnerPauseRun(0);
  for (int m = 4; m <= 7; ++m) ActorSetPauseRun(&w.members[m].handle, 0);
  for (int m : {6, 7}) ActorSetStatus(&w.members[m].handle, 0x1);
  SceEventUnlock(0);
  // Action 8 is the order given towards the player in Area10Door1Scene. The runner is kept in its
  // hit state until that is over, and then flees to point 5.
  while (ActorGetAction(Runner()) == 8) {
    RunnerHoldHit();
    EvtWait(1);
  }
  RunnerWalk(5);
  Launch(RunnerWatchTask, "the runner watch");
  EvtTaskEnd();
}

void Area10Door1Scene(uint32_t) {
  R209Work& w = *g_work;
  ActorEngage(Runner());
  // The door's bits are read before each wait: the scene waits one frame even for an open door.
  for (uint32_t bits = 0; !(bits & DOOR_OPEN);) {
    // A missing door reads as 0, so the scene does not start without door 1.
    bits = DoorBitsOf(1);
    EvtWait(1);
  }
  SceEventLock(1);
  RunnerPauseRun(1);
  for (int m = 4; m <= 7; ++m) ActorSetPauseRun(&w.members[m].handle, 1);
  RoomCamera(3);
  if (g_PlayerUnit) MoveTo(Runner(), g_PlayerUnit->position, 8);
  // No skip flag is passed, as Door1SceneEnd does the same work on either way out.
  RoomSkipArm(Door1SceneEnd, -1);
  RoomCameraWait();
  RoomCamera(2);
  RoomCameraWait();
  RoomSkipDisarm();
  Door1SceneEnd(0);
}

void Area25And26(uint32_t);
void Area28And29(uint32_t);

// Ends the scene and opens the chase through doors 2 and 3. It then stays on as a script until the
// runner leaves its last point for point 1.
void RunnerSceneEnd(uint32_t) {
  R209Work& w = *g_work;
  if (FlagArrayTest(kGlobalSkipped)) {
    // After a skip the runner has not covered the walk to point 7, so it is put down a short way
    // from that point.
    ActorPlace(Runner(), -20980.0f, 6000.0f, 7828.0f, 1.11f);
    RoomSetObjShow(kObjBlock172, false);
    RoomSoundStop(&w.loopSound);
  }
  if (EnemyBase* extra = EmFindBySetNo(128)) g_EnemyPool.Release(extra);
  CamReturnToArea(0);
  // Ends RunnerWatchTask and is one of the three conditions for the collider scene in RunnerWatch.
  RoomFlagOn(kFlagRunnerLet);
  RunnerPush(true);
  RunnerPauseRun(0);
  // The area number is passed as the argument, since one script serves both sides of a door and
  // chooses by it.
  for (uint32_t a : {26u, 25u}) AreaSetCallback(static_cast<int>(a), ROOM_TASK_LEVEL, 0, Area25And26, a, ROOM_TASK_PLAIN);
  for (uint32_t a : {29u, 28u}) AreaSetCallback(static_cast<int>(a), ROOM_TASK_LEVEL, 0, Area28And29, a, ROOM_TASK_PLAIN);
  RoomDoorUnlockOn(kLockRunner);
  SceEventUnlock(0);
  while (ActorGetAction(Runner()) == 1) EvtWait(1);
  while (!AreaIsTouched(11) && !RunnerAimedAt()) EvtWait(1);
  RunnerWalk(1);
  EvtTaskEnd();
}

void Area22RunnerScene(uint32_t) {
  R209Work& w = *g_work;
  if (!ActorIsActive(Runner())) return EvtTaskEnd();
  while (ScePlayerPortGet().PlGetStatus() != PL_STATUS_IDLE) EvtWait(1);
  // A fixed start makes the walk to point 7 fit the cameras wherever the runner was before.
  ActorPlace(Runner(), -41412.0f, 4000.0f, 10379.0f, 2.27f);
  SceEventLock(1);
  AreaEnable(12, 0);
  RunnerPauseRun(1);
  RunnerWalk(7);
  RoomCamera(12);
  RoomSkipArm(RunnerSceneEnd, kGlobalSkipped);
  const ModelObject* block = SetObjGet(kObjBlock172);
  w.loopSound = RoomSound(3, block ? &block->position : nullptr, block);
  // The block rises 33 a frame until it reaches 2900, and the loop also ends if the object is
  // gone. Later the block is hidden altogether.
  while (RoomSetObjMoved(kObjBlock172) && RoomSetObjY(kObjBlock172) < 2900.0f) {
    RoomSetObjSetY(kObjBlock172, RoomSetObjY(kObjBlock172) + 33.0f);
    EvtWait(1);
    RunnerPush(false);
  }
  RoomSound(4, block ? &block->position : nullptr, block);
  RoomCameraWait();
  RoomSetObjShow(kObjBlock172, false);
  RoomCamera(13);
  RoomCameraWait();
  RoomSkipDisarm();
  RunnerSceneEnd(0);
}

void Area3RunnerOn(uint32_t) {
  RunnerWalk(4);
  EvtTaskEnd();
}

// Runs points 1 and 0 and then heads for 2, waiting for the end of the first two walks. The door
// scripts may stop it part way, after which their own order takes over.
void RunnerEscape(uint32_t) {
  for (int n : {1, 0}) {
    RunnerWalk(n);
    while (ActorGetAction(Runner()) == 1) EvtWait(1);
  }
  RunnerWalk(2);
  EvtTaskEnd();
}

// The runner cornered on this side (the player waits here, or has stood inside 150 frames while the
// runner is outside): outside, game flag 10 lets the frame start the collider scene; else the runner
// holds where it is. Either way the four door areas go off.
bool Cornered(int side) {
  R209Work& w = *g_work;
  if (w.waitSide != side && !(w.runnerOutside == 1 && w.playerInsideFrames >= 150)) return false;
  // Switched off before the caller leaves, and the caller does not switch them on again, so the
  // chase through the doors is over.
  RoomAreasEnable({25, 26, 28, 29}, 0);
  if (w.runnerOutside == 1) {
    FlagArraySet(kGlobalCornered);
  } else {
    // Ordering the runner to its own position replaces the walk it was on.
    Vec4 here{};
    ActorGetPos(Runner(), &here);
    MoveTo(Runner(), here, 1);
    ActorSetMode(Runner(), 0);
  }
  return true;
}

// In use or open: a door script started at such a moment leaves without touching the chase.
bool DoorBusy(int n) { return (DoorBitsOf(n) & (DOOR_IN_USE | DOOR_OPEN)) != 0; }

void BindGuard0() { ActorBindEnemy(&g_work->members[0].handle, 121, 3, 0, 0, 0); }

// Door 2's side: area 26 takes the runner through it, area 25 turns it back or corners it.
void Area25And26(uint32_t area) {
  R209Work& w = *g_work;
  // Leaves the areas as they are, so a later touch can start the script again.
  if (RunnerDown() || DoorBusy(2)) return EvtTaskEnd();
  // Both sides go off while this script waits on the door, so it cannot run twice at once. They
  // come back on at the end unless the runner was cornered.
  RoomAreasEnable({25, 26}, 0);
  if (area == 26) {
    if (ActorIsActive(Runner())) {
      if (w.runnerOutside) {
        // The runner is put at point 1, and area 3 then sends it on to point 4.
        const Vec4 p1 = RunnerPoint(1);
        ActorSetPos(Runner(), &p1);
        AreaSetCallback(3, ROOM_TASK_LEVEL, 0, Area3RunnerOn, 0, ROOM_TASK_PLAIN);
      } else {
        // A runner that is inside but not in area 5 is first put at point 0, then goes on when the
        // door opens.
        if (!RunnerIn(5)) RunnerPlace(0, 2.32f);
        UntilDoorOpen(2);
        RunnerWalk(4);
      }
    }
    BindGuard0();
    WhileDoorOpen(2);
  } else {
    if (Cornered(2)) return EvtTaskEnd();
    RunnerWalk(1);
    WhileDoorOpen(2);
  }
  // Judged after the door has closed again. If the player ended up outside the runner heads for
  // point 1, otherwise side 1 becomes the one where Cornered succeeds next.
  if (w.playerOutside)
    RunnerWalk(1);
  else
    w.waitSide = 1;
  RoomAreasEnable({25, 26}, 1);
  EvtTaskEnd();
}

// Door 3's side, the mirror image; its outward run is the escape script, started once a visit.
void Area28And29(uint32_t area) {
  R209Work& w = *g_work;
  if (RunnerDown() || DoorBusy(3)) return EvtTaskEnd();
  RoomAreasEnable({28, 29}, 0);
  if (area == 29) {
    BindGuard0();
    if (w.runnerOutside) {
      // Read before the wait, because the runner can leave area 4 while the door is still shut.
      const bool in4 = RunnerIn(4);
      UntilDoorOpen(3);
      if (in4) {
        RunnerWalk(2);
      } else if (!w.escapeStarted) {
        // Stays set, so the escape is launched once for this work block.
        w.escapeStarted = 1;
        w.tasks[0] = Launch(RunnerEscape, "the runner's escape");
      }
    } else {
      if (!RunnerIn(7)) RunnerPlace(1, 2.32f);
      UntilDoorOpen(3);
      // Stopped before the new order, since the escape would send the runner on to its own next
      // point afterwards.
      Stop(&w.tasks[0]);
      RunnerWalk(2);
    }
    WhileDoorOpen(3);
  } else {
    if (Cornered(1)) return EvtTaskEnd();
    Stop(&w.tasks[0]);
    RunnerWalk(0);
    WhileDoorOpen(3);
  }
  if (w.playerOutside) {
    // The escape may have been launched further up in this same run, so it is stopped again before
    // the order back to point 0.
    Stop(&w.tasks[0]);
    RunnerWalk(0);
  } else {
    w.waitSide = 2;
  }
  RoomAreasEnable({28, 29}, 1);
  EvtTaskEnd();
}

// The pickup of area 143 shown (its light selection swapped) and run through the pause, or back.
void Item143Show(bool on) {
  ModelObject* pickup = AreaGetItemUnit(143);
  if (!pickup) return;
  RoomPauseRun(pickup, on ? 1 : 0);
  // Swaps bit 0x20 for 0x10 while the pickup is shown and back afterwards. The other bits stay as
  // they were.
  pickup->lightMask = static_cast<uint8_t>(on ? (pickup->lightMask & ~0x20) | 0x10 : (pickup->lightMask & ~0x10) | 0x20);
}

void Item143End(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  Item143Show(false);
  EvtTaskEnd();
}

void Item143Scene(uint32_t) {
  while (ActorIsActive(Runner())) EvtWait(1);
  // Waits a little after the runner has become inactive, then area 143, off since RunnerPhase, is
  // switched on and its pickup shown.
  EvtWait(15);
  SceEventLock(1);
  AreaEnable(143, 1);
  Item143Show(true);
  RoomCamera(24);
  RoomSkipArm(Item143End, -1);
  RoomCameraWait();
  RoomSkipDisarm();
  Item143End(0);
}

// Moves the collider and its enemy wall as one. Without the unit nothing is moved.
void ColliderSetY(float y) {
  R209Work& w = *g_work;
  ModelObject* c = RoomUnit<ModelObject>(w.collider);
  if (!c) return;
  SetY(c, y);
  if (w.colliderWall) HitObjSetMatrix(w.colliderWall, &c->position, &c->rotation);
}

void ColliderSceneEnd(uint32_t) {
  R209Work& w = *g_work;
  if (FlagArrayTest(kGlobalSkipped)) {
    RoomSoundStop(&w.loopSound);
    ColliderSetY(kColliderTop);
  }
  CamReturnToArea(0);
  RunnerPauseRun(0, true);
  SceEventUnlock(0);
  StatFlagClear(kStatusColliderScene);
  ActorSetStatus(Runner(), 0x1);
  // Launched at the end of this scene, but it waits by itself until the runner is no longer
  // active.
  Launch(Item143Scene, "the item 143 scene");
  EvtWait(150);
  EvtTaskEnd();
}

// The runner's carry operation with the collider and its four carry motions (blocks 34 to 37); an
// absent block is one line naming it, and the operation is not asked.
void RunnerCarry() {
  // Model data and lengths are gathered completely before the call, so the operation is asked with
  // a full set or not at all.
  const uint8_t* motions[EM_CARRY_MOTIONS];
  uint32_t lengths[EM_CARRY_MOTIONS];
  for (int k = 0; k < EM_CARRY_MOTIONS; ++k) {
    motions[k] = RoomDataBlock(kBlockCarry + k, &lengths[k]);
    if (!motions[k]) return St2BlockFault(kBlockCarry + k);
  }
  ROOM_CALL(EmCommonSetCarryMotions, ActorGetEnemy(Runner()), RoomUnit<ModelObject>(g_work->collider), motions,
            lengths);
}

// The runner cornered outside: a block rises from the ground beside door 2 for it to climb.
void ColliderScene(uint32_t) {
  R209Work& w = *g_work;
  if (RunnerDown()) return EvtTaskEnd();
  SceEventLock(1);
  for (int n : {2, 3}) RoomPauseRun(Door(n), 0);
  StatFlagSet(kStatusColliderScene);
  ROOM_CALL(BgmControl, w.bgmChannel, BGM_FADE, 400, 0);
  // The new channel replaces the faded one in the work block, so later fades act on this music.
  w.bgmChannel = ROOM_CALL(BgmPlay, 0, 27, BGM_RESUME, 0, 0);
  const Vec4 at{-27050.0f, 1000.0f, 13348.0f, 1.0f}, turn{0.0f, 0.7853982f, 0.0f, 0.0f};
  if (ModelObject* c = RoomSetObjFromBlocks(kBlockCollider, kBlockCollider + 1, at, turn, nullptr)) {
    RoomUnitSet(&w.collider, c);
    // Made at the same pose as the model, so the two agree before the first ColliderSetY.
    w.colliderWall = Mesh(&HitSysEat, kBlockWalls, 4, &at, &turn);
  }
  // Comes after the collider has been created, because its unit is passed along with the motions.
  RunnerCarry();
  RunnerPauseRun(1, true);
  RoomCamera(17);
  RoomSkipArm(ColliderSceneEnd, kGlobalSkipped);
  const ModelObject* collider = RoomUnit<ModelObject>(w.collider);
  w.loopSound = RoomSound(7, collider ? &collider->position : nullptr, collider);
  // From 1000 up to 3250 this takes 75 steps of 30. The unit is looked up anew after each wait and
  // the loop ends if it has gone.
  for (collider = RoomUnit<ModelObject>(w.collider); collider && collider->position.y < kColliderTop;
       collider = RoomUnit<ModelObject>(w.collider)) {
    ColliderSetY(collider->position.y + 30.0f);
    EvtWait(1);
  }
  ColliderSetY(kColliderTop);
  collider = RoomUnit<ModelObject>(w.collider);
  RoomSound(8, collider ? &collider->position : nullptr, collider);
  RoomCameraWait();
  RoomSkipDisarm();
  ColliderSceneEnd(0);
}

// ---- Set-up pieces ---------------------------------------------------------------------------------------

void RunnerPhase() {
  // Sets the streets up from the start. It runs on any entry before the courtyard flag is on, so
  // the chase begins again then.
  R209Work& w = *g_work;
  // Taken back together with the runner's door lock, because RunnerSceneEnd sets both again when
  // its scene has played.
  RoomFlagOff(kFlagRunnerLet);
  RoomDoorUnlockOff(kLockRunner);
  Bind(&w.runner.handle, 125);
  w.runner.point = -1;
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockLoot, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockLoot + 1, &textureLength);
  if (!model || !texture) {
    St2BlockFault(model ? kBlockLoot + 1 : kBlockLoot);
  } else {
    const Vec4 at{0.0f, -2.0f, 180.0f, 1.0f}, turn{};
    if (ModelObject* loot = ROOM_CALL(ObjCreateModel, model, modelLength, texture, textureLength, &at, &turn)) {
      // The owner is the runner bound above, so the bind has to come first.
      if (ModelObject* runner = ActorGet(&w.runner.handle)) ObjSetOwner(loot, runner, 2);
      ModelPmdAttach("XFile\\Obj\\obm\\obm4300.pmd", loot, nullptr, MODEL_PMD_CLASS_ROOM);
      RoomEffect(loot, 0, 45, kEffectLoot, kGroupLoot);
      RoomUnitSet(&w.runnerLoot, loot);
    }
  }
  constexpr int kGuards[6][2] = {{4, 126}, {5, 127}, {6, 139}, {7, 141}, {1, 123}, {2, 124}};
  // Members 4 to 7 are the ones the door 1 scene lets run through the pause.
  for (const auto& [m, entry] : kGuards) Bind(&w.members[m].handle, entry);
  RoomAreaSet(10, Area10Door1Scene);
  RoomAreaSet(22, Area22RunnerScene);
  RoomAreaSet(13, Area13MusicFade);
  w.bgmChannel = ROOM_CALL(BgmPlay, 0, 20, BGM_RESUME, 0, 0);
  AreaEnable(143, 0);
}

void StatuePlace() {
  ModelObject* centre = SetObjGet(kObjStatueCenter);
  // Measured before the centre is moved to its solved place further down. Afterwards the
  // differences would be wrong.
  for (int i = 0; i < kPieces; ++i) {
    const ModelObject* piece = SetObjGet(kPieceObjects[i]);
    if (piece && centre)
      g_work->pieceOffset[i] = Vec4{piece->position.x - centre->position.x, piece->position.y - centre->position.y,
                                    piece->position.z - centre->position.z, 1.0f};
  }
  if (!RoomFlagIs(kFlagStatue) || !centre) return;
  Vec4 at = centre->position;
  at.z = 14530.0f;
  ModelSetPos(centre, &at);
  // The yaws of states 0, 1, 1, 0, the one combination whose values add up to 6.
  constexpr float kYaw[kPieces] = {0.0f, kPi, kPi, 0.0f};
  for (int i = 0; i < kPieces; ++i) {
    ModelObject* piece = RoomSetObjMoved(kPieceObjects[i]);
    if (!piece) continue;
    const Vec4& o = g_work->pieceOffset[i];
    const Vec4 p{at.x + o.x, at.y + o.y, at.z + o.z, 1.0f}, turn{0.0f, kYaw[i], 0.0f, 0.0f};
    ModelSetPos(piece, &p);
    ModelSetRot(piece, &turn);
  }
  AreaEnable(33, 0);
}

void StatueArm() {
  RoomAreaSet(30, Area30Statue);
  if (g_OptionWork->language != 0) return;  // the hints' texts are in language 0 only
  for (int k = 0; k < kPieces; ++k)
    AreaSetCallback(46 + k, ROOM_TASK_LEVEL, 0, AreaHint, static_cast<uint32_t>(k), ROOM_TASK_PLAIN);
}

void GateAndLiftPlace() {
  R209Work& w = *g_work;
  // Made first on either path. If the gate is already open it is deleted again and replaced by the
  // open gate's mesh and wall.
  w.hitGate173Closed = Mesh(&HitSysSat, kBlockMeshes, 2);
  if (RoomFlagIs(kFlagGate173)) {
    if (w.hitGate173Closed) HitObjDelete(&HitSysSat, w.hitGate173Closed);
    w.hitGate173Closed = nullptr;
    w.hitGate173Open = Mesh(&HitSysSat, kBlockMeshes, 4);
    w.wallGate173 = Mesh(&HitSysEat, kBlockWalls, 3);
  } else if (ModelObject* gate = RoomSetObjMoved(kObjGate173)) {
    Vec4 at = gate->position;
    at.z = 0.0f;
    ModelSetPos(gate, &at);
  }
  if (RoomFlagIs(kFlagLift)) {
    w.hitLift = Mesh(&HitSysSat, kBlockMeshes, 3);
    w.wallLift = Mesh(&HitSysEat, kBlockWalls, 2);
  } else {
    // Both are 7225 below their final heights, so the lift scene can raise them with one loop.
    // With the flag on they keep the pose they were set up with.
    RoomSetObjSetY(kObjLift, 4000.0f);
    RoomSetObjSetY(kObjDoor183, 1491.0f);
  }
}

// ---- The per-frame pieces --------------------------------------------------------------------------------

void Presence() {
  // Builds this frame's bits in a local array and compares them with the last frame's. It must run
  // once a frame, since a second run would wipe the entered and left bits.
  R209Work& w = *g_work;
  uint32_t now[kWords] = {};
  w.activeCount = 0;
  // During the streets phase the bits and the list stay empty, so SquadReroute has nothing to do.
  if (RoomFlagIs(kFlagCourtyard)) {
    for (int m = 7; m <= 14; ++m) {
      const R209Member& member = w.members[m];
      if (member.inPlay == 1 && ActorIsActive(&member.handle)) w.activeList[w.activeCount++] = m;
    }
    // Each pair of areas makes a zone. In area 41, k is 3, so the player sets bit 3 and bit 128 +
    // 3 / 2 = 129, which is zone 1.
    for (int k = 0; k < 8; ++k)
      if (g_PlayerUnit && AreaHasObject(38 + k, g_PlayerUnit)) SetBit(now, k), SetBit(now, 128 + k / 2);
    for (int i = 0; i < w.activeCount; ++i) {
      const ModelObject* unit = ActorGet(&w.members[w.activeList[i]].handle);
      for (int k = 0; k < 8; ++k)
        if (unit && AreaHasObject(38 + k, unit)) SetBit(now, 8 + 8 * i + k);
    }
    // Copied into the bits so that WaveDirector can react to the frame the flag goes on.
    if (FlagArrayTest(74)) SetBit(now, 64);
  }
  for (int i = 0; i < kWords; ++i) {
    const uint32_t old = w.presenceNow[i];
    w.presencePrev[i] = old;
    w.presenceNow[i] = now[i];
    // On now and off before. A word going from 0x80000000 to 0x40000000 gives 0x40000000 entered
    // and 0x80000000 left.
    w.presenceEntered[i] = now[i] & ~old;
    w.presenceLeft[i] = old & ~now[i];
  }
}

// A missing unit counts as outside.
int OutsideAreas5To7(const ModelObject* unit) {
  if (!unit) return 1;
  if (AreaHasObject(5, unit) || AreaHasObject(6, unit)) return 0;
  return AreaHasObject(7, unit) ? 0 : 1;
}

void RunnerWatch() {
  R209Work& w = *g_work;
  if (!ActorIsActive(&w.runner.handle)) {
    // The flag ends the calls to this function. The entrance scene is separate and still waits for
    // door 4.
    RoomFlagOn(kFlagCourtyard);
    if (auto* loot = RoomUnit<ModelObject>(w.runnerLoot)) RoomUnitShow(loot, false);
    RoomEffectsEnd(kGroupLoot);
    return;
  }
  if (RoomFlagIs(kFlagRunnerLet) && !RoomFlagIs(kFlagCollider) && FlagArrayTest(kGlobalCornered)) {
    // Set before the launch, so the request in flag 10, which stays on, starts the scene once.
    RoomFlagOn(kFlagCollider);
    Launch(ColliderScene, "the collider scene");
  }
  if (ActorGetAction(&w.runner.handle) != 1) w.runner.point = -1;
  const ModelObject* runner = ActorGet(&w.runner.handle);
  w.runnerOutside = OutsideAreas5To7(runner);
  w.playerOutside = OutsideAreas5To7(g_PlayerUnit);
  if (!w.runnerOutside) FlagArraySet(kGlobalRunnerInside);
  if (w.playerOutside) {
    w.playerInsideFrames = 0;
  } else {
    FlagArraySet(kGlobalPlayerInside);
    ++w.playerInsideFrames;
  }
  const bool runnerIn4 = runner && AreaHasObject(4, runner);
  const bool playerIn4 = g_PlayerUnit && AreaHasObject(4, g_PlayerUnit);
  // After the runner has been inside at some time, both being outside on the same side of area 4
  // ends the chase through the doors: their areas go off and the runner's mode becomes 0.
  if (FlagArrayTest(kGlobalRunnerInside) && w.runnerOutside == 1 && w.playerOutside == 1 && runnerIn4 == playerIn4) {
    RoomAreasEnable({25, 26, 28, 29}, 0);
    ActorSetMode(&w.runner.handle, 0);
  }
}

}  // namespace

void R209Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R209Work& w = *g_work;
  w.bgmChannel = -1;
  // The movers come first, because the forced moves below are ignored by a mover that is not yet
  // valid.
  for (int g = 0; g < kGates; ++g) MoverInit(&w.gates[g], kObjGate0 + g);
  MoverInit(&w.shutter2, kObjShutter2);
  MoverInit(&w.shutter3, kObjShutter3);
  MoverInit(&w.gate161, kObjGate161);
  // The shutters begin open on every entry. CourtyardEntry closes them after its scene.
  ForceOpen(&w.shutter2);
  ForceOpen(&w.shutter3);
  if (!RoomFlagIs(kFlagDoor9) && Door(9)) {
    DoorClose(9);
    RoomAreaSet(2, Area2Locked);
    RoomStart(Key163Watch);
  }
  // Until the shutters are open for good, each entry waits for door 4 again and replays the
  // courtyard's entrance.
  if (!RoomFlagIs(kFlagShutters)) {
    ROOM_CALL(ReadModuleGet, kModule1a, nullptr, 0);
    EvtRegisterFunc("evt_r209s00_func", Scene00);
    RoomStart(CourtyardEntry);
  }
  if (!RoomFlagIs(kFlagCourtyard)) {
    RunnerPhase();
  } else {
    RoomSetObjShow(kObjBlock172, false);
    AreaEnable(12, 0);
  }
  StatuePlace();
  if (!RoomFlagIs(kFlagStatue)) StatueArm();
  // Hidden while they stand open. Scene00 shows them when the entrance scene is over.
  RoomSetObjsShow({kObjShutter2, kObjShutter3}, false);
  GateAndLiftPlace();
  AreaEnable(kItemArea, 1);
  if (ModelObject* pickup = AreaGetItemUnit(kItemArea)) {
    const Vec4 scale{0.65f, 0.65f, 0.65f, 0.0f};
    ModelSetScale(pickup, &scale);
  }
  SceAreaOneShot(23, kItemArea, kFlagDoor183, 23, Door183Open, Door183Finish, kObjDoor183, 0);
}

void R209Frame() {
  if (!g_work) return;
  // First, because SquadReroute works from the zone bits entered on this frame.
  Presence();
  if (!RoomFlagIs(kFlagCourtyard)) RunnerWatch();
  SquadReroute();
  // Fades the music when no enemy of ids 0x10 to 0x20 is left, unless a script has already given
  // the channel up.
  if (g_work->bgmChannel != -1 && SceCountEnemies(0x10, 0x20) == 0) {
    ROOM_CALL(BgmControl, g_work->bgmChannel, BGM_FADE, 600, 0);
    g_work->bgmChannel = -1;
  }
  // Last in the frame, so a request made before this call gets its first step on the same frame.
  MoversRun();
}
