/*
 * Finds slots inside DataPacks, passes them to the texture and layout loaders, and reads whole
 * packages for the current language. GameLoadPackageNow returns a block and its size, and that
 * size is what DataPackSlotSized needs to keep its lookups inside the block.
 */
#include "prog/runtime/reader/data_pack.h"

#include <cstring>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_render_port.h"
#include "prog/runtime/states/ps2scheduler.h"

const uint8_t* DataPackSlotSized(const void* pack, uint32_t size, uint32_t slot, uint32_t* length) {
  if (length) *length = 0;
  if (!pack || size < 4) return nullptr;
  const auto* p = static_cast<const uint8_t*>(pack);
  const uint32_t count = DwrLoadLE32(p);
  // Dividing avoids the overflow that 4 * count could have: a pack of 20 bytes has room for (20 -
  // 4) / 4 = 4 offsets, so a count of 5 is refused.
  if (slot >= count || count > (size - 4) / 4) return nullptr;
  const uint32_t offset = DwrLoadLE32(p + 4 + 4 * slot);
  if (offset == 0 || offset >= size) return nullptr;
  // The pack stores no slot lengths, so this runs to the pack's end and may take in later slots.
  if (length) *length = size - offset;
  return p + offset;
}

const uint8_t* DataPackSlot(const void* pack, uint32_t size, uint32_t slot) {
  return DataPackSlotSized(pack, size, slot, nullptr);
}

int IdTexLoadPackSlot(const void* pack, uint32_t size, uint32_t slot, int tag) {
  uint32_t length = 0;
  const uint8_t* block = DataPackSlotSized(pack, size, slot, &length);
  return block ? RtRenderPortGet().IdTexLoadPack(block, length, tag) : 0;
}

int LayoutLoadPackSlot(const void* pack, uint32_t size, uint32_t slot, int filter, int set, int bucket, int priority) {
  uint32_t length = 0;
  const uint8_t* block = DataPackSlotSized(pack, size, slot, &length);
  return block ? RtMenuPortGet().LayoutLoad(block, length, filter, set, bucket, priority, 0) : 0;
}

const char* GameLanguageFolder(uint8_t language) {
  switch (language) {
    case 0: return "jpn";
    case 3: return "ger";
    case 4: return "fra";
    case 5: return "esp";
    // Values without a case of their own, 1 and 2 among them, get the English folder.
    case 6: return "ita";
    default: return "eng";
  }
}

uint8_t* GameLoadPackageNow(const char* pattern, uint32_t* size) {
  if (size) *size = 0;
  char path[DVD_NAME_SIZE];
  if (!GameLanguagePath(path, sizeof path, pattern)) return nullptr;
  const int id = DvdReadName(path, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  void* data = nullptr;
  uint32_t bytes = 0;
  int result;
  while ((result = DvdPoll(id, &bytes, nullptr, &data)) == DVD_PENDING) TaskSleep(1);
  if (result != DVD_DONE || !data) {
    if (result == DVD_DONE || !DvdFailureReported(result)) SysWarnPrint("%s could not be read (%d)\n", path, result);
    return nullptr;
  }
  // A size of 0 would leave the slot lookups unbounded.
  if (bytes < 4) {
    SysWarnPrint("%s: %u bytes, too short for a package\n", path, bytes);
    MemFree(data);
    return nullptr;
  }
  if (size) *size = bytes;
  // The block now belongs to the caller, who has to free it.
  return static_cast<uint8_t*>(data);
}

bool GameLanguagePath(char* out, size_t size, const char* pattern) {
  if (!out || size == 0 || !pattern) return false;
  const size_t length = std::strlen(pattern);
  if (length >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, pattern, length + 1);
  // Each folder name has three letters, as many as the underscores, so the length checked above
  // still holds: with language 3, "SS/___/a" becomes "SS/ger/a".
  if ((std::strncmp(out, "SS/___/", 7) == 0 || std::strncmp(out, "ss/___/", 7) == 0))
    std::memcpy(out + 3, GameLanguageFolder(g_OptionWork->language), 3);
  return true;
}

