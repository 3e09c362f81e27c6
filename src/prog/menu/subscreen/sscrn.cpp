/*
 * Opens and closes the sub-screens: it records a request, starts a task that freezes the world,
 * runs the screens and then puts the world back. SsRequest stores what is wanted, SsFrameCheck
 * turns it into a task running SsSessionTask, and that task saves state, lays out memory and
 * drawing, runs the graph and ends in SsVisitEnd. Everything to be restored travels in
 * g_SsContext, so the saves in SsSessionTask and the restores in SsVisitEnd have to match. Abandon
 * is the shorter restore for a task that is killed midway.
 */
#include "prog/menu/subscreen/sscrn.h"

#include <cstring>
#include <exception>

#include "prog/effect/fade/fade.h"
#include "prog/effect/light/light_manager.h"
#include "prog/menu/font/font.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_main.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_weapon_swap.h"
#include "prog/player/iface/pl_subscreen.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }

// Game flags (bits of the game flag word, numbered from the top bit).
enum : uint32_t {
  // Shifting down from the top bit gives the mask: 0x80000000 >> 23 is 0x100.
  GAME_FLAG_SUBSCREEN = 0x80000000u >> 23,
  GAME_FLAG_4 = 0x80000000u >> 4,
  GAME_FLAG_25 = 0x80000000u >> 25,
};
// The pad buttons a request masks.
enum : uint32_t { REQUEST_PAD_LOCK_LOW = 0xEFCF1000u, REQUEST_PAD_LOCK_HIGH = 0x540u };
// The stop flags a visit leaves clear, and the one it sets.
enum : uint32_t {
  VISIT_STOP_KEPT = STOP_PARTICLES | STOP_ROOM_BUILDING | STOP_ROOM_LOAD_CLEAR | STOP_COSTUME_QUESTION,
  STOP_SUBSCREEN = 0x400u,
};
// Progress flags of the progress stage.
enum : uint32_t { PROGRESS_STAGE_3 = 47, PROGRESS_STAGE_2 = 40, PROGRESS_STAGE_1 = 29 };
// Render modes of a visit.
enum : int { RENDER_COMM = 8, RENDER_SCREENS = 13 };
enum : int { TEXTURE_COMMON = 8, TEXTURE_ROOM_OVERLAY = 6, SET_ROOM_OVERLAY = 44 };
constexpr uint16_t kOverlayRoom = 0x22C;
// Common data slots.
enum : uint32_t { COMMON_SLOT_FONT = 3, COMMON_SLOT_TEXTURES = 5, COMMON_SLOT_SET2 = 6, COMMON_SLOT_SET1 = 8,
                  COMMON_SLOT_SET0 = 10, COMMON_SLOT_SET4 = 16 };
enum : int { SET_HUD = 33, SET_HUD_B = 50, SET_HUD_C = 52 };
enum : int { FONT_SCREEN_SLOT = 3, FONT_GAME_SLOT = 2, FONT_CELL = 28, STYLE_VISIT = 2 };
enum : uint8_t { LANGUAGE_JAPANESE = 0 };
// Sounds of category 0.
enum : int { SE_OPEN = 2, SE_CLOSE = 3 };
enum : int { SOUND_CATEGORY_WEAPON = 2 };
// A document request opens without the sound for these pickups.
constexpr uint16_t kSilentPickupFirst = 262, kSilentPickupLast = 266;
// The item whose holding is the costume's, the weapon number that needs item 17.
constexpr uint16_t kCostumeItem = 254, kFuelItem = 17;
constexpr uint8_t kFuelWeapon = 48;
constexpr uint8_t kSecondCharacter = 1;
// The area camera's restart.
const Vec4 kAreaEye{-38027.0f, 1891.0f, 11114.0f, 1.0f}, kAreaTarget{-3573.0f, 2400.0f, 2113.0f, 1.0f};
constexpr float kAreaMover[4] = {-0.05992f, 0.2645f, -0.2532f, 0.14943f};
enum : int { RESTORE_FADE_FRAMES = 6, OPEN_FADE_FRAMES = 3 };
constexpr uint32_t kRestoreFadeMode = uint32_t{FADE_MODE_END_OFF} | uint32_t{FADE_MODE_DELAY};
enum : int { WEAPON_SETTLE_MOVES = 10 };
enum : uint8_t { EVENT_CAMERA_RAN = 1, EVENT_CAMERA_LIGHTS = 2 };
enum : int { LIGHT_TABLE_SCREENS = 9 };

