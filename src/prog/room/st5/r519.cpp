// Room 0x519: the animated scenery model of blocks 27 to 29 with its effect, built at every entry, and
// the three enemies that area 5 releases the first time it is touched (room flag 0).
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagAmbush = 0, kRoomFlags3Entry = 42, kRoomFlags3Words = 2 };
enum : uint8_t { kModuleAmbush = 0x1f };
enum : int { kBlockModel = 27, kBlockTexture = 28, kBlockMotion = 29, kPrewarm = 200 };
constexpr char kDrawing[] = "XFile\\Obj\\obm\\obma500.pmd";

// The work block holds the scenery's motion for the stay (the room's design gives it one byte).
struct R519Work {
  MotionData sway;
};
R519Work* g_work = nullptr;

void Ambush(uint32_t) {
  RoomFlagOn(kFlagAmbush);
  for (int entry : {121, 122, 123}) {
    if (entry != 121) EvtWait(1);
    const EnemyBase* made = ActorFindEnemy(entry, -1, 1, 1, 1);
    RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  }
  EvtTaskEnd();
}

// The scenery model: held-volume drawing, its motion standing (blend rate 0), drawn at any distance and
// running through the world pause, with its effect run 200 steps ahead.
void Scenery() {
  ModelObject* m = RoomSetObjFromBlocks(kBlockModel, kBlockTexture, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{}, kDrawing);
  if (!m) return;
  m->volume.flags |= OBJ_VOLUME_HELD;
  if (RoomMotionBind(&g_work->sway, kBlockMotion)) ModelMotSet(m, &g_work->sway, 10, 0, MOT_PLAY_ROOT_MOTION, nullptr);
  m->motion.speed = 0.0f;
  m->flags |= UNIT_FIXED_BOUND;
  m->SetPauseRun(1);
  RoomEffect(nullptr, 1, 1, 1, 0);
  EffSetPrewarmFrames(kPrewarm);
}

}  // namespace

void R519Init() {
  FlagWordsSet(&g_SystemWork->roomFlags, kRoomFlags3Words, kRoomFlags3Entry);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagAmbush)) RoomAreaSet(5, Ambush);
  ROOM_CALL(ReadModuleGet, kModuleAmbush, nullptr, 0);
  AreaEnable(2, 0);
  RoomSetObjShow(15, false);
  Scenery();
}

void R519Frame() {}
