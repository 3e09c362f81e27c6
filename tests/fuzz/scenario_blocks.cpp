// Fuzz target for the scenario engine's readers of outside data: the first byte picks the reader,
// the rest is the file or block. Each must take it or refuse it, never read outside it; what is taken
// is then queried throughout.
//   0  tagged room file: every tag and instance, every byte of each block found
//   1  DataPack: every slot, every byte from it to the package's end
//   2  ".esl" placement list into the table
//   3  "RTP" route block: point, path, nearest and side-point queries
//   4  start-point table: every stage and entry
//   5  "CNS" pool-size block: every value, each within its most
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/game/debug/start_point.h"
#include "prog/game/states/game.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/stage/stage.h"

namespace {

volatile uint8_t g_sink;

void Touch(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) g_sink = static_cast<uint8_t>(g_sink + p[i]);
}

void Within(const uint8_t* p, uint32_t n, const uint8_t* base, uint32_t size) {
  if (p < base || p + n > base + size) std::abort();
  Touch(p, n);
}

void Tagged(uint8_t* data, uint32_t size) {
  static const char* const kTags[] = {"RTP", "MDT", "OSD", "EMI", "CNS", "SMD", "SMX", "LIT", "SAT",
                                      "EAT", "AEV", "ITA", "SHD", "EFF", "EAR", "SAR", "ITM", "ETM",
                                      "ETS", "FSE", "ESE", "CAM", "EVS", "STB", "DSE"};
  if (TagBlockFileRegister(data, size, "fuzz")) {
    for (const char* tag : kTags)
      for (int n = 0; n < 4; ++n) {
        uint32_t length = 0;
        if (const uint8_t* block = GetDataExt(data, tag, n, &length)) Within(block, length, data, size);
      }
    char tag[4] = {0, 0, 0, 0};
    if (size >= 28) std::memcpy(tag, data + 24, 3);
    uint32_t length = 0;
    if (const uint8_t* block = GetDataExt(data, tag, 0, &length)) Within(block, length, data, size);
  }
  TagBlockFilesClear();
}

void Pack(const uint8_t* data, uint32_t size) {
  for (uint32_t slot = 0; slot < 64; ++slot) {
    uint32_t length = 0;
    if (const uint8_t* p = DataPackSlotSized(data, size, slot, &length)) Within(p, length, data, size);
  }
}

void Esl(const uint8_t* data, uint32_t size) {
  EnemySetListAccept(data, size, g_SystemWork->game.enemySet, "fuzz.esl");
}