// Whether the visit holds the world (from the suspension of level 0 to its resumption).
bool g_held = false;

// The world resumed and the request ended: level 0 runs again, the sounds go on, sub-screens may open,
// the lights of the light mode, the play lock or the game flags back; the result bits stay.
void GiveBack(int lightMode) {
  // Pairs with the TaskSuspend(0) in LayOut.
  TaskResume(0);
  SndMenuResume();
  StatFlagSet(SS_STAT_MAY_OPEN);
  StatFlagSet(SS_STAT_NO_VISIT);
  LightSubScreenLeave(lightMode);
  // Comes last because it clears the pending bit, after which SsRequest accepts a new request.
  SsRequestEnd();
}

// What the visit set up, undone when its task is killed while it holds the world (a game over started
// by an event task kills task level 1).
void Abandon() {
  SsContext& c = g_SsContext;
  SystemWork& sw = *g_SystemWork;
  g_held = false;
  // The level is killed only when it really runs the swap task, so another task that took the
  // level is left alone.
  if (TaskGetEntry(SS_SWAP_TASK_LEVEL) == SsWeaponSwapTask) TaskKill(SS_SWAP_TASK_LEVEL);
  SsWeaponSwapReset();
  c.running = 0;
  SsMemRelease();
  RenderModeSet(RENDER_SCREENS, RENDER_MODE_RETURN);
  StatFlagClear(SS_STAT_COMM_RENDER);
  std::memcpy(&sw.camera, &c.camera, sizeof c.camera);
  sw.stopFlags = c.savedStopFlags;
  StatFlagClear(SS_STAT_WORLD_HELD);
  GiveBack(c.eventCamera == EVENT_CAMERA_LIGHTS ? 2 : 1);
}

// The visit's task holds one over its whole run (the graph runner and the visit end are called from
// it, not chained, so no kill can fall between two entries): a kill that unwinds the task while it
// holds the world gives the world back.
struct KillGuard {
  KillGuard() = default;
  ~KillGuard() {
    // Both conditions are needed: the exception count tells an unwinding from a plain return, and
    // g_held tells whether there is anything to give back. SsVisitEnd clears g_held before its own
    // GiveBack, so the world is not resumed twice.
    if (std::uncaught_exceptions() > 0 && g_held) Abandon();
  }
  KillGuard(const KillGuard&) = delete;
  KillGuard& operator=(const KillGuard&) = delete;
};

// Compares the whole request word, where the bit tests elsewhere also accept a flag combined with
// others.
bool Exactly(uint32_t flags) { return g_SsContext.request == flags; }

uint8_t ProgressStage() {
  // Tested from the latest stage down, so a set flag 47 gives 3 whatever flags 40 and 29 hold.
  if (GameProgressFlagTest(PROGRESS_STAGE_3)) return 3;
  if (GameProgressFlagTest(PROGRESS_STAGE_2)) return 2;
  return GameProgressFlagTest(PROGRESS_STAGE_1) ? 1 : 0;
}

uint16_t MapRoom(uint16_t room) {
  // Two room ranges share the maps 0x10 below them: 0x111 becomes 0x101 and 0x11B becomes 0x10B,
  // while 0x114 to 0x117 stay as they are.
  if ((room >= 0x111 && room <= 0x113) || (room >= 0x118 && room <= 0x11B)) return static_cast<uint16_t>(room - 0x10);
  return room;
}

