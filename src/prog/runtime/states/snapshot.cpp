/*
 * Captures the game's progress into one block of the work memory and restores it from there,
 * either to resume or to start a replay. The header words locate the parts as offsets from the
 * start of the work memory, with self as the block's own offset. For storage they can be turned
 * into offsets from the block itself, which self == 0 marks; GameSnapshotFromOffsets must then run
 * before the parts can be reached. Saving and loading first relocate the header, so a block that
 * was copied elsewhere in the work memory still works.
 */
#include "prog/runtime/states/snapshot.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_enemy_port.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_player_port.h"
#include "prog/runtime/seam/rt_scenario_port.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/memory/work_memory.h"
#include "prog/runtime/states/rank.h"

#define SNAPSHOT_SOURCE SYS_SOURCE_PROG("game")

GameSnapshot* g_GameSnapshot = nullptr;

namespace {

// Rounds up to a multiple of 32: 33 becomes 64, while 32 stays 32.
constexpr uint32_t Round32(uint32_t n) { return (n + 31u) & ~31u; }

// The kept stretch of the game part at a replay start: hit points to the low half of status word 1.
constexpr size_t kKeptFrom = 38;
constexpr size_t kKeptTo = 161;
static_assert(kKeptTo - kKeptFrom + 1 == 124);
constexpr uint32_t kKeptProgressBits = 0xFu;

// Compares the size with the room left after p instead of adding the two, so a huge size cannot
// wrap around and pass.
bool InWorkMemory(const void* p, size_t size) {
  const auto* b = static_cast<const uint8_t*>(p);
  if (!g_WorkMemory || b < g_WorkMemory) return false;
  const size_t at = static_cast<size_t>(b - g_WorkMemory);
  return at < g_WorkMemorySize && size <= g_WorkMemorySize - at;
}

uint32_t WorkOffset(const void* p) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - g_WorkMemory);
}

// A part of the block by its word: the distance from word 0 is its offset in the block, whether or
// not the block has been relocated yet. Null when it does not lie inside the block.
uint8_t* Part(GameSnapshot* s, uint32_t word, uint32_t size) {
  if (!s || s->self == 0) return nullptr;
  // A word below self wraps to a very large distance and fails the upper bound. That bound is
  // tested before the subtraction size - at, which therefore cannot underflow.
  const uint32_t at = word - s->self;
  if (at < SNAPSHOT_HEADER_SIZE || at > s->size || size > s->size - at) return nullptr;
  return reinterpret_cast<uint8_t*>(s) + at;
}

uint32_t RoomPartSize(uint32_t rows) { return ROOM_STATE_HEADER + rows * ROOM_STATE_SIZE; }

}  // namespace

// The block stores no row count, so it is derived from the distance between two neighbouring
// parts. This relies on the ss word part directly following the room part, as GameSnapshotCreate
// lays them out. Relocation shifts both words equally and leaves the result unchanged.
uint32_t GameSnapshotRoomRows(const GameSnapshot* s) {
  if (!s || s->self == 0) return 0;
  const uint32_t span = s->ssWord - s->rooms;  // the room part rounded up to 32
  return span < ROOM_STATE_HEADER ? 0 : (span - ROOM_STATE_HEADER) / ROOM_STATE_SIZE;
}

SystemWorkGame* GameSnapshotGamePart(GameSnapshot* s) {
  return reinterpret_cast<SystemWorkGame*>(Part(s, s ? s->game : 0, SNAPSHOT_GAME_SIZE));
}
uint8_t* GameSnapshotItemPart(GameSnapshot* s) { return Part(s, s ? s->item : 0, RtMenuPortGet().ItemSaveSize()); }
uint8_t* GameSnapshotRoomPart(GameSnapshot* s) {
  return Part(s, s ? s->rooms : 0, RoomPartSize(GameSnapshotRoomRows(s)));
}
uint8_t* GameSnapshotSsWordPart(GameSnapshot* s) { return Part(s, s ? s->ssWord : 0, SNAPSHOT_SS_WORD_SIZE); }
uint8_t* GameSnapshotShopPart(GameSnapshot* s) { return Part(s, s ? s->shop : 0, ShopStockSize()); }

