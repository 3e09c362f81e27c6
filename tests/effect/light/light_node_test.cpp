// Light nodes: the routines frame by frame, the release modes, the attachments (characters and room
// objects, down to a joint), their end with the object, and the wall clearance of attached lights.
#include "prog/effect/light/light_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "effect/light/light_fixtures.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "scenario/scenario_fixtures.h"
#include "world/model_object_pool.h"

namespace effect_light_light_node_test {

namespace {

using lighttest::Active;
using lighttest::Env;
using lighttest::Rec;
using lighttest::Table;

class LightNodeTest : public lighttest::LightTest {
 protected:
  void SetUp() override {
    LightTest::SetUp();
    // The global points at a member of this fixture, so TearDown has to clear it before the
    // fixture goes away.
    g_RoomObjectPool = &objects_;
    objects_.Init(4);
  }
  void TearDown() override {
    g_RoomObjectPool = nullptr;
    objects_.Forget();
    // The enemy pool is cleared before the base TearDown, which resets the heap and frees its
    // memory.
    EnemyPoolClear();
    LightTest::TearDown();
  }
  // The one light of an environment, added from room table 1.
  LightNode* Add(const Rec& r, const std::vector<uint8_t>& curves = {}) {
    Env e;
    e.lights = {r};
    // Installing drops the lights of an earlier Add, so a test can call Add repeatedly and still
    // have one light on the list.
    Install(Table({e}));
    // The pack is handed over as a bare pointer, so the bytes are kept in a member. It must be set
    // before LightAdd, because a light runs its first frame at creation and reads its string then.
    curves_ = curves;
    LightCurvePackSet(curves_.empty() ? nullptr : curves_.data(), static_cast<uint32_t>(curves_.size()));
    return LightAdd(LIGHT_TABLE_ROOM, 0, 0, 0);
  }
  worldtest::ModelObjectPool objects_;  // room objects as plain models
  std::vector<uint8_t> curves_;
};

TEST_F(LightNodeTest, FlickerVariesEachChannelByTheAmplitudeAndClamps) {
  Rec r;
  r.routine = LIGHT_ROUTINE_FLICKER;
  LightNode* still = Add(r);
  ASSERT_NE(still, nullptr);
  // The amplitude in params[4] is still 0 here, so the colour must not move at all.
  for (int f = 0; f < 20; ++f, LightUpdate()) EXPECT_EQ(still->colour[0], 200);
  r.params[4] = 10;
  r.colour[0] = 250, r.colour[1] = 5;
  LightNode* n = Add(r);
  int low = 999, high = -999;
  for (int f = 0; f < 400; ++f, LightUpdate()) {
    // The third channel, 50 with an amplitude of 10, cannot reach 0 or 255, so it gives the true
    // offset to check the others against. An offset of 8 makes them 255 and 13, one of -7 makes
    // them 243 and 0.
    const int d = n->colour[2] - 50;
    low = std::min(low, d), high = std::max(high, d);
    EXPECT_EQ(n->colour[0] - 250, std::min(d, 5)) << f;  // the same offset, clamped at 255
    EXPECT_EQ(n->colour[1], std::max(5 + d, 0)) << f;    // and at 0
    EXPECT_EQ(n->intensityByte, 128);
  }
  // The offsets run from -10 to 9, the upper end being left out, and 400 frames are enough to meet
  // both ends.
  EXPECT_EQ(low, -10);
  EXPECT_EQ(high, 9);
}

TEST_F(LightNodeTest, APulseCyclesOnceASecondBetweenBlackAndFullColour) {
  Rec r;
  r.routine = LIGHT_ROUTINE_PULSE;
  r.ParamF(0, 0.5f).ParamF(4, 0.5f).ParamF(8, 1.0f);
  LightNode* n = Add(r);  // its first frame at creation: phase 2 pi / 30
  ASSERT_NE(n, nullptr);
  const uint8_t first = n->colour[0];
  int low = 255, high = 0;
  for (int f = 1; f <= 30; ++f) {
    LightUpdate();
    low = std::min<int>(low, n->colour[0]), high = std::max<int>(high, n->colour[0]);
  }
  EXPECT_NEAR(n->colour[0], first, 1);  // a whole cycle in 30 frames
  // A frame is 12 degrees of the cycle, so the samples can miss a peak by up to 6 degrees. For a
  // sine that gives 199.5, cut to 199, which is why the bounds are not exactly 0 and 200.
  EXPECT_LE(low, 1);
  EXPECT_GE(high, 199);
  EXPECT_EQ(n->intensityByte, 128);
}

TEST_F(LightNodeTest, CurveFadesPlayTheirStringByMode) {
  // Slot 0: 0, 100, 200, then 210 ends it; slot 1: 50 then 255; slot 2 runs off the pack.
  const std::vector<uint8_t> pack = scenario_test::DataPack({{0, 100, 200, 210}, {50, 255}, {10, 20}});
  // A byte above 200 ends a string. Mode 0 then starts again, and hold-end keeps a 210 but
  // releases the light at a 255. Invert plays 200 minus the byte. A string that runs off the pack
  // starts again in mode 0 and is released by hold-end.
  struct Case {
    uint8_t string, mode;
    std::vector<int> levels;  // -1: released
  } cases[] = {
      {0, 0, {0, 100, 200, 0, 100}},
      {0, LIGHT_CURVE_HOLD_END, {0, 100, 200, 210, 210}},
      {0, LIGHT_CURVE_INVERT, {200, 100, 0, 200}},
      {1, LIGHT_CURVE_HOLD_END, {50, -1}},
      {1, 0, {50, 50, 50}},
      {2, 0, {10, 20, 10}},
      {2, LIGHT_CURVE_HOLD_END, {10, 20, -1}},
      {7, 0, {-1}},  // no such string
  };
  for (const Case& c : cases) {
    Rec r;
    r.routine = LIGHT_ROUTINE_CURVE;
    r.params[12] = c.string, r.params[13] = c.mode;
    LightNode* n = Add(r, pack);
    for (size_t f = 0; f < c.levels.size(); ++f) {
      // Frame 0 was already run by the creation, so updating before the first check would skip a
      // level.
      if (f) LightUpdate();
      const int v = c.levels[f];
      // Tested before n is used, since a light released in its first frame leaves no live node to
      // look at.
      if (v < 0) {
        EXPECT_TRUE(Active().empty()) << int(c.string) << " " << int(c.mode) << " frame " << f;
        break;
      }
      ASSERT_NE(n, nullptr);
      ASSERT_TRUE(LightNodeIsLive(n)) << f;
      // A level of 200 means full strength: 100 gives colour 100 and intensity 64, while 210 gives
      // 210 and 134. Results are cut to whole numbers and limited to 255.
      const auto scaled = [v](int base) { return std::min(255, static_cast<int>(base * (v * 0.005f))); };
      EXPECT_EQ(n->colour[0], scaled(200)) << int(c.string) << " " << int(c.mode) << " frame " << f;
      EXPECT_EQ(n->intensityByte, scaled(128)) << f;
    }
  }
}

TEST_F(LightNodeTest, ALinearFadeStopsAtOneAndAtZero) {
  for (float step : {0.25f, -0.3f}) {
    Rec r;
    r.routine = LIGHT_ROUTINE_LINEAR;
    r.ParamF(0, 0.5f).ParamF(4, step);
    LightNode* n = Add(r);
    std::vector<float> levels{n->level};
    // Each level is stored before the update, so the first two entries are both the value after
    // creation: 0.75, or 0.2 when falling. The next falling step would be -0.1 and is held at 0.
    for (int f = 0; f < 3; ++f, LightUpdate()) levels.push_back(n->level);
    const std::vector<float> want = step > 0 ? std::vector<float>{0.75f, 0.75f, 1.0f, 1.0f}
                                             : std::vector<float>{0.2f, 0.2f, 0.0f, 0.0f};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(levels[i], want[i], 1e-6) << step << " " << i;
    EXPECT_EQ(n->colour[0], step > 0 ? 200 : 0);
    EXPECT_EQ(n->intensityByte, 128);
  }
}

TEST_F(LightNodeTest, OrbitAndBeamTurnTheDirection) {
  Rec orbit;
  orbit.routine = LIGHT_ROUTINE_ORBIT;
  orbit.type = ROOM_LIGHT_SPOT;
  // The two angles advance by 0.1 and 0.2 a frame. Creation and one update make two steps, giving
  // the 0.2 and 0.4 used below.
  orbit.ParamF(16, 0.1f).ParamF(20, 0.2f);
  LightNode* n = Add(orbit);
  LightUpdate();
  const float a = 0.2f, b = 0.4f;
  // The direction is scaled to a length of 100000, so a tolerance of 1 is a relative error of only
  // 1e-5.
  EXPECT_NEAR(n->direction.x, std::cos(a) * std::sin(b) * 100000.0f, 1.0f);
  EXPECT_NEAR(n->direction.y, std::sin(a) * 100000.0f, 1.0f);
  EXPECT_NEAR(n->direction.z, std::cos(a) * std::cos(b) * 100000.0f, 1.0f);
  EXPECT_EQ(n->colour[0], 200);

  Rec beam;
  beam.routine = LIGHT_ROUTINE_BEAM;
  beam.type = ROOM_LIGHT_SPOT;  // direction 0: it starts along z
  beam.ParamF(4, 3.1415927f / 2.0f);
  LightNode* m = Add(beam);
  // The sign of x depends on which way the beam turns, so only its size is checked. After two
  // quarter turns z is -1 either way.
  EXPECT_NEAR(std::fabs(m->direction.x), 1.0f, 1e-5);
  EXPECT_NEAR(m->direction.z, 0.0f, 1e-5);
  LightUpdate();
  EXPECT_NEAR(m->direction.z, -1.0f, 1e-5);  // a quarter turn a frame
}

// The fade-out dims by 0.3 a frame: 1.0 at its start, 0.3 after its first frame, and at 0.09 (below
// 0.1) the node is gone, in its second frame.
TEST_F(LightNodeTest, AFadeOutDimsAndIsGoneInItsSecondFrame) {
  Rec r;
  r.routine = LIGHT_ROUTINE_FADE_OUT;
  r.intensity = 2.0f;
  LightNode* n = Add(r);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->intensityFactor, 0.3f);
  // The record's intensity of 2 times the factor 0.3.
  EXPECT_FLOAT_EQ(n->intensity, 0.6f);
  LightUpdate();
  EXPECT_EQ(n->flags, 0u);
  EXPECT_TRUE(Active().empty());
  // A countdown delays it.
  r.params[0] = 2;
  // With a countdown of 2, the creation and the first update pass at full strength, and the second
  // update is the first to dim.
  n = Add(r);
  LightUpdate();
  EXPECT_FLOAT_EQ(n->intensityFactor, 1.0f);
  LightUpdate();
  EXPECT_FLOAT_EQ(n->intensityFactor, 0.3f);
}

TEST_F(LightNodeTest, ReleaseModesDestroyAtOnceAfterOneSweepOrAFrameLate) {
  for (uint8_t mode : {LIGHT_RELEASE_AT_ONCE, LIGHT_RELEASE_MARKED, LIGHT_RELEASE_DEFERRED}) {
    LightNode* n = Add(Rec{});
    LightReleaseModeSet(mode);
    LightListRelease(n);
    // In every mode the node leaves the active list at once. The modes differ only in how long the
    // node itself stays in use.
    EXPECT_TRUE(Active().empty());
    // Reading n after its release is valid because nodes live in the manager's pool. The in-use
    // bits are sampled after the release and after each of two updates, and have to reach 0 before
    // the node counts as free.
    std::vector<uint32_t> seen{n->flags & LIGHT_NODE_IN_USE};
    for (int f = 0; f < 2; ++f, seen.push_back(n->flags & LIGHT_NODE_IN_USE)) LightUpdate();
    const std::vector<uint32_t> want =
        mode == LIGHT_RELEASE_AT_ONCE  ? std::vector<uint32_t>{0, 0, 0}
        : mode == LIGHT_RELEASE_MARKED ? std::vector<uint32_t>{0x601, 0, 0}
                                       : std::vector<uint32_t>{0x201, 0x601, 0};
    EXPECT_EQ(seen, want) << int(mode);
    // The mode is a setting of the manager and not of the node, so it is put back before the next
    // light is made.
    LightReleaseModeSet(LIGHT_RELEASE_AT_ONCE);
  }
}

// A two-joint model in the room-object pool, its second joint 50 up.
ModelObject* JointedObject(std::vector<uint8_t>& block, std::vector<uint8_t>& pack) {
  ModelPoolsSelect(0);
  g_PartPools[0].Init(8);
  g_DataPools[0].Init(2);
  // The second joint has joint 0 as its parent, and 255 marks the root.
  block = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 50, 0}});
  pack = worldtest::TexturePack();
  auto* o = static_cast<ModelObject*>(g_RoomObjectPool->Create(0));
  // The model is given pointers into the caller's vectors, so the caller has to keep both alive as
  // long as the object is used.
  if (!o || !ModelSetData(o, block.data(), uint32_t(block.size()), pack.data(), uint32_t(pack.size()))) return nullptr;
  o->position = Vec4{300, 0, 0, 1};
  // The position alone is not enough: the matrices must be refreshed before a light can follow a
  // joint.
  o->MatrixUpdate();
  return o;
}

