// The stage modules st0 to st7. Each is a code module whose prolog writes the set-up and per-frame
// functions of its stage's rooms into the room table; every module file of a stage ("rel/st1_0.rel"
// to "rel/st1_3.rel" and so on) starts the same entries. The module registry gives "rel/st6_0.rel"
// the entries of stage 5, so stage 5's prolog fills the rooms of stage 6 as well.
//
// The tables live with the rooms (prog/room/stN/stN.cpp): each stage's file registers its rows and
// entries here at start-up (STAGE_MODULE); the scenario keeps the row form and the fill.
#pragma once

#include <cstdint>

#include "console/sys_assert.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/room/roomdata.h"

enum : int { STAGE_MODULES = 8 };

struct StageRoomRow {
  uint16_t room;
  RoomFunction init;
  RoomFunction frame;
};

// A stage's table as its room library registers it: the module's first file name (null for stage 6,
// which shares stage 5's module), the module's entries and the rooms' rows.
struct StageTable {
  const char* file;
  ModuleEntries entries;
  const StageRoomRow* rows;
  uint32_t count;
};

// Records stage n's table (0 to 7) and registers its entries as a start-up module under its file
// name; false for a stage outside 0 to 7.
bool StageTableRegister(int stage, const StageTable& table);
// The table stage n registered: no file, entries or rows when none did (or outside 0 to 7).
const StageTable& StageTableOf(int stage);
// Writes stage n's rows into the room table.
void StageRoomsFill(int stage);
// The entries of stage n's module (0 to 7).
const ModuleEntries& StageModuleEntries(int stage);
// Registers every stage module under its first module file name (again after a registry reset).
void StageModulesRegister();

// The declarations of a room's two functions, and its table row.
#define STAGE_ROOM_DECLARE(n) \
  void R##n##Init();           \
  void R##n##Frame();
#define STAGE_ROOM_ROW(n) {0x##n, R##n##Init, R##n##Frame},
// A row that runs another room's pair.
#define STAGE_ROOM_ROW_AS(n, other) {0x##n, R##other##Init, R##other##Frame},

// One stage module, in its stage's room folder: its room rows (STAGEn_ROOMS, then the rows given after
// `source`, such as a row that takes another room's pair) and its three entries, registered under the
// module's file name (null: the module is not registered on its own), and its link anchor
// StageNTableAnchor (declared in the stage's stN_rooms.h), which the roof names so that the table,
// named by no other file, is linked in.
#define STAGE_MODULE(n, file, source, ...) \
  STAGE_MODULE_ROWS(n, file, source, STAGE##n##_ROOMS(STAGE_ROOM_ROW) __VA_ARGS__)
// The same with the rows given in full (none: a module that binds no room). The table ends in a row of
// no room, which is not counted.
#define STAGE_MODULE_ROWS(n, file, source, ...)                                                \
  namespace {                                                                                 \
  const StageRoomRow kStageRooms[] = {__VA_ARGS__ StageRoomRow{ROOM_NONE, nullptr, nullptr}};  \
  int StageProlog(int, ModuleRecord*) {                                                       \
    StageRoomsFill(n);                                                                        \
    if (n == 5) StageRoomsFill(6);                                                            \
    SysLogPrint("prolog...\n");                                                               \
    return 1;                                                                                 \
  }                                                                                           \
  int StageEpilog(int, ModuleRecord*) {                                                       \
    SysLogPrint("epilog...\n");                                                               \
    return 1;                                                                                 \
  }                                                                                           \
  [[noreturn]] int StageUnresolved(int, ModuleRecord*) {                                      \
    SysLogPrint("unresolved...\n");                                                           \
    SysHalt(SYS_SOURCE_PROG(source), __LINE__);                                               \
  }                                                                                           \
  [[maybe_unused]] const bool g_stageTableRegistered = StageTableRegister(                    \
      n, StageTable{file, ModuleEntries{StageProlog, StageEpilog, StageUnresolved}, kStageRooms, \
                    sizeof kStageRooms / sizeof kStageRooms[0] - 1});                         \
  }                                                                                           \
  void Stage##n##TableAnchor() {}
