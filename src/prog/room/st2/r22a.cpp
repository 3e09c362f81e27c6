// Room 0x22a, the shaft: the lift platform (set object 79) carries the player down (area 4) or up
// (area 5) with a fade to black between its two stages; a device built from room data takes him from
// the upper level down (area 2) or back up (area 3); area 6 plays the closing scene once and ends
// chapter 13.
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagClosed = 0, kProgressChapter = 47 };
enum : int { kAreaDeviceDown = 2, kAreaDeviceUp = 3, kAreaLiftDown = 4, kAreaLiftUp = 5, kAreaClosing = 6 };
enum : int { kObjScreen = 47, kObjLift = 79, kObjHidden = 80 };
enum : int { kBlockDevice = 27, kBlockDeviceTexture = 28, kBlockDeviceUp = 29, kBlockDeviceDown = 30 };
enum : int { kBlockPlayerUp = 31, kBlockPlayerDown = 32 };
enum : int { kChapter = 13, kChapterDoor = 1 };
// kFadeIn goes with the fades that run from black to clear; those that run from clear to black
// pass mode 0.
constexpr uint32_t kBlack = 0xff000000u, kClear = 0, kFadeIn = 0x80000000u;
constexpr const char* kClosingScene = "event/evd/r22as00.evd";
// The two heights at which a lift ride ends. R22aInit also puts the platform on kLowY when play is
// resumed.
constexpr float kLowY = -8500.0f, kTopY = 26500.0f;

// The one byte every room takes; nothing reads it.
struct R22aWork {
  uint8_t unused;
};
R22aWork* g_work = nullptr;

// Slot 2 is fixed here, and Device's FadeToBlack names the same slot, so that a fade back to clear
// picks up the black left by the one before. The trace prints "clear" for any target other than
// kBlack.
void Fade(uint32_t from, uint32_t to, int frames, uint32_t mode) {
  RoomTrace("FadeSet 2 %s %d", to == kBlack ? "black" : "clear", frames);
  SceEffectPortGet().FadeSet(2, from, to, frames, mode);
}

// Changes the height alone: the position is copied, its y replaced, and the copy set through
// ModelSetPos, so x and z stay as they were. Without a player nothing happens.
void PlayerY(float y) {
  if (ModelObject* player = g_PlayerUnit) {
    Vec4 at = player->position;
    at.y = y;
    ModelSetPos(player, &at);
  }
}
float PlayerY() { return g_PlayerUnit ? g_PlayerUnit->position.y : 0.0f; }
// The player and the platform moved by dy.
void RideBy(float dy) {
  // Both heights get the same dy, so the player keeps his place on the platform while it moves.
  PlayerY(PlayerY() + dy);
  RoomSetObjSetY(kObjLift, RoomSetObjY(kObjLift) + dy);
}

// ---- The lift ------------------------------------------------------------------------------------------

struct LiftWay {
  // sign turns the positive speed of the ride into down (-1) or up (+1), and also picks the
  // comparison that ends the second stage. turnY is the height at which that stage starts.
  float sign;
  int firstCamera, secondCamera;
  float turnY, endY;
};
// In both ways the second stage covers 5000 units: -3500 down to -8500, or 21500 up to 26500.
constexpr LiftWay kDown{-1.0f, 2, 3, -3500.0f, kLowY}, kUp{1.0f, 4, 5, 21500.0f, kTopY};