// Flags 1 and 4 both open the case screen; the pickup's shows set 52 and hides set 0, the pause
// button's the reverse. Exact values steer the visibility.
void LayoutVisibility(uint32_t flags) {
  auto huds = [](bool shown) {
    L().SetHidden(M, SET_HUD, !shown);
    L().SetHidden(M, SET_HUD_B, !shown);
  };
  switch (flags) {
    case SS_REQUEST_MAP:
      huds(true);
      L().SetHidden(S, 0, true);
      L().SetHidden(M, SET_HUD_C, true);
      break;
    case SS_REQUEST_CASE:
    case SS_REQUEST_FILE:
    case SS_REQUEST_ITEMS:
      huds(true);
      L().SetHidden(S, 0, true);
      L().SetHidden(M, SET_HUD_C, false);
      break;
    case SS_REQUEST_SHOP:
      L().SetHidden(S, 1, false);
      L().SetHidden(S, 2, false);
      break;
    case SS_REQUEST_COMM: break;
    // Also taken by a request that combines flags, since the cases match exact values only.
    default:
      huds(true);
      L().SetHidden(S, 0, false);
      break;
  }
}

const uint8_t* CommonSlot(uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(g_SsContext.commonData, g_SsContext.commonDataSize, slot, length);
}

// State 4: the screens' memory, fonts, layouts and lights.
void LayOut(SsContext& c) {
  SystemWork& sw = *g_SystemWork;
  if (c.request == SS_REQUEST_COMM) {
    // REMEMBER here is answered by RENDER_MODE_RETURN in SsVisitEnd or Abandon.
    RenderModeSet(RENDER_COMM, RENDER_MODE_REMEMBER);
    StatFlagSet(SS_STAT_COMM_RENDER);
  } else {
    RenderModeSet(RENDER_SCREENS, RENDER_MODE_REMEMBER);
  }
  H().HudOverlaySave();
  SysSetDisplaySuspend(1);
  SysSetDisplaySuspend(0);
  // SsVisitEnd takes this bit out again once the screens' memory is released.
  sw.stopFlags |= STOP_SUBSCREEN;
  H().FadeStop(1);
  // Map, shop, communicator, file and item requests get no fade-in from this function; any other
  // value, a combination included, does.
  if (!Exactly(SS_REQUEST_MAP) && !Exactly(SS_REQUEST_SHOP) && !Exactly(SS_REQUEST_COMM) &&
      !Exactly(SS_REQUEST_FILE) && !Exactly(SS_REQUEST_ITEMS))
    H().FadeFromBlack(0, OPEN_FADE_FRAMES, 0);
  StatFlagClear(SS_STAT_SYSTEM_PAUSE);
  TaskSuspend(0);
  // Set right after the suspension of level 0: from here on a kill must go through Abandon, or
  // level 0 would stay suspended.
  g_held = true;
  g_DataCtrl.updateEnabled = 0;

  // Memory: the screens' area behind what stays loaded.
  if (c.request & SS_REQUEST_SHOP)
    c.screenAreaStart = c.bytesLoaded + SS_SHOP_ROOM;
  else if (c.request & SS_REQUEST_COMM)
    c.screenAreaStart = c.caseOffset;
  else
    c.screenAreaStart = c.caseOffset + SS_CASE_CAPACITY;
  // Shop and communicator visits may use the region to its end; the others stop at
  // SS_WEAPON_DATA_AT, which keeps the bytes from there on out of the screens' area.
  const uint32_t end = (c.request & (SS_REQUEST_SHOP | SS_REQUEST_COMM)) ? SS_REGION_SIZE : SS_WEAPON_DATA_AT;
  // The size is unsigned, so a start past the end is turned into 0; without the test an end of
  // 0x1000 and a start of 0x1200 would wrap to 0xFFFFFE00.
  MemAreaDefine(SS_MEMORY_AREA, c.screenAreaStart, end > c.screenAreaStart ? end - c.screenAreaStart : 0);
  MemSetArea(SS_MEMORY_AREA);
  StatFlagSet(SS_STAT_MENU_OPEN);

  MesCloseAll();
  // Only the Japanese setting attaches a font from the common data; SsVisitEnd attaches the game's
  // font again under the same condition.
  if (g_OptionWork->language == LANGUAGE_JAPANESE) {
    uint32_t length = 0;
    const uint8_t* font = CommonSlot(COMMON_SLOT_FONT, &length);
    FontAttach(FONT_CELL, FONT_CELL, font, length, FONT_SCREEN_SLOT);
  }
  L().MesStyle(1, STYLE_VISIT);
  L().MesStyle(7, STYLE_VISIT);
  L().Reset(S);
  {
    uint32_t length = 0;
    const uint8_t* textures = CommonSlot(COMMON_SLOT_TEXTURES, &length);
    IdTexLoadPack(textures, length, TEXTURE_COMMON);
  }
  L().Reset(P);
  SsDrawArenaInit(&c.draw, SsDrawStorage(), SS_DRAW_HALF_SIZE);
  if (!Exactly(SS_REQUEST_COMM)) {
    SsLoadSet(S, c.commonData, c.commonDataSize, COMMON_SLOT_SET2, 2, 13, 7);
    // A shop visit goes without set 0, and LayoutVisibility accordingly touches only sets 1 and 2
    // for it.
    if (!(c.request & SS_REQUEST_SHOP)) SsLoadSet(S, c.commonData, c.commonDataSize, COMMON_SLOT_SET0, 0, 8, 0);
    SsLoadSet(S, c.commonData, c.commonDataSize, COMMON_SLOT_SET4, 4, 13, 9);
    SsLoadSet(S, c.commonData, c.commonDataSize, COMMON_SLOT_SET1, 1, 3, 3);
  }
  LayoutVisibility(c.request);
  H().HudFade(0);
  if (!Exactly(SS_REQUEST_COMM)) {
    c.workBuffer = SsWorkBuffer();
    c.loadBuffer = SsWorkBuffer();
    c.loadCapacity = SS_WORK_BUFFER_SIZE;
  }
  c.modelBuffer = SsModelBuffer();
  c.modelCapacity = SS_MODEL_BUFFER_SIZE;
  c.paneValues[0] = c.paneValues[1] = Exactly(SS_REQUEST_MAP) ? 2 : 1;
  c.running = 1;
  c.hideModels = 0;
  c.closeCallback = nullptr;
  LightSubScreenEnter();
  LightAdd(LIGHT_TABLE_DEFAULT, LIGHT_TABLE_SCREENS, LIGHT_ADD_HEADER, 0);
  // The reference to each pointer is what makes this clear the array itself; a copy would leave
  // pointers from an earlier visit in place.
  for (void*& unit : c.screenUnits) unit = nullptr;
}

