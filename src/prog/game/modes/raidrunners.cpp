/*
 * Runs the timed score mode from its start to the soft-reset request. RaidStart clears g_RaidWork,
 * loads the HUD and creates a task that runs RaidRun; RaidKill, RaidAddTime and RaidBonusStart
 * then change the shared work, and RaidFrame ages and displays it each frame. When the countdown
 * reaches zero or RaidStop is called, RaidRun fades out, has RaidResults update the records and
 * shows them. Records live packed in the option work, and RaidRecordsRead and RaidRecordsWrite
 * convert between the two forms.
 */
#include "prog/game/modes/raidrunners.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/game/states/game.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

const int32_t kRaidBasePoints[RAID_KILL_KINDS] = {300, 300, 5000, 300, 300, 7000, 300, 300, 10000, 0};
// Rows are kill kinds and columns the combo count before the kill. The first column equals the
// base points, so the first kill of a combo earns no combo part.
const int32_t kRaidComboPoints[RAID_KILL_KINDS][RAID_COMBO_STEPS] = {
    {300, 320, 350, 400, 500, 550, 600, 650, 700, 1000},
    {300, 320, 350, 400, 500, 550, 600, 650, 700, 1000},
    {5000, 5500, 6000, 6500, 7000, 7500, 8000, 8500, 9000, 9500},
    {300, 320, 350, 400, 500, 550, 600, 650, 700, 1000},
    {300, 320, 350, 400, 500, 550, 600, 650, 700, 1000},
    {7000, 7500, 8000, 8500, 9000, 9500, 10000, 10500, 11000, 11500},
    {300, 320, 350, 400, 500, 550, 600, 650, 700, 1000},
    {300, 320, 350, 400, 500, 550, 600, 650, 700, 1000},
    {10000, 10500, 11000, 11500, 12000, 12500, 13000, 13500, 14000, 14500},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// The index is the rating, and the values must rise: 25000 reaches 20000 but not 30000, so it
// rates 3.
const uint32_t kRaidRatingThresholds[6] = {0, 1, 10000, 20000, 30000, 60000};
const int kRaidMusic[RAID_CHARACTERS] = {63, 64, 65, 66, 61};
// Bit numbers for Progress and RaidUnlockSet, counted from the most significant bit of
// progressBits.
const int kRaidUnlockFlags[RAID_STAGES] = {4, 6, 5, 7};

RaidWork g_RaidWork;

namespace {

constexpr int kHudSet = 46;
constexpr int kResultsSet = 47;
constexpr uint32_t kScoreMask = 0x0FFFFFFFu;
// The bit that Progress would call number 2, so no unlock flag may use that number.
constexpr uint32_t kAllFiveStars = 0x20000000u;

bool ModeOn() { return g_SystemWork->sysFlags & SYS_FLAG_TIMED; }

// Set from the loop's end to the reset request: the stage end and its results run.
bool g_stageEnd = false;

bool Progress(int n) { return g_OptionWork->progressBits & (0x80000000u >> n); }

// Bit p (most significant first) of the rating words 8 and 9.
bool RatingBit(const uint32_t* words, int p) { return words[p / 32] & (0x80000000u >> (p % 32)); }
void RatingBitSet(uint32_t* words, int p, bool on) {
  // Bit 37, for example, is in the second word under mask 0x04000000.
  const uint32_t mask = 0x80000000u >> (p % 32);
  if (on)
    words[p / 32] |= mask;
  else
    words[p / 32] &= ~mask;
}

void WaitFade() {
  while (GameFadeRunning(0)) TaskSleep(1);
}

void WaitConfirm() {
  // Sleeps before the first test, so a press already used in this frame does not also answer the
  // next wait.
  do {
    TaskSleep(1);
  } while (!(static_cast<uint32_t>(g_PadWork.TRG) & PADW_CONFIRM));
}

void ShowCountdown(int32_t frames) {
  // Turns 30 frames per second into hundredths, and anything below zero into 0. 100 frames give
  // 333 hundredths, shown as 0, 3 and 33.
  const int32_t hundredths = frames > 0 ? frames * 100 / 30 : 0;
  LayoutNumberShow(2, static_cast<uint32_t>(hundredths / 6000), 0, 40, kHudSet, 0);
  LayoutNumberShow(2, static_cast<uint32_t>(hundredths / 100 % 60), 0, 43, kHudSet, 0);
  LayoutNumberShow(2, static_cast<uint32_t>(hundredths % 100), 0, 46, kHudSet, 0);
  LayoutElementShow(kHudSet, 49, frames < RAID_WARNING_FRAMES);
}

void ResultsScreen() {
  RaidWork& r = g_RaidWork;
  uint32_t size = 0;
  uint8_t* pack = GameLoadPackageNow("SS/___/omk_r1.dat", &size);
  IdTexLoadPackSlot(pack, size, 3, 6);
  LayoutLoadPackSlot(pack, size, 4, LAYOUT_ALL, kResultsSet, 0, 0);
  // RaidResults has already written the records, so the best score shown includes this run.
  RaidRecords records;
  RaidRecordsRead(&records);
  LayoutNumberShow(4, r.kills > 9999 ? 9999 : r.kills, 1, 1, kResultsSet, 0);
  LayoutNumberShow(6, r.score > 999999 ? 999999 : r.score, 1, 10, kResultsSet, 0);
  LayoutNumberShow(3, r.highestCombo > 999 ? 999 : r.highestCombo, 1, 20, kResultsSet, 0);
  LayoutFrameSet(kResultsSet, 30, r.rating);
  const uint32_t best = records.stage[r.stage].score;
  LayoutNumberShow(6, best > 999999 ? 999999 : best, 1, 40, kResultsSet, 0);
  FadeFromBlack(0, 30);
  WaitFade();
  WaitConfirm();
  // Each stage has its own notice flag, one bit lower per stage. RaidResults sets it only when
  // this run made the unlock.
  const uint32_t notice = RAID_FLAG_NOTICE_STAGE0 >> r.stage;
  if (r.flags & notice) {
    LayoutLoadPackSlot(pack, size, 5, LAYOUT_ALL, kResultsSet + 1, 0, 0);
    for (int s = 0; s < RAID_STAGES; ++s) LayoutElementShow(kResultsSet + 1, 1 + s, Progress(kRaidUnlockFlags[s]));
    MesWindowOpen(200 + r.stage, 100, 300, 1, 0, 0, 4);
    WaitConfirm();
    MesClose(0);
  }
  if (r.flags & RAID_FLAG_ALL_FIVE_STARS) {
    MesWindowOpen(210, 100, 300, 1, 0, 0, 4);
    WaitConfirm();
    MesClose(0);
  }
  FadeToBlack(0, 30);
  WaitFade();
  LayoutUnload(LAYOUT_ALL, kResultsSet);
  LayoutUnload(LAYOUT_ALL, kResultsSet + 1);
  IdTexRelease(6);
  // Freed last, after the layouts and the texture loaded from it have been released.
  if (pack) MemFree(pack);
}

void RaidRunTask(uint32_t) {
  RaidRun();
  TaskExit();
}

}  // namespace

int RaidStageIndex(uint16_t room) {
  // Room 1025 is not a stage. RaidStart turns the -1 for an unknown room into stage 0.
  switch (room) {
    case 1024: return 0;
    case 1026: return 1;
    case 1027: return 2;
    case 1028: return 3;
    default: return -1;
  }
}

int RaidCharacterIndex(uint8_t playerKind) {
  // Kinds 3 and 4 do not follow number order. The result selects both the music and the rating
  // column, so changing it would move stored ratings to another character.
  switch (playerKind) {
    case 2: return 1;
    case 4: return 2;
    case 3: return 3;
    case 5: return 4;
    default: return 0;
  }
}

int RaidRating(uint32_t score) {
  int stars = 0;
  for (int i = 0; i < 6; ++i)
    if (score >= kRaidRatingThresholds[i]) stars = i;
  return stars;
}

void RaidStart(const RaidParams* params) {
  SystemWork& sw = *g_SystemWork;
  RaidWork& r = g_RaidWork;
  // Clears the HUD pointer without freeing it, so an earlier run must have ended through RaidRun
  // first.
  std::memset(&r, 0, sizeof r);
  g_stageEnd = false;
  const int stage = RaidStageIndex(sw.game.currentRoom);
  r.stage = static_cast<uint8_t>(stage < 0 ? 0 : stage);
  r.character = static_cast<uint8_t>(RaidCharacterIndex(sw.game.playerKind));
  r.running = 1;
  // Without parameters the player's position and the countdown stay as they are.
  if (params) {
    for (int i = 0; i < 4; ++i) sw.game.playerPos[i] = params->position[i];
    sw.game.playerAngle = params->angle;
    CountdownInit(params->minutes, params->seconds, params->hundredths);
  }
  r.hud = GameLoadPackageNow("SS/___/id400.dat", &r.hudSize);
  LayoutLoadPackSlot(r.hud, r.hudSize, 4, LAYOUT_ALL, kHudSet, 0, 0);
  BgmPlay(0, kRaidMusic[r.character], BGM_FLAGS_SCREEN_MUSIC, 0, 0);
  GameRankReset(2);
  // Created last, because the task's first turn already needs the HUD layout and the running flag.
  TaskCreate(RAID_TASK_LEVEL, RaidRunTask, 0);
}

RaidParams RaidParamsFromRecord(const TimedModeStartRecord& record) {
  RaidParams params{};
  CountdownSplit(static_cast<int>(record.countdown), &params.minutes, &params.seconds, &params.hundredths);
  for (int i = 0; i < 4; ++i) params.position[i] = record.position[i];
  params.angle = record.rotation[1];
  return params;
}

void RaidStartFromRecord(const TimedModeStartRecord& record) {
  if (!ModeOn()) return;
  const RaidParams params = RaidParamsFromRecord(record);
  RaidStart(&params);
  // The start values in SystemWork are set even without a player unit; an existing unit is also
  // moved, with all three rotation angles rather than the one in RaidParams.
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{record.position[0], record.position[1], record.position[2], 1.0f};
    const Vec4 turn{record.rotation[0], record.rotation[1], record.rotation[2], 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  // Comes after RaidStart, which loads the countdown with the record's time.
  CountdownSetFlags(COUNTDOWN_RUNNING);
}

// Only a request: RaidRun sees it after its next RaidFrame and then begins the stage end.
void RaidStop() { g_RaidWork.running = 0; }

// Stays true through the fade and the results, until RaidRun clears g_stageEnd just before asking
// for the reset.
bool RaidHoldsDeath() { return ModeOn() && (g_RaidWork.running || g_stageEnd); }

void RaidKill(int kind, int32_t points) {
  if (!ModeOn() || kind < 0 || kind >= RAID_KILL_KINDS) return;
  RaidWork& r = g_RaidWork;
  if (kind == 9) {
    // Straight into the kill points and the total shown: no combo, nothing pending.
    if (points > 0) {
      r.killPoints += static_cast<uint32_t>(points);
      r.total += static_cast<uint32_t>(points);
    }
    return;
  }
  // A second kill in time closes the first window; from here the combo window keeps the combo
  // alive. If none comes, RaidFrame drops the combo to 0.
  if (r.combo == 1 && r.firstWindow > 0) {
    r.firstWindow = 0;
    r.flags |= RAID_FLAG_SECOND_KILL;
  }
  if (r.combo == 0) r.firstWindow = RAID_COMBO_WINDOW;
  const uint32_t before = r.combo;
  r.combo += 1;
  if (r.combo > r.highestCombo) r.highestCombo = r.combo;
  // From the second kill on, each kill restarts the full window.
  if (r.combo >= 2) {
    r.comboWindow = RAID_COMBO_WINDOW;
    r.flags &= ~RAID_FLAG_COMBO_ENDED;
  }
  const int32_t base = kRaidBasePoints[kind];
  // The third kill of kind 2 has before = 2, so its part is 6000 - 5000 = 1000. From the tenth
  // kill on, the last column applies.
  int32_t part = kRaidComboPoints[kind][before < 9 ? before : 9] - base;
  if (r.bonusFrames > 0) {
    r.bonusKills += 1;
    // In a bonus period even a combo's first kill, whose part is 0, gets at least this much.
    if (part < RAID_BONUS_MIN_PART) part = RAID_BONUS_MIN_PART;
  }
  r.killPoints += static_cast<uint32_t>(base);
  r.comboPoints += static_cast<uint32_t>(part);
  // The two sums above make the final score at once; the pending points only delay the total on
  // the HUD.
  r.pendingPoints += static_cast<uint32_t>(base + part);
  r.kills += 1;
}

void RaidAddTime(uint32_t seconds) {
  RaidWork& r = g_RaidWork;
  // Bonuses close together add up into one displayed time. The countdown itself is not changed
  // here.
  r.pendingTime += seconds;
  r.flags |= RAID_FLAG_TIME_BONUS;
  r.timeShown = RAID_DISPLAY_TIMER;
}

void RaidBonusStart(int32_t frames) {
  RaidWork& r = g_RaidWork;
  // A new period starts its kill count again, while a call during a running one just extends it.
  if (r.bonusFrames <= 0) {
    r.bonusKills = 0;
    r.flags |= RAID_FLAG_BONUS_STARTED;
  }
  r.bonusFrames += frames;
  r.flags &= ~RAID_FLAG_BONUS_ENDED;
}

void RaidFrame() {
  RaidWork& r = g_RaidWork;
  // The combo: shown while its window runs, blinking from 120 frames on; then back to no combo.
  if (r.firstWindow > 0 && --r.firstWindow == 0 && r.combo == 1) r.combo = 0;
  // The blink starts when the remaining window equals the display time, and the combo is lost at
  // zero.
  if (r.comboWindow > 0) {
    --r.comboWindow;
    if (r.comboWindow == RAID_DISPLAY_TIMER) LayoutAnimStart(kHudSet, 10, 0);
    if (r.comboWindow == 0) {
      r.flags |= RAID_FLAG_COMBO_ENDED;
      r.combo = 0;
    }
  }
  LayoutElementShow(kHudSet, 10, r.comboWindow > 0);
  // The bonus period.
  if (r.bonusFrames > 0) {
    --r.bonusFrames;
    // Ends with one frame left, so a period of 2 frames is over on the next turn.
    if (r.bonusFrames <= 1) {
      r.bonusFrames = 0;
      r.flags |= RAID_FLAG_BONUS_ENDED;
    }
  }
  LayoutElementShow(kHudSet, 20, r.bonusFrames > 0);
  // Points collected during a combo or a bonus period join the total once both have ended.
  if (r.pendingPoints && r.comboWindow == 0 && r.firstWindow == 0 && r.bonusFrames == 0) {
    // The flag lets the display timer start once. A kill during the display reopens a window,
    // which pauses the timer and adds to the same pending points; afterwards it runs on from where
    // it stopped.
    if (!(r.flags & RAID_FLAG_POINTS_SHOWN)) {
      r.flags |= RAID_FLAG_POINTS_SHOWN;
      r.pointsShown = RAID_DISPLAY_TIMER;
    }
    LayoutNumberShow(7, r.pendingPoints, 1, 30, kHudSet, 0);
    if (--r.pointsShown <= 0) {
      r.total += r.pendingPoints;
      r.pendingPoints = 0;
      r.flags &= ~RAID_FLAG_POINTS_SHOWN;
    }
  }
  // A time bonus: minutes, seconds and 00 hundredths.
  if (r.flags & RAID_FLAG_TIME_BONUS) {
    LayoutNumberShow(2, r.pendingTime / 60, 0, 50, kHudSet, 0);
    LayoutNumberShow(2, r.pendingTime % 60, 0, 53, kHudSet, 0);
    LayoutNumberShow(2, 0, 0, 56, kHudSet, 0);
    // Clearing the time lets the next bonus count from zero instead of adding to one already
    // shown.
    if (--r.timeShown <= 0) {
      r.flags &= ~RAID_FLAG_TIME_BONUS;
      r.pendingTime = 0;
    }
  }
  ShowCountdown(CountdownGetFrames());
  LayoutNumberShow(7, r.total > 9999999 ? 9999999 : r.total, 1, 60, kHudSet, 0);
  LayoutNumberShow(3, r.combo > 999 ? 999 : r.combo, 1, 70, kHudSet, 0);
  LayoutNumberShow(4, r.highestCombo > 9999 ? 9999 : r.highestCombo, 1, 75, kHudSet, 0);
  LayoutNumberShow(2, r.bonusKills > 99 ? 99 : r.bonusKills, 1, 80, kHudSet, 0);
}

void RaidRun() {
  SystemWork& sw = *g_SystemWork;
  RaidWork& r = g_RaidWork;
  for (;;) {
    RaidFrame();
    const int32_t frames = CountdownGetFrames();
    // The warning flag plays each sound once per crossing. Time gained back above the limit plays
    // the second sound and arms the first again.
    if (frames < RAID_WARNING_FRAMES && !r.warning) {
      SndSeRequest(SND_CATEGORY_ROOM, 120, nullptr, 0, 0, 0);
      r.warning = 1;
    } else if (frames >= RAID_WARNING_FRAMES && r.warning) {
      SndSeRequest(SND_CATEGORY_ROOM, 122, nullptr, 0, 0, 0);
      r.warning = 0;
    }
    // Must follow RaidFrame, which has just set the visibility of these two elements.
    if (sw.game.status2 & STATUS2_SYSTEM_PAUSE) {
      LayoutElementShow(kHudSet, 10, 0);
      LayoutElementShow(kHudSet, 20, 0);
    }
    // Tested after RaidFrame, so the HUD still shows the last frame's values.
    if (!r.running || frames <= 0) break;
    TaskSleep(1);
  }
  // Needed when the countdown ended the loop, as running is then still set.
  r.running = 0;
  g_stageEnd = true;
  // The stage end.
  SndStopGameSe();
  SndAmbienceStopBoth(0);
  BgmFadeOut(0, 30);
  FadeToBlack(0, 30);
  WaitFade();
  // RaidKill does not test running, so points earned during the fade still count here.
  RaidResults();
  // The results screen runs with everything stopped; the earlier flags come back afterwards.
  const uint32_t saved = sw.stopFlags;
  sw.stopFlags = STOP_ALL;
  TaskSleep(2);
  ResultsScreen();
  sw.stopFlags = saved;
  if (r.hud) MemFree(r.hud);
  r.hud = nullptr;
  r.hudSize = 0;
  g_stageEnd = false;
  // Requested last, once the HUD pack is freed and the results are over.
  sw.sysFlags |= SYS_FLAG_RESET_REQUEST;
}

void RaidResults() {
  RaidWork& r = g_RaidWork;
  // Built from the two sums rather than the HUD total, so points still pending at the end are
  // included.
  r.score = r.killPoints + r.comboPoints;
  int minutes = 0, seconds = 0, hundredths = 0;
  CountdownGetInit(&minutes, &seconds, &hundredths);
  // Two minutes, 30 seconds and 50 hundredths give 150 * 100 + 50 = 15050.
  r.time = static_cast<uint32_t>((minutes * 60 + seconds) * 100 + hundredths);
  r.rating = static_cast<uint8_t>(RaidRating(r.score));

  RaidRecords records;
  RaidRecordsRead(&records);
  RaidStageRecord& best = records.stage[r.stage];
  // An equal score keeps the earlier character and clears the new mark.
  if (r.score > best.score) {
    best.score = r.score;
    best.character = r.character;
    best.isNew = 1;
  } else {
    best.isNew = 0;
  }
  uint8_t& rating = records.rating[r.stage][r.character];
  // Kept for each stage and character, and only ever raised, even when the stage's best score
  // stands.
  if (r.rating > rating) rating = r.rating;
  RaidRecordsWrite(&records);

  const int unlock = kRaidUnlockFlags[r.stage];
  // Ratings above 3 start at 30000 points. The notice is raised only if the unlock was not already
  // set.
  if (r.rating > 3 && !Progress(unlock)) {
    RaidUnlockSet(unlock);
    r.flags |= RAID_FLAG_NOTICE_STAGE0 >> r.stage;
  }
  // Counts the stored ratings of 5 or more, this run's included. The bit in progressBits limits
  // the message to the first time.
  int five = 0;
  for (const auto& stage : records.rating)
    for (uint8_t stars : stage) five += stars >= 5;
  if (five == RAID_STAGES * RAID_CHARACTERS && !(g_OptionWork->progressBits & kAllFiveStars)) {
    g_OptionWork->progressBits |= kAllFiveStars;
    r.flags |= RAID_FLAG_ALL_FIVE_STARS;
  }
}

void RaidRecordsRead(RaidRecords* out) {
  const uint32_t* words = g_OptionWork->recordWords;  // OptionWork words 4 to 9
  for (int s = 0; s < RAID_STAGES; ++s) {
    const uint32_t w = words[s];
    // Scores are stored in tens, so 12345 is written as 1234 and read back as 12340. Bits 28 to 30
    // hold the character and bit 31 the new mark.
    out->stage[s].score = (w & kScoreMask) * 10;
    out->stage[s].character = static_cast<uint8_t>((w >> 28) & 7u);
    out->stage[s].isNew = static_cast<uint8_t>(w >> 31);
  }
  for (int s = 0; s < RAID_STAGES; ++s)
    for (int c = 0; c < RAID_CHARACTERS; ++c) {
      // Three bits per rating and five characters per stage: stage 2, character 1 starts at bit
      // 33, the second bit of the second rating word. RaidRecordsWrite must use the same
      // positions.
      const int p = 15 * s + 3 * c;
      out->rating[s][c] = static_cast<uint8_t>(RatingBit(words + 4, p) << 2 | RatingBit(words + 4, p + 1) << 1 |
                                               RatingBit(words + 4, p + 2));
    }
}

void RaidRecordsWrite(const RaidRecords* in) {
  uint32_t* words = g_OptionWork->recordWords;
  for (int s = 0; s < RAID_STAGES; ++s) {
    uint32_t score = in->stage[s].score / 10;
    // Keeps a large score from spilling into the character and new-mark bits.
    if (score > kScoreMask) score = kScoreMask;
    words[s] = score | (static_cast<uint32_t>(in->stage[s].character & 7u) << 28) |
               (in->stage[s].isNew ? 0x80000000u : 0u);
  }
  for (int s = 0; s < RAID_STAGES; ++s)
    for (int c = 0; c < RAID_CHARACTERS; ++c) {
      const int p = 15 * s + 3 * c;
      // Seven is the most that three bits hold; a larger value would otherwise lose its upper
      // bits.
      const uint8_t v = in->rating[s][c] > 7 ? 7 : in->rating[s][c];
      RatingBitSet(words + 4, p, v & 4);
      RatingBitSet(words + 4, p + 1, v & 2);
      RatingBitSet(words + 4, p + 2, v & 1);
    }
}

void RaidUnlockSet(int n) {
  // Numbers outside the word are ignored, as a shift by 32 or more is undefined.
  if (n < 0 || n >= 32) return;
  g_OptionWork->progressBits |= 0x80000000u >> n;
}

// Holds the calling task until the player confirms and the fade is over, so it has to run inside a
// task that may sleep.
void RaidMessageScreen(int message) {
  uint32_t size = 0;
  uint8_t* pack = GameLoadPackageNow("SS/___/omk_r0.dat", &size);
  IdTexLoadPackSlot(pack, size, 3, 6);
  LayoutLoadPackSlot(pack, size, 4, LAYOUT_ALL, kResultsSet, 0, 0);
  FadeFromBlack(0, 15);
  WaitFade();
  const int x = g_OptionWork->language == 4 ? 60 : 100;
  // Places the window by the two font heights: heights of 24 and 16, for example, would give y =
  // 295.
  MesWindowOpen(message, x, 335 - MesFontHeight(0) - MesFontHeight(1), 1, 0, 0, 4);
  WaitConfirm();
  MesClose(0);
  FadeToBlack(0, 15);
  WaitFade();
  LayoutUnload(LAYOUT_ALL, kResultsSet);
  IdTexRelease(6);
  if (pack) MemFree(pack);
}