// Runs as an event task and moves the ride one step per EvtWait(1). The pause, the event lock, the
// ride bit and the shadow stop taken at the start are all given back after the last wait, so an
// early return added in between would have to give them back too.
void LiftRide(const LiftWay& way) {
  ModelObject* player = g_PlayerUnit;
  RoomPauseRun(player, 1);
  SceEventLock(0);
  if (player) SceUnitEventBegin(player);
  g_SceRideWord |= SCE_RIDE_RUNNING;
  g_SystemWork->stopFlags |= STOP_SHADOWS;
  RoomCamera(way.firstCamera);
  RoomSetObjMoved(kObjLift);
  RoomSound(0, player ? &player->position : nullptr);
  // The speed is kept over both stages, so the second one starts at almost full speed.
  float s = 0.0f;
  // The first stage always lasts 80 frames; the fade is renewed until its 65th, so the screen is black
  // 15 frames after it.
  for (int f = 0; f < 80; ++f) {
    EvtWait(1);
    // Each frame closes a tenth of the gap to 100: 10, 19, 27.1 and so on, never above 100. Over
    // the 80 frames of the first stage this adds up to about 7100 units.
    s += (100.0f - s) * 0.1f;
    RideBy(way.sign * s);
    if (f < 65) Fade(kClear, kBlack, 15, 0);
  }
  RoomTrace("LiftStage 1 at %.0f", RoomSetObjY(kObjLift));
  EvtWait(30);
  // Player and platform jump to the start of the second stage while the screen is black. The
  // height reached by the first stage does not matter, since turnY replaces it; only the player's
  // yaw is carried over.
  St2PlayerAt(Vec4{15430.0f, way.turnY, -38962.0f, 1.0f}, player ? player->rotation.y : 0.0f);
  RoomSetObjSetY(kObjLift, way.turnY);
  Fade(kBlack, kClear, 15, kFadeIn);
  RoomCamera(way.secondCamera);
  // The second stage lasts until the end height is passed; both are then put on it exactly.
  while (way.sign < 0.0f ? PlayerY() > way.endY : PlayerY() < way.endY) {
    EvtWait(1);
    s += (100.0f - s) * 0.1f;
    RideBy(way.sign * s);
  }
  RoomSound(1, player ? &player->position : nullptr);
  // The last step can pass the end by nearly 100 units, so both heights are set outright.
  PlayerY(way.endY);
  RoomSetObjSetY(kObjLift, way.endY);
  RoomTrace("LiftStage 2 at %.0f", way.endY);
  EvtWait(15);
  g_SceRideWord &= ~SCE_RIDE_RUNNING;
  g_SystemWork->stopFlags &= ~STOP_SHADOWS;
  SceEventUnlock(0);
  if (player) SceUnitEventEnd(player, 0);
  RoomPauseRun(player, 0);
  EvtTaskEnd();
}

// Area callbacks: the task argument is not used, the table passed on decides the direction.
void LiftDown(uint32_t) { LiftRide(kDown); }
void LiftUp(uint32_t) { LiftRide(kUp); }

// ---- The device ------------------------------------------------------------------------------------------

void Weapons(bool show) {
  // The flag is turned round for PlShowWeapon: it gets 0 to show and 1 to hide. The left hand is
  // set to 1 in both cases.
  ScePlayerPortGet().PlSetLeftHand(1);
  ROOM_CALL(PlShowWeapon, show ? 0 : 1, 0);
}

// The camera behind the player again.
void CameraOnPlayer() {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  // Device has just put the player somewhere else, so the unit is updated before its world matrix
  // goes to the camera.
  player->Update();
  // The upright vector only fills the variable when there is no floor; the camera then gets a null
  // pointer instead of it.
  const Vec4 floor = player->floor ? HitNormalAt(player->floor) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  CamSetTargetMatrix(&player->world, player->floor ? &floor : nullptr);
}

