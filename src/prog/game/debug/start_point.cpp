/*
 * Reads a start-point table in place and turns the chosen entry into the next-room fields of
 * SystemWork. StartPointTableSet keeps just a pointer, and entry names point into the same memory,
 * so the table must outlive the selector. The private helpers treat neighbouring entries with the
 * same room number as one run: selected holds the run's first index for a stage and point counts
 * from there. StartPointSelectorStep moves through init, menu, jump and end, keeping its state in
 * StartPointWork, and the task calls it once per frame until state 4.
 */
#include "prog/game/debug/start_point.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/menu/mes/mes.h"
#include "prog/runtime/debug/debug_text.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/states/ps2scheduler.h"

namespace {

// The one game flag the open menu leaves as it found it; every other bit is set until the saved
// word is put back.
constexpr uint32_t kGameFlagsKept = 0x4000u;
constexpr uint32_t kSysFlagsCleared = 0x40u;
constexpr int kTextX = 216, kCursorX = 208, kRowY = 56, kLineHeight = 14;

const uint8_t* g_table = nullptr;
uint32_t g_tableSize = 0;

// A zero-terminated text at an offset of the table; "" when it does not lie inside.
const char* Text(uint32_t offset) {
  // The search for the terminator stops at the table's end, so a text that runs off it reads as
  // empty.
  if (!g_table || offset == 0 || offset >= g_tableSize) return "";
  const void* end = std::memchr(g_table + offset, 0, g_tableSize - offset);
  return end ? reinterpret_cast<const char*>(g_table + offset) : "";
}

// The list of a stage: its offset, or 0 when the stage has none or it does not fit.
uint32_t ListOffset(uint32_t stage) {
  // With no table the stage count is 0, so this test also guards the reads of g_table below.
  if (stage >= StartPointStageCount()) return 0;
  const uint32_t at = DwrLoadLE32(g_table + 4 + 4 * stage);
  // The list's count word must fit. The subtraction cannot wrap, because StartPointTableSet
  // refuses tables under 4 bytes.
  return at != 0 && at <= g_tableSize - 4 ? at : 0;
}

uint32_t EntryCount(uint32_t stage) { return StartPointEntryCount(stage) & 0xFFu; }

uint16_t RoomOf(uint32_t stage, uint32_t n) {
  StartPointEntry e{};
  return StartPointEntryGet(stage, n, &e) ? e.room : 0xFFFF;
}

// The first entry of the run of entries of the room that entry n belongs to, and the run's length.
uint32_t RunStart(uint32_t stage, uint32_t n) {
  // Entries of one room must be adjacent to form a run. With rooms 0x100, 0x101, 0x101, 0x102,
  // entry 2 goes back to 1, and RunLength from there gives 2.
  const uint16_t room = RoomOf(stage, n);
  while (n > 0 && RoomOf(stage, n - 1) == room) --n;
  return n;
}
uint32_t RunLength(uint32_t stage, uint32_t first) {
  const uint32_t count = EntryCount(stage);
  uint32_t k = 0;
  while (first + k < count && RoomOf(stage, first + k) == RoomOf(stage, first)) ++k;
  return k;
}

uint32_t FirstEntryOfRoom(uint32_t stage, uint8_t roomIndex) {
  for (uint32_t n = 0; n < EntryCount(stage); ++n)
    if ((RoomOf(stage, n) & 0xFFu) == roomIndex) return n;
  return 0;
}

void StepStage(StartPointWork& w, int direction) {
  const uint32_t stages = StartPointStageCount();
  for (uint32_t tries = 0; tries < stages; ++tries) {
    // Adding the stage count first keeps the sum from going below zero: with 10 stages, 0 and -1
    // give 9. Stages without a list are passed over, and the bounded loop ends even if none has
    // one.
    w.stage = static_cast<uint8_t>((w.stage + stages + direction) % stages);
    if (ListOffset(w.stage)) break;
  }
  w.point = 0;
  // Each stage remembers its own selection; one that no longer fits the list goes back to the
  // first entry.
  if (w.selected[w.stage] >= EntryCount(w.stage)) w.selected[w.stage] = 0;
}

void StepRoom(StartPointWork& w, int direction) {
  const uint32_t count = EntryCount(w.stage);
  if (count == 0) return;
  uint32_t n = w.selected[w.stage];
  const uint16_t room = RoomOf(w.stage, n);
  for (uint32_t tries = 0; tries < count; ++tries) {
    // Stepping left reaches the last entry of the room before, so RunStart then goes back to its
    // first. With rooms A, A, B, B, left from index 0 gives 3 and then 2.
    n = (n + count + direction) % count;
    if (RoomOf(w.stage, n) != room) break;
  }
  w.selected[w.stage] = static_cast<uint8_t>(RunStart(w.stage, n));
  w.point = 0;
}

void StepPoint(StartPointWork& w, int direction) {
  const uint32_t length = RunLength(w.stage, w.selected[w.stage]);
  if (length == 0) return;
  const int next = static_cast<int>(w.point) + direction;
  // Wraps within the run: with three points, right from 2 gives 0 and left from 0 gives 2.
  w.point = static_cast<uint8_t>(next < 0 ? length - 1 : static_cast<uint32_t>(next) >= length ? 0 : next);
}

bool Selected(const StartPointWork& w, StartPointEntry* e) {
  return StartPointEntryGet(w.stage, uint32_t{w.selected[w.stage]} + w.point, e);
}

void Menu(StartPointWork& w, uint32_t pressed) {
  if (pressed & START_POINT_PAD_UP) w.row = static_cast<uint8_t>((w.row + 2) % 3);
  if (pressed & START_POINT_PAD_DOWN) w.row = static_cast<uint8_t>((w.row + 1) % 3);
  StartPointEntry e{};
  // Read before left or right is handled, so a changed selection shows on the next frame.
  const bool has = Selected(w, &e);
  SysDbgPrint(kTextX, kRowY, 7, 0, "STAGE = %d", w.stage);
  SysDbgPrint(kTextX, kRowY + kLineHeight, 7, 0, "ROOM  = %02x", has ? e.room & 0xFF : 0);
  SysDbgPrint(kTextX, kRowY + 2 * kLineHeight, 7, 0, "POINT = %d", w.point);
  if (has) {
    SysDbgPrint(kTextX, 42, 4, 0, "%s", e.name);
    if (e.programName[0]) SysDbgPrint(kTextX, 28, 7, 0, "     SOFT(%s)", e.programName);
    if (e.screenName[0]) SysDbgPrint(kTextX, 14, 7, 0, "     SCR(%s)", e.screenName);
  }
  SysDbgPrint(kCursorX, w.row * kLineHeight + kRowY, 7, 0, ">");
  if (pressed & START_POINT_PAD_JUMP) w.state = 2;
  // Tested after the jump button, so with both pressed the menu ends without jumping.
  if (pressed & START_POINT_PAD_END) w.state = 3;
  const int direction = (pressed & START_POINT_PAD_RIGHT) ? 1 : (pressed & START_POINT_PAD_LEFT) ? -1 : 0;
  if (!direction) return;
  if (w.row == 0)
    StepStage(w, direction);
  else if (w.row == 1)
    StepRoom(w, direction);
  else
    StepPoint(w, direction);
}

}  // namespace

