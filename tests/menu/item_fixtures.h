// Fixtures of the item and sub-screen tests: work memory with its areas, the work records kept and
// restored, a made inventory, and builders of the entries and save blocks the item tests read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kbn/kbn_endian.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/runtime/memory/work.h"
#include "runtime/reader_fixture.h"
#include "runtime/work_records_kept.h"

namespace menu_test {

// Work memory, the reader and the task levels (the reader test's), the records kept, an inventory
// made in difficulty mode 3 for the main character.
class ItemTest : public reader_test::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    g_SystemWork->game.difficultyMode = 3;
    g_SystemWork->game.playerKind = 0;
    g_SystemWork->sysFlags = 0;
    ASSERT_TRUE(ItemInventoryInit());
    g_ItemInventory.owner = ITEM_OWNER_MAIN;
  }
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    ReaderTest::TearDown();
  }

  // Adds and returns the new entry (null when nothing was made).
  static ItemEntry* Add(uint16_t item, uint32_t count = 1) {
    g_ItemInventory.lastAdded = nullptr;
    return ItemAdd(item, count) ? g_ItemInventory.lastAdded : nullptr;
  }
  static int Slot(const ItemEntry* e) { return ItemIndexOf(e); }
  static uint32_t PresentEntries() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < ITEM_SLOTS; ++i) n += ItemEntryPresent(ItemEntryAt(i));
    return n;
  }

  WorkRecordsKept kept_;
};

// A 4,612-byte save block of empty records, with records written by hand.
struct SaveBlock {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(ITEM_SAVE_SIZE, 0);
  SaveBlock() {
    for (uint32_t i = 0; i < ITEM_SLOTS; ++i) KbnStoreU16(Record(i), 0xFFFF);
    KbnStoreU16(bytes.data(), ITEM_NONE);
    KbnStoreU16(bytes.data() + 2, 0xFFFF);
  }
  uint8_t* Record(uint32_t slot) { return bytes.data() + ITEM_SAVE_RECORDS_AT + slot * ITEM_SAVE_RECORD; }
  void Put(uint32_t slot, uint16_t id, uint16_t value, uint16_t rounds, uint8_t x = 0, uint8_t y = 0,
           uint8_t rotation = 0, uint8_t placed = 0) {
    uint8_t* r = Record(slot);
    KbnStoreU16(r, id);
    KbnStoreU16(r + 2, value);
    KbnStoreU16(r + 4, rounds);
    KbnStoreU16(r + 6, 0);
    r[8] = x;
    r[9] = y;
    r[10] = rotation;
    r[11] = placed;
  }
  void Equip(uint16_t id, uint16_t slot) {
    KbnStoreU16(bytes.data(), id);
    KbnStoreU16(bytes.data() + 2, slot);
  }
};

}  // namespace menu_test
