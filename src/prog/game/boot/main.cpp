/*
 * Boots the game once and then runs it in turns. A turn resets the game state, restores the kept
 * options, creates the root task and runs frames until a frame's closing check accepts a reset;
 * that check shuts the game down and the next turn begins. Options and a few system flags cross
 * from one turn to the next through the reset-keep record, guarded by a local stamp that is valid
 * only once a turn has finished restoring. Teardown is separate and releases what outlives a turn.
 */
#include "prog/game/boot/main.h"

#include <cstdlib>
#include <cstring>

#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "dwr/entry/dwr_frame.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/frame/frame_requests.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/boot/game_boot.h"
#include "prog/game/draw/game_draw.h"
#include "prog/menu/item/item_service.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/render/frame/render_frame.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/light.h"
#include "prog/runtime/draw/prim_list.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/game/boot/startup.h"
#include "prog/game/states/title.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/render/mode/render_mode.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/work/snd_system.h"
#include "prog/world/cloth/cloth.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/sprite/sprite_slots.h"
#include "prog/world/target/render_tex.h"
#include "prog/world/view/camera_view.h"
#include "prog/world/sequence/cinema_bars.h"
#include "prog/runtime/reader/aram_queue.h"
#include "prog/world/view/screen_fill.h"

#define MAIN_SOURCE SYS_SOURCE_PROG("main")

namespace {

constexpr uint32_t kResetCombination = PAD_START | PAD_SELECT | PAD_R1 | PAD_L1;  // 0x1070
constexpr int kPrimBuckets = 5;

// Zeroed when a turn begins and filled after the restore; while it does not match, ResetKeepSave
// refuses to write.
char g_localStamp[16];
// Counts frame steps, not checks, for which the reset combination has been held.
uint8_t g_resetHold = 0;
// The state seen by the previous poll. It starts at 1 so that the first poll can already notice a
// change to off.
uint8_t g_powerLatch = 1;

bool LocalStampValid() { return std::memcmp(g_localStamp, kResetKeepStamp, 13) == 0; }

// The console's power/status query: the console is always on.
int ConsoleIsOn() { return 1; }

}  // namespace

uint8_t GameResetHoldCount() { return g_resetHold; }

void LanguageDefaultSet() {
  g_OptionWork->language = 1;
  g_OptionWork->language2 = 1;
  g_SystemWork->game.normalDifficulty = 1;
}

// Runs once per process, before the first turn. The order carries dependencies: tasks are created
// after TaskInit, and the ports are installed before the subsystems that follow them.
void GameBoot() {
  WorkRecordsClear();
  g_SystemWork->sysFlags &= ~SYS_FLAG_BEFORE_BOOT;
  SysStartupChain();
  DrawRegisterInit();
  LanguageDefaultSet();
  DvdWorkBufferSelect();
  // The developer host is never present: the console memory-size query reports 1.
  RenderStartup();
  SysSetDisplaySuspend(1);
  DvdInit();
  CardServiceInit();
  CrcTableInit();
  MemBootMap();
  g_SystemWork->sysFlags &= ~SYS_FLAG_BEFORE_BOOT;
  // With the mark at 1, ResetKeepRestore does not raise SYS_FLAG_BEFORE_BOOT again in later turns.
  if (g_ResetKeepRecord) g_ResetKeepRecord->bootMark = 1;
  TaskInit();
  ViewDefaultsSet();
  // Uses task 1, leaving task 0 for the root task that GameResetTurnBegin creates.
  TaskCreate(1, CardBootTask, 0);
  LightDefaultInit();
  // A fixed seed, so the random sequence starts from the same point at each boot.
  MathRandSeed(3383);
  DrawRegisterReset();
  // Installed ahead of the sound, movie, layout, texture and message set-up below, so that a call
  // they make upward finds its owner's form.
  GamePortsInstall();
  SndInit();
  MovieInit();
  LayoutInit(160);
  // The sub-screens' layouts A and B take their room once, beside the main one: a visit's own memory
  // area has no room for them, and every visit resets them.
  LayoutMgrInit(MENU_LAYOUT_SCREEN, MENU_LAYOUT_SCREEN_ELEMENTS);
  LayoutMgrInit(MENU_LAYOUT_PANEL, MENU_LAYOUT_PANEL_ELEMENTS);
  IdTexInit();
  MesInit();
  RenderTexInitAll();
}

