// The room files' cost, each a visit on a fresh room of pools: the set-up on its room data file, then
// 300 room frames (the per-frame function, the area pass, the event tasks it started). Room 0x100 of
// stage 1 is the yardstick.
#include <benchmark/benchmark.h>

#include <vector>

#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st2/st2_rooms.h"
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

}  // namespace
