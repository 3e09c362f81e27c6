// Room 0x102, a small room: the arrival scene r102s00 ends in the shop screen, area 3 turns the first
// part of set object 37 down by 141 degrees once, the ambience is turned down while the player stands
// in area 4, and two watchers darken parts of the room once EtcModel object 1 or 2 is destroyed.
#include "prog/effect/area/eff_water.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagLever = 0, kFlagScene00 = 1 };
enum : int { kObjLever = 37, kShopMode = 0 };
enum : uint8_t { kModule18 = 0x18 };
constexpr float kDegree = 0.017453292f;
constexpr float kLeverDown = -2.4609f;  // -141 degrees
constexpr uint16_t kQuietFromA = 0x101, kQuietFromB = 0x111;
constexpr uint16_t kEtcDestroyed = 0x1;

// The room's work block, never read.
struct R102Work {
  uint32_t unused;
};
R102Work* g_work = nullptr;

// Adds to the present angle, so the steps of Area3Event sum up; a missing part is ignored and the
// event still runs to its end.
void LeverTurn(ModelPart* part, float degrees) {
  if (part) part->rotation.z += degrees * kDegree;
}

void Area3Event(uint32_t) {
  // Set before the movement, so a later visit finds the lever down even if this one was cut short.
  RoomFlagOn(kFlagLever);
  SceEventLock(0);
  RoomCamera(4);
  RoomSound(3);
  ModelPart* part = RoomSetObjPart(kObjLever);
  LeverTurn(part, -3.0f);
  EvtWait(1);
  LeverTurn(part, -3.0f);
  EvtWait(2);
  for (int k = 0; k < 25; ++k) {
    // Each step is 5.4 degrees and 25 of them make 135. With the two steps of 3 before, the total
    // is 141, the angle R102Init sets directly.
    LeverTurn(part, -135.0f * 0.04f);
    EvtWait(1);
  }
  // A small rebound: 1.2 degrees back and forth again, leaving the sum unchanged.
  LeverTurn(part, 1.2f);
  EvtWait(1);
  LeverTurn(part, -1.2f);
  EvtWait(10);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The scene is shown once by its flag. The player is placed for its end, then set down at a second
// spot before the shop screen is requested.
void Area5Event(uint32_t) {
  RoomFlagOn(kFlagScene00);
  SceEventLock(0);
  RoomPlayScene("event/evd/r102s00.evd", 0);
  EvtPlacePlayer(-7850.3501f, -8513.5801f, 35152.8008f, -1.3063f);
  SceEventUnlock(0);
  ROOM_CALL(FadeSet, 1, 0, 0xff000000u, 0, 0.0f, 0);
  St1PlayerSetDown(Vec4{-11093.0f, -8769.0996f, 38613.0f, 1.0f}, -1.6731f);
  ROOM_CALL(SsRequest, SS_REQUEST_SHOP, kShopMode);
  St1BringIn(76);
  EvtTaskEnd();
}

// Set objects darkened with a colour while EtcModel object `word` of the room is destroyed, with their
// light group off.
struct Dimming {
  int word;
  uint8_t colour[3];
  uint32_t lightGroup;
  std::initializer_list<int> objects;
};
const Dimming kDimA{2, {135, 155, 175}, 6, {2, 12, 13, 14, 15, 16, 17, 37}};
const Dimming kDimB{1, {175, 195, 215}, 5, {6, 34}};

// A room without this word counts as not destroyed, so the watcher simply goes on waiting.
bool EtcDestroyed(int word) {
  const uint16_t* w = RoomGetEtcWord(word, g_SystemWork->game.currentRoom);
  return w && (*w & kEtcDestroyed);
}

// Has no end of its own: while the object is destroyed, colours and light group are written again
// every frame. This also covers a visit where it was destroyed earlier.
void Dim(const Dimming& d) {
  EvtWait(1);
  for (;; EvtWait(1)) {
    if (!EtcDestroyed(d.word)) continue;
    for (int n : d.objects) {
      ModelObject* o = SetObjGet(n);
      // An object that is absent or has no data yet is passed over and gets its colour on a later
      // pass.
      if (!o || !o->dataList) continue;
      for (int c = 0; c < 3; ++c) o->dataList->colour[c] = d.colour[c];
    }
    SceEffectPortGet().LightGroupDisable(d.lightGroup);
  }
}
void DimTaskA(uint32_t) { Dim(kDimA); }
void DimTaskB(uint32_t) { Dim(kDimB); }

}  // namespace

void R102AmbienceTask(uint32_t) {
  EvtWait(1);
  const uint16_t from = g_SystemWork->game.previousRoom;
  // Coming from either of these rooms, the ambience starts already lowered, and the loop takes
  // this as its starting state.
  bool lowered = from == kQuietFromA || from == kQuietFromB;
  RoomTrace("SndAmbienceStart 0 %d", lowered ? 1 : 0);
  SndAmbienceStart(0, lowered ? 1 : 0);
  for (;; EvtWait(1)) {
    const bool inside = AreaIsTouched(4) != 0;
    // A volume change is sent only when the player crosses the border of area 4. Arriving lowered
    // but outside the area, the first pass raises the volume over 600.
    if (inside && !lowered) {
      RoomTrace("SndAmbienceSetVolume 0 1 600");
      SndAmbienceSetVolume(0, 1, 600);
      lowered = true;
    } else if (!inside && lowered) {
      RoomTrace("SndAmbienceRestoreVolume 0 600");
      SndAmbienceRestoreVolume(0, 600);
      lowered = false;
    }
  }
}

void R102Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EffWaterQueryBlock(1);
  if (RoomFlagIs(kFlagLever)) {
    if (ModelPart* part = RoomSetObjPart(kObjLever))
      part->rotation.z = kLeverDown;
    else
      RoomFault("no set object %d", kObjLever);
  } else {
    // Armed only while the lever is still up, so it can't be turned a second time.
    RoomAreaSet(3, Area3Event, ROOM_TASK_SYSTEM_PAUSE);
  }
  if (!RoomFlagIs(kFlagScene00)) {
    RoomAreaSet(5, Area5Event);
    ROOM_CALL(ReadModuleGet, kModule18, nullptr, 0);
  }
  ST1_START(R102AmbienceTask);
  ST1_START(DimTaskA);
  ST1_START(DimTaskB);
}

void R102Frame() {}
