/*
 * Carries out the stage-level steps around a room: swapping the room's code module and memory
 * areas, choosing its enemy placement list and running the rules of single stages. Stage modules
 * enter their tables through StageTableRegister; StageChange later registers those modules again
 * and loads the one the current room needs, then lets EnemySetListLoad decide whether a new list
 * is read. StageFrame drives the paired objects of stage 1, and the St3 functions run a countdown
 * that ends in a game-over task. Nearly all lasting state is in SystemWork; the stage tables and
 * the pair counter's display timer are kept here.
 */
#include "prog/scenario/stage/stage.h"

#include <cstdio>
#include <cstring>

#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/stage/stage_module.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/view/camera_view.h"

namespace {

// Any one of these system flags makes StageChange treat the move as a stage change, even between
// rooms of one stage.
constexpr uint32_t kStageChangeFlags = SYS_FLAG_CHECKPOINT | SYS_FLAG_NEW_GAME | SYS_FLAG_RESUME;  // 0x82100
constexpr uint32_t kSysFlagRoom10eList = 18;  // system flag 18: room 0x10E has a placement list
constexpr uint32_t kProgressStageOne = 0x4u;     // first progress word, set on entering stage 1
constexpr uint32_t kCountdownActive = 0x80u;     // second progress word
constexpr uint32_t kCountdownFired = 0x200u;     // third progress word
constexpr uint32_t kPairsAllDone = 0x8000u;      // second progress word
constexpr uint32_t kStage4Mark = 0x20000000u;    // third progress word
constexpr int kPairLayoutSet = 51;
constexpr uint32_t kPairLayoutSlot = 38;
constexpr int kResultsLayoutSet = 40;

// The loaded list index of SystemWork.
int8_t& LoadedList() { return g_SystemWork->game.enemySetList; }

// One object number stands for the pair in both rooms; bit 0 of either room's word marks the pair
// as done.
struct PairRow {
  uint16_t roomA, roomB, object;
};
// The order of the rows matters to StagePairOpen, which takes row numbers from 1: row 5 is object
// 0x14 and row 6 is 0x13.
constexpr PairRow kPairs[STAGE_PAIR_ROWS] = {
    {0x103, 0x113, 0x0F}, {0x103, 0x113, 0x10}, {0x103, 0x113, 0x11}, {0x103, 0x113, 0x12}, {0x103, 0x113, 0x14},
    {0x103, 0x113, 0x13}, {0x103, 0x113, 0x15}, {0x108, 0x118, 4},    {0x108, 0x118, 5},    {0x108, 0x118, 6},
    {0x108, 0x118, 7},    {0x108, 0x118, 9},    {0x108, 0x118, 8},    {0x108, 0x118, 10},   {0x108, 0x118, 11}};

// The shop reward at ten pairs: the stage data's list (empty here).
constexpr ShopItemRow kPairReward[] = {{SHOP_EMPTY, 0, {0, 0, 0, 0}}};

// Steps left before the pair counter's layout is unloaded; 0 while no unload is pending.
int g_pairTimer = 0;

uint16_t* PairWord(uint16_t room, uint16_t object) { return RoomGetEtcWord(object, room); }

void PairCounterShow(int count) {
  uint32_t length = 0;
  SceMessagePortGet().LayoutLoad(CoreDataSlot(kPairLayoutSlot, &length), length, LAYOUT_ALL, kPairLayoutSet, 13, 6, 0);
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float yaw = 0.0f;
  // Without a player placement the layout stays where its own data puts it.
  if (SceEnemyPortGet().PlayerPlacementGet(position, &yaw)) {
    const Vec4 raised{position[0], position[1] + 800.0f, position[2], 1.0f};
    Vec4 screen{};
    CamProjectPoint(&raised, &screen);
    // Moves the origin from (256, 224) to the centre, scales 512 by 448 to 640 by 360 and turns y
    // upwards: screen point (384, 112) becomes (160, 90).
    SceMessagePortGet().LayoutElementPosSet(kPairLayoutSet, 0, (screen.x - 256.0f) * 1.25f,
                                            (screen.y - 224.0f) * -0.8035714f);
  }
  // Units go to the first element and tens to the next, leading zeros included: a count of 7 puts
  // 7 in element 0 and 0 in element 1.
  LayoutDigits(2, static_cast<uint32_t>(count), 0, 1, kPairLayoutSet, 0);
  LayoutDigits(2, STAGE_PAIR_ROWS, 0, 17, kPairLayoutSet, 0);
}

void PairCounter() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  int count = 0;
  for (const PairRow& row : kPairs) {
    uint16_t* a = PairWord(row.roomA, row.object);
    uint16_t* b = PairWord(row.roomB, row.object);
    // Copies a done mark from either room to the other, so both rooms agree whichever one it was
    // set in. A missing word is skipped.
    if ((a && (*a & 1u)) || (b && (*b & 1u))) {
      if (a) *a |= 1u;
      if (b) *b |= 1u;
    }
    if (a && (*a & 1u)) ++count;
  }
  // Touches the units of the current room only, and only those whose pair is still open.
  if (sw.sysFlags & SYS_FLAG_ROOM_BUILT)
    for (const PairRow& row : kPairs) {
      if (g.currentRoom != row.roomA && g.currentRoom != row.roomB) continue;
      const uint16_t* w = PairWord(g.currentRoom, row.object);
      if (w && !(*w & 1u)) SceObjectPortGet().EtcUnitFlagClear(row.object, 0x2u);
    }
  // The last count is kept in SystemWork, so the display and the reward steps run only on a call
  // where the number has changed.
  if (count != g.scenarioWords[0]) {
    g_pairTimer = STAGE_PAIR_SHOW_FRAMES;
    g.scenarioWords[0] = count;
    if (count == 10) {
      GameProgressFlagSet(13);
      ShopStockAddItems(&g_ShopStock, kPairReward, SHOP_ADD_PLAIN);
      g_pairTimer = STAGE_PAIR_REWARD_FRAMES;
      g.status3 &= ~STATUS3_PAIR_REWARD_CLEAR;
    }
    if (count == static_cast<int>(STAGE_PAIR_ROWS)) g.progressFlags[1] |= kPairsAllDone;
    PairCounterShow(count);
  }
  // The timer already drops in the call that sets it. The layout is unloaded once, on the step
  // from 1 to 0.
  if (g_pairTimer > 0 && --g_pairTimer == 0) SceMessagePortGet().LayoutUnload(LAYOUT_ALL, kPairLayoutSet);
}

