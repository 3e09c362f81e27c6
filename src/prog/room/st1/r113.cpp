// Room 0x113, under rain: a passage the player takes only with the partner (a paired motion after an
// action prompt) that opens the door behind it, a lever the partner works, three cabinets that open
// once, room 0x103's target-and-platform mechanism on the same progress flags, a breakable prop hung
// on set object 8, a toppling object's zone, a flare that area 130 ends, lightning, and one extra
// enemy that comes once when few are left.
#include <cmath>

#include "prog/effect/data/eff_mode.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/mes/mes.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagExtra = 3 };
enum : uint32_t { kDoorPassage = 4, kGlobalExtra = 64, kShopFlagNoFlare = 20 };
enum : uint32_t { kStatusRain = 53, kStatusQuiet = 38, kStatusCabinet = 52, kStatusPassage = 101 };
// Game flag 26: held while a cabinet opening runs.
constexpr uint32_t kGameFlagCabinetHold = 0x80000000u >> 26;
enum : int { kFirstEnemyType = 16, kLastEnemyType = 32, kFewEnemies = 5, kExtraEntry = 183 };
enum : int { kPromptLabel = 22, kPromptBucket = 5, kPromptKind = 1, kLeverObject = 85, kCostumeSounds = 2 };
enum : uint32_t { kRainEffectId = 0x800, kFlashId = 1, kPartnerPaired = 0x200000u, kPassageCommand = 5 };
enum : int { kPassageStream = 39, kPassageMessage = 5, kMessageWindows = 16 };
enum : int { kWallRow = 4 };
constexpr float kDegree = 0.017453292f;

// The room's work block: the flare's effect group (0 when none) and the passage music's channel (-1
// when none).
struct R113Work {
  uint32_t flareGroup;
  int32_t musicChannel;
};
R113Work* g_work = nullptr;

// Room 0x103's platform on its progress flags 26, 27 and 37, with this room's areas.
const RoomPlatform kPlatform{82, 83,                               // target, platform
                             129, 159, 6, 5, 7,                    // item areas; hit, lowered, turn areas
                             false, 26, 27, 37, 0, 1,              // progress flags; global flags
                             137, 0, 1.12f, -1.83f,                // item; x axis, up, down
                             -30.0f * kDegree, 1200.0f, {7, 8, 9}, // target's tilt and capsule; sounds
                             5, 4, false};

// After a frame, a flash every countdown of St1LightningFrames.
void LightningTask(uint32_t) {
  EvtWait(1);
  for (;;) {
    EvtWait(St1LightningFrames());
    if (EffModeTest(7))
      RoomEffect(nullptr, 1, 3, kFlashId, 0);
    else if (!StatFlagTest(kStatusQuiet))
      RoomEffect(nullptr, 1, 1, kFlashId, 0);
    RoomSound(29);
  }
}

void DoorArea(uint32_t) {
  if (RoomDoorUnlockIs(kDoorPassage))
    ROOM_CALL(AreaTrigger, 2);
  else
    SceMessageEx(0, 255, 10, 0);
  EvtTaskEnd();
}

