/*
 * Tracks which sound banks are in place and stages the arrival of their data. SndPartDestination
 * gives a parameter table its place; SndBankReady then builds the category's random groups from it
 * and sets the ready bit that the slot lookups and SndRandomVariation test. SndBankBodyLoaded
 * passes a data body to BodyHandle, directly or through a loader task, and there the category's
 * sounds are stopped and the block is freed. Handling a body spans frames, so the flags in
 * g_loader make bodies take turns.
 */
#include "prog/sound/list/snd_bank.h"

#include <algorithm>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/seam/snd_menu_port.h"
#include "prog/sound/work/snd_work.h"

namespace {

enum : uint32_t { kTagAmbienceArea = 0xfff1, kTagArea = 0xfff2, kTagParams = 0xfff4, kTagAmbienceArea2 = 0xfff5 };
enum : int { kLoaderLevel = 4, kOpenDelay = 5 };

struct NotedBody {
  int category;
  uint32_t size;
  void* block;
};

// `busy` covers a whole call of SndBankBodyLoaded, `inProgress` one run of BodyHandle, and
// `startedTask` the gap between creating the loader task and its first step.
struct Loader {
  uint8_t busy = 0;
  uint8_t inProgress = 0;
  uint8_t startedTask = 0;
  NotedBody noted[SND_BODY_SLOTS] = {};
  uint32_t doorHandle = 0;
};
Loader g_loader;

bool ValidCategory(int category) { return category >= 0 && category < SND_CATEGORIES; }

void BodyHandle(int category, uint32_t size, void* block);

// The loader task: it lets the next body be handled by the reader and works off the bodies noted
// while it was not running.
void LoaderTask(uint32_t) {
  g_loader.startedTask = 0;
  for (NotedBody& body : g_loader.noted) {
    if (!body.block) continue;
    const NotedBody taken = body;
    // The slot is emptied before the waits below, so that another body can be noted in it and
    // SndLoaderReset cannot free this block a second time.
    body = NotedBody{};
    while (g_loader.inProgress && SndWaitFrame()) {
    }
    BodyHandle(taken.category, taken.size, taken.block);
  }
  TaskExit();
}

// Handle 0 returns at once, and the wait is given up when SndWaitFrame fails; a SndSeIsPlaying
// result of 0 keeps it going.
void WaitWhilePlaying(uint32_t handle) {
  while (handle && SndSeIsPlaying(handle) == 0 && SndWaitFrame()) {
  }
}

// Each body frees its own block: while one is handled the reader may already hold the next one.
void BodyHandle(int category, uint32_t size, void* block) {
  while (g_loader.inProgress) {
    SndMenuPortGet().SsRaiseOpenDelay(kOpenDelay);
    if (!SndWaitFrame()) break;
  }
  g_loader.inProgress = 1;
  if (ValidCategory(category)) {
    uint32_t* sizes = g_SndTables.bodySizes;
    if (category > SND_CAT_AMBIENCE1) sizes[category] = size;
    if (category == SND_CAT_FOOT) {
      // Summed in 64 bits so that six sizes cannot wrap. With a budget of 1,000 and the first five
      // sizes at 850 together, a body of 200 makes 1,050 and waits for the door sound; one of 150
      // makes exactly 1,000 and does not.
      const uint64_t total = uint64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3] + sizes[4] + size;
      if (total > g_SndTables.bodyBudget && g_loader.doorHandle) {
        WaitWhilePlaying(g_loader.doorHandle);
        g_loader.doorHandle = 0;
      }
    } else if (category == SND_CAT_ROOM) {
      // The total at a room body's arrival becomes the budget that later foot bodies are measured
      // against.
      g_SndTables.bodyBudget = sizes[0] + sizes[1] + sizes[2] + sizes[3] + sizes[4] + sizes[5];
      if (g_loader.doorHandle) {
        WaitWhilePlaying(g_loader.doorHandle);
        g_loader.doorHandle = 0;
      }
    }
    // Stopping comes after the door wait, as a door sound of this same category would otherwise be
    // cut short.
    SndStopCategory(category);
  }
  SndMenuPortGet().SsRaiseOpenDelay(kOpenDelay);
  SndWaitFrame();
  if (block) MemFree(block);
  g_loader.inProgress = 0;
}

}  // namespace

