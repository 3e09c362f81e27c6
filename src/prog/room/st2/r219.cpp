// Room 0x219: areas 2 and 3 are the two ends of a lift ride back into this room. Taking one plays the
// departure with the player, the partner and a car moved together, then the area's own handler; an
// entry from this room through entrance 1 or 2 plays the matching arrival. A one-shot door on area 4
// (set object 23, door kind 21) falls into place when used (room flag 1).
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_lift.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagDoorFell = 1, kSysLeaveFlag = 0x800 };
enum : int { kObjDoor = 23, kObjDoorMark = 45, kObjHiddenA = 24, kObjHiddenB = 25, kDoorKind = 21 };
enum : int { kAreaDepart0 = 2, kAreaDepart1 = 3, kAreaDoor = 4, kItemAreaDoor = 132, kCameraDoor = 3 };
enum : int { kBlockCarModel = 30, kBlockCarTexture = 31, kDoorSound = 21 };
enum : uint16_t { kRoomSelf = 0x219, kRoomAmbience = 0x201 };
enum : uint8_t { kPlayerDrawKind = 1, kDoorPromptLabel = 1 };
enum : uint32_t { kAmbienceEffectId = 0xC01 };

struct R219Work {
  uint8_t unused;
};
R219Work* g_work = nullptr;

// The scenes' places (the partner in her script state through them): departures by area (argument 0 area 2, 1 area 3), arrivals by entrance.
St2LiftScene Scene(const Vec4& at, float yaw) {
  return St2LiftScene{{kObjHiddenA, kObjHiddenB}, kBlockCarModel, kBlockCarTexture, at, yaw, yaw, true};
}
const St2LiftScene kDepart[2] = {Scene({0.0f, -200.0f, -9782.0f, 1.0f}, 0.0f),
                                 Scene({-81480.38f, -200.0f, -351366.0f, 1.0f}, 1.5707964f)};
const St2LiftScene kArrive[2] = {Scene({-81575.8f, -200.0f, -332041.94f, 1.0f}, 1.5007963f),
                                 Scene({-19665.781f, -200.0f, -9782.0f, 1.0f}, -0.07f)};
constexpr St2LiftAfter kAfter[2] = {
    {{-78700.0f, 0.0f, -351315.0f, 1.0f}, {-79287.0f, 0.0f, -351366.0f, 1.0f}, 3.02f, -3.02f},
    {{0.0f, 0.0f, -6314.0f, 1.0f}, {-593.0f, 0.0f, -7130.0f, 1.0f}, 0.0f, 0.3f}};

// ---- The door ------------------------------------------------------------------------------------------

const Vec4 kDoorAt{-85522.0f, 45.0f, -353737.0f, 1.0f};
const Vec4 kDoorTurn{1.28598f, -0.072f, 1.57173f, 0.0f};

void DoorFall(int atOnce) {
  RoomTrace("SceDoorAnimate %d %d %d %d", kDoorKind, atOnce, atOnce ? -1 : kDoorSound, kObjDoor);
  SceDoorAnimate(kDoorKind, atOnce, atOnce ? -1 : kDoorSound, kObjDoor, -1, -1);
  if (ModelObject* door = SetObjGet(kObjDoor)) {
    if (ModelPart* part = RoomSetObjPart(kObjDoor)) part->rotation = Vec4{};
    ModelSetPos(door, &kDoorAt);
    ModelSetRot(door, &kDoorTurn);
  }
  RoomSetObjShow(kObjDoorMark, false);
}
void DoorUse(uint32_t) { DoorFall(0); }
void DoorRevisit(uint32_t) {
  DoorFall(1);
  EvtTaskEnd();
}

// ---- The lift ------------------------------------------------------------------------------------------

void Departure(uint32_t which) {
  const int k = which ? 1 : 0;
  St2LiftDepart(kDepart[k], k ? kAreaDepart1 : kAreaDepart0);
}
void Area2Depart(uint32_t) { Departure(0); }
void Area3Depart(uint32_t) { Departure(1); }
void Arrival(uint32_t which) {
  const int k = which ? 1 : 0;
  St2LiftArrive(kArrive[k], kAfter[k]);
}

}  // namespace

void R219Init() {
  g_SystemWork->sysFlags &= ~kSysLeaveFlag;
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (ModelObject* player = g_PlayerUnit) player->modelKind = kPlayerDrawKind;
  RoomAreaSet(kAreaDepart0, Area2Depart);
  RoomAreaSet(kAreaDepart1, Area3Depart);
  const uint16_t from = g_SystemWork->game.previousRoom;
  const uint8_t entrance = g_SystemWork->game.roomOption;
  if (from == kRoomSelf && (entrance == 1 || entrance == 2)) RoomStart(Arrival, entrance - 1u);
  if ((from == kRoomSelf && entrance == 2) || from == kRoomAmbience) {
    ROOM_CALL(SndAmbienceStart, 0, 0);
  }
  SceAreaOneShot(kAreaDoor, kItemAreaDoor, kFlagDoorFell, kCameraDoor, DoorUse, DoorRevisit, 0, 0);
  AreaSetPromptLabel(kAreaDoor, kDoorPromptLabel);
  RoomEffect(nullptr, 1, 1, kAmbienceEffectId, 0);
}

void R219Frame() {}
