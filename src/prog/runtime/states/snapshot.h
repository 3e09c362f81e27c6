// The room-entry snapshot: one copy of the player's progress as it stood when the current room was
// entered (or at a room script's checkpoint). It is the restart point of a continue, the source of a
// save slot and the target into which a loaded slot is copied.
//
// The block starts with a 64-byte header of 32-bit words: word 0 is the block's own position (an
// offset from the work-memory base; 0 means no snapshot), word 1 the total size, words 2 to 6 the
// positions of the parts (work-memory offsets too). A block copied whole elsewhere in work memory is
// relocated by the displacement between its position and word 0 before each use.
#pragma once

#include <cstdint>

struct SystemWorkGame;

enum : uint32_t {
  SNAPSHOT_HEADER_SIZE = 64,
  SNAPSHOT_GAME_SIZE = 13584,
  SNAPSHOT_GAME_SPAN = 13600,   // followed by 16 free bytes
  SNAPSHOT_ROOMS_OFFSET = 13664,
  SNAPSHOT_SS_WORD_SIZE = 4,
};

struct GameSnapshot {
  uint32_t self;   // 0: the block's work-memory offset
  uint32_t size;   // 1: total bytes
  uint32_t game;   // 2: game part
  uint32_t item;   // 3: item part
  uint32_t rooms;  // 4: room-state part
  uint32_t ssWord; // 5: sub-screen word part
  uint32_t shop;   // 6: shop-stock part
  uint8_t reserved[36];
};
static_assert(sizeof(GameSnapshot) == SNAPSHOT_HEADER_SIZE);

// Snapshot kinds (SystemWork's snapshot kind).
enum : int32_t { SNAPSHOT_KIND_ROOM = -1, SNAPSHOT_KIND_REPLAY = 3 };

extern GameSnapshot* g_GameSnapshot;

// Takes the block from the current area (zeroed, 16-byte aligned) and makes it the global one; null
// when there is no room.
GameSnapshot* GameSnapshotCreate();
// Adds the displacement to words 2 to 6 of a block copied elsewhere. False when the block is null,
// word 0 is 0 or the block does not lie in work memory.
bool GameSnapshotRelocate(GameSnapshot* snapshot);
bool GameSnapshotSave(GameSnapshot* snapshot, int32_t kind);
bool GameSnapshotLoad(GameSnapshot* snapshot);
// Restores the snapshot and re-enters its room (a loaded save, the option screen).
void GameResumeSnapshot();
// The replay-start reset of the game part.
void GameNewRoundReset();
// Turns the part words into offsets from the block start (word 0 := 0) and back.
void GameSnapshotToOffsets(GameSnapshot* snapshot);
void GameSnapshotFromOffsets(GameSnapshot* snapshot);

// The parts of a relocated snapshot (null when absent), and the room rows it holds.
SystemWorkGame* GameSnapshotGamePart(GameSnapshot* snapshot);
uint8_t* GameSnapshotItemPart(GameSnapshot* snapshot);
uint8_t* GameSnapshotRoomPart(GameSnapshot* snapshot);
uint8_t* GameSnapshotSsWordPart(GameSnapshot* snapshot);
uint8_t* GameSnapshotShopPart(GameSnapshot* snapshot);
uint32_t GameSnapshotRoomRows(const GameSnapshot* snapshot);
