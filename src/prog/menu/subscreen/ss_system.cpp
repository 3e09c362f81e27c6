/*
 * Holds the static buffers of the sub-screens and the state that outlives a visit, most of it in
 * g_SsContext. SsGameInit sets the language path, reads the common and case data into one region,
 * gets the module record and clears the saved words before it ends in SsRoomReset. SsMemRelease
 * takes down a visit's memory, and SsModuleRelease drops the record and the region so that the
 * next game start sets them up again. The communicator block lies in the saved game words and is
 * read and written through the byte-order helpers.
 */
#include "prog/menu/subscreen/ss_system.h"

#include <cstring>

#include "kbn/kbn_endian.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/option_lang.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/world/model/model_data.h"

namespace {

enum : uint32_t { REGION_ALIGN = 32 };
enum : uint32_t { STAT_MAY_OPEN = 6, STAT_MENU_OPEN = 13, STAT_REQUEST_PENDING = 69 };
// The case items, smallest to largest case.
constexpr uint16_t kCaseItems[] = {124, 125, 126, 127};
constexpr uint8_t kSecondCharacter = 1;
// The three underscores hold the place of the language folder, which SsLangFolder writes over
// them.
constexpr char kPathPrefix[] = "SS/___/";
constexpr char kModuleName[] = "rel\\sscrn.rel";

alignas(64) uint8_t g_region[SS_REGION_SIZE];
alignas(64) uint8_t g_drawStorage[2 * SS_DRAW_HALF_SIZE];
alignas(64) uint8_t g_workBuffer[SS_WORK_BUFFER_SIZE];
alignas(64) uint8_t g_modelBuffer[SS_MODEL_BUFFER_SIZE];
alignas(64) uint8_t g_operatorBuffer[SS_OPERATOR_BUFFER_SIZE];
alignas(64) uint8_t g_talkBuffer[SS_TALK_BUFFER_SIZE];

int g_countElements[SS_COUNT_SETS] = {};
int g_countCached = 0;

// The mask works because REGION_ALIGN is a power of two: 33 becomes 64, while 0 and 32 stay as
// they are.
uint32_t RoundUp(uint32_t v) { return (v + REGION_ALIGN - 1) & ~(REGION_ALIGN - 1); }

uint8_t* CommBlock() { return g_SystemWork->game.subScreenWords; }

// A file of the context's path folder read at once into the region at `offset` with `capacity`
// bytes; its size, or -1 after a failure the reader has named.
int64_t ReadInto(SsContext* c, const char* name, uint32_t offset, uint32_t capacity) {
  // With the region pointer cleared by SsModuleRelease, reads fail here until SsLoadCommon sets it
  // again.
  if (!c->regionBase || offset >= SS_REGION_SIZE) return -1;
  const int id = SsRequestFile(c, name, c->regionBase + offset, capacity, true);
  if (id < 1) return -1;
  uint32_t size = 0;
  return SsPollFile(id, c->path, capacity, &size) == 1 ? int64_t{size} : -1;
}

}  // namespace

uint8_t* SsRegion() { return g_region; }
uint8_t* SsDrawStorage() { return g_drawStorage; }
uint8_t* SsWorkBuffer() { return g_workBuffer; }
uint8_t* SsModelBuffer() { return g_modelBuffer; }
uint8_t* SsOperatorBuffer() { return g_operatorBuffer; }
uint8_t* SsTalkBuffer() { return g_talkBuffer; }

const char* SsCaseFileName() { return g_SystemWork->game.playerKind > 1 ? "omk_pzzl.dat" : "ss_pzzl.dat"; }

// The hooks around a screen's load and the title's sub-screen use: nothing to do here.
void SsOpenHook() {}
void SsCloseHook() {}

