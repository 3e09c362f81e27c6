// Fuzz target for room 0x51f's event viewer, the lift hall 0x532 and the empty rooms 0x530, 0x531,
// 0x533, 0x534, with stage 6's r610 and a placeholder (0x601). The first byte picks the room (mod the
// rooms' count); for room 0x51f the rest is the viewer's screen file "SS/eng/id51f.dat" (read from the
// disc as the room reads it, every offset and record checked) and the top bit of the first byte plays a
// short pad sequence through the list and the grid; for the others the rest is the room's data file.
// The set-up runs with a fresh room of pools, then 60 room frames with the event tasks it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/layout/layout.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/room/st6/st6_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st5/viewer_files.h"
#include "room/st5/viewer_visit.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
constexpr RoomCode kRooms[] = {{0x51f, R51fInit, R51fFrame}, {0x530, R530Init, R530Frame},
                               {0x531, R531Init, R531Frame}, {0x532, R532Init, R532Frame},
                               {0x533, R533Init, R533Frame}, {0x534, R534Init, R534Frame},
                               {0x610, R610Init, R610Frame}, {0x601, R601Init, R601Frame}};
constexpr uint8_t kPressed = 0x80;
constexpr int kFrames = 60;

// The pad sequence: (frame, newly pressed, repeated) through the list, the grid and back.
struct Press {
  int frame;
  uint64_t trg, rep;
};
constexpr Press kPresses[] = {{4, 0, PADW_MENU_DOWN},  {6, PADW_CONFIRM, 0},   {8, 0, PADW_MENU_RIGHT},
                              {10, 0, PADW_MENU_DOWN}, {12, 0, PADW_MENU_DOWN}, {14, 0, PADW_MENU_DOWN},
                              {16, 0, PADW_MENU_LEFT}, {18, 0, PADW_MENU_LEFT}, {20, 0, PADW_MENU_UP},
                              {22, PADW_CANCEL, 0},    {24, PADW_CANCEL, 0},    {26, PADW_CANCEL, 0}};

scenario_test::Bytes Seed(uint8_t choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  const scenario_test::Bytes wall = room_test::WallMesh(-60000.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  const scenario_test::Bytes r610 = room_test::BlocksFile(15, {{1, room_test::MeshTable(4, wall)}, {14, room_test::MeshTable(2, wall)}});
  FuzzWriteSeed(folder, "r51f", Seed(0, room_test::ViewerFile()));
  FuzzWriteSeed(folder, "r51f_pressed", Seed(kPressed | 0, room_test::ViewerFile()));
  FuzzWriteSeed(folder, "r530", Seed(1, room_test::BlocksFile(2, {})));
  FuzzWriteSeed(folder, "r532", Seed(3, room_test::R532File()));
  FuzzWriteSeed(folder, "r532_no_cars", Seed(3, room_test::R532File({27, 32, 44})));
  FuzzWriteSeed(folder, "r534", Seed(5, {}));
  FuzzWriteSeed(folder, "r610", Seed(6, r610));
  FuzzWriteSeed(folder, "r601", Seed(7, {}));
}

// Room 0x51f on its screen file, its frames with the pad sequence when asked.
void VisitViewer(const uint8_t* bytes, size_t size, bool pressed) {
  room_test::ViewerVisitBegin(bytes, size);
  R51fInit();
  EvtRunTasks();
  for (int f = 0; f < kFrames; ++f) {
    g_PadWork.TRG = g_PadWork.REP = 0;
    if (pressed)
      for (const Press& p : kPresses)
        if (p.frame == f) g_PadWork.TRG = p.trg, g_PadWork.REP = p.rep;
    R51fFrame();
    AreaUpdate();
    EvtRunTasks();
    LayoutUpdate();
  }
  room_test::ViewerVisitEnd();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const RoomCode& code = kRooms[(choice & 0x7f) % (sizeof kRooms / sizeof kRooms[0])];
  room_test::FreshRoom(code.room);
  g_SystemWork->game.enemySetList = 18;
  if (RoomState* state = RoomGetState(code.room)) state->flags = 0;
  if (code.room == 0x51f) {
    VisitViewer(data + 1, size - 1, (choice & kPressed) != 0);
    return 0;
  }
  // The hall's entries 93 to 134: characters of no type of their own.
  for (int n = 93; n <= 134; ++n) {
    uint8_t* e = g_SystemWork->game.enemySet[n];
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
  }
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, code.room >= 0x600 ? "st6/r6xx.dat" : "st5/r53x.dat", code.init, code.frame, kFrames);
  return 0;
}