// The escape's timeout: the event lock, black, the movie, then the game over.
void St3TimeoutTask(uint32_t) {
  SystemWorkGame& g = g_SystemWork->game;
  SceEventLock(0);
  FadeToBlack(2, 0);
  EvtWait(1);
  SceSoundPortGet().MovieEnd();
  // With this bit clear St3CountdownCheck returns at its first test and no longer updates the
  // stored frame count.
  g.progressFlags[1] &= ~kCountdownActive;
  CountdownHide();
  SceMessagePortGet().MesCloseAll();
  EvtWait(1);
  SceSoundPortGet().BgmRoomStop(1);
  EvtWait(1);
  SceEffectPortGet().FadeStop(2);
  SceSoundPortGet().MovieStart("movie/r333_ev.sfd", MOVIE_FLAG_KEEP_SYS21);
  EvtWait(1);
  CountdownHide();
  FadeToBlack(2, 0);
  EvtWait(1);
  g.playerHp = 0;
  g.status4 |= STATUS4_GAME_OVER_VARIANT | STATUS4_QUICK_DOOR_OFF;
  SceGamePortGet().GameOverStart(0, GAME_OVER_KIND_PLAYER);
  EvtWait(1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

}  // namespace

// ---- Stage modules -----------------------------------------------------------------------------------

namespace {

// Constant initialisation is finished before any dynamic initialiser runs, so a table registered
// during start-up cannot be overwritten by a later set-up of this array.
constinit StageTable g_stageTables[STAGE_MODULES] = {};

}  // namespace

// A stage number out of range is refused with false. A table without a file is still stored for
// StageRoomsFill but registers no module.
bool StageTableRegister(int stage, const StageTable& table) {
  if (stage < 0 || stage >= STAGE_MODULES) return false;
  g_stageTables[stage] = table;
  if (table.file) ModuleRegisterAtStart(table.file, table.entries);
  return true;
}

// An unknown stage gets a default table instead of a null, so callers need no range check.
const StageTable& StageTableOf(int stage) {
  static const StageTable kNone{};
  return stage >= 0 && stage < STAGE_MODULES ? g_stageTables[stage] : kNone;
}

void StageRoomsFill(int stage) {
  const StageTable& table = StageTableOf(stage);
  for (uint32_t i = 0; i < table.count; ++i)
    RoomTableSetFunctions(table.rows[i].room, table.rows[i].init, table.rows[i].frame);
}

const ModuleEntries& StageModuleEntries(int stage) { return StageTableOf(stage).entries; }

void StageModulesRegister() {
  for (int stage = 0; stage < STAGE_MODULES; ++stage)
    if (const StageTable& table = StageTableOf(stage); table.file) ModuleRegister(table.file, table.entries);
}

// ---- Stage change and placement lists ----------------------------------------------------------------

void StageChange() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  const uint8_t stage = static_cast<uint8_t>(g.currentRoom >> 8);
  // The high byte of a room number is its stage: going from 0x113 to 0x200 compares 1 with 2.
  const bool changed = (sw.sysFlags & kStageChangeFlags) || (g.previousRoom >> 8) != stage;
  if (changed) {
    // The old module is let go first, before the memory areas are set up again.
    RoomModuleRelease();
    MemAreaMove(1, 2);
    MemSetArea(2);
    if (stage == 1) g.progressFlags[0] |= kProgressStageOne;
    // Sleeps in the scheduler, so StageChange has to be called from a task, and other tasks may
    // run before the new module is loaded.
    TaskSleep(1);
  }
  // Within one stage this part runs alone, and only when the room needs a different module.
  if (changed || RoomModuleChanged(g.currentRoom)) {
    RoomModuleRelease();
    RoomModuleNumberClear();
    MemAreaFreeAll(4);
    if (changed) SceMessagePortGet().MesStageFontAlloc();
    // Area 3 (the room module group's) is made from area 2 and becomes current for the module.
    MemAreaMove(2, 3);
    MemSetArea(3);
    StageModulesRegister();
    RoomModuleLoad(g.currentRoom);
  }
  // Called on every room change, whether or not the module was swapped; EnemySetListLoad itself
  // decides if a read is needed.
  EnemySetListLoad(DVD_READ_NOW);
}

