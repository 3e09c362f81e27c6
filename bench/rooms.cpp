// The room files' cost, each a visit on a fresh room of pools: the set-up on its room data file, then
// 300 room frames (the per-frame function, the area pass, the event tasks it started). Room 0x100 of
// stage 1 is the yardstick.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "tests/room/room_files.h"
#include "tests/room/room_visit.h"

namespace {

constexpr int kFrames = 300;

void Visit(benchmark::State& state, uint16_t room, std::vector<uint8_t> file, RoomFunction init, RoomFunction frame) {
  for (auto _ : state) {
    room_test::FreshRoom(room);
    RoomGetState(room)->flags = 0;
    room_test::VisitRoom(file, "bench.dat", init, frame, kFrames);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RoomVisit_R100(benchmark::State& s) { Visit(s, 0x100, room_test::R100File(), R100Init, R100Frame); }
BENCHMARK(BM_RoomVisit_R100)->Unit(benchmark::kMicrosecond);

// ---- Stage 2: rooms r200 to r204 ---------------------------------------------------------------------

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
BENCHMARK(BM_RoomVisit_R20a)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20b)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20c)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20d)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20e)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R20f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R210)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomVisit_R211)->Unit(benchmark::kMicrosecond);

}  // namespace
