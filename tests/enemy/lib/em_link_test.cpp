// Grabs and linked movement: the slide offsets of the three catch modes, the player handed over, and
// one frame of linked movement by its rates.
#include "prog/enemy/lib/em_link.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"

namespace enemy_lib_em_link_test {

namespace {

using enemy_test::EnemyTest;
using enemy_test::Plain;

class EmLinkTest : public EnemyTest {};

// Does nothing; the catch tests pass its address and check that it ends up in the player's
// ownRoutine.
void NoRoutine(EnemyBase*) {}

TEST_F(EmLinkTest, CatchModesSlideTheVictimTheEnemyOrBoth) {
  struct Case {
    int mode;
    // playerX and enemyX are compared with linkSlide.z, playerW and enemyW with linkSlide.w. The
    // two slides close the 700 between them: with both sliding, the player goes to 350 and the
    // enemy to 650, which leaves 300. The player's w is minus its share, the enemy's plus its
    // share.
    float playerX, playerW, enemyX, enemyW;
  };
  // The player at the origin facing +z, the enemy 1000 ahead facing it; it is to stand 300 ahead: D.x
  // = 0, D.z = 300 - 1000 = -700.
  for (const Case& c : {Case{EM_CATCH_VICTIM_SLIDES, 700, -1.0f, 0, 0.0f}, Case{EM_CATCH_BOTH_SLIDE, 350, -0.5f, -350, 0.5f},
                        Case{0, 0, 0.0f, -700, 1.0f}}) {
    EnemyBase* player = NewPlayer();
    EnemyBase* enemy = Plain(0x10, Vec4{0, 0, 1000, 1});
    enemy->rotation.y = 3.1415927f;
    EmCatchPlayer(enemy, 0.0f, c.mode, 0, 0, 300, NoRoutine);
    EXPECT_NEAR(player->linkSlide.z, c.playerX, 1e-3f) << c.mode;
    EXPECT_EQ(player->linkSlide.w, c.playerW) << c.mode;
    EXPECT_NEAR(enemy->linkSlide.z, c.enemyX, 1e-3f) << c.mode;
    EXPECT_EQ(enemy->linkSlide.w, c.enemyW) << c.mode;
    EXPECT_EQ(player->linkedUnit.Get(), enemy);
    EXPECT_EQ(enemy->linkedUnit.Get(), player);
    EXPECT_EQ(player->dataBlock, enemy->dataBlock);
    EXPECT_EQ(player->routine[0], 4) << "handed to the enemy's routine";
    EXPECT_EQ(player->ownRoutine, NoRoutine);
    EXPECT_EQ(player->hitRecord.timer, 10);
    EXPECT_NEAR(enemy->linkYaw, 0.0f, 1e-5f);
    g_EnemyPool.ReleaseNow(player);
    g_EnemyPool.ReleaseNow(enemy);
  }
  // One hand-over for each of the three cases; the count runs on across the loop.
  EXPECT_EQ(services.handOvers, 3);
}

// The enemy stands at the origin with no turn set, so its frame matches the world axes: 400 wanted
// less 1000 present gives -600, all on the partner. Here the victim's w is +1, where the player's
// was -1.
TEST_F(EmLinkTest, APartnerCatchTakesTheOffsetInTheEnemysFrame) {
  EnemyBase* enemy = Plain(0x10, Vec4{0, 0, 0, 1});
  EnemyBase* partner = Plain(3, Vec4{0, 0, 1000, 1});
  g_PartnerUnit = partner;
  PartnerCatch(enemy, partner, 0.0f, EM_CATCH_VICTIM_SLIDES, 0, 0, 400, NoRoutine);
  EXPECT_NEAR(partner->linkSlide.z, -600.0f, 1e-3f);
  EXPECT_EQ(partner->linkSlide.w, 1.0f);
  EXPECT_EQ(partner->routine[0], 4);
  EXPECT_EQ(enemy->linkedUnit.Get(), partner);
}

TEST_F(EmLinkTest, OneFrameOfLinkedMovement) {
  struct Case {
    float slideRate, turnRate, linkMoves;
    float x, z, yaw, slideLeft, turnLeft;
  };
  for (const Case& c : {Case{1.0f, 1.0f, 0, 200, 100, 1.0f, 0, 0}, Case{0.0f, 0.0f, 0, 0, 0, 0.0f, 200, 1.0f},
                        Case{0.5f, 0.5f, 100, 200, 50, 0.5f, 100, 0.5f}}) {
    EnemyBase* l = Plain(0x10);
    EnemyBase* u = Plain(0x11);
    u->linkedUnit.Set(l);
    // linkPos is the place the linked unit's movement is measured from, so it must be stored
    // before the position changes.
    l->linkPos = l->position;
    l->position.x += c.linkMoves;
    // The y of 999 must have no effect on the height, and the w of 0 must come back as 1.
    u->linkSlide = Vec4{200, 999, 100, 0};
    u->linkYaw = 1.0f;
    EmMoveWithLinked(u, c.turnRate, c.slideRate);
    // The linked unit's own movement counts in full, whatever the slide rate: in the third case
    // 100 + 0.5 x 200 = 200.
    EXPECT_NEAR(u->position.x, c.linkMoves + c.slideRate * 200, 1e-3f);
    EXPECT_NEAR(u->position.z, c.slideRate * 100, 1e-3f);
    EXPECT_EQ(u->position.y, 0.0f) << "the slide never lifts";
    EXPECT_NEAR(u->rotation.y, c.yaw, 1e-5f);
    EXPECT_NEAR(u->linkSlide.x, c.slideRate == 1.0f ? 0.0f : 200 * (1 - c.slideRate), 1e-3f);
    EXPECT_NEAR(u->linkYaw, c.turnLeft, 1e-5f);
    EXPECT_EQ(u->linkSlide.w, 1.0f);
    // The call also stores the new linkPos and brings the world matrix up to date.
    EXPECT_EQ(u->linkPos.x, u->position.x);
    EXPECT_EQ(u->world.at(3, 0), u->position.x);
  }
  // A released link drags nothing.
  EnemyBase* l = Plain(0x10);
  EnemyBase* u = Plain(0x11);
  u->linkedUnit.Set(l);
  l->linkPos = l->position;
  l->position.x += 500;
  // Released after moving 500 but before the call, so a link that still resolved would show as x =
  // 500.
  g_EnemyPool.ReleaseNow(l);
  EmMoveWithLinked(u, 1.0f, 1.0f);
  EXPECT_EQ(u->position.x, 0.0f);
}

}  // namespace

}  // namespace enemy_lib_em_link_test
