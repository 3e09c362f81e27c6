// Room 0x22c's results: the best score, the prize draws, the results board and its closing, the end of a
// course; the prizes handed out at the gear's return and the completed sets rewarded once each; the
// best-score board of area 7 and the music-change banner.
#include "prog/room/st2/r22c_results.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/option/results.h"
#include "prog/objem/door/em_door.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"

namespace {

enum : int { kSetBoard = 40, kSetBanner = 44, kTexRange = 7, kTexBanner = 6, kTexHud = 4 };
enum : int { kAreaCounter = 0, kAreaBoard = 7, kAreaGearOff = 9, kAreaQuit = 10, kAreaRewardFirst = 128 };
// Prizes 1 to 20 are the common ones, five to a course, and 21 to 24 the specials, one to a
// course.
enum : int { kNoticeSetFirst = 14, kSpecialBase = 20, kCommonPerCourse = 5 };
enum : int { kBoardShowFrames = 60, kBoardCloseFrames = 90, kMaxCounted = 25 };
enum : uint32_t { kProgressSetFirst = 60 };
enum : uint32_t { kStatusCourse = 0x20000u, kGameFlagInputLocked = 0x80000000u };
constexpr uint32_t kPadClose = 0xc0000000u;
enum : int { kElementCloseA = 0, kElementCloseB = 3, kElementCommon = 253, kElementSpecial = 254 };

R22cWork& W() { return *g_r22c; }

bool PadClosePressed() { return (g_PadWork.TRG & kPadClose) != 0; }

// Courses 2, 3 and 4 start at prizes 6, 11 and 16; any other number falls back to prize 1.
int CommonFirst(int course) { return course >= 2 && course <= 4 ? kCommonPerCourse * (course - 1) + 1 : 1; }
int Special(int course) { return course >= 2 && course <= 4 ? kSpecialBase + course : kSpecialBase + 1; }
uint16_t PrizeItem(int prize) { return static_cast<uint16_t>(R22C_PRIZE_ITEM_BASE + prize); }
// Prizes count from 1 and nothing is checked here, so callers must pass 1 to 24.
int32_t& Tally(int prize) { return W().tally->counts[prize - 1]; }

// The draw thresholds by the language byte: one draw at 3000 and a special at 4000 for byte 1, else a
// draw per full 1000 and the special at 3500.
bool SingleDraw() { return g_OptionWork && g_OptionWork->language == 1; }
int PrizeThreshold() { return SingleDraw() ? 3000 : 1000; }
int SpecialThreshold() { return SingleDraw() ? 4000 : 3500; }

// A random unowned common prize of the course, 0 when all five are owned.
int PickPrize(int first) {
  // The walk starts at a random offset and wraps round the five, so a free prize is found whenever
  // there is one: with first 6 and r 3 it tries 9, 10, 6, 7, 8.
  const uint32_t r = MathRand() % kCommonPerCourse;
  for (uint32_t i = 0; i < kCommonPerCourse; ++i) {
    const int prize = first + static_cast<int>((r + i) % kCommonPerCourse);
    // A prize won but not yet handed out is only in the tally, so both places are checked.
    if (!ItemCount(PrizeItem(prize)) && Tally(prize) == 0) return prize;
  }
  return 0;
}

int TallyTotal() {
  int n = 0;
  for (int32_t c : W().tally->counts) n += c;
  return n;
}

// Each slot is looked up before it is loaded, so a missing one costs only its own textures or
// layout. The HUD's textures go here, which is why both boards end with R22cRestoreHud.
void BoardOpen(uint32_t layoutSlot) {
  IdTexRelease(kTexHud);
  LayoutReset();
  uint32_t length = 0;
  const uint8_t* textures = R22cDataSlot(R22C_SLOT_TEXTURES, &length);
  if (textures) IdTexLoadPackSlot(W().rangeData, W().rangeSize, R22C_SLOT_TEXTURES, kTexRange);
  if (R22cDataSlot(layoutSlot, &length))
    LayoutLoadPackSlot(W().rangeData, W().rangeSize, layoutSlot, LAYOUT_ANY, kSetBoard, 6, 13);
}

// Sound 8 marks a prize or, once the course's set is complete, a new best score; a complete set
// without a new best stays silent, and the rest get sound 10.
void ShowResults() {
  R22cWork& w = W();
  BoardOpen(R22C_SLOT_RESULTS);
  if (w.prizeState != R22C_PRIZE_NONE) RoomSound(8);
  else if (R22cCourseComplete(w.course)) {
    if (w.runFlags & R22C_RUN_BEST) RoomSound(8);
  } else {
    RoomSound(10);
  }
}

// This only starts the closing: ResultsBoard goes on drawing and answers true once the path frames
// of element 0 have run down.
void CloseRequest() {
  for (int e : {kElementCloseA, kElementCloseB}) LayoutFind(e, kSetBoard)->loopBits |= LAYOUT_LOOP_ALL;
  W().boardClosing = 1;
}

bool ResultsBoard() {
  R22cWork& w = W();
  const auto cap = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > kMaxCounted ? kMaxCounted : v); };
  DigitRowShow(2, cap(w.targetsDestroyed), true, 1, kSetBoard, 0);
  DigitRowShow(2, cap(w.targetsPresented), true, 17, kSetBoard, 0);
  DigitRowShow(6, static_cast<uint32_t>(w.score < 0 ? 0 : w.score), true, 33, kSetBoard, 0);
  DigitRowShow(2, static_cast<uint32_t>(TallyTotal()), true, 49, kSetBoard, 0);
  LayoutElementShow(kSetBoard, kElementCommon, w.prizeState == R22C_PRIZE_COMMON);
  LayoutElementShow(kSetBoard, kElementSpecial, w.prizeState == R22C_PRIZE_SPECIAL);
  return w.boardClosing == 1 && LayoutFind(kElementCloseA, kSetBoard)->frames[LAYOUT_FRAME_PATH] <= 0;
}

