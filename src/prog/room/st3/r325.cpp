// Room 0x325: one first-visit scene on area 3, and two render-texture slots taken on every entry.
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t { kFlagScene = 0 };
enum : int { kAreaScene = 3 };
enum : int32_t { kSlotModeValue = 224, kSlotMode = 2 };

// Both pointers are handed by address to the slot allocation in R325Init, so the block has to
// exist before those calls.
struct R325Work {
  RenderTexSlot* texA;
  RenderTexSlot* texB;
};
R325Work* g_work = nullptr;

void SceneNothing(EventInstance*, uint32_t) {}

void SceneTask(uint32_t) {
  // The flag is tested here as well as in R325Init, and set before the scene plays, so a second
  // run of this task ends without replaying it.
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  AreaEnable(kAreaScene, 0);
  RoomPlayScene("event/evd/r325s00.evd", 0);
  EvtPlacePlayer(12050.1f, 2541.71f, 2553.46f, -1.52009f);
  EvtTaskEnd();
}

}  // namespace

void R325Init() {
  // Must come first: the slot calls below go through g_work, which is null until the block is
  // taken.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r325s00_func", SceneNothing);
  EvtRegisterFunc("evt_r325s99_func", SceneNothing);
  if (!RoomFlagIs(kFlagScene)) RoomAreaSet(kAreaScene, SceneTask);
  ROOM_CALL(FbTexSlotAllocMode, &g_work->texA, kSlotModeValue, kSlotMode);
  ROOM_CALL(FbTexSlotAllocMode, &g_work->texB, kSlotModeValue, kSlotMode);
}

void R325Frame() {}
