// Room 0x201: the platform's slots in every order and its ride down with the three items, its skipped
// scenes, the shutter's rise and fall, the fight's shortcut, the gate opened by the one-way lever, the
// set-up of later entries, the hanging objects under another language, and bad room data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "prog/menu/item/item_inventory.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/event/evt_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r201_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x201;
using room_test::Flag;
// The slot flags 6 to 8 are checked as one group once the three items are in. Flag 9 comes from
// the raising scene. With both sets on, a later entry shows the platform down, so the slots
// outweigh kRaised.
constexpr uint32_t kSlots = Flag(6) | Flag(7) | Flag(8), kRaised = Flag(9);
// The raised height and the length of the ride: lowered, the platform stands at 4000 - 6012 =
// -2012.
constexpr float kPlatformY = 4000.0f, kDrop = 6012.0f;

// Fixture for the room's tests. Several tests enter the room more than once on the same world, so
// whatever a run changes (areas, trace, flags, heights) has to be put back by the test before its
// next Start.
class R201 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    g_SystemWork->game.enemySetList = 2;
    g_SystemWork->game.progressFlags[0] = 0;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    // Global flag 1 is expected on after a later entry, so it must start off here for that check
    // to mean anything.
    FlagArrayClear(1);
    Areas();
    PlayerAway();
    scene_test::SetRecord platform;
    platform.index = 92, platform.y = kPlatformY;
    SetObjects({{83}, {87}, platform, {99}, {64}});
    // The three item models are kept in slot_ because the ride moves and then hides them, and the
    // first test reads their height and bound flag afterwards.
    for (int k = 0; k < 3; ++k) {
      slot_[k] = Character(0x60, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
      slot_[k]->hp = 0;  // no character the areas test
      AreaBindItemModel(148 + k, slot_[k]);
    }
  }
  // The inventory, pad, language and enemy list are globals that outlive the fixture, so they go
  // back to zero before the base tears down.
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    g_PadChannels[0] = PadChannel{};
    g_OptionWork->language = 0;
    g_SystemWork->game.enemySetList = 0;
    St2Test::TearDown();
  }
  // Builds the room's areas afresh. The room switches areas off as its scenes end, so a test calls
  // this again before another Start; otherwise an area left off by the last run could pass for the
  // work of the new one.
  void Areas() {
    std::vector<scene_test::AreaDef> aev, ita;
    for (uint8_t id : {8, 9, 11, 12, 15, 16, 17, 27, 32, 34}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {0, 1, 2, 3, 40, 5, 7, 10, 13, 18, 19, 20, 21, 22, 23, 24, 26, 35, 36, 37, 41})
      aev.push_back(PresenceArea(id));
    // Area 42 also answers to the partner, since the shutter test stands the partner there while
    // the shutter comes down.
    scene_test::AreaDef underShutter = PresenceArea(42);
    underShutter.checker = AREA_CHECK_PLAYER | AREA_CHECK_PARTNER;
    aev.push_back(underShutter);
    for (uint8_t id : {38, 39}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;  // the one-shots' prompts
      aev.push_back(a);
    }
    for (int id : {128, 143, 144, 148, 149, 150}) {
      scene_test::AreaDef a = ItemArea(id);
      if (id >= 148) a.kind = AREA_KIND_ITEM;
      ita.push_back(a);
    }
    Build(aev, ita);
  }
  // Enters the room with the given room flags already set; absent lists the room file's blocks to
  // leave out, which is how the bad-data test provokes its faults.
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    St2Test::Start(kRoom, flags, room_test::R201File(absent), R201Init);
  }
  // A missing object gives -1, a height no test expects, so the check fails with a readable value
  // instead of reading through null.
  static float Y(int n) { return SetObjGet(n) ? SetObjGet(n)->position.y : -1.0f; }
  // Stands in for using an item from the menu: the number is left in the inventory and the
  // following room frames act on it.
  static void Use(uint16_t item) { g_ItemInventory.used = static_cast<int16_t>(item); }
  static const std::vector<int>& Messages() { return scene_test::Recorded().messages; }
  // Room frames until the message count reaches n (at most 60).
  static void UntilMessages(size_t n) {
    // The limit lets a message that never comes end in a failed check rather than an endless loop.
    for (int i = 0; i < 60 && Messages().size() < n; ++i) RoomFrames(R201Frame, 1);
  }
  EnemyBase* slot_[3] = {};
};

