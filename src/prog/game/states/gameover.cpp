/*
 * Carries a death through to a restart or back to the title. GameOverStart locks the pad, clears
 * the screens, sets the game-over status bit and creates GameOverTask, which walks g_step from 0
 * to 8, one pass a frame: wait out the delay, show the picture, open the menu, take the choice and
 * play its animation. The choice is kept in g_GameOverCursor. At the last step it leads either to
 * GameContinue, which reloads the snapshot and sends the state machine through a room change, or
 * to a reset request.
 */
#include "prog/game/states/gameover.h"

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/game/states/game.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/rank.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/hud/hud.h"

// The arguments are parked here because the task is created with 0; GameOverTask copies them once
// when it begins.
GameOverArgs g_GameOverArgs;
uint8_t g_GameOverCursor = 1;

namespace {

constexpr int kQuitQuestion = 162;
constexpr uint16_t kCounterMax = 999;

int g_step = -1;

// Element 0 lights for cursor 1 (continue) and element 1 for cursor 0 (quit), so element numbers
// run opposite to cursor values.
void Highlight(int cursor) {
  LayoutFlagSet(LAYOUT_SET_CONTINUE, 0, LAYOUT_HIGHLIGHT, cursor == 1);
  LayoutFlagSet(LAYOUT_SET_CONTINUE, 1, LAYOUT_HIGHLIGHT, cursor == 0);
}

// Saturates instead of wrapping: 998 gives 999, and 999 stays 999.
uint16_t CountOne(uint16_t n) { return n >= kCounterMax ? kCounterMax : static_cast<uint16_t>(n + 1); }

}  // namespace

// A soft reset kills the task where it stands; the new game's status no longer has the game over.
int GameOverStep() { return (g_SystemWork->game.status1 & STATUS1_GAME_OVER) ? g_step : -1; }

void GameOverStart(uint32_t delay, uint32_t kind) {
  SystemWork& sw = *g_SystemWork;
  if (sw.game.status1 & STATUS1_GAME_OVER) return;
  // When the timed mode claims the death, it is stopped instead: no status bit is set and no task
  // is created.
  if (RaidHoldsDeath()) {
    RaidStop();
    return;
  }
  g_GameOverArgs = {delay, kind};
  if (sw.game.currentRoom == 0x206 && PartnerExists() && sw.game.partnerHp <= 0)
    SndStopCategory(SND_CATEGORY_ROOM);
  // Both hit records keep their state and have only their timer rewritten; a null record is
  // skipped.
  if (EmHitRecord* hit = PlayerHitRecord()) EmHitSetTimer(hit, EmHitGetState(hit), 128);
  if (PartnerExists())
    if (EmHitRecord* hit = PartnerHitRecord()) EmHitSetTimer(hit, EmHitGetState(hit), 128);
  // From here on a second call returns at the top, and GameOverStep reports g_step instead of -1.
  sw.game.status1 |= STATUS1_GAME_OVER;
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  sw.room.gameFlags |= GAME_FLAG_KEPT_ROOM | GAME_FLAG_GAME_OVER_BIT8;
  LayoutUnload(LAYOUT_ALL, LAYOUT_SET_HUD);
  HudFirstFlagClear();
  CountdownShow();
  PlCancelAim();
  MesCloseAll();
  sw.stopFlags &= ~STOP_ROOM_BUILDING;
  TaskKill(GAME_OVER_TASK_LEVEL);
  // Set before TaskCreate so that GameOverStep answers 0 even if the task has not had its first
  // turn.
  g_step = 0;
  TaskCreate(GAME_OVER_TASK_LEVEL, GameOverTask, 0);
}

