#include "prog/world/collision/hit_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "prog/runtime/draw/room_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/world_fixtures.h"

namespace world_collision_hit_body_test {

namespace {

constexpr float kTol = 1e-3f;

class UnitsPool : public UnitPool {
 public:
  UnitsPool() : UnitPool(sizeof(ModelObject), POOL_DELETE_DEFERRED) { Init(8); }
  int Construct(void* slot, uintptr_t) override {
    new (slot) ModelObject();
    return 1;
  }
};

class HitBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    room_ = worldtest::HitMesh(worldtest::FloorAndWallBox());
    ASSERT_EQ(HitSystemInit(0, 4, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN);
    g_CharacterPool = &characters_;
    g_RoomObjectPool = &objects_;
  }
  void TearDown() override {
    g_CharacterPool = g_RoomObjectPool = nullptr;
    g_PlayerUnit = g_PartnerUnit = nullptr;
  }
  // A character (slot order = creation order) at a place with a cylinder body.
  ModelObject* Unit(UnitPool& pool, float x, float z, float push = 100.0f, uint16_t flags = 0) {
    auto* m = static_cast<ModelObject*>(pool.CreateFromEnd(0));
    m->position = m->prevPosition = Vec4{x, 0, z, 1};
    HitBodyInit(&m->body, 0, 0, 0, 50, push, 0, 100, 0, flags, 0);
    return m;
  }
  ModelObject* Box(UnitPool& pool, float x, float z, float hx, float hz) {
    ModelObject* m = Unit(pool, x, z, hz, HIT_BODY_BOX);
    m->body.radius = hx;
    return m;
  }
  std::vector<uint8_t> room_;
  UnitsPool characters_;
  UnitsPool objects_;
};

TEST_F(HitBodyTest, SweepStopsAtTheWallAndDropsOntoTheFloor) {
  ModelObject* u = Unit(characters_, 0, 0);
  u->prevPosition = Vec4{0, 20, 0, 1};
  u->position = Vec4{300, 20, 0, 1};  // through the wall face at x = 200
  EXPECT_EQ(HitBodyCheckBg(&HitSysSat, u, 0), 1);
  EXPECT_NEAR(u->position.x, 150.0f, 0.5f);  // radius 50 off the face
  EXPECT_NEAR(u->position.y, 0.0f, kTol);   // onto the floor
  EXPECT_NEAR(u->wallNormal[0], -1.0f, kTol);
  ASSERT_NE(u->floor, nullptr);
  EXPECT_NEAR(HitNormalAt(u->floor).y, 1.0f, kTol);

  // A floor 1000 or more below (or none at all) leaves the height alone.
  ModelObject* hole = Unit(characters_, 5000, 0);
  hole->position.y = hole->prevPosition.y = 30;
  HitBodyCheckBg(&HitSysSat, hole, 0);
  EXPECT_EQ(hole->position.y, 30.0f);
  // Background collision off: nothing.
  u->position.x = 300;
  u->body.flags &= ~HIT_BODY_BACKGROUND;
  EXPECT_EQ(HitBodyCheckBg(&HitSysSat, u, 0), 0);
  EXPECT_EQ(u->position.x, 300.0f);
}

TEST_F(HitBodyTest, CylindersPushApartByRank) {
  // Same spot: separated along x; the later unranked unit gets 0.3 of the overlap.
  ModelObject* a = Unit(characters_, 0, 0);
  ModelObject* b = Unit(characters_, 0, 0);
  ASSERT_TRUE(UnitStoredAfter(a, b));  // made from the end: a sits in the last slot
  UnitPushApart(b);
  EXPECT_NEAR(b->position.x, -200.0f, 0.01f);
  EXPECT_NEAR(a->position.x, 0.3f * 200.0f, 0.1f);
  EXPECT_EQ(a->position.z, 0.0f);
  // a's pass: b is stored before a, so b is not nudged.
  const float bx = b->position.x;
  a->position.x = b->position.x + 50;
  UnitPushApart(a);
  EXPECT_NEAR(a->position.x - b->position.x, 200.0f, 0.01f);
  EXPECT_EQ(b->position.x, bx);

  // A ranked unit yields only to a higher rank.
  HitBodySetMode(&a->body, 2);
  HitBodySetMode(&b->body, 1);
  a->position.x = b->position.x + 20;
  const float ax = a->position.x;
  UnitPushApart(a);
  EXPECT_EQ(a->position.x, ax);
  UnitPushApart(b);
  EXPECT_EQ(a->position.x, ax);  // a ranked unit is never nudged
  EXPECT_NEAR(ax - b->position.x, 200.0f, 0.01f);
}

TEST_F(HitBodyTest, ThePartnerNeverPushesAgainstThePlayer) {
  ModelObject* player = Unit(characters_, 0, 0);
  ModelObject* partner = Unit(characters_, 50, 0);
  g_PlayerUnit = player;
  g_PartnerUnit = partner;
  UnitPushApart(partner);
  EXPECT_EQ(partner->position.x, 50.0f);
  EXPECT_EQ(player->position.x, 0.0f);
  UnitPushApart(player);
  EXPECT_NEAR(partner->position.x - player->position.x, 200.0f, 0.01f);
}

TEST_F(HitBodyTest, TheCylinderIsTheOneMovedAgainstABox) {
  for (bool cylinderRuns : {true, false}) {
    characters_.Init(8);
    objects_.Init(8);
    ModelObject* crate = Box(objects_, 0, 0, 100, 100);
    ModelObject* u = Unit(characters_, 130, 0);
    if (cylinderRuns)
      UnitPushApart(u);
    else
      UnitPushApart(crate);
    EXPECT_NEAR(u->position.x, 150.0f, kTol) << cylinderRuns;  // the box's side + the cylinder's radius
    EXPECT_EQ(crate->position.x, 0.0f);
  }
}

TEST_F(HitBodyTest, AWideCylinderSweepsFromItsLastPassAgainstABoxLaterInItsPool) {
  // The cylinder's pass visits itself before the box: its sweep still starts where it stood at the
  // last pass, and passes of other units keep its centre for the next one.
  ModelObject* u = Unit(characters_, -400, 0);
  u->body.radius = 250.0f;
  ModelObject* crate = Box(characters_, 0, 0, 100, 100);
  ModelObject* far = Unit(characters_, 5000, 0);
  UnitPushApart(u);
  UnitPushApart(far);
  u->position.x = 400;  // through the box since the last pass
  UnitPushApart(u);
  EXPECT_NEAR(u->position.x, -350.0f, kTol);  // caught at the first step that meets the box
  EXPECT_EQ(crate->position.x, 0.0f);
}

TEST_F(HitBodyTest, AUnitCarriedByAPushKeepsItsMovedCentreAsThePreviousOne) {
  // The carried unit pushes too and is visited before the push that carries it.
  ModelObject* carried = Unit(characters_, 1000, 0);
  ModelObject* u = Unit(characters_, 0, 0);
  Unit(characters_, 50, 0);
  HitBodyLink(&u->body, carried);
  HitBodySwitch(&carried->body, true);
  UnitPushApart(u);
  EXPECT_NEAR(carried->position.x, 850.0f, 0.01f);
  EXPECT_EQ(carried->body.prevCentre.x, carried->body.centre.x);
  EXPECT_NEAR(carried->body.prevCentre.x, 850.0f, 0.01f);
}

TEST_F(HitBodyTest, APassStoresEveryMembersCentresToTheBit) {
  // A pass writes a member's centres only where a bit differs: a -0 left where the centre is +0, or a
  // value written between passes, is still put right; a member that stood still keeps its line.
  ModelObject* u = Unit(characters_, 0, 0);
  ModelObject* far = Unit(characters_, -0.0f, 3000);
  const Vec4 expected{0.0f, 0.0f, 3000.0f, 1.0f};  // -0 + 0 is +0
  const Vec4 stale[] = {{-0.0f, 0.0f, 3000.0f, 1.0f}, {0.0f, 0.0f, 3000.0f, -1.0f}, {1.0f, 2.0f, 3.0f, 4.0f}};
  for (const Vec4& s : stale) {
    far->body.centre = far->body.prevCentre = s;
    UnitPushApart(u);
    EXPECT_EQ(std::memcmp(&far->body.centre, &expected, sizeof expected), 0) << s.x << " " << s.w;
    EXPECT_EQ(std::memcmp(&far->body.prevCentre, &expected, sizeof expected), 0) << s.x << " " << s.w;
  }
}

TEST_F(HitBodyTest, OnlyAnOffsetOfZerosUnderAFiniteRotationSkipsTheRotation) {
  // The centre is the position plus the offset turned by the rotation; the shortcut for a zero offset
  // must give exactly that: -0 counts as zero, a subnormal offset does not, and a rotation that is not
  // finite still goes through the matrix (its centre is not a number).
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vec4 offset, rotation;
    bool shortcut;
  } cases[] = {
      {{0, 0, 0, 0}, {0.5f, 1, -2, 0}, true},
      {{-0.0f, 0, -0.0f, 0}, {0, 3, 0, 0}, true},
      {{1e-40f, 0, 0, 0}, {0, 0, 0, 0}, false},
      {{0, 0, -1e-45f, 0}, {0, 0, 0, 0}, false},
      {{0, 0, 0, 0}, {inf, 0, 0, 0}, false},
      {{0, 0, 0, 0}, {0, nan, 0, 0}, false},
      {{0, 0, 0, 0}, {0, 0, -inf, 0}, false},
  };
  ModelObject* u = Unit(characters_, 0, 0);
  for (const Case& c : cases) {
    HitBodyInit(&u->body, c.offset.x, c.offset.y, c.offset.z, 50, 100, 0, 100, 0, 0, 0);
    u->rotation = c.rotation;
    Vec4 expected{0, 0, 0, 1};
    if (!c.shortcut) {
      VecRotateXYZ(&c.offset, &c.rotation, &expected);
      expected.w = 1;
    }
    Vec4 centre;
    HitBodyGetCentre(&u->body, u, &centre);
    EXPECT_EQ(std::memcmp(&centre, &expected, sizeof centre), 0)
        << c.offset.x << " " << c.offset.z << " / " << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z
        << ": " << centre.x << " " << centre.y << " " << centre.z;
  }
}

