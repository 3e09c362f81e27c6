// Room 0x30a: a lift. Set object 9 is the platform, moved 11656 units along y by the room's mover; area
// 1 rides it to the far end, area 2 back, the player and a partner within route distance 3000 riding
// along while set object 10's texture scrolls. A ride ends once both the move and its camera sequence
// are over. Area 3 plays a one-time scene; entered with progress flag 52, the room instead plays its
// exit scene once and sends the player on to room 0x316, with no lift set up.
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/model/model_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagExitScene = 0, kFlagScene10 = 1 };
enum : uint32_t { kProgressExit = 52, kGlobalCamerasDone = 0 };
enum : int { kObjPlatform = 9, kObjScroll = 10, kAreaPlatform = 7, kRideFrames = 210 };
enum : uint32_t { kSoundWordsBothHalves = 3 };
enum : uint16_t { kNextRoom = 0x316 };
enum : int { kFadeSlot = 2, kDirUp = 0, kDirBack = 1 };
enum : uint8_t { kFadeKind = 2 };
enum : int { kPartnerRide = 6, kPartnerFollow = 1 };
constexpr float kRise = 11656.0f, kScrollSpeed = 0.05f, kPartnerReach = 3000.0f;
constexpr char kScene10[] = "event/evd/r30as10.evd";

struct R30aWork {
  Mover lift;
};
R30aWork* g_work = nullptr;

// Empties the rider's slot and leaves the others where they are. A null unit is refused because it
// would otherwise compare equal to the empty slots.
void RiderRemove(Mover* m, const ModelObject* unit) {
  for (ModelObject*& rider : m->followers)
    if (unit && rider == unit) rider = nullptr;
}

void BackgroundCollision(ModelObject* unit, bool on) {
  if (!unit) return;
  if (on) unit->body.flags |= HIT_BODY_BACKGROUND;
  else unit->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
}

// A speed of 0 stops the movement but leaves the draw flag set. A missing object or data list is
// passed over, so a ride also works without the scrolling object.
void Scroll(ModelObject* scroll, float speed) {
  if (!scroll || !scroll->dataList) return;
  scroll->dataList->drawFlags |= MODEL_DRAW_UV_SCROLL;
  scroll->dataList->uvScroll[2] = speed;
}

// The ride's cameras: camera 4 to the far end, 6 then 7 back; game flag 0 once the last move is done.
void RideCameras(uint32_t dir) {
  RoomGlobalOff(kGlobalCamerasDone);
  if (dir == kDirUp) {
    RoomCamera(4);
    RoomCameraWait();
  } else {
    RoomCamera(6);
    RoomCameraWait();
    RoomCamera(7);
    RoomCameraWait();
  }
  // Ride waits for this flag before it lets the riders go, so it must be the last thing set.
  RoomGlobalOn(kGlobalCamerasDone);
  EvtTaskEnd();
}

void Ride(uint32_t dir) {
  R30aWork& w = *g_work;
  ModelObject* scroll = SetObjGet(kObjScroll);
  SceEventLock(0);
  g_SceRideWord |= SCE_RIDE_RUNNING;
  // Cleared before RideCameras is started, so a flag left over from an earlier ride cannot end the
  // loop below too soon.
  RoomGlobalOff(kGlobalCamerasDone);
  const bool up = dir == kDirUp;
  MoverSetReverse(&w.lift, up ? 0 : 1);
  AreaEnable(5, up ? 1 : 0);
  AreaEnable(6, up ? 0 : 1);
  Scroll(scroll, up ? kScrollSpeed : -kScrollSpeed);
  RoomStart(RideCameras, dir);
  // Height at which the riders are placed for the start of the ride: -3971 for the way out, 7741
  // for the way back.
  const float y = up ? -3971.0f : 7741.0f;
  ModelObject* player = g_PlayerUnit;
  MoverAddRider(&w.lift, player);
  RoomPauseRun(player, 1);
  if (player) {
    const Vec4 at{37103.0f, y, 27200.0f, 1.0f};
    ModelSetPos(player, &at);
  }
  ModelObject* partner = g_PartnerUnit;
  // A partner at a route distance of exactly 3000 still rides; one farther off, or with no player
  // to measure from, is not placed on the lift.
  if (partner && player && RouteDistance(&player->position, &partner->position) <= kPartnerReach) {
    RoomPauseRun(partner, 1);
    const Vec4 at{37950.0f, y, 27640.0f, 1.0f};
    ModelSetPos(partner, &at);
    St3PartnerCommand(kPartnerRide);
    BackgroundCollision(partner, false);
    partner->body.flags |= HIT_BODY_PUSH;
    player->body.flags |= HIT_BODY_PUSH;
    MoverAddRider(&w.lift, partner);
  }
  RoomSound(0);
  // The wait comes after the test, so no extra frame passes once both parts are over. A finished
  // mover is not stepped again while the cameras still run, and a mover that outlasts the cameras
  // is stepped to its end.
  for (bool moving = true;; EvtWait(1)) {
    // Repeated each frame on whatever unit is the partner at that moment.
    BackgroundCollision(g_PartnerUnit, false);
    if (moving) moving = MoverStep(&w.lift);
    if (!moving && FlagArrayTest(kGlobalCamerasDone)) break;
  }
  RoomSound(1);
  Scroll(scroll, 0.0f);
  RoomPauseRun(player, 0);
  RiderRemove(&w.lift, player);
  // The partner is read afresh, not taken from the start of the ride. For one that stayed behind,
  // RiderRemove finds no slot and changes nothing, and the follow command is sent all the same.
  if (ModelObject* p = g_PartnerUnit) {
    RoomPauseRun(p, 0);
    RiderRemove(&w.lift, p);
    St3PartnerCommand(kPartnerFollow);
    BackgroundCollision(p, true);
  }
  CamReturnToArea(0);
  g_SceRideWord &= ~SCE_RIDE_RUNNING;
  SceEventUnlock(0);
  EvtTaskEnd();
}

