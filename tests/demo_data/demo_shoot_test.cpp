// The game on the demo data, headless: in r100 the player readies the handgun a new game gives him,
// 4000 in front of the common enemy and facing it, and shoots: the shots hit (the game's tally and
// the enemy's hit points), and it falls before the gun is empty or it reaches him.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "demo_data/demo_game.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/world/maths/game_math.h"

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

}  // namespace
