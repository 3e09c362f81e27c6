// The firearms on the scripted player: the crossbow's volley by rank (one bolt below rank 4, two from
// it, the reload at none left), the launcher's one shot from the player's package (none without its
// entries, the shot still spent and the launcher dropped), and the wait to launch that goes only on the
// trigger.
#include <gtest/gtest.h>

#include "enemy/common/move/attacks_fixtures.h"
#include <functional>
#include <sstream>
#include <string>

#include "prog/world/maths/game_math.h"

namespace {

using strike_test::AttackTest;

constexpr uint32_t kQuietKeys = 0x998;  // a free entry for the key tables of the motions without events
constexpr uint32_t kFirstShot = 0x1;

class FirearmsTest : public AttackTest {
 protected:
  void SetUp() override {
    AttackTest::SetUp();
    Motions({{0x4b0, 8, {{4, 0x4}}},  {0x4b8, 20, {}, kQuietKeys}, {0x4cc, 20, {}, kQuietKeys},
             {0x4d8, 20, {}, kQuietKeys}, {0x4bc, 10, {}, kQuietKeys}, {0x4d0, 10, {{3, 0x1}}},
             {0x4dc, 10, {{3, 0x1}}}, {0x4c4, 10, {{3, 0x1}}},      {0x4e4, 8, {}, kQuietKeys},
             {0x604, 8, {{2, 0x4}}},  {0x60c, 10, {}, kQuietKeys}, {0x618, 10, {}, kQuietKeys},
             {0x620, 10, {}, kQuietKeys}, {0x610, 10, {}, kQuietKeys}, {0x61c, 10, {}, kQuietKeys},
             {0x624, 10, {}, kQuietKeys}, {0x628, 10, {{3, 0x1}}}});
    enemy_test::RandScript::Set({});
    Victim({0, 0, 6000, 1});
  }
  EmCommon* Armed(uint8_t sub, uint8_t kind) {
    EmCommon* u = In(sub);
    Hold(u, {0, 1000, 0, 1}, kind);
    u->placeFlags |= kFirstShot;
    return u;
  }
  uint8_t bolt_[16] = {1};
};

TEST_F(FirearmsTest, TheCrossbowsVolleyByRankAndItsReload) {
  struct Case {
    uint8_t rank;
    size_t bolts;
    uint8_t left;
  } cases[] = {{3, 1, 1}, {4, 2, 2}};
  for (const Case& c : cases) {
    SetRank(c.rank);
    attacks.lobs.clear(), attacks.rows.clear();
    EmCommon* u = Armed(33, 8);
    u->boltModel[0] = EmBlock{bolt_, sizeof bolt_, 0};
    u->boltModel[1] = EmBlock{bolt_, sizeof bolt_, 0};
    for (int f = 0; f < 150; ++f) Frame(player_);
    EXPECT_EQ(attacks.lobs.size(), c.bolts) << int(c.rank);
    for (int row : attacks.rows) EXPECT_EQ(row, 7);
    EXPECT_EQ(u->boltCount, c.left) << "two bolts spent: reloaded facing the player";
    EXPECT_FALSE(u->placeFlags & kFirstShot) << "the first shot spends the trigger";
    Idle(u);
  }
  // Without the bolt's model the shot counts and makes nothing.
  SetRank(3);
  attacks.lobs.clear();
  EmCommon* u = Armed(33, 8);
  for (int f = 0; f < 150; ++f) Frame(player_);
  EXPECT_TRUE(attacks.lobs.empty());
  EXPECT_EQ(u->boltCount, 1);
}

TEST_F(FirearmsTest, TheLauncherShootsThePlayersShellOnceAndDropsIt) {
  SetRank(5);
  // The scripted player has no package: no shell, yet the shot is spent and the launcher let go.
  EmCommon* u = Armed(34, 12);
  for (int f = 0; f < 120 && u->routine[1] == 34; ++f) Frame(player_);
  EXPECT_TRUE(attacks.shells.empty());
  EXPECT_NE(u->routine[1], 34);
  EXPECT_FALSE(u->heldObject.Held());
  Idle(u);
  // With the shell's entries in his package: one shell, blow row 7, along the launcher's -x.
  std::vector<uint8_t> pack = enemy_test::PackBuilder(620)
                                  .Entry(0x1c0, enemy_test::PieceModel())
                                  .Entry(0x1c4, enemy_test::Bytes(32, 1))
                                  .Build();
  player_->ownDataBlock = player_->dataBlock = pack.data();
  player_->dataSize = static_cast<uint32_t>(pack.size());
  u = Armed(34, 12);
  for (int f = 0; f < 120 && u->routine[1] == 34; ++f) Frame(player_);
  ASSERT_EQ(attacks.shells.size(), 1u);
  EXPECT_EQ(attacks.shellRows[0], 7);
  EXPECT_NEAR(attacks.shells[0].x, -500.0f, 0.01f);
  EXPECT_NEAR(attacks.shells[0].z, 0.0f, 0.01f);
  player_->ownDataBlock = player_->dataBlock = nullptr;
  player_->dataSize = 0;
}

TEST_F(FirearmsTest, TheWaitToLaunchGoesOnlyOnTheTrigger) {
  EmCommon* u = In(96);
  for (int f = 0; f < 60; ++f) Frame(player_);
  EXPECT_EQ(u->routine[1], 96);
  u->placeFlags |= kFirstShot;
  Frame(player_);
  EXPECT_EQ(u->routine[1], 34);
  EXPECT_TRUE(u->placeFlags & kFirstShot) << "the trigger stays for the launcher's first shot";
}

}  // namespace