void Route(const uint8_t* data, uint32_t size) {
  if (!RouteLoad(data, size, "fuzz")) return;
  const int n = RouteCount();
  for (int i = 0; i < n && i < 16; ++i) {
    Vec4 p;
    RoutePointGet(i, &p);
    for (int j = 0; j < n && j < 16; ++j) {
      RoutePathLength(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
      RouteSidePoint(static_cast<uint32_t>(i), static_cast<uint32_t>(j), j & 1);
    }
    if (p.x == p.x && p.z == p.z) RouteNearestPointOf(&p);
  }
  const Vec4 a{0, 0, 0, 1}, b{1000, 0, 1000, 1};
  RouteDistance(&a, &b);
  RouteAgent agent{a, 0, 1, nullptr};
  RouteUnitState state{};
  agent.state = &state;
  Vec4 out;
  RouteNextPoint(agent, &b, &out, ROUTE_QUERY_NETWORK, nullptr);
  RouteLoad(nullptr, 0, nullptr);
}

void StartPoints(const uint8_t* data, uint32_t size) {
  StartPointTableSet(data, size);
  for (uint32_t s = 0; s < StartPointStageCount(); ++s)
    for (uint32_t n = 0; n < StartPointEntryCount(s) && n < 64; ++n) {
      StartPointEntry e{};
      if (!StartPointEntryGet(s, n, &e)) std::abort();
      Touch(reinterpret_cast<const uint8_t*>(e.name), static_cast<uint32_t>(std::strlen(e.name)));
      Touch(reinterpret_cast<const uint8_t*>(e.screenName), static_cast<uint32_t>(std::strlen(e.screenName)));
    }
  StartPointTableSet(nullptr, 0);
}

void PoolSizes(const uint8_t* data, uint32_t size) {
  RoomLimitsSet(data, size);
  for (uint32_t i = 0; i < ROOM_LIMITS + 4; ++i) {
    const uint32_t value = RoomLimitGet(i);
    if (value > (i == ROOM_LIMIT_WORK_SIZE ? 16u << 20 : 0xFFFFu)) std::abort();
    RoomLimitGet(i, false);
  }
  RoomLimitsSet(nullptr, 0);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { DwrStoreLE32(b.data() + at, v); }

void WriteSeeds(const char* folder) {
  // A room file of three blocks, two of them "LIT".
  std::vector<uint8_t> room(1 + 16 + 24 + 12, 0);
  room[0] = 0;
  Put32(room, 1, 3);
  Put32(room, 1 + 16, 40), Put32(room, 1 + 20, 44), Put32(room, 1 + 24, 48);
  std::memcpy(&room[1 + 28], "LIT", 3), std::memcpy(&room[1 + 32], "SAT", 3), std::memcpy(&room[1 + 36], "LIT", 3);
  FuzzWriteSeed(folder, "room", room);

  std::vector<uint8_t> pack(1 + 4 + 12 + 8, 0);
  pack[0] = 1;
  Put32(pack, 1, 3), Put32(pack, 5, 16), Put32(pack, 13, 20);
  FuzzWriteSeed(folder, "pack", pack);

  std::vector<uint8_t> esl(1 + ENEMY_SET_LIST_SIZE, 0);
  esl[0] = 2;
  esl[2] = 0x21;
  FuzzWriteSeed(folder, "esl", esl);

  // Three points in a row, each the neighbour of the next.
  const uint32_t n = 3, points = 0x18, neighbours = points + 32 * n, hops = neighbours + 4 * 4;
  std::vector<uint8_t> rtp(1 + hops + n * n, 0);
  rtp[0] = 3;
  uint8_t* r = rtp.data() + 1;
  std::memcpy(r, "RTP", 3);
  DwrStoreLE16(r + 6, n);
  DwrStoreLE32(r + 0x0C, points), DwrStoreLE32(r + 0x10, neighbours), DwrStoreLE32(r + 0x14, hops);
  const float xs[3] = {0, 500, 1000};
  const uint16_t first[3] = {0, 1, 3}, count[3] = {1, 2, 1}, list[4] = {1, 0, 2, 1};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &xs[i], 4);
    DwrStoreLE32(r + points + 32 * i, bits);
    DwrStoreLE16(r + points + 32 * i + 16, first[i]);
    DwrStoreLE16(r + points + 32 * i + 18, count[i]);
  }
  for (uint32_t k = 0; k < 4; ++k) DwrStoreLE16(r + neighbours + 4 * k, list[k]);
  const uint8_t table[9] = {0, 1, 1, 0, 1, 2, 1, 1, 2};
  std::memcpy(r + hops, table, 9);
  FuzzWriteSeed(folder, "rtp", rtp);

  std::vector<uint8_t> points4(1 + 8 + 4 + 32 + 5, 0);
  points4[0] = 4;
  Put32(points4, 1, 1), Put32(points4, 5, 8), Put32(points4, 9, 1);
  Put32(points4, 13 + 0x14, 44);
  std::memcpy(&points4[1 + 44], "hall", 4);
  FuzzWriteSeed(folder, "start_points", points4);

  // Twelve values, the first and the work size given.
  std::vector<uint8_t> cns(1 + 4 + 4 + 48, 0);
  cns[0] = 5;
  Put32(cns, 1, 12), Put32(cns, 5, 0x101), Put32(cns, 9, 90), Put32(cns, 9 + 32, 0x20000);
  FuzzWriteSeed(folder, "cns", cns);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  uint8_t* p = in.data();
  const uint32_t n = in.size();
  switch (in.selector % 6) {
    case 0: Tagged(p, n); break;
    case 1: Pack(p, n); break;
    case 2: Esl(p, n); break;
    case 3: Route(p, n); break;
    case 4: StartPoints(p, n); break;
    case 5: PoolSizes(p, n); break;
  }
  return 0;
}