// Lays the parts out in the order header, game, rooms, ss word, shop, items, with the last four
// sizes rounded up to 32. Only the header is filled in; the contents come with GameSnapshotSave.
// On failure g_GameSnapshot becomes null too, which the part accessors accept.
GameSnapshot* GameSnapshotCreate() {
  const uint32_t rows = RtScenarioPortGet().RoomStateRowCount();
  const uint32_t roomsSize = Round32(RoomPartSize(rows));
  const uint32_t ssSize = Round32(SNAPSHOT_SS_WORD_SIZE);
  const uint32_t shopSize = Round32(ShopStockSize());
  const uint32_t itemSize = Round32(RtMenuPortGet().ItemSaveSize());
  const uint32_t total = SNAPSHOT_ROOMS_OFFSET + roomsSize + ssSize + shopSize + itemSize;
  auto* s = static_cast<GameSnapshot*>(MemAllocClear(total, SNAPSHOT_SOURCE, 0, 0, MEM_AREA_CURRENT, 16));
  g_GameSnapshot = s;
  if (!s) {
    SysWarnPrint("snapshot: no memory for %u bytes\n", total);
    return nullptr;
  }
  const uint32_t base = WorkOffset(s);
  s->self = base;
  s->size = total;
  s->game = base + SNAPSHOT_HEADER_SIZE;
  s->rooms = base + SNAPSHOT_ROOMS_OFFSET;
  s->ssWord = s->rooms + roomsSize;
  s->shop = s->ssWord + ssSize;
  s->item = s->shop + shopSize;
  return s;
}

// Moves the part words along with the block: if self was 0x1000 and the block now lies at 0x3000,
// a word of 0x1400 becomes 0x3400. A move downwards works through unsigned wraparound. A block in
// offset form is refused.
bool GameSnapshotRelocate(GameSnapshot* s) {
  if (!s || s->self == 0) return false;
  // The header must be known to lie in the work memory before its size field is used for the
  // second check.
  if (!InWorkMemory(s, sizeof *s) || !InWorkMemory(s, s->size)) {
    SysWarnPrint("snapshot: block outside the work memory\n");
    return false;
  }
  const uint32_t here = WorkOffset(s);
  if (s->self != here) {
    const uint32_t d = here - s->self;
    s->game += d;
    s->item += d;
    s->rooms += d;
    s->ssWord += d;
    s->shop += d;
    s->self = here;
  }
  return true;
}

// After this the part accessors return null. A second call does nothing, because self is already
// 0.
void GameSnapshotToOffsets(GameSnapshot* s) {
  if (!s || s->self == 0) return;
  s->game -= s->self;
  s->item -= s->self;
  s->rooms -= s->self;
  s->ssWord -= s->self;
  s->shop -= s->self;
  s->self = 0;
}

// Only the header's place is checked here; the full size is checked by GameSnapshotRelocate at the
// next save or load.
void GameSnapshotFromOffsets(GameSnapshot* s) {
  if (!s || s->self != 0 || !InWorkMemory(s, sizeof *s)) return;
  const uint32_t here = WorkOffset(s);
  s->game += here;
  s->item += here;
  s->rooms += here;
  s->ssWord += here;
  s->shop += here;
  s->self = here;
}

bool GameSnapshotSave(GameSnapshot* s, int32_t kind) {
  if (!GameSnapshotRelocate(s)) return false;
  SystemWork& sw = *g_SystemWork;
  // During play the live placement is written into the game part first, so that the copy below
  // includes it. In other states the placement already stored there is saved.
  if (sw.gameState[0] == GAME_STATE_ROOM) {
    float position[4];
    float yaw = 0.0f;
    if (RtEnemyPortGet().PlayerPlacementGet(position, &yaw)) {
      std::memcpy(sw.game.playerPos, position, sizeof position);
      sw.game.playerAngle = yaw;
    }
  }
  // Set before the copy, because GameSnapshotLoad reads the kind from the saved game part to
  // choose between resume and replay.
  sw.game.snapshotKind = kind;
  if (auto* game = GameSnapshotGamePart(s)) std::memcpy(game, &sw.game, SNAPSHOT_GAME_SIZE);
  if (uint8_t* rooms = GameSnapshotRoomPart(s)) RtScenarioPortGet().RoomStateSaveAll(rooms, GameSnapshotRoomRows(s));
  if (uint8_t* word = GameSnapshotSsWordPart(s)) RtMenuPortGet().SsSaveWordGet(word);
  if (uint8_t* shop = GameSnapshotShopPart(s)) ShopStockSave(shop);
  if (uint8_t* items = GameSnapshotItemPart(s)) RtMenuPortGet().ItemSave(items);
  return true;
}

