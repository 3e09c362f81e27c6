// The timed combat mode: waves of enemies on one of four stages against a countdown, with one of five
// characters, for points. Kills score with a combo that raises the value of quick successive kills;
// pickups add time or open a bonus period. The results rate the score with 0 to 5 stars, keep the best
// score per stage and the best rating per stage and character in OptionWork, and unlock characters
// and an extra.
#pragma once

#include <cstdint>

#include "prog/scenario/seam/sce_game_port.h"

enum : int { RAID_STAGES = 4, RAID_CHARACTERS = 5, RAID_KILL_KINDS = 10, RAID_COMBO_STEPS = 10 };

enum : int32_t {
  RAID_COMBO_WINDOW = 300,
  RAID_BONUS_MIN_PART = 1000,
  RAID_DISPLAY_TIMER = 120,
  RAID_WARNING_FRAMES = 900,  // the last 30 seconds
  RAID_TASK_LEVEL = 2,
};

// Mode flags.
enum : uint32_t {
  RAID_FLAG_POINTS_SHOWN = 0x100000u,
  RAID_FLAG_BONUS_ENDED = 0x200000u,
  RAID_FLAG_BONUS_STARTED = 0x400000u,
  RAID_FLAG_COMBO_ENDED = 0x800000u,
  RAID_FLAG_SECOND_KILL = 0x1000000u,
  RAID_FLAG_ALL_FIVE_STARS = 0x2000000u,
  RAID_FLAG_TIME_BONUS = 0x4000u,
  RAID_FLAG_NOTICE_STAGE0 = 0x20000000u,  // stage s: RAID_FLAG_NOTICE_STAGE0 >> s
};

extern const int32_t kRaidBasePoints[RAID_KILL_KINDS];
extern const int32_t kRaidComboPoints[RAID_KILL_KINDS][RAID_COMBO_STEPS];
extern const uint32_t kRaidRatingThresholds[6];
extern const int kRaidMusic[RAID_CHARACTERS];
// The OptionWork progress flag that a rating above 3 on each stage unlocks.
extern const int kRaidUnlockFlags[RAID_STAGES];

struct RaidWork {
  uint32_t killPoints;   // base points of all kills
  uint32_t comboPoints;  // combo parts of all kills
  uint32_t combo;
  uint32_t highestCombo;
  uint32_t kills;
  uint32_t bonusKills;
  int32_t comboWindow;   // frames in which the next kill continues the combo
  int32_t firstWindow;   // the first kill's window
  int32_t bonusFrames;
  uint32_t pendingTime;  // seconds of a time bonus being shown
  uint32_t pendingPoints;
  uint32_t total;        // the points shown as the total
  uint32_t flags;
  int32_t timeShown;     // display timers
  int32_t pointsShown;
  uint8_t stage;
  uint8_t character;
  uint8_t running;
  uint8_t warning;
  uint8_t* hud;          // "SS/___/id400.dat"
  uint32_t hudSize;      // its bytes, which bound its slot lookups
  // The last result.
  uint32_t score;
  uint32_t time;         // the countdown's starting value in hundredths
  uint8_t rating;
};
extern RaidWork g_RaidWork;

struct RaidParams {
  int minutes, seconds, hundredths;  // the countdown
  float position[4];
  float angle;
};

int RaidStageIndex(uint16_t room);        // 1024 to 0, 1026 to 1, 1027 to 2, 1028 to 3; -1 otherwise
int RaidCharacterIndex(uint8_t playerKind);  // 0 to 0, 2 to 1, 4 to 2, 3 to 3, 5 to 4; 0 otherwise
int RaidRating(uint32_t score);

void RaidStart(const RaidParams* params);
// An arena's start record as the mode's parameters: words 0 to 3 the position, word 5 the yaw, word 10
// the countdown in hundredths (30000 is 5:00.00).
RaidParams RaidParamsFromRecord(const TimedModeStartRecord& record);
// The mode started from an arena's record while the game runs in the timed mode (else nothing): the
// mode's start, the player placed at the record's place and turn, the countdown running.
void RaidStartFromRecord(const TimedModeStartRecord& record);
void RaidAddTime(uint32_t seconds);
void RaidBonusStart(int32_t frames);
void RaidFrame();
// The mode's loop until the countdown ends or the mode is stopped, then the stage end, the results
// and the soft reset. Runs inside a task.
void RaidRun();
// Ends the mode from outside (the player's death).
void RaidStop();
// Whether a death belongs to the mode: from its start until its stage end requests the reset. Such a
// death ends the mode's loop (RaidStop), whose stage end shows the results and returns to the title,
// in place of the game over.
bool RaidHoldsDeath();
void RaidResults();

struct RaidStageRecord {
  uint32_t score;  // the best score (a multiple of 10)
  uint8_t character;
  uint8_t isNew;
};
struct RaidRecords {
  RaidStageRecord stage[RAID_STAGES];
  uint8_t rating[RAID_STAGES][RAID_CHARACTERS];
};
void RaidRecordsRead(RaidRecords* records);
void RaidRecordsWrite(const RaidRecords* records);
// Sets progress flag n (most significant first) of OptionWork's progress word.
void RaidUnlockSet(int n);
// The message screen of a mode room's script.
void RaidMessageScreen(int message);

// A kill of the timed combat mode: kind 0 to 9 and the points of kind 9 (ignored outside the mode).
void RaidKill(int kind, int32_t points);