// The order array starts sorted, so next_permutation reaches all 6 orders. Looking at the slots
// gives message 3, the first and second items give 4 each, and the third gives none because the
// ride follows.
TEST_F(R201, TheItemsInEveryOrderGiveMessages3Then4ThenNoneAndThePlatformGoesDownWithTheThree) {
  std::array<uint16_t, 3> order{30, 31, 57};
  do {
    SCOPED_TRACE(std::to_string(order[0]) + " " + std::to_string(order[1]) + " " + std::to_string(order[2]));
    Trace().clear();
    scene_test::Recorded().messages.clear();
    Areas();
    for (int k = 0; k < 3; ++k) AreaBindItemModel(148 + k, slot_[k]);
    RoomGetState(kRoom)->flags = 0;
    // The previous order left the platform at -2012, and this pass expects it at 4000 straight
    // after Start.
    SetObjGet(92)->position.y = kPlatformY;
    GameProgressFlagClear(69);
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    Start(kRaised);
    EXPECT_FLOAT_EQ(Y(92), kPlatformY);
    PlayerTo(At(27));  // the slots looked at first
    UntilMessages(1);
    PlayerAway();
    RoomFrames(R201Frame, 2);
    for (uint16_t item : order) {
      const size_t before = Messages().size();
      Use(item);
      for (int i = 0; i < 40 && !Traced("SndSeRequest 6 20"); ++i) RoomFrames(R201Frame, 1);
      // After the third item no message comes, so this runs its full 60 frames, which the ride's
      // scene can use.
      UntilMessages(before + 1);
      RoomFrames(R201Frame, 20);
      // The line is taken out so that the next item waits for its own sound; left in, the loop
      // above would stop at once.
      Trace().erase(std::remove(Trace().begin(), Trace().end(), "SndSeRequest 6 20"), Trace().end());
    }
    EXPECT_EQ(Messages(), (std::vector<int>{3, 4, 4}));
    ASSERT_TRUE(FramesUntil(R201Frame, "DoorUnlockSet 52", 300));
    EXPECT_NEAR(Y(92), kPlatformY - kDrop, 0.01f);
    for (int k = 0; k < 3; ++k) {
      // The models ride with the platform, from 3908 to 3908 - 6012 = -2104, keeping their 92
      // units below its recorded height.
      EXPECT_NEAR(slot_[k]->position.y, 3908.0f - kDrop, 0.01f) << k;  // carried down
      EXPECT_EQ(slot_[k]->flags & UNIT_DATA_BOUND, 0u) << k;            // then hidden
    }
    EXPECT_NE(GameProgressFlagTest(69), 0);
    EXPECT_TRUE(Traced("DoorUnlockSet 52"));
    EXPECT_EQ(AreaIsEnabled(26), 0);
    EXPECT_EQ(RoomGetState(kRoom)->flags & kSlots, kSlots);
    // Tasks still running would carry on into the next order's entry.
    EvtTaskKillAll();
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(R201, ASkippedPlatformSceneStillEndsInItsState) {
  // Raising: area 34 on the first visit, skipped in its move.
  Start(0);
  EXPECT_NEAR(Y(92), kPlatformY - kDrop, 0.01f);  // down at first
  EXPECT_EQ(AreaIsEnabled(26), 0);
  PlayerTo(At(34));
  ASSERT_TRUE(FramesUntil(R201Frame, "SndSeRequest 6 18", 40));
  PlayerAway();
  RoomFrames(R201Frame, 3);
  // The skip comes a few frames into the move, so the exact heights, flags and area states below
  // must come from the scene's ending and not from the movement having run its course.
  EvtSkip();
  RoomFrames(R201Frame, 2);
  EXPECT_NEAR(Y(92), kPlatformY, 0.01f);
  EXPECT_NE(AreaIsEnabled(26), 0);
  EXPECT_NE(FlagArrayTest(2), 0);
  EXPECT_TRUE(Traced("RoomFlagSet 9"));
  // Lowering: the three items placed, the ride skipped.
  for (uint16_t item : {30, 31, 57}) {
    Use(item);
    RoomFrames(R201Frame, 30);
  }
  ASSERT_TRUE(FramesUntil(R201Frame, "SndSeRequest 6 18", 60));
  RoomFrames(R201Frame, 3);
  EvtSkip();
  RoomFrames(R201Frame, 2);
  EXPECT_NEAR(Y(92), kPlatformY - kDrop, 0.01f);
  EXPECT_EQ(AreaIsEnabled(26), 0);
  EXPECT_NE(GameProgressFlagTest(69), 0);
  EXPECT_FALSE(Traced("RoomFault no set object 92"));
}

// Every later entry shows what was done and starts none of its one-time scripts.
TEST_F(R201, EveryLaterEntrySetsUpItsEndStateAndStartsNoOneTimeScript) {
  const uint32_t all = Flag(0) | Flag(1) | Flag(2) | Flag(4) | Flag(5) | kSlots | kRaised | Flag(10) | Flag(11) |
                       Flag(12) | Flag(13);
  GameProgressFlagSet(15);
  g_SystemWork->game.doorUnlockFlags[0] |= Flag(16);
  Start(all);
  EXPECT_NEAR(Y(92), kPlatformY - kDrop, 0.01f);
  EXPECT_FLOAT_EQ(Y(83), 2600.0f);
  EXPECT_NE(FlagArrayTest(1), 0);
  // Area 10 is off while the shutter is up, and 35 and 36 are off because flags 11 and 10 say
  // their hanging objects are down.
  for (int area : {10, 148, 149, 150, 35, 36}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  EXPECT_EQ(SetObjGet(87)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FLOAT_EQ(SetObjGet(99)->position.x, 4569.0f);  // the drops where they fell
  EXPECT_FLOAT_EQ(SetObjGet(64)->rotation.y, -0.23f);
  for (int area : {8, 9, 11, 15, 16, 27, 34}) {
    PlayerTo(At(area));
    RoomFrames(R201Frame, 3);
  }
  EXPECT_EQ(Calls("RoomTaskStart"), 1);  // the hanging objects' watcher, which ends at once
  EXPECT_EQ(Calls("CamSetById"), 0);
  EXPECT_EQ(Calls("RoomFlagSet"), 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(Traced("SndSeRequest 6 3"));
  GameProgressFlagClear(15);
}

TEST_F(R201, TheShutterRisesByItsStepToExactly2600AndFallsByAGrowingStep) {
  SetObjGet(83)->position.y = 0.0f;
  Start(kRaised);
  PlayerTo(At(11));
  RoomFrames(R201Frame, 2);
  EXPECT_EQ(Messages(), std::vector<int>{0});
  PlayerAway();
  Use(195);
  std::vector<float> ys;
  // Heights are sampled once a frame until the sound that marks the top, with a limit in case it
  // never comes.
  for (int i = 0; i < 120 && !Traced("SndSeRequest 6 37"); ++i) {
    RoomFrames(R201Frame, 1);
    ys.push_back(Y(83));
  }
  ASSERT_TRUE(Traced("SndSeRequest 6 37"));
  EXPECT_EQ(Messages(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(Traced("GameSnapshotSave"));
  // Frames in which the shutter stood still give equal neighbours; dropping them leaves one entry
  // for each step.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  ASSERT_GT(ys.size(), 40u);
  // 45 steps of 57.7778 make 2600. The first and last intervals are left out, and the exact end
  // height is checked separately below.
  for (size_t i = 2; i + 1 < ys.size(); ++i) EXPECT_NEAR(ys[i] - ys[i - 1], 57.7778f, 0.01f) << i;
  EXPECT_FLOAT_EQ(ys.back(), 2600.0f);
  EXPECT_EQ(AreaIsEnabled(10), 0);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
  EXPECT_TRUE(Traced("DoorUnlockSet 16") && Traced("DoorUnlockSet 67"));

  // The fight arms area 17, which lowers it with the partner under it moved out.
  EnemyBase* e86 = Placed(86, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40);
  EnemyBase* partner = Partner(At(42));
  // Order matters: area 16 starts the fight, and only then does area 17 lower the shutter.
  PlayerTo(At(16));
  RoomFrames(R201Frame, 2);
  PlayerTo(At(17));
  RoomFrames(R201Frame, 16);
  PlayerAway();
  ys.clear();
  for (int i = 0; i < 60 && !Traced("SndSeRequest 6 39"); ++i) {
    RoomFrames(R201Frame, 1);
    ys.push_back(Y(83));
  }
  ASSERT_TRUE(Traced("SndSeRequest 6 39"));
  EXPECT_FLOAT_EQ(ys.back(), 0.0f);
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<float> steps;
  for (size_t i = 1; i < ys.size(); ++i) steps.push_back(ys[i - 1] - ys[i]);
  ASSERT_GT(steps.size(), 5u);
  // Each step is 20 longer than the one before. The last is left out because the floor at 0 can
  // cut it short.
  for (size_t i = 1; i + 1 < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 20.0f, 0.01f) << i;
  EXPECT_NE(AreaIsEnabled(10), 0);
  EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(1), 0u);
  EXPECT_FLOAT_EQ(partner->position.y, 2000.0f);
  EXPECT_FLOAT_EQ(partner->position.z, -37000.0f);
  // Only y and z are replaced when the partner is moved out; x stays as it was.
  EXPECT_FLOAT_EQ(partner->position.x, At(42).x);

  // Entry 86 down: the shutter rises again.
  Deactivate(e86);
  ASSERT_TRUE(FramesUntil(R201Frame, "RoomFlagSet 0", 40));  // once the closing scene has let go
  // The first rise already left "SndSeRequest 6 37" in the trace, so it is cleared for the wait
  // below to see the second one.
  Trace().clear();
  ASSERT_TRUE(FramesUntil(R201Frame, "SndSeRequest 6 37", 120));
  EXPECT_FLOAT_EQ(Y(83), 2600.0f);
  EXPECT_TRUE(FramesUntil(R201Frame, "BgmRoomStop", 40));
}

TEST_F(R201, HoldingTheSkipCombinationInTheFightBringsEntry86To1HitPoint) {
  EnemyBase* e86 = Placed(86, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40);
  Start(kRaised | Flag(2));
  PlayerTo(At(16));
  RoomFrames(R201Frame, 20);
  EXPECT_EQ(e86->hp, 100);
  // Two buttons are held while the third arrives as a fresh press; TearDown clears the channel.
  g_PadChannels[0].button = 0x40 | 0x200;
  g_PadChannels[0].TRG = 0x400;
  RoomFrames(R201Frame, 2);
  EXPECT_EQ(e86->hp, 1);
  EXPECT_EQ(SetObjGet(87)->flags & UNIT_DATA_BOUND, 0u);
}

}  // namespace

namespace {

// The gate (instance 16) and the lever (28) as the scenery placements make them.
class R201Gate : public R201 {
 protected:
  void SetUp() override {
    R201::SetUp();
    lever_ = LeverAt(28);
    gate_ = GateAt(16);
    ASSERT_TRUE(lever_ && gate_);
  }
  EnemyBase* lever_ = nullptr;
  EnemyBase* gate_ = nullptr;
};

TEST_F(R201Gate, TheOneWayLeverOpensTheGateInItsSceneAndLaterEntriesShowItOpen) {
  Start(kRaised);
  RoomFrames(R201Frame, 2);
  EXPECT_EQ(EmLeverIsOn(lever_), 0);
  EXPECT_EQ(EmGateIsOpen(gate_), 0);
  EXPECT_TRUE(Traced("SndSeRequest 6 10") && Traced("SndSeRequest 6 11"));  // the gate's loops
  EXPECT_NE(AreaIsEnabled(3), 0);
  EXPECT_EQ(LeverOf(lever_)->mode, LEVER_MODE_STAYS_ON);
  // The lever is switched directly, so the test covers the room's reaction and not the player's
  // handling of it.
  EmLeverSetOn(lever_);
  ASSERT_TRUE(FramesUntil(R201Frame, "SndSeRequest 6 35", 3));
  ASSERT_TRUE(FramesUntil(R201Frame, "RoomFlagSet 5", 80));
  EXPECT_TRUE(Traced("CamSetById 6"));
  EXPECT_TRUE(Traced("EmGateOpen"));
  for (int area : {0, 1, 3, 40, 5}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  EvtTaskKillAll();
  Trace().clear();
  Areas();
  Start(kRaised | Flag(5));
  RoomFrames(R201Frame, 2);
  EXPECT_NE(EmLeverIsOn(lever_), 0);
  EXPECT_FALSE(Traced("SndSeRequest 6 10"));
  EXPECT_EQ(AreaIsEnabled(3), 0);
}

TEST_F(R201Gate, BadDataIsALineNamingTheRoomAndTheStepAndTheFlagsStay) {
  struct Case {
    const char* name;
    std::vector<int> absent;
    bool wrongClass, noPlatform;
    const char* fault;
  };
  // The case without a platform has to stay last, because nothing puts set object 92 back after
  // it.
  const Case cases[] = {
      {"wrong-class lever", {}, true, false, "RoomFault no lever at instance 28"},
      {"no motions", {28}, false, false, "RoomFault motion block 28"},
      {"no hanging blocks", {30, 31}, false, false, "RoomFault hanging object blocks 30 and 31"},
      {"no platform", {}, false, true, "RoomFault no set object 92"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace().clear();
    Areas();
    Placed(86, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40);
    if (c.wrongClass) {
      EtcReset();
      EtcAt(28, kEtcGate, gate_);  // a gate where the lever should be
      // EtcReset drops both instances, so the real gate is registered again beside the wrong one.
      EtcAt(16, kEtcGate, gate_);
    }
    if (c.noPlatform) SetObjects({{83}, {87}, {99}, {64}});
    Start(0, c.absent);
    RoomFrames(R201Frame, 3);
    EXPECT_TRUE(Traced(c.fault));
    EXPECT_EQ(RoomGetState(kRoom)->flags, 0u);
    EvtTaskKillAll();
    // Entry 86 is placed anew in each case, so the old one is released first.
    g_EnemyPool.Release(EmFindBySetNo(86));
    if (c.wrongClass) {
      EtcReset();
      EtcAt(28, kEtcLever, lever_);
      EtcAt(16, kEtcGate, gate_);
    }
  }
}

// The two hanging noise makers (A at z -33277, B at z -50004): each one brought down sets its flag
// and switches its area off; a later entry makes neither again.
TEST_F(R201, EachHangingObjectBroughtDownSetsItsFlagAndSwitchesItsAreaOff) {
  g_OptionWork->language = 0;
  Start(kRaised);
  // Finds a live noise maker by its exact z, or null if there is none; the position is the only
  // thing telling the two apart.
  const auto hanging = [](float z) -> ModelObject* {
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next) {
      auto* m = static_cast<ModelObject*>(o);
      if (ObjAs<ObjNoiseMaker>(m) && m->position.z == z) return m;
    }
    return nullptr;
  };
  ModelObject* a = hanging(-33277.0f);
  ModelObject* b = hanging(-50004.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Calls("ObjCreateNoiseMaker"), 2);
  RoomFrames(R201Frame, 2);
  EXPECT_FALSE(Traced("RoomFlagSet 10"));
  ObjNoiseMakerBreak(a);
  RoomFrames(R201Frame, 2);
  EXPECT_TRUE(Traced("RoomFlagSet 10"));
  // The numbers cross over: A has flag 10 and area 36, B has flag 11 and area 35.
  EXPECT_EQ(AreaIsEnabled(36), 0);
  EXPECT_NE(AreaIsEnabled(35), 0);
  ObjNoiseMakerBreak(b);
  RoomFrames(R201Frame, 2);
  EXPECT_TRUE(Traced("RoomFlagSet 11"));
  EXPECT_EQ(AreaIsEnabled(35), 0);
  EvtTaskKillAll();

  Trace().clear();
  Areas();
  Start(kRaised | Flag(10) | Flag(11));
  RoomFrames(R201Frame, 2);
  EXPECT_EQ(AreaIsEnabled(35), 0);
  EXPECT_EQ(AreaIsEnabled(36), 0);
  EXPECT_EQ(Calls("ObjCreateNoiseMaker"), 0);
}

TEST_F(R201, AnotherLanguageLeavesBothHangingAreasOff) {
  for (uint8_t language : {0, 1, 5}) {
    // Without a rebuild, areas switched off under one language would still be off for the next.
    Areas();
    g_OptionWork->language = language;
    Start(kRaised);
    RoomFrames(R201Frame, 2);
    // The comparison with a bool needs AreaIsEnabled to give exactly 1 for an area that is on, not
    // just a nonzero value.
    EXPECT_EQ(AreaIsEnabled(35), language == 0) << int(language);
    EXPECT_EQ(AreaIsEnabled(36), language == 0) << int(language);
    EvtTaskKillAll();
  }
}

}  // namespace

}  // namespace room_st2_r201_test