namespace {

// The machine gun's burst: at most 51 shots, and once the player is more than 120 degrees behind, six
// counting the last one fired before (five more); at the first shot the body stands 20 degrees below the
// yaw toward him.
TEST_F(FirearmsTest, TheMachineGunsBurstIsCutWhenThePlayerGetsBehind) {
  Motions({{0x660, 5}, {0x668, 10, {}, kQuietKeys}, {0x670, 10, {}, kQuietKeys}, {0x678, 10, {}, kQuietKeys},
           {0x66c, 10, {}, kQuietKeys}, {0x674, 10, {}, kQuietKeys}, {0x67c, 10, {}, kQuietKeys},
           {0x4e4, 8, {}, kQuietKeys}});
  SetRank(5);
  struct Case {
    int behindAfter;  // shots before the player steps behind the gun (0: never)
    size_t shots;
  } cases[] = {{0, 51}, {10, 15}};
  for (const Case& c : cases) {
    Victim({0, 0, 9000, 1});
    attacks.shots.clear();
    EmCommon* u = In(35, 0, 2);
    u->placeFlags |= kFirstShot;
    u->stateTimer = 0;
    float firstShotYaw = 1.0f;
    for (int f = 0; f < 200 && u->routine[1] == 35; ++f) {
      if (c.behindAfter && attacks.shots.size() == static_cast<size_t>(c.behindAfter)) Victim({0, 0, -9000, 1});
      Frame(player_);
      if (attacks.shots.size() == 1 && firstShotYaw == 1.0f) firstShotYaw = u->rotation.y;
      if (u->routine[2] >= 6 || (!attacks.shots.empty() && u->routine[2] <= 3)) break;  // the burst is over
    }
    EXPECT_EQ(attacks.shots.size(), c.shots) << c.behindAfter;
    EXPECT_NEAR(firstShotYaw, -0.34906587f, 0.01f) << "the side-held gun: the body 20 degrees off his yaw";
    Idle(u);
  }
}

}  // namespace

namespace {

// The routine bytes and the bolts left, a row where they change.
std::string Trace(const std::function<void()>& frame, const std::function<std::string()>& bytes, const EmCommon* u,
                  int frames, const std::vector<Vec4>& bolts) {
  std::ostringstream rows;
  std::string last;
  for (int f = 0; f < frames; ++f) {
    frame();
    const std::string key = bytes() + " | bolts " + std::to_string(u->boltCount) + " shot " +
                            std::to_string(bolts.size());
    if (key != last) rows << f << ": " << key << "\n";
    last = key;
  }
  return rows.str();
}

// Rank 4 with the trigger: raised until its key 0x4, aimed 30 frames (every draw 0), two bolts a firing
// cycle apart, the reload facing the player (the draw of 0 skips the step-in search), aiming again and
// waiting off screen.
TEST_F(FirearmsTest, TheCrossbowsVolleyTrace) {
  SetRank(4);
  EmCommon* u = Armed(33, 8);
  u->boltModel[0] = u->boltModel[1] = EmBlock{bolt_, sizeof bolt_, 0};
  const std::string trace = Trace([this] { Frame(player_); }, [u] { return Bytes4(u); }, u, 100, attacks.lobs);
  const std::string expected =
      "0: 1 33 1 0 | bolts 2 shot 0\n"
      "3: 1 33 2 0 | bolts 2 shot 0\n"
      "4: 1 33 3 0 | bolts 2 shot 0\n"
      "35: 1 33 4 0 | bolts 2 shot 0\n"
      "36: 1 33 5 0 | bolts 2 shot 0\n"
      "38: 1 33 5 0 | bolts 1 shot 1\n"
      "48: 1 33 5 0 | bolts 0 shot 2\n"
      "55: 1 33 6 0 | bolts 0 shot 2\n"
      "56: 1 33 7 0 | bolts 0 shot 2\n"
      "58: 1 33 7 0 | bolts 2 shot 2\n"
      "66: 1 33 2 0 | bolts 2 shot 2\n"
      "67: 1 33 3 0 | bolts 2 shot 2\n";
  EXPECT_EQ(trace, expected);
}

}  // namespace

namespace {

// A crossbow released while it is aimed, and another unit built in its slot, is not the enemy's: no bolt
// is made from it and the attack puts the weapon away.
TEST_F(FirearmsTest, AWeaponGoneWhileAimingIsNeverUsed) {
  SetRank(5);
  EmCommon* u = Armed(33, 8);
  u->boltModel[0] = u->boltModel[1] = EmBlock{bolt_, sizeof bolt_, 0};
  for (int f = 0; f < 10; ++f) Frame(player_);
  ASSERT_EQ(u->routine[2], 3) << "aiming";
  EnemyBase* weapon = static_cast<EnemyBase*>(u->heldObject.Get());
  g_EnemyPool.ReleaseNow(weapon);
  EnemyBase* other = enemy_test::Plain(0x30, {0, 1000, 0, 1});
  ASSERT_EQ(static_cast<void*>(other), static_cast<void*>(weapon)) << "the slot is taken again";
  Frame(player_);
  EXPECT_EQ(u->routine[2], 8) << "put away";
  for (int f = 0; f < 40; ++f) Frame(player_);
  EXPECT_TRUE(attacks.lobs.empty());
  EXPECT_NE(u->routine[1], 33);
}

}  // namespace
