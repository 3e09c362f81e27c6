// Room 0x118: a key door (item 60), a lightning sky whose flashes show ten set objects, an ambience
// louder in area 7, room 0x108's dial on set objects 49 to 51, and once progress flag 11 holds a group
// of placed enemies with an intro view, a warning area and a late reinforcement.
#include "prog/effect/data/eff_mode.h"
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/hud.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_player_port.h"

namespace {

// Sets the room up once in R118Init and leaves the rest to tasks and area handlers that share
// g_work, which must therefore be taken before the first task starts. Ambience, lightning, dial
// and key door do not depend on the enemies' progress flag; with it on, the spawns, their music,
// IntroTask, WarnEvent and ReinforceTask join in. The tasks raise room flags that R118Init or the
// task itself tests, so that intro, warning and reinforcement are not repeated on a later visit.
enum : uint32_t { kFlagIntro = 0, kFlagWarned = 1, kFlagReinforced = 2 };
// Progress flag 11 is the one EntryEvent of room 0x117 raises, so the enemies here wait for that
// scene.
enum : uint32_t { kProgressEnemies = 11, kProgressCall7 = 44, kDoorUnlockKey = 3, kGlobalRelease = 0 };
enum : uint32_t { kSysFlagClear = 20, kStatusRain = 53, kStatusIntro = 35 };
enum : uint16_t { kFromRoom = 0x119 };
enum : int { kItemKey = 60, kKeyArea = 4, kItemArea = 128, kWarnArea = 9, kAmbienceArea = 7, kLeader = 120 };
enum : int { kFirstEnemyId = 0x10, kLastEnemyId = 0x20, kEffectBank = 206, kBlockEffects = 27 };
enum : uint8_t { kPickupShown = 0x10, kPickupHidden = 0x20 };
enum : uint32_t { kFollowEvent = 0x8, kPartnerDown = 0x80 };
enum : int { kStream = 1, kFade = 2000 };
constexpr int kFlashObjects[] = {0, 163, 164, 165, 166, 167, 168, 169, 170, 171};

struct R118Work {
  ActorHandle leader;
  int32_t introChannel;
  uint32_t warnSound;
  // 1 while the ambience is at its base volume, 0 while lowered; it keeps AmbienceTask from
  // starting the same fade again on every frame.
  uint8_t ambienceBase;
};
R118Work* g_work = nullptr;

// ---- Intro, warning and reinforcement ---------------------------------------------------------------

void IntroEnd(uint32_t) {
  // Runs as the skip handler or at the end of IntroTask, so introChannel has to be set before the
  // skip is armed.
  BgmControl(g_work->introChannel, BGM_CONTROL_FADE, 50, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void IntroTask(uint32_t) {
  EvtWait(1);
  // Raised at the start, so a skipped intro counts as shown too.
  RoomFlagOn(kFlagIntro);
  g_work->introChannel = ROOM_CALL(BgmPlay, 1, 224, BGM_RESUME, 0, 0);
  RoomSkipArm(IntroEnd, -1);
  SceEventLock(0);
  StatFlagClear(kStatusIntro);
  RoomCamera(10);
  RoomCameraWait();
  RoomSkipDisarm();
  IntroEnd(0);
}

void WarningClose() {
  RoomSoundStop(&g_work->warnSound);
  SceMessagePortGet().MesCloseAll();
  HudShow(1);
}
void WarnWatch(uint32_t) {
  // Watches for up to 120 frames, 30 more than WarnEvent waits before closing the message, and
  // stops without closing anything once the partner's unit is gone.
  for (int i = 0; g_PartnerUnit && i < 120; ++i, EvtWait(1)) {
    const bool hurt = g_SystemWork->game.partnerHp <= 0 || (WorldPlayerPortGet().PartnerGetFollowState() & kFollowEvent) ||
                      (ScePlayerPortGet().PartnerGetStateBits() & kPartnerDown);
    if (hurt) {
      RoomTrace("Warning cut");
      WarningClose();
      break;
    }
  }
  EvtTaskEnd();
}
void WarnEvent(uint32_t) {
  // Raised before the conditions are tested, so even a dropped warning keeps R118Init from arming
  // the area on a later visit. The area itself is disabled only when the warning plays, which
  // needs the leader bound and awake.
  RoomFlagOn(kFlagWarned);
  if (!AreaPartnerNear() || SceCountEnemies(kFirstEnemyId, kLastEnemyId) < 1) {
    RoomTrace("Warning dropped");
    return EvtTaskEnd();
  }
  ActorHandle leader{};
  ActorBindEnemyEx(&leader, kLeader, -1, 0);
  EnemyBase* unit = ActorGetEnemy(&leader);
  if (unit && EmFlagTest(unit, EM_STATE_AWAKE)) {
    AreaEnable(kWarnArea, 0);
    g_work->warnSound = RoomSound(0);
    ST1_START(WarnWatch, 0, ROOM_TASK_GAME_PAUSE);
    RoomMessage(8, 176);
    EvtWait(90);
    SceMessagePortGet().MesCloseAll();
    HudShow(1);
  }
  EvtTaskEnd();
}

void ReinforceTask(uint32_t) {
  for (;; EvtWait(1)) {
    // The wait sits in the loop header, so continue still gives up the frame; moving it to the end
    // of the body would make a failed test spin forever.
    if (!FlagArrayTest(kGlobalRelease) || RoomFlagIs(kFlagReinforced)) continue;
    // Six counted enemies hold the reinforcement back, five let it in. Entry 125 is the one
    // R118Init leaves out of its spawn list.
    if (SceCountEnemies(kFirstEnemyId, kLastEnemyId) >= 6) continue;
    RoomTrace("EmSpawnSetEntry 125");
    EmSpawnSetEntry(125, 1);
    RoomFlagOn(kFlagReinforced);
    return EvtTaskEnd();
  }
}

// ---- The key door ----------------------------------------------------------------------------------

void KeyDoor(uint32_t) {
  const bool holds = ItemCount(kItemKey) > 0;
  St1UseItHere(0, 9, 7, holds);
  // The progress flag limits the call to the first try without the item.
  if (!holds && !GameProgressFlagTest(kProgressCall7)) {
    RoomProgressOn(kProgressCall7);
    ROOM_CALL(SsCommCall, 7, 0, 22600.0f, 11775.0f, -26200.0f, 1.6f);
  }
  EvtTaskEnd();
}
// Runs beside KeyDoor and polls for the item's use. It then enables the item area, records the
// unlocking and removes KeyDoor from its area, so that R118Init leaves all three as they are next
// time.
void KeyWatch(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  SceEventLock(0);
  RoomCamera(9);
  EvtWait(20);
  AreaEnable(kItemArea, 1);
  RoomSound(8);
  RoomMessage(1, 0);
  RoomDoorUnlockOn(kDoorUnlockKey);
  AreaClearCallback(kKeyArea);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- Ambience and lightning ---------------------------------------------------------------------------

void AmbienceTask(uint32_t) {
  EvtWait(1);
  const bool fromArena = g_SystemWork->game.previousRoom == kFromRoom;
  SndAmbienceStart(kStream, fromArena ? 0 : 1);
  // Must agree with the volume argument just used: coming from 0x119 the ambience starts at base,
  // and the first pass lowers it if area 7 is not touched.
  g_work->ambienceBase = fromArena ? 1 : 0;
  RoomTrace("Ambience %d", fromArena ? 0 : 1);
  for (;; EvtWait(1)) {
    const bool inside = AreaIsTouched(kAmbienceArea) != 0;
    if (inside && !g_work->ambienceBase) {
      g_work->ambienceBase = 1;
      RoomTrace("Ambience base");
      SndAmbienceRestoreVolume(kStream, kFade);
    } else if (!inside && g_work->ambienceBase) {
      g_work->ambienceBase = 0;
      RoomTrace("Ambience low");
      SndAmbienceSetVolume(kStream, 1, kFade);
    }
  }
}

void Flash(bool on, uint8_t r, uint8_t g, uint8_t b) {
  for (int n : kFlashObjects)
    if (ModelObject* o = SetObjGet(n)) RoomUnitShow(o, on);
  St1SetObjColour(100, r, g, b);
}
void FlashHook() { Flash(true, 235, 249, 255); }
void NormalHook() { Flash(false, 95, 97, 103); }

void LightningTask(uint32_t) {
  EvtWait(1);
  EffRoomHookSet(0, FlashHook, NormalHook);
  // First countdown: 90 to 235 frames in steps of 5.
  int n = static_cast<int>(MathRand() % 30 * 5 + 90);
  for (;; EvtWait(1)) {
    if (--n > 0) continue;
    int factor = 3;
    n = 90;
    // The leader's class has no suppressing query here: only the mode bit holds a flash back.
    const bool suppressed = EffModeTest(3);
    bool single = true;
    if (!suppressed) {
      RoomEffect(nullptr, 1, (MathRand() & 0x80) ? 4 : 1, 1, 0);
      single = !EffModeTest(4);
    }
    // A held-back or single flash sets the next countdown to 90 to 235 frames. With mode bit 4 on
    // and nothing held back it is 30 plus up to 29 * 3, so 30 to 117.
    if (suppressed || single) factor = 5;
    else n = 30;
    // Plays even when the flash is held back.
    RoomSound(29);
    n += static_cast<int>(MathRand() % 30) * factor;
  }
}

}  // namespace

void R118Init() {
  SysFlagClear(kSysFlagClear);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  for (int n : kFlashObjects)
    if (ModelObject* o = SetObjGet(n)) {
      RoomUnitShow(o, false);
      o->lightMask = 0;
    }
  ST1_START(LightningTask);
  RoomEffect(g_PlayerUnit, 3, 2, 2048, 0);
  RoomEffect(g_PlayerUnit, 1, 5, 2048, 0);
  StatFlagSet(kStatusRain);
  // Enabled here for the pickup's set-up, then disabled below while the door is locked; KeyWatch
  // enables it again.
  AreaEnable(kItemArea, 1);
  if (ModelObject* pickup = AreaGetItemUnit(kItemArea)) {
    // Sets one bit, clears the other and keeps the rest: 0x21 becomes 0x11.
    pickup->lightMask = static_cast<uint8_t>((pickup->lightMask | kPickupShown) & ~kPickupHidden);
    RoomPauseRun(pickup, 1);
  }
  if (!RoomDoorUnlockIs(kDoorUnlockKey)) {
    AreaEnable(kItemArea, 0);
    RoomAreaSet(kKeyArea, KeyDoor);
    ST1_START(KeyWatch);
  }
  if (GameProgressFlagTest(kProgressEnemies)) {
    St1EntriesEnable({130, 131, 132}, 0);
    for (int entry : {121, 122, 123, 124, 126, 127}) {
      RoomTrace("EmSpawnSetEntry %d", entry);
      EmSpawnSetEntry(entry, 1);
    }
    ST1_START(ReinforceTask);
    ROOM_CALL(BgmRoomPlay, 1, 5, 1);
    if (!RoomFlagIs(kFlagIntro)) ST1_START(IntroTask);
    uint32_t length = 0;
    if (const uint8_t* effects = RoomDataBlock(kBlockEffects, &length))
      RoomTrace("EffDataRegister"), ObjEffectPortGet().EffDataRegister(effects, length, kEffectBank, 0);
    else
      RoomFault("effect block %d", kBlockEffects);
    ActorBindEnemy(&g_work->leader, kLeader, -1, 0, 1, 1);
    if (!RoomFlagIs(kFlagWarned)) RoomAreaSet(kWarnArea, WarnEvent);
    AreaEnable(1, 0);
    RoomSetObjShow(38, false);
  } else {
    RoomSetObjShow(27, false);
    RoomAreasEnable({8, 2}, 0);
  }
  ST1_START(AmbienceTask);
  R108DialSetUp(49, 50, 51, 2);
  ROOM_CALL(RoomFseGroupDefaults, 0, 0, 3);
}

// Nothing to do per frame, as the tasks do their own polling.
void R118Frame() {}