// Part of each turn's reset, before ResetKeepRestore. Values also held in the keep record, such as
// thirdByte, normalDifficulty and optionBits, are therefore defaults that a saved record replaces.
void GameNewDefaults() {
  SystemWork& sw = *g_SystemWork;
  ViewDefaultsSet();
  sw.resetMarker = 1;
  sw.resetMarker2 = 0xFF;
  sw.game.currentRoom = 0x120;
  sw.nextRoom = 0x120;
  sw.game.playerKind = 0;
  sw.game.difficultyMode = 5;
  g_OptionWork->thirdByte = 0x40;
  sw.game.costumeChoice = 0;
  sw.game.costume = 0;
  MemAllocClear(64, MAIN_SOURCE, 0, 0, MEM_AREA_CURRENT, 16);
  sw.game.normalDifficulty = g_OptionWork->language;
  // The restore assigns optionBits as a whole, so a saved choice to turn vibration off wins over
  // this default.
  g_OptionWork->optionBits |= OPTION_VIBRATION;
}

// Runs at the start of each turn, the first included, so it has to work both straight after
// GameBoot and after GameShutdown.
void GameResetInit() {
  TexPageCacheRelease();
  EffTexturesReleaseAll();
  ModelPmdDestroy(nullptr);
  ModelPortraitRelease();
  PadInit();
  SystemWorkClearReset();
  MemAreaMove(0, 1);
  // Must precede GameNewDefaults, whose allocation is made in the current area.
  MemSetArea(1);
  GameNewDefaults();
  DrawRegisterReset();
  FadeReset();
  OverlayReset();
  ScreenFillReset();
  LayoutReset();
  DrawClearColourSet(1);
  MesCloseAll();
  DataCtrlReset();
  EnemyPoolClear();
  ObjPoolClear();
  SetObjPoolClear();
  LightManagerReset(nullptr);
  EffSoftReset();
  EffTableReset();
  ClothResetAll();
  WorldUnitPoolClear();
  FilterPipelineInit();
  WorldSpriteSlotsClear();
  LayoutReset();
  RoomDataInit();
  RenderTexReset();
  PrimListReset();
  EtcReset();
  EventPlaceholder();
  CameraReset();
  FrustumInit();
  SndResetWork();
  if (RenderModeLastType == RENDER_MODE_REMEMBER) RenderModeSet(13, RENDER_MODE_RETURN);
  OverlayColourSet(0xFFFFFF);
  g_SystemWork->persistentFlags |= PERSISTENT_FLAG_RESET;
}

// Takes a turn apart in dependency order: drawing stops, pending work is flushed, transfers and
// tasks end, modules are freed, and then the heaps go.
void GameShutdown() {
  SystemWork& sw = *g_SystemWork;
  MemSetArea(0);
  SysSetDisplaySuspend(1);
  sw.stopFlags = STOP_ALL;
  sw.sysFlags |= SYS_FLAG_NO_DRAW;
  DrawRegisterReset();
  // Queued draw work is pushed out while the memory it may refer to is still allocated; the
  // releases start below.
  for (int i = 0; i < 2; ++i) {
    FrameDrawRequests();
    DrawPacketFlush();
  }
  SsMemRelease();
  MemSetArea(0);
  // Reads, transfers and the movie are stopped before the heaps are freed, so that none of them
  // goes on writing into released memory.
  DvdStop();
  WorldDmaQueueDrain();
  MovieAbort();
  // Tasks end before the modules are freed, since a task might still be inside a module's code.
  TaskKillAll();
  ReadModuleFreeAll();
  StageModuleRelease();
  ReadPlayerModulesFree();
  RoomDataRelease();
  SsModuleRelease();
  MemFreeToolBlocks();
  ScreenFilterSetRelease();
  for (int heap = 0; heap < MEM_HEAPS; ++heap) HeapFreeForReset(heap);
  MemAreaResetAll();
  SndGameShutdown();
  // Reads the option and system work after the heaps are freed, so those records must not live in
  // a heap released above.
  ResetKeepSave();
  DvdWorkBufferSelect();
  sw.teardown = 0;
  MemTempReset();
  CardPlaceholder();
  ModelPmdCacheRelease(0);
}

// Does nothing without a record or before the turn's stamp is set, which keeps half-restored
// defaults from overwriting good values. It can run twice for one reset, from the poll and from
// GameShutdown; the second call just refreshes the record.
void ResetKeepSave() {
  ResetKeepRecord* keep = g_ResetKeepRecord;
  if (!keep || !LocalStampValid()) return;
  const OptionWork& ow = *g_OptionWork;
  keep->thirdByte = ow.thirdByte;
  keep->language = ow.language;
  keep->language2 = ow.language2;
  keep->normalDifficulty = g_SystemWork->game.normalDifficulty;
  keep->optionBits = ow.optionBits;
  // The whole word is stored; ResetKeepRestore picks out the bits that may return.
  keep->sysFlags = g_SystemWork->sysFlags;
  keep->progressBits = ow.progressBits;
  std::memcpy(keep->recordWords, ow.recordWords, sizeof keep->recordWords);
  keep->optionByte2 = ow.optionByte2;
  keep->saved = 1;
}

