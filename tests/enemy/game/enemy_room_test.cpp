// Common enemies in the game loop, headless: a new game's first room places two enemies from its
// ".esl" list (the variant module "rel\em10.rel" and a data package built here); a hit posted by the
// test kills one (its kill bit, its item area), and coming back to the room places only the other.
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "dwr/dwr_temp_tree.h"
#include "enemy/enemy_fixtures.h"
#include "enemy/game/enemy_room_files.h"
#include "null_game.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/world/maths/game_math.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/game/states/game.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"

namespace enemy_game_enemy_room_test {

namespace {

using enemy_test::Bytes;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  for (uint32_t n : {0u, 1u}) {
    uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = 0x10;
    e[EM_SET_ENTRY_HP] = 200;
    // Placement flag 0x400: no drop off a climbable edge (the test's room has nothing to land on
    // beyond one, and a drop there would fall to the height limit and die).
    e[EM_SET_ENTRY_FLAGS + 1] = 0x04;
    e[EM_SET_ENTRY_POSITION + 4] = static_cast<uint8_t>(100 + 100 * n);  // z 1000 and 2000
    e[EM_SET_ENTRY_ROOM] = 0x20, e[EM_SET_ENTRY_ROOM + 1] = 0x01;        // room 0x120
  }
  return list;
}

class EnemyRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    enemy_test::WriteRoomBasics(tree_, {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "em/em10.snd"}, PlacementList());
    tree_->File("em/em10.dat", scenario_test::Text(enemy_test::ReactingPack().Build()));
    tree_->File("st1/r105.dat", scenario_test::Text(scenario_test::TagFile({{"EFF", Bytes(16, 0)}})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    EmPortsBindAll(nullptr);
    NullGame::TearDown();
  }
};
// The recording stand-in, but the player's hand-over is the player's own.
struct HandingServices : enemy_test::RecordingServices {
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override {
    ++handOvers;
    EmPortsBind::PlSetExtRoutine(unit, routine);
  }
};


TEST_F(EnemyRoom, PlacedEnemiesDieByAHitAndStayDead) {
  enemy_test::RecordingServices services;
  EmPortsBindAll(&services);
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  ASSERT_EQ(sw.game.currentRoom, 0x120);
  ASSERT_EQ(sw.game.enemySetList, 0);
  for (int i = 0; i < 5; ++i) Frame();
  EnemyBase* first = EmFindBySetNo(0);
  EnemyBase* second = EmFindBySetNo(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(EmIsCommonFamily(first->id));
  EXPECT_EQ(first->routine[0], EM_ROUTINE_NORMAL) << "set up in its first frame";
  EXPECT_FLOAT_EQ(second->position.z, 2000.0f);
  EXPECT_EQ(sw.game.enemySet[0][EM_SET_ENTRY_STATE], 0x07);

  // The hit: kind 13 takes 9999 from a G0 character.
  first->SetDropItem(44, 1, 0, 0, 0);
  const Vec4 at{0, 900, 1000, 1};
  EmHitSet(&first->hitRecord, 0, EM_HIT_POST_TIMER, 13, &at, 0, &first->hitShape);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(first->hp, 0);
  EXPECT_EQ(first->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(EmSetIsKilled(0, -1), 1);
  EXPECT_EQ(EmSetIsKilled(1, -1), 0);
  ASSERT_EQ(services.drops.size(), 1u);
  EXPECT_EQ(services.drops[0].item, 44);
  EXPECT_FLOAT_EQ(services.drops[0].position.z, first->position.z) << "where it fell (it had begun to reach for him)";
  EXPECT_EQ(sw.game.chapterKills, 1u);

  // Away and back: only the survivor is placed again.
  EnterRoom(0x105);
  EXPECT_EQ(EmFindBySetNo(1), nullptr);
  EnterRoom(0x120);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(EmFindBySetNo(0), nullptr);
  ASSERT_NE(EmFindBySetNo(1), nullptr);
  EXPECT_EQ(sw.game.enemySet[1][EM_SET_ENTRY_STATE], 0x0B);
  EXPECT_EQ(EmSetIsKilled(0, -1), 1);
}

// A placed enemy sees the player the room starts him at, behind it, and notices him: it hunts (the
// hunting bit, routines past the waiting ones), turns to him and closes in, through the perception,
// the alert test and the choosers; then the move table's checks and the victim routines take over.
TEST_F(EnemyRoom, APlacedEnemyNoticesThePlayerAndHunts) {
  HandingServices services;
  EmPortsBindAll(&services);
  StartNewGame();
  ASSERT_TRUE(g_PlayerUnit);
  EnemyBase* first = nullptr;
  for (int i = 0; i < 3 && !first; ++i) {
    Frame();
    first = EmFindBySetNo(0);
  }
  ASSERT_NE(first, nullptr);
  auto* u = static_cast<EmCommon*>(first);
  const auto yawToHim = [u] { return std::fabs(MathYawDelta(&u->position, &g_PlayerUnit->position, u->rotation.y)); };
  const float startYaw = yawToHim();
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_TRUE(u->aiFlags & EM_AI_SEES_PLAYER);
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_GT(u->routine[1], 1) << "past the waiting states";
  EXPECT_LT(yawToHim(), startYaw) << "it turns to him";

  // Within its reach it lunges for him (the lunge's check seizes him on its grab frame): the hold he
  // faces, the front hold, hands him the bite's victim routine, which he runs as his external routine
  // while the hold lasts. The test's hit (kind 13, which kills) ends the hold: the enemy goes to its
  // damage routine, and he is let go, back to his own routines and untouchable for 30 frames.
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  for (int i = 0; i < 600 && player->routine[0] != PL_MAIN_EXTERNAL; ++i) Frame();
  ASSERT_EQ(player->routine[0], PL_MAIN_EXTERNAL) << "seized";
  // Either placed enemy may reach him first (their draws are the shared random generator's).
  EnemyBase* holder = player->linkedUnit.Get();
  ASSERT_TRUE(holder == first || holder == EmFindBySetNo(1)) << "by a placed enemy";
  u = static_cast<EmCommon*>(holder);
  EXPECT_EQ(services.handOvers, 1);
  EXPECT_EQ(PlMainStateTable[PL_MAIN_EXTERNAL], &PlRoutineHeldBite);
  EXPECT_EQ(u->routine[1], EM_PAIR_BITE);
  EXPECT_TRUE(StatFlagTest(EM_STAT_PLAYER_HELD));
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_EQ(player->routine[0], PL_MAIN_EXTERNAL) << "still held";
  const Vec4 at{u->position.x, 900, u->position.z, 1};
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 13, &at, 0, &u->hitShape);
  for (int i = 0; i < 10 && player->routine[0] == PL_MAIN_EXTERNAL; ++i) Frame();
  EXPECT_EQ(player->routine[0], PL_MAIN_NORMAL) << "let go when the enemy is hit";
  EXPECT_NE(u->routine[0], EM_ROUTINE_NORMAL) << "hurt";
  EXPECT_GT(player->hitRecord.timer, 20) << "untouchable after the hold";
}

}  // namespace

namespace {

// The player's shots, every 20 frames on the enemy's body shape (posted as the weapons post their
// hits: the record, the kind and the shape), make a placed enemy flinch, then knock it down with the
// near shots of kind 7, kill it and drop its item; away and back, it stays dead.
TEST_F(EnemyRoom, ThePlayersShotsMakeAPlacedEnemyFlinchFallDieAndDrop) {
  enemy_test::RecordingServices services;
  EmPortsBindAll(&services);
  StartNewGame();
  for (int i = 0; i < 5; ++i) Frame();
  auto* u = static_cast<EmCommon*>(EmFindBySetNo(0));
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(g_PlayerUnit);
  u->SetDropItem(44, 1, 0, 0, 0);
  u->hp = 1000;  // a few shots' worth
  bool flinched = false, knockedDown = false;
  int shots = 0;
  for (int frame = 0; frame < 900 && u->routine[0] != EM_ROUTINE_DYING; ++frame) {
    if (frame % 20 == 0 && u->hp > 0) {
      const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
      HitShape* body = &u->hitShape;
      for (HitShape* s = &u->hitShape; s; s = s->next)
        if (s->joint == 2) body = s;
      body->lastDistance[0] = EmDist2(from, u->position);
      EmHitSet(&u->hitRecord, 0, 0, shots < 2 ? 2 : 7, &from, 0, body);
      ++shots;
    }
    Frame();
    if (u->routine[0] == EM_ROUTINE_DAMAGE) {
      flinched |= u->routine[1] <= 3;
      knockedDown |= u->routine[1] == 4;
    }
  }
  EXPECT_TRUE(flinched);
  EXPECT_TRUE(knockedDown);
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DYING) << shots << " shots";
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(EmSetIsKilled(0, -1), 1);
  ASSERT_EQ(services.drops.size(), 1u);
  EXPECT_EQ(services.drops[0].item, 44);

  EnterRoom(0x105);
  EnterRoom(0x120);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(EmFindBySetNo(0), nullptr) << "it stays dead";
}

}  // namespace

}  // namespace enemy_game_enemy_room_test
