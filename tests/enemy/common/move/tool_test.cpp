// The running tool on the scripted player: the swing's blow leaves him at 1 hit point and starts the
// catch; unfreed he dies in the catch's 31st frame, mashing past 30 frees him; the close-up camera's
// preset by the language copy byte and the draw; the second swing's level catch only within 50 in height.
#include <gtest/gtest.h>

#include "enemy/common/move/attacks_fixtures.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_move_tool_test {

namespace {

using strike_test::AttackTest;

class ToolTest : public AttackTest {
 protected:
  void SetUp() override {
    AttackTest::SetUp();
    Motions({{0x3a4, 60, {{33, 0x1}}}, {0x3ac, 30, {{3, 0x1}}}, {0x3ec, 200}, {0x3f8, 20}, {0x3f4, 40}, {0x400, 200}});
    SetRank(5);
  }
  // An enemy in the swing with the tool at the player's chest; frames until it catches him.
  EmCommon* Caught(uint8_t swing, float playerY = 0.0f) {
    Victim({0, playerY, 600, 1});
    EmHitClear(&player_->hitRecord);
    EmCommon* u = In(swing);
    Hold(u, {0, playerY + 1000, 600, 1}, 4);
    for (int f = 0; f < 20 && u->routine[1] == swing; ++f) Frame(player_);
    return u;
  }
};

TEST_F(ToolTest, TheBlowLeavesOneHitPointAndTheUnfreedPlayerDiesInFrameThirtyOne) {
  enemy_test::RandScript::Set({});
  EmCommon* u = Caught(47);
  ASSERT_EQ(u->routine[1], 48);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1);
  EXPECT_EQ(attacks.mashResets, 1);
  int frames = 0;
  while (g_SystemWork->game.playerHp > 0 && frames < 60) {
    Frame(player_);
    ++frames;
  }
  EXPECT_EQ(frames, 31) << "counted from the first frame after the catch began";
  EXPECT_EQ(u->routine[1], 48);
  EXPECT_EQ(u->routine[2], 4) << "the kill motion";
}

TEST_F(ToolTest, MashingPastThirtyFreesThePlayer) {
  enemy_test::RandScript::Set({});
  EmCommon* u = Caught(47);
  ASSERT_EQ(u->routine[1], 48);
  for (int f = 0; f < 10; ++f) Frame(player_);
  attacks.mash = 30;
  Frame(player_);
  EXPECT_EQ(u->routine[2], 1) << "30 does not free him";
  attacks.mash = 31;
  Frame(player_);
  EXPECT_GE(u->routine[2], 2);
  for (int f = 0; f < 40 && u->routine[1] == 48; ++f) Frame(player_);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1);
  EXPECT_NE(u->routine[1], 48);
  EXPECT_EQ(u->attackCooldown, 15) << "rank 5";
}

TEST_F(ToolTest, TheCutPresetOnlyWithLanguageZeroAndAWonDraw) {
  struct Case {
    uint8_t language2;
    uint32_t draw;
    uint8_t preset;
  } cases[] = {{0, 9, 1}, {0, 4, 3}, {1, 9, 3}};
  for (const Case& c : cases) {
    g_OptionWork->language2 = c.language2;
    enemy_test::RandScript::Set({});
    for (int i = 0; i < 400; ++i) enemy_test::RandScript::Push(c.draw);
    EmCommon* u = Caught(47);
    ASSERT_EQ(u->routine[1], 48);
    EXPECT_EQ(u->routine[3], c.preset) << int(c.language2) << " " << c.draw;
    Idle(u);
  }
}

TEST_F(ToolTest, TheSecondSwingsLevelCatchOnlyWithinFiftyInHeight) {
  struct Case {
    float playerY;
    uint8_t catchState;
  } cases[] = {{0, 50}, {50, 50}, {51, 48}, {-51, 48}};
  for (const Case& c : cases) {
    enemy_test::RandScript::Set({});
    g_SystemWork->game.playerHp = 1000;
    EmCommon* u = Caught(49, c.playerY);
    EXPECT_EQ(u->routine[1], c.catchState) << c.playerY;
    Idle(u);
  }
}

}  // namespace

namespace {

// The swing's blow meeting the partner where the player would stand: she takes 9999 (her hit points
// gone), nobody is caught and the swing plays on; the player, out of reach, keeps his.
TEST_F(ToolTest, TheBlowOnThePartnerKillsHerAndCatchesNobody) {
  enemy_test::RandScript::Set({});
  Victim({0, 0, 9000, 1});
  EmHitClear(&player_->hitRecord);
  g_SystemWork->game.playerHp = 1000;
  EnemyBase* her = enemy_test::Plain(3, {0, 0, 600, 1}, 600);
  enemy_test::Capsule(her, 0, 300, 1800);
  g_PartnerUnit = her;
  g_SystemWork->game.partnerHp = 600;
  EmCommon* u = In(47);
  Hold(u, {0, 1000, 600, 1}, 4);
  for (int f = 0; f < 40 && g_SystemWork->game.partnerHp > 0; ++f) Frame(player_);
  EXPECT_EQ(g_SystemWork->game.partnerHp, 0);
  EXPECT_EQ(u->routine[1], 47) << "no catch";
  EXPECT_EQ(her->ownRoutine, nullptr);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
  g_PartnerUnit = nullptr;
}

}  // namespace

}  // namespace enemy_common_move_tool_test
