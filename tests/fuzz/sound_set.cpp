// A sound-set file (".snd") on arbitrary bytes, expanded by the link-file reader into the sound
// system's own callbacks: parameter tables, bank-ready bits, ambience sets, enemy slots, random
// groups and bodies; then requests of every category read the tables the file left.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/link_file.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/work/snd_work.h"

namespace {

void Entry(std::vector<uint8_t>& b, uint32_t i, const LinkEntry& e) {
  LinkEntryStore(b.data() + LINK_HEADER_SIZE + size_t{i} * LINK_ENTRY_SIZE, e);
}

// A table of records with random groups, for a category, an ambience set and an enemy.
std::vector<uint8_t> Seed(int kind) {
  std::vector<uint8_t> file(LINK_DIRECTORY_SIZE + 28 * 8, 0);
  for (int r = 0; r < 8; ++r) {
    uint8_t* p = file.data() + LINK_DIRECTORY_SIZE + 28 * r;
    p[0] = static_cast<uint8_t>(12 + r);
    p[6] = p[18] = 100;
    p[9] = 0xff;
    p[19] = static_cast<uint8_t>(r % 3);
  }
  const uint32_t size = 28 * 8, at = LINK_DIRECTORY_SIZE;
  const uint32_t subtype = kind == 0 ? 6 : kind == 1 ? 3 : 8;
  Entry(file, 0, {LINK_SOUND_RESOURCE, size, 0xfff4, at, subtype, 4, 0, 0});
  if (kind == 2) Entry(file, 1, {LINK_SOUND_RESOURCE, 16, 0xfff2, at, subtype, 4, 0, 0});
  Entry(file, kind == 2 ? 2 : 1, {LINK_SOUND_PART, 64, 1, at, subtype, 4, 0, 0});
  Entry(file, kind == 2 ? 3 : 2, {LINK_END, 0, 0, 0, 0, 0, 0, 0});
  return file;
}

int Ignore(const char*, const char*) { return 5; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    for (int kind = 0; kind < 3; ++kind) {
      const std::vector<uint8_t> seed = Seed(kind);
      FuzzWriteSeed(folder, kind, seed.data(), seed.size());
    }
    std::exit(0);
  }
  SysAssertSetHandler(Ignore);
  static uint8_t* region = static_cast<uint8_t*>(std::aligned_alloc(64, 0x1000000));
  SysHeapInit(region, 0x1000000);
  MemSystemClear();
  MemBootMap();
  WorkRecordsClear();
  TaskInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_SndWork = SndWork{};
  for (uint8_t& id : g_SndWork.room.enemyIds) id = 0xff;
  g_SndWork.ambienceSets[0] = g_SndWork.ambienceSets[1] = 0xff;
  std::memset(static_cast<void*>(&g_SndTables), 0, sizeof g_SndTables);
  SndLinkTablesGet() = SndLinkTables{};
  std::vector<uint8_t> file(data, data + size);
  LinkResult result{};
  std::string error;
  LinkFileExpand(file.data(), static_cast<uint32_t>(file.size()), LinkPlacement{nullptr, 0, false, 0},
                 LinkSoundDefault(), result, &error);
  for (int c = 0; c < SND_CATEGORIES; ++c) {
    if (g_SndTables.paramSizes[c] > SND_PARAM_TABLE_SIZE) std::abort();
    SndRandomGroupsBuild(c);
    for (uint32_t i = 0; i < SndParamCount(c) + 2; ++i) {
      // Indices past the table come back as they went in; a variation the table picked is one of its records.
      int index = static_cast<int>(i);
      if (SndRandomVariation(c, &index) && index != static_cast<int>(i) &&
          (index < 0 || static_cast<uint32_t>(index) >= SndParamCount(c)))
        std::abort();
      SndSeRequest(c, static_cast<int>(i), nullptr, 0, 0, nullptr);
    }
  }
  SndRequestQueueClear();
  SndLoaderReset();
  return 0;
}
