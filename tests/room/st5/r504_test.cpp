// Room 0x504: the first layout's group; the later layout's top-ups by the live count of type 68 (from
// room 0x506 and otherwise), area 29's reserve, the first group marked killed once, the marked enemy
// placed by the previous room and its death arming the body area; the devices' room flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st5/st5mid_fixture.h"

namespace room_st5_r504_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;

constexpr uint16_t kRoom = 0x504;
constexpr std::initializer_list<int> kMain = {26, 27, 30, 34, 35, 36, 68, 76};
constexpr std::initializer_list<int> kReserve = {42, 43, 77};

class R504 : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags, bool later, uint16_t from = 0x503, int liveOfType68 = 0) {
    ClearScene();
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    scene_test::Recorded() = scene_test::Calls{};
    if (later) GameProgressFlagSet(ST5_PROGRESS_GATE_EVENT);
    else GameProgressFlagClear(ST5_PROGRESS_GATE_EVENT);
    Build({ScriptArea(0), ScriptArea(25), ScriptArea(28), ScriptArea(29), ScriptArea(33)});
    PlayerAway();
    for (int n = 0; n < 160; ++n) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    Entries({20, 21, 22, 23, 24, 25, 28, 31, 40, 41, 52, 54, 67, 74, 79, 129});
    Entries(kMain);
    Entries(kReserve);
    LiveOfType(68, liveOfType68);
    StartFrom(kRoom, from, flags, room_test::BlocksFile(47, {}), R504Init);
  }
  static std::vector<int> Made(std::initializer_list<int> entries) { return CreatedOf(entries); }
  static std::vector<int> Tail(std::initializer_list<int> all, size_t from) {
    std::vector<int> v(all);
    return std::vector<int>(v.begin() + static_cast<long>(std::min(from, v.size())), v.end());
  }
};

// The first layout: the first group called (flag 4), area 29's and 33's events not armed.
TEST_F(R504, TheFirstLayoutCallsTheFirstGroup) {
  Start(0, false);
  EXPECT_EQ(Made({20, 21, 22, 23, 28, 31, 52, 67, 74, 79}), (std::vector<int>{20, 21, 22, 23, 28, 31, 52, 67, 74, 79}));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(4), 0u);
  EXPECT_TRUE(Made(kMain).empty());
  EXPECT_EQ(AreaIsEnabled(29), 0);
  EXPECT_EQ(AreaIsEnabled(33), 0);
  EXPECT_TRUE(Traced("ReadModuleGet"));
  EXPECT_FALSE(Faulted());
}

// From room 0x506 after the walk and the reserve: the reserve always, the main group from slot
// max(2, n + 1); from elsewhere the whole main group and the reserve by n. Nothing past 8 live.
TEST_F(R504, TheLaterLayoutTopsUpToEightLiveByTheCountOfType68) {
  for (int n = 0; n <= 9; ++n) {
    SCOPED_TRACE(n);
    Start(Flag(3) | Flag(9), true, 0x506, n);
    const size_t skip = n <= 1 ? 0 : static_cast<size_t>(n - 1);
    EXPECT_EQ(Made(kMain), n > 8 ? std::vector<int>{} : Tail(kMain, skip));
    EXPECT_EQ(Made(kReserve), std::vector<int>(kReserve));
    Start(Flag(3) | Flag(9), true, 0x503, n);
    EXPECT_EQ(Made(kMain), std::vector<int>(kMain));
    const std::vector<int> reserve = n <= 6 ? std::vector<int>{42, 43, 77} : n == 7 ? std::vector<int>{43, 77}
                                     : n == 8 ? std::vector<int>{77} : std::vector<int>{};
    EXPECT_EQ(Made(kReserve), reserve);
  }
}

