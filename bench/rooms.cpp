// The room files' cost, each a visit on a fresh room of pools: the set-up on its room data file, then
// 300 room frames (the per-frame function, the area pass, the event tasks it started). Room 0x100 of
// stage 1 is the yardstick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "enemy/enemy_packs.h"
#include "menu/menu_fixtures.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/room/frame/room_frame.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/room/st0/st0_rooms.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st2/r226_work.h"
#include "prog/room/st2/r22c_range.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/unit_refs.h"
#include "tests/room/room_files.h"
#include "tests/room/room_files_dials.h"
#include "tests/room/room_visit.h"
#include "tests/room/st2/r22c_files.h"
#include "scenario/scene_builders.h"
#include "tests/room/st1/r11d_files.h"
#include "tests/room/st2/r212_files.h"
#include "tests/room/st2/r22x_l_files.h"
#include "tests/room/st2/r22x_m_files.h"
#include "tests/room/st2/r22x_n_files.h"
#include "tests/room/st2/r22x_o_files.h"
#include "tests/room/st2/r22x_p_files.h"
#include "tests/room/st3/r30d_files.h"
#include "tests/room/st3/st3g_files.h"
#include "tests/room/st3/r30f_files.h"
#include "tests/room/st3/r30x_files.h"
#include "tests/room/st3/st3j_files.h"
#include "tests/room/st3/st3o_files.h"
#include "tests/room/st3/st3h_files.h"
#include "tests/room/st3/st3i_files.h"
#include "tests/room/st3/st3k_files.h"
#include "tests/room/st3/st3l_files.h"
#include "tests/room/st3/st3m_files.h"
#include "tests/room/st3/st3mid_files.h"
#include "tests/room/st3/st3n_files.h"
#include "tests/room/st5/st5open_files.h"
#include "tests/room/st5/st5mid_files.h"
#include "tests/room/st5/duel_files.h"
#include "tests/room/st5/st5late_files.h"
#include "tests/room/st4/arena_files.h"
#include "tests/room/st4/side_files.h"
#include "tests/room/st3/r332_files.h"
#include "tests/room/st5/viewer_files.h"
#include "tests/room/st5/viewer_visit.h"
#include "tests/room/st5/fortress_files.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st5/st5_rooms.h"
#include "tests/room/st4/endings_r40e_files.h"
#include "tests/room/st5/endings_r51e_files.h"

namespace {

constexpr int kFrames = 300;

void Visit(benchmark::State& state, uint16_t room, std::vector<uint8_t> file, RoomFunction init, RoomFunction frame,
           uint32_t flags = 0) {
  for (auto _ : state) {
    room_test::FreshRoom(room);
    if (RoomState* s = RoomGetState(room)) s->flags = flags;  // stage-0 rooms have no state
    room_test::VisitRoom(file, "bench.dat", init, frame, kFrames);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RoomVisit_R100(benchmark::State& s) { Visit(s, 0x100, room_test::R100File(), R100Init, R100Frame); }
BENCHMARK(BM_RoomVisit_R100)->Unit(benchmark::kMicrosecond);
// Room 0x518's first visit (the card, its lifts' set-up, its gates' effects), beside room 0x100.
void BM_RoomVisit_R518(benchmark::State& s) { Visit(s, 0x518, room_test::R518File(), R518Init, R518Frame); }
BENCHMARK(BM_RoomVisit_R518)->Unit(benchmark::kMicrosecond);

// ---- Stage 1: rooms r101 to r10f ----------------------------------------------------------------------

void BM_RoomVisit_R101(benchmark::State& s) { Visit(s, 0x101, room_test::R101File(), R101Init, R101Frame); }
void BM_RoomVisit_R102(benchmark::State& s) { Visit(s, 0x102, room_test::BlocksFile(4, {}), R102Init, R102Frame); }
void BM_RoomVisit_R103(benchmark::State& s) { Visit(s, 0x103, room_test::BlocksFile(4, {}), R103Init, R103Frame); }
void BM_RoomVisit_R104(benchmark::State& s) { Visit(s, 0x104, room_test::BlocksFile(4, {}), R104Init, R104Frame); }
void BM_RoomVisit_R105(benchmark::State& s) { Visit(s, 0x105, room_test::BlocksFile(4, {}), R105Init, R105Frame); }
void BM_RoomVisit_R106(benchmark::State& s) { Visit(s, 0x106, room_test::R106File(), R106Init, R106Frame); }
void BM_RoomVisit_R108(benchmark::State& s) { Visit(s, 0x108, room_test::BlocksFile(4, {}), R108Init, R108Frame); }
void BM_RoomVisit_R109(benchmark::State& s) { Visit(s, 0x109, room_test::R109File(), R109Init, R109Frame); }
void BM_RoomVisit_R10a(benchmark::State& s) { Visit(s, 0x10a, room_test::R10aFile(), R10aInit, R10aFrame); }
void BM_RoomVisit_R10b(benchmark::State& s) { Visit(s, 0x10b, room_test::R10bFile(), R10bInit, R10bFrame); }
void BM_RoomVisit_R10c(benchmark::State& s) { Visit(s, 0x10c, room_test::R10cFile(), R10cInit, R10cFrame); }
void BM_RoomVisit_R10f(benchmark::State& s) { Visit(s, 0x10f, room_test::R10fFile(), R10fInit, R10fFrame); }
void BM_RoomVisit_R11c(benchmark::State& s) { Visit(s, 0x11c, room_test::R11cFile(), R11cInit, R11cFrame); }
void BM_RoomVisit_R11f(benchmark::State& s) { Visit(s, 0x11f, room_test::R11fFile(), R11fInit, R11fFrame); }
void BM_RoomVisit_R11e(benchmark::State& s) { Visit(s, 0x11e, room_test::R11eFile(), R11eInit, R11eFrame); }
void BM_RoomVisit_R11d(benchmark::State& s) { Visit(s, 0x11d, room_test::R11dFile(), R11dInit, R11dFrame); }
BENCHMARK(BM_RoomVisit_R101)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R102)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R103)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R104)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R105)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R106)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R108)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R109)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R10a)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R10b)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R10c)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R10f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R11c)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R11f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R11e)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R11d)->Unit(benchmark::kMicrosecond);

void BM_RoomVisit_R117(benchmark::State& s) { Visit(s, 0x117, room_test::R117File(), R117Init, R117Frame); }
void BM_RoomVisit_R118(benchmark::State& s) { Visit(s, 0x118, room_test::BlocksFile(28, {}), R118Init, R118Frame); }
void BM_RoomVisit_R119(benchmark::State& s) { Visit(s, 0x119, room_test::R119File(), R119Init, R119Frame); }
void BM_RoomVisit_R11b(benchmark::State& s) { Visit(s, 0x11b, room_test::R11bFile(), R11bInit, R11bFrame); }
BENCHMARK(BM_RoomVisit_R117)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R118)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R119)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R11b)->Unit(benchmark::kMicrosecond);

