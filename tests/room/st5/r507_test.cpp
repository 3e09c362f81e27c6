// Room 0x507: the guards replaced from the two reserves once each, a dead reserve brought back (not
// while global flag 64 is set, not past the four retired entries); the box that closes the event areas
// (open bounds, ids 16 to 32, active only); the event areas' order; the gate event (progress flag 193,
// the enemies removed, the player placed, the restart point, areas 27 and 28 armed); the six fixed
// enemies from the records built in place; the gates snapped open on a later entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/st5mid_fixture.h"

namespace room_st5_r507_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;

constexpr uint16_t kRoom = 0x507;
constexpr float kDegree = 0.017453292f;

class R507 : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    for (uint32_t n : {2u, 3u, 64u, 65u}) FlagArrayClear(n);
    St5MidTest::TearDown();
  }
  void Start(uint32_t flags) {
    ClearScene();
    Build({ScriptArea(4), ScriptArea(5), ScriptArea(6), ScriptArea(7), ScriptArea(20), ScriptArea(24),
           ScriptArea(25), ScriptArea(26), ScriptArea(27), ScriptArea(28), PresenceArea(17), FlagArea(64),
           FlagArea(65)});
    PlayerAway();
    for (int n = 0; n < 160; ++n) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    Entries({132, 134, 135, 136, 137, 139, 145, 146, 148, 149, 150, 151, 152});
    St3Test::Start(kRoom, flags, room_test::BlocksFile(40, {}), R507Init);
  }
  // The four guards placed for set numbers 141 to 144.
  void Guards() {
    for (int i = 0; i < 4; ++i) guards_[i] = Placed(141 + i, Vec4{-40000.0f, 0.0f, -40000.0f + 500.0f * i, 1.0f});
  }
  static EnemyBase* Reserve(int entry) { return EmFindBySetNo(entry); }
  // The reserves made active, as their first move makes them; with `fall`, the active ones fallen.
  static void Reserves(bool fall) {
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
      auto* e = static_cast<EnemyBase*>(b);
      if (e->setNumber != 145 && e->setNumber != 146) continue;
      if (fall && EmFlagTest(e, 5)) Deactivate(e);
      else if (!fall) e->stateBits |= 1u << 5;
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      RoomFrames(R507Frame, 1);
      Reserves(false);
    }
  }
  EnemyBase* guards_[4] = {};
};

// Each fallen guard takes a free reserve, one a frame, at most one per reserve; a third fallen guard
// takes none.
TEST_F(R507, GuardsAreReplacedFromTheTwoReservesOnceEach) {
  Start(0);
  Guards();
  Frames(2);
  EXPECT_EQ(Calls("Reserve"), 0);
  for (int i : {0, 1, 2}) Deactivate(guards_[i]);
  Frames(4);
  EXPECT_EQ(Calls("Guard "), 2);
  EXPECT_TRUE(Traced("Guard 0 replaced by reserve 0") || Traced("Guard 0 replaced by reserve 1"));
  EXPECT_NE(Reserve(145), nullptr);
  EXPECT_NE(Reserve(146), nullptr);
}

// A fallen reserve comes back while fewer than six have; its old unit goes to a retired entry, and with
// all four taken (the retired units not gone yet) no further one comes; none while flag 64 is set.
TEST_F(R507, AFallenReserveComesBackUntilTheRetiredEntriesAreFull) {
  Start(0);
  Guards();
  Deactivate(guards_[0]);
  Frames(3);
  ASSERT_EQ(Calls("Reserve"), 1) << "a reserve just made is not taken for fallen";
  PlayerTo(FlagAt(64));
  Reserves(true);
  RoomFrames(R507Frame, 3);
  EXPECT_EQ(Calls("Reserve"), 1) << "held by global flag 64";
  PlayerAway();
  for (int k = 0; k < 8; ++k) {
    Frames(2);  // made, then seen active
    Reserves(true);
  }
  EXPECT_EQ(Calls("Reserve"), 5) << "the first and four comebacks, one for each retired entry";
}

// Reserves that fall and are gone at once take no retired entry: they come back six times, no more.
TEST_F(R507, AtMostSixReservesComeBack) {
  Start(0);
  Guards();
  Deactivate(guards_[0]);
  Frames(3);
  ASSERT_EQ(Calls("Reserve"), 1);
  for (int k = 0; k < 10; ++k) {
    Frames(2);  // made, then seen active
    std::vector<BaseObject*> gone;
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
      const auto* e = static_cast<const EnemyBase*>(b);
      if (e->setNumber == 145 || e->setNumber == 146) gone.push_back(b);
    }
    for (BaseObject* b : gone) g_EnemyPool.ReleaseNow(b);
  }
  EXPECT_EQ(Calls("Reserve"), 7) << "the first and six comebacks";
  Deactivate(guards_[1]);
  Frames(4);
  EXPECT_EQ(Calls("Reserve"), 7) << "no guard replaced once six have come back";
}

