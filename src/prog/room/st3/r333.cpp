// Room 0x333: the last room of the main game, under the stage countdown. Area 1 plays the arrival scene
// r333s00 once (the countdown kept across it, less the scene's frames), area 4's switch sweeps the
// camera and unlocks door 115, item 136 used from the item screen (area 14) starts the final alarm,
// area 17 takes the checkpoint and area 2 plays the ending r333s10, stopping the countdown; then the
// results task: the ending movie, the chapter card, call 23, the final records (with their extra page
// on the first completion, and the extras in mode 6), the save question, the count of completed games,
// the completion marks, the save screen on a yes and the soft reset. Entered with no previous room the
// countdown starts at 3600 frames; a continue gives at least 2700.
#include <cstdio>
#include <iterator>
#include <utility>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/option/results.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_ending.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/frame/room_surface.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/hud.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagArrived = 0, kFlagEnding = 1, kFlagCheckpoint = 2, kFlagSwitch = 3 };
enum : uint32_t { kGlobalItemUsed = 0, kGlobalResults = 1, kGlobalAlarm = 64, kLockSwitch = 115 };
enum : int { kAreaFx0 = 0, kAreaArrival = 1, kAreaEnding = 2, kAreaSwitch = 4, kAreaAfterSwitch = 5,
             kAreaItem = 14, kAreaLeave = 15, kAreaCheckpoint = 17 };
enum : int { kItemAlarm = 136, kEntryActor = 254, kScreenObject = 7, kSwitchCamera = 10 };
enum : int { kMusicRoom = 58, kMusicAlarm = 116, kMessageWait = 118, kMessageAlarm = 2, kPromptCaption = 49 };
enum : int { kTimerFresh = 3600, kTimerContinue = 2700, kNoRoom = 0xfff, kBackRoom = 0x331 };
enum : int { kAlarmPause = 30, kAlarmMessageDelay = 90, kEndingDelay = 90, kPromptDelay = 15, kPromptFrames = 150 };
enum : int { kEndFadeCut = 19, kEndFadeFrame = 380 };
// Game flag 13 (the room's own freeze bit while its scenes run).
enum : uint32_t { kGameFlagScene = 0x40000u };
// The room's music 58 is opened at set-up and played by the switch; the alarm's starts at once.
enum : uint32_t { kBgmLoopFlags = 0x80000001u, kBgmAlarmFlags = 0x80000003u };
enum : uint32_t { kMessageFlagsWait = 1, kMessageFlagsAlarm = 0x2000052u };
enum : int { kMessageFont = 4 };
// Effects: bank 1; EffId 1 with the room's groups 2 (room) and 5 (after the switch).
enum : uint32_t { kEffectId = 1, kGroupRoom = 2, kGroupSwitch = 5 };
enum : int { kEffectRoom = 11, kEffectSwitch = 1, kEffectScreen = 0 };
// Set object 7's drawing mode with the screen surface.
enum : uint8_t { kScreenMode = 240 };
constexpr int kHidden[] = {112, 116, 120, 113, 117, 121, 114, 118, 122};
constexpr char kArrivalScene[] = "event/evd/r333s00.evd";
constexpr char kEndingScene[] = "event/evd/r333s10.evd";
constexpr char kEndingMovie[] = "movie/r333s20.sfd";
constexpr char kCardFile[] = "SS/___/id333.dat", kResultsFile[] = "SS/___/result.dat";
// The chapter card: its textures (slot 3, owner 7) and layout (slot 4, set 40).
enum : uint32_t { kCardTextures = 3, kCardLayout = 4, kCardOwner = 7, kCardSet = 40, kCardBucket = 13, kCardPriority = 6 };
enum : int { kCardFrames = 300, kCall = 23, kCallFade = 1, kResultsPage = 5, kPageMessage = 1, kExtrasMessage = 183 };
enum : int { kResultsMusic = 58, kResultsMusicFade = 800 };
// The completion marks of the option bits and the progress bits each one brings the first time.
enum : uint32_t {
  kMarkCompleted = 0x80000000u,
  kExtrasCompleted = 0x40000000u | 0x10000000u | 0x8000000u | 0x4000000u | 0x2000000u | 0x1000000u,
  kMarkHighMode = 0x40000000u, kExtrasHighMode = 0x80000000u,
  kMarkEnding = 0x800000u, kMarkRecords = 0x400000u, kMarkLast = 0x100000u,
};
enum : uint8_t { kHighMode = 5, kLanguageEnglish = 1 };

