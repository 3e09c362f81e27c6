#include "prog/menu/option/option_menu.h"

#include <gtest/gtest.h>

#include "menu/menu_fakes.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "runtime/work_records_kept.h"

namespace menu_option_option_menu_test {

namespace {

using menu_test::BoundFakes;

constexpr int M = MENU_LAYOUT_MAIN;

class OptionMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SystemWork->sysFlags = 0;
    g_SystemWork->game.status3 = 0;
    g_SystemWork->game.playerKind = 0;
    g_OptionWork->optionBits = 0;
    g_OptionWork->optionByte1 = 0;
  }
  // One frame with the newly pressed bits.
  int Press(uint32_t trg) {
    g_PadWork.TRG = trg;
    const int left = OptionMenuStep();
    g_PadWork.TRG = 0;
    return left;
  }
  int Idle() { return Press(0); }
  uint8_t Item() const { return g_OptionMenu.item; }
  uint8_t Sub() const { return g_OptionMenu.subItem; }
  int LastHelp() const { return fakes_.layout.LastIn(0); }

  WorkRecordsKept kept_;
  BoundFakes fakes_;
};

TEST_F(OptionMenuTest, TheRuntimesModeNumbersPickTheHelpFlagsAndFont) {
  OptionScreenOpen(0);  // the game's number for a room
  Idle();
  EXPECT_EQ(fakes_.layout.opened.back().flags, 148u);
  EXPECT_EQ(fakes_.layout.opened.back().font, 0);
  EXPECT_TRUE(fakes_.host.Played(51));
  EXPECT_TRUE(fakes_.host.Logged("overlay save"));
  EXPECT_EQ(fakes_.layout.hidden.count({M, 33}), 1u);
  OptionScreenOpen(1);  // over the title
  Idle();
  EXPECT_EQ(fakes_.layout.opened.back().flags, 145u);
  EXPECT_EQ(fakes_.layout.opened.back().font, 4);
  OptionScreenClose();
  EXPECT_EQ(fakes_.layout.hidden.count({M, 33}), 0u);
  EXPECT_TRUE(fakes_.host.Logged("overlay restore"));
}

TEST_F(OptionMenuTest, TheMainMenuSkipsItsHiddenRowsAndGreysTheDataItemOverTheTitle) {
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  EXPECT_EQ(Item(), 0);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Item(), 1);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Item(), 4);  // 2 and 3 are skipped
  EXPECT_EQ(LastHelp(), 148);
  Press(PADW_MENU_UP);
  EXPECT_EQ(Item(), 1);
  EXPECT_EQ(fakes_.layout.At(M, 42, 4).colour[3], 0);  // the hidden rows are drawn with colour 0

  g_SystemWork->game.status3 = STATUS3_TITLE;
  OptionMenuOpen(OPTION_MENU_TITLE);
  EXPECT_EQ(Item(), 1);  // the cursor starts past the greyed item
  Press(PADW_MENU_UP);
  EXPECT_EQ(Item(), 1);
  EXPECT_EQ(fakes_.layout.At(M, 42, 2).colour[0], 64);
  Press(PADW_CONFIRM);
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_SUB);  // the settings
}

// The highlight's colour track restarts whenever the item changes: a cursor move or a cancel that puts
// the cursor on the back item, in the main menu and the sub-menus; a cancel already there changes none.
TEST_F(OptionMenuTest, TheHighlightRestartsWhenACancelMovesTheCursor) {
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  int& highlight = fakes_.layout.At(M, 42, 8).frame;
  highlight = 17;
  Press(PADW_CANCEL);
  EXPECT_EQ(Item(), 4);
  EXPECT_EQ(highlight, 0);
  Press(PADW_MENU_UP);
  Press(PADW_MENU_UP);
  EXPECT_EQ(Item(), 0);
  Press(PADW_CONFIRM);  // the data sub-menu
  ASSERT_EQ(g_OptionMenu.state, OPTION_STATE_SUB);
  highlight = 17;
  Press(PADW_CANCEL);
  EXPECT_EQ(Sub(), 3);
  EXPECT_EQ(highlight, 0);
  highlight = 17;
  Press(PADW_MENU_UP);
  EXPECT_EQ(highlight, 0);
  Press(PADW_MENU_DOWN);
  highlight = 17;
  Press(PADW_CANCEL);  // on the back item: back to the main menu
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_MAIN);
}