// Step 4 of the results calls this on every pass, so the task pointer is cleared to keep the next
// pass from killing the task again.
void EndEvents() {
  R22cWork& w = W();
  RoomSoundStop(&w.eventSound);
  if (w.eventTask) EvtTaskKill(w.eventTask);
  w.eventTask = nullptr;
  RoomEffectsEnd(R22C_EFFECT_GROUP);
}

}  // namespace

bool R22cPrizeOwned(int prize) {
  if (prize < 1 || prize > R22C_PRIZES) return false;
  return ItemCount(PrizeItem(prize)) + static_cast<uint32_t>(Tally(prize)) != 0;
}

int R22cCoursePrizesOwned(int course) {
  int n = 0;
  for (int i = 0; i < kCommonPerCourse; ++i) n += R22cPrizeOwned(CommonFirst(course) + i) ? 1 : 0;
  return n;
}

bool R22cCourseComplete(int course) {
  return R22cCoursePrizesOwned(course) == kCommonPerCourse && R22cPrizeOwned(Special(course));
}

// The special prize is tried first. Once won it counts as owned through the tally, so the next
// draw goes on to the common prizes.
bool R22cDrawPrize() {
  R22cWork& w = W();
  const int special = Special(w.course);
  int prize = 0;
  bool isSpecial = false;
  if (!R22cPrizeOwned(special) &&
      (w.score >= SpecialThreshold() || (w.targetsDestroyed >= kMaxCounted && w.penaltyHits == 0))) {
    prize = special, isSpecial = true;
  } else if (w.score >= PrizeThreshold()) {
    prize = PickPrize(CommonFirst(w.course));
  }
  if (prize == 0) return false;
  ++Tally(prize);
  RoomTrace("Prize %d", prize);
  // A common prize drawn after the special leaves the state alone, so the board still shows the
  // special.
  if (isSpecial) w.prizeState = R22C_PRIZE_SPECIAL;
  else if (w.prizeState == R22C_PRIZE_NONE) w.prizeState = R22C_PRIZE_COMMON;
  return isSpecial;
}

// Each call does one step: 0 and 1 only let a call pass, 2 settles the score and the prizes, 3
// holds the board back, 4 waits for the button and 5 sees the closing out.
void R22cResults() {
  R22cWork& w = W();
  switch (w.resultStep) {
    case 0: w.resultStep = 1; break;
    case 1: w.resultStep = 2; break;
    case 2: {
      if (R22cLiveScoringTargets() > 0) break;
      AreaEnable(kAreaQuit, 0);
      if (w.score < 0) w.score = 0;
      if (w.score > static_cast<int16_t>(g_SystemWork->game.roomScriptCounters[0])) {
        g_SystemWork->game.roomScriptCounters[0] = static_cast<uint16_t>(w.score);
        w.runFlags |= R22C_RUN_BEST;
        RoomTrace("BestScore %d", w.score);
      }
      // Read before the draws, so the flag tells whether the set was complete without this run's
      // prizes; ShowResults asks again after them.
      if (R22cCourseComplete(w.course)) w.runFlags |= R22C_RUN_COMPLETE;
      w.prizeState = R22C_PRIZE_NONE;
      // With a language byte other than 1, a score of 3600 gives three draws; when one yields the
      // special the count grows to four, so the special costs no common draw. That happens at most
      // once, because the special is then owned. A score below 1000 gives no draw.
      int draws = SingleDraw() ? 1 : w.score / 1000;
      for (int i = 0; i < draws; ++i)
        if (R22cDrawPrize() && !SingleDraw()) ++draws;
      PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
      // Steps 3 and 4 share this count: the board comes up at 61 and a press is taken from 91, 30
      // calls later.
      w.clock = 0;
      w.resultStep = 3;
      break;
    }
    case 3:
      if (w.clock > kBoardShowFrames) {
        w.resultStep = 4;
        ShowResults();
      }
      break;
    case 4:
      EndEvents();
      if (w.clock > kBoardCloseFrames && PadClosePressed()) {
        w.resultStep = 5;
        CloseRequest();
      }
      ResultsBoard();
      break;
    default:
      if (!ResultsBoard()) break;
      R22cRestoreHud();
      AreaEnable(kAreaQuit, 1);
      w.resultStep = 0;
      w.state = R22C_END;
      return;
  }
  ++w.clock;
}