namespace {

// Leaves the defaults in place until something has been saved. The saved mark is not cleared here,
// so a later turn can restore from the record again.
void ResetKeepRestore() {
  const ResetKeepRecord* keep = g_ResetKeepRecord;
  if (!keep || !keep->saved) return;
  OptionWork& ow = *g_OptionWork;
  ow.optionBits = keep->optionBits;
  ow.language = keep->language;
  ow.language2 = keep->language2;
  ow.thirdByte = keep->thirdByte;
  ow.progressBits = keep->progressBits;
  std::memcpy(ow.recordWords, keep->recordWords, sizeof ow.recordWords);
  g_SystemWork->game.normalDifficulty = keep->normalDifficulty;
  // The mask is needed because GameShutdown saves with SYS_FLAG_NO_DRAW and SYS_FLAG_RESET_REQUEST
  // set; bringing those back would suppress drawing and ask for another reset at once.
  constexpr uint32_t kKept = SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_SIDE_STORY | SYS_FLAG_EXTRA_B |
                             SYS_FLAG_EXTRA_A | SYS_FLAG_KEPT_BIT2;
  g_SystemWork->sysFlags |= keep->sysFlags & kKept;
  if (keep->bootMark == 0) g_SystemWork->sysFlags |= SYS_FLAG_BEFORE_BOOT;
  if (keep->flag0 == 1) g_SystemWork->sysFlags |= SYS_FLAG_KEPT_BIT0;
}

}  // namespace

// Turns a power-off into a reset request and returns 1 when it does. Under SYS_FLAG_NO_RESET the
// power-off flag stays set, so the request is made at a later poll once resets are allowed.
int SysResetRequestPoll() {
  SystemWork& sw = *g_SystemWork;
  const uint8_t on = static_cast<uint8_t>(ConsoleIsOn());
  // Reacts to the change from on to off, not to the off state, so the flag is raised once per
  // change.
  if (g_powerLatch && !on) sw.sysFlags |= SYS_FLAG_POWER_OFF;
  g_powerLatch = on;
  if ((sw.sysFlags & SYS_FLAG_POWER_OFF) && !(sw.sysFlags & SYS_FLAG_NO_RESET)) {
    SysSetDisplaySuspend(1);
    ResetKeepSave();
    ModelPmdCacheRelease(0);
    // GameResetCheck refuses to reset while this flag is set, so it has to be swapped for the
    // request.
    sw.sysFlags &= ~SYS_FLAG_POWER_OFF;
    sw.sysFlags |= SYS_FLAG_RESET_REQUEST;
    return 1;
  }
  return 0;
}

// Returns 1 only after GameShutdown has run. The early exits leave g_resetHold untouched, so a
// hold is paused by them, not cancelled.
int GameResetCheck() {
  SystemWork& sw = *g_SystemWork;
  if (!TaskSchedulerIdle()) return 0;
  if (!g_ResetKeepRecord || g_ResetKeepRecord->cardCheckDone != 1) return 0;
  if ((sw.game.status3 & STATUS3_TITLE) && g_ResetKeepRecord->menuShown == 0) return 0;

  // Other buttons may be down as well; the four of the combination must all be held.
  if ((g_PadChannels[0].button & kResetCombination) == kResetCombination) {
    // The limit is passed at 31: 31 checks with a step of 1, or 16 with a step of 2. While
    // SYS_FLAG_NO_RESET delays the reset the count may wrap at 256, which does no harm because the
    // request bit is already set and releasing the buttons does not clear it.
    g_resetHold = static_cast<uint8_t>(g_resetHold + FrameStepGet());
    if (g_resetHold > 30) sw.sysFlags |= SYS_FLAG_RESET_REQUEST;
  } else {
    g_resetHold = 0;
  }
  SysResetRequestPoll();

  if (!(sw.sysFlags & SYS_FLAG_POWER_OFF) && (sw.sysFlags & SYS_FLAG_RESET_REQUEST) &&
      !(sw.sysFlags & SYS_FLAG_NO_RESET)) {
    // The count starts over, so buttons still held into the next turn must last the full time
    // again.
    g_resetHold = 0;
    g_PadChannels[0].button = 0;
    GameShutdown();
    return 1;
  }
  return 0;
}

// The lowest bit alternates between 0 and 1, so consecutive frames select different buffers.
void FrameParityFlip() {
  g_SystemWork->frameParity ^= 1u;
  RenderBuffersSelect(g_SystemWork->frameParity & 1u);
  TexVramReset();
}