struct R333Work {
  RenderTexSlot* screenSlot;
  ActorHandle actor;
  int32_t savedTimer;
  uint32_t alarmSound;
  int32_t bgmChannel;
};
R333Work* g_work = nullptr;
RoomSurfaceRecord g_screenRecord;

void MessageOpen(int message, uint32_t flags) {
  RoomTrace("MesOpen %d", message);
  SceMessagePortGet().MesWindowOpen(message, SCE_MESSAGE_X, RoomMessageY(), flags, 0, 0, kMessageFont);
}

void SceneFreeze() {
  g_SystemWork->room.gameFlags |= kGameFlagScene;
  g_SystemWork->stopFlags |= STOP_EFFECTS;
}

// ---- Scene callbacks ----------------------------------------------------------------------------------

// The arrival scene keeps the countdown: read at its start, restarted at its end less its elapsed frames.
void Scene00(EventInstance* e, uint32_t) {
  if (!g_work) return;
  if (e->phase == EVT_PHASE_START) g_work->savedTimer = St3CountdownFrames();
  if (e->phase == EVT_PHASE_END) {
    St3CountdownStart(g_work->savedTimer - e->totalFrames);
    St3CountdownResume();
  }
}

void Scene10(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) return ROOM_CALL(St3CountdownStop);
  if (e->phase == EVT_PHASE_FRAME && e->cut == kEndFadeCut && e->frame == kEndFadeFrame)
    FadeToBlack(2, e->cutFrames - kEndFadeFrame);
}

// ---- Areas --------------------------------------------------------------------------------------------

void Arrival(uint32_t) {
  if (g_SystemWork->game.playerHp <= 0 || RoomFlagIs(kFlagArrived)) return EvtTaskEnd();
  R333Work& w = *g_work;
  RoomFlagOn(kFlagArrived);
  AreaEnable(kAreaArrival, 0);
  RoomTrace("ActorOp10");
  ROOM_CALL(BgmRoomFadeTo, 10, 600);
  RoomPlayScene(kArrivalScene, 0);
  ROOM_CALL(BgmRoomFadeBack, 200);
  ActorCallOp12(&w.actor);
  SceneFreeze();
  EvtWait(kPromptDelay);
  for (int i = 0; i < kPromptFrames; ++i, EvtWait(1))
    ActionPromptAdd(g_ActionPrompts, kPromptCaption, 5, nullptr, nullptr, 2, 16, 0, 0);
  EvtTaskEnd();
}

void SwitchEnd(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  AreaEnable(kAreaAfterSwitch, 1);
  EvtTaskEnd();
}

void Switch(uint32_t) {
  R333Work& w = *g_work;
  RoomDoorUnlockOn(kLockSwitch);
  RoomFlagOn(kFlagSwitch);
  SceEventLock(1);
  if (w.bgmChannel != -1) ROOM_CALL(SceSoundPortGet().BgmControl, w.bgmChannel, BGM_CONTROL_PLAY, 0, 0);
  RoomEffect(nullptr, 1, kEffectSwitch, kEffectId, kGroupSwitch);
  RoomSkipArm(SwitchEnd, -1, 0);
  RoomCamera(kSwitchCamera);
  RoomCameraWait();
  RoomSkipDisarm();
  SwitchEnd(0);
}

// An effect and its sounds (category 6, no position) where an area fires: one sound, or a first, 47
// frames, a second.
struct FxRow {
  int area, effect, first, second;
};
constexpr FxRow kFx[] = {{kAreaFx0, 7, 0, -1}, {16, 10, 0, -1}, {6, 5, 4, 5}, {8, 4, 4, 5}, {10, 2, 4, 5}, {12, 3, 4, 5}};
enum : int { kFxGap = 47 };

template <int Row>
void Fx(uint32_t) {
  const FxRow& row = kFx[Row];
  RoomEffect(nullptr, 1, row.effect, kEffectId, 0);
  RoomSound(row.first);
  if (row.second >= 0) {
    EvtWait(kFxGap);
    RoomSound(row.second);
  }
  EvtTaskEnd();
}
template <int... Rows>
void FxArm(std::integer_sequence<int, Rows...>) {
  (RoomAreaSet(kFx[Rows].area, Fx<Rows>), ...);
}

void ItemArea(uint32_t) {
  if (AreaCanLeaveRoom() != 1) MessageOpen(kMessageWait, kMessageFlagsWait);
  else if (ItemCount(kItemAlarm) > 0) ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, 1);
  EvtTaskEnd();
}