SndLinkTables& SndLinkTablesGet() {
  static SndLinkTables tables{};
  return tables;
}

// Slots are tried in order. With set 5 ready in slot 0 and slot 1 not ready, asking for 5 gives -1
// and asking for 7 gives 1.
int SndStreamSlotFor(uint32_t set) {
  for (int slot = 0; slot < SND_AMBIENCE_STREAMS; ++slot) {
    if (!(g_SndWork.bankReady & SndCategoryBit(SND_CAT_AMBIENCE0 + slot))) return slot;
    if (g_SndWork.ambienceSets[slot] == set) return -1;
  }
  return -1;
}

int SndEnemySlotFor(uint32_t enemyId) {
  for (int slot = 0; slot < SND_ENEMY_SLOTS; ++slot) {
    if (!(g_SndWork.bankReady & SndCategoryBit(SND_CAT_ENEMY + slot))) return slot;
    if (g_SndWork.room.enemyIds[slot] == enemyId) return -1;
  }
  return -1;
}

void* SndPartDestination(int category, uint32_t tag, uint32_t size, uint32_t* capacity) {
  // Zeroed first, so that each refusal below also reports no capacity.
  if (capacity) *capacity = 0;
  if (!ValidCategory(category)) return nullptr;
  if (tag == kTagParams) {
    if (size > SND_PARAM_TABLE_SIZE) {
      ReadErrorPrint("sound", "sound set", "a parameter table part is larger than its 8,192-byte table");
      return nullptr;
    }
    g_SndTables.paramSizes[category] = size;
    g_SndTables.paramMask |= SndCategoryBit(category);
    if (capacity) *capacity = SND_PARAM_TABLE_SIZE;
    return g_SndTables.params[category];
  }
  // The other parts carry nothing this platform plays; they are not kept.
  if (tag == kTagAmbienceArea) g_SndTables.paramMask |= SndCategoryBit(category);
  return nullptr;
}

void* SndTempBufferAlloc(uint32_t size) { return MemTempAlloc(size, 0, 0); }

void SndBankReady(int category, uint32_t value, int slot) {
  if (category == SND_CAT_AMBIENCE0) {
    if (slot < 0 || slot >= SND_AMBIENCE_STREAMS) return;
    category += slot;
  }
  if (category == SND_CAT_ENEMY) {
    if (slot < 0 || slot >= SND_ENEMY_SLOTS) return;
    g_SndWork.room.enemyIds[slot] = static_cast<uint8_t>(value);
    category += slot;
  }
  if (!ValidCategory(category)) return;
  if (category == SND_CAT_AMBIENCE0 || category == SND_CAT_AMBIENCE1) {
    g_SndWork.ambienceSets[category - SND_CAT_AMBIENCE0] = static_cast<uint8_t>(value);
  } else {
    SndRandomGroupsBuild(category);
  }
  // Set last, because SndRandomVariation reads the group table as soon as it sees this bit.
  g_SndWork.bankReady |= SndCategoryBit(category);
}

void SndBankBodyLoaded(int category, uint32_t size, void* body) {
  g_loader.busy = 1;
  // A loader task past its first step lets the body be handled right here. One that is only
  // created will still walk the noted slots, so the body goes there instead.
  if (TaskGetState(kLoaderLevel) != 0 && !g_loader.startedTask) {
    while (g_loader.inProgress) {
      SndMenuPortGet().SsRaiseOpenDelay(kOpenDelay);
      if (!SndWaitFrame()) break;
    }
    BodyHandle(category, size, body);
    g_loader.busy = 0;
    return;
  }
  for (NotedBody& slot : g_loader.noted) {
    if (slot.block) continue;
    slot = NotedBody{category, size, body};
    // The slot owns the block now; clearing the pointer keeps the MemFree below away from it.
    body = nullptr;
    break;
  }
  // A body with no slot left is only freed.
  if (body) MemFree(body);
  // If the task cannot be created the body stays noted, and the next body that gets noted tries
  // again.
  if (!g_loader.startedTask && TaskCreate(kLoaderLevel, LoaderTask, 0)) g_loader.startedTask = 1;
  // The flag is raised for one frame only, unless it was already set, in which case it stays.
  const bool wasSet = (g_SystemWork->sysFlags & SYS_FLAG_QUICK_DOOR) != 0;
  g_SystemWork->sysFlags |= SYS_FLAG_QUICK_DOOR;
  SndWaitFrame();
  if (!wasSet) g_SystemWork->sysFlags &= ~SYS_FLAG_QUICK_DOOR;
  SndMenuPortGet().SsRaiseOpenDelay(kOpenDelay);
  g_loader.busy = 0;
}