void StartPointTableSet(const uint8_t* table, uint32_t size) {
  g_table = table && size >= 4 ? table : nullptr;
  g_tableSize = g_table ? size : 0;
}

uint32_t StartPointStageCount() {
  if (!g_table) return 0;
  uint32_t n = DwrLoadLE32(g_table);
  if (n > START_POINT_STAGES) n = START_POINT_STAGES;
  const uint32_t fits = (g_tableSize - 4) / 4;
  return n < fits ? n : fits;
}

uint32_t StartPointEntryCount(uint32_t stage) {
  const uint32_t at = ListOffset(stage);
  if (!at) return 0;
  const uint32_t n = DwrLoadLE32(g_table + at);
  // An entry cut off by the table's end is not counted.
  const uint32_t fits = (g_tableSize - at - 4) / START_POINT_ENTRY_SIZE;
  return n < fits ? n : fits;
}

bool StartPointEntryGet(uint32_t stage, uint32_t n, StartPointEntry* out) {
  if (n >= StartPointEntryCount(stage)) return false;
  // The check above also proves the stage has a list, since a stage without one has no entries.
  const uint8_t* p = g_table + ListOffset(stage) + 4 + START_POINT_ENTRY_SIZE * n;
  auto f32 = [](const uint8_t* q) {
    const uint32_t bits = DwrLoadLE32(q);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  *out = StartPointEntry{p[0], DwrLoadLE16(p + 2), f32(p + 4), f32(p + 8), f32(p + 12), f32(p + 16),
                         Text(DwrLoadLE32(p + 0x14)), Text(DwrLoadLE32(p + 0x18)), Text(DwrLoadLE32(p + 0x1C))};
  return true;
}

void StartPointApply(const StartPointEntry* entry) {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // Without a position bit, or without an entry, position and angle become zero. A null entry also
  // leaves nextRoom unchanged.
  const bool at = entry && (entry->bits & START_POINT_POSITION);
  sw.nextPos[0] = at ? entry->x : 0.0f;
  sw.nextPos[1] = at ? entry->y : 0.0f;
  sw.nextPos[2] = at ? entry->z : 0.0f;
  sw.nextPos[3] = 1.0f;
  sw.nextAngle = at ? entry->yaw : 0.0f;
  g.previousRoom = g.currentRoom;
  g.previousRoomOption = g.roomOption;
  if (entry) sw.nextRoom = entry->room;
  sw.nextRoomOption = 0;
}

bool StartPointJump(uint32_t stage, uint32_t roomIndex) {
  StartPointEntry e{};
  for (uint32_t n = 0; StartPointEntryGet(stage, n, &e); ++n)
    if ((e.room & 0xFFu) == roomIndex) {
      StartPointApply(&e);
      return true;
    }
  return false;
}

void StartPointSelectorStep(StartPointWork& w, uint32_t pressed) {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  switch (w.state) {
    case 0:
      w.state = 1;
      w.savedGameFlags = sw.room.gameFlags;
      sw.room.gameFlags |= ~kGameFlagsKept;
      // The high byte of a room number is its stage and the low byte its index, so 0x0203 is room
      // 3 of stage 2.
      w.stage = static_cast<uint8_t>(g.currentRoom >> 8);
      if (w.stage < START_POINT_STAGES) w.selected[w.stage] = static_cast<uint8_t>(FirstEntryOfRoom(w.stage, g.currentRoom & 0xFF));
      w.point = g.roomOption2;
      w.jumped = 0;
      break;
    case 1: Menu(w, pressed); break;
    case 2: {
      w.state = 3;
      sw.room.gameFlags = GAME_FLAGS_ALL;
      sw.scriptFlags |= SCRIPT_FLAG_BLACK_EXIT;
      StartPointEntry e{};
      StartPointApply(Selected(w, &e) ? &e : nullptr);
      g.roomOption2 = w.point;
      MesReset();
      MesCloseAll();
      g.playerHp = g.playerHpMax;
      g.continueCount = 0;
      w.jumped = 1;
      break;
    }
    // Reached after a jump and after a plain end alike; jumped tells them apart. Both restore the
    // game flags saved in state 0, which a jump had overwritten.
    default:
      if (w.jumped) {
        GameStateSet(GAME_STATE_LEAVE_ROOM);
        sw.sysFlags &= ~kSysFlagsCleared;
      }
      sw.room.gameFlags = w.savedGameFlags;
      sw.roomFlags &= ~ROOM_FLAG_PERSISTENT;
      w.state = 4;
      break;
  }
}

void StartPointSelectorTask(uint32_t) {
  StartPointWork work{};
  while (work.state < 4) {
    StartPointSelectorStep(work, g_PadChannels[0].TRG);
    TaskSleep(1);
  }
  TaskExit();
}