// Item 136 used: the room music stopped, the alarm music and messages 0 and 2, the alarm loop silenced.
void ItemWatch(uint32_t) {
  while (!ItemTakeUsed(kItemAlarm)) EvtWait(1);
  R333Work& w = *g_work;
  if (w.bgmChannel != -1) ROOM_CALL(SceSoundPortGet().BgmControl, w.bgmChannel, BGM_CONTROL_STOP, 0, 0);
  ROOM_CALL(ScePlayerPortGet().PlCancelAim);
  ROOM_CALL(SceMessage, 0, 0, 1, SCE_MESSAGE_X, RoomMessageY());
  RoomGlobalOn(kGlobalItemUsed);
  RoomEffectsEnd(kGroupSwitch);
  ROOM_CALL(SceSoundPortGet().BgmPlay, 1, kMusicAlarm, kBgmAlarmFlags, 0, 0);
  ActorCallOp13(&w.actor);
  RoomSoundStop(&w.alarmSound);
  ROOM_CALL(SceSoundPortGet().SndStopCategory, ROOM_SOUND_CATEGORY);
  ROOM_CALL(SndEmitterEnable, 1, 0);
  EvtWait(kAlarmMessageDelay);
  MessageOpen(kMessageAlarm, kMessageFlagsAlarm);
  EvtTaskEnd();
}

void Alarm(uint32_t) {
  for (;; EvtWait(1))
    if (FlagArrayTest(kGlobalAlarm)) {
      RoomSound(3);
      EvtWait(kAlarmPause);
    }
}

void Checkpoint(uint32_t) {
  RoomFlagOn(kFlagCheckpoint);
  RoomSnapshotSave();
  EvtTaskEnd();
}

// ---- The results -------------------------------------------------------------------------------------

const RoomEndingScreen kRecords{[](const uint8_t* pack, uint32_t size) {
                                  ResultsRecordsInit(pack, size);
                                  ROOM_CALL(SceSoundPortGet().BgmPlay, 0, kResultsMusic, BGM_RESUME, 0, 0);
                                },
                                ResultsRecordsStep,
                                [] { ROOM_CALL(SceSoundPortGet().BgmPlay, 0, kResultsMusic, BGM_FADE, kResultsMusicFade, 0); }};
const RoomEndingScreen kRecordsPage{[](const uint8_t* pack, uint32_t size) { ResultsRankInit(pack, size, 0); },
                                    ResultsWaitStep};

void ChapterCard() {
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  HudShow(0);
  uint32_t size = 0;
  uint8_t* card = RoomEndingPackage(kCardFile, &size, {kCardTextures, kCardLayout});
  if (card) {
    ROOM_CALL(IdTexLoadPackSlot, card, size, kCardTextures, kCardOwner);
    ROOM_CALL(LayoutLoadPackSlot, card, size, kCardLayout, LAYOUT_ALL, kCardSet, kCardBucket, kCardPriority);
  }
  EvtWait(1);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  EvtWait(kCardFrames);
  RoomEndingPackageFree(card);
}

// The options' completion marks: the first completion, a completion in mode 5 or 6, the ending seen,
// the four option records reset once, and the last mark.
void CompletionMarks() {
  RoomEndingMark(kMarkCompleted, kExtrasCompleted);
  if (g_SystemWork->game.difficultyMode >= kHighMode)
    RoomEndingMark(kMarkHighMode, g_OptionWork->language != kLanguageEnglish ? uint32_t{kExtrasHighMode} : 0u);
  RoomEndingMark(kMarkEnding, 0);
  // The records are cleared whole: unpacked, their value and 3-bit field cleared and packed back, they
  // stay zero.
  if (RoomEndingMark(kMarkRecords, 0))
    for (uint32_t& w : g_OptionWork->recordWords) w = 0;
  RoomEndingMark(kMarkLast, 0);
}

