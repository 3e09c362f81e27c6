// Room 0x316: the close of a chapter. The first visit plays r316s00, ends chapter 15 (results and save)
// and opens the map screen behind black; then a fight on two sides begins, whose spawns follow the
// side the player stands on, and ends for good once the player leaves through door area 1. Area 2 fades
// out and sends the player back to room 0x30a, area 7 opens door 63 once, item area 131's pickup is
// held in place until scenery word 6 releases it, and area 6 carries an effect of its own.
#include <iterator>

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagVisited = 0, kFlagLeft = 1, kFlagFightLeft = 2, kFlagDoor = 3 };
enum : uint32_t { kStatusRoomEffect = 101, kStatusArea6 = 85, kProgressBack = 52 };
enum : int { kChapter = 15, kAreaFightDoor = 1, kAreaLeave = 2, kAreaSideB = 3, kAreaSideA = 4,
             kAreaBothSides = 5, kAreaEffect = 6, kItemAreaHeld = 131, kEtcDoor = 13, kEtcRelease = 6 };
enum : int { kTypeFirst = 0x10, kTypeLast = 0x20, kFightCap = 4, kEntrySideB = 7, kFightDelay = 30 };
enum : int { kMapFade = 1, kLeaveFade = 2, kLeaveFrames = 60, kEffectFrames = 30 };
enum : uint32_t { kEffectArea = 0x401, kEffectRoom = 0xa01 };
enum : uint16_t { kEtcReleased = 0x1, kBackRoom = 0x30a };
enum : uint8_t { kBackOption = 1, kBackFade = 0 };
constexpr int kEntriesSideA[] = {4, 6};
constexpr int kEntriesMarked[] = {3, 8, 9};
constexpr int kUnlitPanels[] = {16, 17, 18, 24, 25, 26};
constexpr char kScene[] = "event/evd/r316s00.evd";

struct R316Work {
  uint8_t unused;
};
R316Work* g_work = nullptr;

void Scene00(EventInstance*, uint32_t) {}

// ---- The fight ------------------------------------------------------------------------------------------

