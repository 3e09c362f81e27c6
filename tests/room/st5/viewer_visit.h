// Room 0x51f's event viewer visited outside the game loop, for the fuzz target and the benchmarks (after
// room_test::FreshRoom): its screen file written to a data folder of the run's own, the viewer's flag,
// the texture table and the main layouts made in the room's memory; and all of it given up after.
#pragma once

#include <cstdint>
#include <string>

#include "dwr/dwr_temp_tree.h"
#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"

namespace room_test {

inline DwrTempTree& ViewerTree() {
  static DwrTempTree tree;
  static DwrBaseScope base(tree.Root());
  return tree;
}

// Before the room's set-up: the screen file "SS/eng/id51f.dat" of `size` bytes, the English folder, the
// viewer's flag alone, the tables made.
inline void ViewerVisitBegin(const uint8_t* file, size_t size) {
  ViewerTree().File("SS/eng/id51f.dat", std::string(reinterpret_cast<const char*>(file), size));
  g_OptionWork->language = 1;
  g_SystemWork->sysFlags = (g_SystemWork->sysFlags & ~(SYS_FLAG_EXTRA_B | SYS_FLAG_RESET_REQUEST)) | SYS_FLAG_EXTRA_A;
  g_IdTex.Init("IdTex", IDTEX_CAPACITY);
  g_LayoutMain.Init(80);
}

// After the visit: the room's tasks ended, the tables given up (their memory goes with the room's area),
// the flags and pad words the menu held cleared.
inline void ViewerVisitEnd() {
  EvtTaskKillAll();
  g_LayoutMain.Release();
  g_IdTex.Init("IdTex", 0);
  g_SystemWork->sysFlags &= ~(SYS_FLAG_EXTRA_A | SYS_FLAG_RESET_REQUEST);
  g_SystemWork->stopFlags = 0;
  g_SystemWork->room.gameFlags = 0;
  g_PadWork.TRG = g_PadWork.REP = 0;
}

}  // namespace room_test
