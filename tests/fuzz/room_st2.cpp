// Fuzz target for stage 2's built rooms on a mutated room data file. The first six bytes choose: byte
// 0 with byte 5 the room (byte 0's low three bits plus 8 times byte 5, modulo the rooms built), whether
// the player comes from room 0x205 (bit 3) and through which entrance (bit 4), whether the room is
// entered by a snapshot load (bit 5) and the placement list (bits 6 and 7: list 1 to 4); bytes 1 to 4
// the room's flags; byte 5 as said. The rest is the room's data file (its blocks taken by index, each
// checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks it
// started.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/room/st2/r22c_courses.h"
#include "prog/room/st2/r22c_results.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room/st2/r212_files.h"
#include "room/st2/r22c_files.h"
#include "room/st2/r22x_l_files.h"
#include "room/st2/r22x_m_files.h"
#include "room/st2/r22x_n_files.h"
#include "room/st2/r22x_o_files.h"
#include "room/st2/r22x_p_files.h"
#include "room/room_visit.h"

namespace {

// Length of the prefix that Seed writes and LLVMFuzzerTestOneInput reads: one choice byte, four
// flag bytes, one high byte. Both sides index it by fixed offsets, so a change here needs the same
// change in Seed and in the reads of data[0], data[1] and data[5], and it shifts the meaning of
// inputs already saved. An input of exactly six bytes is accepted and gives an empty room file.
constexpr size_t kHeader = 6;

// Ties a room number to the two functions VisitRoom is given. The number also selects the
// previous-room rules in LLVMFuzzerTestOneInput, so it has to match the functions beside it.
struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
// The position in this table is part of the input format, because seeds store an index and not a
// room number. The order is therefore not numeric: 0x213 sits at index 22, after 0x219, and 0x212
// at 27. A new room belongs at the end; inserting one in the middle would make the hard-coded
// indices in WriteSeeds build seeds that run another room's code.
constexpr RoomCode kRooms[] = {{0x200, R200Init, R200Frame},
                               {0x201, R201Init, R201Frame},
                               {0x202, R202Init, R202Frame},
                               {0x203, R203Init, R203Frame},
                               {0x204, R204Init, R204Frame},
                               {0x205, R205Init, R205Frame},
                               {0x206, R206Init, R206Frame},
                               {0x207, R207Init, R207Frame},
                               {0x208, R208Init, R208Frame},
                               {0x209, R209Init, R209Frame},
                               {0x20a, R20aInit, R20aFrame},
                               {0x20b, R20bInit, R20bFrame},
                               {0x20c, R20cInit, R20cFrame},
                               {0x20d, R20dInit, R20dFrame},
                               {0x20e, R20eInit, R20eFrame},
                               {0x20f, R20fInit, R20fFrame},
                               {0x210, R210Init, R210Frame},
                               {0x211, R211Init, R211Frame},
                               {0x216, R216Init, R216Frame},
                               {0x217, R217Init, R217Frame},
                               {0x218, R218Init, R218Frame},
                               {0x219, R219Init, R219Frame},
                               {0x213, R213Init, R213Frame},
                               {0x215, R215Init, R215Frame},
                               {0x21a, R21aInit, R21aFrame},
                               {0x21b, R21bInit, R21bFrame},
                               {0x21d, R21dInit, R21dFrame},
                               {0x212, R212Init, R212Frame},
                               {0x214, R214Init, R214Frame},
                               {0x222, R222Init, R222Frame},
                               {0x223, R223Init, R223Frame},
                               {0x22b, R22bInit, R22bFrame},
                               {0x226, R226Init, R226Frame},
                               {0x22a, R22aInit, R22aFrame},
                               {0x224, R224Init, R224Frame},
                               {0x225, R225Init, R225Frame},
                               {0x227, R227Init, R227Frame},
                               {0x228, R228Init, R228Frame},
                               {0x22c, R22cInit, R22cFrame},
                               {0x220, R220Init, R220Frame},
                               {0x221, R221Init, R221Frame},
                               {0x229, R229Init, R229Frame}};
// 42 rooms at present. The two index bytes can express 0 to 2047 (7 + 8 * 255), so the reader
// wraps with this count. Adding a room changes where out-of-range indices land: index 42 is room
// 0x200 now and would become the new room.
constexpr size_t kRoomCount = sizeof kRooms / sizeof kRooms[0];

// The seed of the room at index `choice & 7` plus 8 times `high`.
scenario_test::Bytes Seed(uint8_t choice, uint32_t flags, const scenario_test::Bytes& file, uint8_t high = 0) {
  // The push order is the format: choice at byte 0, flags at 1 to 4, high at 5, then the file. The
  // caller must already have merged the option bits into `choice`, and gets room index 0 to 7 if
  // `high` is left out.
  scenario_test::Bytes b{choice};
  // Lowest byte first, so 0x08000000 becomes 00 00 00 08. The target copies these four bytes
  // straight into a uint32_t, which gives the same value back on a little-endian host.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  b.push_back(high);
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  // Option bits for byte 0, above the three index bits. The list is stored as its number minus one
  // in bits 6 and 7, so 0x40 means list 2, 0x80 means list 3 and no bit means list 1. No seed here
  // sets both bits, which leaves list 4 to mutation. kFrom205 is simply bit 3: for several rooms
  // the target turns it into a different previous room.
  constexpr uint8_t kFrom205 = 0x08, kEntrance1 = 0x10, kResume = 0x20, kList2 = 0x40, kList3 = 0x80;
  FuzzWriteSeed(folder, "r200", Seed(0, 0, room_test::R200File()));
  FuzzWriteSeed(folder, "r200_absent", Seed(0, 0x08000000u, room_test::R200File({1, 14})));
  FuzzWriteSeed(folder, "r201", Seed(1 | kList2, 0, room_test::R201File()));
  FuzzWriteSeed(folder, "r201_done", Seed(1 | kList2, 0xFFFF0000u, room_test::R201File({28, 30})));
  FuzzWriteSeed(folder, "r202", Seed(2 | kList2, 0, room_test::R202File()));
  FuzzWriteSeed(folder, "r202_jacked", Seed(2 | kList2, 0x80000000u, room_test::R202File({14, 38})));
  FuzzWriteSeed(folder, "r203", Seed(3 | kList2, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r204_quiet", Seed(4 | kList2, 0, room_test::R204File()));
  FuzzWriteSeed(folder, "r204_siege", Seed(4 | kFrom205 | kEntrance1 | kList3, 0, room_test::R204File()));
  FuzzWriteSeed(folder, "r205", Seed(5 | kList2, 0, room_test::R205File()));
  FuzzWriteSeed(folder, "r205_answered", Seed(5 | kList2, 0xFFE00000u, room_test::R205File({28, 29})));
  FuzzWriteSeed(folder, "r206", Seed(6 | kList3, 0, room_test::R206File()));
  FuzzWriteSeed(folder, "r206_arrival", Seed(6 | kList3, 0x04000000u, room_test::R206File({43, 46})));
  FuzzWriteSeed(folder, "r207", Seed(7 | kList2, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r207_solved", Seed(7 | kList2, 0xC0300000u, room_test::BlocksFile(4, {}, {1, 2})));
  // From index 8 on, the last argument carries the rest of the index. Here 0 + 8 * 1 = 8, which is
  // room 0x208; the seeds with a 2 there start at index 16 and those with a 3 at index 24.
  FuzzWriteSeed(folder, "r208", Seed(0 | kList2, 0, room_test::R208File(), 1));
  FuzzWriteSeed(folder, "r208_lifted", Seed(0 | kList2, 0x0E00F000u, room_test::R208File({1, 27, 50}), 1));
  FuzzWriteSeed(folder, "r209", Seed(1 | kList3, 0, room_test::R209File(), 1));
  FuzzWriteSeed(folder, "r209_courtyard", Seed(1 | kList3, 0x10200000u, room_test::R209File({28, 29}), 1));
  // Back to index 4, so `high` keeps its default of 0. Together with r22a_closed this is what
  // covers the resume path in the seeds.
  FuzzWriteSeed(folder, "r204_dropped", Seed(4 | kResume | kList3, 0x40800000u, room_test::R204File({27, 41})));
  FuzzWriteSeed(folder, "r20a", Seed(2 | kList3, 0, room_test::R20aFile(), 1));
  FuzzWriteSeed(folder, "r20a_absent", Seed(2 | kList3, 0x80000000u, room_test::R20aFile({27, 29}), 1));
  FuzzWriteSeed(folder, "r20b", Seed(3 | kList3, 0, room_test::BlocksFile(29, {}), 1));
  FuzzWriteSeed(folder, "r20c", Seed(4 | kList3, 0, room_test::R20cFile(), 1));
  FuzzWriteSeed(folder, "r20c_down", Seed(4 | kList3, 0x90000000u, room_test::R20cFile({1, 14, 27}), 1));
  FuzzWriteSeed(folder, "r20d", Seed(5 | kList3, 0, room_test::R20dFile(), 1));
  FuzzWriteSeed(folder, "r20d_absent", Seed(5 | kList3, 0xFFFF0000u, room_test::R20dFile({10, 31, 37}), 1));
  FuzzWriteSeed(folder, "r20e", Seed(6 | kList3, 0, room_test::BlocksFile(36, {}), 1));
  FuzzWriteSeed(folder, "r20e_solved", Seed(6 | kList3, 0x18000000u, room_test::BlocksFile(36, {}), 1));
  FuzzWriteSeed(folder, "r20f", Seed(7 | kList3, 0, room_test::R20fFile(), 1));
  FuzzWriteSeed(folder, "r20f_open", Seed(7 | kList3, 0x78000000u, room_test::R20fFile({14, 27}), 1));
  // For room 0x210 bit 3 means coming from 0x222, not from 0x205. The next seed leaves it clear,
  // which makes 0x210 its own previous room, and sets the entrance bit instead.
  FuzzWriteSeed(folder, "r210_from222", Seed(0 | kFrom205, 0, room_test::R210File(), 2));
  FuzzWriteSeed(folder, "r210_arrival", Seed(0 | kEntrance1, 0, room_test::R210File({30, 32}), 2));
  FuzzWriteSeed(folder, "r211", Seed(1 | kList3, 0, room_test::R211File(), 2));
  FuzzWriteSeed(folder, "r211_risen", Seed(1 | kList3, 0xE0000000u, room_test::R211File({1, 29}), 2));
  FuzzWriteSeed(folder, "r216", Seed(2 | kList3, 0, room_test::R216File(), 2));
  FuzzWriteSeed(folder, "r216_won", Seed(2 | kList3, 0x80000000u, room_test::R216File(), 2));
  FuzzWriteSeed(folder, "r217", Seed(3 | kList3, 0, room_test::R217File(), 2));
  FuzzWriteSeed(folder, "r217_set", Seed(3 | kList3, 0x3E800000u, room_test::R217File(), 2));
  FuzzWriteSeed(folder, "r218", Seed(4 | kList3, 0, room_test::R218File(), 2));
  FuzzWriteSeed(folder, "r218_absent", Seed(4 | kList3, 0, room_test::R218File({28, 29}), 2));
  // In this room bit 3 makes 0x219 its own previous room; without it the default 0x203 would stay.
  FuzzWriteSeed(folder, "r219_arrival", Seed(5 | kFrom205 | kEntrance1, 0, room_test::R219File(), 2));
  FuzzWriteSeed(folder, "r219_absent", Seed(5 | kFrom205 | kEntrance1, 0, room_test::R219File({30, 32, 34}), 2));
  FuzzWriteSeed(folder, "r213", Seed(6 | kList3, 0, room_test::R213File(), 2));
  FuzzWriteSeed(folder, "r213_lever", Seed(6 | kList3, 0x40000000u, room_test::R213File(), 2));
  FuzzWriteSeed(folder, "r213_down", Seed(6 | kList3, 0xF1000000u, room_test::R213File({1, 14, 27}), 2));
  FuzzWriteSeed(folder, "r215", Seed(7, 0, room_test::BlocksFile(4, {}), 2));
  FuzzWriteSeed(folder, "r21a", Seed(0 | kList3, 0, room_test::R21aFile(), 3));
  FuzzWriteSeed(folder, "r21a_trapped", Seed(0 | kList3, 0xC0000000u, room_test::R21aFile(), 3));
  FuzzWriteSeed(folder, "r21b", Seed(1 | kList3, 0, room_test::R21bFile(), 3));
  FuzzWriteSeed(folder, "r21b_refused", Seed(1 | kList3, 0x80000000u, room_test::R21bFile({1, 27, 29}), 3));
  // Bit 3 stands for arriving from 0x225 here. The running seed below leaves it clear and so comes
  // from 0x21c.
  FuzzWriteSeed(folder, "r21d_arrival", Seed(2 | kFrom205, 0, room_test::R21dFile(), 3));
  FuzzWriteSeed(folder, "r21d_running", Seed(2 | kList3, 0x80FF0000u, room_test::R21dFile({30}), 3));
  FuzzWriteSeed(folder, "r212", Seed(3 | kList3, 0, room_test::R212File(), 3));
  FuzzWriteSeed(folder, "r212_solved", Seed(3 | kList3, 0xFC000000u, room_test::R212File(), 3));
  FuzzWriteSeed(folder, "r212_refused", Seed(3 | kList3, 0x40000000u, room_test::R212File({1, 14, 27, 29}), 3));
  FuzzWriteSeed(folder, "r214", Seed(4 | kList3, 0, room_test::R214File(), 3));
  FuzzWriteSeed(folder, "r214_entrance1", Seed(4 | kEntrance1 | kList3, 0, room_test::R214File({14, 27}), 3));
  // Rooms 0x222, 0x223 and 0x22b by their table indices.
  constexpr uint8_t kR222 = 29, kR223 = 30, kR22b = 31;
  // Splits a full table index over the two bytes so that callers need not do it: 29 gives 29 & 7 =
  // 5 for byte 0 and 29 / 8 = 3 for byte 5, and the target rebuilds 5 + 8 * 3 = 29. `bits` must
  // stay clear of the low three bits, or it would change the room.
  const auto seed = [&](const char* name, uint8_t index, uint8_t bits, uint32_t flags, const scenario_test::Bytes& file) {
    FuzzWriteSeed(folder, name, Seed(static_cast<uint8_t>((index & 7) | bits), flags, file, static_cast<uint8_t>(index / 8)));
  };
  seed("r222", kR222, kList3, 0, room_test::R222File());
  seed("r222_down", kR222, kList3, 0xE6000000u, room_test::R222File({1, 14, 27}));
  seed("r223", kR223, kList3, 0, room_test::R223File());
  seed("r223_stage2", kR223, kList3, 0x01E00000u, room_test::R223File({27, 28, 29}));
  seed("r22b", kR22b, 0, 0, room_test::BlocksFile(4, {}));
  seed("r22b_played", kR22b, 0, 0x80000000u, room_test::BlocksFile(4, {}));

  // Index 32 splits into 0 and 4, index 33 into 1 and 4. Since 32 & 7 is 0, byte 0 of the first
  // seed holds nothing but the option bit.
  constexpr uint8_t kR226 = 32, kR22a = 33;
  FuzzWriteSeed(folder, "r226_arrival", Seed((kR226 & 7) | kFrom205, 0, room_test::R226File(), kR226 / 8));
  FuzzWriteSeed(folder, "r226_fight", Seed(kR226 & 7, 0x00E00000u, room_test::R226File({27, 92}), kR226 / 8));
  FuzzWriteSeed(folder, "r226_over", Seed(kR226 & 7, 0x01840000u, room_test::R226File({1, 14, 86}), kR226 / 8));
  FuzzWriteSeed(folder, "r22a", Seed(kR22a & 7, 0, room_test::R22aFile(), kR22a / 8));
  FuzzWriteSeed(folder, "r22a_closed", Seed((kR22a & 7) | kResume, 0x80000000u, room_test::R22aFile({27, 31}), kR22a / 8));

  // Index 34 splits into 2 and 4, index 35 into 3 and 4; the shift by 3 is the same division by 8.
  // For 0x225 the arrival bit selects 0x226, and a clear bit selects 0x21D.
  constexpr uint8_t kR224 = 34, kR225 = 35;
  FuzzWriteSeed(folder, "r224", Seed((kR224 & 7) | kList3, 0, room_test::R224File(), kR224 >> 3));
  FuzzWriteSeed(folder, "r224_cleared", Seed((kR224 & 7) | kList3, 0xC0000000u, room_test::R224File({29, 38, 40}), kR224 >> 3));
  FuzzWriteSeed(folder, "r225", Seed((kR225 & 7) | kList3, 0, room_test::R225File(), kR225 >> 3));
  FuzzWriteSeed(folder, "r225_arrival", Seed((kR225 & 7) | kFrom205, 0x10000000u, room_test::R225File({27, 28, 47}), kR225 >> 3));

  // Indices 36 and 37 share the high byte 4. None of the 0x227 seeds sets bit 3, so its arrival
  // from 0x228 is left for mutation to find.
  constexpr uint8_t kR227 = 36, kR228 = kR227 + 1;
  FuzzWriteSeed(folder, "r227", Seed((kR227 & 7) | kList3, 0, room_test::R227File(), kR227 / 8));
  FuzzWriteSeed(folder, "r227_climbing", Seed((kR227 & 7) | kList3, 0xE0000000u, room_test::R227File(), kR227 / 8));
  FuzzWriteSeed(folder, "r227_absent", Seed((kR227 & 7) | kList3, 0x80000000u, room_test::R227File({1, 14, 30, 32}), kR227 / 8));
  FuzzWriteSeed(folder, "r228", Seed((kR228 & 7) | kList3, 0, room_test::R228File(), kR228 / 8));
  FuzzWriteSeed(folder, "r228_fight", Seed((kR228 & 7) | kList3, 0x80000000u, room_test::R228File({14}), kR228 / 8));

  // r22c's index in the table: its choice bits and high byte.
  constexpr uint8_t kR22c = 38;
  // 38 % 8 = 6 and 38 / 8 = 4. In the next seed % binds tighter than |, so the choice byte is 6 |
  // 0x10 = 0x16.
  FuzzWriteSeed(folder, "r22c", Seed(kR22c % 8, 0, room_test::R22cFile(), kR22c / 8));
  FuzzWriteSeed(folder, "r22c_keeper_gone", Seed(kR22c % 8 | kEntrance1, 0x80000000u, room_test::R22cFile({}, {27}),
                                                  kR22c / 8));
  // A course table's words as the file (the reader takes them too, and the range data's reader).
  size_t n = 0;
  // Hands back the words and puts their count, not a byte count, in n; hence the factor of 4
  // below. The words are copied in host byte order, the same order in which the target later
  // copies the file back into int32_t.
  const int32_t* words = R22cCourseWords(1, 1, &n);
  scenario_test::Bytes table(n * 4);
  std::memcpy(table.data(), words, table.size());
  FuzzWriteSeed(folder, "r22c_course", Seed(kR22c % 8, 0, table, kR22c / 8));

  constexpr uint8_t kR220 = 39, kR221 = 40, kR229 = 41;
  // Builds byte 0 alone, so each call has to pass the index shifted right by 3 as well. Index 39
  // splits into 7 and 4, 40 into 0 and 5, 41 into 1 and 5.
  const auto choice = [](uint8_t index, uint8_t bits) { return static_cast<uint8_t>((index & 7) | bits); };
  FuzzWriteSeed(folder, "r220_arrival", Seed(choice(kR220, kFrom205), 0, room_test::R220File(), kR220 >> 3));
  FuzzWriteSeed(folder, "r220_no_car", Seed(choice(kR220, 0), 0, room_test::BlocksFile(1, {}), kR220 >> 3));
  FuzzWriteSeed(folder, "r221", Seed(choice(kR221, kList3), 0, room_test::R221File(), kR221 >> 3));
  FuzzWriteSeed(folder, "r221_counting", Seed(choice(kR221, kList3), 0x04400000u, room_test::R221File(), kR221 >> 3));
  FuzzWriteSeed(folder, "r221_car_back", Seed(choice(kR221, kFrom205), 0x1E600000u, room_test::R221File({28, 30, 32}), kR221 >> 3));
  FuzzWriteSeed(folder, "r229", Seed(choice(kR229, 0), 0, room_test::R229File(), kR229 >> 3));
  FuzzWriteSeed(folder, "r229_seen", Seed(choice(kR229, 0), 0xA0000000u, room_test::R229File(), kR229 >> 3));
}

}  // namespace

// libFuzzer calls this once before the first input. WriteSeeds is handed over as a callback, and
// FuzzSeedsIfAsked decides whether it runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lower bound must come before the fixed-offset reads of data[0] to data[5]. The upper one
  // caps an input at 1 MiB, header included.
  if (size < kHeader || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  // For example, data[0] = 0x86 and data[5] = 4 give 6 + 32 = 38, room 0x22c, while the top bits
  // of 0x86 pick list 3. The modulo keeps any byte pair inside the table.
  const RoomCode& code = kRooms[((choice & 7u) + 8u * data[5]) % kRoomCount];
  // Has to precede the writes below, which place this input's choices on top of the fresh state.
  room_test::FreshRoom(code.room);
  SystemWork& sw = *g_SystemWork;
  // The default pair, which the lines below override by room. A line that tests only the room
  // replaces both outcomes; a line that also tests bit 3 keeps 0x203 when the bit is clear. They
  // must stay after this assignment.
  sw.game.previousRoom = (choice & 0x08) ? 0x205 : 0x203;
  if (code.room == 0x210) sw.game.previousRoom = (choice & 0x08) ? 0x222 : 0x210;  // its join and its arrival
  if (code.room == 0x219 && (choice & 0x08)) sw.game.previousRoom = 0x219;        // its arrival
  if (code.room == 0x21d) sw.game.previousRoom = (choice & 0x08) ? 0x225 : 0x21c;  // the elevator's arrival
  if (code.room == 0x226 && (choice & 0x08)) sw.game.previousRoom = 0x225;        // the lift's arrival
  if (code.room == 0x225) sw.game.previousRoom = (choice & 0x08) ? 0x226 : 0x21D;  // the lift's or the platform's arrival

  if (code.room == 0x227 && (choice & 0x08)) sw.game.previousRoom = 0x228;        // the short lift at the top

  if (code.room == 0x220) sw.game.previousRoom = (choice & 0x08) ? 0x221 : 0x21d;  // the car's arrival
  if (code.room == 0x221) sw.game.previousRoom = (choice & 0x08) ? 0x220 : 0x22b;  // the car's arrival
  sw.game.roomOption = (choice & 0x10) ? 1 : 0;
  // Both outcomes are written, so the resume bit depends on this input alone and not on what the
  // flags held before.
  if (choice & 0x20)
    sw.sysFlags |= SYS_FLAG_RESUME;
  else
    sw.sysFlags &= ~SYS_FLAG_RESUME;
  sw.game.enemySetList = static_cast<int8_t>(1 + (choice >> 6));
  uint32_t flags = 0;
  // memcpy because data + 1 need not be aligned for a uint32_t. The header check above guarantees
  // the four bytes.
  std::memcpy(&flags, data + 1, 4);
  // Set before VisitRoom, so that the room's init and frame functions find the flags in place.
  RoomGetState(code.room)->flags = flags;
  // A separate mutable buffer, since libFuzzer does not let a target change its input. It must
  // outlive the 0x22c block below, where the range work points into it.
  std::vector<uint8_t> file(data + kHeader, data + size);
  room_test::VisitRoom(file, "st2/r20x.dat", code.init, code.frame, 60);
  if (code.room == 0x22c) {  // the range's course-table reader on the same bytes
    // Whole words only: a 10-byte file gives two words and drops the last two bytes. Copying also
    // provides int32_t alignment, and the empty test avoids a memcpy on a null pointer when the
    // file has fewer than four bytes.
    std::vector<int32_t> words(file.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), file.data(), words.size() * 4);
    R22cCourse course;
    R22cCourseRead(words.data(), words.size(), "fuzz table", &course);
    // The same bytes as the range data: the banner's and the results board's slots.
    if (g_r22c && file.size() >= 4) {
      // Borrowed, not owned: these are the bytes of `file`, so the pointer is valid only until
      // this function returns.
      g_r22c->rangeData = file.data();
      g_r22c->rangeSize = static_cast<uint32_t>(file.size());
      R22cShowBanner();
      // Puts the range directly into a late step of its results, so the calls below reach the
      // board without a course having been played.
      g_r22c->state = R22C_RESULTS, g_r22c->resultStep = 3, g_r22c->clock = 61;
      for (int i = 0; i < 3; ++i) R22cResults();
      // The pointer goes before `file` is destroyed; g_r22c is a global and would otherwise carry
      // it into the next input.
      g_r22c->rangeData = nullptr;
      LayoutReset();  // the layouts and textures point into the bytes
      // Releases the textures under tags 6 and 7 while their bytes still exist, which is why this
      // too happens before the return.
      for (int tag : {6, 7}) IdTexRelease(tag);
    }
  }
  return 0;
}
