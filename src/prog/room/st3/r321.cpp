// Room 0x321: one first-visit scene on area 2. It marks progress flag 64 (room 0x320's ally is gone),
// places the player, makes a communicator call, raises the scenery model of blocks 27 and 28 with its
// effect and makes entries 103 to 106. Entered again, the model and its effect are there at once and set
// object 15 is hidden.
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagScene = 0, kProgressAllyGone = 64 };
// Flag 42 of the two room-load system flag words (the second word, cleared at every room load).
enum : uint32_t { kSysFlag3Room = 42, kSysFlag3Words = 2 };
enum : int { kAreaScene = 2, kObjHidden = 15, kBlockModel = 27, kBlockTexture = 28, kBlockMotion = 29 };
enum : int { kCommCall = 22, kFirstEntry = 103, kLastEntry = 106, kPrewarmFrames = 200 };
enum : uint32_t { kPropBlend = 10, kPropEffectId = 1, kPropEffectGroup = 0 };
constexpr char kScene[] = "event/evd/r321s00.evd";

// The work block holds the prop's motion, which the prop plays for the whole stay.
struct R321Work {
  MotionData propMotion;
};
R321Work* g_work = nullptr;

void MakeProp() {
  ModelObject* prop = RoomSetObjFromBlocks(kBlockModel, kBlockTexture, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{}, nullptr);
  if (!prop) return;
  prop->volume.flags |= OBJ_VOLUME_HELD;
  if (RoomMotionBind(&g_work->propMotion, kBlockMotion))
    ModelMotSet(prop, &g_work->propMotion, kPropBlend, 0, MOT_PLAY_ROOT_MOTION, nullptr);
  prop->motion.speed = 0.0f;
  prop->flags |= UNIT_FIXED_BOUND;
  prop->SetPauseRun(1);
  ModelPmdAttach("XFile\\Obj\\obm\\obma500.pmd", prop, nullptr, MODEL_PMD_CLASS_ROOM);
  RoomEffect(nullptr, 1, 1, kPropEffectId, kPropEffectGroup);
  EffSetPrewarmFrames(kPrewarmFrames);
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) RoomSetObjShow(kObjHidden, false);
}

void SceneTask(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  RoomProgressOn(kProgressAllyGone);
  RoomPlayScene(kScene, 0);
  EvtPlacePlayer(70385.5f, 13687.6f, -53508.5f, -2.25515f);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{38020.0f, 13688.0f, -39718.0f, 1.0f}, turn{0.0f, 1.663f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  ROOM_CALL(SsCommCall, kCommCall, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  MakeProp();
  for (int entry = kFirstEntry; entry <= kLastEntry; ++entry) {
    const EnemyBase* made = ActorFindEnemy(entry, -1, 1, 1, 1);
    RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  }
  EvtTaskEnd();
}

}  // namespace

void R321Init() {
  FlagWordsSet(&g_SystemWork->roomFlags, kSysFlag3Words, kSysFlag3Room);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (RoomFlagIs(kFlagScene)) {
    RoomSetObjShow(kObjHidden, false);
    MakeProp();
  } else {
    RoomAreaSet(kAreaScene, SceneTask);
    EvtLoad(kScene, 0, nullptr, nullptr, 0, 0);
  }
  EvtRegisterFunc("evt_r321s00_func", Scene00);
}

void R321Frame() {}