void GameOverTask(uint32_t) {
  SystemWork& sw = *g_SystemWork;
  const GameOverArgs args = g_GameOverArgs;
  // Counts from the start of the task and is not reset between steps, so both waits share one
  // origin: with a delay of 30 the picture comes at 30 and the menu at 30 + 270 = 300, unless
  // Confirm opens it sooner.
  uint32_t counter = 0;
  int wait = 0;
  g_step = 0;
  for (;;) {
    const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG);
    switch (g_step) {
      case 0:
        if (counter >= args.delay) g_step = 1;
        break;
      case 1: {
        IdTexLoadOptionPack(10);
        LayoutUnload(LAYOUT_ALL, LAYOUT_SET_ROOM_SCREEN);
        uint32_t kind = args.kind;
        // A partner's death shows its own picture only while the player still lives.
        if (kind == GAME_OVER_KIND_AUTO)
          kind = PartnerExists() && sw.game.playerHp > 0 ? GAME_OVER_KIND_PARTNER : GAME_OVER_KIND_PLAYER;
        const uint32_t slot = kind == GAME_OVER_KIND_PLAYER ? OPTION_DATA_PLAYER_DEATH : OPTION_DATA_PARTNER_DEATH;
        LayoutLoadOptionSlot(slot, LAYOUT_SET_LOADING, 13, 6);
        if (sw.game.status4 & STATUS4_GAME_OVER_VARIANT) {
          LayoutFlagSet(LAYOUT_SET_LOADING, 0, LAYOUT_HIGHLIGHT, 1);
          FadeFromBlack(2, 1);
        } else {
          LayoutFlagSet(LAYOUT_SET_LOADING, 0, LAYOUT_HIGHLIGHT, 0);
        }
        SndGameOver();
        BgmPlay(0, 0, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
        g_step = 2;
        break;
      }
      case 2:
        if (counter >= args.delay + GAME_OVER_MENU_WAIT || (trg & PADW_CONFIRM)) {
          SndStopGameSe();
          LayoutLoadOptionSlot(OPTION_DATA_CONTINUE_MENU, LAYOUT_SET_CONTINUE, 13, 5);
          LayoutAnimReset(LAYOUT_SET_CONTINUE, 0x30);
          LayoutAnimReset(LAYOUT_SET_CONTINUE, 0x40);
          g_GameOverCursor = 1;
          Highlight(g_GameOverCursor);
          // A plain assignment: it replaces the bits GameOverStart added rather than joining them.
          sw.room.gameFlags = GAME_FLAGS_ALL & ~GAME_FLAG_MENU_BIT6;
          wait = 0;
          g_step = 3;
        }
        break;
      case 3:
        // The pad is not acted on for these 15 frames, so the menu is on screen before a press can
        // choose from it.
        if (++wait >= 15) g_step = 4;
        break;
      case 4:
        if (trg & PADW_CONFIRM) {
          if (g_GameOverCursor == 1) {
            g_step = 6;
          } else {
            MesWindowOpen(kQuitQuestion, 100, 335 - MesFontHeight(0) - MesFontHeight(1), 0x51, 0, 0, 4);
            MesAnswerSetPending();
            g_step = 5;
          }
        } else {
          uint8_t cursor = g_GameOverCursor;
          if (trg & PADW_MENU_LEFT) cursor = 1;
          if (trg & PADW_MENU_RIGHT) cursor = 0;
          if (cursor != g_GameOverCursor) {
            LayoutAnimReset(LAYOUT_SET_CONTINUE, 0);
            LayoutAnimReset(LAYOUT_SET_CONTINUE, 1);
            SndSysPlay(6);
            g_GameOverCursor = cursor;
          }
          Highlight(g_GameOverCursor);
        }
        break;
      case 5:
        // Zero means no answer yet. Answer 1 confirms quitting; any other answer selects continue
        // and goes straight on to step 6, not back to the menu.
        if (const uint8_t answer = MesAnswerGet()) {
          MesClose(0);
          g_GameOverCursor = answer == 1 ? 0 : 1;
          g_step = 6;
        }
        break;
      case 6:
        sw.stopFlags |= STOP_PLAYER | STOP_ROOM_OBJECTS;
        if (g_GameOverCursor == 0) {
          SndSysPlay(5);
          LayoutAnimStart(LAYOUT_SET_CONTINUE, 0x30, 0);
          // Each choice has its own animation and hold, 120 frames for quit and 177 for continue,
          // counted down in step 7.
          wait = 120;
        } else {
          SndSysPlay(8);
          LayoutAnimStart(LAYOUT_SET_CONTINUE, 0x40, 0);
          wait = 177;
        }
        g_step = 7;
        break;
      case 7:
        if (wait > 0) {
          --wait;
          break;
        }
        CamReturnIfOverride();
        g_step = 8;
        break;
      case 8:
      default:
        if (g_GameOverCursor == 1) {
          // Taken before GameContinue, whose snapshot load replaces the game block.
          g_GameStatics.loadedDataPlayerKind = sw.game.playerKind;
          GameContinue(0);
          GameRankEvent(RANK_EVENT_CONTINUE);
        } else {
          sw.sysFlags |= SYS_FLAG_RESET_REQUEST;
        }
        g_step = -1;
        TaskExit();
    }
    ++counter;
    TaskSleep(1);
  }
}

void GameContinue(int retry) {
  SystemWork& sw = *g_SystemWork;
  // Play time and the three continue counts have to outlive the snapshot load, so they are copied
  // out here and written back after it. Without that each continue would turn them back to the
  // snapshot's values.
  const uint32_t playTime = sw.game.playTime;
  const uint16_t game = sw.game.continueCount;
  const uint16_t chapter = sw.game.chapterContinues;
  const uint16_t total = sw.game.totalContinues;

  GameSnapshotLoad(g_GameSnapshot);
  sw.game.status4 &= ~STATUS4_RESUMED;
  sw.sysFlags |= sw.game.snapshotKind == SNAPSHOT_KIND_ROOM ? SYS_FLAG_CHECKPOINT : SYS_FLAG_RESUME;
  sw.game.continueCount = retry == 0 ? CountOne(game) : game;
  sw.game.chapterContinues = retry == 0 ? CountOne(chapter) : chapter;
  sw.game.totalContinues = retry == 0 ? CountOne(total) : total;
  sw.game.playTime = playTime;
  PlSelectCostume();
  // The next-room fields are filled from the loaded snapshot, so the room change requested below
  // leads to the room and position it holds.
  for (int i = 0; i < 4; ++i) sw.nextPos[i] = sw.game.playerPos[i];
  sw.nextAngle = sw.game.playerAngle;
  sw.nextRoom = sw.game.currentRoom;
  sw.nextRoomOption = sw.game.roomOption;
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  ItemResetOwner();
}
