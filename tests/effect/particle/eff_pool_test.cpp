// The particle pool: a full pool and recycling, owners that go, kills by owner, the draw pass's
// tables and priorities, the near limit, and the hook tables' 256 types.
#include "prog/effect/particle/eff_pool.h"

#include <gtest/gtest.h>

#include "effect/eff_fixtures.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/model_object.h"

namespace effect_particle_eff_pool_test {

namespace {

// Exercises the pool with a particle type of its own that does nothing when moved and counts its
// releases here, so that a particle ends only when the pool ends it and each such kill can be
// seen. SetUp clears the count and registers the type before a test makes particles. The tests
// then fill the pool, recycle slots, update or kill by owner, and ask EffParticleLayer directly
// which table and priority a particle gets.
int g_releases = 0;
class Counting : public EffPtBillboard {
 public:
  // Returning 1 without touching age or colour keeps the particle alive through
  // EffParticleUpdateAll, which leaves the owner check as the only thing that can end it there.
  int Move() override { return 1; }
  void Release() override { ++g_releases; }
};
constexpr uint32_t kCountingType = 200;

class EffPool : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    // The counter is a global and outlives each test's fixture, so it would otherwise carry over
    // kills from an earlier test.
    g_releases = 0;
    EffParticleRegisterType(kCountingType, EffCreateParticle<Counting>, EffParticleDrawKill);
  }
  static EffParticle* Make(uint32_t type = kCountingType) {
    EffParticle* p = nullptr;
    EffParticleCreate(&p, type);
    return p;
  }
  // Finds the slot by address, so tests can tell which one was reused; a particle in no slot gives
  // the largest uint32_t, which matches no expected index.
  static uint32_t IndexOf(const EffParticle* p) {
    for (uint32_t i = 0; i < EffParticleCapacity(); ++i)
      if (EffParticleAt(i) == p) return i;
    return ~0u;
  }
};

// After 350 particles each slot is taken and none is marked recyclable. The next create reports 0
// but still stores the dummy in p, not null, and releases nobody.
TEST_F(EffPool, AFullPoolWithoutExpendablesGivesTheDummy) {
  for (int i = 0; i < 350; ++i) ASSERT_NE(Make(), EffParticleDummyGet());
  EffParticle* p = nullptr;
  EXPECT_EQ(EffParticleCreate(&p, kCountingType), 0);
  EXPECT_EQ(p, EffParticleDummyGet());
  EXPECT_EQ(EffParticleLiveCount(), 350u);
  EXPECT_EQ(g_releases, 0);
}

TEST_F(EffPool, RecyclingBeforeTheCursorKillsTheExpendableOneAndTakesItsSlot) {
  for (int i = 0; i < 350; ++i) Make();
  // Slot 10 becomes the only free one, so the next create must land there whatever the cursor was,
  // which puts the cursor at a known place.
  EffParticleKill(EffParticleAt(10));
  EXPECT_EQ(g_releases, 1);
  ASSERT_EQ(IndexOf(Make()), 10u);  // the cursor is now 11
  EffParticleAt(3)->flags |= PTF_RECYCLABLE;
  EffParticleAt(200)->flags |= PTF_RECYCLABLE;
  // The search starts at 11, so 200 is found before the lower 3. The new particle in 200 has
  // cleared flags and cannot be recycled again, so the following create wraps round to 3. With the
  // kill of slot 10 that makes three releases, while the live count stays at 350.
  EffParticle* p = Make();
  EXPECT_EQ(IndexOf(p), 200u);  // at or after the cursor first
  p = Make();
  EXPECT_EQ(IndexOf(p), 3u);    // then before it
  EXPECT_EQ(g_releases, 3);
  EXPECT_EQ(EffParticleLiveCount(), 350u);
  EXPECT_EQ(p->flags, 0u);      // the slot came zeroed
}