// ---- Stage 2: rooms r200 to r208 ---------------------------------------------------------------------

void BM_RoomVisit_R200(benchmark::State& s) { Visit(s, 0x200, room_test::R200File(), R200Init, R200Frame); }
void BM_RoomVisit_R201(benchmark::State& s) { Visit(s, 0x201, room_test::R201File(), R201Init, R201Frame); }
void BM_RoomVisit_R202(benchmark::State& s) { Visit(s, 0x202, room_test::R202File(), R202Init, R202Frame); }
void BM_RoomVisit_R203(benchmark::State& s) { Visit(s, 0x203, room_test::BlocksFile(4, {}), R203Init, R203Frame); }
void BM_RoomVisit_R204(benchmark::State& s) { Visit(s, 0x204, room_test::R204File(), R204Init, R204Frame); }
BENCHMARK(BM_RoomVisit_R200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R201)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R202)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R203)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R204)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R205(benchmark::State& s) { Visit(s, 0x205, room_test::R205File(), R205Init, R205Frame); }
BENCHMARK(BM_RoomVisit_R205)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R206(benchmark::State& s) { Visit(s, 0x206, room_test::R206File(), R206Init, R206Frame); }
BENCHMARK(BM_RoomVisit_R206)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R207(benchmark::State& s) { Visit(s, 0x207, room_test::BlocksFile(4, {}), R207Init, R207Frame); }
BENCHMARK(BM_RoomVisit_R207)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R208(benchmark::State& s) { Visit(s, 0x208, room_test::R208File(), R208Init, R208Frame); }
BENCHMARK(BM_RoomVisit_R208)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R209(benchmark::State& s) { Visit(s, 0x209, room_test::R209File(), R209Init, R209Frame); }
BENCHMARK(BM_RoomVisit_R209)->Unit(benchmark::kMicrosecond);

// ---- Stage 3: rooms r300 (the beam on, drawn every frame) and r301 to r309 --------------------------------------------------

// The opening seen, the first visit done, the beam on.
void BM_RoomVisit_R300(benchmark::State& s) {
  Visit(s, 0x300, room_test::R300File(), R300Init, R300Frame, 0xC1000000u);
}
void BM_RoomVisit_R301(benchmark::State& s) { Visit(s, 0x301, room_test::BlocksFile(34, {}), R301Init, R301Frame); }
void BM_RoomVisit_R303(benchmark::State& s) { Visit(s, 0x303, room_test::BlocksFile(4, {}), R303Init, R303Frame); }
void BM_RoomVisit_R304(benchmark::State& s) { Visit(s, 0x304, room_test::BlocksFile(4, {}), R304Init, R304Frame); }
void BM_RoomVisit_R305(benchmark::State& s) { Visit(s, 0x305, room_test::R305File(), R305Init, R305Frame); }
void BM_RoomVisit_R306(benchmark::State& s) { Visit(s, 0x306, room_test::BlocksFile(4, {}), R306Init, R306Frame); }
void BM_RoomVisit_R307(benchmark::State& s) { Visit(s, 0x307, room_test::BlocksFile(4, {}), R307Init, R307Frame); }
void BM_RoomVisit_R308(benchmark::State& s) { Visit(s, 0x308, room_test::BlocksFile(4, {}), R308Init, R308Frame); }
void BM_RoomVisit_R309(benchmark::State& s) { Visit(s, 0x309, room_test::BlocksFile(4, {}), R309Init, R309Frame); }
BENCHMARK(BM_RoomVisit_R300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R301)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R303)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R304)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R306)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R307)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R308)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R309)->Unit(benchmark::kMicrosecond);

// ---- Stage 2: rooms r20a onward (with the game variant: r20b's spawner and intro run) -----------------

void VisitVariant(benchmark::State& s, uint16_t room, std::vector<uint8_t> file, RoomFunction init, RoomFunction frame) {
  g_SystemWork->game.normalDifficulty = 1;
  Visit(s, room, std::move(file), init, frame);
  g_SystemWork->game.normalDifficulty = 0;
}
void BM_RoomVisit_R20a(benchmark::State& s) { Visit(s, 0x20a, room_test::R20aFile(), R20aInit, R20aFrame); }
void BM_RoomVisit_R20b(benchmark::State& s) {
  VisitVariant(s, 0x20b, room_test::BlocksFile(29, {}), R20bInit, R20bFrame);
}
void BM_RoomVisit_R20c(benchmark::State& s) { VisitVariant(s, 0x20c, room_test::R20cFile(), R20cInit, R20cFrame); }
void BM_RoomVisit_R20d(benchmark::State& s) { VisitVariant(s, 0x20d, room_test::R20dFile(), R20dInit, R20dFrame); }
void BM_RoomVisit_R20e(benchmark::State& s) {
  VisitVariant(s, 0x20e, room_test::BlocksFile(36, {}), R20eInit, R20eFrame);
}
void BM_RoomVisit_R20f(benchmark::State& s) { VisitVariant(s, 0x20f, room_test::R20fFile(), R20fInit, R20fFrame); }
void BM_RoomVisit_R210(benchmark::State& s) { Visit(s, 0x210, room_test::R210File(), R210Init, R210Frame); }
void BM_RoomVisit_R211(benchmark::State& s) { VisitVariant(s, 0x211, room_test::R211File(), R211Init, R211Frame); }
void BM_RoomVisit_R213(benchmark::State& s) { VisitVariant(s, 0x213, room_test::R213File(), R213Init, R213Frame); }
void BM_RoomVisit_R215(benchmark::State& s) { Visit(s, 0x215, room_test::BlocksFile(4, {}), R215Init, R215Frame); }
BENCHMARK(BM_RoomVisit_R20a)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20b)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20c)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20d)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20e)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R210)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R211)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R213)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R215)->Unit(benchmark::kMicrosecond);

// ---- Stage 2: rooms r216 to r219 (r218 with the game variant: its reinforcement watch runs) ---------

void BM_RoomVisit_R216(benchmark::State& s) { Visit(s, 0x216, room_test::R216File(), R216Init, R216Frame); }
void BM_RoomVisit_R217(benchmark::State& s) { Visit(s, 0x217, room_test::R217File(), R217Init, R217Frame); }
void BM_RoomVisit_R218(benchmark::State& s) { VisitVariant(s, 0x218, room_test::R218File(), R218Init, R218Frame); }
void BM_RoomVisit_R219(benchmark::State& s) { Visit(s, 0x219, room_test::R219File(), R219Init, R219Frame); }
BENCHMARK(BM_RoomVisit_R216)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R217)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R218)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R219)->Unit(benchmark::kMicrosecond);

