// Module em09 given a module row: the damage of a hit by its kind, the combo whose later blows land,
// the refusal of a short attack table in one line, and its idle and walk.
#include "prog/enemy/modules/em09/em09.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "enemy/modules/em09_pack.h"

namespace enemy_modules_em09_test {

namespace {

using enemy_test::EnemyTest;

class Em09Test : public EnemyTest {
 protected:
  Em09* Build(const enemy_test::Bytes* pack = nullptr) {
    packs_.push_back(pack ? *pack : enemy_test::Em09Pack().Build());
    Em09* u = enemy_test::BuildEm09(packs_.back());
    if (!u) return nullptr;
    u->position = u->prevPosition = Vec4{0, 0, 0, 1};
    u->Move();
    return u;
  }
};

TEST_F(Em09Test, ItsSetUpAndItsAttackTable) {
  Em09* u = Build();
  ASSERT_TRUE(UnitIsLive(u));
  EXPECT_EQ(u->hp, 1000);
  EXPECT_EQ(u->routine[0], 1);
  EXPECT_FLOAT_EQ(u->attacks[3].reach, 250.0f);
  EXPECT_EQ(u->attacks[2].damage, 500);
  EXPECT_EQ(u->attacks[0].flags, EM_ATTACK_KEEP_ONE);
  int shapes = 0;
  for (const HitShape* s = &u->hitShape; s; s = s->next) ++shapes;
  EXPECT_EQ(shapes, 6);
}

TEST_F(Em09Test, AShortAttackTableRefusesTheCharacterInOneLine) {
  // The table is the package's last block, three rows long: 48 bytes reach the package's end.
  enemy_test::PackBuilder pack(EM09_SLOT_ATTACKS + 1);
  pack.Slot(EM09_SLOT_BODY, enemy_test::BodyModel()).Slot(EM09_SLOT_TEXTURE, worldtest::TexturePack());
  pack.Slot(EM09_SLOT_ATTACKS, enemy_test::Em09AttackTable(3));
  const enemy_test::Bytes bytes = pack.Build();
  testing::internal::CaptureStderr();
  packs_.push_back(bytes);
  Em09* u = enemy_test::BuildEm09(packs_.back());
  ASSERT_NE(u, nullptr);
  g_EnemyPool.MoveAll();
  g_EnemyPool.MoveAll();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(UnitIsLive(u));
  EXPECT_NE(err.find("rel\\em09.rel"), std::string::npos) << err;
  EXPECT_NE(err.find("48 bytes"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(Em09Test, AWeakHitCostsLittleAndCausesNoReaction) {
  struct Case {
    uint8_t kind, state;
    int16_t lost;
    uint8_t routine;
  };
  for (const Case c : {Case{2, 1, 33, 1}, Case{5, 1, 150, 2}, Case{2, 3, 165, 1}, Case{7, 3, 750, 2}}) {
    Em09* u = Build();
    SetRank(5);  // a heavy hit raises the rank
    const Vec4 at{0, 900, 0, 1};
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, c.kind, &at, 0, &u->hitShape);
    u->hitRecord.state = c.state;
    u->Move();
    // The rank's scale of EmApplyDamage (rank 5) applies.
    EXPECT_EQ(u->hp, 1000 - static_cast<int>(c.lost * (2.0 - 5 * static_cast<double>(0.2f))))
        << int(c.kind) << " " << int(c.state);
    EXPECT_EQ(Em09HitDamage(c.kind, c.state), c.lost);
    EXPECT_EQ(u->routine[0], c.routine) << int(c.kind);
    g_EnemyPool.ReleaseNow(u);
  }
  // A hit it does not survive: the death routine.
  Em09* u = Build();
  u->hp = 100;
  const Vec4 at{0, 900, 0, 1};
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 2, &at, 0, &u->hitShape);
  u->hitRecord.state = 3;
  u->Move();
  EXPECT_EQ(u->routine[0], 3);
}

TEST_F(Em09Test, TheCombosLaterBlowsLand) {
  enemy_test::ScriptedPlayer* p = NewPlayer();
  p->position = p->prevPosition = Vec4{0, 0, 450, 1};
  enemy_test::Capsule(p, 0, 300, 1800);
  p->CalcMatrix();
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 5000;
  Em09* u = Build();
  // The set-up sees no player yet (it walks); the walk hands a near player to the idle state's blow.
  for (int frame = 0; frame < 5 && u->routine[1] != 8; ++frame) g_EnemyPool.MoveAll();
  ASSERT_EQ(u->routine[1], 8);  // near and ahead: the combo
  int blows = 0;
  for (int frame = 0; frame < 200 && u->routine[1] == 8; ++frame) {
    g_EnemyPool.MoveAll();
    blows = static_cast<int>(services.reactions.size());
  }
  EXPECT_EQ(blows, 3);
  EXPECT_EQ(u->routine[1], 0);
}

TEST_F(Em09Test, AFarPlayerIsWalkedToAndANearOneStruck) {
  enemy_test::ScriptedPlayer* p = NewPlayer();
  p->position = p->prevPosition = Vec4{0, 0, 8000, 1};
  p->CalcMatrix();
  Em09* u = Build();
  EXPECT_EQ(u->routine[1], 1);
  p->position = Vec4{-1000, 0, 0, 1};  // near, to the side
  for (int i = 0; i < 3; ++i) g_EnemyPool.MoveAll();
  EXPECT_EQ(u->routine[1], 9);
}

}  // namespace

}  // namespace enemy_modules_em09_test