TEST_F(LightNodeTest, AttachedLightsFollowTheirJointAndEndWithTheirObject) {
  std::vector<uint8_t> block, pack;
  ModelObject* o = JointedObject(block, pack);
  ASSERT_NE(o, nullptr);
  uint32_t index = 0;
  ASSERT_TRUE(g_RoomObjectPool->Holds(o, &index));
  Rec r;
  r.attachKind = LIGHT_ATTACH_ROOM_OBJECT;
  // The upper half is the joint and the lower half the object's index in the pool.
  r.attachId = (1u << 16) | index;
  r.position = Vec4{0, 10, 0, 1};
  LightNode* n = Add(r);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->attached, o);
  LightUpdate();
  EXPECT_FLOAT_EQ(n->position.x, 300.0f);
  // The joint's height of 50 plus the light's own offset of 10. The x of 300 comes from the
  // object.
  EXPECT_FLOAT_EQ(n->position.y, 60.0f);
  EXPECT_TRUE(LightNodeIsOn(n));
  // A joint the object lacks switches it off.
  LightNodeSetJoint(n, 9);
  LightUpdate();
  EXPECT_FALSE(LightNodeIsOn(n));
  // The object's end ends the light, and so does a later unit in its slot.
  g_RoomObjectPool->Release(o);
  LightUpdate();
  EXPECT_TRUE(Active().empty());
  ModelObject* again = JointedObject(block, pack);
  ASSERT_EQ(again, o);
  n = Add(r);
  ASSERT_EQ(n->attached, o);
  g_RoomObjectPool->Release(o);
  // No update runs between the release and this new object, so the light never sees an empty slot.
  // The address is the same as before, so comparing pointers would not be enough to end it.
  ASSERT_EQ(JointedObject(block, pack), o);  // the same slot, another unit
  LightUpdate();
  EXPECT_TRUE(Active().empty());
}