TEST_F(OptionMenuTest, TheOptionsButtonLeavesFromTheMainMenuOnly) {
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  Press(PADW_MENU_DOWN);
  Press(PADW_CONFIRM);  // the settings
  EXPECT_EQ(Press(PADW_SELECT), 0);
  EXPECT_EQ(Idle(), 0);
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_SUB);
  Press(PADW_CANCEL);  // to back
  Press(PADW_CANCEL);  // back to the main menu
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_MAIN);
  EXPECT_EQ(Press(PADW_SELECT), 0);
  EXPECT_EQ(Idle(), 1);  // left on the step after
}

TEST_F(OptionMenuTest, TheRestartQuestionAndTheGreyedLoadInTheBonusModes) {
  g_SystemWork->sysFlags = SYS_FLAG_BONUS;
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  Press(PADW_CONFIRM);  // the data sub-menu
  EXPECT_EQ(Sub(), 0);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Sub(), 2);  // the load item is skipped
  EXPECT_EQ(fakes_.layout.At(M, 42, 3).colour[0], 64);
  Press(PADW_MENU_UP);
  Press(PADW_CONFIRM);
  const menu_test::MesOpened q = fakes_.layout.opened.back();
  EXPECT_EQ(q.message, 167);
  EXPECT_EQ(q.flags, (148u & ~0x80u) | 0x40u);
  EXPECT_TRUE(fakes_.layout.Logged("cursor 0 1"));
  EXPECT_TRUE(fakes_.host.Played(55));
  Press(PADW_MENU_RIGHT);
  EXPECT_EQ(fakes_.host.sounds.back(), 52);
  fakes_.layout.answer = 2;  // the second answer: back to the list
  Idle();
  EXPECT_EQ(fakes_.host.sounds.back(), 57);
  EXPECT_FALSE(fakes_.host.Logged("restart room"));
  Press(PADW_CONFIRM);
  fakes_.layout.answer = 1;
  EXPECT_EQ(Idle(), 1);
  EXPECT_TRUE(fakes_.host.Logged("restart room"));
  EXPECT_TRUE(fakes_.host.Played(56));
}

TEST_F(OptionMenuTest, QuittingWaitsForTheConfirmationSound) {
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  Press(PADW_CONFIRM);
  Press(PADW_MENU_DOWN);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Sub(), 2);
  Press(PADW_CONFIRM);
  EXPECT_EQ(fakes_.layout.opened.back().message, 153);
  fakes_.layout.answer = 1;
  fakes_.host.soundPlaying = true;
  Idle();
  EXPECT_TRUE(fakes_.host.Played(56));
  fakes_.layout.answer = 0;
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_EQ(g_SystemWork->sysFlags & (SYS_FLAG_RESET_REQUEST | SYS_FLAG_POWER_OFF), 0u);
  fakes_.host.soundPlaying = false;
  Idle();
  // SystemWork's first byte is 0 here: system flag 16, which the reset check turns into a reset.
  EXPECT_EQ(g_SystemWork->sysFlags & SYS_FLAG_POWER_OFF, SYS_FLAG_POWER_OFF);
  EXPECT_EQ(Idle(), 1);
  g_SystemWork->sysFlags = 0;
  g_SystemWork->developerHost = 1;
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  g_OptionMenu.state = OPTION_STATE_SUB;
  g_OptionMenu.item = OPTION_ITEM_DATA;
  g_OptionMenu.subItem = 2;
  Press(PADW_CONFIRM);
  fakes_.layout.answer = 1;
  Idle();
  Idle();
  EXPECT_EQ(g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST, SYS_FLAG_RESET_REQUEST);
}