// The case data's place depends on the size of the common data, so the order of the two reads is
// fixed: 100 bytes of common data put the case data at 128. The second read is tried even after
// the first fails, then at offset 0, and the result is true only when both succeeded.
bool SsLoadCommon(int) {
  SsContext& c = g_SsContext;
  c.regionBase = g_region;
  c.bytesLoaded = 0;
  c.commonOffset = 0;
  const int64_t common = ReadInto(&c, "ss_cmmn.dat", 0, SS_COMMON_CAPACITY);
  c.commonData = common >= 0 ? c.regionBase : nullptr;
  c.commonDataSize = common >= 0 ? static_cast<uint32_t>(common) : 0;
  c.bytesLoaded = RoundUp(c.commonDataSize);
  // Offset and capacity are kept in the context because SsCaseDataReload reads into the same place
  // later.
  c.caseOffset = c.bytesLoaded;
  c.caseCapacity = SS_CASE_CAPACITY;
  const int64_t cases = ReadInto(&c, SsCaseFileName(), c.caseOffset, c.caseCapacity);
  c.caseData = cases >= 0 ? c.regionBase + c.caseOffset : nullptr;
  c.caseDataSize = cases >= 0 ? static_cast<uint32_t>(cases) : 0;
  c.bytesLoaded += RoundUp(c.caseDataSize);
  return common >= 0 && cases >= 0;
}

// Relies on the offset and capacity from an earlier SsLoadCommon. The file name is chosen again,
// so it follows the current player kind; bytesLoaded keeps its old value.
bool SsCaseDataReload(SsContext* c) {
  const int64_t cases = ReadInto(c, SsCaseFileName(), c->caseOffset, c->caseCapacity);
  c->caseData = cases >= 0 ? c->regionBase + c->caseOffset : nullptr;
  c->caseDataSize = cases >= 0 ? static_cast<uint32_t>(cases) : 0;
  return cases >= 0;
}

void SsGameInit() {
  SsContext& c = g_SsContext;
  std::memcpy(c.path, kPathPrefix, sizeof kPathPrefix);
  SsLangFolder(c.path, g_OptionWork->language);
  c.regionBase = nullptr;
  // A failed read does not stop the start: the data pointer concerned is left null with size 0.
  SsLoadCommon(0);
  // The record is requested once and kept over later game starts, until SsModuleRelease clears the
  // pointer.
  if (!c.moduleRecord) {
    void* record = nullptr;
    const int number = DvdModuleRequestName(kModuleName, nullptr, 0);
    if (number > 0 && DvdModuleLookup(number, nullptr, nullptr, &record) == DVD_DONE && record) {
      MemKeep(record);
      c.moduleRecord = static_cast<ModuleRecord*>(record);
    }
  }
  // Cleared before SsRoomReset, which falls back on caseSize[0] when no case item is held.
  c.caseSize[0] = c.caseSize[1] = 0;
  c.mapWord = 0;
  SsCommBlockClear();
  SsRoomReset();
}

void SsRoomReset() {
  SsContext& c = g_SsContext;
  c.request = 0;
  c.requestMode = 0;
  c.status = 0;
  c.openDelay = 0;
  // Without a case item the previous size stays. Otherwise the last match wins, so 124 and 127
  // held together give 3.
  int8_t size = c.caseSize[0];
  for (int k = 0; k < 4; ++k)
    if (ItemCount(kCaseItems[k]) > 0) size = static_cast<int8_t>(k);
  // Comes after the item search because this player kind has size 0 whatever cases are held.
  if (g_SystemWork->game.playerKind == kSecondCharacter) size = 0;
  c.caseSize[0] = c.caseSize[1] = size;
  StatFlagSet(STAT_MAY_OPEN);
  StatFlagClear(STAT_MENU_OPEN);
  StatFlagClear(STAT_REQUEST_PENDING);
  SsPoolsRelease(&c);
  g_ScreenModelPool.Init(0);
}