// r21a with its trap armed, r21b with its ride and levers, r21d with the shutters up (its presses
// running) and its respawn loop.
void BM_RoomVisit_R21a(benchmark::State& s) { VisitVariant(s, 0x21a, room_test::R21aFile(), R21aInit, R21aFrame); }
void BM_RoomVisit_R21b(benchmark::State& s) { Visit(s, 0x21b, room_test::R21bFile(), R21bInit, R21bFrame); }
void BM_RoomVisit_R21d(benchmark::State& s) {
  Visit(s, 0x21d, room_test::R21dFile(), R21dInit, R21dFrame, 0x80000000u);
}
BENCHMARK(BM_RoomVisit_R21a)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R21b)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R21d)->Unit(benchmark::kMicrosecond);

// r212 with its plates, targets and reunion armed.
void BM_RoomVisit_R212(benchmark::State& s) { Visit(s, 0x212, room_test::R212File(), R212Init, R212Frame); }
BENCHMARK(BM_RoomVisit_R212)->Unit(benchmark::kMicrosecond);

// r214's variant with its catapults out (room flags 0 and 3).
void BM_RoomVisit_R214(benchmark::State& s) {
  g_SystemWork->game.normalDifficulty = 1;
  Visit(s, 0x214, room_test::R214File(), R214Init, R214Frame, 0x90000000u);
  g_SystemWork->game.normalDifficulty = 0;
}
BENCHMARK(BM_RoomVisit_R214)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Stage 1's smaller late rooms and the stage-0 rooms -------------------------------------------------

void BM_RoomVisit_R107(benchmark::State& s) { Visit(s, 0x107, room_test::BlocksFile(4, {}), R107Init, R107Frame); }
void BM_RoomVisit_R10d(benchmark::State& s) { Visit(s, 0x10d, room_test::BlocksFile(4, {}), R10dInit, R10dFrame); }
void BM_RoomVisit_R10e(benchmark::State& s) { Visit(s, 0x10e, room_test::BlocksFile(4, {}), R10eInit, R10eFrame); }
void BM_RoomVisit_R111(benchmark::State& s) { Visit(s, 0x111, room_test::BlocksFile(4, {}), R111Init, R111Frame); }
void BM_RoomVisit_R112(benchmark::State& s) { Visit(s, 0x112, room_test::BlocksFile(4, {}), R112Init, R112Frame); }
void BM_RoomVisit_R113(benchmark::State& s) { Visit(s, 0x113, room_test::BlocksFile(30, {}), R113Init, R113Frame); }
void BM_RoomVisit_R004(benchmark::State& s) { Visit(s, 0x004, room_test::R004File(), R004Init, R004Frame); }
void BM_RoomVisit_R023(benchmark::State& s) { Visit(s, 0x023, room_test::BlocksFile(4, {}), R023Init, R023Frame); }
void BM_RoomVisit_R026(benchmark::State& s) { Visit(s, 0x026, room_test::BlocksFile(4, {}), R026Init, R026Frame); }
BENCHMARK(BM_RoomVisit_R107)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R10d)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R10e)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R111)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R112)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R113)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R004)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R023)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R026)->Unit(benchmark::kMicrosecond);

// r222 after its intro with its weak points and platform (room flag 4); r223 with
// its director, charge and music running; r22b's first entry (the scene and the chapter end).
void BM_RoomVisit_R222(benchmark::State& s) { Visit(s, 0x222, room_test::R222File(), R222Init, R222Frame, 0x08000000u); }
void BM_RoomVisit_R223(benchmark::State& s) { Visit(s, 0x223, room_test::R223File(), R223Init, R223Frame); }
void BM_RoomVisit_R22b(benchmark::State& s) { Visit(s, 0x22b, room_test::BlocksFile(4, {}), R22bInit, R22bFrame); }
BENCHMARK(BM_RoomVisit_R222)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R223)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R22b)->Unit(benchmark::kMicrosecond);

// r226 on its first ride (gates open, the fight begun): the player's ride routine pumps and steers the
// ride camera each frame beside the room's own.
void R226RideFrame() {
  R226Frame();
  if (g_PlayerUnit) R226Ride1(static_cast<EnemyBase*>(g_PlayerUnit));
}
void BM_RoomVisit_R226(benchmark::State& s) {
  Visit(s, 0x226, room_test::R226File(), R226Init, R226RideFrame, 0x21C00000u);
}
BENCHMARK(BM_RoomVisit_R226)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R22a(benchmark::State& s) { Visit(s, 0x22a, room_test::R22aFile(), R22aInit, R22aFrame); }
BENCHMARK(BM_RoomVisit_R22a)->Unit(benchmark::kMicrosecond);

// ---- Stage 2: rooms r224 and r225 ---------------------------------------------------------------------

namespace {
void BM_RoomVisit_R224(benchmark::State& s) { Visit(s, 0x224, room_test::R224File(), R224Init, R224Frame); }
// r225 on its lift's arrival from room 0x226 (the fly-over seen).
void BM_RoomVisit_R225(benchmark::State& s) {
  g_SystemWork->game.previousRoom = 0x226;
  Visit(s, 0x225, room_test::R225File(), R225Init, R225Frame, 0x10000000u);
  g_SystemWork->game.previousRoom = 0;
}
BENCHMARK(BM_RoomVisit_R224)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R225)->Unit(benchmark::kMicrosecond);
}  // namespace

// ---- Stage 3: rooms r30a (the lift ready, its scene armed), r30c (the partner freed, the object scene
// armed) and r30b (its crane ready, patrols started) -----------------------

void BM_RoomVisit_R30a(benchmark::State& s) { Visit(s, 0x30a, room_test::BlocksFile(4, {}), R30aInit, R30aFrame); }
BENCHMARK(BM_RoomVisit_R30a)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R30c(benchmark::State& s) { Visit(s, 0x30c, room_test::R30cFile(), R30cInit, R30cFrame, 0x80000000u); }
BENCHMARK(BM_RoomVisit_R30c)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R30b(benchmark::State& s) { Visit(s, 0x30b, room_test::R30bFile(), R30bInit, R30bFrame); }
BENCHMARK(BM_RoomVisit_R30b)->Unit(benchmark::kMicrosecond);

// r227 after its introduction with both statues down (lift, short lift and ambushes armed), r228 in its
// fight, r30e with its second set of enemies (its music watch running).
void BM_RoomVisit_R227(benchmark::State& s) {
  Visit(s, 0x227, room_test::R227File(), R227Init, R227Frame, 0xE0000000u);
}
void BM_RoomVisit_R228(benchmark::State& s) {
  Visit(s, 0x228, room_test::R228File(), R228Init, R228Frame, 0x80000000u);
}
void BM_RoomVisit_R30e(benchmark::State& s) {
  GameProgressFlagSet(77);
  Visit(s, 0x30e, room_test::BlocksFile(4, {}), R30eInit, R30eFrame);
  GameProgressFlagClear(77);
}
BENCHMARK(BM_RoomVisit_R227)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R228)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R30e)->Unit(benchmark::kMicrosecond);

