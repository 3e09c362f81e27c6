// The sound system's room blocks on arbitrary bytes: the room sound table ("bgm/bgmtbl.dat"), the
// distance curves ("STB") and the door sounds ("DSE"). The first byte chooses the reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/request/snd_geometry.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_work.h"

namespace {

// Holds the input without its first byte. RoomBlock hands out a pointer into it, so it must not be
// resized while a reader runs.
std::vector<uint8_t> g_block;
std::vector<uint8_t> g_record(216);

// Every block is the input; every room record the one record.
class InputRoom final : public SndRoomLeast {
 public:
  // The name is ignored, since the chosen reader decides how the bytes are taken. A one-byte input
  // gives length 0, possibly with a non-null pointer, so the length is what counts.
  const uint8_t* RoomBlock(const char*, uint32_t* length) override {
    *length = static_cast<uint32_t>(g_block.size());
    return g_block.data();
  }
  uint8_t* RoomFindState(uint16_t) override { return g_record.data(); }
};

void Write(const char* folder, int n, const std::vector<uint8_t>& bytes) {
  FuzzWriteSeed(folder, n, bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    // A table of one room with one entry.
    std::vector<uint8_t> table = {0, 16, 0, 0, 0, 8, 0, 0, 0, 0x01, 0xff, 0xff, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    // The leading 0 is the choice byte; the 52 bytes added are one entry, the same stride the
    // bounds check below uses.
    table.resize(table.size() + 52, 0x80);
    Write(folder, 0, table);
    // One choice byte and a 600-byte block, hence the 1 + in each index: offsets count from the
    // block's start.
    std::vector<uint8_t> stb(1 + 600, 0);
    stb[0] = 1;
    stb[1 + 64] = 0x40, stb[1 + 65] = 0x02;   // profile 0 at 576
    stb[1 + 192] = 0x48, stb[1 + 193] = 0x02;  // curve 0 at 584
    stb[1 + 584] = 1;
    Write(folder, 1, stb);
    std::vector<uint8_t> dse = {2, 2, 0, 0, 0, 1, 1, 0, 2, 0, 0xff, 0xff, 3, 0, 4, 0};
    Write(folder, 2, dse);
    std::exit(0);
  }
  // Static, so the bound object outlives this call and serves every later input.
  static InputRoom room;
  SndRoomPortBind(&room);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_block.assign(data + 1, data + size);
  switch (data[0] % 3) {
    case 0: {
      BgmTableSet(g_block.data(), static_cast<uint32_t>(g_block.size()));
      for (uint16_t room : BgmTableRooms()) {
        uint32_t count = 0;
        if (const uint8_t* e = BgmTableRoomEntries(room, &count)) {
          // The entries must lie wholly inside the stored table. The count is widened first
          // because 82595525 * 52 would wrap to 4 in 32 bits and pass.
          if (e < BgmTableData().data() || e + uint64_t{count} * 52 > BgmTableData().data() + BgmTableData().size())
            std::abort();
        }
        BgmSetRoomSoundSet(room, 0);
      }
      SndLoadRoomDefaults();
      break;
    }
    case 1:
      if (SndStbBind(g_block.data(), static_cast<uint32_t>(g_block.size()))) {
        // The seed fills in curve 0 alone, so the other 31 indices test entries left at zero or
        // mutated.
        for (int c = 0; c < 32; ++c) {
          SndDistanceVolume(100, c, 500.0f);
          SndDistancePitch(c, 500.0f);
        }
        SndStbProfile(0);
      }
      break;
    default:
      // No block is passed in this branch; the rooms and the door variant (0 to 6, from the size)
      // are set before the two calls.
      g_SystemWork->nextRoom = 0x201;
      g_SystemWork->game.previousRoom = 0x003;
      g_SystemWork->doorVariant = static_cast<uint8_t>(size % 7);
      SndRoomDoorSound(0);
      SndRoomDoorSound(1);
      break;
  }
  return 0;
}
