// The inventory in the game: a new game's set in the first room, saved into "SaveData.dat" by the
// card's save screen, a soft reset, and the save loaded back; and every fixed set through the
// room-entry snapshot and a save slot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_path.h"
#include "null_game.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/menu/item/item_use.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/card/save_slot.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/states/snapshot.h"

namespace menu_item_item_save_game_test {

namespace {

// The game with a base directory of its own, where the card's file is written.
class ItemsInTheGame : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    NullGame::SetUpTestSuite();
  }
};

std::vector<uint8_t> Block() {
  std::vector<uint8_t> b(ITEM_SAVE_SIZE);
  ItemSave(b.data());
  return b;
}

// The card screen of a mode on task level 1, confirming the first slot with the host's Return key,
// to its end.
void CardScreen(uint32_t mode) {
  TaskCreate(1, CardScreenTask, mode);
  DwrTimerTick(0);
  GameFrame();
  for (int i = 0; i < 400 && CardScreenRunning(); ++i) {
    const CardScreenWork* w = CardScreenCurrent();
    host::NullSetKey(kScanReturn, w && w->phase == CARD_PHASE_SELECT && i % 2 == 0);
    DwrTimerTick(0);
    GameFrame();
  }
  host::NullSetKey(kScanReturn, false);
}

TEST_F(ItemsInTheGame, ANewGamesItemsSurviveASaveASoftResetAndALoad) {
  StartNewGame();
  ItemEntry* gun = ItemFind(35);
  ASSERT_NE(gun, nullptr);  // the starting set, placed in the case
  EXPECT_EQ(gun->placed, 1);
  EXPECT_EQ(g_ItemInventory.equippedId, 35);
  EXPECT_EQ(g_SystemWork->game.weaponId, 2);
  // Moves of the room: an attachment fitted, a document, the second character's entry.
  ItemAdd(63, 1);
  ItemAttach(gun, g_ItemInventory.lastAdded);
  ItemAdd(176, 1);
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  ItemAdd(88, 7);
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  ASSERT_TRUE(CaseAutoPlace(4, 10, g_ItemInventory.caseSize));
  const std::vector<uint8_t> saved = Block();
  const uint16_t saves = g_SystemWork->game.saveCount;
  CardScreen(CARD_MODE_SAVE);
  ASSERT_EQ(g_SystemWork->game.saveCount, saves + 1);
  ASSERT_FALSE(tree_->Read("SaveData.dat").empty());

  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
  for (int i = 0; i < 2000 && Frame() != 1; ++i) {
  }
  GameResetTurnBegin();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(ItemFind(35), nullptr);  // a new turn: an empty inventory
  CardScreen(CARD_MODE_LOAD);
  ASSERT_TRUE(g_SystemWork->saveKind & GAME_MODE_LOADED);
  ASSERT_TRUE(GameSnapshotLoad(g_GameSnapshot));
  EXPECT_EQ(Block(), saved);
  EXPECT_EQ(g_ItemInventory.equippedId, 36);  // 35 with its attachment
  ASSERT_NE(ItemFind(35), nullptr);
  EXPECT_EQ(ItemFind(35)->x, 2);
  EXPECT_EQ(ItemFind(35)->placed, 1);
}

TEST_F(ItemsInTheGame, EveryFixedSetGoesThroughASaveSlotUnchanged) {
  StartNewGame();
  const std::function<void()> sets[] = {
      [] { ItemStartingSet(); },      [] { ItemBonusModeSet(0); },   [] { ItemBonusModeSet(1); },
      [] { ItemTimedModeSet(0); },    [] { ItemTimedModeSet(2); },   [] { ItemTimedModeSet(3); },
      [] { ItemTimedModeSet(4); },    [] { ItemTimedModeSet(5); },   [] { ItemGallerySet(0); },
      [] { ItemGallerySet(1); },
  };
  static SaveSlot slot;
  for (size_t k = 0; k < sizeof sets / sizeof sets[0]; ++k) {
    ItemInventoryClear();
    sets[k]();
    const std::vector<uint8_t> made = Block();
    ASSERT_TRUE(SaveSlotWrite(&slot, 5)) << k;
    ItemInventoryClear();
    ASSERT_TRUE(SaveSlotRestore(&slot)) << k;
    ASSERT_TRUE(GameSnapshotLoad(g_GameSnapshot)) << k;
    EXPECT_EQ(Block(), made) << k;
  }
}

}  // namespace

}  // namespace menu_item_item_save_game_test
