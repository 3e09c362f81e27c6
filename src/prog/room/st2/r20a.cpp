// Room 0x20a: five containers opened by one-shot areas, the door of scenery instance 11 with a bar on
// its far side (lock 76 once the bar is gone), and the door of instance 17 held shut until player and
// partner play their short scene at it (lock 79). Progress flag 35 swaps area 0 for area 13.
#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_door.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/chain/chain.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagScene = 0 };
enum : uint32_t { kLockBar = 76, kLockScene = 79, kProgressSwap = 35, kStatPartnerAlong = 101 };
enum : int { kDoorBar = 11, kDoorHeld = 17, kBlockBarModel = 29, kBlockBarTexture = 30 };
enum : int { kBlockPlayerMotion = 27, kBlockPartnerMotion = 28, kPromptLabel = 22, kPromptBucket = 5 };
enum : uint8_t { kCostumeSounds = 2 };
enum : int { kSoundCategoryPartner = 8, kSoundStep = 75, kSoundBreath = 67 };
constexpr float kNear2 = 25000000.0f;  // 5000 squared
constexpr float kPi = 3.14159265f;

// playerMotion.base doubles as the sign that a motion was bound: Door17Scene waits for the
// player's motion to end only when it is set.
struct R20aWork {
  RoomUnitRef heldDoor;
  MotionData playerMotion, partnerMotion;
  int32_t count;  // the scene's frames counted while the costume setting is 2
};
// Tasks and area handlers use this without a null check, which holds because R20aInit starts and
// registers them only after RoomWorkTake succeeded.
R20aWork* g_work = nullptr;

// ---- The containers ----------------------------------------------------------------------------------

// Door kind and sound of a container's set object; false for any other.
bool Container(uint32_t object, int* kind, int* sound) {
  switch (object) {
    case 33: *kind = 8, *sound = 91; return true;
    case 35: case 38: case 39: *kind = 9, *sound = 91; return true;
    case 42: *kind = 15, *sound = 27; return true;
    // kind and sound keep the caller's values here, so they count only after a true result.
    default: return false;
  }
}
// Object 42 gives SceDoorAnimate(15, 0, 27, 42, -1, -1). ContainerOpened makes the same call with
// 1 for the 0 and -1 for the sound, and unlike this one it ends the task.
void ContainerOpen(uint32_t object) {
  int kind = 0, sound = 0;
  if (!Container(object, &kind, &sound)) return;
  RoomTrace("SceDoorAnimate %d 0 %d %u", kind, sound, object);
  SceDoorAnimate(kind, 0, sound, static_cast<int>(object), -1, -1);
}
void ContainerOpened(uint32_t object) {
  int kind = 0, sound = 0;
  if (Container(object, &kind, &sound)) {
    RoomTrace("SceDoorAnimate %d 1 -1 %u", kind, object);
    SceDoorAnimate(kind, 1, -1, static_cast<int>(object), -1, -1);
  }
  // Outside the test, so the task also ends for an object that Container does not know.
  EvtTaskEnd();
}

// ---- The bar of door 11 -----------------------------------------------------------------------------

void Door11Bar(uint32_t) {
  if (EnemyBase* door = St2DoorBar(kDoorBar, kBlockBarModel, kBlockBarTexture)) {
    RoomUnitRef ref;
    // The door is held by reference and looked up again on each pass, so a door that goes away
    // during the wait ends the loop just as a lost bar does, and both ways reach the unlock.
    RoomUnitSet(&ref, door);
    while (EnemyBase* d = RoomUnit<EnemyBase>(ref)) {
      if (!EmDoorHasBar(d)) break;
      EvtWait(1);
    }
    RoomDoorUnlockOn(kLockBar);
  }
  EvtTaskEnd();
}

// ---- The scene at door 17 ---------------------------------------------------------------------------

// A partner sound at a point with the partner's id as its bank.
void PartnerSound(int n, const Vec4& at) {
  const ModelObject* partner = g_PartnerUnit;
  RoomTrace("SndSeRequest %d %d at %d", kSoundCategoryPartner, n, g_work->count);
  // SceneCount can come here without a partner, at count 326; the bank is then 0.
  SceSoundPortGet().SndSeRequest(kSoundCategoryPartner, n, &at.x, partner ? partner->id : 0, 0, nullptr);
}

// One frame of the scene's count: the partner's sounds at their counts, with the costume setting 2.
void SceneCount() {
  if (g_SystemWork->game.costumeChoice != kCostumeSounds) return;
  // Counted before the tests: Door17Scene starts from 0, so its first call is count 1 and the
  // sound at 21 comes 20 frames later.
  const int c = ++g_work->count;
  if (const ModelObject* partner = g_PartnerUnit) {
    if (c == 21 || c == 162 || c == 191 || c == 236) PartnerSound(kSoundStep, partner->position);
    if (c == 42 || c == 62 || c == 254) PartnerSound(kSoundBreath, partner->position);
  }
  // Outside the partner's test and placed at the player. It is reached only if the player's motion
  // runs at least 296 frames, since 30 more are counted after it.
  if (c == 326 && g_PlayerUnit) PartnerSound(kSoundBreath, g_PlayerUnit->position);
}

