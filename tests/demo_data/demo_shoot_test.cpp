// The game on the demo data, headless: in r100 the player readies the handgun a new game gives him,
// 4000 in front of the common enemy and facing it, and shoots: the shots hit (the game's tally and
// the enemy's hit points), and it falls before the gun is empty or it reaches him; whichever fall a
// killing shot draws, the enemy ends lying on the floor, its head away from the shot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "demo_data/demo_game.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/damage/em_knockdown.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace demo_data_demo_shoot_test {

namespace {

using DemoShoot = DemoGameOnData;

float Across(const Vec4& a, const Vec4& b) { return std::hypot(b.x - a.x, b.z - a.z); }

TEST_F(DemoShoot, TheHandgunsShotsHitTheEnemyAheadAndItFallsBeforeTheGunIsEmptyOrItReachesHim) {
  // r100's first entry: its movie, then the communicator's call; then the player has his control.
  ASSERT_NO_FATAL_FAILURE(DemoR100UnderControl());
  EnemyBase* enemy = EmFindBySetNo(0);
  ASSERT_NE(enemy, nullptr);
  const int16_t full = enemy->hp;
  ASSERT_GT(full, 0);
  PlayerBase* p = PlPlayer();
  p->position = Vec4{enemy->position.x, enemy->position.y, enemy->position.z + 4000.0f, 1.0f};
  p->rotation.y = MathYawTo(&p->position, &enemy->position);
  for (int i = 0; i < 5; ++i) Frame();

  const SystemWorkGame& g = g_SystemWork->game;
  const uint32_t rounds = ItemEquippedShots(), hits = g.totalHits, shots = g.totalShots;
  ASSERT_GT(rounds, 0u);
  host::NullSetKey(kScanRightShift, true);  // ready
  for (int i = 0; i < 25; ++i) Frame();
  ASSERT_EQ(p->routine[1], PL_NORMAL_WEAPON_READY);
  // A press of fire a second, until the enemy is down or the gun is empty.
  uint32_t fired = 0;
  while (enemy->routine[0] != EM_ROUTINE_DYING && ItemEquippedShots() > 0 && fired < rounds) {
    host::NullSetKey(kScanReturn, true);
    Frame();
    host::NullSetKey(kScanReturn, false);
    for (int i = 0; i < 29 && enemy->routine[0] != EM_ROUTINE_DYING; ++i) Frame();
    if (++fired == 1) {
      EXPECT_EQ(g.totalShots, shots + 1);
      EXPECT_EQ(g.totalHits, hits + 1) << "the first shot missed";
      EXPECT_LT(enemy->hp, full);
    }
  }
  host::NullSetKey(kScanRightShift, false);
  EXPECT_EQ(enemy->routine[0], EM_ROUTINE_DYING) << "still standing after " << fired << " shots";
  EXPECT_EQ(g.totalShots - shots, fired);
  EXPECT_EQ(g.totalHits - hits, fired) << "every shot hit";
  EXPECT_GT(ItemEquippedShots(), 0u);
  EXPECT_GT(Across(enemy->position, p->position), 1000.0f) << "it reached him";
}

// The knock-down of a killing shot draws its mirror bit, then a hard or a plain fall (a draw of 7 and
// up in ten: hard), then which hard fall or, from the front, which plain one; each case is one such
// draw from the front or from behind. Every fall ends with the body lying along the floor (joint 0's
// up axis level), its head farther from the shot than its feet.
TEST_F(DemoShoot, WhicheverFallAKillingShotDrawsTheEnemyLiesOnTheFloorAwayFromIt) {
  ASSERT_NO_FATAL_FAILURE(DemoR100UnderControl());
  auto* enemy = static_cast<EmCommon*>(EmFindBySetNo(0));
  ASSERT_NE(enemy, nullptr);
  const Vec4 at = enemy->position;
  struct Case {
    const char* fall;
    bool front;
    uint32_t draws[3];
  };
  const Case cases[] = {
      {"hard, from the front", true, {0, 7, 0}},          {"hard, from the front, the other", true, {1, 7, 1}},
      {"plain, from the front", true, {0, 0, 0}},         {"plain, from the front, turning", true, {1, 0, 7}},
      {"hard, from behind", false, {0, 7, 1}},            {"hard, from behind, the other", false, {1, 7, 0}},
      {"plain, from behind", false, {0, 0, 0}},
  };
  static const uint32_t* draws = nullptr;
  static int taken = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fall);
    enemy->position = at;
    enemy->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    enemy->hp = 0;
    const float side = c.front ? 1.0f : -1.0f;  // the enemy faces +z
    const Vec4 shot{at.x, at.y + 1200.0f, at.z + 3000.0f * side, 1.0f};
    enemy->hitRecord.position = shot;
    EmSetDamage(enemy, 4);
    draws = c.draws, taken = 0;
    MathRandSourceSet([] { return taken < 3 ? draws[taken++] : 0u; });
    EmDamageKnockDown(enemy);
    MathRandSourceSet(nullptr);
    EXPECT_EQ(taken, 3) << "the fall took other draws";
    ASSERT_TRUE(RunUntil([&] { return enemy->routine[0] == EM_ROUTINE_DYING; }, 120)) << "it never died";
    for (int i = 0; i < 30; ++i) Frame();
    const Mtx44& body = ModelGetPart(enemy, 0)->world;
    EXPECT_LT(std::fabs(body.m[5]), 0.3f * std::hypot(body.m[4], body.m[5], body.m[6])) << "it died standing";
    const Mtx44& head = ModelGetPart(enemy, 4)->world;
    EXPECT_GT(std::hypot(head.m[12] - shot.x, head.m[14] - shot.z), std::hypot(body.m[12] - shot.x, body.m[14] - shot.z))
        << "it fell toward the shot";
  }
}

// A kill without a knock-down lays the body down too: the death in a flinch and the collapse.
TEST_F(DemoShoot, AKillInAFlinchOrACollapseLaysTheEnemyOnTheFloor) {
  ASSERT_NO_FATAL_FAILURE(DemoR100UnderControl());
  auto* enemy = static_cast<EmCommon*>(EmFindBySetNo(0));
  ASSERT_NE(enemy, nullptr);
  const Vec4 at = enemy->position;
  constexpr uint8_t kDieStanding = 2, kDieCollapse = 4;
  for (const uint8_t death : {kDieStanding, kDieCollapse}) {
    SCOPED_TRACE(death == kDieStanding ? "in a flinch" : "collapsing");
    enemy->position = at;
    enemy->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    enemy->hp = 0;
    EmSetDying(enemy, death);
    for (int i = 0; i < 60; ++i) Frame();
    const Mtx44& body = ModelGetPart(enemy, 0)->world;
    EXPECT_LT(std::fabs(body.m[5]), 0.3f * std::hypot(body.m[4], body.m[5], body.m[6])) << "it died standing";
  }
}

}  // namespace

}  // namespace demo_data_demo_shoot_test
