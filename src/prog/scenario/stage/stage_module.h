// The stage modules st0 to st7. Each is a code module whose prolog writes the set-up and per-frame
// functions of its stage's rooms into the room table; every module file of a stage ("rel/st1_0.rel"
// to "rel/st1_3.rel" and so on) starts the same entries. The module registry gives "rel/st6_0.rel"
// the entries of stage 5, so stage 5's prolog fills the rooms of stage 6 as well.
#pragma once

#include <cstdint>

#include "console/sys_assert.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/stage/stage_rooms.h"

struct StageRoomRow {
  uint16_t room;
  RoomFunction init;
  RoomFunction frame;
};

void StageRoomsFill(const StageRoomRow* rows, uint32_t count);
// The entries of stage n's module (0 to 7).
const ModuleEntries& StageModuleEntries(int stage);
// Registers every stage module under its first module file name (again after a registry reset).
void StageModulesRegister();

// One stage module: its room rows and its three entries; STAGE_MODULE also registers them under the
// module's file name.
#define STAGE_MODULE_BODY(n, source)                                                          \
  namespace {                                                                                 \
  const StageRoomRow kStageRooms[] = {STAGE##n##_ROOMS(STAGE_ROOM_ROW)};                      \
  int StageProlog(int, ModuleRecord*) {                                                       \
    StageRoomsFill##n();                                                                      \
    if (n == 5) StageRoomsFill6();                                                            \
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
  }                                                                                           \
  void StageRoomsFill##n() { StageRoomsFill(kStageRooms, sizeof kStageRooms / sizeof kStageRooms[0]); } \
  const ModuleEntries kStage##n##Module = {StageProlog, StageEpilog, StageUnresolved};

#define STAGE_MODULE(n, file, source) \
  STAGE_MODULE_BODY(n, source)        \
  MODULE_REGISTER(file, StageProlog, StageEpilog, StageUnresolved)

#define STAGE_MODULE_DECLARE(n)                                                              \
  void StageRoomsFill##n();                                                                  \
  extern const ModuleEntries kStage##n##Module;
STAGE_MODULE_DECLARE(0)
STAGE_MODULE_DECLARE(1)
STAGE_MODULE_DECLARE(2)
STAGE_MODULE_DECLARE(3)
STAGE_MODULE_DECLARE(4)
STAGE_MODULE_DECLARE(5)
STAGE_MODULE_DECLARE(6)
STAGE_MODULE_DECLARE(7)
#undef STAGE_MODULE_DECLARE