TEST_F(EffPool, AGoneOwnerKillsItsJointBoundParticlesOnly) {
  ModelObject owner;
  ASSERT_NE(Bind(&owner, worldtest::ThreeJoints()), nullptr);
  owner.slotSerial = 7;
  EffParticle* bound = Make();
  EffParticle* loose = Make();
  EffParticle* stale = Make();
  for (EffParticle* p : {bound, loose, stale}) p->owner = &owner, p->ownerSerial = 7, p->frame = owner.parts;
  loose->frame = EffWorldFrame();
  // The pointer still leads to a valid object, so only the serial, 6 against 7, tells that the
  // owner changed. This particle goes at the first update, before any delete request.
  stale->ownerSerial = 6;  // the slot held another unit when it was made
  EffParticleUpdateAll();
  EXPECT_TRUE(bound->state & PTS_LIVE);
  EXPECT_FALSE(stale->state & PTS_LIVE);
  // The request flag is enough to end the bound particle; the loose one has the same owner and
  // serial but survives because its frame is the world's.
  owner.flags |= UNIT_DELETE_REQUESTED;
  EffParticleUpdateAll();
  EXPECT_FALSE(bound->state & PTS_LIVE);
  EXPECT_TRUE(loose->state & PTS_LIVE);
}

TEST_F(EffPool, OwnerKillsMatchTheOwnersSerial) {
  ModelObject owner, other;
  owner.slotSerial = 3;
  EffParticle* a = Make();
  EffParticle* b = Make();
  EffParticle* c = Make();
  a->owner = &owner, a->ownerSerial = 3;
  b->owner = &owner, b->ownerSerial = 2;
  c->owner = &other, c->ownerSerial = 3;
  // Pointer and serial must both match: b has the right owner with an old serial, c the right
  // serial with another owner. The result is 350, the number of slots, though only a is killed.
  EXPECT_EQ(EffKillParticles(0, 0, nullptr, &owner), 350u);
  EXPECT_FALSE(a->state & PTS_LIVE);
  EXPECT_TRUE(b->state & PTS_LIVE);
  EXPECT_TRUE(c->state & PTS_LIVE);
}

