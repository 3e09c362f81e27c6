// The light manager: environments with their fog fade, lock and suspension, what an environment hands
// to the fog filter, the glare, the wind and the render mode, the ways of adding lights, the groups,
// and the sub-screen's part of the pool.
#include "prog/effect/light/light_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/light/light_fixtures.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/chain/chain.h"

namespace effect_light_light_manager_test {

namespace {

using lighttest::Active;
using lighttest::Env;
using lighttest::Rec;
using lighttest::Table;

constexpr uint8_t kBlack[4] = {0, 0, 0, 128};
constexpr uint8_t kWarm[4] = {200, 100, 50, 128};

// Reads the applied block, which every fade step rewrites, so a test sees the fog as it stands
// this frame and not the target held in the table.
float Near() { return RoomBlockLoadF32(g_LightManager.applied + LIGHT_ENV_FOG_NEAR); }
float Far() { return RoomBlockLoadF32(g_LightManager.applied + LIGHT_ENV_FOG_FAR); }

// Environment n with fog (n + 1) x 100 to (n + 1) x 1000 and one light of its own colour byte.
Env Numbered(int n) {
  // The numbers make each environment recognisable wherever it ends up: n = 3 gives fog 400 to
  // 4000 and first colour byte 13, so a near distance or a node's colour tells which environment
  // it came from.
  Env e;
  e.Fog(2, (n + 1) * 100.0f, (n + 1) * 1000.0f, kBlack);
  Rec r;
  r.colour[0] = static_cast<uint8_t>(10 + n);
  e.lights = {r};
  return e;
}

class LightManagerTest : public lighttest::LightTest {
 protected:
  void SetUp() override {
    LightTest::SetUp();
    // Both are globals outside the light manager, and applying an environment can change the mode,
    // so they are set here to give every test the same start.
    RenderModeCurrent = RENDER_MODE_NONE;
    RenderModeLastType = RENDER_MODE_SET;
  }
};

TEST_F(LightManagerTest, TheFogFadesOverTheEnvironmentsFramesAndJumpsWithoutAFade) {
  Env far = Numbered(3);
  // Replaces the fog that Numbered(3) set (400 to 4000). The start of 0.25 matters only for the
  // view's far distance, checked after the fade.
  far.Fog(4, 1000.0f, 5000.0f, kWarm).U8(LIGHT_ENV_FADE_FRAMES, 30).F32(LIGHT_ENV_FOG_START, 0.25f);
  far.U32(LIGHT_ENV_FOG_A, 11).U32(LIGHT_ENV_FOG_B, 22);
  Install(Table({Numbered(0), Numbered(1), Numbered(2), far}));
  ASSERT_EQ(LightSetEnv(0, 0), 1);
  EXPECT_EQ(Near(), 100.0f);
  EXPECT_EQ(Far(), 1000.0f);

  // Fade flags -1 take the environment's 30 frames; its light frame at once is the first step.
  ASSERT_EQ(LightSetEnv(3, -1), 1);
  // With c steps still to come, a step is (c x old + target) / (c + 1). Near starts (29 x 100 +
  // 1000) / 30 = 130, then (28 x 130 + 1000) / 29 = 160, an even 30 a frame, and c = 0 gives
  // exactly the target.
  float nearZ = 100.0f, farZ = 1000.0f;
  uint8_t red = 0;
  for (int c = 29;; --c) {
    nearZ = (c * nearZ + 1000.0f) / (c + 1), farZ = (c * farZ + 5000.0f) / (c + 1);
    // The channel is cut to a whole byte at each step and the next step starts from the cut value:
    // 200 / 30 gives 6, then (28 x 6 + 200) / 29 gives 12. The expected value must be carried the
    // same way, or it drifts from the applied one.
    red = static_cast<uint8_t>((static_cast<float>(c) * red + 200) / static_cast<float>(c + 1));
    ASSERT_FLOAT_EQ(Near(), nearZ) << c;
    ASSERT_FLOAT_EQ(Far(), farZ) << c;
    ASSERT_EQ(g_LightManager.applied[LIGHT_ENV_FOG_COLOUR], red) << c;
    // Leaving before LightUpdate makes the count exact: one step inside LightSetEnv and 29 updates
    // are the 30 frames.
    if (c == 0) break;
    ASSERT_NE(Near(), 1000.0f) << c;
    LightUpdate();
  }
  EXPECT_EQ(Near(), 1000.0f);
  EXPECT_EQ(Far(), 5000.0f);
  EXPECT_EQ(0, std::memcmp(g_LightManager.applied + LIGHT_ENV_FOG_COLOUR, kWarm, 4));
  // What the fog filter was given: the fog word is the mode.
  const FilterFog& g = lighttest::Fog();
  EXPECT_EQ(g.enable, 1);
  EXPECT_EQ(g.mode, 4);
  EXPECT_EQ(g.nearZ, 1000.0f);
  // The four colour bytes are packed with the first one lowest: 200, 100, 50, 128 are C8, 64, 32,
  // 80.
  EXPECT_EQ(g.colour, 0x803264C8u);
  EXPECT_EQ(g.level, 1.0f);
  EXPECT_EQ(g.range[0], 11);
  EXPECT_EQ(g.range[1], 22);
  // The fog start shortens the view's far distance: (1 - 0.25) x 5000 + 1 = 3751.
  EXPECT_FLOAT_EQ(g_ViewFrustum.farZ, 0.75f * 5000.0f + 1.0f);
  LightUpdate();  // the fade has ended
  EXPECT_EQ(Near(), 1000.0f);

  // Fade flags 0: the fog jumps.
  ASSERT_EQ(LightSetEnv(1, 0), 1);
  EXPECT_EQ(Near(), 200.0f);
  EXPECT_EQ(Far(), 2000.0f);
}

TEST_F(LightManagerTest, FogOffGoesToTheFilterOnlyAndNoFogFarIsTheViewsFar) {
  Env none = Numbered(0);
  // Distances 5 and 6 are given although the mode is 0, so a view far taken from them by mistake
  // would show.
  none.Fog(0, 5.0f, 6.0f, kBlack);
  Install(Table({Numbered(0), none}));
  g_ViewFar = 777777.0f;
  LightSetEnv(1, 0);
  EXPECT_EQ(lighttest::Fog().enable, 0);
  EXPECT_EQ(g_ViewFrustum.farZ, 777777.0f);
  LightSetEnv(0, 0);
  EXPECT_FLOAT_EQ(g_ViewFrustum.farZ, 1001.0f);  // fog start 0: the whole far distance
  g_SystemWork->stopFlags |= STOP_FOG;
  // A marker that neither the fog (1001) nor g_ViewFar would produce. Finding it again after the
  // call shows that stopped fog leaves the frustum alone.
  g_ViewFrustum.farZ = 5.0f;
  LightApplyFog();
  EXPECT_EQ(lighttest::Fog().enable, 0);
  EXPECT_EQ(lighttest::Fog().mode, 0);
  EXPECT_EQ(g_ViewFrustum.farZ, 5.0f);
  g_SystemWork->stopFlags &= ~STOP_FOG;
  // The stop flag is cleared first, so that only this flag can account for the fog being off.
  StatFlagSet(LIGHT_STAT_SPECIAL);
  LightApplyFog();
  EXPECT_EQ(lighttest::Fog().enable, 0);
}

TEST_F(LightManagerTest, TheLockAppliesTheRememberedEnvironmentAndSuspensionNone) {
  std::vector<std::optional<Env>> envs;
  for (int n = 0; n < 6; ++n) envs.push_back(Numbered(n));
  Install(Table(envs));
  LightSetEnv(1, 0);
  StatFlagSet(LIGHT_STAT_ENV_LOCK);
  // The call still returns 1 under the lock, but it applies environment 1 again, so near stays 200
  // and does not become 600.
  EXPECT_EQ(LightSetEnv(5, 0), 1);
  EXPECT_EQ(Near(), 200.0f);
  StatFlagClear(LIGHT_STAT_ENV_LOCK);
  EXPECT_EQ(LightSetEnv(5, 0), 1);
  EXPECT_EQ(Near(), 600.0f);
  StatFlagSet(LIGHT_STAT_SPECIAL);
  // Suspension differs from the lock in its result: 0 is returned and environment 5 stays applied.
  EXPECT_EQ(LightSetEnv(2, 0), 0);
  EXPECT_EQ(Near(), 600.0f);
  StatFlagClear(LIGHT_STAT_SPECIAL);
  // Out of the table or absent: environment 0.
  EXPECT_EQ(LightSetEnv(40, 0), 1);
  EXPECT_EQ(Near(), 100.0f);
  EXPECT_EQ(LightSetEnv(-3, 0), 1);
  EXPECT_EQ(Near(), 100.0f);
}

TEST_F(LightManagerTest, WithoutEnvironmentZeroNothingChanges) {
  // Environment 0 is the fallback for a missing number. With it absent, number 7 has nothing to
  // fall back on, while number 1 can still be applied directly.
  Install(Table({std::nullopt, Numbered(1)}));
  ASSERT_EQ(LightSetEnv(1, 0), 1);
  ASSERT_EQ(Active().size(), 1u);
  // The failure has to be found before the old environment's lights are released, or a bad number
  // would leave the room dark.
  EXPECT_EQ(LightSetEnv(7, 0), 0);
  EXPECT_EQ(Near(), 200.0f);
  EXPECT_EQ(Active().size(), 1u);  // its light was not released
  Install({});
  EXPECT_EQ(LightSetEnv(0, -1), 0);
}

TEST_F(LightManagerTest, AnEnvironmentReplacesTheEnvironmentLightsOnly) {
  Env two = Numbered(1);
  two.lights.push_back(two.lights[0]);
  Install(Table({Numbered(0), two}));
  LightSetEnv(0, 0);
  // Added by itself, this light carries no environment mark in its flags and has index -1, while
  // environment lights hold their record number.
  LightNode* own = LightAdd(LIGHT_TABLE_ROOM, 0, 0, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->flags, LIGHT_NODE_LIVE | LIGHT_NODE_ON);
  EXPECT_EQ(own->index, -1);
  LightSetEnv(1, 0);
  const std::vector<LightNode*> active = Active();
  ASSERT_EQ(active.size(), 3u);
  EXPECT_EQ(active[0]->index, 1);  // the last record at the head
  // Each new light goes to the head, so the records end up in reverse order, ahead of the
  // separately added light that outlived the change.
  EXPECT_EQ(active[1]->index, 0);
  EXPECT_EQ(active[0]->colour[0], 11);
  EXPECT_EQ(active[2], own);
}

TEST_F(LightManagerTest, AnEnvironmentSetsGlareDetailColourSetsWindAndRenderMode) {
  Env e = Numbered(0);
  e.U8(LIGHT_ENV_GLARE_ON, 1).U8(LIGHT_ENV_GLARE_SECOND, 1).U8(LIGHT_ENV_GLARE_LEVEL, 2);
  e.U8(LIGHT_ENV_GLARE_COLOUR, 9).U8(LIGHT_ENV_GLARE_COLOUR + 1, 8).U8(LIGHT_ENV_GLARE_COLOUR + 2, 7);
  e.U8(LIGHT_ENV_DETAIL, 7).U8(LIGHT_ENV_DETAIL + 1, 4).U8(LIGHT_ENV_DETAIL + 2, 2).F32(LIGHT_ENV_DETAIL_DISTANCE, 2000.0f);
  // A colour set takes four bytes, so offset 4 is the first channel of set 1. The second
  // environment lacks the flag and so brings the default sets back.
  e.U32(LIGHT_ENV_FLAGS, LIGHT_ENV_OWN_COLOURS).U8(LIGHT_ENV_COLOURS + 4, 33);
  // The direction is a signed byte, 0xC0 being -64, and strength and speed are in hundredths.
  e.U8(LIGHT_ENV_WIND_DIRECTION, 0xC0).U8(LIGHT_ENV_WIND_STRENGTH, 50).U8(LIGHT_ENV_WIND_SPEED, 100);
  e.U8(LIGHT_ENV_RENDER_MODE, 3).U8(LIGHT_ENV_SHADING, 4).U8(LIGHT_ENV_SHADING + 1, 1);
  Env plain = Numbered(1);
  plain.U8(LIGHT_ENV_GLARE_LEVEL, 3).U8(LIGHT_ENV_DETAIL + 2, 9).U8(LIGHT_ENV_RENDER_MODE, 5);
  Install(Table({e, plain}));
  LightSetEnv(0, 0);
  // A reference to the live filter, so the check after the second LightSetEnv reads the new state
  // through it.
  const FilterGlare& g = lighttest::Glare();
  EXPECT_EQ(g.enabled, 1);
  EXPECT_EQ(g.second, 1);
  EXPECT_EQ(g.level, 2);
  EXPECT_EQ(g.secondary[0], 9);
  EXPECT_EQ(g.secondary[2], 7);
  EXPECT_EQ(g_LightManager.detail[0], 7);
  EXPECT_EQ(g_LightManager.detail[1], 2);
  EXPECT_EQ(g_LightManager.detail[2], 5);
  EXPECT_FLOAT_EQ(g_LightManager.detailConstant, -1000.0f);  // -(d log2(2000 / d)), d 1000
  EXPECT_EQ(LightColourSet(1)[0], 33);
  EXPECT_EQ(RenderModeCurrent, 3);
  EXPECT_EQ(LightEnvClassByte(0), 4);
  EXPECT_EQ(LightEnvClassByte(1), 1);
  // Wind: direction -64 x 2 pi / 254, strength 0.5, speed 1.
  const float yaw = -64 * 0.02473695f;
  EXPECT_NEAR(ChainWind.wind.x, std::sin(yaw) * 0.5f * 20.0f, 1e-4);
  EXPECT_NEAR(ChainWind.wind.z, std::cos(yaw) * 0.5f * 20.0f, 1e-4);
  EXPECT_NEAR(ChainWind.swayStep, 3.1415927f / 3.0f, 1e-5);

  LightSetEnv(1, 0);
  EXPECT_EQ(g.level, 2);  // level 3 ignored
  EXPECT_EQ(g_LightManager.detail[2], 3);
  EXPECT_EQ(LightColourSet(0)[0], 200);  // the default colour sets again
  EXPECT_EQ(LightColourSet(1)[3], 128);
  EXPECT_EQ(RenderModeCurrent, 5);
  // The room overrides the environment here: environment 0 asks for mode 3, as applied above, yet
  // the mode becomes 14.
  g_SystemWork->game.currentRoom = LIGHT_ROOM_MODE_14;
  LightSetEnv(0, 0);
  EXPECT_EQ(RenderModeCurrent, 14);
}

TEST_F(LightManagerTest, LightsAreAddedSinglyAllAtOnceOrWithTheHeaderFromEachTable) {
  Env room = Numbered(0), second = Numbered(1), core = Numbered(2);
  room.lights.push_back(room.lights[0]);
  // The first colour byte names the source table: 10 for the room, 11 for the second and 12 for
  // the default one.
  Install(Table({room, room}), 50, Table({core}), Table({second}));
  LightNode* single = LightAdd(LIGHT_TABLE_ROOM, 0, 1, 0x104);
  ASSERT_NE(single, nullptr);
  // Of the caller's 0x104, bit 0x4 reaches the node and 0x100 does not.
  EXPECT_EQ(single->flags, 0x7u);
  EXPECT_EQ(LightPoolNode(0), single);
  EXPECT_EQ(LightAdd(LIGHT_TABLE_ROOM2, 0, 0, 0)->colour[0], 11);
  EXPECT_EQ(LightAdd(9, 0, 0, 0)->colour[0], 12);  // any other kind: the default table
  EXPECT_EQ(LightAdd(LIGHT_TABLE_ROOM, 0, 2, 0), nullptr);  // past the light count
  EXPECT_EQ(LightAdd(LIGHT_TABLE_ROOM, 5, 0, 0), nullptr);  // no such environment
  LightNode* back = LightAddBack(LIGHT_TABLE_ROOM, 0, 0, 0);
  // Lights added at the back take nodes from the end of the pool, 49 being the last of 50, and go
  // to the tail of the list.
  EXPECT_EQ(LightPoolNode(49), back);
  EXPECT_EQ(Active().back(), back);

  // Counted relative to here, since the single adds above left their nodes on the list.
  const size_t before = Active().size();
  ASSERT_NE(LightAdd(LIGHT_TABLE_ROOM, 1, LIGHT_ADD_ALL, 0), nullptr);
  EXPECT_EQ(Active().size(), before + 2);
  EXPECT_EQ(Near(), 0.0f);  // no header yet
  // A header alone makes no node, so the result is null although the call took effect, as the near
  // distance of 200 shows.
  EXPECT_EQ(LightAdd(LIGHT_TABLE_ROOM2, 0, LIGHT_ADD_HEADER, 0), nullptr);
  EXPECT_EQ(Near(), 200.0f);
  EXPECT_EQ(Active().size(), before + 2);
  LightAdd(LIGHT_TABLE_DEFAULT, 0, LIGHT_ADD_ALL_AND_HEADER, 0);
  EXPECT_EQ(Near(), 300.0f);
  // Two lights came from the room's environment 1 and one from the default table, hence 3.
  EXPECT_EQ(Active().size(), before + 3);
  // An explicit table, checked like the others.
  const std::vector<uint8_t> own = Table({Numbered(7)});
  EXPECT_EQ(LightAddFromTable(lighttest::Block(own), 0, 0, 0)->colour[0], 17);
}

TEST_F(LightManagerTest, TheRoomIndependentLightIsGroup127OfEnvironmentTen) {
  std::vector<std::optional<Env>> envs(12);
  envs[0] = Numbered(0);
  envs[10] = Numbered(10);
  Install(Table({Numbered(0)}), 50, Table(envs));
  LightSetEnv(0, 0);
  LightAddRoomIndependent();
  LightNode* n = LightFindByGroup(LIGHT_GROUP_ROOM_INDEPENDENT);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->colour[0], 20);
  EXPECT_EQ(n->flags, LIGHT_NODE_LIVE | LIGHT_NODE_ON);
  LightSetEnv(0, 0);
  EXPECT_EQ(LightFindByGroup(LIGHT_GROUP_ROOM_INDEPENDENT), n);  // not an environment light
  // Ten environments or fewer, or an empty tenth: none.
  for (const auto& table : {Table({Numbered(0)}), Table(std::vector<std::optional<Env>>(11))}) {
    // The null result below also relies on Install dropping the light found above, since nothing
    // else releases it.
    Install(Table({Numbered(0)}), 50, table);
    LightAddRoomIndependent();
    EXPECT_EQ(LightFindByGroup(LIGHT_GROUP_ROOM_INDEPENDENT), nullptr);
  }
}

TEST_F(LightManagerTest, GroupsSaveRestoreAndTheMaskClearOfEnvironmentLights) {
  Install(Table({Numbered(0)}));
  // The numbers include both ends of the range and both sides of a 32-bit word boundary.
  for (uint32_t g : {0u, 31u, 32u, 127u, 255u}) EXPECT_TRUE(LightGroupIsEnabled(g)) << g;
  LightGroupDisable(200);
  LightDisableGroup127();
  EXPECT_FALSE(LightGroupIsEnabled(200));
  EXPECT_FALSE(LightGroupIsEnabled(127));
  EXPECT_TRUE(LightGroupIsEnabled(201));
  // Saved while 200 and 127 are off. Both are then switched on, so only a real restore can turn
  // them off again.
  LightGroupSave();
  LightEnableGroup127();
  LightGroupEnable(200);
  LightGroupRestore();
  EXPECT_FALSE(LightGroupIsEnabled(200));
  EXPECT_FALSE(LightGroupIsEnabled(127));

  LightSetEnv(0, 0);
  LightNode* own = LightAdd(LIGHT_TABLE_ROOM, 0, 0, 0);
  // The separate light was added later and went to the head, which leaves the environment's light
  // at the back.
  LightNode* env = Active().back();
  ASSERT_NE(env, own);
  own->lightMask = env->lightMask = 0x0F;
  LightMaskClear(0x06);
  // 0x0F without the bits of 0x06 is 0x09. The light that belongs to no environment keeps its
  // mask.
  EXPECT_EQ(env->lightMask, 0x09);
  EXPECT_EQ(own->lightMask, 0x0F);
}

TEST_F(LightManagerTest, ASubScreenUsesTheFirstTenNodesAndGivesThePoolBack) {
  Install(Table({Numbered(0), Numbered(1)}));
  LightSetEnv(1, 0);
  // Added at the back to get node 49, outside the ten nodes the sub-screen uses, so it can survive
  // until the return.
  LightNode* player = LightAddBack(LIGHT_TABLE_ROOM, 0, 0, 0);
  ASSERT_EQ(Active().size(), 2u);
  LightSubScreenEnter();
  EXPECT_TRUE(Active().empty());
  EXPECT_FALSE(LightGroupIsEnabled(127));
  EXPECT_EQ(LightPoolNode(10), nullptr);
  // Two more than fit: the last two adds find no free node.
  for (int i = 0; i < 12; ++i) LightAdd(LIGHT_TABLE_ROOM, 0, 0, 0);
  EXPECT_EQ(Active().size(), 10u);
  // Active() returns a copy of the list, so releasing nodes does not disturb the loop.
  for (LightNode* n : Active()) LightListRelease(n);
  LightSubScreenLeave(0);
  EXPECT_TRUE(LightGroupIsEnabled(127));
  EXPECT_EQ(LightPoolNode(49), player);
  EXPECT_EQ(Near(), 100.0f);  // environment 0
  const std::vector<LightNode*> active = Active();
  // Environment 0's one light and the player's. The sub-screen's lights are gone, and so is
  // environment 1's.
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[1], player);
}

}  // namespace

}  // namespace effect_light_light_manager_test
