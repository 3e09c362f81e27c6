// Room 0x112, under the storm: lightning while status flag 38 holds, room 0x102's ambience, and two
// lamps whose destruction (their EtcModel record words, kept with the room) darkens the set objects
// around them and switches their light group off, every frame, so that they stay dark on a re-entry.
#include "prog/effect/area/eff_water.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kStatusStorm = 38, kFlashId = 1 };
enum : uint16_t { kEtcDestroyed = 0x1 };

// The room's work block, never read.
struct R112Work {
  uint8_t unused;
};
R112Work* g_work = nullptr;

// After a frame, a flash every countdown of St1LightningFrames.
void LightningTask(uint32_t) {
  EvtWait(1);
  for (;;) {
    EvtWait(St1LightningFrames());
    if (!StatFlagTest(kStatusStorm)) continue;
    RoomEffect(nullptr, 1, 3, kFlashId, 0);
    RoomSound(29);
  }
}

// A lamp: its EtcModel instance, the set objects it lights, their dark colour and its light group.
struct Lamp {
  int instance;
  int objects[8];
  int count;
  uint8_t colour[3];
  uint32_t lightGroup;
};
constexpr Lamp kLamps[2] = {{2, {2, 12, 13, 14, 15, 16, 17, 37}, 8, {135, 155, 175}, 8},
                            {1, {6, 34}, 2, {175, 195, 215}, 6}};

bool Destroyed(int instance) {
  const uint16_t* word = RoomGetEtcWord(instance, g_SystemWork->game.currentRoom);
  return word && (*word & kEtcDestroyed);
}

void LampTask(uint32_t n) {
  const Lamp& lamp = kLamps[n];
  bool traced = false;
  for (;;) {
    EvtWait(1);
    if (!Destroyed(lamp.instance)) continue;
    for (int i = 0; i < lamp.count; ++i)
      if (ModelObject* o = SetObjGet(lamp.objects[i]); o && o->dataList)
        ModelDataSetColour(o->dataList, lamp.colour[0], lamp.colour[1], lamp.colour[2]);
    SceEffectPortGet().LightGroupDisable(lamp.lightGroup);
    if (!traced) RoomTrace("LightGroupDisable %u", lamp.lightGroup);
    traced = true;
  }
}

}  // namespace

void R112Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EffWaterQueryBlock(1);
  ST1_START(LightningTask);
  ST1_START(R102AmbienceTask);
  ST1_START(LampTask, 0);
  ST1_START(LampTask, 1);
}

void R112Frame() {}