// The graph runner, through the ss_main module's prolog when its record has one.
[[noreturn]] void RunModule() {
  // A negative result means no prolog ran, and the graph is then built by a direct call.
  if (ModuleProlog(g_SsContext.moduleRecord) < 0) SsBuildGraph(&g_SsContext);
  // Reached on either path, still inside the visit's task, so the KillGuard in SsSessionTask
  // covers the closing as well.
  SsVisitHandBack();
}

void Sleep(int frames) {
  for (int i = 0; i < frames; ++i) TaskSleep(1);
}

}  // namespace

void SsVisitHandBack() {
  TaskSleep(1);
  // SsVisitEnd finishes with TaskExit, so control does not come back here.
  SsVisitEnd(0);
}

// ---- Requests -------------------------------------------------------------------------------------

int SsRequest(uint32_t flags, int mode) {
  SsContext& c = g_SsContext;
  SystemWork& sw = *g_SystemWork;
  // One request at a time: the bit is held from here until SsRequestEnd, and a caller arriving in
  // between gets 0 and changes nothing.
  if (StatFlagTest(SS_STAT_REQUEST_PENDING)) return 0;
  StatFlagSet(SS_STAT_REQUEST_PENDING);
  c.request = flags;
  c.requestMode = static_cast<uint32_t>(mode);
  c.status = 0;
  c.resultByte = 0;
  // An event request takes the event lock and leaves the game flags and pad alone. SsRequestEnd
  // reads the same mode bit to undo the matching half, so the bit must stay unchanged during the
  // visit.
  if (c.requestMode & SS_MODE_EVENT) {
    SceEventLock(0);
    return 1;
  }
  if (StatFlagTest(SS_STAT_NO_WEAPON_CHANGE)) c.requestMode |= SS_MODE_NO_WEAPON_CHANGE;
  // The flags have to be saved before the next line overwrites them, because SsRequestEnd writes
  // this copy back.
  c.savedGameFlags = sw.room.gameFlags;
  sw.room.gameFlags = GAME_FLAGS_ALL;
  PadLock(REQUEST_PAD_LOCK_LOW, REQUEST_PAD_LOCK_HIGH);
  sw.room.gameFlags &= ~GAME_FLAG_25;
  return 1;
}