void Results(uint32_t) {
  RoomGlobalOn(kGlobalResults);
  SceEventLock(0);
  RoomEndingHold();
  EvtWait(2);
  RoomEndingMovie(kEndingMovie, ROOM_ENDING_BLACK_CLEAR);
  ChapterCard();
  SceEventUnlock(0);
  ROOM_CALL(SsCommCall, kCall, kCallFade, -675462.0f, -26062.0f, -552700.0f, 0.665f);
  g_SystemWork->game.status2 |= STATUS2_SYSTEM_PAUSE;
  SceEventLock(0);
  uint32_t size = 0;
  uint8_t* pack = RoomEndingPackage(kResultsFile, &size, {kCardTextures, kCardLayout});
  RoomEndingResults(kRecords, pack, size);
  if (g_SystemWork->game.playthroughCount == 0)
    RoomEndingPage(kRecordsPage, pack, size, {kResultsFile, kResultsPage, kPageMessage, false});
  if (ExtrasDue()) {
    RoomTrace("Extras");
    ExtrasInit();
    while (ExtrasStep(kExtrasMessage)) EvtWait(1);
    ResultsHudRestore();
  }
  DrawClearColourSet(0);
  const int answer = RoomEndingAsk();
  ResultsScreenEnd();
  RoomEndingPackageFree(pack);
  RoomEndingCount();
  CompletionMarks();
  RoomEndingClose(ROOM_ENDING_SAVE_ANSWERED, answer);
  EvtTaskEnd();
}

void Ending(uint32_t) {
  if (g_SystemWork->game.playerHp <= 0 || RoomFlagIs(kFlagEnding)) return EvtTaskEnd();
  RoomFlagOn(kFlagEnding);
  AreaEnable(kAreaEnding, 0);
  ROOM_CALL(BgmRoomStop, 0);
  ROOM_CALL(SndAmbienceStop, 0, 0);
  RoomEffectsEnd(kGroupRoom);
  RoomTrace("ActorOp10");
  SceEventLock(0);
  RoomPlayScene(kEndingScene, 0);
  SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  EvtWait(kEndingDelay);
  ROOM_CALL(GamePlayTimeUpdate);
  RoomStart(Results);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void ScreenSetUp(R333Work& w) {
  RoomSurfaceSetUp(&w.screenSlot, &g_screenRecord, kEffectScreen, {kScreenObject}, kScreenMode);
}

}  // namespace

void R333Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R333Work& w = *g_work;
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  RoomEffect(nullptr, 1, kEffectRoom, kEffectId, kGroupRoom);
  EvtRegisterFunc("evt_r333s00_func", Scene00);
  EvtRegisterFunc("evt_r333s10_func", Scene10);
  RoomAreaSet(kAreaItem, ItemArea);
  RoomStart(ItemWatch);
  RoomStart(Alarm);
  if (!RoomFlagIs(kFlagArrived)) RoomAreaSet(kAreaArrival, Arrival);
  if (!RoomFlagIs(kFlagEnding)) RoomAreaSet(kAreaEnding, Ending);
  w.bgmChannel = -1;
  if (!RoomFlagIs(kFlagSwitch)) {
    w.bgmChannel = ROOM_CALL(SceSoundPortGet().BgmPlay, 1, kMusicRoom, kBgmLoopFlags, 0, 0);
    RoomAreaSet(kAreaSwitch, Switch);
  } else {
    RoomEffect(nullptr, 1, kEffectSwitch, kEffectId, kGroupSwitch);
  }
  if (!RoomFlagIs(kFlagCheckpoint)) RoomAreaSet(kAreaCheckpoint, Checkpoint);
  ActorBindEnemy(&w.actor, kEntryActor, -1, 1, 1, 1);
  ActorPlace(&w.actor, -674136.0f, -26675.0f, -551098.0f, 2.2f);
  RoomTrace("ActorOp11 27");
  ScreenSetUp(w);
  SceneFreeze();
  FxArm(std::make_integer_sequence<int, static_cast<int>(std::size(kFx))>{});
  for (int n : kHidden) RoomSetObjShow(n, false);
  for (char letter = 'a'; letter <= 'i'; ++letter) {
    char name[32];
    std::snprintf(name, sizeof name, "xScr\\r333\\r333%c.pmd", letter);
    ModelPmdFindOrLoad(name, MODEL_PMD_CLASS_ROOM);
  }
  SystemWorkGame& g = g_SystemWork->game;
  if (g.previousRoom == kNoRoom) {
    g.previousRoom = kBackRoom;
    St3CountdownStart(kTimerFresh);
  }
  St3CountdownResume();
  if ((g_SystemWork->sysFlags & SYS_FLAG_CHECKPOINT) && St3CountdownFrames() < kTimerContinue)
    St3CountdownStart(kTimerContinue);
  w.alarmSound = RoomSound(6);
}

void R333Frame() {
  if (!g_work || FlagArrayTest(kGlobalResults) || RoomFlagIs(kFlagEnding)) return;
  St3CountdownCheck();
  AreaEnable(kAreaLeave, AreaCanLeaveRoom() == 1 ? 1 : 0);
}
