// Room 0x315: an arrival on the first visit (the player and a partner placed, each playing its own
// arrival motion while camera 1 looks on) and three one-time prompts: area 4 lifts the first part of
// set object 20, areas 3 and 2 slide set objects 31 and 34 aside by 800 in x. On every later entry
// each of them stands in its final pose from the first frame.
#include "prog/enemy/base/enemy_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagArrival = 0, kFlagPart = 1, kFlagBlock34 = 2, kFlagBlock31 = 3 };
enum : int { kObjPart = 20, kObjBlockRight = 31, kObjBlockLeft = 34, kPartKind = 7, kPartSound = 24,
             kSlideSound = 27, kSlideFrames = 30 };
enum : int { kBlockPlayer = 27, kBlockPartner = 29, kArrivalCamera = 1, kArrivalMusic = 234 };
enum : int { kPartnerFollow = 1 };
// The player's arrival motion: root motion, played as the scripted motions of the player are.
enum : uint32_t { kPlayerMotionFlags = 0x201 };
constexpr float kSlideStep = 26.666666f;

struct R315Work {
  MotionData player;   // block 27 (a motion keeps its data's address)
  MotionData partner;  // block 29
};
R315Work* g_work = nullptr;

// ---- The one-time prompts -------------------------------------------------------------------------------

void PartLift(uint32_t object) { SceDoorAnimate(kPartKind, 0, kPartSound, static_cast<int>(object), -1, -1); }
void PartLifted(uint32_t object) {
  SceDoorAnimate(kPartKind, 1, -1, static_cast<int>(object), -1, -1);
  EvtTaskEnd();
}

// One of the 30 slide steps: set object 31 to +x, any other to -x. False once the object is gone.
bool SlideStep(int object) {
  ModelObject* o = RoomSetObjMoved(object);
  if (!o) return false;
  Vec4 at = o->position;
  at.x += object == kObjBlockRight ? kSlideStep : -kSlideStep;
  ModelSetPos(o, &at);
  return true;
}

void BlockSlide(uint32_t object) {
  const int n = static_cast<int>(object);
  if (!RoomSetObjMoved(n)) return RoomFault("no set object %d", n);
  RoomSound(kSlideSound);
  for (int frame = 0; frame < kSlideFrames && SlideStep(n); ++frame) EvtWait(1);
}
void BlockSlid(uint32_t object) {
  const int n = static_cast<int>(object);
  for (int frame = 0; frame < kSlideFrames && SlideStep(n); ++frame) {
  }
  EvtTaskEnd();
}

// ---- The arrival -------------------------------------------------------------------------------------------

void PlaceAt(ModelObject* unit, const Vec4& at, float yaw) {
  if (!unit) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(unit, &at);
  ModelSetRot(unit, &turn);
}

// The player's external routine, by its third routine byte: the arrival motion started, then played
// to its end (the fourth byte counting its frames) before control goes back. Without the motion the
// player is given back at once.
void PlayerArrival(EnemyBase* player) {
  uint8_t& step = player->routine[2];
  if (step == 0) {
    player->SetPauseRun(1);
    if (!g_work || !g_work->player.base) {
      RoomTrace("PlClearExtRoutine");
      return PlClearExtRoutine();
    }
    ModelMotSet(player, &g_work->player, 0, 0, kPlayerMotionFlags, nullptr);
    step = 1, player->routine[3] = 0;
    return;
  }
  ++player->routine[3];
  if (MotUpdate(player) != 0) {
    RoomTrace("PlClearExtRoutine");
    PlClearExtRoutine();
  }
}

// The partner's waiting routine: its body collision off and its arrival motion started on the first
// call, then played to its end; then its routine bytes cleared, its collision back on and it follows.
void PartnerArrival(EnemyBase* partner) {
  uint8_t& step = partner->routine[2];
  if (step == 0) {
    partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    step = 1;
    if (g_work && g_work->partner.base) {
      ModelMotSet(partner, &g_work->partner, 0, 0, MOT_PLAY_ROOT_MOTION, nullptr);
      return;
    }
  } else if (ModelMotUpdate(partner) == 0) {
    return;
  }
  for (uint8_t& b : partner->routine) b = 0;
  partner->body.flags |= HIT_BODY_ON;
  St3PartnerCommand(kPartnerFollow);
}

void Arrival(uint32_t) {
  R315Work& w = *g_work;
  PlaceAt(g_PlayerUnit, Vec4{8600.0f, 57.0f, -2276.0f, 1.0f}, -1.67f);
  EvtWait(1);
  if (ModelObject* partner = g_PartnerUnit) {
    PlaceAt(partner, Vec4{7073.0f, 57.0f, -3109.0f, 1.0f}, -0.742f);
    RoomMotionBind(&w.partner, kBlockPartner);
    ROOM_CALL(PartnerSetWaitPos, PartnerArrival, nullptr);
  }
  RoomMotionBind(&w.player, kBlockPlayer);
  RoomTrace("PlSetExtRoutine arrival");
  PlSetExtRoutine(nullptr, PlayerArrival);
  RoomEffect(nullptr, 1, 0, 1, 0);
  ROOM_CALL(BgmPlay, 1, kArrivalMusic, BGM_RESUME, 0, 0);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomPauseRun(g_PartnerUnit, 1);
  SceEventLock(1);
  RoomCamera(kArrivalCamera);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomPauseRun(g_PlayerUnit, 0);
  RoomPauseRun(g_PartnerUnit, 0);
  EvtTaskEnd();
}

}  // namespace

void R315Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagArrival)) {
    RoomFlagOn(kFlagArrival);
    RoomStart(Arrival);
  }
  SceAreaOneShot(4, 131, kFlagPart, 4, PartLift, PartLifted, kObjPart, 0);
  SceAreaOneShot(3, 130, kFlagBlock31, 3, BlockSlide, BlockSlid, kObjBlockRight, 0);
  SceAreaOneShot(2, 132, kFlagBlock34, 2, BlockSlide, BlockSlid, kObjBlockLeft, 0);
}

void R315Frame() {}