void SsRequestEnd() {
  SsContext& c = g_SsContext;
  if (c.requestMode & SS_MODE_EVENT)
    SceEventUnlock(0);
  else
    g_SystemWork->room.gameFlags = c.savedGameFlags;
  // Cleared only after the test above has used it. The status and result byte are left alone, so
  // SsPickupResult can still read them after the visit.
  c.requestMode = 0;
  c.request = 0;
  StatFlagClear(SS_STAT_REQUEST_PENDING);
}

bool SsPickupRequest(uint32_t flags, uint16_t item, uint16_t count) {
  // Checked here as well as in SsRequest, so that a refused pickup does not overwrite the item and
  // count of the visit in progress.
  if (StatFlagTest(SS_STAT_REQUEST_PENDING)) return false;
  g_SsContext.pickupItem = item;
  g_SsContext.pickupCount = count;
  return SsRequest(flags, 0) != 0;
}

int SsPickupResult() {
  const SsContext& c = g_SsContext;
  // Returns -1 while the request is pending without a status. A status yields the result byte even
  // before the request ends, and a request that ended without one yields 0.
  if (c.status == 0 && StatFlagTest(SS_STAT_REQUEST_PENDING)) return -1;
  return c.status ? c.resultByte : 0;
}

void SsFrameCheck() {
  SsContext& c = g_SsContext;
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.playerHp <= 0) return;
  if (g_PartnerUnit && g_PartnerUnit->id == 3 && g.partnerHp <= 0) return;
  if (!StatFlagTest(SS_STAT_MAY_OPEN)) return;
  if (PlMenuAllowed()) {
    // A delay of 3 returns on two calls and lets the third through. The return also holds back a
    // request already posted from elsewhere. Setting the delay to 0 afterwards keeps it from
    // counting further down on later frames.
    if (--c.openDelay > 0) return;
    c.openDelay = 0;
    const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG);
    // The close button is tested first, so it wins when both are pressed in the same frame.
    if (trg & PADW_MENU_CLOSE)
      SsRequest(SS_REQUEST_PAUSE, 0);
    else if ((trg & PADW_MAP_BUTTON) && !StatFlagTest(SS_STAT_NO_MAP))
      SsRequest(SS_REQUEST_MAP, 0);
  }
  // Requests posted by pickups or events join the button requests here, and they do not need
  // PlMenuAllowed to hold.
  if (c.request == 0) return;
  // A creation replaces the level's task: a level held by another task (a movie, a card screen, a
  // locked-door message, a game over) counts as a visit that could not be created.
  if (TaskGetState(SS_VISIT_TASK_LEVEL) != TASK_STATE_FREE) {
    // No status was set, so a waiting SsPickupResult changes from -1 to 0.
    SsRequestEnd();
    return;
  }
  // Must be cleared before the visit runs. The request stays non-zero throughout, so the next call
  // would otherwise find the level busy and end the request under the running visit. GiveBack sets
  // the flag again.
  StatFlagClear(SS_STAT_MAY_OPEN);
  TaskCreate(SS_VISIT_TASK_LEVEL, SsSessionTask, 0);
}

// ---- The visit ------------------------------------------------------------------------------------