// r22c, the range: its set-up with the keeper and the panels' task, then 300 frames.
void BM_RoomVisit_R22c(benchmark::State& s) {
  std::vector<uint8_t> file = room_test::BlocksFile(31, {{27, room_test::ChainModel(2)}});
  Visit(s, 0x22c, file, R22cInit, R22cFrame);
}
BENCHMARK(BM_RoomVisit_R22c)->Unit(benchmark::kMicrosecond);

// ---- Stage 2's elevator rooms r220 and r221 and the water room r229 -------------------------------------

// r220 on its arrival ride from room 0x221; r221 with its countdown running (room flags 5 and 9); r229
// on its first entry (the call and the surfaces).
void BM_RoomVisit_R220(benchmark::State& s) {
  g_SystemWork->game.previousRoom = 0x221;
  Visit(s, 0x220, room_test::R220File(), R220Init, R220Frame);
  g_SystemWork->game.previousRoom = 0;
}
void BM_RoomVisit_R221(benchmark::State& s) { Visit(s, 0x221, room_test::R221File(), R221Init, R221Frame, 0x04400000u); }
void BM_RoomVisit_R229(benchmark::State& s) { Visit(s, 0x229, room_test::R229File(), R229Init, R229Frame); }
BENCHMARK(BM_RoomVisit_R220)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R221)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R229)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r30d: entered from room 0x30f (entries 94 and 92 turned), its cranks made, the lever
// watch and the music watch running ---------------------------------------------------------------------

void BM_RoomVisit_R30d(benchmark::State& s) {
  g_SystemWork->game.previousRoom = 0x30f;
  Visit(s, 0x30d, room_test::R30dFile(), R30dInit, R30dFrame);
  g_SystemWork->game.previousRoom = 0;
}
BENCHMARK(BM_RoomVisit_R30d)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r31a, r31d, r321 and r325: the lift's arrival from room 0x318, the door's first use
// armed, room 0x321's return visit with its prop, room 0x325's texture slots ------------------------

void BM_RoomVisit_R31a(benchmark::State& s) {
  g_SystemWork->game.previousRoom = 0x318;
  Visit(s, 0x31a, room_test::St3jPlainFile(), R31aInit, R31aFrame);
  g_SystemWork->game.previousRoom = 0;
}
void BM_RoomVisit_R31d(benchmark::State& s) { Visit(s, 0x31d, room_test::St3jPlainFile(), R31dInit, R31dFrame); }
void BM_RoomVisit_R321(benchmark::State& s) {
  Visit(s, 0x321, room_test::R321File(), R321Init, R321Frame, 0x80000000u);
}
void BM_RoomVisit_R325(benchmark::State& s) { Visit(s, 0x325, room_test::St3jPlainFile(), R325Init, R325Frame); }
BENCHMARK(BM_RoomVisit_R31a)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R31d)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R321)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R325)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r326: its three mechanisms worked, the device's 90 frames and its motion, the light mode
// every frame ------------------------------------------------------------------------------------------

void BM_RoomVisit_R326(benchmark::State& s) {
  Visit(s, 0x326, room_test::R326File(), R326Init, R326Frame, 0xE0000000u);
}
BENCHMARK(BM_RoomVisit_R326)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r312, r315 and r316: r312's and r315's first entries (r315's arrival), r316 on a later
// visit with its fight, its area-6 watch and its held item running -------------------------------------

void BM_RoomVisit_R312(benchmark::State& s) { Visit(s, 0x312, room_test::R312File(), R312Init, R312Frame); }
void BM_RoomVisit_R315(benchmark::State& s) { Visit(s, 0x315, room_test::R315File(), R315Init, R315Frame); }
void BM_RoomVisit_R316(benchmark::State& s) {
  Visit(s, 0x316, room_test::R316File(), R316Init, R316Frame, 0x80000000u);
}
BENCHMARK(BM_RoomVisit_R312)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R315)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R316)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r310 and r311: r310 on its first visit (its scene, the lever, carrier and music
// scripts); r311 with its entrance played (the reinforcement and respawn loop, the gate watch) ------------

void BM_RoomVisit_R310(benchmark::State& s) { Visit(s, 0x310, room_test::R310File(), R310Init, R310Frame); }
void BM_RoomVisit_R311(benchmark::State& s) {
  Visit(s, 0x311, room_test::R311File(), R311Init, R311Frame, 0x80000000u);
}
BENCHMARK(BM_RoomVisit_R310)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R311)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r317 after its first half (the chain from scene 03 at once) and r318 entered by the lift
// from room 0x31a, its fifteen emitters made and its three door pairs running ----------------------------