// Does its set-up once per turn and then steps the title work once a frame. It never returns;
// TaskKillAll in GameShutdown ends it.
void RootTask(uint32_t) {
  GameSnapshotCreate();
  ItemSetup();
  CoreDataLoad();
  MesCoreBanksSet();
  auto* title = static_cast<uint8_t*>(
      MemAllocClear(TITLE_WORK_SIZE, SYS_SOURCE_PROG("main"), 0, 0, MEM_AREA_CURRENT, 16));
  for (;;) {
    TitleDispatch(title);
    // Hands control back to the frame loop; without it TaskRunFrame would not get past this task.
    TaskSleep(1);
  }
}

// The stamp is cleared first and written after the restore, so a save attempted in between cannot
// replace the kept options with defaults.
void GameResetTurnBegin() {
  std::memset(g_localStamp, 0, sizeof g_localStamp);
  GameResetInit();
  ResetKeepRestore();
  std::memcpy(g_localStamp, kResetKeepStamp, sizeof kResetKeepStamp);
  // Follows the restore, which may have changed the language.
  MesSetLanguage(g_OptionWork->language);
  RenderModeSet(0, RENDER_MODE_SET);
  TaskCreate(0, RootTask, 0);
  PrimListClear(kPrimBuckets);
  DrawRegisterReset();
}

// Input is read and the per-frame lists and counters are cleared before the tasks run, because the
// tasks use the first and fill the others. Drawing comes after the tasks, and the reset check
// comes last.
int GameFrame() {
  SystemWork& sw = *g_SystemWork;
  DwrFrameEnd();
  SndFrameFlush();
  PrimListClear(kPrimBuckets);
  Sprite2DFrameReset();
  PadRead();
  ++sw.game.frameCounter;
  FrameParityFlip();
  DrawRegisterReset();
  EffectCountersReset();
  WorldSpriteCountersReset();
  PadFrameCountersReset();
  RenderFrameCountersReset();
  ModelDrawFrameReset();
  GameNodeListsClear();
  // A one-shot request: both bits are dropped before the tasks run, so they already see the quick
  // door off.
  if (sw.game.status4 & STATUS4_QUICK_DOOR_OFF) {
    sw.game.status4 &= ~STATUS4_QUICK_DOOR_OFF;
    sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
  }
  SndFrameUpdate();
  TaskRunFrame();
  if (!(sw.game.status4 & STATUS4_ROOM_BUILDING)) {
    if (!(sw.sysFlags & SYS_FLAG_NO_DRAW) || (sw.game.status1 & STATUS1_LAYOUT_UNDER_NO_DRAW)) LayoutUpdate();
    // Tested again instead of sharing one block with the update, so a flag that LayoutUpdate
    // changes already counts for the draw.
    if (!(sw.sysFlags & SYS_FLAG_NO_DRAW) || (sw.game.status1 & STATUS1_LAYOUT_UNDER_NO_DRAW)) LayoutDraw();
  }
  if (!(sw.sysFlags & SYS_FLAG_NO_DRAW)) GameFrameDraw();
  DvdService();
  // The fade is stepped in two passes, 0 before the message windows and the overlay, 1 after them.
  FadeUpdate(0);
  MesWindowsDrawEarly();
  MesWindowsStep();
  OverlayStep();
  if (!(sw.roomFlags & ROOM_FLAG_NO_OVERLAY)) OverlayDraw();
  FadeUpdate(1);
  if (sw.game.status4 & STATUS4_ROOM_BUILDING) {  // the loading picture is drawn late
    LayoutUpdate();
    LayoutDraw();
  }
  FrameDrawRequests();
  PrimListRun(kPrimBuckets - 1);
  MesWindowsDraw();
  DataCtrlUpdate();
  DrawPacketFlush();
  AfterimageSelect();
  RenderTargetCompose();
  DwrFrameDraw(GameMainNodeList());
  sw.sysFlags &= ~SYS_FLAG_FRAME;
  // Checked after the frame is composed and drawn, so a shutdown does not free memory in the
  // middle of a frame.
  return GameResetCheck();
}

// The outer loop has no exit: a result of 1 from GameFrame ends a turn, not the program.
void GameMain() {
  SysPs2MemoryInit();
  GameBoot();
  FilterTexturesSetup();
  ScreenFilterSetup();
  for (;;) {
    GameResetTurnBegin();
    while (GameFrame() != 1) {
    }
  }
}

// Unlike GameShutdown this saves no keep record and leaves the tasks and heaps alone. Sound and
// movie close first, then the models and textures are released.
void GameTeardown() {
  SndShutdown();
  MovieClose();
  ModelPmdReleaseAll();
  TexPageCacheRelease();
  EffTexturesReleaseAll();
  ModelPmdDestroy(nullptr);
  ModelPortraitRelease();
  IdTexReleaseAll();  // before the device goes
  Sprite2DLoadTpl(nullptr, 0);
}