void SsSessionTask(uint32_t) {
  // Declared first so that it spans the whole task, including the graph and SsVisitEnd, which are
  // called from here.
  KillGuard guard;
  SsContext& c = g_SsContext;
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;

  // State 0: open.
  while (!DvdIdle()) TaskSleep(1);
  SndMenuPause();
  c.screenWord = 0;
  const bool silentPickup = (c.request & SS_REQUEST_FILE) && c.pickupItem >= kSilentPickupFirst &&
                            c.pickupItem <= kSilentPickupLast;
  if (!(c.request & SS_REQUEST_COMM) && !silentPickup) H().Sound(SE_OPEN);
  c.dimFlag = 0;
  c.dimCounter = 0;
  StatFlagSet(SS_STAT_MENU_OPEN);
  StatFlagClear(SS_STAT_NO_VISIT);
  sw.room.gameFlags |= GAME_FLAG_SUBSCREEN;
  sw.room.gameFlags &= ~GAME_FLAG_4;
  if (g_PlayerUnit) c.playerMatrix = g_PlayerUnit->world;
  if (g_PartnerUnit) c.partnerMatrix = g_PartnerUnit->world;
  // SsVisitEnd and Abandon both copy these bytes back, undoing whatever the screens do to the
  // camera.
  std::memcpy(&c.camera, &sw.camera, sizeof c.camera);
  c.progressStage = ProgressStage();
  c.mapRoom = MapRoom(g.currentRoom);
  H().FadeSet(0, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, OPEN_FADE_FRAMES, 0);

  // State 1: the fade to black.
  while (H().FadeRunning(0)) TaskSleep(1);

  // State 2: save.
  if (g.currentRoom == kOverlayRoom && LayoutIsLoaded(SET_ROOM_OVERLAY)) {
    IdTexRelease(TEXTURE_ROOM_OVERLAY);
    LayoutUnload(LAYOUT_ALL, SET_ROOM_OVERLAY);
  }
  const uint16_t equipped = g_ItemInventory.equippedId;
  // Number and variant on entry are the reference SsVisitEnd compares with to decide whether the
  // weapon model must be replaced.
  g.weaponId = WeaponGetNumber(equipped);
  g.weaponVariant = WeaponGetVariant(equipped);
  c.eventCamera = 0;
  if (StatFlagTest(SS_STAT_EVENT_CAMERA)) {
    // The view is saved before the override is dropped, since SsVisitEnd needs it to restart the
    // event camera. The value left in eventCamera is 0 for none, 1 for a camera alone and 2 for a
    // camera with lights.
    CamEventSaveView();
    CamReturnIfOverride();
    c.eventCamera = EVENT_CAMERA_RAN;
    if (StatFlagTest(SS_STAT_EVENT_LIGHTS)) {
      c.eventCamera = EVENT_CAMERA_LIGHTS;
      StatFlagClear(SS_STAT_EVENT_LIGHTS);
    }
  }
  c.areaCamera = 0;
  if (StatFlagTest(SS_STAT_AREA_CAMERA)) {
    // Same order as for the event camera: read the two values first, then leave the override.
    CamAreaOverrideSave(&c.areaCameraValues[0], &c.areaCameraValues[1]);
    CamReturnToAreaClear();
    c.areaCamera = 1;
  }
  c.item254Held = ItemCount(kCostumeItem) > 0;
  const uint8_t cls = ItemGetClass(equipped);
  // Marks a held expendable or recovery item for PlWeaponOwnerRefresh at the end; replacing the
  // weapon cancels it.
  c.weaponRefresh = (cls == ITEM_CLASS_EXPENDABLE || cls == ITEM_CLASS_RECOVERY) && g.playerKind != kSecondCharacter;
  // Saved before the assignment below replaces the whole word.
  c.savedStopFlags = sw.stopFlags;
  sw.stopFlags = STOP_ALL & ~VISIT_STOP_KEPT;
  StatFlagSet(SS_STAT_WORLD_HELD);
  TaskSleep(1);

  // State 3: two frames.
  Sleep(2);

  // States 4 and 5.
  LayOut(c);
  sw.room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  TaskSleep(1);
  RunModule();
}

