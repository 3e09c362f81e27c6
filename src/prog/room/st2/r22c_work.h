// Room 0x22c, the shooting range: the work block its three files share (r22c.cpp the room, the gear
// and the course run; r22c_results.cpp the results, prizes and best score; r22c_events.cpp the bonus
// events, the sliding panels and the bonus target) and the room functions r22c.cpp defines for them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prog/menu/layout/layout.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/st2/r22c_courses.h"
#include "prog/runtime/memory/vecmath.h"

struct EventTaskSlot;

enum : uint8_t { R22C_START = 0, R22C_COUNT_IN = 1, R22C_RUN = 2, R22C_RESULTS = 3, R22C_END = 4 };
enum : uint32_t {
  R22C_RUN_LIGHTS = 0x1,
  R22C_RUN_BONUS300 = 0x2,
  R22C_RUN_SOUND12 = 0x4,
  R22C_RUN_SOUND13 = 0x8,
  R22C_RUN_EVENT0 = 0x10,
  R22C_RUN_EVENT1 = 0x20,
  R22C_RUN_EVENT2 = 0x40,
  R22C_RUN_EVENT4 = 0x80,
  R22C_RUN_BEST = 0x100,
  R22C_RUN_COMPLETE = 0x200,
};
// Game flags (flagArray) of the range.
enum : uint32_t {
  R22C_GLOBAL_GEAR = 0,
  R22C_GLOBAL_BONUS_TARGET = 1,
  R22C_GLOBAL_COUNTER = 2,
  R22C_GLOBAL_PANELS_OPEN = 3,
  R22C_GLOBAL_QUIT = 4,
  R22C_GLOBAL_GREETED = 5,
};
enum : uint8_t { R22C_PRIZE_NONE = 0, R22C_PRIZE_COMMON = 1, R22C_PRIZE_SPECIAL = 2 };
enum : int { R22C_PRIZES = 24, R22C_POPUPS = 8, R22C_POPUP_FRAMES = 30, R22C_POPUP_SET = 64 };
enum : uint16_t { R22C_PRIZE_ITEM_BASE = 219, R22C_ITEM_CASE_MARK = 162, R22C_ITEM_KEPT = 73 };
enum : int { R22C_EFFECT_GROUP = 63 };
// The range data's slots ("SS/___/id22c.dat").
enum : uint32_t {
  R22C_SLOT_TEXTURES = 3,
  R22C_SLOT_RESULTS = 4,
  R22C_SLOT_BEST = 5,
  R22C_SLOT_BANNER = 6,
  R22C_SLOT_BANNER_TEXTURES = 7,
};

struct R22cPrizeTally {
  int32_t counts[R22C_PRIZES];  // count n - 1: prize n (item 219 + n) won and not yet handed out
};

struct R22cWork {
  uint8_t state, resultStep;
  int32_t clock, targetsDestroyed, score, targetsPresented, course, level, streak, musicPause, hold;
  uint16_t choice, lastAnswer;
  uint32_t runFlags;
  uint8_t savedWeapon, savedWeaponVariant, penaltyHits, prizeState;
  void* savedInventory;
  int32_t savedCaseSize;
  RoomUnitRef door0, door1;
  int32_t bgmChannel;
  RoomUnitRef keeper;
  int32_t eventCooldown;
  uint32_t keptItems;
  uint32_t eventSound;
  EventTaskSlot* eventTask;
  R22cPrizeTally* tally;
  uint32_t boardClosing;
  uint8_t* rangeData;
  uint32_t rangeSize;
  LayoutManager* popupLayout;
  int32_t popupTimers[R22C_POPUPS];
  RoomUnitRef panels[2];  // A (kind k + 1), B (kind k)
  RoomUnitRef bonusTarget;
  uint32_t bonusSound;
};
extern R22cWork* g_r22c;

// The slot of the range data, null (with one line naming the file and the slot) when the data or the
// slot is missing.
const uint8_t* R22cDataSlot(uint32_t slot, uint32_t* length);
// The points read-out at a world point.
void R22cPopupPoints(const Vec4& at, int points);
// The HUD back after a board.
void R22cRestoreHud();
// The live range targets of kinds 0, 1 and 3 with hit points.
int R22cLiveScoringTargets();
// A range target of the kind at a point with a step list (words); null when the pool is full.
class EnemyBase;
EnemyBase* R22cSpawnTarget(int kind, const Vec4& at, const int32_t* steps, uint32_t stepWords);
// Set object n's colour record.
void R22cSetObjColour(int object, uint8_t r, uint8_t g, uint8_t b);
// The player's gear back and the tally handed out (an event task's step).
void R22cReturnGear();
// The course table the next course runs on instead of its own (words that outlive the course); null:
// the course's own again.
void R22cCourseTableBind(const int32_t* words, size_t wordCount);