void SsMemRelease() {
  // The flag is cleared at the end of the release, so a second call without a new visit does
  // nothing.
  if (!StatFlagTest(STAT_MENU_OPEN)) return;
  SsContext& c = g_SsContext;
  c.draw = SsDrawArena{};
  SsPoolsRelease(&c);
  g_ScreenModelPool.Init(0);
  MemAreaFreeAll(SS_MEMORY_AREA);
  MemAreaUnlock(SS_ROOM_AREA);
  MemSetArea(SS_ROOM_AREA);
  g_DataCtrl.updateEnabled = 1;
  ModelPoolsSelect(0);
  StatFlagClear(STAT_MENU_OPEN);
}

void SsModuleRelease() {
  SsContext& c = g_SsContext;
  if (c.moduleRecord) MemFree(c.moduleRecord);
  c.moduleRecord = nullptr;
  c.regionBase = nullptr;
}

void SsLangFolder(char* path, uint8_t language) {
  if (!path) return;
  char* slash = std::strchr(path, '/');
  // Three characters have to follow the slash, or the copy would run over the end of the string.
  if (!slash || std::strlen(slash + 1) < 3) return;
  const char* folder = OptionLangFolderOf(language);
  // Copies three bytes with no terminator, so the rest of the path survives: "SS/___/" becomes
  // "SS/eng/".
  std::memcpy(slash + 1, folder ? folder : "jpn", 3);
}

void SsLayoutCacheElements(int count) {
  // Clamped to 0 to 62, which keeps the index check in SsTableGet within the array.
  g_countCached = count < 0 ? 0 : count > SS_COUNT_SETS ? SS_COUNT_SETS : count;
  // A count set's root is its element 0.
  for (int i = 0; i < SS_COUNT_SETS; ++i) g_countElements[i] = 0;
}

int SsTableGet(int i) { return i >= 0 && i < g_countCached ? g_countElements[i] : 0; }

// Set 64 reads entry 0 and set 125 entry 61; a set below 64 gives a negative index, which
// SsTableGet answers with 0.
int SsCountAnchor(int panelSet) { return SsTableGet(panelSet - SS_COUNT_SETS_FIRST); }

uint32_t SsSaveWordSize() { return 4; }
void SsSaveWordGet(void* out) { KbnStoreU32(static_cast<uint8_t*>(out), g_SsContext.mapWord); }
void SsSaveWordSet(const void* in) { g_SsContext.mapWord = KbnLoadU32(static_cast<const uint8_t*>(in)); }

// ---- The communicator block ------------------------------------------------------------------------

void SsCommBlockClear() {
  std::memset(CommBlock(), 0, SS_COMM_BLOCK_SIZE);
  // Has to follow the memset, because 0 is the index of a real call and would read as the last one
  // heard.
  SsCommSetLast(SS_COMM_NO_CALL);
}

void SsCommMarkHeard(uint32_t call) {
  if (call >= SS_COMM_CALLS) return;
  // Call 40 lies in the second word, 4 bytes on, under bit 40 mod 32 = 8 counted from the top.
  uint8_t* word = CommBlock() + SS_COMM_HEARD_AT + 4 * (call / 32);
  KbnStoreU32(word, KbnLoadU32(word) | FlagMask(call));
}

bool SsCommHeard(uint32_t call) {
  // The range test comes first so that a larger call number does not read beyond the heard words.
  return call < SS_COMM_CALLS && (KbnLoadU32(CommBlock() + SS_COMM_HEARD_AT + 4 * (call / 32)) & FlagMask(call));
}

void SsCommMarkCurrentHeard() { SsCommMarkHeard(g_SsContext.currentCall); }
void SsCommSetLast(uint32_t call) { KbnStoreU32(CommBlock() + SS_COMM_LAST_AT, call); }
uint32_t SsCommLastCall() { return KbnLoadU32(CommBlock() + SS_COMM_LAST_AT); }

void SsCommResetRandom(uint8_t set) {
  CommBlock()[SS_COMM_SET_AT] = set;
  KbnStoreU32(CommBlock() + SS_COMM_RANDOM_AT, 0);
}

uint8_t SsCommSet() { return CommBlock()[SS_COMM_SET_AT]; }
uint32_t SsCommRandomBits() { return KbnLoadU32(CommBlock() + SS_COMM_RANDOM_AT); }