// Global flag 3 is clear while a live, active enemy of ids 16 to 32 stands strictly inside the box.
TEST_F(R507, TheBoxClosesTheEventAreasWhileAnEnemyStandsInIt) {
  struct Case {
    const char* name;
    uint8_t id;
    float x, z;
    bool active, clear;
    bool released = false;  // its release asked for, not yet done
  };
  const Case cases[] = {
      {"inside", 0x11, 120000.0f, -20000.0f, true, false},
      {"id 16", 0x10, 120000.0f, -20000.0f, true, false},
      {"id 32", 0x20, 120000.0f, -20000.0f, true, false},
      {"id 33", 0x21, 120000.0f, -20000.0f, true, true},
      {"inactive", 0x11, 120000.0f, -20000.0f, false, true},
      {"released", 0x11, 120000.0f, -20000.0f, true, true, true},
      {"on the x bound", 0x11, 117527.0f, -20000.0f, true, true},
      {"on the z bound", 0x11, 120000.0f, -17213.0f, true, true},
      {"outside", 0x11, 100000.0f, -20000.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    EnemyBase* e = Character(c.id, Vec4{c.x, 0.0f, c.z, 1.0f});
    if (c.active) e->stateBits |= 1u << 5;
    if (c.released) e->flags |= UNIT_DELETE_REQUESTED;
    RoomFrames(R507Frame, 2);
    EXPECT_EQ(FlagArrayTest(3) != 0, c.clear);
    e->flags &= ~UNIT_DELETE_REQUESTED;  // released with the case's others
  }
}

// With the event zone's flag 65 and the box clear, area 20 opens first; once flag 2 is set area 24
// follows the box and area 25 follows area 24.
TEST_F(R507, TheEventAreasOpenInTurnWhileTheBoxIsClear) {
  Start(0);
  EXPECT_EQ(AreaIsEnabled(20), 0);
  PlayerTo(FlagAt(65));
  RoomFrames(R507Frame, 3);
  EXPECT_EQ(AreaIsEnabled(20), 1);
  EXPECT_EQ(AreaIsEnabled(24), 1);
  EXPECT_EQ(AreaIsEnabled(25), 1);
  Character(0x11, Vec4{120000.0f, 0.0f, -20000.0f, 1.0f})->stateBits |= 1u << 5;
  RoomFrames(R507Frame, 3);
  EXPECT_EQ(AreaIsEnabled(24), 0);
  EXPECT_EQ(AreaIsEnabled(25), 0);
}

// The event: once, the scene, progress flag 193, the enemies removed, the player placed, the restart
// point, areas 27 and 28 armed and on; entered again the guards' watch does not start.
TEST_F(R507, TheGateEventSwitchesTheStageToItsLaterLayout) {
  Start(0);
  EnemyBase* enemy = Character(0x11, Vec4{-30000.0f, 0.0f, -30000.0f, 1.0f});
  AreaTrigger(20);
  RoomFrames(R507Frame, 10);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r507s00.evd"));
  EXPECT_NE(GameProgressFlagTest(ST5_PROGRESS_GATE_EVENT), 0u);
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(0) | Flag(3)), Flag(0) | Flag(3));
  EXPECT_FALSE(UnitIsLive(enemy));
  EXPECT_FLOAT_EQ(player_->position.x, 119682.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 2.0f);
  EXPECT_TRUE(Traced("GameSnapshotSave"));
  EXPECT_EQ(AreaIsEnabled(27), 1);
  EXPECT_EQ(AreaIsEnabled(28), 1);
  EXPECT_TRUE(Created(150) && Created(151));
  AreaTrigger(24);
  RoomFrames(R507Frame, 3);
  EXPECT_EQ(Calls("EvtPlay"), 1);
}

// The six fixed enemies stand where their records put them (tenths of units, 32768 units a turn).
TEST_F(R507, TheFixedEnemiesComeFromRecordsBuiltInPlace) {
  Start(0);
  EXPECT_EQ(Lines("EmSpawnFromEntry"),
            (std::vector<std::string>{"EmSpawnFromEntry 0x29 at 7772 -574 -2608 yaw -7918",
                                      "EmSpawnFromEntry 0x29 at 7723 -574 -2608 yaw -7918",
                                      "EmSpawnFromEntry 0x29 at 7902 -574 -2611 yaw -7918",
                                      "EmSpawnFromEntry 0x2e at 11412 -825 -3360 yaw -3549",
                                      "EmSpawnFromEntry 0x2e at 11111 -658 -3526 yaw 15291",
                                      "EmSpawnFromEntry 0x2e at 10919 -656 -3286 yaw -9648"}));
}

// Entered after both gates opened, their leaves stand turned 110 degrees apart at once.
TEST_F(R507, TheGatesSnapOpenOnALaterEntry) {
  SetObjectsAt({41, 42, 43, 44});
  Start(Flag(1) | Flag(2));
  RoomFrames(R507Frame, 2);
  EXPECT_NEAR(RoomModelPart(SetObjGet(41), 0)->rotation.y, -110.0f * kDegree, 1e-4f);
  EXPECT_NEAR(RoomModelPart(SetObjGet(42), 0)->rotation.y, 110.0f * kDegree, 1e-4f);
  EXPECT_NEAR(RoomModelPart(SetObjGet(43), 0)->rotation.y, -110.0f * kDegree, 1e-4f);
  EXPECT_FALSE(Traced("SndSeRequest 6 26"));
}

}  // namespace

}  // namespace room_st5_r507_test