TEST_F(OptionMenuTest, TheLoadScreenRebuildsTheMenuWhenNothingWasLoaded) {
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  Press(PADW_CONFIRM);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Sub(), 1);
  Press(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Logged("load screen"));
  EXPECT_TRUE(fakes_.host.Logged("display 512x448"));
  EXPECT_TRUE(fakes_.host.Logged("hud rebuild"));
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_MAIN);
  fakes_.host.loadAnswer = true;
  Press(PADW_CONFIRM);
  Press(PADW_MENU_DOWN);
  Press(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Logged("restart room"));
  EXPECT_EQ(Idle(), 1);
}

TEST_F(OptionMenuTest, SettingsAreWrittenOnConfirm) {
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  Press(PADW_MENU_DOWN);
  Press(PADW_CONFIRM);  // the settings, on item 0 (invert)
  Press(PADW_MENU_LEFT);
  EXPECT_TRUE(fakes_.host.Played(53));
  Press(PADW_CONFIRM);
  EXPECT_EQ(g_OptionWork->optionBits & OPTION_INVERT, OPTION_INVERT);
  EXPECT_TRUE(fakes_.host.Played(58));
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Sub(), 2);  // the vibration row is skipped
  Press(PADW_MENU_RIGHT);  // right sets the weapon-action style on
  Press(PADW_CONFIRM);
  EXPECT_EQ(g_OptionWork->optionBits & OPTION_WEAPON_STYLE, OPTION_WEAPON_STYLE);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Sub(), 4);
  // The hidden vibration row still writes its bit and gives the short vibration.
  g_OptionMenu.subItem = 1;
  g_SystemWork->room.gameFlags = GAME_FLAG_NO_VIBRATION;
  Press(PADW_MENU_LEFT);
  Press(PADW_CONFIRM);
  EXPECT_EQ(g_OptionWork->optionBits & OPTION_VIBRATION, OPTION_VIBRATION);
  EXPECT_TRUE(fakes_.host.Logged("vibrate 10 255"));
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_NO_VIBRATION, 0u);
  // The screen sub-menu writes byte 11 at once.
  g_OptionMenu.subItem = 3;
  Press(PADW_CONFIRM);
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_SCREEN);
  Press(PADW_MENU_RIGHT);
  EXPECT_EQ(g_OptionWork->optionByte1, 1);
  EXPECT_EQ(fakes_.layout.At(M, 42, 32).reverse, 0);
  Press(PADW_MENU_LEFT);
  EXPECT_EQ(g_OptionWork->optionByte1, 0);
  EXPECT_EQ(fakes_.layout.At(M, 42, 35).reverse, 0xF);
  Press(PADW_CANCEL);
  Press(PADW_CANCEL);
  EXPECT_EQ(g_OptionMenu.state, OPTION_STATE_SUB);
  EXPECT_EQ(Sub(), 3);
}

TEST_F(OptionMenuTest, TheWeaponStyleIsGreyedForOtherCharacters) {
  g_SystemWork->game.playerKind = 2;
  OptionMenuOpen(OPTION_MENU_IN_GAME);
  Press(PADW_MENU_DOWN);
  Press(PADW_CONFIRM);
  Press(PADW_MENU_DOWN);
  EXPECT_EQ(Sub(), 4);
  EXPECT_EQ(fakes_.layout.At(M, 42, 17).colour[0], 64);
}

TEST_F(OptionMenuTest, TheOptionsMayOpenOnlyWithoutTheBlockingFlags) {
  g_SystemWork->game.status1 = 0;
  g_SsContext.running = 0;
  EXPECT_EQ(OptionScreenOpenCheck(), 1);
  for (uint32_t flag : {uint32_t{STATUS1_NO_OPTIONS_A}, uint32_t{STATUS1_NO_OPTIONS_B}, uint32_t{STATUS1_OPTIONS_ONLY_CLEAR}}) {
    g_SystemWork->game.status1 = flag;
    EXPECT_EQ(OptionScreenOpenCheck(), 0) << flag;
  }
  g_SystemWork->game.status1 = 0;
  g_SsContext.running = 1;
  EXPECT_EQ(OptionScreenOpenCheck(), 0);
  g_SsContext.running = 0;
}

}  // namespace

}  // namespace menu_option_option_menu_test
