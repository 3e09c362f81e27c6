// What the drawing reads of the lights: the four lights chosen for a model (the rules and the range
// shapes as tables), the particles' lights, the shadow casters' view, the attached direction, and the
// check that keeps a model's old choice from outliving the pool.
#include "prog/effect/light/light_select.h"

#include <gtest/gtest.h>

#include <functional>

#include "effect/light/light_fixtures.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/shadow.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/model_object.h"

namespace effect_light_light_select_test {

namespace {

using lighttest::Env;
using lighttest::Rec;
using lighttest::Table;

// A model at the origin with a sphere volume of radius 50 (half height 100, depth 30).
void Shape(ModelObject& o, const Vec4& position = Vec4{0, 0, 0, 1}) {
  // ModelVolumeSet takes one size vector for three numbers: x is the radius, y the half height, z
  // the depth. RangeShapes builds its limits from these same values.
  const Vec4 centre{0, 0, 0, 1}, size{50, 100, 30, 0};
  ModelVolumeSet(&o.volume, 1, 0, &centre, &size, 0);
  o.position = position;
  o.MatrixUpdate();
}

// The tests share one path: Lights turns records into pool nodes, Chosen runs the selection on
// model_ and counts the result. A test may change the model or the nodes between two calls of
// Chosen.
class LightSelectTest : public lighttest::LightTest {
 protected:
  void SetUp() override {
    LightTest::SetUp();
    // The render mode is a global and some rules depend on it. Under mode 3, for example, a spot
    // is refused, so each test has to start from NONE.
    RenderModeCurrent = RENDER_MODE_NONE;
    RenderModeLastType = RENDER_MODE_SET;
    Shape(model_);
  }
  void TearDown() override {
    // One test creates its model in the enemy pool, so that pool is emptied before the base
    // fixture takes its own state down.
    EnemyPoolClear();
    LightTest::TearDown();
  }
  // count copies of the record as the lights of environment 0, applied.
  void Lights(const Rec& r, int count = 1, uint32_t pool = 50) {
    // Install replaces the earlier table, so a test may call Lights again with a changed record.
    // The assertion at the end leaves this helper but not the calling test.
    Env e;
    e.lights.assign(size_t(count), r);
    Install(Table({e}), pool);
    ASSERT_EQ(LightSetEnv(0, 0), 1);
  }
  // The selection writes the model's list, and unused entries are null. Counting the non-null ones
  // gives 0 to 4.
  int Chosen() {
    LightSelectForModel(&model_);
    int n = 0;
    for (const RoomLight* l : model_.lights) n += l != nullptr;
    return n;
  }
  ModelObject model_;
};

TEST_F(LightSelectTest, SixPassingLightsGiveTheFirstFourInPoolOrder) {
  Lights(Rec{}, 6);
  ASSERT_EQ(Chosen(), 4);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(model_.lights[i], LightPoolNode(i)) << i;
  // The choice is made anew: with the lights gone the list is empty.
  LightSetEnv(0, 0);
  LightReleaseEnvLights();
  // The model still held four pointers from the first choice, so a selection that finds nothing
  // must also clear the old entries.
  EXPECT_EQ(Chosen(), 0);
}

// The baseline row passes with an untouched record and model. Each other row changes just what its
// rule looks at, so a different result comes from that rule.
TEST_F(LightSelectTest, EachRuleCanRefuseALight) {
  struct Case {
    const char* rule;
    std::function<void(Rec&, ModelObject&)> set;
    bool passes;
    std::function<void()> after = [] {};  // once the light is made
  };
  const Case cases[] = {
      {"baseline", [](Rec&, ModelObject&) {}, true},
      {"off", [](Rec& r, ModelObject&) { r.flags = LIGHT_NODE_LIVE | LIGHT_NODE_ENV; }, false},
      {"mask 255 on an ordinary model", [](Rec& r, ModelObject&) { r.mask = 255; }, false},
      {"class 5 and mask 255", [](Rec& r, ModelObject& o) { r.mask = 255, o.unitClass = 5; }, true},
      {"class 5 and another mask", [](Rec&, ModelObject& o) { o.unitClass = 5; }, false},
      {"no shared mask bit", [](Rec& r, ModelObject&) { r.mask = 0x2; }, false},
      {"shared bit 0x40", [](Rec& r, ModelObject& o) { r.mask = 0x40, o.lightMask = 0x41; }, true},
      {"mode 3 and a spot", [](Rec& r, ModelObject&) { r.type = ROOM_LIGHT_SPOT, RenderModeCurrent = 3; }, false},
      {"mode 3 and an inverse", [](Rec& r, ModelObject&) { r.type = ROOM_LIGHT_INVERSE, RenderModeCurrent = 3; }, false},
      {"mode 0 and a spot", [](Rec& r, ModelObject&) { r.type = ROOM_LIGHT_SPOT, RenderModeCurrent = 0; }, true},
      {"mode 9 and a quadratic", [](Rec& r, ModelObject&) { r.type = ROOM_LIGHT_QUADRATIC, RenderModeCurrent = 9; }, false},
      {"mode 3 and a quadratic", [](Rec& r, ModelObject&) { r.type = ROOM_LIGHT_QUADRATIC, RenderModeCurrent = 3; }, true},
      {"routine 4", [](Rec& r, ModelObject&) { r.routine = LIGHT_ROUTINE_NONE; }, false},
      {"group off", [](Rec& r, ModelObject&) { r.group = 77; }, false, [] { LightGroupDisable(77); }},
      {"enable bit clear", [](Rec&, ModelObject& o) { o.lightEnableMask = ~1u; }, false},
      {"enable bit clear, flag 39", [](Rec&, ModelObject& o) { o.lightEnableMask = 0; }, true, [] { StatFlagSet(39); }},
      {"enable bit clear, flag 37", [](Rec&, ModelObject& o) { o.lightEnableMask = 0; }, true, [] { StatFlagSet(37); }},
      {"black", [](Rec& r, ModelObject&) { r.colour[0] = r.colour[1] = r.colour[2] = 0; }, false},
      {"black but alpha", [](Rec& r, ModelObject&) { r.colour[0] = r.colour[1] = r.colour[2] = 0, r.colour[3] = 255; }, false},
      {"out of range", [](Rec& r, ModelObject&) { r.range = 100, r.position = Vec4{0, 0, 200, 1}; }, false},
  };
  for (const Case& c : cases) {
    // Rows leave traces in globals: some set RenderModeCurrent to 3, 0 or 9, others raise a status
    // flag. Both are reset here, before the setter, so that one row can't decide the next.
    WorkRecordsClear();
    RenderModeCurrent = RENDER_MODE_NONE;
    Rec r;
    ModelObject o;
    Shape(o);
    // The setter has to run before Lights, which copies the record into the table. A later change
    // to r would not reach the light.
    c.set(r, o);
    Lights(r);
    c.after();
    LightSelectForModel(&o);
    EXPECT_EQ(o.lights[0] != nullptr, c.passes) << c.rule;
  }
}

TEST_F(LightSelectTest, AModelWithoutRoomMasksTakesOnlyItsOwnLights) {
  Lights(Rec{}, 2);
  LightNode* own = LightPoolNode(1);
  model_.lightMask = 0x4;  // neither 0x1 nor 0x40
  EXPECT_EQ(Chosen(), 0);
  // The light's mask 0x1 still shares no bit with the model's 0x4, so it is the attachment that
  // lets it in. It is node 1 but lands in entry 0, as the list is packed.
  own->attached = &model_;
  ASSERT_EQ(Chosen(), 1);
  EXPECT_EQ(model_.lights[0], own);
}

TEST_F(LightSelectTest, TheEnableMaskCoversTheFirst32NodesOnly) {
  Lights(Rec{}, 40);
  // With no bit set, nodes 0 to 31 are refused. Nodes 32 to 39 have no bit in a 32-bit mask and
  // still pass, so the four entries start at node 32.
  model_.lightEnableMask = 0;
  ASSERT_EQ(Chosen(), 4);
  EXPECT_EQ(model_.lights[0], LightPoolNode(32));
  // Bit 5 lets node 5 in ahead of the uncovered nodes, and pool order then continues at 32.
  model_.lightEnableMask = 1u << 5;
  ASSERT_EQ(Chosen(), 4);
  EXPECT_EQ(model_.lights[0], LightPoolNode(5));
  EXPECT_EQ(model_.lights[1], LightPoolNode(32));
}

TEST_F(LightSelectTest, RangeShapes) {
  // With range 100 the sphere limit is 100 + 50 = 150. The capsule measures from points at y 100
  // and -100 against the same 150: y 260 is 160 away, and (140, 0, 0) is about 172 from both. The
  // box limits are 150 in x, 200 in y and 130 in z.
  struct Case {
    uint8_t shape;
    Vec4 at;
    float range;
    bool passes;
  } cases[] = {
      {LIGHT_SHAPE_SPHERE, {0, 0, 149, 1}, 100, true},  // below range + radius 150
      {LIGHT_SHAPE_SPHERE, {0, 0, 151, 1}, 100, false},
      {LIGHT_SHAPE_SPHERE_B, {0, 0, 151, 1}, 100, false},
      {LIGHT_SHAPE_SPHERE, {0, 0, 1e6f, 1}, 0, true},  // range 0: everywhere
      {LIGHT_SHAPE_CAPSULE, {0, 240, 0, 1}, 100, true},  // upper point 100 up: 140 away
      {LIGHT_SHAPE_CAPSULE, {0, -240, 0, 1}, 100, true},
      {LIGHT_SHAPE_CAPSULE, {0, 260, 0, 1}, 100, false},
      {LIGHT_SHAPE_CAPSULE, {140, 0, 0, 1}, 100, false},  // only the two points count
      {LIGHT_SHAPE_BOX, {149, 0, 0, 1}, 100, true},  // half sizes 50, 100, 30 widened by 100
      {LIGHT_SHAPE_BOX, {151, 0, 0, 1}, 100, false},
      {LIGHT_SHAPE_BOX, {0, 199, 129, 1}, 100, true},
      {LIGHT_SHAPE_BOX, {0, 0, 131, 1}, 100, false},
  };
  for (const Case& c : cases) {
    Rec r;
    r.range = c.range;
    r.position = c.at;
    Lights(r);
    model_.lightShape = c.shape;
    EXPECT_EQ(Chosen() == 1, c.passes) << int(c.shape) << " at " << c.at.x << " " << c.at.y << " " << c.at.z;
  }
  // The box follows the model's turn and scale; room 0x20e widens it by 2,000.
  Rec r;
  // The unturned box reaches 30 + 100 = 130 along z, short of 240.
  r.range = 100, r.position = Vec4{0, 0, 240, 1};
  Lights(r);
  model_.lightShape = LIGHT_SHAPE_BOX;
  EXPECT_EQ(Chosen(), 0);
  model_.rotation.y = 3.1415927f / 2.0f;  // its x half size now lies along z
  // Changes to rotation or scale count for the box after the matrix is rebuilt, so each one is
  // followed by MatrixUpdate before the next choice.
  model_.MatrixUpdate();
  EXPECT_EQ(Chosen(), 0);
  // The turn alone gives 50 + 100 = 150 along z. Scaling x by 3 makes it 150 + 100 = 250, which
  // takes in the light at 240.
  model_.scale = Vec4{3, 1, 1, 1};
  model_.MatrixUpdate();
  EXPECT_EQ(Chosen(), 1);
  r.position = Vec4{0, 0, 2200, 1};
  Lights(r);
  EXPECT_EQ(Chosen(), 0);
  // The box reached 250 before and now 2,250, so the light at 2,200 comes into range with nothing
  // else changed.
  g_SystemWork->game.currentRoom = LIGHT_ROOM_MODE_14;
  EXPECT_EQ(Chosen(), 1);
}

TEST_F(LightSelectTest, ThePartnerAndThePauseRules) {
  EnemyPoolInit(2);
  auto* partner = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  partner->id = LIGHT_PARTNER_ID;
  Shape(*partner);
  Rec r;
  r.options = LIGHT_OPTION_PARTNER_STATE;
  Lights(r);
  LightSelectForModel(partner);
  EXPECT_NE(partner->lights[0], nullptr);
  // The same light was accepted just before. Its partner option makes bit 0x1 of the unit's state
  // refuse it.
  partner->stateBits |= 0x1;
  LightSelectForModel(partner);
  EXPECT_EQ(partner->lights[0], nullptr);
  // The world pause: a light attached to a unit that does not run paused is left out.
  LightPoolNode(0)->attached = partner;
  // The state bit is cleared first, so that the refusal below can come from the pause alone.
  partner->stateBits = 0;
  StatFlagSet(LIGHT_STAT_WORLD_PAUSE);
  LightSelectForModel(partner);
  EXPECT_EQ(partner->lights[0], nullptr);
  // The pause flag stays set. The unit now runs while paused, and its attached light counts again.
  partner->flags |= UNIT_PAUSE_RUNNER;
  LightSelectForModel(partner);
  EXPECT_NE(partner->lights[0], nullptr);
}

TEST_F(LightSelectTest, ParticlesCollectUpToEightLightsOfTheirMask) {
  Rec a, b;
  b.mask = LIGHT_MASK_PARTICLES;
  Env e;
  // Indices 0, 3, 6 and 9 get the ordinary mask and the other eight the particles' mask, so the
  // collected nodes run 1, 2, 4, 5, 7, 8, 10, 11.
  for (int i = 0; i < 12; ++i) e.lights.push_back(i % 3 ? b : a);
  Install(Table({e}));
  LightSetEnv(0, 0);
  LightCollectList list{};
  LightCollect(&list, LIGHT_MASK_PARTICLES);
  ASSERT_EQ(list.count, 8);
  EXPECT_EQ(list.lights[0], LightPoolNode(1));
  EXPECT_EQ(list.lights[7], LightPoolNode(11));
  LightNodeSetOn(LightPoolNode(1), 0);
  // The list is reused while it still holds eight entries. A count of 4, for nodes 0, 3, 6 and 9,
  // shows that collecting starts over instead of appending.
  LightCollect(&list, 0x1);
  EXPECT_EQ(list.count, 4);
  LightCollect(&list, 0x10);
  EXPECT_EQ(list.count, 0);
}

TEST_F(LightSelectTest, AnOldChoiceCountsOnlyWhileItsNodeLives) {
  ASSERT_EQ(MemAreaMove(0, 4), 1);  // a room's area, as the room load makes it
  // The area is selected before Lights, so that the pool is made inside area 4 and goes when that
  // area is freed.
  MemSetArea(4);
  Lights(Rec{});
  ASSERT_EQ(Chosen(), 1);
  const RoomLight* chosen = model_.lights[0];
  EXPECT_EQ(LightLiveNode(chosen), chosen);
  RoomLight loose{};
  EXPECT_EQ(LightLiveNode(&loose), nullptr);
  EXPECT_EQ(LightLiveNode(nullptr), nullptr);
  LightNodeSetOn(LightPoolNode(0), 0);
  EXPECT_EQ(LightLiveNode(chosen), nullptr);
  // The node is switched on again so that the null result after the free comes from the lost pool
  // and not from the cleared on flag.
  LightNodeSetOn(LightPoolNode(0), 1);
  // The pool goes with its memory area.
  MemAreaFreeAll(4);
  // The pointer is stale by now. It may be passed to LightLiveNode for checking, but the test must
  // not read through it.
  EXPECT_EQ(LightLiveNode(chosen), nullptr);
  EXPECT_EQ(LightPoolNode(0), nullptr);
}

TEST_F(LightSelectTest, ShadowCastersSeeTheNodesOfRoutineFour) {
  Rec r;
  r.routine = LIGHT_ROUTINE_NONE;
  r.range = 900;
  r.priority = 0x90;
  r.position = Vec4{1, 2, 3, 1};
  // Parameters are raw bytes, and the height is read as signed: 0xFE is 254 - 256 = -2.
  r.params[LIGHT_SHADOW_MODE] = 5, r.params[LIGHT_SHADOW_HEIGHT] = 0xFE, r.params[LIGHT_SHADOW_CONE] = 40;
  r.params[LIGHT_SHADOW_KIND] = SHADOW_LIGHT_SPOT;
  // The angle is a signed 16-bit value with its low byte first: 0xFFA6 is 65446 - 65536 = -90. For
  // angle y the high byte stays 0, which gives 45.
  r.params[LIGHT_SHADOW_ANGLE_X] = 0xA6, r.params[LIGHT_SHADOW_ANGLE_X + 1] = 0xFF;  // -90
  r.params[LIGHT_SHADOW_ANGLE_Y] = 45;
  Lights(r, 2);
  // Two nodes of the same record exist and one is released, so the expected count of 1 shows that
  // released nodes are left out.
  LightListRelease(LightPoolNode(1));
  uint32_t count = 0;
  const ShadowLight* s = LightShadowList(&count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(s->onFlags, 3);
  EXPECT_EQ(s->lightClass, 4);
  EXPECT_EQ(s->groupMask, 0x1);
  EXPECT_EQ(s->intensity, 0);  // routine 4 leaves the colour black
  EXPECT_EQ(s->priority, 0x90);
  EXPECT_EQ(s->shadowMode, 5);
  EXPECT_EQ(s->height, -2);
  EXPECT_EQ(s->cone, 40);
  EXPECT_EQ(s->kind, SHADOW_LIGHT_SPOT);
  EXPECT_EQ(s->angleX, -90);
  EXPECT_EQ(s->angleY, 45);
  EXPECT_EQ(s->radius, 900.0f);
  EXPECT_EQ(s->position.z, 3.0f);
}

TEST_F(LightSelectTest, VectorsTurnWithTheAttachedJointOnly) {
  // The default record is attached to nothing, so there is no joint to turn the vector and it
  // comes back unchanged. A null output gives 0.
  Lights(Rec{});
  const Vec4 v{0, 0, 5, 0};
  Vec4 out{};
  EXPECT_EQ(LightVectorToWorld(LightPoolNode(0), &v, nullptr), 0);
  ASSERT_EQ(LightVectorToWorld(LightPoolNode(0), &v, &out), 1);
  EXPECT_EQ(out.z, 5.0f);
  RoomLight loose{};
  ASSERT_EQ(LightVectorToWorld(&loose, &v, &out), 1);
  EXPECT_EQ(out.z, 5.0f);
}

}  // namespace

}  // namespace effect_light_light_select_test