void LiftSetup() {
  R30aWork& w = *g_work;
  RoomAreaSet(1, Ride);
  // Area 2 hands Ride kDirBack, whereas area 1 above relies on the argument being 0, which is
  // kDirUp.
  AreaSetCallback(2, ROOM_TASK_LEVEL, 0, Ride, kDirBack, ROOM_TASK_PLAIN);
  // The starting state, with area 5 off and area 6 on, is what a ride back leaves behind; a ride
  // out swaps the two.
  AreaEnable(5, 0);
  AreaEnable(6, 1);
  ModelObject* platform = SetObjGet(kObjPlatform);
  if (!platform) return RoomFault("no set object %d", kObjPlatform);
  MoverInit(&w.lift);
  const Vec4 offset{0.0f, kRise, 0.0f, 0.0f};
  MoverStart(&w.lift, platform, kRideFrames, &offset, 20.0f, 20.0f);
  MoverSetParams(&w.lift, 8, 8, 2.0f, 0.5f, 2.0f);
  // Area 7 is attached to the platform object, which the mover started above carries.
  AreaAttach(kAreaPlatform, platform, 0);
  AreaEnable(kAreaPlatform, 1);
}

void Area3Scene(uint32_t) {
  if (RoomFlagIs(kFlagScene10)) return EvtTaskEnd();
  // Set before the scene plays, so another trigger of the area ends at the test above.
  RoomFlagOn(kFlagScene10);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomPlayScene(kScene10, EVT_FLAG_END_FADE_STARTED);
  // Puts the player at a fixed place after the scene, whatever spot the area was entered from.
  EvtPlacePlayer(30242.9f, 7740.48f, 26319.0f, 2.7415299f);
  EvtTaskEnd();
}

void ExitScene(uint32_t) {
  if (RoomFlagIs(kFlagExitScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagExitScene);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomPlayScene("event/evd/r30as00.evd", 0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  const Vec4 position{12717.0f, 2000.0f, 7351.0f, 1.0f}, angles{0.0f, 1.466f, 0.0f, 0.0f};
  ROOM_CALL(SceJumpRoom, kNextRoom, &position, &angles, 0, kFadeKind);
  EvtTaskEnd();
}

// Acts on exact frames: a 60 frame fade in at the very first frame and a 30 frame fade out at
// frame 50 of cut 7. Other calls pass through without effect.
void Scene00(EventInstance* e, uint32_t) {
  if (e->phase != EVT_PHASE_FRAME) return;
  if (e->cut == 0 && e->frame == 0) FadeFromBlack(kFadeSlot, 60);
  if (e->cut == 7 && e->frame == 50) FadeToBlack(kFadeSlot, 30);
}

}  // namespace

void R30aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Both names lead to the same handler and are registered before the tasks below can play or load
  // a scene.
  EvtRegisterFunc("evt_r30as00_func", Scene00);
  EvtRegisterFunc("evt_r30as98_func", Scene00);
  if (GameProgressFlagTest(kProgressExit)) {
    SndSoundWordsClearRestart(kSoundWordsBothHalves, 0);
    // Flag 52 is used up on this entry, so the next entry sets the lift up as usual.
    GameProgressFlagClear(kProgressExit);
    if (!RoomFlagIs(kFlagExitScene)) RoomStart(ExitScene);
    return;
  }
  if (!RoomFlagIs(kFlagScene10)) {
    RoomAreaSet(3, Area3Scene);
    // Loaded ahead only while the scene is still to come; Area3Scene plays it by the same path.
    EvtLoad(kScene10, 0, nullptr, nullptr, 0, 0);
  }
  LiftSetup();
}

void R30aFrame() {}