void BM_RoomVisit_R317(benchmark::State& s) { Visit(s, 0x317, room_test::R317File(), R317Init, R317Frame, 0x20000000u); }
BENCHMARK(BM_RoomVisit_R317)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R318(benchmark::State& s) {
  g_SystemWork->game.previousRoom = 0x31a;
  Visit(s, 0x318, room_test::R318File(), R318Init, R318Frame);
  g_SystemWork->game.previousRoom = 0;
}
BENCHMARK(BM_RoomVisit_R318)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r328 (no script), r329 (its first visit's scene) and r330 (its gates locked, area 3
// armed) ----------------------------------------------------------------------------------------------

void BM_RoomVisit_R328(benchmark::State& s) { Visit(s, 0x328, room_test::St3kFile(), R328Init, R328Frame); }
BENCHMARK(BM_RoomVisit_R328)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R329(benchmark::State& s) { Visit(s, 0x329, room_test::St3kFile(), R329Init, R329Frame); }
BENCHMARK(BM_RoomVisit_R329)->Unit(benchmark::kMicrosecond);
void BM_RoomVisit_R330(benchmark::State& s) { Visit(s, 0x330, room_test::St3kFile(), R330Init, R330Frame); }
BENCHMARK(BM_RoomVisit_R330)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r30f on its ride: a later entry (room flag 1), boarded at once at the station, its
// boarding loop, the station's task and the schedule running ------------------------------------------

void BM_RoomVisit_R30f(benchmark::State& s) { Visit(s, 0x30f, room_test::R30fFile(), R30fInit, R30fFrame, 0x40000000u); }
BENCHMARK(BM_RoomVisit_R30f)->Unit(benchmark::kMicrosecond);

// ---- Stage 2's r22c inside a course: ten targets standing, eight read-outs showing --------------------

namespace {

// The range on course 1 from its counter (area 0 at the player, weapon set 1 already chosen) on a table
// that spawns nothing and ends late: ten plain targets built on the range target's package stand in a
// row and move each frame; a hit scored every third frame keeps all eight points read-outs showing
// (the ninth and tenth of each 30 frames are dropped). Set-up, then 300 frames (count-in and run), the targets' moves among them.
void BM_RoomCourse_R22c(benchmark::State& s) {
  // The target's package: small models (two parts) in the kinds' model slots 4 to 20, textures beside.
  static std::vector<uint8_t> pack = [] {
    enemy_test::PackBuilder p(24);
    p.Slot(3, std::vector<uint8_t>(16, 1));
    for (uint32_t n = 4; n <= 20; n += 2) p.Slot(n, room_test::ChainModel(2)).Slot(n + 1, worldtest::TexturePack());
    return p.Build();
  }();
  static std::vector<uint8_t> areas = [] {
    scene_test::AreaDef counter;
    counter.kind = AREA_KIND_SCRIPT, counter.id = 0;
    return scene_test::AreaBlock(false, {counter});
  }();
  static const std::vector<int32_t> table = {1, 100000, 99999, R22C_CONTROL_HOLD};
  static const int32_t steps[] = {R22C_STEP_RISE, R22C_STEP_STAY};
  menutest::Rec element;
  std::vector<menutest::Rec> records;
  for (uint8_t e : {0, 1, 2, 3, 4, 253, 254}) {
    element.flags = 1, element.element = e, element.link = static_cast<uint8_t>(e + 1);
    records.push_back(element);
  }
  std::vector<uint8_t> file = room_test::R22cFile(menutest::LayoutBlock(2, records));
  const Vec4 hitAt{0.0f, 1000.0f, -20000.0f, 1.0f};
  for (auto _ : s) {
    room_test::FreshRoom(0x22c);
    ItemInventoryInit();
    AreaBuild(areas.data(), static_cast<uint32_t>(areas.size()), nullptr, 0);
    room_test::RoomFileMount(file, "bench.dat");
    R22cCourseTableBind(table.data(), table.size());
    R22cInit();
    if (g_r22c) g_r22c->choice = 1;
    for (int i = 0; i < 10; ++i) {
      auto* t = enemy_test::BuildOnPack<EmRangeTarget>(pack, EmRangeTargetCreate);
      if (!t) break;
      t->id = EM_RANGE_TARGET_ID;
      EmRangeTargetSetup(t, R22C_KIND_PLAIN, -2700.0f + 600.0f * static_cast<float>(i), 300.0f, -24000.0f,
                         reinterpret_cast<const uint8_t*>(steps), sizeof steps);
    }
    EvtRunTasks();
    for (int f = 0; f < kFrames; ++f) {
      R22cFrame();
      AreaUpdate();
      EvtRunTasks();
      g_EnemyPool.MoveAll();
      if (f % 3 == 0) R22cScoreHit(R22C_KIND_PLAIN, 2, hitAt, 0, f);
    }
    EvtTaskKillAll();
    R22cCourseTableBind(nullptr, 0);
    room_test::RoomFileUnmount(file);
  }
  s.SetItemsProcessed(s.iterations() * kFrames);
}
BENCHMARK(BM_RoomCourse_R22c)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Stage 3's r334: the vehicle boarded at its stop, the ride and stop steps each frame --------------

void BM_RoomVisit_R334(benchmark::State& s) { Visit(s, 0x334, room_test::R334File(), R334Init, R334Frame); }
BENCHMARK(BM_RoomVisit_R334)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r31b: its sections, blocks, props, cart and brute's set-up visited with the first visit
// played (the per-frame prop and brute checks run) ----------------------------------------------------------

void BM_RoomVisit_R31b(benchmark::State& s) {
  Visit(s, 0x31b, room_test::R31bFile(), R31bInit, R31bFrame, 0x00080000u);
}
BENCHMARK(BM_RoomVisit_R31b)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r31c: the first entry, its nine pieces, eight targets and the lever watch every frame --------

void BM_RoomVisit_R31c(benchmark::State& s) { Visit(s, 0x31c, room_test::R31cFile(), R31cInit, R31cFrame); }
BENCHMARK(BM_RoomVisit_R31c)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r320: a return visit with squads A and B arrived and the final assault under way (the
// director's blocks A, B, C and E every frame, the guns' burst, the music watch) --------------------------

void BM_RoomVisit_R320(benchmark::State& s) {
  Visit(s, 0x320, room_test::R320File(), R320Init, R320Frame, 0x80660000u);
}
BENCHMARK(BM_RoomVisit_R320)->Unit(benchmark::kMicrosecond);

void BM_RoomVisit_R331(benchmark::State& s) { Visit(s, 0x331, room_test::St3kFile(), R331Init, R331Frame); }
BENCHMARK(BM_RoomVisit_R331)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r333: the first entry under the countdown (the leaving area and the alarm watch every
// frame) ------------------------------------------------------------------------------------------------

void BM_RoomVisit_R333(benchmark::State& s) { Visit(s, 0x333, room_test::St3kFile(), R333Init, R333Frame); }
BENCHMARK(BM_RoomVisit_R333)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r327: the first entry (start table, feed, ambush watch, group moves, director-less frame) ---

void BM_RoomVisit_R327(benchmark::State& s) { Visit(s, 0x327, room_test::R327File(), R327Init, R327Frame); }
BENCHMARK(BM_RoomVisit_R327)->Unit(benchmark::kMicrosecond);

// ---- Stage 3's r320 and r334 frames beside the same rooms on least bodies ---------------------------------

namespace {

// Every placement of the room a placeholder (made without a type, never counted as an active enemy, so
// that the director's respawns are never held back by the count).
void PlaceholderEntries(uint16_t room) {
  for (auto& e : g_SystemWork->game.enemySet) {
    std::fill(std::begin(e), std::end(e), uint8_t{0});
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
    e[EM_SET_ENTRY_ROOM] = static_cast<uint8_t>(room);
    e[EM_SET_ENTRY_ROOM + 1] = static_cast<uint8_t>(room >> 8);
  }
  g_SystemWork->game.enemySetList = 7;
}
int LivePlacedCharacters() {
  int n = 0;
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
    n += u != g_PlayerUnit && static_cast<EnemyBase*>(u)->setNumber != EM_SET_NONE;
  return n;
}
int g_carries = 0;
void CountCarries(const char* line) { g_carries += std::strncmp(line, "CarryVector", 11) == 0; }

// One room frame with the passes the room's code runs among: the per-frame function, the areas, the event
// tasks, the characters and the room objects.
void PassFrame(RoomFunction frame) {
  frame();
  AreaUpdate();
  EvtRunTasks();
  g_EnemyPool.MoveAll();
  ObjPoolUpdate();
}
void Least() {}

// r320 on a return visit with the director's blocks A, B and C running and D (mask 0x40000) or E (mask
// 0x20000), with 57 live characters in the pool (placeholders of entries 199 to 255, which the room does
// not name): 300 frames for the blocks to bind what their rules let them, then 300 frames measured. Least
// bodies: the same file, placements and 57 characters, no room code. "bound" counts the room's own binds.
void R320Frames(benchmark::State& s, bool least, uint32_t blocks) {
  std::vector<uint8_t> file = room_test::R320File();
  int bound = 0;
  for (auto _ : s) {
    s.PauseTiming();
    room_test::FreshRoom(0x320, 96);
    ObjPoolInit(32);  // the guns' pool
    PlaceholderEntries(0x320);
    RoomGetState(0x320)->flags = 0x80000000u | 0x400000u | 0x200000u | blocks;
    room_test::RoomFileMount(file, "bench.dat");
    for (int n = 199; n < 256; ++n) EmSpawnSetEntry(n, 0);
    const int crowd = LivePlacedCharacters();
    if (!least) R320Init();
    EvtRunTasks();
    const RoomFunction frame = least ? Least : R320Frame;
    for (int f = 0; f < kFrames; ++f) PassFrame(frame);
    bound = LivePlacedCharacters() - crowd;
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) PassFrame(frame);
    s.PauseTiming();
    EvtTaskKillAll();
    room_test::RoomFileUnmount(file);
    s.ResumeTiming();
  }
  s.counters["bound"] = bound;
  s.SetItemsProcessed(s.iterations() * kFrames);
}
void BM_RoomFrame_R320BlocksABCD(benchmark::State& s) { R320Frames(s, false, 0x40000u); }
void BM_RoomFrame_R320BlocksABCE(benchmark::State& s) { R320Frames(s, false, 0x20000u); }
void BM_RoomFrame_R320LeastBodies(benchmark::State& s) { R320Frames(s, true, 0x20000u); }
BENCHMARK(BM_RoomFrame_R320BlocksABCD)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R320BlocksABCE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R320LeastBodies)->Unit(benchmark::kMicrosecond);

// r334 with its vehicle sent into stage 6, the room carrying what is on board each frame (its ride hook):
// 300 frames measured after the set-up. Least bodies: the same file, no room code (no vehicle).
void R334Carry(benchmark::State& s, bool least) {
  std::vector<uint8_t> file = room_test::R334File();
  g_carries = 0;
  RoomTraceSet(CountCarries);
  for (auto _ : s) {
    s.PauseTiming();
    room_test::FreshRoom(0x334);
    ObjPoolInit(16);  // the vehicle's pool
    room_test::RoomFileMount(file, "bench.dat");
    if (!least) R334Init();
    EvtRunTasks();
    PassFrame(least ? Least : R334Frame);  // boarded at the stop (stage 5), then sent into stage 6
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      if (auto* v = dynamic_cast<ObjVehicle*>(u)) v->routine[0] = 6, v->routine[1] = 0;
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) PassFrame(least ? Least : R334Frame);
    s.PauseTiming();
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
    EvtTaskKillAll();
    room_test::RoomFileUnmount(file);
    s.ResumeTiming();
  }
  RoomTraceSet(nullptr);
  s.counters["carries"] = benchmark::Counter(g_carries, benchmark::Counter::kAvgIterations);
  s.SetItemsProcessed(s.iterations() * kFrames);
}
void BM_RoomFrame_R334Carry(benchmark::State& s) { R334Carry(s, false); }
void BM_RoomFrame_R334LeastBodies(benchmark::State& s) { R334Carry(s, true); }
BENCHMARK(BM_RoomFrame_R334Carry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R334LeastBodies)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Stage 3's r332: the fight's frames (both actors bound, the panels' cycles, the per-frame tests) beside
// the same room on least bodies (set-up and frames doing nothing): only the frames are timed ------------------

namespace {

void R332LeastInit() {}
void R332LeastFrame() {}

// The set-up and the opening untimed, then 300 frames timed.
void FightFrames(benchmark::State& state, RoomFunction init, RoomFunction frame) {
  std::vector<uint8_t> file = room_test::R332File();
  for (auto _ : state) {
    state.PauseTiming();
    room_test::FreshRoom(0x332);
    GameProgressFlagClear(54);
    RoomGetState(0x332)->flags = 0;
    for (int entry : {168, 169}) {
      uint8_t* e = g_SystemWork->game.enemySet[entry];
      e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
      e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
      DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x332);
      DwrStoreLE16(e + EM_SET_ENTRY_HP, 100);
    }
    room_test::RoomFileMount(file, "bench.dat");
    init();
    const auto step = [frame] {
      frame();
      AreaUpdate();
      EvtRunTasks();
    };
    for (int f = 0; f < 3; ++f) step();  // the opening (no scene file) and the fight's start
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) step();
    state.PauseTiming();
    EvtTaskKillAll();
    room_test::RoomFileUnmount(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

void BM_RoomFight_R332(benchmark::State& s) { FightFrames(s, R332Init, R332Frame); }
void BM_RoomFight_R332Least(benchmark::State& s) { FightFrames(s, R332LeastInit, R332LeastFrame); }
BENCHMARK(BM_RoomFight_R332)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFight_R332Least)->Unit(benchmark::kMicrosecond);

// ---- Stage 5's r500: the wave frame (a return visit with global flag 8 on and wave A's flag held each
// frame, its entries free to be made): the 300 frames timed, the set-up not; beside it the same frames
// on least bodies in the same run --------------------------------------------------------------------

namespace {

void WaveFrames(benchmark::State& state, RoomFunction init, RoomFunction frame) {
  std::vector<uint8_t> file = room_test::R500File();
  for (auto _ : state) {
    state.PauseTiming();
    room_test::FreshRoom(0x500);
    SystemWork& sw = *g_SystemWork;
    sw.game.enemySetList = 13;
    RoomGetState(0x500)->flags = 0x80000000u;  // visited
    for (int n : {25, 26, 27, 30, 31, 32, 33}) {
      uint8_t* e = sw.game.enemySet[n];
      e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED, e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
      e[EM_SET_ENTRY_ROOM] = 0x00, e[EM_SET_ENTRY_ROOM + 1] = 0x05;
    }
    FlagArraySet(8);
    room_test::RoomFileMount(file, "bench.dat");
    init();
    EvtRunTasks();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      FlagArraySet(70);  // wave A's flag area, as the area pass clears the frame flags
      frame();
      AreaUpdate();
      EvtRunTasks();
    }
    state.PauseTiming();
    EvtTaskKillAll();
    room_test::RoomFileUnmount(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RoomWave_R500(benchmark::State& s) { WaveFrames(s, R500Init, R500Frame); }
void BM_RoomWave_R500Least(benchmark::State& s) {
  WaveFrames(s, [] {}, [] {});
}
BENCHMARK(BM_RoomWave_R500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomWave_R500Least)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The second scenario's r508: the powered line with the player aboard cabin 1, ten cabins on their
// loop; each frame the room's step, the area pass, its scripts and the room objects' moves. Beside it
// the same frames on least bodies (no set-up, no per-frame step) in the same run ------------------------

namespace {

void CabinLineFrames(benchmark::State& s, RoomFunction init, RoomFunction frame) {
  std::vector<uint8_t> file = room_test::R508File();
  for (auto _ : s) {
    s.PauseTiming();
    room_test::FreshRoom(0x508);
    RoomGetState(0x508)->flags = 0x80000000u >> 7 | 0x80000000u >> 8;  // entry scenes done, powered
    room_test::RoomFileMount(file, "bench.dat");
    init();
    EvtRunTasks();
    int n = 0;
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next)
      if (auto* c = dynamic_cast<ObjHangingCabin*>(o); c && n++ == 1) ObjCabinBoard(c);
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      frame();
      AreaUpdate();
      EvtRunTasks();
      ObjPoolUpdate();
    }
    s.PauseTiming();
    EvtTaskKillAll();
    room_test::RoomFileUnmount(file);
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * kFrames);
}

void BM_RoomFrame_R508Riding(benchmark::State& s) { CabinLineFrames(s, R508Init, R508Frame); }
void BM_RoomFrame_R508Least(benchmark::State& s) {
  CabinLineFrames(s, [] {}, [] {});
}
BENCHMARK(BM_RoomFrame_R508Riding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R508Least)->Unit(benchmark::kMicrosecond);

}  // namespace
// ---- The side story's r406, the heaviest of its rooms: its tasks every frame (the reinforcements, the
// blast prop's watch, the item and area-8 watches) ------------------------------------------------------

void BM_RoomVisit_R406(benchmark::State& s) { Visit(s, 0x406, room_test::R406File(), R406Init, R406Frame); }
BENCHMARK(BM_RoomVisit_R406)->Unit(benchmark::kMicrosecond);

// ---- Stage 4's arenas: r400's frame with all seven wave flags and 8 live, and r402's director pass over
// its 114 slots with every wave flag set, each beside the same visit on least bodies (the room's code
// left out: the same frames, areas and tasks) ---------------------------------------------------------------

namespace {

void LeastInit() {}
void LeastFrame() {}

// An arena visit: the set-up on its file, `warm` frames untimed (r400's 450 frames before its waves), then
// 300 timed frames with the wave flags held; `live` common enemies counted live for entries 200 and up.
void ArenaVisit(benchmark::State& state, uint16_t room, RoomFunction init, RoomFunction frame, int warm, int live) {
  std::vector<uint8_t> file = room_test::ArenaFile(room);
  for (auto _ : state) {
    state.PauseTiming();
    room_test::FreshRoom(room);
    g_SystemWork->game.enemySetList = 11;
    room_test::ArenaEntriesFor(room);
    for (int k = 0; k < live; ++k)
      if (auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER))) {
        u->id = 0x11;
        u->flags |= UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
        u->stateBits |= 1u << 5;
        u->setNumber = static_cast<uint8_t>(200 + k);
      }
    room_test::RoomFileMount(file, "bench.dat");
    init();
    EvtRunTasks();
    for (int f = 0; f < warm; ++f) {
      frame();
      AreaUpdate();
      EvtRunTasks();
    }
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      room_test::ArenaWavesOn();  // before r400's frame, which reads them there
      frame();
      AreaUpdate();
      room_test::ArenaWavesOn();  // after the area pass, for r402's director in the tasks
      EvtRunTasks();
    }
    state.PauseTiming();
    EvtTaskKillAll();
    room_test::RoomFileUnmount(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ArenaFrame_R400(benchmark::State& s) { ArenaVisit(s, 0x400, R400Init, R400Frame, 451, 8); }
void BM_ArenaFrame_R400Least(benchmark::State& s) { ArenaVisit(s, 0x400, LeastInit, LeastFrame, 451, 8); }
void BM_ArenaDirector_R402(benchmark::State& s) { ArenaVisit(s, 0x402, R402Init, R402Frame, 0, 8); }
void BM_ArenaDirector_R402Least(benchmark::State& s) { ArenaVisit(s, 0x402, LeastInit, LeastFrame, 0, 8); }
BENCHMARK(BM_ArenaFrame_R400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArenaFrame_R400Least)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArenaDirector_R402)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArenaDirector_R402Least)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The fortress r513: battle B from platform 1, its eight emplacements bound (placeholders with hit
// points), the watch of group B, the refill of slots 54 to 57 and the release near the player over the
// 68 slots every frame. Beside it the same frames on least bodies (no set-up, no per-frame step) in the
// same run -----------------------------------------------------------------------------------------------

namespace {

void FortressBattleFrames(benchmark::State& s, RoomFunction init, RoomFunction frame) {
  std::vector<uint8_t> file = room_test::R513File();
  scene_test::AreaDef platform;
  platform.kind = AREA_KIND_SCRIPT, platform.id = 22, platform.x = 0.0f, platform.z = 0.0f;
  platform.base = -5000.0f, platform.height = 10000.0f, platform.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  const std::vector<uint8_t> areaBlock = scene_test::AreaBlock(false, {platform});
  std::vector<uint8_t> areas;  // the area pass writes into its block: a fresh copy each visit
  for (auto _ : s) {
    s.PauseTiming();
    room_test::FreshRoom(0x513);
    ObjPoolInit(24);  // the four lift cars, the two platforms
    HitSystemInit(0, 48, nullptr, 0);  // the cars' floors, the gates, the walls
    HitSystemInit(1, 48, nullptr, 0);
    constexpr uint32_t kFlags = 0x80000000u >> 3 | 0x80000000u >> 4 | 0x80000000u >> 7 | 0x80000000u >> 8 |
                                0x80000000u >> 10 | 0x80000000u >> 11 | 0x80000000u >> 12 | 0x80000000u >> 13;
    RoomGetState(0x513)->flags = kFlags;  // battle A done, battle B's sequence seen, item 51 used, powered
    room_test::ArenaEntriesFor(0x513);
    for (int n : {23, 25, 26, 27, 28, 29, 30, 31}) DwrStoreLE16(g_SystemWork->game.enemySet[n] + EM_SET_ENTRY_HP, 300);
    areas = areaBlock;
    AreaBuild(areas.data(), static_cast<uint32_t>(areas.size()), nullptr, 0);
    room_test::RoomFileMount(file, "bench.dat");
    init();
    EvtRunTasks();
    for (int f = 0; f < 3; ++f) {  // the area fires: the player boards platform 1
      frame();
      AreaUpdate();
      EvtRunTasks();
    }
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      frame();
      AreaUpdate();
      EvtRunTasks();
      ObjPoolUpdate();
    }
    s.PauseTiming();
    EvtTaskKillAll();
    for (uint32_t n = 0; n < 16; ++n) FlagArrayClear(n);
    room_test::RoomFileUnmount(file);
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * kFrames);
}

void BM_RoomFrame_R513BattleB(benchmark::State& s) { FortressBattleFrames(s, R513Init, R513Frame); }
void BM_RoomFrame_R513Least(benchmark::State& s) {
  FortressBattleFrames(s, [] {}, [] {});
}
BENCHMARK(BM_RoomFrame_R513BattleB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R513Least)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The endings: r40e's first entry (the introduction, the lift's set-up, the skip watch) and r51e's
// (the entry scene, then the background fight's two figures and five targets every frame) -------------

void BM_RoomVisit_R40e(benchmark::State& s) { Visit(s, 0x40e, endings_test::R40eFile(), R40eInit, R40eFrame); }
BENCHMARK(BM_RoomVisit_R40e)->Unit(benchmark::kMicrosecond);

void BM_RoomVisit_R51e(benchmark::State& s) { Visit(s, 0x51e, endings_test::R51eFile(), R51eInit, R51eFrame); }
BENCHMARK(BM_RoomVisit_R51e)->Unit(benchmark::kMicrosecond);

// ---- r51f's event viewer: 300 frames of its menu task stepping the viewer, the pad cycling through the
// list and chapter 4's grid (moved, scrolled, left), the layouts updated; beside it the same frames on
// least bodies (the room's code left out) in the same run ----------------------------------------------

namespace {

// A cycle of 40 frames: down to chapter 4, into its grid, down its nine rows, right, up again, out.
uint64_t ViewerPad(int frame, bool trg) {
  const int f = frame % 40;
  if (trg) return f == 4 ? uint64_t{PADW_CONFIRM} : f == 36 ? uint64_t{PADW_CANCEL} : 0;
  if (f < 4 || (f >= 6 && f < 14)) return PADW_MENU_DOWN;
  if (f >= 14 && f < 16) return PADW_MENU_RIGHT;
  if ((f >= 16 && f < 24) || f >= 38) return PADW_MENU_UP;
  return 0;
}

void ViewerFrames(benchmark::State& s, RoomFunction init, RoomFunction frame) {
  const std::vector<uint8_t> screen = room_test::ViewerFile();
  std::vector<uint8_t> file = room_test::BlocksFile(2, {});
  for (auto _ : s) {
    s.PauseTiming();
    room_test::FreshRoom(0x51f);
    room_test::ViewerVisitBegin(screen.data(), screen.size());
    room_test::RoomFileMount(file, "bench.dat");
    init();
    EvtRunTasks();
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      g_PadWork.TRG = ViewerPad(f, true);
      g_PadWork.REP = ViewerPad(f, false);
      frame();
      AreaUpdate();
      EvtRunTasks();
      LayoutUpdate();
    }
    s.PauseTiming();
    room_test::ViewerVisitEnd();
    room_test::RoomFileUnmount(file);
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * kFrames);
}

void BM_RoomFrame_R51fViewer(benchmark::State& s) { ViewerFrames(s, R51fInit, R51fFrame); }
void BM_RoomFrame_R51fLeast(benchmark::State& s) {
  ViewerFrames(s, [] {}, [] {});
}
BENCHMARK(BM_RoomFrame_R51fViewer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R51fLeast)->Unit(benchmark::kMicrosecond);

}  // namespace
// ---- The second scenario's r50f: the rotation's frame after the lift's sequence (skipped at once), its
// eleven enemies live and active, the rotation watching its two slots, the platform's mover, the music
// watch; beside it the same frames and enemies on least bodies (no set-up, no per-frame step) -------------

namespace {

void RotationFrames(benchmark::State& s, RoomFunction init, RoomFunction frame) {
  std::vector<uint8_t> file = room_test::R50fFile();
  scene_test::AreaDef lift;
  lift.kind = AREA_KIND_SCRIPT, lift.id = 3, lift.radius = 2000.0f, lift.height = 4000.0f, lift.base = -500.0f;
  lift.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  scenario_test::Bytes areas = scene_test::AreaBlock(false, {lift});
  std::vector<scene_test::SetRecord> records;
  for (uint8_t n : {6, 7, 9, 17, 21, 22, 23}) {
    scene_test::SetRecord r;
    r.index = n, r.x = 1000.0f * n, r.z = 30000.0f;
    records.push_back(r);
  }
  scenario_test::Bytes smd = scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
  const int entries[] = {203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239};
  for (auto _ : s) {
    s.PauseTiming();
    room_test::FreshRoom(0x50f);
    SystemWorkGame& g = g_SystemWork->game;
    g.rank = 5, g.normalDifficulty = 1, g.enemySetList = 15;
    for (int n : entries) {
      uint8_t* e = g.enemySet[n];
      e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED, e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
      DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x50f);
    }
    RoomGetState(0x50f)->flags = 0;
    AreaBuild(areas.data(), static_cast<uint32_t>(areas.size()), nullptr, 0);
    SetObjLoad(smd.data(), static_cast<uint32_t>(smd.size()), nullptr, 0, nullptr, 0);
    SetObjSetupAll(-1);
    room_test::RoomFileMount(file, "bench.dat");
    init();
    EvtRunTasks();
    const auto step = [frame] {
      frame();
      AreaUpdate();
      EvtRunTasks();
    };
    for (int f = 0; f < 3; ++f) step();  // the lift's sequence begun from area 3
    if (g_EvtTasks.skipMark == 1) EvtSkip();
    for (int f = 0; f < 3; ++f) step();
    for (int n : entries)
      if (!EmFindBySetNo(n)) EmSpawnSetEntry(n, 0);
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (auto* u = static_cast<EnemyBase*>(o); u->setNumber != EM_SET_NONE) u->id = 0x11, u->stateBits |= 1u << 5;
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) step();
    s.PauseTiming();
    EvtTaskKillAll();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    room_test::RoomFileUnmount(file);
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * kFrames);
}

void BM_RoomFrame_R50fRotation(benchmark::State& s) { RotationFrames(s, R50fInit, R50fFrame); }
void BM_RoomFrame_R50fLeast(benchmark::State& s) {
  RotationFrames(s, [] {}, [] {});
}
BENCHMARK(BM_RoomFrame_R50fRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomFrame_R50fLeast)->Unit(benchmark::kMicrosecond);

}  // namespace
