// Orders and scripts: arrival measured in three dimensions, the call in place, the turn before an order
// far behind, the levers on the operate key frame (only while the order unit is the one given), the
// vanishing order, the puppet, the apparition, the rider, the special motion, the circuit with its lead
// object and the shop greeting's input lock.
#include "enemy/common/move/scripted_fixtures.h"

#include "prog/enemy/common/move/em_move_orders.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/family/sense/em_frame.h"

namespace enemy_common_move_orders_test {

namespace {

using move_test::SoundLog;
using scripted_test::Keyed;
using scripted_test::ScriptedTest;

class OrdersTest : public ScriptedTest {
 protected:
  EmCommon* Ordered(uint32_t kind, const Vec4& point, std::initializer_list<Keyed> motions = {}) {
    EmCommon* u = InState(19, motions);
    if (!u) return nullptr;
    u->OrderGoTo(&point, kind);
    u->turnCooldown = 100;  // no turn-around: the test watches the arrival
    return u;
  }
};

// Arrival is within 500 of the order point in three dimensions (3000 for kind 15): a point right above
// the enemy but 600 up is not reached, 300 up is, and the enemy goes back by its start kind (0 here,
// 72 for start kind 0x19) with its anchor where it arrived.
TEST_F(OrdersTest, ArrivalIsMeasuredInThreeDimensions) {
  PlayerAt({0, 0, -30000, 1});
  struct Case {
    const char* what;
    uint32_t kind;
    Vec4 point;
    uint8_t startKind;
    bool arrives;
    uint8_t next;
  };
  for (const Case& c : {Case{"600 above", 1, {0, 600, 0, 1}, 0, false, 19}, Case{"300 above", 1, {0, 300, 0, 1}, 0, true, 0},
                        Case{"puppet's return", 13, {0, 300, 0, 1}, 0x19, true, 72},
                        Case{"kind 15 at 2500", 15, {2500, 0, 0, 1}, 0, true, 0},
                        Case{"kind 1 at 2500", 1, {2500, 0, 0, 1}, 0, false, 19}}) {
    SCOPED_TRACE(c.what);
    EmCommon* u = Ordered(c.kind, c.point);
    ASSERT_NE(u, nullptr);
    u->startKind = c.startKind;
    Run(u, 2);
    EXPECT_EQ(u->routine[1], c.next);
    EXPECT_EQ(u->orderKind == 0, c.arrives);
    if (c.arrives) { EXPECT_EQ(u->anchorPosition.x, u->position.x); }
    g_EnemyPool.ReleaseNow(u);
  }
}

// Kind 8 plays the call motion in place facing its face point, however far the order point lies, then
// drops the order.
TEST_F(OrdersTest, KindEightCallsInPlace) {
  PlayerAt({0, 0, -30000, 1});
  EmCommon* u = Ordered(8, {0, 0, 20000, 1}, {{0x1cc, 8, 0x1d0, {{3, 0x20}}}});
  ASSERT_NE(u, nullptr);
  u->orderFacePoint = Vec4{5000, 0, 0, 1};
  SoundLog::Calls().clear();
  Run(u);
  EXPECT_EQ(u->routine[2], 7);
  RunWhile(u, 19, 20);
  EXPECT_EQ(u->position.z, 0.0f) << "no walk";
  EXPECT_GT(u->rotation.y, 0.5f) << "turned toward the face point";
  EXPECT_EQ(u->orderKind, 0u);
}

// An order whose route heading lies more than 110 degrees off turns around first (21), unless the turn
// delay runs.
TEST_F(OrdersTest, AnOrderFarBehindTurnsFirst) {
  PlayerAt({0, 0, -30000, 1});
  for (uint8_t delay : {0, 20}) {
    SCOPED_TRACE(int(delay));
    EmCommon* u = Ordered(1, {0, 0, -20000, 1});
    ASSERT_NE(u, nullptr);
    u->turnCooldown = delay;
    u->yawToPursuit[0] = u->yawToPursuit[1] = 2.0f;
    u->routine[2] = 1;
    EmMoveRoutineTable[19].routine(u);
    EXPECT_EQ(u->routine[1], delay ? 19 : 21);
    g_EnemyPool.ReleaseNow(u);
  }
}

// Kinds 3 and 4 operate the order unit: its lever chain is reset (3) or released (4) on the operate
// motion's key frame; an order unit whose slot another unit took is left alone, and the order still ends.
TEST_F(OrdersTest, LeversAreResetOrReleasedOnTheKeyFrame) {
  PlayerAt({0, 0, -30000, 1});
  struct Case {
    int flag;
    bool retaken;
    size_t resets, releases;
  };
  for (const Case& c : {Case{1, false, 1, 0}, Case{0, false, 0, 1}, Case{1, true, 0, 0}}) {
    SCOPED_TRACE(c.flag * 10 + c.retaken);
    scripted.resets.clear(), scripted.releases.clear();
    EmCommon* u = InState(19, {{0x270, 8, 0x274, {{3, 0x1}}}});
    ASSERT_NE(u, nullptr);
    EnemyBase* lever = enemy_test::Plain(0x5A, {0, 0, 300, 1});
    u->OrderGoToObject(lever, c.flag, nullptr);
    if (c.retaken) {
      g_EnemyPool.ReleaseNow(lever);
      ASSERT_EQ(enemy_test::Plain(0x5A, {0, 0, 300, 1}), lever);
    }
    RunWhile(u, 19, 30);
    EXPECT_EQ(scripted.resets.size(), c.resets);
    EXPECT_EQ(scripted.releases.size(), c.releases);
    EXPECT_EQ(u->orderKind, 0u);
    EXPECT_FALSE(u->orderUnit.Held());
    g_EnemyPool.ReleaseNow(u);
  }
}

// Kind 5 plays the vanishing motion with 0 hit points and no hits, then death sub-state 3.
TEST_F(OrdersTest, KindFiveVanishesIntoDeath) {
  PlayerAt({0, 0, -30000, 1});
  EmCommon* u = Ordered(5, {0, 0, 200, 1}, {{0x8c, 6, 0x90, {}}});
  ASSERT_NE(u, nullptr);
  Run(u, 2);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->body.flags & HIT_BODY_ON, 0);
  RunWhile(u, 19, 20);
  EXPECT_EQ(move_test::MoveTest::Bytes4(u), "3 3 0 0");
}

// The puppet idles at 1 hit point, and has 1 again after each trigger and restart of its idle; an order
// takes it to 19.
TEST_F(OrdersTest, ThePuppetIsBackAtOneHitPoint) {
  PlayerAt({0, 0, -30000, 1});
  EmCommon* u = InState(72, {});
  ASSERT_NE(u, nullptr);
  Run(u, 2);
  EXPECT_EQ(u->hp, 1);
  u->hp = 7;
  u->placeFlags |= 0x1;
  Run(u);
  EXPECT_FALSE(u->placeFlags & 0x1) << "the latch cleared";
  int f = 0;
  while (u->routine[2] != 0 && f < 20) Run(u), ++f;
  Run(u);
  EXPECT_EQ(u->hp, 1);
  const Vec4 to{0, 0, 5000, 1};
  u->OrderGoTo(&to, 1);
  Run(u);
  EXPECT_EQ(u->routine[1], 19);
}

// The apparition is hidden and unhittable until triggered, shown for one cycle of its motion, then gone
// with 0 hit points and left out of the update.
TEST_F(OrdersTest, TheApparitionShowsOnceForOneCycle) {
  PlayerAt({0, 0, -30000, 1});
  EmCommon* u = InState(73, {});
  ASSERT_NE(u, nullptr);
  Run(u, 3);
  EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
  EXPECT_EQ(u->hitRecord.timer, 2);
  u->placeFlags |= 0x1;
  Run(u);
  EXPECT_TRUE(u->flags & EM_FLAG_DRAWN);
  for (int f = 0; f < 20 && u->routine[2] != 4; ++f) Run(u);
  EXPECT_EQ(u->routine[2], 4);
  EXPECT_EQ(u->hp, 0);
  EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
  EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE);
}

