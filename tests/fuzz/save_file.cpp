// Fuzz target for the save-file loader: the input is the content of "SaveData.dat". It is taken as the
// card image, the card manager scans it, and every slot file and the system file are read through the
// card service and judged as the card screens judge them; a slot that passes is restored into the
// room-entry snapshot and loaded from it (the inventory, made at the start, reads its block). Nothing
// is written to the disk.
// With FUZZ_WRITE_SEEDS=<folder> in the environment, start-up writes a few seed files there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/libmc.h"
#include "console/sys_memory.h"
#include "dwr/files/dwr_stream.h"
#include "prog/menu/item/item_service.h"
#include "prog/runtime/card/card_manager.h"
#include "prog/runtime/card/card_service.h"
#include "prog/runtime/card/save_slot.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/snapshot.h"

namespace {

void Finish() {
  for (int i = 0; i < 1000 && McmBusy(); ++i) McmFrame();
  McmFrame();
}

// A slot file with both CRCs right.
std::vector<uint8_t> GoodSlot(uint8_t seed) {
  std::vector<uint8_t> slot(SAVE_SLOT_SIZE);
  for (size_t i = 16; i < slot.size(); ++i) slot[i] = static_cast<uint8_t>(seed + i * 13);
  DwrStoreLE32(slot.data() + 4, SAVE_SLOT_VERSION);
  DwrStoreLE32(slot.data() + 8, SAVE_KIND_ORDINARY);
  DwrStoreLE32(slot.data() + 12, 0);
  slot[SLOT_AT_STAGE] = seed & 1 ? 5 : 1;
  DwrStoreLE32(slot.data(), CrcCompute(slot.data() + 4, SAVE_SLOT_HEADER_SIZE - 4));
  DwrStoreLE32(slot.data() + SLOT_AT_BODY_CRC, CrcCompute(slot.data(), SLOT_AT_BODY_CRC));
  return slot;
}

std::vector<uint8_t> Image(bool withSlot) {
  std::vector<uint8_t> image(MC_IMAGE_SIZE, 0);
  uint8_t* system = image.data() + MC_SYSTEM_FILE_OFFSET;
  DwrStoreLE32(system + 4, 0x80000000u);
  DwrStoreLE32(system + SYSTEM_FILE_AT_CRC, CrcCompute(system, SYSTEM_FILE_DATA_SIZE));
  DwrStoreLE32(image.data(), SYSTEM_FILE_SIZE);
  if (withSlot) {
    const std::vector<uint8_t> slot = GoodSlot(3);
    std::memcpy(image.data() + MC_SLOT_FILE_OFFSET + 2 * MC_SLOT_FILE_SIZE, slot.data(), slot.size());
    DwrStoreLE32(image.data() + 4 * 3, SAVE_SLOT_SIZE);
    DwrStoreLE32(image.data() + MC_LAST_SLOT_OFFSET, 2);
  }
  return image;
}

void WriteSeed(const std::string& folder, const char* name, const std::vector<uint8_t>& data) {
  const std::string path = folder + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CrcTableInit();
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    const std::vector<uint8_t> system = Image(false);
    WriteSeed(folder, "system_only", std::vector<uint8_t>(system.begin(), system.begin() + MC_SLOT_FILE_OFFSET));
    WriteSeed(folder, "one_slot", Image(true));
    std::vector<uint8_t> cut = Image(true);
    cut.resize(MC_SLOT_FILE_OFFSET + 2 * MC_SLOT_FILE_SIZE + 1000);
    WriteSeed(folder, "cut_in_a_slot", cut);
    std::exit(0);
  }
  // The snapshot lives in the work memory, as in the game.
  SysPs2MemoryInit();
  MemSystemClear();
  MemBootMap();
  GameSnapshotCreate();
  ItemSetup();  // the inventory the loaded block goes into
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  McLoadImageFromMemory(data, size);
  CardServiceInit();
  Finish();

  static std::vector<uint8_t> buffer(SAVE_SLOT_SIZE);
  const CardDirRecord system{0, 0, 0};
  if (CardServiceGetDir(0, 0, nullptr) == CARD_OK && CardServiceLoad(&system, buffer.data(), SYSTEM_FILE_SIZE)) {
    Finish();
    if (CardServiceStatus() == CARD_OK && SystemFileOk(buffer.data())) SystemFileApply(buffer.data());
  }
  for (int n = 1; n <= static_cast<int>(MC_SLOTS); ++n) {
    CardDirRecord record{};
    if (CardServiceGetDir(0, n, &record) != CARD_OK) continue;
    if (!CardServiceLoad(&record, buffer.data(), SAVE_SLOT_HEADER_SIZE)) continue;
    Finish();
    if (CardServiceStatus() != CARD_OK) continue;
    if (SaveSlotHeaderCrcOk(buffer.data())) (void)SaveSlotHeaderVersionState(buffer.data());
    std::memset(buffer.data(), 0, buffer.size());
    if (!CardServiceLoad(&record, buffer.data(), SAVE_SLOT_SIZE)) continue;
    Finish();
    if (CardServiceStatus() != CARD_OK) continue;
    if (SaveSlotJudge(buffer.data(), SAVE_SLOT_SIZE, nullptr) == 0) {
      SaveSlotRestore(reinterpret_cast<const SaveSlot*>(buffer.data()));
    }
  }
  // Reads at the end of every file stop at its capacity.
  for (int d = 0; d < static_cast<int>(MC_FILES); ++d) {
    McOpen(0, 0, McFileTable()[d].path, MC_OPEN_READ);
    int fd = -1;
    McSync(0, nullptr, &fd);
    McSeek(fd, static_cast<int>(McFileTable()[d].capacity) - 8, 0);
    McRead(fd, buffer.data(), 64);
    McClose(fd);
  }
  (void)McLastSlotGet();
  return 0;
}