bool Spawn(int entry) {
  const EnemyBase* made = ActorFindEnemy(entry, -1, 1, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  return made != nullptr;
}

// Side A (entries 4 then 6) and side B (entry 7), each let through by where the player stands: area 5
// both, area 4 side A alone, area 3 side B alone, elsewhere as before. At most 4 fighters at a time;
// an entry is tried once whether or not it stands up.
void Spawner(uint32_t) {
  EvtWait(kFightDelay);
  bool sideA = true, sideB = true, sideBDone = false;
  unsigned nextA = 0;
  for (;; EvtWait(1)) {
    if (AreaIsTouched(kAreaBothSides)) sideA = sideB = true;
    else if (AreaIsTouched(kAreaSideA)) sideA = true, sideB = false;
    else if (AreaIsTouched(kAreaSideB)) sideA = false, sideB = true;
    if (SceCountEnemies(kTypeFirst, kTypeLast) < kFightCap) {
      if (sideA && nextA < std::size(kEntriesSideA)) Spawn(kEntriesSideA[nextA++]);
      if (sideB && !sideBDone) Spawn(kEntrySideB), sideBDone = true;
    }
    if (nextA == std::size(kEntriesSideA) && sideBDone) break;
  }
  EvtTaskEnd();
}

// Leaving through door 1: the fight's enemies gone and its entries 3, 8 and 9 marked, for good.
void FightDoorHook(uint32_t) {
  RoomFlagOn(kFlagFightLeft);
  ROOM_CALL(SceRemoveEnemies, kTypeFirst, kTypeLast);
  for (int entry : kEntriesMarked) EmSetEntrySetFlag(entry, 1);
}

void FightArm() {
  RoomStart(Spawner);
  AreaSetDoorHook(kAreaFightDoor, FightDoorHook, 0);
}

// ---- The first visit ---------------------------------------------------------------------------------

void FirstVisit(uint32_t) {
  if (RoomFlagIs(kFlagVisited)) return EvtTaskEnd();
  RoomFlagOn(kFlagVisited);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  RoomPlayScene(kScene, 0);
  EvtPlacePlayer(764.56f, 34.8707f, -3105.97f, -0.86099f);
  RoomTrace("SceChapterEnd %d %d", kChapter, -1);
  SceChapterEnd(kChapter, -1);
  RoomStart(Spawner);
  SceEffectPortGet().FadeSet(kMapFade, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 0);
  EvtTaskEnd();
}

// ---- Area 2: back to room 0x30a -----------------------------------------------------------------------

void AreaLeave(uint32_t) {
  if (RoomFlagIs(kFlagLeft)) return EvtTaskEnd();
  RoomFlagOn(kFlagLeft);
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  SceEffectPortGet().FadeSet(kLeaveFade, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, kLeaveFrames, 0);
  while (SceEffectPortGet().FadeSlotFlags(kLeaveFade) & FADE_RUNNING) EvtWait(1);
  SceEventUnlock(0);
  RoomProgressOn(kProgressBack);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, none{};
  ROOM_CALL(SceJumpRoom, kBackRoom, &origin, &none, kBackOption, kBackFade);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtTaskEnd();
}

// ---- Door 63, area 6's effect and the held item ---------------------------------------------------------

void Door(uint32_t argument, int atOnce) {
  if (argument == 0) SceDoorAnimate(2, atOnce, 28, 63, -1, -1);
}
void DoorOpen(uint32_t argument) { Door(argument, 0); }
void DoorSetOpen(uint32_t argument) {
  Door(argument, 1);
  EvtTaskEnd();
}

// Inside area 6 its own effect (group g) and status flag 85; outside, group g's effects ended and the
// leaving effect spawned. Each change holds for 30 frames.
void Area6Effect(uint32_t) {
  const uint32_t group = RoomEffectGroup();
  for (;;) {
    while (!AreaIsTouched(kAreaEffect)) EvtWait(1);
    RoomEffect(nullptr, 1, 0, kEffectArea, group);
    StatFlagSet(kStatusArea6);
    EvtWait(kEffectFrames);
    while (AreaIsTouched(kAreaEffect)) EvtWait(1);
    RoomEffectsEnd(group);
    RoomEffect(nullptr, 1, 1, kEffectArea, 0);
    StatFlagClear(kStatusArea6);
    EvtWait(kEffectFrames);
  }
}

bool Released() {
  const uint16_t* word = RoomGetEtcWord(kEtcRelease, g_SystemWork->game.currentRoom);
  return word && (*word & kEtcReleased);
}

// Item area 131's pickup kept where it was shown (no fall) until scenery word 6 has its release bit.
void HoldItem(uint32_t) {
  AreaEnable(kItemAreaHeld, 1);
  RoomUnitRef held;
  RoomUnitSet(&held, AreaGetItemUnit(kItemAreaHeld));
  const ModelObject* pickup = RoomUnit<ModelObject>(held);
  if (!pickup) return EvtTaskEnd();
  const Vec4 at = pickup->position;
  for (; !Released(); EvtWait(1)) {
    ModelObject* unit = RoomUnit<ModelObject>(held);
    if (!unit) break;
    if (AreaRecord* area = AreaFind(kItemAreaHeld)) area->fallSpeed = 0.0f;
    ModelSetPos(unit, &at);
  }
  EvtTaskEnd();
}

}  // namespace

void R316Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  StatFlagClear(kStatusRoomEffect);
  EvtRegisterFunc("evt_r316s00_func", Scene00);
  if (RoomFlagIs(kFlagVisited)) {
    if (!RoomFlagIs(kFlagFightLeft)) FightArm();
  } else {
    EvtLoad(kScene, 0, nullptr, nullptr, 1, 0);
    RoomStart(FirstVisit, 0, ROOM_TASK_SYSTEM_PAUSE);
  }
  if (!RoomFlagIs(kFlagLeft)) {
    RoomAreaSet(kAreaLeave, AreaLeave);
    EnemyBase* door = nullptr;
    if (EtcGetDoor(kEtcDoor, &door) && door) ROOM_CALL(EmDoorClose, door);
  }
  RoomStart(Area6Effect);
  RoomStart(HoldItem);
  for (int n : kUnlitPanels) {
    EnemyBase* panel = nullptr;
    if (EtcGetVaultPanel(n, &panel) && panel) panel->flags &= ~UNIT_ROOM_LIT;
  }
  ROOM_CALL(SetObjShow, 61, 1);
  ROOM_CALL(SetObjShow, 62, 0);
  SceAreaOneShot(7, 132, kFlagDoor, 2, DoorOpen, DoorSetOpen, 0, 0);
  RoomEffect(nullptr, 1, 2, kEffectRoom, 0);
}

void R316Frame() {}