bool GameSnapshotLoad(GameSnapshot* s) {
  if (!GameSnapshotRelocate(s)) return false;
  SystemWork& sw = *g_SystemWork;
  RtScenarioPortGet().RoomLastRoomReset();
  RtScenarioPortGet().ReadWeaponModuleForget();
  // The game part comes first because the system flags and the choice of branch below depend on
  // it.
  if (const auto* game = GameSnapshotGamePart(s)) std::memcpy(&sw.game, game, SNAPSHOT_GAME_SIZE);
  // The high byte of the room number decides: 0x500 >> 8 is 5 and sets the flag, 0x120 >> 8 is 1
  // and clears it. This happens before the replay branch replaces the room.
  if ((sw.game.currentRoom >> 8) == 5)
    sw.sysFlags |= SYS_FLAG_SIDE_STORY;
  else
    sw.sysFlags &= ~SYS_FLAG_SIDE_STORY;
  if (sw.game.difficultyMode == 6)
    sw.sysFlags |= SYS_FLAG_MODE6;
  else
    sw.sysFlags &= ~SYS_FLAG_MODE6;

  const uint32_t rows = GameSnapshotRoomRows(s);
  // A replay keeps the shop stock and items but resets the rest of the game part through
  // GameNewRoundReset. It clears the room states instead of loading them and does not restore the
  // ss word.
  if (sw.game.snapshotKind == SNAPSHOT_KIND_REPLAY) {
    GameNewRoundReset();
    if (const uint8_t* rooms = GameSnapshotRoomPart(s)) RtScenarioPortGet().RoomStateReplayClear(rooms, rows);
    RtSoundPortGet().SndLoadRoomDefaults();
    if (const uint8_t* shop = GameSnapshotShopPart(s)) ShopStockLoad(shop);
    if (const uint8_t* items = GameSnapshotItemPart(s)) RtMenuPortGet().ItemLoad(items);
    RtMenuPortGet().ItemRearmKept();
    if (sw.sysFlags & SYS_FLAG_SIDE_STORY) {
      sw.game.currentRoom = 0x500;
      sw.game.roomOption = 0;
      sw.game.roomOption2 = 0;
      sw.game.playerPos[0] = 26161.0f;
      sw.game.playerPos[1] = 1111.0f;
      sw.game.playerPos[2] = 1115.0f;
      sw.game.playerAngle = -1.82f;
      sw.game.chapter = 20;
    } else {
      sw.game.currentRoom = 0x120;
    }
    RtPlayerPortGet().PlSelectCostume();
    return true;
  }
  if (const uint8_t* rooms = GameSnapshotRoomPart(s)) RtScenarioPortGet().RoomStateLoadAll(rooms, rows);
  if (const uint8_t* word = GameSnapshotSsWordPart(s)) RtMenuPortGet().SsSaveWordSet(word);
  if (const uint8_t* shop = GameSnapshotShopPart(s)) ShopStockLoad(shop);
  if (const uint8_t* items = GameSnapshotItemPart(s)) RtMenuPortGet().ItemLoad(items);
  RtPlayerPortGet().PlSelectCostume();
  return true;
}

// Carries the chosen fields over in locals, zeroes the whole game part and puts them back. A new
// field of the game part is lost at a replay start unless it lies in the kept stretch or is added
// to both halves here.
void GameNewRoundReset() {
  SystemWorkGame& g = g_SystemWork->game;
  const uint32_t money = g.money;
  const uint8_t mode = g.difficultyMode;
  const uint8_t normal = g.normalDifficulty;
  const int32_t kind = g.snapshotKind;
  uint16_t counters[4];
  std::memcpy(counters, g.roomScriptCounters, sizeof counters);
  const uint16_t playthrough = g.playthroughCount;
  uint8_t kept[kKeptTo - kKeptFrom + 1];
  std::memcpy(kept, reinterpret_cast<const uint8_t*>(&g) + kKeptFrom, sizeof kept);
  // Only the low four bits survive: 0x35 leaves 0x5.
  const uint32_t progress = g.progressFlags[1] & kKeptProgressBits;

  std::memset(static_cast<void*>(&g), 0, sizeof g);

  g.money = money;
  g.difficultyMode = mode;
  g.normalDifficulty = normal;
  g.snapshotKind = kind;
  std::memcpy(g.roomScriptCounters, counters, sizeof counters);
  g.playthroughCount = playthrough;
  std::memcpy(reinterpret_cast<uint8_t*>(&g) + kKeptFrom, kept, sizeof kept);
  g.progressFlags[1] |= progress;
  // Follows the copy of the kept stretch, which brings back the hit points; before it the maxima
  // would still be zero.
  g.playerHp = g.playerHpMax;
  g.partnerHp = g.partnerHpMax;
  GamePlayTimeMark();
  // Needs the restored difficulty mode for the starting points, and the restored snapshot kind,
  // without which it would return early unless the new-game flag is set.
  GameRankInit();
}

void GameResumeSnapshot() {
  SystemWork& sw = *g_SystemWork;
  GameSnapshotLoad(g_GameSnapshot);
  // These changes must follow the load, which overwrites the whole game part with the saved copy.
  sw.game.status4 &= ~STATUS4_RESUMED;
  sw.game.playerSet = 1;
  sw.sysFlags |= SYS_FLAG_RESUME;
  sw.sysFlags &= ~(SYS_FLAG_CHECKPOINT | 0x40u);
  if (sw.game.difficultyMode == 6)
    sw.sysFlags |= SYS_FLAG_MODE6;
  else
    sw.sysFlags &= ~SYS_FLAG_MODE6;
  // Read last, since a replay start replaces the saved room with 0x500 or 0x120 during the load.
  sw.nextRoom = sw.game.currentRoom;
  sw.nextRoomOption = sw.game.roomOption;
}