// Serves both as the skip handler and as the normal end of Door17Scene, so it sets the whole final
// state itself and does not rely on how far the scene got.
void SceneEnd(uint32_t) {
  ModelObject* player = g_PlayerUnit;
  ModelObject* partner = g_PartnerUnit;
  RoomPauseRun(player, 0);
  RoomPauseRun(partner, 0);
  if (partner) {
    const Vec4 at{-31142.0f, 1977.0f, -62155.0f, 1.0f};
    ModelSetPos(partner, &at);
    if (player) ModelSetRot(partner, &player->rotation);
  }
  ScePlayerPortGet().PartnerCommand(0, 0);
  SceEventUnlock(0);
  if (EnemyBase* door = RoomUnit<EnemyBase>(g_work->heldDoor)) ROOM_CALL(EmDoorRelease, door);
  RoomDoorUnlockOn(kLockScene);
  // Area 2's handler is what puts the prompt on area 5, so it is turned off along with the scene.
  AreaEnable(2, 0);
  EvtTaskEnd();
}

void Door17Scene(void*, int32_t) {
  // With this set, R20aInit no longer closes door 17 and turns areas 2 and 5 off instead.
  RoomFlagOn(kFlagScene);
  AreaEnable(5, 0);
  EvtWait(1);
  SceEventLock(0);
  RoomSkipArm(SceneEnd, -1);
  ScePlayerPortGet().PartnerCommand(5, 0);
  ROOM_CALL(BgmPlay, 1, 39, BGM_RESUME, 0, 0);
  ModelObject* player = g_PlayerUnit;
  ModelObject* partner = g_PartnerUnit;
  RoomPauseRun(player, 1);
  RoomPauseRun(partner, 1);
  if (player) {
    const Vec4 at{-31900.0f, 1977.0f, -58620.0f + 662.5f, 1.0f}, turn{0.0f, kPi, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    if (partner) {
      // The offset (100.49, 0, -474.38) turned by the player's yaw.
      const float c = std::cos(turn.y), s = std::sin(turn.y), ox = 100.49f, oz = -474.38f;
      // With a yaw of pi the cosine is -1 and the sine about 0, so the offset flips to (-100.49,
      // 0, 474.38) and the partner stands near x -32000.49, z -57483.12.
      const Vec4 beside{at.x + ox * c + oz * s, at.y, at.z - ox * s + oz * c, 1.0f};
      ModelSetPos(partner, &beside);
      ModelSetRot(partner, &turn);
      partner->flags |= UNIT_CHAIN_RESEAT;
    }
  }
  if (player && RoomMotionBind(&g_work->playerMotion, kBlockPlayerMotion))
    ModelMotSet(player, &g_work->playerMotion, 10, 0, 1, nullptr);
  if (partner && RoomMotionBind(&g_work->partnerMotion, kBlockPartnerMotion))
    ModelMotSet(partner, &g_work->partnerMotion, 10, 0, 1, nullptr);
  g_work->count = 0;
  // With no motion bound the scene goes straight to the 30 counted frames below. The player is
  // read from the global on each pass, not from the local taken before the waits.
  while (g_work->playerMotion.base && !RoomMotionEnded(g_PlayerUnit)) {
    SceneCount();
    EvtWait(1);
  }
  for (int i = 0; i < 30; ++i) {
    SceneCount();
    EvtWait(1);
  }
  RoomSound(2);
  EvtWait(30);
  CamReturnToArea(0);
  // Disarmed before the direct call, so a skip cannot run SceneEnd a second time.
  RoomSkipDisarm();
  SceneEnd(0);
}

// Area 5: the scene offered while the partner stands within 5000 of the player.
void Area5Prompt(uint32_t) {
  const ModelObject* player = g_PlayerUnit;
  const ModelObject* partner = g_PartnerUnit;
  if (player && partner) {
    const float dx = player->position.x - partner->position.x, dy = player->position.y - partner->position.y,
                dz = player->position.z - partner->position.z;
    // Squares are compared, so no root is needed, and height counts too. A partner 3000 away in x
    // and 4000 in z gives exactly 25000000 and gets no prompt, as the limit itself is outside.
    if (dx * dx + dy * dy + dz * dz < kNear2)
      ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, Door17Scene, nullptr, 0, 1, PROMPT_EVENT, 0);
  }
  EvtTaskEnd();
}

void Area2Message(uint32_t) {
  SceMessageEx(0, 6, 3, 0);
  // R20aInit gives area 5 no handler, so the prompt can appear only after this message has run
  // with the flag set.
  if (StatFlagTest(kStatPartnerAlong)) RoomAreaSet(5, Area5Prompt);
  EvtTaskEnd();
}

}  // namespace

void R20aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (RoomFlagIs(kFlagScene)) {
    RoomAreasEnable({2, 5}, 0);
  } else {
    EnemyBase* door = nullptr;
    if (EtcGetDoor(kDoorHeld, &door)) {
      RoomUnitSet(&g_work->heldDoor, door);
      ROOM_CALL(EmDoorClose, door);
      RoomAreaSet(2, Area2Message);
    } else {
      RoomFault("no door at instance %d", kDoorHeld);
    }
  }
  RoomStart(Door11Bar);
  struct Row {
    int area, itemArea;
    uint32_t flag;
    int camera;
    uint32_t object;
  };
  // Each object needs a case in Container, or its area would play no animation. The flags 2 to 6
  // are one per container and stay clear of kFlagScene.
  static constexpr Row kContainers[] = {
      {7, 136, 2, 9, 33}, {8, 144, 3, 10, 35}, {12, 138, 4, 11, 38}, {11, 128, 5, 12, 39}, {14, 145, 6, 13, 42}};
  for (const Row& r : kContainers)
    SceAreaOneShot(r.area, r.itemArea, r.flag, r.camera, ContainerOpen, ContainerOpened, r.object, 0);
  if (GameProgressFlagTest(kProgressSwap)) {
    AreaEnable(0, 0);
    AreaEnable(13, 1);
    AreaSetPromptStyle(13, 1);
  } else {
    AreaEnable(13, 0);
  }
}

void R20aFrame() {}