// Area 29 sets flag 9 and brings in the reserve by the live count: 6 or less all three, 7 two, 8 one.
TEST_F(R504, Area29BringsInTheReserveByTheLiveCount) {
  for (int n : {0, 6, 7, 8, 9}) {
    SCOPED_TRACE(n);
    Start(Flag(3), true, 0x503, n);
    PlayerTo(At(29));
    RoomFrames(R504Frame, 6);
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(9), 0u);
    const std::vector<int> expected = n <= 6 ? std::vector<int>{42, 43, 77} : n == 7 ? std::vector<int>{43, 77}
                                      : n == 8 ? std::vector<int>{77} : std::vector<int>{};
    EXPECT_EQ(Made(kReserve), expected);
  }
}

// The first group met here is marked killed at the first later entry only (flag 5).
TEST_F(R504, TheFirstGroupIsMarkedKilledOnce) {
  Start(Flag(4), true);
  for (int n : {20, 21, 22, 23, 24, 28, 31, 52, 67, 74, 79}) EXPECT_TRUE(Killed(n)) << n;
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(5), 0u);
  Start(Flag(4) | Flag(5), true);
  EXPECT_EQ(Calls("MarkKilled"), 0);
  Start(0, true);
  EXPECT_EQ(Calls("MarkKilled"), 0) << "nothing to mark without the first group";
}

// After the walk the marked enemy is placed by the previous room; its death arms the body area, whose
// event shows message 23.
TEST_F(R504, TheMarkedEnemyStandsByThePreviousRoomAndItsDeathArmsTheBody) {
  struct Case {
    uint16_t from;
    Vec4 at;
  };
  for (const Case& c : {Case{0x506, {-12484.0f, 676.0f, 14025.0f, 1.0f}}, Case{0x503, {-14177.0f, 2709.0f, 33600.0f, 1.0f}}}) {
    SCOPED_TRACE(c.from);
    Start(Flag(3), true, c.from);
    RoomFrames(R504Frame, 2);
    EnemyBase* marked = EmFindBySetNo(25);
    ASSERT_NE(marked, nullptr);
    EXPECT_FLOAT_EQ(marked->position.x, c.at.x);
    EXPECT_FLOAT_EQ(marked->position.z, c.at.z);
    EXPECT_EQ(marked->routine[0], 1);
  }
  EnemyBase* marked = EmFindBySetNo(25);
  marked->hp = 0;
  marked->routine[0] = EM_ROUTINE_DYING;
  marked->stateBits &= ~(1u << 5);
  EvtWatchCheck();
  RoomFrames(R504Frame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(2), 0u);
  const std::vector<std::string> body = Lines("Body area ");
  ASSERT_EQ(body.size(), 1u);
  const int area = std::stoi(body[0].substr(10));
  ASSERT_GE(area, 0);
  AreaTrigger(area);
  RoomFrames(R504Frame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{23});
}

// The marked enemy taken out of the pool while its death is awaited: flag 2 set, no body area on it.
TEST_F(R504, AMarkedEnemyGoneBeforeItsDeathIsSeenArmsNoBody) {
  Start(Flag(3), true);
  RoomFrames(R504Frame, 2);
  EnemyBase* marked = EmFindBySetNo(25);
  ASSERT_NE(marked, nullptr);
  marked->hp = 0;
  marked->routine[0] = EM_ROUTINE_DYING;
  marked->stateBits |= 1u << 5;  // dying, still active
  EvtWatchCheck();
  RoomFrames(R504Frame, 3);
  EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(2), 0u) << "waits while it is active";
  g_EnemyPool.ReleaseNow(marked);
  RoomFrames(R504Frame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(2), 0u);
  EXPECT_TRUE(Lines("Body area").empty());
}

// Entered again after the marked enemy's death, it is not bound again.
TEST_F(R504, ADeadMarkedEnemyStaysGone) {
  Start(Flag(2) | Flag(3), true);
  EXPECT_FALSE(Created(25));
}

}  // namespace

}  // namespace room_st5_r504_test