int SndLoaderBusy() { return g_loader.busy || g_loader.inProgress ? 1 : 0; }

void SndDoorHandleSet(uint32_t handle) { g_loader.doorHandle = handle; }

int SndNotedBodies() {
  int n = 0;
  for (const NotedBody& b : g_loader.noted) n += b.block ? 1 : 0;
  return n;
}

// The door handle outlives the reset, so a body arriving afterwards can still wait for that sound.
void SndLoaderReset() {
  for (NotedBody& b : g_loader.noted)
    if (b.block) MemFree(b.block);
  const uint32_t door = g_loader.doorHandle;
  g_loader = Loader{};
  g_loader.doorHandle = door;
}

// The table starts with a 32-bit block offset per group, 0 for none. A block holds a 16-bit count,
// the last choice (0xffff at first) and the member indices. Records with groups 0, 3, 0, 3 give
// group 3 the block 2, 0xffff, 1, 3, and the next block starts 8 bytes on.
void SndRandomGroupsBuild(int category) {
  if (!ValidCategory(category)) return;
  uint8_t* table = g_SndTables.groups[category];
  std::memset(table, 0, SND_GROUP_TABLE_SIZE);
  const uint32_t records = SndParamCount(category);
  uint32_t place = SND_GROUP_BLOCKS_START;
  for (int g = 1; g < static_cast<int>(SND_GROUPS); ++g) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < records; ++i) count += static_cast<int8_t>(SndParamRecord(category, i)->group) == g;
    if (count == 0) continue;
    // The groups' members together are at most the table's records, so every block fits.
    if (place + 4 + 2 * count > SND_GROUP_TABLE_SIZE) break;
    DwrStoreLE32(table + 4 * g, place);
    DwrStoreLE16(table + place, static_cast<uint16_t>(count));
    DwrStoreLE16(table + place + 2, 0xffff);
    uint32_t at = place + 4;
    for (uint32_t i = 0; i < records; ++i) {
      if (static_cast<int8_t>(SndParamRecord(category, i)->group) != g) continue;
      DwrStoreLE16(table + at, static_cast<uint16_t>(i));
      at += 2;
    }
    place = at;
  }
}

bool SndRandomVariation(int category, int* index) {
  if (!ValidCategory(category) || category == SND_CAT_AMBIENCE0 || category == SND_CAT_AMBIENCE1) return false;
  if (!(g_SndWork.bankReady & SndCategoryBit(category))) return false;
  const SndSeParam* record = SndParamRecord(category, static_cast<uint32_t>(*index));
  // True with the index untouched means there is nothing to vary: no record, no group or an empty
  // block.
  if (!record) return true;
  const int group = static_cast<int8_t>(record->group);
  if (group <= 0 || group >= static_cast<int>(SND_GROUPS)) return true;
  uint8_t* table = g_SndTables.groups[category];
  const uint32_t offset = DwrLoadLE32(table + 4 * group);
  // A group without members has offset 0, which this range check turns away.
  if (offset < SND_GROUP_BLOCKS_START || offset + 4 > SND_GROUP_TABLE_SIZE) return true;
  uint32_t count = DwrLoadLE16(table + offset);
  count = std::min<uint32_t>(count, (SND_GROUP_TABLE_SIZE - offset - 4) / 2);
  if (count == 0) return true;
  const uint16_t last = DwrLoadLE16(table + offset + 2);
  uint16_t pick = last;
  // A one-member group draws the same index five times and then keeps it.
  for (int tries = 0; tries < 5; ++tries) {
    pick = DwrLoadLE16(table + offset + 4 + 2 * (MathRand() % count));
    if (pick != last) break;
  }
  DwrStoreLE16(table + offset + 2, pick);
  *index = pick;
  return true;
}