int EnemySetListIndex(uint16_t room) {
  // The bonus and timed flags are tested before the room's stage. A result of -1 makes
  // EnemySetListLoad keep the list already in memory.
  const uint32_t sys = g_SystemWork->sysFlags;
  if (sys & SYS_FLAG_BONUS) return 10;
  if (sys & SYS_FLAG_TIMED) return (room == 0x403 || room == 0x404) ? 12 : 11;
  switch (room >> 8) {
    case 1:
      // Tested ahead of the range check below, which would give room 0x120 list 1.
      if (room == 0x120) return 0;
      if (room == 0x10E) return SysFlagTest(kSysFlagRoom10eList) ? 1 : -1;
      return room < 0x10C ? 0 : 1;
    case 2:
      if (room >= 0x22B && room <= 0x22D) return -1;
      if (room == 0x200) return GameProgressFlagTest(40) ? 2 : 1;
      if (room >= 0x21A) return room == 0x222 ? 4 : 5;
      if (room >= 0x211) return 4;
      // Rooms 0x201 to 0x210 depend on progress. Flag 35 gives them all list 4; before it 0x205,
      // 0x206 and 0x209 upwards use 3, and the others use 2 until flag 45, then 3.
      if (GameProgressFlagTest(35)) return 4;
      if (room == 0x205 || room == 0x206 || room >= 0x209) return 3;
      return GameProgressFlagTest(45) ? 3 : 2;
    case 3: return (room == 0x334 || room < 0x315) ? 6 : 7;
    case 4:
      if (room >= 0x405) return 10;
      return (room == 0x403 || room == 0x404) ? 12 : 11;
    case 5:
      if (room < 0x504) return 13;
      if (room < 0x50C) return 14;
      if (room < 0x511) return 15;
      if (room < 0x518) return 16;
      return room < 0x51F ? 17 : 18;
    case 6: return 18;
    case 7: return 9;
    default: return -1;
  }
}

// Index 9 gives "etc/embrek09.esl" and index 10 "etc/omake00.esl". The result points to a static
// buffer that the next call overwrites.
const char* EnemySetListName(int index) {
  static char name[24];
  if (index < 0 || index >= static_cast<int>(ENEMY_SET_LISTS)) return nullptr;
  if (index < 10)
    std::snprintf(name, sizeof name, "etc/embrek%02d.esl", index);
  else
    std::snprintf(name, sizeof name, "etc/omake%02d.esl", index - 10);
  return name;
}

