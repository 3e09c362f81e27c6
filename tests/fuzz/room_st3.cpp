// Fuzz target for stage 3's built rooms on a mutated room data file. The first byte chooses: whether
// the player comes from the next room (bit 0), the costume setting (bits 1 and 2, mod 3) and the room
// (bits 3 to 7, with byte 5 as bits 8 to 15, mod the rooms' count); bytes 1 to 4 the room's flags. The
// rest is the room's data file (its blocks taken by index, each checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks it
// started.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "dwr/files/dwr_stream.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room/room_visit.h"
#include "room/st3/r30d_files.h"
#include "room/st3/r30f_files.h"
#include "room/st3/r30x_files.h"
#include "room/st3/st3j_files.h"
#include "room/st3/r332_files.h"
#include "room/st3/st3o_files.h"
#include "room/st3/st3h_files.h"
#include "room/st3/st3g_files.h"
#include "room/st3/st3i_files.h"
#include "room/st3/st3k_files.h"
#include "room/st3/st3l_files.h"
#include "room/st3/st3m_files.h"
#include "room/st3/st3n_files.h"
#include "room/st3/st3mid_files.h"

namespace {

// Same length as the six bytes Seed writes ahead of the file, but the room index is split at bit
// 5: its low five bits sit in bits 3 to 7 of byte 0, the rest in byte 5, with the flags between
// them. Seed and LLVMFuzzerTestOneInput must agree on this. A six-byte input passes and yields an
// empty room file.
constexpr size_t kHeader = 6;

// The room number is used for more than lookup: it selects the room state, the default previous
// room (number plus one) and the special set-ups in the target.
struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
// Seeds refer to rooms by position, so the order is fixed by the indices in WriteSeeds and not by
// room number: 0x30c is index 10 and 0x30b is 11, 0x30e is 12 and 0x30d is 13, and 0x31b comes at
// 30 after 0x330. Append new rooms; an insertion would make every later index select the wrong
// room.
constexpr RoomCode kRooms[] = {{0x300, R300Init, R300Frame}, {0x301, R301Init, R301Frame},
                               {0x303, R303Init, R303Frame},
                               {0x304, R304Init, R304Frame},
                               {0x305, R305Init, R305Frame},
                               {0x306, R306Init, R306Frame},
                               {0x307, R307Init, R307Frame},
                               {0x308, R308Init, R308Frame},
                               {0x309, R309Init, R309Frame},
                               {0x30a, R30aInit, R30aFrame},
                               {0x30c, R30cInit, R30cFrame},
                               {0x30b, R30bInit, R30bFrame},
                               {0x30e, R30eInit, R30eFrame},
                               {0x30d, R30dInit, R30dFrame},
                               {0x30f, R30fInit, R30fFrame},
                               {0x310, R310Init, R310Frame},
                               {0x311, R311Init, R311Frame},
                               {0x312, R312Init, R312Frame},
                               {0x315, R315Init, R315Frame},
                               {0x316, R316Init, R316Frame},
                               {0x317, R317Init, R317Frame},
                               {0x318, R318Init, R318Frame},
                               {0x31a, R31aInit, R31aFrame},
                               {0x31d, R31dInit, R31dFrame},
                               {0x321, R321Init, R321Frame},
                               {0x325, R325Init, R325Frame},
                               {0x326, R326Init, R326Frame},
                               {0x328, R328Init, R328Frame},
                               {0x329, R329Init, R329Frame},
                               {0x330, R330Init, R330Frame},
                               {0x31b, R31bInit, R31bFrame},
                               {0x31c, R31cInit, R31cFrame},
                               {0x320, R320Init, R320Frame},
                               {0x334, R334Init, R334Frame},
                               {0x327, R327Init, R327Frame},
                               {0x331, R331Init, R331Frame},
                               {0x332, R332Init, R332Frame},
                               {0x333, R333Init, R333Frame}};
// 38 rooms at present. The index in an input has 13 bits, up to 8191, so the target wraps it with
// this count; index 38 currently means room 0x300 again.
constexpr size_t kRoomCount = sizeof kRooms / sizeof kRooms[0];

// `choice` is the room's table index shifted left by 3 with the option bits below it.
scenario_test::Bytes Seed(unsigned choice, uint32_t flags, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{static_cast<uint8_t>(choice)};
  // Low byte first, matching the direct copy into a uint32_t that the target does on a
  // little-endian host.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  // The index bits that did not fit into byte 0. They go after the flags, at offset 5, so this
  // push must stay between the flags and the file.
  b.push_back(static_cast<uint8_t>(choice >> 8));
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  // The option bits below the index. Bit 0 generally means coming from the room numbered one
  // higher, whatever the room, but some rooms give it another meaning in the target. 0x02 is
  // costume setting 1; the seeds hold no setting 2.
  constexpr uint8_t kFrom301 = 0x01, kCostume1 = 0x02;
  FuzzWriteSeed(folder, "r300", Seed(0, 0, room_test::R300File()));
  // The shift binds tighter than |, so the flags are 0xC3000000 | 0x00400000 = 0xC3400000. Index 0
  // leaves only bit 0 in the choice, and the previous room becomes 0x301.
  FuzzWriteSeed(folder, "r300_beam", Seed(kFrom301, 0x00C3u << 24 | 0x00400000u, room_test::R300File()));
  FuzzWriteSeed(folder, "r300_solved", Seed(kCostume1, 0xC7000000u, room_test::R300File({29, 38})));
  // The kRoom constants hold the index already shifted, so they go to Seed as they are. Most of
  // the kR constants further down hold the plain index and are shifted in the call; mixing the two
  // forms would pick another room.
  constexpr uint8_t kRoom301 = 1 << 3;
  FuzzWriteSeed(folder, "r301", Seed(kRoom301, 0, room_test::BlocksFile(34, {})));
  FuzzWriteSeed(folder, "r301_done", Seed(kRoom301, 0xDFC00000u, room_test::BlocksFile(34, {}, {29})));
  constexpr uint8_t kRoom303 = 2 << 3;
  FuzzWriteSeed(folder, "r303", Seed(kRoom303, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r303_done", Seed(kRoom303, 0xBC000000u, room_test::BlocksFile(4, {})));
  constexpr uint8_t kRoom304 = 3 << 3;
  // Bit 0 gives 0x305 as the previous room here, as it would by the plus-one rule.
  FuzzWriteSeed(folder, "r304_from305", Seed(kRoom304 | kFrom301, 0, room_test::BlocksFile(4, {})));
  constexpr uint8_t kRoom305 = 4 << 3;
  FuzzWriteSeed(folder, "r305", Seed(kRoom305, 0, room_test::R305File()));
  FuzzWriteSeed(folder, "r305_over", Seed(kRoom305, 0xC0000000u, room_test::R305File({1, 14})));
  constexpr uint8_t kRoom306 = 5 << 3;
  FuzzWriteSeed(folder, "r306", Seed(kRoom306, 0, room_test::BlocksFile(4, {})));
  constexpr uint8_t kRoom307 = 6 << 3;
  FuzzWriteSeed(folder, "r307", Seed(kRoom307, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r307_released", Seed(kRoom307, 0xC0000000u, room_test::BlocksFile(4, {})));
  constexpr uint8_t kRoom308 = 7 << 3;
  FuzzWriteSeed(folder, "r308", Seed(kRoom308, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r308_done", Seed(kRoom308, 0xF0000000u, room_test::BlocksFile(4, {})));
  constexpr uint8_t kRoom309 = 8 << 3;
  FuzzWriteSeed(folder, "r309", Seed(kRoom309, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r309_arrived", Seed(kRoom309, 0xD8000000u, room_test::BlocksFile(4, {})));
  // From here the plain index is stored, and each use shifts it by 3.
  constexpr uint8_t kR30a = 9;
  FuzzWriteSeed(folder, "r30a", Seed(kR30a << 3, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r30a_scene_seen", Seed(kR30a << 3, 0x40000000u, room_test::BlocksFile(4, {})));
  // Follows the table, where 0x30c comes directly before 0x30b: 10 here and 11 for kR30b below.
  constexpr uint8_t kR30c = kR30a + 1;
  FuzzWriteSeed(folder, "r30c", Seed(kR30c << 3, 0, room_test::R30cFile()));
  FuzzWriteSeed(folder, "r30c_freed", Seed(kR30c << 3, 0x80000000u, room_test::R30cFile()));
  FuzzWriteSeed(folder, "r30c_scene_seen", Seed(kR30c << 3, 0x90000000u, room_test::R30cFile({30})));
  constexpr uint8_t kR30b = kR30c + 1;
  FuzzWriteSeed(folder, "r30b", Seed(kR30b << 3, 0, room_test::R30bFile()));
  FuzzWriteSeed(folder, "r30b_shutter_down", Seed(kR30b << 3, 0x06000000u, room_test::R30bFile({36})));

  // Already shifted, 12 << 3 = 96, unlike its neighbours, so the calls add no shift. With bit 0
  // set, the second seed also makes the target set progress flag 77.
  constexpr uint8_t kR30e = 12 << 3;
  FuzzWriteSeed(folder, "r30e", Seed(kR30e, 0, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r30e_second_set", Seed(kR30e | kFrom301, 0, room_test::BlocksFile(4, {})));
  constexpr uint8_t kR30d = 13;
  FuzzWriteSeed(folder, "r30d", Seed(kR30d << 3, 0, room_test::R30dFile()));
  // 13 << 3 | 1 = 105. Bit 0 selects 0x30f as the previous room, where the plus-one rule would
  // give 0x30e.
  FuzzWriteSeed(folder, "r30d_from30f_gate_raised", Seed(kR30d << 3 | kFrom301, 0x18000000u, room_test::R30dFile({37})));
  constexpr uint8_t kR31a = 22, kR31d = 23, kR321 = 24, kR325 = 25;
  FuzzWriteSeed(folder, "r31a", Seed(kR31a << 3, 0, room_test::St3jPlainFile()));
  // Another exception to the plus-one rule: bit 0 means 0x318 here, and for room 0x318 it means
  // 0x31a.
  FuzzWriteSeed(folder, "r31a_from318", Seed(kR31a << 3 | kFrom301, 0, room_test::St3jPlainFile()));
  FuzzWriteSeed(folder, "r31d", Seed(kR31d << 3, 0, room_test::St3jPlainFile()));
  FuzzWriteSeed(folder, "r31d_opened", Seed(kR31d << 3, 0x80000000u, room_test::St3jPlainFile()));
  FuzzWriteSeed(folder, "r321", Seed(kR321 << 3, 0, room_test::R321File()));
  FuzzWriteSeed(folder, "r321_played", Seed(kR321 << 3, 0x80000000u, room_test::R321File({29})));
  FuzzWriteSeed(folder, "r325", Seed(kR325 << 3, 0, room_test::St3jPlainFile()));
  constexpr uint8_t kR326 = 26;
  FuzzWriteSeed(folder, "r326", Seed(kR326 << 3, 0, room_test::R326File()));
  FuzzWriteSeed(folder, "r326_mechanisms_worked", Seed(kR326 << 3, 0xE0000000u, room_test::R326File({31})));
  FuzzWriteSeed(folder, "r326_target_hit", Seed(kR326 << 3, 0xF0000000u, room_test::R326File({29})));
  constexpr uint8_t kR312 = 17;
  FuzzWriteSeed(folder, "r312", Seed(kR312 << 3, 0, room_test::R312File()));
  FuzzWriteSeed(folder, "r312_door_open", Seed(kR312 << 3, 0x20000000u, room_test::R312File()));
  constexpr uint8_t kR315 = 18;
  FuzzWriteSeed(folder, "r315", Seed(kR315 << 3, 0, room_test::R315File()));
  FuzzWriteSeed(folder, "r315_done", Seed(kR315 << 3, 0xF0000000u, room_test::R315File({27})));
  constexpr uint8_t kR316 = 19;
  FuzzWriteSeed(folder, "r316", Seed(kR316 << 3, 0, room_test::R316File()));
  FuzzWriteSeed(folder, "r316_fight", Seed(kR316 << 3, 0x80000000u, room_test::R316File()));
  FuzzWriteSeed(folder, "r316_left", Seed(kR316 << 3, 0xF0000000u, room_test::R316File()));
  constexpr uint8_t kR310 = 15;
  FuzzWriteSeed(folder, "r310", Seed(kR310 << 3, 0, room_test::R310File()));
  FuzzWriteSeed(folder, "r310_carriers_done", Seed(kR310 << 3, 0xE0000000u, room_test::R310File()));
  constexpr uint8_t kR311 = 16;
  FuzzWriteSeed(folder, "r311", Seed(kR311 << 3, 0, room_test::R311File()));
  FuzzWriteSeed(folder, "r311_job_done", Seed(kR311 << 3, 0xC0000000u, room_test::R311File({31})));
  constexpr uint8_t kR317 = 20;
  FuzzWriteSeed(folder, "r317", Seed(kR317 << 3, 0, room_test::R317File()));
  FuzzWriteSeed(folder, "r317_retry_lift_up", Seed(kR317 << 3, 0x30000000u, room_test::R317File()));
  constexpr uint8_t kR318 = 21;
  FuzzWriteSeed(folder, "r318", Seed(kR318 << 3, 0, room_test::R318File()));
  FuzzWriteSeed(folder, "r318_from31a_done", Seed(kR318 << 3 | kFrom301, 0xc0000000u, room_test::R318File({29})));
  // The largest of these, 29 << 3 = 232, still fits into byte 0, so byte 5 is 0 for all three
  // rooms.
  constexpr uint8_t kR328 = 27, kR329 = 28, kR330 = 29;
  FuzzWriteSeed(folder, "r328", Seed(kR328 << 3, 0, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r329", Seed(kR329 << 3, 0, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r329_return", Seed(kR329 << 3, 0x80000000u, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r330", Seed(kR330 << 3, 0, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r330_return", Seed(kR330 << 3, 0x80000000u, room_test::St3kFile()));
  constexpr uint8_t kR30f = 14;
  FuzzWriteSeed(folder, "r30f", Seed(kR30f << 3, 0, room_test::R30fFile()));
  FuzzWriteSeed(folder, "r30f_station_lever", Seed(kR30f << 3, 0xc0000000u, room_test::R30fFile({42})));
  // First use of an index above 31. The shifted value 264 spills into byte 5, which is what the
  // wider parameter of Seed is for.
  constexpr unsigned kR334 = 33;
  FuzzWriteSeed(folder, "r334", Seed(kR334 << 3, 0, room_test::R334File()));
  FuzzWriteSeed(folder, "r334_no_walls", Seed(kR334 << 3, 0, room_test::R334File({38})));
  constexpr unsigned kR31b = 30;
  FuzzWriteSeed(folder, "r31b_first", Seed(kR31b << 3, 0, room_test::R31bFile()));
  FuzzWriteSeed(folder, "r31b_visited", Seed(kR31b << 3, 0x00080000u, room_test::R31bFile()));
  FuzzWriteSeed(folder, "r31b_done", Seed(kR31b << 3, 0x249C0000u, room_test::R31bFile({14, 35})));
  // The last index that fits into byte 0: 31 << 3 = 248. The next one, kR320, becomes 256 and is
  // stored as byte 0 = 0 and byte 5 = 1.
  constexpr unsigned kR31c = 31;
  FuzzWriteSeed(folder, "r31c", Seed(kR31c << 3, 0, room_test::R31cFile()));
  FuzzWriteSeed(folder, "r31c_lift_back_route", Seed(kR31c << 3, 0x80004080u, room_test::R31cFile()));
  FuzzWriteSeed(folder, "r31c_no_walls", Seed(kR31c << 3, 0x00003100u, room_test::R31cFile({1, 14, 32})));
  constexpr unsigned kR320 = 32;
  FuzzWriteSeed(folder, "r320", Seed(kR320 << 3, 0, room_test::R320File()));
  FuzzWriteSeed(folder, "r320_blasts_done", Seed(kR320 << 3, 0xFF062000u, room_test::R320File({30})));
  FuzzWriteSeed(folder, "r320_final", Seed(kR320 << 3, 0x80FE0000u, room_test::R320File({1})));
  constexpr unsigned kR327 = 34;
  FuzzWriteSeed(folder, "r327", Seed(kR327 << 3, 0, room_test::R327File()));
  FuzzWriteSeed(folder, "r327_lock_on", Seed(kR327 << 3, 0x000C0000u, room_test::R327File()));
  FuzzWriteSeed(folder, "r327_gates_open", Seed(kR327 << 3, 0xC0140000u, room_test::R327File()));
  FuzzWriteSeed(folder, "r31c_items_fitted", Seed(kR31c << 3, 0xBC000000u, room_test::R31cFile()));
  FuzzWriteSeed(folder, "r31c_quick_time_armed", Seed(kR31c << 3, 0xA0000000u, room_test::R31cFile({28})));
  FuzzWriteSeed(folder, "r31c_after_quick_time", Seed(kR31c << 3, 0xE0004090u, room_test::R31cFile()));
  constexpr unsigned kR331 = 35;
  FuzzWriteSeed(folder, "r331", Seed(kR331 << 3, 0, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r331_first_played", Seed(kR331 << 3, 0x80000000u, room_test::St3kFile()));
  constexpr unsigned kR332 = 36;  // bit 0: the room cleared (progress flag 54)
  FuzzWriteSeed(folder, "r332", Seed(kR332 << 3, 0, room_test::R332File()));
  // 36 << 3 | 1 = 289, stored as 0x21 and 1. Bit 0 sets progress flag 54 in this room, and the
  // plus-one rule still applies as well, so the previous room becomes 0x333.
  FuzzWriteSeed(folder, "r332_cleared", Seed(kR332 << 3 | kFrom301, 0x80000000u, room_test::R332File()));
  FuzzWriteSeed(folder, "r332_devices_used_no_walls", Seed(kR332 << 3, 0x83000000u, room_test::R332File({14, 35, 59})));
  constexpr unsigned kR333 = 37;
  FuzzWriteSeed(folder, "r333", Seed(kR333 << 3, 0, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r333_switched", Seed(kR333 << 3, 0xF0000000u, room_test::St3kFile()));
  FuzzWriteSeed(folder, "r333_arrived_checkpoint", Seed(kR333 << 3, 0xA0000000u, room_test::St3kFile()));
  // 37 << 3 | 1 = 297, stored as 0x29 and 1. No exception exists for this room, so bit 0 gives
  // 0x333 + 1 = 0x334.
  FuzzWriteSeed(folder, "r333_from334", Seed(kR333 << 3 | kFrom301, 0x80000000u, room_test::St3kFile()));
}

}  // namespace

// Called by libFuzzer once, ahead of the first input; whether the seeds are written is decided
// inside FuzzSeedsIfAsked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Guards the reads at offsets 0 to 5 that follow, and limits the whole input to 1 MiB.
  if (size < kHeader || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  // Byte 5 supplies the bits from 5 up, byte 0 the five below. With data[0] = 0x21 and data[5] = 1
  // this is 32 | 4 = 36, room 0x332 with bit 0 set.
  const unsigned pick = (static_cast<unsigned>(data[5]) << 5) | (choice >> 3u);
  const RoomCode& code = kRooms[pick % kRoomCount];
  // Comes before the writes below, so that this input's settings are laid over the fresh state.
  room_test::FreshRoom(code.room);
  SystemWork& sw = *g_SystemWork;
  // From the room after it (0x301 for room 0x300, 0x305 for room 0x304) or from another.
  sw.game.previousRoom = (choice & 0x01) ? static_cast<uint16_t>(code.room == 0x304 ? 0x305 : code.room + 1) : 0x303;
  // Constant for all rooms here; the input has no bits for the list.
  sw.game.enemySetList = 6;
  // Two bits can hold 0 to 3 while the result must be 0 to 2, so 3 wraps to 0.
  sw.game.costumeChoice = static_cast<uint8_t>(((choice >> 1) & 3u) % 3u);
  uint32_t flags = 0;
  // Copied because data + 1 may not be aligned for a uint32_t.
  std::memcpy(&flags, data + 1, 4);
  // Has to be in place before VisitRoom gets the init function, so that the set-up sees these
  // flags.
  RoomGetState(code.room)->flags = flags;
  // This and the next two lines replace the plus-one result set above, so they must come after it.
  // With bit 0 clear they do nothing and 0x303 stays.
  if (code.room == 0x30d && (choice & 0x01)) sw.game.previousRoom = 0x30f;  // entries 94 and 92 turned
  if (code.room == 0x31a && (choice & 0x01)) sw.game.previousRoom = 0x318;  // the lift's arrival
  if (code.room == 0x318 && (choice & 0x01)) sw.game.previousRoom = 0x31a;  // the lift's arrival
  if (code.room == 0x332) {  // bit 0: the room cleared; both actors' entries placed for the fight
    // Written either way, so that the flag follows this input and not an earlier state.
    if (choice & 0x01) GameProgressFlagSet(54);
    else GameProgressFlagClear(54);
    for (int entry : {168, 169}) {
      // Points into the enemy set of the system work, so the stores below change the live entries.
      // They have to be made before VisitRoom.
      uint8_t* e = sw.game.enemySet[entry];
      e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
      e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
      // An entry is raw bytes, so 16-bit fields are stored bytewise in little-endian order: 0x332
      // becomes 32 03 and the 100 below becomes 64 00.
      DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x332);
      DwrStoreLE16(e + EM_SET_ENTRY_HP, 100);
    }
  }
  if (code.room == 0x30e) {  // bit 0: item 131 taken, the second set of enemies
    // Set or cleared explicitly, as for flag 54. Bit 0 has also made 0x30f the previous room here,
    // so the second set of enemies is tried together with that arrival.
    if (choice & 0x01) GameProgressFlagSet(77);
    else GameProgressFlagClear(77);
  }
  // Gives the room code a buffer it may change, which libFuzzer's input is not, sized to exactly
  // the bytes after the header. It lives until the function returns and so covers the whole visit.
  std::vector<uint8_t> file(data + kHeader, data + size);
  // Last, because the flags, the previous room, the progress flags and the enemy entries must all
  // be set before the room starts. The file name is the same for each room; the bytes come from
  // `file`.
  room_test::VisitRoom(file, "st3/r30x.dat", code.init, code.frame, 60);
  return 0;
}