void PassageEnd(uint32_t) {
  if (g_work->musicChannel != -1) ROOM_CALL(BgmControl, g_work->musicChannel, BGM_CONTROL_STOP, 0, 0);
  AreaClearCallback(2);
  ROOM_CALL(AreaTrigger, 2);
  EvtWait(1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The partner's category-8 sounds while the paired motion plays in costume 2, by frame count.
void PartnerSounds(int count) {
  if (g_SystemWork->game.costume != kCostumeSounds) return;
  if (count == 21 || count == 162 || count == 191 || count == 236) RoomSoundOf(8, 75, nullptr, g_PartnerUnit);
  if (count == 42 || count == 62 || count == 254) RoomSoundOf(8, 67, nullptr, g_PartnerUnit);
}

// The paired motion of the player and the partner through the passage.
void PairedMotion() {
  ModelObject* player = g_PlayerUnit;
  ModelObject* partner = g_PartnerUnit;
  RoomPauseRun(player, 1);
  RoomPauseRun(partner, 1);
  ROOM_CALL(PlShowWeapon, 1, 0);
  // The player at the base point plus (0, 0, 662.5) turned by -90 degrees about y, facing +90 degrees;
  // the partner at his place plus (100.49, 0, -474.38) turned by his yaw.
  const float yaw = 90.0f * kDegree;
  const Vec4 at{3237.0f - 662.5f, 767.0f, -28450.0f, 1.0f};
  St1PlayerSetDown(at, yaw);
  if (partner) {
    const float s = std::sin(yaw), c = std::cos(yaw);
    const Vec4 p{at.x + 100.49f * c + -474.38f * s, at.y, at.z - 100.49f * s + -474.38f * c, 1.0f};
    ModelSetPos(partner, &p);
    const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
    ModelSetRot(partner, &turn);
  }
  static MotionData playerMotion, partnerMotion;
  const bool playing = player && RoomMotionBind(&playerMotion, 27);
  if (playing) ModelMotSet(player, &playerMotion, 10, 0, 1, nullptr);
  if (partner && RoomMotionBind(&partnerMotion, 28)) {
    ModelMotSet(partner, &partnerMotion, 10, 0, 1, nullptr);
    partner->flags |= kPartnerPaired;
  }
  int count = 0;
  for (; playing && !RoomMotionEnded(player); ++count) {
    PartnerSounds(count);
    EvtWait(1);
  }
  ROOM_CALL(PlShowWeapon, 0, 0);
  if (player) SceUnitEventEnd(player, 0);
  RoomPauseRun(player, 1);
  // The count runs on: the last sound falls in these 30 frames only after a long motion.
  for (int k = 0; k < 30; ++k, ++count) {
    if (g_SystemWork->game.costume == kCostumeSounds && count == 326) RoomSoundOf(8, 67, nullptr, player);
    EvtWait(1);
  }
}

void PassageEvent(void*, int32_t) {
  AreaEnable(3, 0);
  RoomDoorUnlockOn(kDoorPassage);
  g_work->musicChannel = -1;
  SceEventLock(0);
  RoomSkipArm(PassageEnd, -1, 0);
  RoomTrace("PartnerCommand %u", kPassageCommand);
  ScePlayerPortGet().PartnerCommand(kPassageCommand, 0);
  g_work->musicChannel = ROOM_CALL(BgmPlay, 1, kPassageStream, BGM_RESUME, 0, 0);
  PairedMotion();
  EvtWait(30);
  CamReturnToArea(0);
  EvtWait(30);
  RoomSound(11);
  EvtWait(10);
  RoomSound(0);
  SceMessage(kPassageMessage, 0xf0, 1, SCE_MESSAGE_X, RoomMessageY());
  EvtWait(75);
  for (int w = 0; w < kMessageWindows; ++w) MesClose(w);
  g_work->musicChannel = -1;
  RoomSkipDisarm();
  PassageEnd(0);
}

void PassagePrompt(uint32_t) {
  if (AreaPartnerNear())
    ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, PassageEvent, nullptr, PROMPT_COLOUR7, kPromptKind,
                    PROMPT_EVENT, 0);
  EvtTaskEnd();
}

void PartnerLever(uint32_t down) {
  St1PartnerSwing(RoomSetObjPart(kLeverObject), 2, 1.0f, down != 0);
  EvtTaskEnd();
}

void PauseWhileLocked(uint32_t) {
  StatFlagSet(kStatusCabinet);
  while (g_SystemWork->room.gameFlags & kGameFlagCabinetHold) EvtWait(1);
  StatFlagClear(kStatusCabinet);
  EvtTaskEnd();
}

// A cabinet's doors (set objects first << 8 | second) turned open.
void CabinetOpen(uint32_t pair) {
  ST1_START(PauseWhileLocked);
  St1DoorPairTurn(static_cast<int>(pair >> 8), static_cast<int>(pair & 0xFF), true);
}
void CabinetSnap(uint32_t pair) {
  St1DoorPairTurn(static_cast<int>(pair >> 8), static_cast<int>(pair & 0xFF), false);
  EvtTaskEnd();
}
constexpr uint32_t Pair(int a, int b) { return static_cast<uint32_t>(a << 8 | b); }

void FlareEnd(uint32_t) {
  ROOM_CALL(AreaTrigger, 130);
  RoomEffectsEnd(g_work->flareGroup);
  EvtTaskEnd();
}

}  // namespace

void R113Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->musicChannel = -1;
  ST1_START(LightningTask);
  RoomEffect(g_PlayerUnit, 3, 2, kRainEffectId, 0, g_PlayerUnit);
  RoomEffect(g_PlayerUnit, 1, 4, kRainEffectId, 0, g_PlayerUnit);
  RoomEffect(g_PlayerUnit, 1, 3, kRainEffectId, 0, g_PlayerUnit);
  StatFlagSet(kStatusRain);
  RoomAreaSet(2, DoorArea);
  if (!RoomDoorUnlockIs(kDoorPassage) && StatFlagTest(kStatusPassage)) RoomAreaSet(3, PassagePrompt);
  HitSysSetSlotParams(&HitSysEat, kWallRow, &g_RoomWallRow2);
  RoomPlatformStart(kPlatform);
  RoomBreakPropOnObj(8);
  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(6, &toppler)) EmTopplerSetZone(toppler, 0.0f, 3000.0f, 0.0f, 3000.0f);
  SceAreaOneShot(8, 142, 0, 10, CabinetOpen, CabinetSnap, Pair(87, 88), 0);
  SceAreaOneShot(9, 143, 1, 11, CabinetOpen, CabinetSnap, Pair(89, 90), 0);
  SceAreaOneShot(10, 139, 2, 9, CabinetOpen, CabinetSnap, Pair(91, 92), 0);
  AreaSetPartnerHook(4, PartnerLever);
  RoomFseGroupDefaults(0, 0, 3);
  if (!ShopFlagTest(kShopFlagNoFlare)) {
    g_work->flareGroup = RoomEffectGroup();
    RoomEffect(nullptr, 1, 6, kFlashId, g_work->flareGroup);
    RoomAreaSet(130, FlareEnd);
  }
}

void R113Frame() {
  if (!g_work || !FlagArrayTest(kGlobalExtra) || RoomFlagIs(kFlagExtra)) return;
  if (SceCountEnemies(kFirstEnemyType, kLastEnemyType) > kFewEnemies) return;
  RoomTrace("EmSpawnSetEntry %d", kExtraEntry);
  EmSpawnSetEntry(kExtraEntry, 1);
  RoomFlagOn(kFlagExtra);
}