// One task serves both directions: area 3 is registered with argument 1 and rides up, area 2 rides
// down. The argument picks the music, the start offset, the motions and the landing place.
void Device(uint32_t up) {
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  uint32_t& gameFlags = g_SystemWork->room.gameFlags;
  const uint32_t saved = gameFlags;
  // For the ten frames of the fade every bit but the room-code freeze is set, so this task is not
  // frozen with the rest. The whole word is put back afterwards, which drops any change made to it
  // in between.
  gameFlags = ~GAME_FLAG_FREEZE_ROOM_CODE;
  Fade(kClear, kBlack, 10, 0);
  EvtWait(10);
  // The object is hidden while the screen is black and shown again on both ways out of this
  // function.
  RoomSetObjShow(kObjScreen, false);
  gameFlags = saved;
  Fade(kBlack, kClear, 10, kFadeIn);
  SceEventLock(0);
  Weapons(false);
  ROOM_CALL(BgmPlay, 1, up ? 38 : 37, BGM_RESUME, 0, 0);
  const Vec4 frameAt{5634.0f, 51500.0f, -32822.0f, 1.0f}, frameTurn{0.0f, -90.0f * 0.0174533f, 0.0f, 0.0f};
  // The player's start as an offset in the device's own frame. The turn is about y only, so the
  // height simply adds: 51500 - 4911.38 = 46588.62 for the way up, 51500 - 2608.9 = 48891.1 for
  // the way down.
  const Vec4 local = up ? Vec4{-158.44f, -4911.38f, 120.06f, 0.0f} : Vec4{-158.44f, -2608.9f, -524.0f, 0.0f};
  Vec4 offset{};
  VecRotateXYZ(&local, &frameTurn, &offset);
  St2PlayerAt(Vec4{frameAt.x + offset.x, frameAt.y + offset.y, frameAt.z + offset.z, 1.0f}, frameTurn.y);
  ModelObject* device =
      RoomSetObjFromBlocks(kBlockDevice, kBlockDeviceTexture, frameAt, frameTurn, "XFile\\Obj\\obm\\obm3700.pmd");
  if (!device) {
    // Everything the ride took is given back in reverse, so that play is never left locked.
    RoomSetObjShow(kObjScreen, true);
    Fade(kBlack, kClear, 10, kFadeIn);
    SceEventUnlock(0);
    gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
    Weapons(true);
    return EvtTaskEnd();
  }
  // Static, so the motion data stays in place after the task has ended. Both directions share the
  // pair, and each ride binds over what the last one left.
  static MotionData playerMotion, deviceMotion;
  ModelObject* player = g_PlayerUnit;
  RoomPauseRun(player, 1);
  // Used when no player motion can be bound: the wait below is then 0 and only the fade's 30
  // frames pass.
  int frames = 30;
  if (player && RoomMotionBind(&playerMotion, up ? kBlockPlayerUp : kBlockPlayerDown)) {
    ModelMotSet(player, &playerMotion, 10, 0, up ? 1 : 0x201, nullptr);
    // The frame count is the low 14 bits of the word; the upper bits have to be masked off before
    // it is used as a wait.
    frames = playerMotion.frameWord & 0x3FFF;
  }
  if (RoomMotionBind(&deviceMotion, up ? kBlockDeviceUp : kBlockDeviceDown)) ModelMotSet(device, &deviceMotion, 10, 0, 1, nullptr);
  // Starts the fade 30 frames before the motion ends: a motion of 120 frames waits 90 and then
  // fades for 30. A motion of 30 frames or fewer fades at once.
  EvtWait(frames > 30 ? frames - 30 : 0);
  FadeToBlack(2, 30);
  EvtWait(30);
  RoomPauseRun(player, 0);
  // The device is released only now that the fade has had its full 30 frames, and the player is
  // moved under the same black.
  SceObjectPortGet().SetObjPoolRelease(device);
  // The way down lands at 26500, the height at which the lift's ride up ends, so the two rides
  // meet on one level.
  if (up) St2PlayerAt(Vec4{4224.0f, 51500.0f, -32759.0f, 1.0f}, -1.61f);
  else St2PlayerAt(Vec4{6650.0f, 26500.0f, -33167.0f, 1.0f}, 2.02f);
  Weapons(true);
  SceEventUnlock(0);
  CameraOnPlayer();
  Fade(kBlack, kClear, 30, kFadeIn);
  RoomSetObjShow(kObjScreen, true);
  EvtTaskEnd();
}

// ---- The closing scene -----------------------------------------------------------------------------------

void Area6ChapterEnd(uint32_t) {
  // The flag is tested before the lock is taken: a second run ends without holding it.
  if (RoomFlagIs(kFlagClosed)) return EvtTaskEnd();
  SceEventLock(0);
  // Set before the scene plays, so neither a second run of this task nor a later entry to the room
  // starts it again.
  RoomFlagOn(kFlagClosed);
  AreaEnable(kAreaClosing, 0);
  RoomPlayScene(kClosingScene, EVT_PLAY_FADE_IN | EVT_PLAY_HOLD_AT_END);
  EvtWait(1);
  SceEventUnlock(0);
  RoomProgressOn(kProgressChapter);
  AreaDropTableClear();
  RoomTrace("SceChapterEnd %d %d", kChapter, kChapterDoor);
  SceChapterEnd(kChapter, kChapterDoor);
  EvtTaskEnd();
}

// Registered under both scene function names; the scene's calls arrive here and need no work from
// the room.
void Scene(EventInstance*, uint32_t) {}

}  // namespace

void R22aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomAreaSet(kAreaDeviceDown, Device);
  // The full call is used here because the callback needs an argument, the 1 that Device takes as
  // up.
  AreaSetCallback(kAreaDeviceUp, ROOM_TASK_LEVEL, 0, Device, 1, ROOM_TASK_PLAIN);
  EvtRegisterFunc("evt_r22as00_func", Scene);
  EvtRegisterFunc("evt_r22as99_func", Scene);
  if (RoomFlagIs(kFlagClosed)) {
    AreaEnable(kAreaClosing, 0);
  } else {
    AreaEnable(kAreaClosing, 1);
    RoomAreaSet(kAreaClosing, Area6ChapterEnd);
    RoomTrace("EvtLoad %s", kClosingScene);
    // The scene is loaded on entry, ahead of the player reaching area 6, and only while it is
    // still to be played.
    EvtLoad(kClosingScene, 0, nullptr, nullptr, 0, 0);
  }
  RoomSetObjShow(kObjHidden, false);
  RoomAreaSet(kAreaLiftDown, LiftDown);
  RoomAreaSet(kAreaLiftUp, LiftUp);
  // After a resume the platform is put at the lower end; on other entries its height is not
  // touched here.
  if (g_SystemWork->sysFlags & SYS_FLAG_RESUME) RoomSetObjSetY(kObjLift, kLowY);
}

void R22aFrame() {}
