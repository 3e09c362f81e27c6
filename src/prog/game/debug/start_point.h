// The start-point selector: a developer task that picks a stage, a room and one of the room's start
// points from a start-point table and jumps there like a door. Whoever starts it installs the table.
//
// The table (offsets from its start): u32 stage count (at most 10 are read), then a u32 offset per
// stage (0: none) of a list: u32 entry count (its low byte when stepping), then 32-byte entries: byte
// bits (bit 0: carries a position), byte, u16 room, f32 x, y, z, yaw, then the offsets of the entry's
// name, screen name and program name (zero-terminated texts). Every offset is checked and resolved
// at access; the table is never written.
#pragma once

#include <cstdint>

enum : uint32_t {
  START_POINT_STAGES = 10,
  START_POINT_ENTRY_SIZE = 32,
  START_POINT_POSITION = 0x1,
};

// Buttons of the first pad's newly-pressed word that the menu reads.
enum : uint32_t {
  START_POINT_PAD_UP = 0x40004u,
  START_POINT_PAD_DOWN = 0x80008u,
  START_POINT_PAD_RIGHT = 0x20002u,
  START_POINT_PAD_LEFT = 0x10001u,
  START_POINT_PAD_JUMP = 0x100u,
  START_POINT_PAD_END = 0x200u,
};

struct StartPointEntry {
  uint8_t bits;
  uint16_t room;
  float x, y, z, yaw;
  const char* name;         // "" when absent or outside the table
  const char* screenName;
  const char* programName;
};

struct StartPointWork {
  uint8_t state;  // 0 init, 1 menu, 2 jump, 3 end
  uint8_t row;    // 0 stage, 1 room, 2 point
  uint8_t stage;
  uint8_t selected[START_POINT_STAGES];
  uint8_t point;
  uint8_t jumped;
  uint32_t savedGameFlags;
};

void StartPointTableSet(const uint8_t* table, uint32_t size);
// Stages the table gives (at most 10), the entries of a stage, and entry n of a stage.
uint32_t StartPointStageCount();
uint32_t StartPointEntryCount(uint32_t stage);
bool StartPointEntryGet(uint32_t stage, uint32_t n, StartPointEntry* out);

[[noreturn]] void StartPointSelectorTask(uint32_t argument);
// One frame of the selector (the task's body; tests drive it).
void StartPointSelectorStep(StartPointWork& work, uint32_t pressed);
void StartPointApply(const StartPointEntry* entry);
// Jumps to the first start point of a room without the menu; false when the table has none.
bool StartPointJump(uint32_t stage, uint32_t roomIndex);