bool EnemySetListAccept(const uint8_t* data, uint32_t size, uint8_t (*table)[32], const char* name) {
  // Cleared before any check, so a missing or refused list leaves an empty table and not the
  // previous rooms' enemies.
  std::memset(table, 0, ENEMY_SET_LIST_SIZE);
  if (!data) return true;  // no list read (the reader has named the file)
  if (size != ENEMY_SET_LIST_SIZE) {
    char fault[96];
    std::snprintf(fault, sizeof fault, "%u bytes; a placement list has exactly %u; no enemies are placed", size,
                  ENEMY_SET_LIST_SIZE);
    ReadErrorPrint("stage", name ? name : "(list)", fault);
    return false;
  }
  std::memcpy(table, data, ENEMY_SET_LIST_SIZE);
  return true;
}

void EnemySetListLoad(uint32_t requestFlags) {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  const int index = EnemySetListIndex(g.currentRoom);
  if (index < 0) return;
  // Lists normally only move forward: going back from room 0x10C (list 1) to 0x103 (list 0) keeps
  // list 1. A new game or a replay reads regardless, and a black exit reads any list that differs.
  const bool load = index > LoadedList() || (sw.sysFlags & SYS_FLAG_NEW_GAME) ||
                    g.snapshotKind == SNAPSHOT_KIND_REPLAY ||
                    ((sw.scriptFlags & SCRIPT_FLAG_BLACK_EXIT) && index != LoadedList());
  if (!load) return;
  // Recorded before the read is waited for, so an EnemySetPrepare call in the meantime does not
  // request the same list again.
  LoadedList() = static_cast<int8_t>(index);
  // A private copy, because the name is needed until after the wait and the static buffer could be
  // rewritten by then.
  char name[24];
  std::snprintf(name, sizeof name, "%s", EnemySetListName(index));
  void* data = nullptr;
  uint32_t bytes = 0;
  const int result =
      ReadWait(DvdReadName(name, nullptr, 0, 0, 0, 0, requestFlags | DVD_READ_ALLOC), name, &bytes, &data);
  EnemySetListAccept(result == DVD_DONE ? static_cast<const uint8_t*>(data) : nullptr,
                     result == DVD_DONE ? bytes : 0, g.enemySet, name);
  // The read was asked to allocate its buffer, and the list has been copied into enemySet by now,
  // so the buffer is released here.
  if (data) MemFree(data);
}

// ---- Stage-wide steps ------------------------------------------------------------------------------

void StageFrame() {
  if ((g_SystemWork->game.currentRoom >> 8) == 1) PairCounter();
}

int StagePairTimer() { return g_pairTimer; }

bool StagePairOpen(int kind, int row) {
  // Rows count from 1. A missing word counts as unmarked, so a valid row is open until a word that
  // exists has bit 0.
  if (kind != 1 || row < 1 || row > static_cast<int>(STAGE_PAIR_ROWS)) return false;
  const PairRow& r = kPairs[row - 1];
  const uint16_t* a = PairWord(r.roomA, r.object);
  const uint16_t* b = PairWord(r.roomB, r.object);
  return !(a && (*a & 1u)) && !(b && (*b & 1u));
}

bool StagePointInQuad(const Vec4* p, const Vec4* c) {
  // Height is ignored and points on an edge count as inside. The corners must run in the order (x,
  // z) = (0, 0), (0, 10), (10, 10), (10, 0): there (5, 5) passes and (12, 5) fails the last test.
  // The reverse order rejects inner points.
  const float px = p->x, pz = p->z;
  return (c[1].z - c[0].z) * (px - c[0].x) >= (c[1].x - c[0].x) * (pz - c[0].z) &&
         (c[3].z - c[0].z) * (px - c[0].x) <= (c[3].x - c[0].x) * (pz - c[0].z) &&
         (c[1].z - c[2].z) * (px - c[2].x) <= (c[1].x - c[2].x) * (pz - c[2].z) &&
         (c[3].z - c[2].z) * (px - c[2].x) >= (c[3].x - c[2].x) * (pz - c[2].z);
}

void St3CountdownStart(int frames) {
  if (frames < 0) frames = 0;
  CountdownStart(frames);
  // Stored so that St3CountdownResume can start again from this number.
  g_SystemWork->game.scenarioWords[2] = frames;
}

