// Room 0x506: the second drop bridge. Its first visit opens with the chapter card 21 and the scene
// r506s00, then the map screen; five one-shot doors, music 69 by the nearness of enemies and, after the
// gate event of room 0x507 (progress flag 193), the later layout with its two area scenes.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/drop_bridge.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_system.h"

namespace {

// Each flag goes on as its one-time action begins, not when it ends, so the action is not armed or
// started a second time while its task still waits.
enum : uint32_t {
  kFlagFirstVisit = 10,
  kFlagArea29 = 11,
  kFlagArea33 = 13,
  kFlagArea28 = 14,
  kFlagDoorEnemy = 15,
  kFlagMarked = 16,
};
enum : uint32_t { kGlobalNear = 3, kGlobalPlaying = 4, kProgressArea28 = 190, kStatusArena = 83 };
enum : uint16_t { kRoom = 0x506 };
enum : int { kCard = 21, kFadeSlot = 1, kMusic = 69, kDoorEnemyItemArea = 136, kDoorEnemyEntry = 133 };
enum : uint8_t { kModuleGuards = 40, kItemBoxType = 31 };
constexpr char kSceneFirst[] = "event/evd/r506s00.evd", kScene10[] = "event/evd/r506s10.evd",
               kScene11[] = "event/evd/r506s11.evd";

struct R506Work {
  // Slots 0 to 3 take entries 101, 102, 104 and 105, slots 4 and 5 entries 89 and 94. They are
  // bound only before the gate event, and Area29 culls over all six together.
  ActorHandle slots[6];
};
R506Work* g_work = nullptr;

const St5Door kDoors[5] = {{10, 146, 3, 8, 0, 25, 43, 44, -1},
                           {11, 147, 4, 6, 16, 27, 59, -1, 147},
                           {13, 148, 5, 9, 0, 26, 53, 54, -1},
                           {14, 136, 6, 11, 11, 24, 57, -1, -1},
                           {15, 139, 7, 10, 0, 26, 55, 56, -1}};

void Black() { SceEffectPortGet().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0); }

void FirstVisit(uint32_t) {
  EvtWait(1);
  RoomFlagOn(kFlagFirstVisit);
  St5ChapterOpening(kCard, kSceneFirst, 156);
  // The sound set is chosen only once the opening is over. R506Init chooses it at once on a later
  // visit, and leaves it to this task on the first.
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 1);
  EvtTaskEnd();
}

