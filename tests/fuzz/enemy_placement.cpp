// fuzz-link: demo_content
// Fuzz target for the enemy placements: [list byte][room byte][placement table bytes ...]. The bytes
// fill the set table (the rest zero) with the current list and room they give. The room's entries are
// spawned (every module id taken as an object enemy: the spawner runs without the module loader), the
// entries' own bytes place common enemies of the family on a package built by code (variant, start
// kind, flags, hit points, position and angles from the entry), and the pool runs 60 frames.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "demo_files.h"
#include "enemy/enemy_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"

namespace {

void WriteSeeds(const char* folder) {
  std::vector<uint8_t> seed(2 + 4 * EM_SET_ENTRY_SIZE, 0);
  seed[0] = 0, seed[1] = 0x05;
  for (uint32_t n = 0; n < 4; ++n) {
    uint8_t* e = seed.data() + 2 + EM_SET_ENTRY_SIZE * n;
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = static_cast<uint8_t>(n == 3 ? 0x51 : 0x10 + n);
    e[EM_SET_ENTRY_VARIANT] = static_cast<uint8_t>(n * 7);
    e[EM_SET_ENTRY_START_KIND] = static_cast<uint8_t>(n * 21);
    e[EM_SET_ENTRY_HP] = 100;
    e[EM_SET_ENTRY_POSITION] = static_cast<uint8_t>(n * 50);
    e[EM_SET_ENTRY_ROOM] = 0x05, e[EM_SET_ENTRY_ROOM + 1] = 0x01;
  }
  worldfuzz::WriteSeed(folder, "room", seed);
  seed[0] = 19;
  worldfuzz::WriteSeed(folder, "nolist", seed);
  std::vector<uint8_t> demoList = {0, 0x00};  // the demo data's list, in r100
  const std::vector<uint8_t> list = demo::FileBytes("etc/embrek00.esl");
  demoList.insert(demoList.end(), list.begin(), list.end());
  worldfuzz::WriteSeed(folder, "demo", demoList);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2 + EM_SET_ENTRIES * EM_SET_ENTRY_SIZE) return 0;
  SystemWorkGame& g = g_SystemWork->game;
  std::memset(g.enemySet, 0, sizeof g.enemySet);
  std::memset(g.enemyKillBits, 0, sizeof g.enemyKillBits);
  std::memcpy(g.enemySet, data + 2, size - 2);
  g.enemySetList = static_cast<int8_t>(data[0]);
  g.currentRoom = static_cast<uint16_t>(0x100 | data[1]);
  g.playerHp = g.playerHpMax = 1000;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffer is freed
  // The family's entries as common enemies; the spawner sees object ids in their place.
  const uint32_t entries = static_cast<uint32_t>((size - 2) / EM_SET_ENTRY_SIZE);
  std::vector<uint8_t> family;
  for (uint32_t n = 0; n < entries; ++n) {
    uint8_t* e = g.enemySet[n];
    if (EmIsCommonFamily(e[EM_SET_ENTRY_ID]) && e[EM_SET_ENTRY_ID] != 0x18) {
      family.push_back(static_cast<uint8_t>(n));
      e[EM_SET_ENTRY_ID] = 0x51;
    }
  }
  EmSpawnRoomSet();
  for (uint8_t n : family) {
    const uint8_t* e = data + 2 + EM_SET_ENTRY_SIZE * n;
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), e[EM_SET_ENTRY_ID], e[EM_SET_ENTRY_VARIANT]);
    if (!u) break;
    u->startKind = e[EM_SET_ENTRY_START_KIND];
    u->placeFlags = DwrLoadLE32(e + EM_SET_ENTRY_FLAGS);
    u->behaviourKind = e[EM_SET_ENTRY_BEHAVIOUR];
    u->hp = u->hpMax = static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_HP));
    u->setNumber = n;
    u->position = u->prevPosition = Vec4{static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_POSITION)) * 10.0f, 0,
                                         static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_POSITION + 4)) * 10.0f, 1};
    u->rotation.y = static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_ROTATION + 2)) * EM_SET_ANGLE_SCALE;
    u->Move();
  }
  for (int frame = 0; frame < 60; ++frame) EnemyPoolMoveAll();
  return 0;
}
