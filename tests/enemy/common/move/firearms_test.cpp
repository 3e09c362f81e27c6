// The firearms on the scripted player: the crossbow's volley by rank (one bolt below rank 4, two from
// it, the reload at none left), the launcher's one shot from the player's package (none without its
// entries, the shot still spent and the launcher dropped), and the wait to launch that goes only on the
// trigger.
#include <gtest/gtest.h>

#include "enemy/common/move/attacks_fixtures.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "prog/enemy/common/move/firearms.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_move_firearms_test {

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
// counting the last one fired before (five more); a shot that hits him leaves eight more, nine with it;
// at the first shot the body stands 20 degrees below the yaw toward him.
TEST_F(FirearmsTest, TheMachineGunsBurstIsCutWhenThePlayerGetsBehind) {
  Motions({{0x660, 5}, {0x668, 10, {}, kQuietKeys}, {0x670, 10, {}, kQuietKeys}, {0x678, 10, {}, kQuietKeys},
           {0x66c, 10, {}, kQuietKeys}, {0x674, 10, {}, kQuietKeys}, {0x67c, 10, {}, kQuietKeys},
           {0x4e4, 8, {}, kQuietKeys}});
  SetRank(5);
  struct Case {
    int behindAfter;  // shots before the player steps behind the gun (0: never)
    size_t shots;
    bool hit;  // his body wide enough for every shot to hit it
  } cases[] = {{0, 51, false}, {10, 15, false}, {0, 9, true}};
  for (const Case& c : cases) {
    Victim({0, 0, 9000, 1});
    if (c.hit) enemy_test::Capsule(player_, -20000, 20000, 40000);
    g_SystemWork->game.playerHp = 30000;
    EmHitClear(&player_->hitRecord);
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
    EXPECT_EQ(attacks.shots.size(), c.shots) << c.behindAfter << (c.hit ? " hit" : "");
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

namespace {

// The firearms end on a step-in point when one suits (a side point 2000 to the enemy's left, landing
// where it stands): the crossbow's emptied volley (on a draw with its low two bits set), its reload
// ending off the player's line, its put-away, and the machine gun's put-away.
TEST_F(FirearmsTest, TheFirearmsStepInToAJumpPointWhereTheyEnd) {
  family_test::Bytes block =
      family_test::EmiBlock({family_test::Marker{{-2000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_SIDE_A, 0, 0}});
  Markers(block);
  SetRank(5);
  struct Case {
    const char* name;
    uint8_t sub, step, variant;
    Vec4 player;
  } cases[] = {
      {"the emptied volley", 33, 4, 0, {0, 0, 6000, 1}},
      {"the reload off his line", 33, 6, 0, {3000, 0, 6000, 1}},
      {"the crossbow put away", 33, 8, 0, {0, 0, 6000, 1}},
      {"the machine gun put away", 35, 6, 2, {0, 0, 6000, 1}},
  };
  for (const Case& c : cases) {
    enemy_test::RandScript::Set({});
    for (int i = 0; i < 400; ++i) enemy_test::RandScript::Push(1);
    Victim(c.player);
    EmCommon* u = Armed(c.sub, 8);
    u->variant = c.variant;
    u->boltCount = 1;
    u->routine[2] = c.step;
    for (int f = 0; f < 60 && u->routine[1] == c.sub; ++f) Frame(player_);
    EXPECT_EQ(u->routine[1], 23) << c.name;
    EXPECT_EQ(u->routine[3], 1) << c.name << ": side A";
    Idle(u);
  }
}

}  // namespace

namespace {

// A shot of the machine gun turns its joints by the body twist eased toward the player (here joint 10,
// the gun's, hangs from joints 2 and 1, which take half the twist each) and puts the twist back after
// it; a gunner idle far away turns nothing, so its shot leaves along the joint as it stood.
TEST_F(FirearmsTest, EachMachineGunShotTurnsTheGunJointsAndPutsTheTwistBack) {
  std::vector<worldtest::Joint> joints{{255, 0, 900, 0}};
  for (uint8_t j = 1; j < 40; ++j) {
    const uint8_t parent = j == 2 ? 1 : j == 10 ? 2 : 0;
    joints.push_back({parent, 10.0f * j, 0, 0});
  }
  Motions({{0x66c, 10, {}, kQuietKeys}, {0x674, 10, {}, kQuietKeys}, {0x67c, 10, {}, kQuietKeys}},
          worldtest::ModelBin(joints));
  SetRank(5);
  Victim({6000, 0, 6000, 1});
  EmCommon* u = In(35, 0, 2);
  for (int f = 0; f < 3; ++f) Frame(player_);
  const Vec4 rotation = u->rotation;
  const uint32_t aiFlags = u->aiFlags;
  float yaws[2];
  for (int idle = 0; idle < 2; ++idle) {
    u->rotation = rotation;
    u->blendWeight = 0.0f, u->blendFrame = 0, u->blendFrames = 0;
    u->bodyTwist = 0.0f;
    u->aiFlags = (aiFlags & ~EM_AI_INACTIVE) | EM_AI_AIMING | (idle ? EM_AI_INACTIVE : 0u);
    u->routine[2] = 5, u->stateTimer = 2, u->stateCounter = 10;
    enemy_test::RandScript::Set({});
    attacks.shots.clear();
    EmMoveMachineGun(u);
    ASSERT_EQ(attacks.shots.size(), 1u) << idle;
    const Vec4& s = attacks.shots[0].from;
    const Vec4& t = attacks.shots[0].to;
    yaws[idle] = std::atan2(t.x - s.x, t.z - s.z);
    EXPECT_EQ(u->bodyTwist, 0.0f) << (idle ? "idle" : "aiming") << ": the twist is put back";
  }
  // The twist of the shot: a tenth of the way from 0 toward the turn to him from 300 to the gun side.
  const Vec4 side = EmFramePoint(u, -300.0f, 0.0f, 0.0f);
  const float turn = std::clamp(MathYawDelta(&side, &player_->position, u->rotation.y), -kMathPi / 4, kMathPi / 4);
  EXPECT_GT(std::fabs(turn), 0.1f);
  EXPECT_NEAR(std::fabs(MathWrapAngle(yaws[0] - yaws[1])), std::fabs(0.1f * turn), 0.002f);
}

}  // namespace

}  // namespace enemy_common_move_firearms_test