// The door of item area 136 holds entry 133 running while it opens, the first time only.
void DoorEnemy(uint32_t) {
  RoomFlagOn(kFlagDoorEnemy);
  EnemyBase* e = ActorFindEnemy(kDoorEnemyEntry, -1, 1, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", kDoorEnemyEntry, e ? "made" : "none");
  // The flag is already on, so when no enemy comes back the door does not try again.
  if (!e) return EvtTaskEnd();
  // A reference is kept across the waits instead of the pointer, and the enemy is looked up afresh
  // before its pause run is taken away.
  RoomUnitRef ref;
  RoomUnitSet(&ref, e);
  RoomPauseRun(e, 1);
  SceEventLock(0);
  while (g_SystemWork->game.status2 & STATUS2_SYSTEM_PAUSE) EvtWait(1);
  SceEventUnlock(0);
  RoomPauseRun(RoomUnit<ModelObject>(ref), 0);
  EvtTaskEnd();
}
// Handed to St5DoorsArm as a hook. The work goes into a task of its own because it waits over
// frames.
void BeforeDoor(const St5Door& door) {
  if (door.itemArea == kDoorEnemyItemArea && !RoomFlagIs(kFlagDoorEnemy)) RoomStart(DoorEnemy);
}

void Area29(uint32_t) {
  RoomFlagOn(kFlagArea29);
  ROOM_CALL(ActorCullFarthest, 5, 6, 1, g_work->slots);
  const int n = SceCountEnemies(0x10, 0x20);
  // Counted after the cull. Up to 5 enemies bring in 107 to 110, 6 start at 108, 7 at 109, 8 at
  // 110; from 9 on first is 111 and the loop does not run. With 5 to 8 present the total therefore
  // ends at 9 at most.
  const int first = n <= 5 ? 107 : n <= 8 ? 102 + n : 111;
  for (int entry = first; entry <= 110; ++entry) {
    if (entry != first) EvtWait(1);
    St5BringIn(entry);
  }
  EvtTaskEnd();
}

void AreaScene(uint32_t flag, const char* scene) {
  RoomFlagOn(flag);
  SceEventLock(0);
  RoomPlayScene(scene, 0);
  SceEventUnlock(0);
}
void Area33(uint32_t) {
  AreaScene(kFlagArea33, kScene10);
  EvtTaskEnd();
}
void Area28(uint32_t) {
  AreaScene(kFlagArea28, kScene11);
  Black();
  RoomProgressOn(kProgressArea28);
  ROOM_CALL(AreaTrigger, 34);
  EvtTaskEnd();
}

// Music 69 of the room's bank while an enemy is near, faded out over 600 when none is.
void Music(uint32_t) {
  // Cleared first because a flag still on from before would make the loop believe the music runs
  // and skip the first BgmPlay.
  RoomGlobalOff(kGlobalPlaying);
  for (;;) {
    const bool near = ActorNearestToPlayer(nullptr);
    if (near)
      FlagArraySet(kGlobalNear);
    else
      FlagArrayClear(kGlobalNear);
    // Acts only on a change: near without playing starts the music, playing without near fades it,
    // and the two steady cases just wait a frame. After a change the next look comes 31 frames
    // later, so an enemy at the edge cannot switch the music every frame.
    if (near && !FlagArrayTest(kGlobalPlaying)) {
      RoomGlobalOn(kGlobalPlaying);
      ROOM_CALL(BgmPlay, 0, kMusic, BGM_RESUME, 0, 0);
      EvtWait(30);
    } else if (!near && FlagArrayTest(kGlobalPlaying)) {
      RoomGlobalOff(kGlobalPlaying);
      ROOM_CALL(BgmPlay, 0, kMusic, BGM_FADE, 600, 0);
      EvtWait(30);
    }
    EvtWait(1);
  }
}

// Must run before R506Init sets its area callbacks. It shuts the areas of the layout not in use:
// 33 and 28 before the gate event, 29 and others after it. The early return keeps the door and box
// changes to the later layout.
void SceneReset() {
  RoomAreasEnable({7, 6, 0, 8, 26, 23}, 0);
  RoomSetObjsShow({35, 32, 33, 34, 50}, false);
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(5, &panel) && panel) {
    EmVaultPanelEnable(panel, 0);
    EmVaultPanelAllow(panel, 0, 0);
    ROOM_CALL(EmVaultPanelClear, panel);
  }
  if (!GameProgressFlagTest(ST5_PROGRESS_GATE_EVENT)) return RoomAreasEnable({33, 28}, 0);
  RoomAreasEnable({27, 29, 32, 35}, 0);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(0, &door) && door) ROOM_CALL(EmDoorClose, door);
  for (int instance : {6, 7}) {
    ModelObject* unit = nullptr;
    if (!EtcGetUnitOfType(instance, kItemBoxType, &unit) || !unit) continue;
    // The box is not released here: it loses its bound and active bits and its hp, and its unit
    // stays in place.
    unit->flags &= ~(UNIT_DATA_BOUND | UNIT_ACTIVE);
    static_cast<EnemyBase*>(unit)->hp = 0;
  }
  RoomAreasEnable({137, 138, 157}, 0);
}

}  // namespace

void R506Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagFirstVisit)) St5ChapterCardLoad();
  StatFlagSet(kStatusArena);
  SceneReset();
  if (RoomFlagIs(kFlagFirstVisit)) {
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    ROOM_CALL(SndAmbienceStart, 0, 0);
  }
  if (GameProgressFlagTest(ST5_PROGRESS_GATE_EVENT)) {
    if (!RoomFlagIs(kFlagMarked)) {
      RoomFlagOn(kFlagMarked);
      // The list takes in every entry the earlier layout of this room brings in: the six slots,
      // 107 to 110 of Area29, 114 and the door's 133.
      St5MarkKilled({89, 94, 101, 102, 104, 105, 107, 108, 109, 110, 111, 112, 113, 114, 124, 133});
    }
    if (!RoomFlagIs(kFlagArea33)) RoomAreaSet(33, Area33);
    if (!RoomFlagIs(kFlagArea28)) RoomAreaSet(28, Area28);
  } else {
    ROOM_CALL(ReadModuleGet, kModuleGuards, nullptr, 0);
    if (!RoomFlagIs(kFlagFirstVisit)) RoomStart(FirstVisit);
    if (!RoomFlagIs(kFlagArea29)) RoomAreaSet(29, Area29);
    const int list = g_SystemWork->game.enemySetList;
    // A negative list number cannot be asked about kills, so the entry is then brought in without
    // the test.
    if (list < 0 || !EmSetIsKilled(114, list)) St5BringIn(114);
    AreaEnable(35, 0);
    RoomStart(Music);
    const int firsts[4] = {101, 102, 104, 105};
    for (int i = 0; i < 4; ++i) ActorBindSlot(i, firsts[i], 0, g_work->slots);
    // Once Area29 has run, slots 4 and 5 are left unbound on later entries; the first four are
    // bound regardless.
    if (!RoomFlagIs(kFlagArea29)) {
      ActorBindSlot(4, 89, 0, g_work->slots);
      ActorBindSlot(5, 94, 0, g_work->slots);
    }
  }
  St5DoorsArm(kDoors, 5, BeforeDoor);
  DropBridgeStart(kDropBridge506);
  HitSysSetSlotParams(&HitSysEat, 4, &g_St5WallRow4);
}

void R506Frame() {
  // The bridge is started only after the work block was taken, hence the test.
  if (g_work) DropBridgeFrame();
}