TEST_F(LightNodeTest, CharacterLightsFindTheirCharacterById) {
  EnemyPoolInit(4);
  auto* a = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  auto* b = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_NE(b, nullptr);
  // Neither placeholder has the joint asked for, which would switch a light off. The second id is
  // the exception that stays on.
  a->id = 5, b->id = LIGHT_CHARACTER_KEEPS_ON;
  for (const auto& [id, on] : {std::pair{5, false}, std::pair{3, true}}) {
    Rec r;
    r.attachKind = LIGHT_ATTACH_CHARACTER;
    r.attachId = static_cast<uint32_t>(id);  // joint 0, which a placeholder lacks
    LightNode* n = Add(r);
    EXPECT_EQ(n->attached, id == 5 ? a : b);
    EXPECT_EQ(n->unitId, id);
    LightUpdate();
    EXPECT_EQ(LightNodeIsOn(n), on) << id;
  }
  // No character of the id: attached to nothing, off; set objects and scenery models resolve
  // nothing until they are built.
  for (uint8_t kind : {LIGHT_ATTACH_CHARACTER, LIGHT_ATTACH_SET_OBJECT, LIGHT_ATTACH_SCENERY}) {
    Rec r;
    r.attachKind = kind;
    r.attachId = 9;
    LightNode* n = Add(r);
    EXPECT_EQ(n->attached, nullptr);
    EXPECT_EQ(n->unitId, 0xFFFF);
    LightUpdate();
    EXPECT_FALSE(LightNodeIsOn(n)) << int(kind);
  }
  // A node attached by its unit keeps its joint half.
  LightNode* n = Add(Rec{});
  LightNodeSetJoint(n, 4);
  EXPECT_EQ(LightAttachToUnit(n, a), 1);
  EXPECT_EQ(n->attachKind, LIGHT_ATTACH_CHARACTER);
  // The joint set beforehand stays in the upper half, and the character's id 5 fills the lower
  // half.
  EXPECT_EQ(n->attachWord, (4u << 16) | 5u);
  EXPECT_EQ(n->attached, a);
  // This object belongs to no pool, so there is nothing to attach to, and 0 is returned as for
  // null.
  ModelObject stray;
  EXPECT_EQ(LightAttachToUnit(n, &stray), 0);
  EXPECT_EQ(LightAttachToUnit(n, nullptr), 0);
}