// The flags have an order of precedence: with the pickup flag on, only particles marked
// EFFID_PICKUP_RUN are filed, and PTF_LAYER_FRONT moves from table 9 to 4 when over and under are
// set as well. The plain world row lies 1000 from the camera and gets priority 10; the 150 in the
// near-limit test gets 1, which fits one step per 100 units.
TEST_F(EffPool, TheDrawPassFilesParticlesByLayerAndPriority) {
  const struct {
    const char* name;
    uint32_t flags;
    uint16_t drawFlags, effId;
    uint8_t joint;
    bool pickup;
    uint32_t table, priority, layerArg;
    bool drawn;
  } rows[] = {
      {"pickup shown", 0, 0, EFFID_PICKUP_RUN, 248, true, 14, 0, 1, true},
      {"pickup hides others", 0, 0, 0, 248, true, 0, 0, 0, false},
      {"render texture, layer 0x20", PTF_RENDER_TEXTURE, 0, 0x20, 250, false, 2, 5, 0, true},
      {"render texture, no layer bit", PTF_RENDER_TEXTURE, 0, 0, 251, false, 0, 1, 0, true},
      {"render texture off the screen", PTF_RENDER_TEXTURE, 0, 0, 254, false, 0, 0, 0, false},
      {"screen layer, screen joint", PTF_SCREEN_LAYER, 0, 0, 252, false, 12, 8, 0, true},
      {"screen layer, world", PTF_SCREEN_LAYER, 0, 0, 254, false, 12, 9, 0, true},
      {"screen draw flag", 0, PDF_SCREEN_LAYER, 0, 254, false, 12, 6, 0, true},
      {"front over and under", PTF_LAYER_FRONT | PTF_LAYER_OVER | PTF_LAYER_UNDER, 0, 0, 254, false, 4, 3, 0, true},
      {"front alone", PTF_LAYER_FRONT, 0, 0, 254, false, 9, 4, 0, true},
      {"over and under", PTF_LAYER_OVER | PTF_LAYER_UNDER, 0, 0, 254, false, 9, 3, 0, true},
      {"over", PTF_LAYER_OVER, 0, 0, 254, false, 9, 2, 0, true},
      {"under", PTF_LAYER_UNDER, 0, 0, 254, false, 9, 0, 0, true},
      {"screen joint 249", 0, 0, 0, 249, false, 12, 4, 0, true},
      {"screen joint 253", 0, 0, 0, 253, false, 12, 3, 0, true},
      {"farthest", 0, PDF_FARTHEST, 0, 254, false, 11, 1023, 0, true},
      {"world at 1000", 0, 0, 0, 254, false, 11, 10, 0, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EffParticle* p = Make();
    p->flags = r.flags, p->drawFlags = r.drawFlags, p->effId = r.effId, p->joint = r.joint;
    p->frame = EffWorldFrame();
    p->pos = Vec4{0, 0, 0, 1};
    if (r.pickup) StatFlagSet(STAT_FLAG_EFF_PICKUP);
    // No row expects 99, so an output that was not written shows up as a mismatch.
    uint32_t table = 99, priority = 99;
    const bool drawn = EffParticleLayer(p, &table, &priority);
    // Cleared before the checks, so the continue below cannot carry the pickup flag into the next
    // row.
    StatFlagClear(STAT_FLAG_EFF_PICKUP);
    EXPECT_EQ(drawn, r.drawn);
    // For a particle that is not drawn the table and priority are not compared; the zeros in those
    // rows only fill the columns.
    if (!drawn) continue;
    EXPECT_EQ(table, r.table);
    EXPECT_EQ(priority, r.priority);
    EXPECT_EQ(p->layerArg, r.layerArg);
  }
}

TEST_F(EffPool, WorldParticlesNearerThan200AreDroppedUnlessFreed) {
  // The camera is 1000 from the origin along its view: a particle 850 toward it is 150 in front.
  const Vec4& eye = g_SystemWork->camera.eye;
  const Vec4 near{eye.x * 0.85f, eye.y * 0.85f, eye.z * 0.85f, 1.0f};
  EffParticleUpdateAll();  // the forward direction
  const struct {
    const char* name;
    uint32_t flags;
    uint16_t drawFlags;
    float radius;
    bool drawn;
  } rows[] = {{"plain", 0, 0, 10.0f, false},
              {"no near drop", 0, PDF_NO_NEAR_DROP, 10.0f, true},
              {"frame oriented", PTF_FRAME_ORIENTED, 0, 10.0f, true},
              {"no radius: always the limit", 0, PDF_NO_NEAR_DROP, 0.0f, false},
              {"big enough to reach past it", 0, 0, 60.0f, true}};
  // The radius counts toward the limit: 150 + 10 stays under 200 and is dropped, 150 + 60 reaches
  // past it and is drawn. PDF_NO_NEAR_DROP helps only a particle with a radius, as the row with
  // radius 0 shows.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EffParticle* p = Make();
    p->frame = EffWorldFrame();
    p->joint = EFF_JOINT_WORLD;
    p->pos = near;
    p->flags = r.flags, p->drawFlags = r.drawFlags, p->radius = r.radius;
    uint32_t table = 0, priority = 0;
    EXPECT_EQ(EffParticleLayer(p, &table, &priority), r.drawn);
    if (r.drawn) {
      EXPECT_EQ(priority, 1u);
    }
  }
}

TEST_F(EffPool, EveryTypeByteHasItsHooks) {
  // 255 is the highest value a type byte can hold, so it checks the last table entry. The null
  // draw hook is stored as given, unlike type 254, which was not registered and has the killing
  // hook.
  EffParticleRegisterType(255, EffCreateParticle<Counting>, nullptr);
  EffParticle* p = Make(255);
  ASSERT_NE(p, EffParticleDummyGet());
  EXPECT_EQ(p->type, 255);
  EXPECT_EQ(EffParticleDrawHookGet(255), nullptr);
  EXPECT_EQ(EffParticleDrawHookGet(254), EffParticleDrawKill);  // never registered: kills when drawn
  EXPECT_EQ(EffParticleCreateHookGet(254), nullptr);
  // Without a create hook the call fails with 0 even though the pool has free slots.
  EXPECT_EQ(EffParticleCreate(&p, 254), 0);
}

}  // namespace

}  // namespace effect_particle_eff_pool_test
