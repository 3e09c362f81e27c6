// The lights in the real game loop: the game boots on the null platform, a new game starts, and a room
// change loads a room file built here whose "LIT" blocks become the room's light tables (the first one
// of an older version, upgraded on a copy); the environment and the room-independent light of the core
// data's table are applied at the load, every room frame runs the lights, and the frame draw chooses
// lights for a character that asks for them.
#include <gtest/gtest.h>

#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "effect/light/light_fixtures.h"
#include "null_game.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/game/states/game.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "scenario/scenario_fixtures.h"

namespace effect_light_light_room_test {

namespace {

using lighttest::Env;
using lighttest::Rec;
using scenario_test::Bytes;

constexpr uint8_t kFogColour[4] = {10, 20, 30, 128};

// The room's table: environment 0 with fog fading in over 30 frames and a pulsing light, at version 41.
Bytes RoomTable() {
  Env e;
  e.Fog(2, 500.0f, 4000.0f, kFogColour).U8(LIGHT_ENV_SHADING, 4).U8(LIGHT_ENV_FADE_FRAMES, 30);
  Rec pulse;
  pulse.routine = LIGHT_ROUTINE_PULSE;
  pulse.ParamF(0, 0.75f).ParamF(4, 0.25f).ParamF(8, 1.0f);  // never black
  pulse.position = Vec4{0, 100, 0, 1};
  e.lights = {pulse};
  return lighttest::Table({e}, 41);
}

// The default table: eleven environments, the tenth with the room-independent light.
Bytes CoreTable() {
  std::vector<std::optional<Env>> envs(11);
  envs[0] = Env{};
  envs[10] = Env{};
  Rec independent;
  independent.colour[0] = 77;
  envs[10]->lights = {independent};
  return lighttest::Table(envs);
}

Bytes RoomFile() {
  Bytes cns(4, 0);
  return scenario_test::TagFile({{"CNS", cns}, {"LIT", RoomTable()}, {"LIT", lighttest::Table({Env{}})}});
}

class LightRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd"})
      tree_->File(companion, scenario_test::Text(link));
    std::vector<Bytes> core(16);
    core[CORE_SLOT_LIGHTS] = CoreTable();
    core[CORE_SLOT_LIGHT_CURVES] = scenario_test::DataPack({{0, 100, 200}});
    tree_->File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(scenario_test::DataPack(std::vector<Bytes>(15))));
    tree_->File("st1/r105.dat", scenario_test::Text(RoomFile()));
    NullGame::SetUpTestSuite();
  }
};

TEST_F(LightRoom, TheRoomLoadInstallsTheTablesAndEveryFrameRunsTheLights) {
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  EXPECT_NE(g_LightManager.routines, nullptr);  // a new game's routine table
  EXPECT_NE(g_LightManager.curvePack, nullptr);
  sw.nextRoom = 0x105;
  sw.nextRoomOption = 1;
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
  ASSERT_TRUE(RunUntil(InRoom));
  ASSERT_EQ(sw.game.currentRoom, 0x105);

  // The first "LIT" block, upgraded on a copy; the block in the room file stays as loaded.
  uint32_t length = 0;
  const uint8_t* block = GetDataExt(sw.roomData, "LIT", 0, &length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[LIGHT_TABLE_VER], 41);
  ASSERT_NE(g_LightManager.tables[1].data, nullptr);
  EXPECT_NE(g_LightManager.tables[1].data, block);
  EXPECT_EQ(g_LightManager.tables[1].data[LIGHT_TABLE_VER], 49);
  EXPECT_EQ(g_LightManager.tables[2].data, GetDataExt(sw.roomData, "LIT", 1, nullptr));
  // Environment 0 is applied, its fog fading in, and the room-independent light made. The room is
  // built with every stop flag set, so the fog filter hears of the fog from the fade's steps.
  EXPECT_EQ(LightEnvClassByte(0), 4);
  EXPECT_GT(g_LightManager.fadeCount, 0);
  EXPECT_EQ(g_LightManager.fadeTarget.nearZ, 500.0f);
  Frame();
  EXPECT_EQ(lighttest::Fog().enable, 1);
  EXPECT_EQ(lighttest::Fog().mode, 2);
  ASSERT_TRUE(RunUntil([] { return g_LightManager.fadeCount == 0; }, 40));
  EXPECT_EQ(RoomBlockLoadF32(LightGetEnv() + LIGHT_ENV_FOG_NEAR), 500.0f);
  EXPECT_EQ(lighttest::Fog().nearZ, 500.0f);
  LightNode* independent = LightFindByGroup(LIGHT_GROUP_ROOM_INDEPENDENT);
  ASSERT_NE(independent, nullptr);
  EXPECT_EQ(independent->colour[0], 77);
  LightNode* pulse = nullptr;
  for (LightNode* n = g_LightManager.pool.head; n; n = n->next)
    if (n->routine == LIGHT_ROUTINE_PULSE) pulse = n;
  ASSERT_NE(pulse, nullptr);

  // Every room frame runs the lights: the pulse moves on a phase a frame.
  const float phase = LightParamF(pulse, 12);
  Frame();
  EXPECT_NEAR(LightParamF(pulse, 12), phase + 6.2831855f / 30.0f, 1e-4);

  // The frame draw chooses lights for a drawn character that asks for them.
  auto* c = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_NE(c, nullptr);
  c->flags |= UNIT_DATA_BOUND | UNIT_SKELETON;
  c->lightGroup = 0;
  c->MatrixUpdate();
  Frame();
  EXPECT_EQ(c->lights[0], pulse);
  EXPECT_EQ(c->lights[1], independent);
  g_EnemyPool.Release(c);
}

}  // namespace

}  // namespace effect_light_light_room_test
