// Room 0x206: the restraints' props by the flags the room is entered with, the partner killed by a
// gunshot alert at her place but not in the armoured outfit, the arrival from room 0x20d with its
// money, returned items and call, and a later entry after the sequence.
#include <gtest/gtest.h>

#include "prog/effect/fade/fade.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r206_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;
using scenario_test::Bytes;

constexpr uint16_t kRoom = 0x206;

class R206 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.previousRoom = 0x205;
    g_SystemWork->game.costumeChoice = 0;
    g_SystemWork->game.partnerHp = 600;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 5, 6, 7, 8, 9, 11}) aev.push_back(ScriptArea(id, false));
    Build(aev);
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.previousRoom = 0;
    g_SystemWork->game.costumeChoice = 0;
    FadeReset();  // the after-chapter step's fades
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    SetObjects({{8}, {9}, {12}, {13}, {14}});
    St2Test::Start(kRoom, flags, room_test::R206File(), R206Init);
  }
};

TEST_F(R206, TheRestraintsPropsFollowTheirFlags) {
  struct Case {
    uint32_t flags;
    std::vector<int> props;
  };
  for (const Case& c : {Case{0, {12, 13, 14}}, Case{Flag(2), {12, 14}}, Case{Flag(1) | Flag(3), {13}}}) {
    SCOPED_TRACE(c.flags);
    Trace().clear();
    Start(c.flags | Flag(5));
    RoomFrames(R206Frame, 2);
    EXPECT_EQ(Lines("RestraintProp").size(), c.props.size());
    for (int n : c.props) EXPECT_TRUE(Traced("RestraintProp " + std::to_string(n))) << n;
    for (int k = 0; k < 3; ++k) {
      const bool down = (c.flags & Flag(1 + k)) != 0;
      EXPECT_EQ((SetObjGet(12 + k)->flags & UNIT_DATA_BOUND) == 0, down) << 12 + k;
    }
    EXPECT_TRUE(Traced("ScePlayerPortGet().PartnerSpawn"));
    EvtTaskKillAll();
  }
}

// A gunshot alert at the partner's place kills her, unless she wears the armoured outfit.
TEST_F(R206, AGunshotAlertAtThePartnerKillsHerButNotInTheArmouredOutfit) {
  if (!g_AlertEventPool.entries) {
    ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool));
  }
  for (uint8_t costume : {0, 2}) {
    SCOPED_TRACE(int{costume});
    Trace().clear();
    g_SystemWork->game.costumeChoice = costume;
    g_SystemWork->game.partnerHp = 600;
    EnemyBase* partner = Partner(Vec4{0.0f, 0.0f, 900.0f, 1.0f});
    ASSERT_NE(partner, nullptr);
    Start(Flag(5));
    RoomFrames(R206Frame, 3);
    ASSERT_TRUE(AlertEventAdd(&g_AlertEventPool, 1, 30, partner->position, 500.0f, 500.0f));
    RoomFrames(R206Frame, 3);
    EXPECT_EQ(Traced("PartnerKilled"), costume != 2);
    EXPECT_EQ(g_SystemWork->game.partnerHp, costume != 2 ? -1 : 600);
    EvtTaskKillAll();
    AlertEventPoolDestroy(&g_AlertEventPool);
    ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool));
  }
}

// The first arrival from room 0x20d: locks 65 and 66, the scene, the money merged, the second
// character's items handed back (none turned here: no case screen) and call 16.
TEST_F(R206, TheArrivalFrom20dMergesTheMoneyReturnsTheItemsAndMakesCall16) {
  g_SystemWork->game.previousRoom = 0x20d;
  g_SystemWork->game.money = 100;
  g_SystemWork->game.otherMoney = 250;
  GameProgressFlagClear(35);
  ASSERT_TRUE(ItemInventoryInit());
  Start(Flag(0));
  RoomFrames(R206Frame, 10);
  EXPECT_TRUE(Traced("RoomFlagSet 4"));
  EXPECT_TRUE(Traced("ProgressFlagSet 35"));
  EXPECT_TRUE(RoomDoorUnlockIs(65));
  EXPECT_TRUE(RoomDoorUnlockIs(66));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r206s20.evd"));
  EXPECT_TRUE(Traced("ItemTransferOwner"));
  EXPECT_FALSE(Traced("SsRequest"));
  EXPECT_TRUE(Traced("SsCommCall"));
  EXPECT_TRUE(Traced("RoomFlagSet 7"));
  EXPECT_TRUE(Traced("RoomFlagSet 9"));
  EXPECT_EQ(g_SystemWork->game.money, 350u);
  EXPECT_EQ(g_SystemWork->game.otherMoney, 0u);
  for (int n : {12, 13, 14}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
  // Entered again: the arrival does not play again, and the after-chapter step is done.
  EvtTaskKillAll();
  Trace().clear();
  Start(RoomGetState(kRoom)->flags);
  RoomFrames(R206Frame, 10);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r206s20.evd"));
  EXPECT_FALSE(Traced("SsCommCall"));
  EXPECT_EQ(g_SystemWork->game.money, 350u);
}

// A firearm the second character carried is turned back into the main character's case: the arrival
// opens the case screen instead of the fade.
TEST_F(R206, TheSecondCharactersFirearmOpensTheCaseScreenOnTheArrival) {
  g_SystemWork->game.previousRoom = 0x20d;
  ASSERT_TRUE(ItemInventoryInit());
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  ASSERT_TRUE(ItemAdd(uint16_t{35}, 1u));
  ItemEntry* gun = g_ItemInventory.lastAdded;
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  Start(Flag(0));
  RoomFrames(R206Frame, 10);
  EXPECT_TRUE(Traced("SsRequest"));
  EXPECT_EQ(gun->owner, ITEM_OWNER_MAIN);
  EXPECT_EQ(gun->placed, 0) << "in the overflow area";
}

TEST_F(R206, AnEntryAfterTheSequenceSpawnsNoPartnerAndStartsNoScript) {
  Start(Flag(0) | Flag(5) | Flag(6));
  RoomFrames(R206Frame, 3);
  EXPECT_FALSE(Traced("ScePlayerPortGet().PartnerSpawn"));
  EXPECT_EQ(Calls("RoomTaskStart"), 0);
  EXPECT_TRUE(Traced("SetObjCreate")) << "the placed object";
  EXPECT_FALSE(Faulted());
  EXPECT_NE(AreaIsEnabled(11), 0);
}

}  // namespace

}  // namespace room_st2_r206_test
