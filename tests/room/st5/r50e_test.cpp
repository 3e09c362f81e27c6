// Room 0x50e: the chapter start only on the first entry (card 22, r50es00, r50es01 unless the first was
// fast-forwarded, area 149, the sound set, the map screen, the emitters once the screen is closed);
// the doors at set-up; the first ambush of entries 0 to 8; the second after the first wave has thinned
// to four and 5400 frames or the four shop flags, never while global flag 70 holds it; its skip binding
// entries 11 to 14 once; the checkpoint's snapshot once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5late_fixture.h"

namespace room_st5_r50e_test {

namespace {

using room_test::Flag;
using room_test::St5LateTest;

constexpr uint16_t kRoom = 0x50e;
constexpr char kS00[] = "EvtPlay event/evd/r50es00.evd", kS01[] = "EvtPlay event/evd/r50es01.evd";

class R50e : public St5LateTest {
 protected:
  void TearDown() override {
    ShopFlags(false);
    St5LateTest::TearDown();
  }
  void Start(uint32_t flags) {
    ClearScene();
    EtcReset();
    for (int n : {3, 6, 7, 8}) DoorAt(n);
    std::vector<int> entries;
    Begin(kRoom, 0x50d, flags,
          {PresenceArea(2), PresenceArea(4), PresenceArea(5), PresenceArea(27), PresenceArea(28), ScriptArea(30),
           ScriptArea(31), ScriptArea(32), PresenceArea(149), FlagArea(70)},
          room_test::R50eFile(), R50eInit, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14});
  }
  // The first ambush played out, the second's wait started.
  // The first ambush played out, its characters active from their first move, the second's wait started.
  void AmbushOne() {
    PlayerTo(At(30));
    for (int f = 0; f < 5; ++f) {
      RoomFrames(R50eFrame, 1);
      AllActive();
    }
    PlayerAway();
  }
  static bool SecondStarted() { return RoomFlag(kRoom, 1); }
  // Shop flags 118 to 121 set, or none of them.
  static void ShopFlags(bool on) {
    for (uint32_t n = 118; n <= 121; ++n) {
      uint32_t& word = g_SystemWork->game.shopFlags[n / 32];
      word = on ? word | Flag(static_cast<int>(n % 32)) : word & ~Flag(static_cast<int>(n % 32));
    }
  }
};

TEST_F(R50e, TheFirstEntryShowsCard22ThenTheScenesAndTheMap) {
  Start(0);
  EXPECT_TRUE(RoomFlag(kRoom, 0)) << "marked at the set-up's end";
  EXPECT_EQ(Calls("SndEmitterEnable"), 2);
  ChapterStartFrames(R50eFrame, 22, kS00, kS01);
  EXPECT_LT(Position("AreaTrigger"), Position("BgmSetRoomSoundSet"));
  EXPECT_EQ(Calls("SndAmbienceStart"), 2);
  EXPECT_EQ(Calls("SndEmitterEnable"), 2) << "the emitters wait for the screen";
  StatFlagSet(SS_STAT_MAY_OPEN);
  RoomFrames(R50eFrame, 2);
  EXPECT_EQ(Calls("SndEmitterEnable"), 4);
  EXPECT_FALSE(Traced("RoomFault no chapter card data"));
}

TEST_F(R50e, AFastForwardedFirstSceneDropsTheSecond) {
  Start(0);
  ASSERT_TRUE(Scene("evt_r60es00_func", EVT_PHASE_SKIPPED));
  EXPECT_TRUE(RoomFlag(kRoom, 2));
  RoomFrames(R50eFrame, 30);
  EXPECT_TRUE(Traced(kS00));
  EXPECT_FALSE(Traced(kS01));
  scene_test::Recorded().fades.clear();
  Scene("evt_r60es01_func", EVT_PHASE_FRAME);
  EXPECT_TRUE(scene_test::Recorded().fades.empty());
  Scene("evt_r60es01_func", EVT_PHASE_END);
  EXPECT_EQ(scene_test::Recorded().fades, std::vector<int>{1000});
}

TEST_F(R50e, ALaterEntrySelectsTheSoundSetAndNoChapterStart) {
  Start(Flag(0));
  RoomFrames(R50eFrame, 30);
  EXPECT_TRUE(card_.calls.empty());
  EXPECT_FALSE(Traced(kS00));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  EXPECT_EQ(Calls("SndEmitterEnable"), 0);
}

TEST_F(R50e, TheDoorsAtSetUpAndTheLockedDoubleDoor) {
  Start(Flag(0));
  EXPECT_EQ(Calls("EmDoorOpenFrom"), 2);
  EXPECT_EQ(Calls("EmDoorClose"), 2);
  EXPECT_TRUE(Traced("EmDoorLinkPair"));
  AreaTrigger(31);
  RoomFrames(R50eFrame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{1});
  Start(Flag(0) | Flag(1));
  EXPECT_EQ(Calls("EmDoorClose"), 0) << "free after the second ambush";
}

TEST_F(R50e, TheFirstAmbushBindsEntries0To8AndWaitsForTheSecond) {
  Start(Flag(0));
  AmbushOne();
  EXPECT_TRUE(RoomFlag(kRoom, 3));
  EXPECT_EQ(CreatedOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 10}), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_TRUE(Traced("CamSetById 13"));
  Start(Flag(0) | Flag(3));
  PlayerTo(At(30));
  RoomFrames(R50eFrame, 5);
  EXPECT_TRUE(CreatedOf({0, 1, 2}).empty()) << "once";
}