TEST_F(LightNodeTest, AnAttachedLightIsKeptOutOfTheWall) {
  const std::vector<uint8_t> room = worldtest::HitMesh(worldtest::FloorAndWallBox());
  ASSERT_EQ(HitSystemInit(0, 4, room.data(), static_cast<uint32_t>(room.size())), ROOM_BLOCK_TAKEN);
  std::vector<uint8_t> block, pack;
  ModelObject* o = JointedObject(block, pack);
  ASSERT_NE(o, nullptr);
  // Moved to the origin, so that the light's offset is also its place in the world.
  o->position = Vec4{0, 0, 0, 1};
  o->MatrixUpdate();
  uint32_t index = 0;
  g_RoomObjectPool->Holds(o, &index);
  Rec r;
  r.attachKind = LIGHT_ATTACH_ROOM_OBJECT;
  r.attachId = index;
  r.position = Vec4{250, 100, 0, 1};  // inside the wall box from x 200 to 400
  r.clearance = 50;
  LightNode* n = Add(r);
  LightUpdate();
  // With the wall face at x 200 and a clearance of 50, the light should end near 150. The range
  // leaves room for the collision's own margin, and the height must not change.
  EXPECT_LT(n->position.x, 200.0f - 49.0f);
  EXPECT_GT(n->position.x, 100.0f);
  EXPECT_FLOAT_EQ(n->position.y, 100.0f);
  // Without a clearance it stays where its joint puts it.
  r.clearance = 0;
  n = Add(r);
  LightUpdate();
  EXPECT_FLOAT_EQ(n->position.x, 250.0f);
  // The hit system is global and was given a pointer into the local mesh, so it has to let go
  // before the vector is destroyed.
  HitSysSat.Forget();
}

TEST_F(LightNodeTest, PointingAtACharactersJoint) {
  EnemyPoolInit(2);
  auto* c = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  c->id = 7;
  c->position = Vec4{0, 0, 500, 1};
  Rec r;
  r.routine = LIGHT_ROUTINE_POINT_AT;
  r.type = ROOM_LIGHT_SPOT;
  r.params[1] = 7;
  r.position = Vec4{0, 0, 100, 1};
  LightNode* n = Add(r);
  // From z 100 towards the character at z 500 the direction is +z with length 1. Moving the
  // character straight above the light turns it to +y.
  EXPECT_NEAR(n->direction.z, 1.0f, 1e-6);
  EXPECT_EQ(n->colour[0], 200);
  c->position = Vec4{0, 100, 100, 1};
  LightUpdate();
  EXPECT_NEAR(n->direction.y, 1.0f, 1e-6);
  // Once this is set the light stops tracking, so moving the character to +x leaves the direction
  // at +y.
  n->params[0] = 1;  // done
  c->position = Vec4{100, 0, 100, 1};
  LightUpdate();
  EXPECT_NEAR(n->direction.y, 1.0f, 1e-6);
}

}  // namespace

}  // namespace effect_light_light_node_test