void SsVisitEnd(uint32_t) {
  SsContext& c = g_SsContext;
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;

  // State 0.
  if (!(c.status & SS_STATUS_COMM)) H().Sound(SE_CLOSE);
  L().MesClose(0);
  const uint16_t equipped = g_ItemInventory.equippedId;
  uint8_t number = WeaponGetNumber(equipped);
  uint8_t variant = WeaponGetVariant(equipped);
  // With nothing equipped the ammo kind counts as 0.
  uint8_t ammoKind = g_ItemInventory.equipped ? g_ItemInventory.equipped->rounds & ITEM_AMMO_KIND_MASK : 0;
  TaskSleep(1);
  // State 1: two frames.
  Sleep(2);
  // State 2.
  SsMemRelease();
  // A communicator visit starts its memory area at caseOffset, where the other small screens keep
  // SS_CASE_CAPACITY bytes free, so the case data is brought back once that area is released.
  SsCaseDataReload(&c);
  sw.stopFlags &= ~STOP_SUBSCREEN;
  // State 3: two frames.
  Sleep(2);

  // State 4: restore.
  RenderModeSet(RENDER_SCREENS, RENDER_MODE_RETURN);
  StatFlagClear(SS_STAT_COMM_RENDER);
  if (g.playerKind != kSecondCharacter) {
    // Any difference in number, variant or ammo kind counts, and weapon 48 without item 17 counts
    // even when nothing else differs.
    const bool changed = number != g.weaponId || variant != g.weaponVariant || ammoKind != g.weaponAmmoKind ||
                         (g.weaponId == kFuelWeapon && ItemCount(kFuelItem) == 0);
    if (changed) {
      if (c.requestMode & SS_MODE_NO_WEAPON_CHANGE) {
        // Under this mode a changed weapon is put away instead of shown, so number and variant are
        // read again for the now empty hand.
        ItemEquip(nullptr);
        number = WeaponGetNumber(g_ItemInventory.equippedId);
        variant = WeaponGetVariant(g_ItemInventory.equippedId);
        ammoKind = 0;
      }
      H().SoundStopCategory(SOUND_CATEGORY_WEAPON);
      PlWeaponReplace(number, variant);
      g.weaponAmmoKind = ammoKind;
      // After a replacement the event camera is not restarted, light mode 2 is not chosen and the
      // owner refresh is skipped.
      c.eventCamera = 0;
      c.weaponRefresh = 0;
    }
  }
  while (!DvdIdle()) TaskSleep(1);
  // Compares holding now with holding on entry, so both gaining and losing the item reload the
  // costume, for player kind 0 only.
  if (g.playerKind == 0 && (ItemCount(kCostumeItem) > 0) != (c.item254Held != 0)) PlCostumeReload();
  SysSetDisplaySuspend(1);
  SysSetDisplaySuspend(0);
  std::memcpy(&sw.camera, &c.camera, sizeof c.camera);
  // Follows the camera copy so that the frustum is computed from the restored camera.
  FrustumUpdate();
  sw.stopFlags = c.savedStopFlags;
  // With an area camera the input lock stays as it is. For a request without the event mode,
  // SsRequestEnd later replaces the whole word with the saved flags.
  if (!c.areaCamera) sw.room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  StatFlagClear(SS_STAT_WORLD_HELD);
  PlWeaponSettle(WEAPON_SETTLE_MOVES);
  L().SetHidden(M, SET_HUD, false);
  L().SetHidden(M, SET_HUD_B, false);
  L().SetHidden(M, SET_HUD_C, false);
  H().HudFade(0);
  if (c.eventCamera) {
    CamEventStart(nullptr, nullptr);
    CamEventRestoreView();
  }
  if (c.areaCamera) {
    CamAreaOverrideStart(c.areaCameraValues[0], c.areaCameraValues[1], &kAreaEye, &kAreaTarget);
    CamMoverSetParams(kAreaMover[0], kAreaMover[1], kAreaMover[2], kAreaMover[3]);
  }
  // The flag may have been cleared by the replacement above; the equipped item must also still
  // have shots.
  if (c.weaponRefresh && ItemEquippedShots()) PlWeaponOwnerRefresh();
  MesReset();
  H().HudOverlayRestore();
  H().FadeSet(0, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, RESTORE_FADE_FRAMES, kRestoreFadeMode);
  // Cleared before GiveBack so that a kill from here on does not run Abandon on a world already
  // resumed.
  g_held = false;
  // Mode 2 goes with event lights; otherwise 1 is for a room light table and 0 for any other.
  GiveBack(c.eventCamera == EVENT_CAMERA_LIGHTS ? 2 : (LightTableIsRoom() ? 1 : 0));
  if (g_OptionWork->language == LANGUAGE_JAPANESE)
    FontAttach(FONT_CELL, FONT_CELL, FontSlotData(FONT_GAME_SLOT), FontSlotLength(FONT_GAME_SLOT), FONT_GAME_SLOT);
  TaskExit();
}