// The second ambush's wait: at most four active, then 5400 frames or shop flags 118 to 121; global flag
// 70 holds it for the visit.
TEST_F(R50e, TheSecondAmbushWaitsForTheWaveToThinAndTimeOrTheShop) {
  struct Case {
    int keep;      // of the nine, left active
    bool shop;     // the four shop flags set
    bool hold;     // the player in global flag 70's area
    int frames;
    bool started;
  };
  for (const Case& c : {Case{5, true, false, 60, false}, Case{4, true, false, 60, true}, Case{4, false, false, 5300, false},
                        Case{4, false, false, 5420, true}, Case{0, true, true, 5420, false}}) {
    SCOPED_TRACE(testing::Message() << c.keep << " " << c.shop << " " << c.hold << " " << c.frames);
    ShopFlags(false);
    Start(Flag(0));
    AmbushOne();
    int left = 0;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (auto* e = static_cast<EnemyBase*>(u); e->setNumber <= 8 && left++ >= c.keep) Deactivate(e);
    if (c.hold) PlayerTo(FlagAt(70));
    RoomFrames(R50eFrame, 2);
    ShopFlags(c.shop);
    RoomFrames(R50eFrame, c.frames);
    EXPECT_EQ(SecondStarted(), c.started);
  }
}

// Entered again between the ambushes (left, or continued from a snapshot taken after the first): the
// wait starts at the set-up, so the second ambush still frees the double door; after it, nothing again.
TEST_F(R50e, AnEntryBetweenTheAmbushesStillBringsTheSecond) {
  ShopFlags(true);
  Start(Flag(0) | Flag(3));
  RoomFrames(R50eFrame, 30);
  EXPECT_TRUE(SecondStarted());
  EXPECT_TRUE(Traced("EmDoorRelease"));
  EXPECT_TRUE(Created(10));
  Start(Flag(0) | Flag(1) | Flag(3));
  RoomFrames(R50eFrame, 30);
  EXPECT_FALSE(Created(10));
  EXPECT_FALSE(Traced("EmDoorRelease"));
}

TEST_F(R50e, TheSecondAmbushBindsItsLateWaveOnceWhetherSkippedOrNot) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    ShopFlags(false);
    Start(Flag(0));
    AmbushOne();
    ReleaseCharacters();
    ShopFlags(true);
    for (int f = 0; f < 5 && !SecondStarted(); ++f) RoomFrames(R50eFrame, 1);
    ASSERT_TRUE(SecondStarted());
    EXPECT_TRUE(Traced("EmDoorRelease"));
    EXPECT_EQ(AreaIsEnabled(31), 0);
    if (skip) {
      g_PadWork.TRG = PADW_SKIP;
      RoomFrames(R50eFrame, 1);
      g_PadWork.TRG = 0;
      EXPECT_EQ(FlagArrayTest(1), 0u) << "skipped before the late wave";
    }
    RoomFrames(R50eFrame, 30);
    EXPECT_EQ(CreatedOf({10, 11, 12, 13, 14}), (std::vector<int>{10, 11, 12, 13, 14}));
    int late = 0;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      const int n = static_cast<EnemyBase*>(u)->setNumber;
      late += n >= 11 && n <= 14;
    }
    EXPECT_EQ(late, 4);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_TRUE(Traced("BgmRoomPlay") || Traced("RoomTaskStart"));
  }
}

TEST_F(R50e, TheCheckpointTakesTheSnapshotOnce) {
  Start(Flag(0));
  PlayerTo(At(32));
  RoomFrames(R50eFrame, 3);
  EXPECT_TRUE(RoomFlag(kRoom, 5));
  EXPECT_EQ(Calls("GameSnapshotSave"), 1);
  Start(Flag(0) | Flag(5));
  PlayerTo(At(32));
  RoomFrames(R50eFrame, 3);
  EXPECT_EQ(Calls("GameSnapshotSave"), 0);
}

}  // namespace

}  // namespace room_st5_r50e_test