TEST_F(HitBodyTest, BoxesPushAlongXOnlyAndOnlyWhenMoving) {
  ModelObject* a = Box(characters_, 0, 0, 100, 100);
  ModelObject* b = Box(characters_, 150, 150, 100, 100);
  UnitPushApart(a);  // a did not move: nobody moves
  EXPECT_EQ(b->position.x, 150.0f);
  EXPECT_EQ(b->position.z, 150.0f);
  a->prevPosition = Vec4{-20, 0, -20, 1};  // moving diagonally
  UnitPushApart(a);
  EXPECT_NEAR(b->position.x, 201.0f, kTol);  // pushed out along x only
  EXPECT_EQ(b->position.z, 150.0f);
  EXPECT_TRUE(HitBoxesOverlap(a, a));
}

TEST_F(HitBodyTest, SizeChangesAndShifts) {
  HitBody body;
  HitBodyInit(&body, 0, 0, 0, 50, 60, 0, 100, 0, 0, 0);
  EXPECT_EQ(body.flags, 0x301);
  EXPECT_EQ(body.state, HIT_BODY_STATE_NO_PREVIOUS);
  HitBodySetSize(&body, 80, 90, -3);  // restarts from 100
  EXPECT_EQ(body.radius, 100.0f);
  EXPECT_EQ(HitBodyStep(&body), 2);
  HitBodyStep(&body);
  EXPECT_EQ(HitBodyStep(&body), 0);
  EXPECT_FLOAT_EQ(body.radius, 80.0f);
  EXPECT_FLOAT_EQ(body.pushRadius, 90.0f);
  EXPECT_EQ(HitBodyStep(&body), 0);
  EXPECT_EQ(HitBodySetMode(&body, 3) & HIT_BODY_RANK_MASK, int{HIT_BODY_RANK3});
  EXPECT_EQ(HitBodyRank(&body), 3);
  EXPECT_EQ(HitBodySetMode(&body, 7) & HIT_BODY_RANK_MASK, 0);
  // A chained body takes the caller's flags with 0x300 only (no line tests), at the chain's end.
  HitBody second, third;
  HitBodyAddChained(&body, &second, 0, 0, 0, 30, 30, 50, 0, HIT_BODY_BOX);
  HitBodyAddChained(&body, &third, 0, 0, 0, 30, 30, 50, 0, 0);
  EXPECT_EQ(second.flags, HIT_BODY_ON | HIT_BODY_BOX);
  EXPECT_EQ(third.flags, HIT_BODY_ON);
  EXPECT_EQ(body.next, &second);
  EXPECT_EQ(second.next, &third);

  ModelObject* u = Unit(characters_, 10, 10);
  const Vec4 zero{0, 0, 0, 0}, d{5, 0, -5, 0};
  UnitShiftBy(u, &zero);
  EXPECT_EQ(u->world.at(3, 0), 10.0f);
  UnitShiftBy(u, &d);
  EXPECT_EQ(u->position.x, 15.0f);
  EXPECT_EQ(u->prevPosition.x, 10.0f);  // the previous position stays
  EXPECT_EQ(u->motion.linkedPos.z, 5.0f);
}