// The rider finds its mount (id 0x3B), hangs at its joint 0 and, when the mount is gone, ends at 0 hit
// points where it is (the gone mount's place is never read again).
TEST_F(OrdersTest, TheRiderHangsOnItsMountUntilTheMountIsGone) {
  PlayerAt({0, 0, -30000, 1});
  EmCommon* u = InState(71, {});
  ASSERT_NE(u, nullptr);
  Run(u);
  EXPECT_EQ(u->routine[2], 1) << "no mount yet";
  EnemyBase* mount = enemy_test::Plain(0x3B, {500, 2000, 800, 1});
  Run(u, 3);
  EXPECT_EQ(u->boundUnit.Get(), mount);
  EXPECT_EQ(u->routine[2], 3);
  EXPECT_NEAR(u->position.y, 2000.0f, 1.0f);
  EXPECT_NEAR(u->position.x, 500.0f, 1.0f);
  g_EnemyPool.ReleaseNow(mount);
  ASSERT_EQ(enemy_test::Plain(0x3B, {-9000, 0, 0, 1}), mount) << "the slot taken by another unit";
  Run(u, 3);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[2], 5);
  EXPECT_NEAR(u->position.x, 500.0f, 1.0f) << "stays where the mount left it";
}

// Sub-state 110 idles until a script gives its motion and key table, then plays it with its sound and
// chooses an action at its end.
TEST_F(OrdersTest, TheSpecialMotionWaitsForItsMotion) {
  PlayerAt({0, 0, -30000, 1});
  EmCommon* u = InState(110, {{0xc10, 6, 0xc14, {{2, 0x1}}}});
  ASSERT_NE(u, nullptr);
  Run(u, 5);
  EXPECT_EQ(u->routine[2], 1);
  MotionData m{};
  MotFrameTable keys{};
  ASSERT_TRUE(EmPackMotion(u, 0xc10, &m));
  ASSERT_TRUE(EmPackKeys(u, 0xc14, &keys));
  u->SetSpecialMotion(&m, &keys);
  SoundLog::Calls().clear();
  Run(u);
  EXPECT_EQ(u->routine[2], 3);
  EXPECT_EQ(SoundLog::Count(8, 0xb3), 1);
  RunWhile(u, 110, 20);
  EXPECT_NE(u->routine[1], 110);
  EXPECT_EQ(SoundLog::Count(6, 9), 1) << "the key frame's sound";
}