void St3CountdownResume() {
  SystemWorkGame& g = g_SystemWork->game;
  // Clearing the fired bit lets the timeout happen again, and the active bit is what
  // St3CountdownCheck needs to run at all. The clock restarts from the stored frames and is then
  // hidden.
  g.progressFlags[2] &= ~kCountdownFired;
  g.progressFlags[1] |= kCountdownActive;
  CountdownStart(g.scenarioWords[2]);
  CountdownHide();
}

void St3CountdownStop() {
  // The stored frame count is left alone, so a later resume carries on from it.
  g_SystemWork->game.progressFlags[1] &= ~kCountdownActive;
  CountdownStop();
}

int St3CountdownFrames() { return CountdownGetFrames(); }

void St3CountdownCheck() {
  SystemWorkGame& g = g_SystemWork->game;
  if (!(g.progressFlags[1] & kCountdownActive)) return;
  const int frames = CountdownGetFrames();
  g.scenarioWords[2] = frames;
  // The fired bit makes the timeout start once, although the active bit stays set until the task
  // clears it.
  if (CountdownRunning() && frames == 0 && !(g.progressFlags[2] & kCountdownFired)) {
    g.progressFlags[2] |= kCountdownFired;
    // Has to come before the start below, or the timeout task would be killed with the others.
    EvtTaskKillAll();
    SceSoundPortGet().MovieSkip();
    EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, St3TimeoutTask, 0, 2, 2, 0);
  }
}

void St4MarkOnce() {
  uint32_t& word = g_SystemWork->game.progressFlags[2];
  if (!(word & kStage4Mark)) word |= kStage4Mark;
}

// ---- Services for screens ----------------------------------------------------------------------------

int OptionFlagTest(uint32_t n) {
  // The first four bytes of OptionWork are not flags and are left out: a 16-byte structure would
  // give 3 words.
  constexpr uint32_t kWords = sizeof(OptionWork) / 4 - 1;
  uint32_t words[kWords];
  std::memcpy(words, reinterpret_cast<const uint8_t*>(g_OptionWork) + 4, sizeof words);
  return FlagWordsTest(words, kWords, n);
}

bool ResultsLayoutLoad(const uint8_t* package, uint32_t size) {
  uint32_t length = 0;
  // Checked before anything is released, so a package without slot 4 leaves the current textures
  // and layouts in place.
  if (!package || !DataPackSlotSized(package, size, 4, &length)) return false;
  IdTexRelease(4);
  SceMessagePortGet().LayoutReset();
  IdTexLoadPackSlot(package, size, 3, 7);
  LayoutLoadPackSlot(package, size, 4, LAYOUT_ALL, kResultsLayoutSet, 13, 6);
  return true;
}

void LayoutDigits(int digits, uint32_t value, int mode, int firstElement, int set, int reverse) {
  uint32_t rest = value;
  for (int k = 0; k < digits; ++k) {
    const int element = reverse ? firstElement - k : firstElement + k;
    // Works from the lowest digit up. Value 105 in 4 digits with mode 1 and first element 10 puts
    // 5, 0 and 1 in elements 10 to 12 and hides 13; a value of 0 still shows one 0. Digits beyond
    // the count are dropped, so 123 in two digits shows 23.
    const bool shown = mode != 1 || k == 0 || rest != 0;
    // The digit is the element's frame and the picture it shows (its set's pictures 0 to 9).
    if (shown) {
      SceMessagePortGet().LayoutFrameSet(set, element, static_cast<int>(rest % 10));
      SceMessagePortGet().LayoutPictureHold(set, element, static_cast<int>(rest % 10));
    }
    SceMessagePortGet().LayoutElementShow(set, element, shown ? 1 : 0);
    rest /= 10;
  }
}

void LayoutNumberShow(int digits, uint32_t value, int hideLeadingZeros, int firstElement, int set, int reverse) {
  LayoutDigits(digits, value, hideLeadingZeros ? 1 : 0, firstElement, set, reverse);
}

bool SceneryPairUnset(int visitValue, int collectible) {
  // The collectible counts from 0 and the pair rows from 1.
  return visitValue == 1 && StagePairOpen(1, collectible + 1);
}

void EnemySetPrepare() {
  const int index = EnemySetListIndex(g_SystemWork->game.currentRoom);
  // Reads only a list further on than the loaded one; the other reasons for reading are left to
  // StageChange's own call.
  if (index > LoadedList()) EnemySetListLoad(DVD_READ_NOW);
}
