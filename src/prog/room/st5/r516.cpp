// Room 0x516: the first visit's drop into the room under a black fade; areas that bring enemies out of
// their placements (entry 160 made anew at every visit); a floor area that lights an effect while the
// player stands in it (status flag 85, each change noticed after a 30-frame wait); an item held on a
// panel until EtcModel instance 6 is destroyed; and a one-time door.
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagDropped = 2, kStatusOnFloor = 85 };
enum : int { kAreaFloor = 6, kItemArea = 131, kPanel = 4, kPinPanelWord = 6, kEntryLurker = 160, kModule1e = 0x1e };
enum : uint16_t { kPinPanelBroken = 0x1 };
enum : uint8_t { kLitByRoomLight4 = 0x10 };
constexpr Vec4 kDropAt{-4588.0f, 5375.0f, -6271.0f, 1.0f};

struct R516Work {
  ActorHandle actorA, actorB, actorC, actorD;
};
R516Work* g_work = nullptr;

const St5Door kDoor[1] = {{7, 132, 3, 2, 2, 28, 63, -1, -1}};

EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
void PlayerAt(const Vec4& at) {
  if (g_PlayerUnit) g_PlayerUnit->position = at;
}
void Bind(ActorHandle* handle, int entry) {
  RoomTrace("ActorBindEnemy %d", entry);
  ActorBindEnemy(handle, entry, -1, 0, 1, 1);
}

// The drop: black at once, the player put in and dropping (sub-state 14), its landing sound, the fade
// back over 36 frames, the player put again and turned.
void Entry(uint32_t) {
  EvtWait(1);
  SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  PlayerAt(kDropAt);
  EvtWait(1);
  if (EnemyBase* p = Player()) p->routine[0] = 0, p->routine[1] = 14, p->routine[2] = 0, p->routine[3] = 0;
  EvtWait(2);
  if (g_PlayerUnit) {
    const Vec4 at = g_PlayerUnit->position;
    RoomSound(59, &at);
  }
  EvtWait(8);
  SceEffectPortGet().FadeSet(1, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 36, FADE_MODE_END_OFF);
  PlayerAt(kDropAt);
  EvtWait(30);
  if (g_PlayerUnit) g_PlayerUnit->rotation.y = 0.4f;
  EvtTaskEnd();
}

// The floor's effect while the player stands in area 6; each change waits 30 frames before the next
// is seen.
void FloorEffect(uint32_t) {
  const uint32_t group = RoomEffectGroup();
  bool inside = false;
  for (;;) {
    const bool touched = AreaIsTouched(kAreaFloor) == 1;
    if (!inside && touched) {
      RoomEffect(nullptr, 1, 0, 1, group);
      StatFlagSet(kStatusOnFloor);
      EvtWait(30);
      inside = true;
    } else if (inside && !touched) {
      RoomEffectsEnd(group);
      RoomEffect(nullptr, 1, 1, 1, 0);
      StatFlagClear(kStatusOnFloor);
      EvtWait(30);
      inside = false;
    }
    EvtWait(1);
  }
}

// The item of area 131 put back at its place every frame until the panel under it is destroyed.
void PinItem(uint32_t) {
  AreaEnable(kItemArea, 1);
  RoomUnitRef item;
  RoomUnitSet(&item, AreaGetItemUnit(kItemArea));
  ModelObject* m = RoomUnit<ModelObject>(item);
  if (!m) return EvtTaskEnd();
  const Vec4 at = m->position;
  for (;;) {
    const uint16_t* word = RoomGetEtcWord(kPinPanelWord, g_SystemWork->game.currentRoom);
    if (word && (*word & kPinPanelBroken)) break;
    if (ModelObject* held = RoomUnit<ModelObject>(item)) ModelSetPos(held, &at);
    EvtWait(1);
  }
  RoomTrace("PinItem released");
  EvtTaskEnd();
}

void Pair(uint32_t) {
  Bind(&g_work->actorA, 170);
  EvtWait(1);
  Bind(&g_work->actorB, 171);
  EvtTaskEnd();
}
void Lurker(uint32_t) {
  Bind(&g_work->actorC, kEntryLurker);
  if (ActorIsActive(&g_work->actorC)) ActorSetRoutine(&g_work->actorC, 1, 67, 0, 0);
  EvtTaskEnd();
}
void Single(uint32_t) {
  Bind(&g_work->actorD, 165);
  EvtTaskEnd();
}
// Entry 165 bound as the third once the player looks away (yaw at most -0.9 or at least 0.6), unless
// the third is already active.
void Watch(uint32_t) {
  for (;;) {
    EvtWait(1);
    if (ActorIsActive(&g_work->actorC)) return EvtTaskEnd();
    const float yaw = g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f;
    if (yaw <= -0.9f || yaw >= 0.6f) Bind(&g_work->actorC, 165);
  }
}

}  // namespace

void R516Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(kPanel, &panel) && panel) ROOM_CALL(EmVaultPanelDestroy, panel);
  ROOM_CALL(ReadModuleGet, kModule1e, nullptr, 0);
  if (!RoomFlagIs(kFlagDropped)) {
    RoomFlagOn(kFlagDropped);
    ROOM_START(Entry);
  }
  RoomAreaSet(8, Pair);
  RoomAreaSet(9, Lurker);
  RoomAreaSet(10, Single);
  RoomAreaSet(11, Watch);
  St5DoorsArm(kDoor, 1);
  ROOM_START(FloorEffect);
  ROOM_START(PinItem);
  for (int n : {16, 17, 18, 24, 25, 26}) {
    EnemyBase* lit = nullptr;
    if (EtcGetVaultPanel(n, &lit) && lit) lit->lightMask &= static_cast<uint8_t>(~kLitByRoomLight4);
  }
  uint8_t* lurker = g_SystemWork->game.enemySet[kEntryLurker];
  lurker[EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~(EM_SET_STATE_CREATED | EM_SET_STATE_ENABLED));
}

void R516Frame() {}