TEST_F(HitBodyTest, GeometricTests) {
  ModelObject* u = Unit(characters_, 0, 0);
  u->body.radius = 40;
  u->body.height = 200;
  Vec4 hit;
  const Vec4 from{-100, 100, 0, 1}, to{100, 100, 0, 1};
  ASSERT_EQ(HitCapsuleLineTest(u, &u->body, &from, &to, &hit), 1);
  EXPECT_NEAR(hit.x, -30.0f, kTol);  // 0.75 x 40
  const Vec4 high{-100, 300, 0, 1}, high2{100, 300, 0, 1};
  EXPECT_EQ(HitCapsuleLineTest(u, &u->body, &high, &high2, &hit), 0);

  // Corners 0, 1, 3, 2 round the face z = 0, and 4 to 7 above them.
  const Vec4 cube[8] = {{0, 0, 0, 1}, {0, 10, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1},
                        {0, 0, 10, 1}, {0, 10, 10, 1}, {10, 0, 10, 1}, {10, 10, 10, 1}};
  const Vec4 in{5, 5, 5, 1}, out{15, 5, 5, 1}, a{-20, 5, 5, 1}, b{30, 5, 5, 1};
  EXPECT_TRUE(HitPointInHexahedron(cube, &in, 0.0f));
  EXPECT_FALSE(HitPointInHexahedron(cube, &out, 0.0f));
  EXPECT_TRUE(HitPointInHexahedron(cube, &out, 6.0f));
  EXPECT_TRUE(HitSegmentInHexahedron(cube, &a, &b, 2.0f));
  EXPECT_FALSE(HitSegmentInHexahedron(cube, &a, &b, 0.0f));  // no step to take
  const Vec4 centre{0, 50, 0, 1};
  EXPECT_FALSE(HitSegmentNearSphere(&centre, 10, &high, &high2, 0.0f));
  EXPECT_TRUE(HitSegmentNearSphere(&centre, 60, &from, &to, 5.0f));
  EXPECT_EQ(HitQuarterTurn(0.0f), 0);
  EXPECT_EQ(HitQuarterTurn(1.0f), 1);
  EXPECT_EQ(HitQuarterTurn(-1.0f), 3);
  EXPECT_EQ(HitQuarterTurn(3.0f), 2);
  // The line hits on units take the enemy framework's segment tests: the body of push radius 100
  // round x = 0 is met where the segment starts, on its surface.
  u->body.flags |= HIT_BODY_PUSH;
  Vec4 p, p2;
  EXPECT_TRUE(UnitsLineHitNearest(&p, &p2, &from, &to, 0x2 | 0x4));
  EXPECT_NEAR(p.x, -100.0f, kTol);
}

}  // namespace

}  // namespace world_collision_hit_body_test