// The circuit walks its seven points in order (the next once within 1000, the first again after the
// seventh) with the lead object kept 1700 ahead of the enemy.
TEST_F(OrdersTest, TheCircuitKeepsItsLeadObject1700Ahead) {
  PlayerAt({0, 0, -60000, 1});
  EmCommon* u = InState(9, {}, {-11340, 0, 2300, 1});
  ASSERT_NE(u, nullptr);
  EnemyBase* lead = enemy_test::Plain(0x52, {0, 0, 0, 1});
  u->droppedObject.Set(lead);
  Run(u);
  EXPECT_EQ(u->stateCounter2, 1) << "within 1000 of the first point";
  const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 1700.0f);
  EXPECT_NEAR(lead->position.x, ahead.x, 1.0f);
  EXPECT_NEAR(lead->position.z, ahead.z, 1.0f);
  u->position = Vec4{-15600, 0, -6190, 1};
  u->stateCounter2 = 6;
  Run(u);
  EXPECT_EQ(u->stateCounter2, 0) << "the circuit starts again";
}

// The shop greeting locks the input on its first frame, asks for the shop every frame until it is
// accepted, and unlocks the input with the farewell; then it stands (0).
TEST_F(OrdersTest, TheShopGreetingUnlocksTheInputOnlyAfterTheShop) {
  PlayerAt({0, 0, 3000, 1});
  EmCommon* u = InState(70, {{0x294, 6, 0, {}}, {0x29c, 6, 0, {}}});
  ASSERT_NE(u, nullptr);
  scripted.refusals = 3;
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  Run(u);
  EXPECT_TRUE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED);
  while (u->routine[2] < 2) Run(u);
  Run(u, 3);
  EXPECT_EQ(u->routine[2], 2);
  EXPECT_EQ(scripted.shopAsks.size(), 3u);
  EXPECT_TRUE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED) << "locked while refused";
  Run(u, 2);
  EXPECT_EQ(scripted.shopAsks, (std::vector<uint32_t>(4, EM_SS_REQUEST_SHOP)));
  EXPECT_FALSE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED);
  RunWhile(u, 70, 20);
  EXPECT_EQ(u->routine[1], 0);
}

}  // namespace

}  // namespace enemy_common_move_orders_test