void R22cCourseEnd() {
  R22cWork& w = W();
  BgmControl(w.bgmChannel, 4, 200, 0);
  g_SystemWork->game.status1 &= ~kStatusCourse;
  R22cSetObjColour(42, 255, 255, 255);
  R22cSetObjColour(43, 255, 255, 225);
  SceEffectPortGet().LightGroupEnable(1);
  SceEffectPortGet().LightGroupDisable(2);
  g_SystemWork->room.gameFlags &= ~kGameFlagInputLocked;
  RoomGlobalOff(R22C_GLOBAL_COUNTER);
  RoomGlobalOff(R22C_GLOBAL_QUIT);
  AreaEnable(kAreaCounter, 1);
  AreaEnable(kAreaGearOff, 0);
  for (const RoomUnitRef* r : {&w.door0, &w.door1})
    if (EnemyBase* d = RoomUnit<EnemyBase>(*r)) ROOM_CALL(EmDoorRelease, d);
  AreaEnable(kAreaQuit, 0);
  RoomTrace("CourseEnd %d", w.score);
  EvtTaskEnd();
}

int R22cHandOutPrizes() {
  int total = 0;
  for (int n = 1; n <= R22C_PRIZES; ++n) {
    int32_t& c = Tally(n);
    if (c == 0) continue;
    ItemAdd(PrizeItem(n), static_cast<uint32_t>(c));
    total += c;
    // Clearing the count completes the move from tally to inventory, so a second call adds
    // nothing.
    c = 0;
  }
  return total;
}

void R22cCheckSets() {
  for (int set = 1; set <= 4; ++set) {
    const uint32_t flag = kProgressSetFirst + static_cast<uint32_t>(set - 1);
    if (GameProgressFlagTest(flag)) continue;
    // Only the inventory counts here, so new prizes must be handed out first. Set 2 needs prizes 6
    // to 10 and 22 and uses flag 61, message 15 and area 129.
    bool all = ItemCount(PrizeItem(Special(set))) != 0;
    for (int i = 0; i < kCommonPerCourse; ++i) all = all && ItemCount(PrizeItem(CommonFirst(set) + i)) != 0;
    if (!all) continue;
    // The flag goes on before the waits below, so the set is already marked when the task yields.
    RoomProgressOn(flag);
    RoomMessage(kNoticeSetFirst + set - 1, 0);
    SceWaitAnswer();
    const int area = kAreaRewardFirst + set - 1;
    ROOM_CALL(AreaTrigger, area);
    while (!AreaIsItemTaken(area)) EvtWait(1);
  }
}

void R22cArea7BestBoard(uint32_t) {
  SceEventLock(0);
  AreaEnable(kAreaBoard, 0);
  RoomCamera(4);
  EvtWait(35);
  BoardOpen(R22C_SLOT_BEST);
  DigitRowShow(7, static_cast<uint16_t>(g_SystemWork->game.roomScriptCounters[0]), true, 1, kSetBoard, 0);
  EvtWait(10);
  RoomSound(23);
  do EvtWait(1);
  while (!PadClosePressed());
  R22cRestoreHud();
  EvtWait(1);
  CamReturnToArea(0);
  AreaEnable(kAreaBoard, 1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The old banner is taken down first, so a missing slot leaves no banner rather than the previous
// one.
void R22cShowBanner() {
  IdTexRelease(kTexBanner);
  uint32_t length = 0;
  if (R22cDataSlot(R22C_SLOT_BANNER_TEXTURES, &length))
    IdTexLoadPackSlot(W().rangeData, W().rangeSize, R22C_SLOT_BANNER_TEXTURES, kTexBanner);
  LayoutUnload(LAYOUT_ANY, kSetBanner);
  if (R22cDataSlot(R22C_SLOT_BANNER, &length))
    LayoutLoadPackSlot(W().rangeData, W().rangeSize, R22C_SLOT_BANNER, LAYOUT_ANY, kSetBanner, 6, 13);
}
