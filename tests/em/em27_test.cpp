// Type 0x27: its size and the root movement divided by it, the swim band below the water and the room's
// fixed height through the type port, the thrown fall that never sinks below swimHeight - 300, the kill
// in the water and the float with its one pickup, the wander target's timer, keeping apart from units and the player, the leap's
// ban, the surface crossings, and room 0x10B's vanishing.
#include "prog/em/em27.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"

namespace em_em27_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

// The ports with water at a height (or none) and the ripples recorded.
struct Water : enemy_test::RecordingServices {
  bool EffWaterHeight(const Vec4*, float* height) override {
    if (!wet) return false;
    *height = surface;
    return true;
  }
  void EffWaterRipple(const Vec4*, float strength) override { ripples.push_back(strength); }
  bool wet = false;
  float surface = 0.0f;
  std::vector<float> ripples;
};

class Em27Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x27, Pack(true));
    EmPortsBindAll(&water);
    AreaBuild(nullptr, 0, nullptr, 0);  // no item area of an earlier suite's room
    RandScript::Set({});
  }
  void TearDown() override {
    StatFlagClear(EM27_STAT_HIDE);
    EmPortsBindAll(&services);
    EmTypeTest::TearDown();
  }
  // The leaps walk 40 a frame at size 1; the pauses last long enough to watch; the flinch's key table
  // marks its frame 3 with 0x4, or nothing.
  static enemy_test::Bytes Pack(bool flinchMark) {
    em_test::PackBuilder pack = em_test::TypePack(em_test::Em27Layout(), 10, {{30, {{3, flinchMark ? 0x4u : 0x0u}}}},
                                                  {{10, 200}, {11, 200}});
    pack.Slot(14, enemy_test::WalkMotion(30)).Slot(15, enemy_test::WalkMotion(30));
    return pack.Build();
  }
  Em27* Swimmer(const Vec4& at, uint8_t variant = 0) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x27); })) return nullptr;
    auto* u = dynamic_cast<Em27*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->Move();
    return u;
  }
  static void Hit(Em27* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  // The pickups bound to the unit: their item ids.
  static std::vector<int> Pickups(const Em27* u) {
    std::vector<int> items;
    for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a))
      if (AreaGetItemUnit(AreaId(a)) == u) items.push_back(DwrLoadLE16(AreaBytes(a) + AREA_ITEM_ID));
    return items;
  }
  Water water;
};

// Variant 1 is three times the model's size, the others 1 to 1.5; a leap's root movement comes out
// the same at every size.
TEST_F(Em27Test, ItsSizeAndTheRootMovementDividedByIt) {
  RandScript::Off();
  MathRandSeed(7);
  float low = 10.0f, high = 0.0f;
  for (int i = 0; i < 30; ++i) {
    Em27* u = Swimmer({0, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    low = std::min(low, u->scale.x), high = std::max(high, u->scale.x);
    EXPECT_EQ(u->scale.x, u->scale.y);
    EXPECT_EQ(u->scale.x, u->scale.z);
    g_EnemyPool.ReleaseNow(u);
  }
  EXPECT_GE(low, 1.0f);
  EXPECT_LT(high, 1.5f);
  EXPECT_GT(high - low, 0.2f) << "each its own size";
  std::vector<float> steps[2];
  for (uint8_t variant : {0, 1}) {
    SCOPED_TRACE(int{variant});
    Em27* u = Swimmer({0, 0, 0, 1}, variant);
    ASSERT_NE(u, nullptr);
    if (variant == 1) {
      EXPECT_FLOAT_EQ(u->scale.x, 3.0f);
    } else {
      EXPECT_LT(u->scale.x, 3.0f);
    }
    EmSetMoveState(u, EM27_LEAP);
    for (int i = 0; i < 8; ++i) {
      const Vec4 from = u->position;
      Frame();
      steps[variant].push_back(EmPlanarDistance(u->position, from));
      ASSERT_EQ(u->routine[1], EM27_LEAP);
    }
    g_EnemyPool.ReleaseNow(u);
  }
  EXPECT_GT(steps[0].back(), 10.0f) << "the leap's motion carries it";
  for (size_t i = 0; i < steps[0].size(); ++i) EXPECT_NEAR(steps[1][i], steps[0][i], 0.01f) << "frame " << i;
}

// Below water at 1000 it swims between 400 and 700 (the surface less 300 and 600); after the room's
// call through the type port, between -14000 and -13700 whatever the water.
TEST_F(Em27Test, ItSwimsInTheBandBelowTheWaterOrTheHeightTheRoomFixed) {
  water.wet = true, water.surface = 1000.0f;
  RandScript::Off();
  MathRandSeed(3);
  Em27* u = Swimmer({0, 5000, 0, 1});
  ASSERT_NE(u, nullptr);
  EXPECT_FLOAT_EQ(u->position.y, 1000.0f) << "put down to the surface at its start";
  const auto band = [&](float low, float high) {
    for (int i = 0; i < 300; ++i) {
      Frame();
      if (u->routine[1] == EM27_LEAP) continue;  // a leap's own motion carries it
      ASSERT_GE(u->position.y, low) << "frame " << i;
      ASSERT_LE(u->position.y, high) << "frame " << i;
    }
  };
  Frame();
  EXPECT_FLOAT_EQ(u->swimHeight, 700.0f);
  band(400.0f, 700.0f);
  EmTypePortGet().Em27SetSwimHeight(u, -13700.0f);
  EXPECT_TRUE(u->typeFlags & EM27_HEIGHT_FIXED);
  for (int i = 0; i < 40; ++i) Frame();  // it swims down to the new band
  u->position.y = -13800.0f;
  band(-14000.0f, -13700.0f);
  EXPECT_FLOAT_EQ(u->swimHeight, -13700.0f);
  EnemyBase* other = enemy_test::Plain(0x10);
  EmTypePortGet().Em27SetSwimHeight(other, 0.0f);  // another class: nothing
}

// A unit shot in the air is thrown: it falls from 100 a frame, 5 faster each frame, dives below the swim
// height, is buoyed up by 20 a frame, never sinks below swimHeight - 300, and dashes off.
TEST_F(Em27Test, AThrownUnitNeverSinksBelowTheBand) {
  Em27* u = Swimmer({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  EmTypePortGet().Em27SetSwimHeight(u, 0.0f);
  u->position.y = 3000.0f;  // leaping above the surface at 300
  EmSetMoveState(u, EM27_LEAP);
  Frame();
  u->hp = 5000;
  Hit(u, 2);
  Frame();
  ASSERT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  ASSERT_EQ(u->routine[1], EM27_THROWN);
  float lowest = u->position.y, last = u->position.y, fastest = 0.0f;
  int frames = 0;
  while (u->routine[0] == EM_ROUTINE_DAMAGE && ++frames < 500) {
    Frame();
    lowest = std::min(lowest, u->position.y);
    fastest = std::min(fastest, u->position.y - last);
    last = u->position.y;
  }
  EXPECT_FLOAT_EQ(lowest, -300.0f);
  EXPECT_LT(fastest, -105.0f) << "speeding up as it falls";
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->routine[1], EM27_DASH);
  EXPECT_GT(u->hp, 0);
}

// Killed in the water it goes through the flinch (leaving at its key's mark, or at the motion's end
// without one) or the death throes, then floats up to swimHeight + 150 carrying one pickup (151 for
// variant 1), counted once; later hits are dropped.
TEST_F(Em27Test, AKillInTheWaterEndsInTheFloatWithOnePickup) {
  struct Case {
    uint8_t variant;
    uint32_t choice;  // the draw that picks the flinch (0) or the death throes (1)
    uint8_t state;
    int item;
    bool flinchMark;
  } cases[] = {{0, 0, EM27_FLINCH, EM27_ITEM, true},
               {0, 0, EM27_FLINCH, EM27_ITEM, false},
               {1, 1, EM27_THROES, EM27_ITEM_VARIANT1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.variant} << " " << c.flinchMark);
    RunInTask(ReadModuleFreeAll);
    PutType(0x27, Pack(c.flinchMark));
    AreaBuild(nullptr, 0, nullptr, 0);
    Em27* u = Swimmer({0, 0, 0, 1}, c.variant);
    ASSERT_NE(u, nullptr);
    EmTypePortGet().Em27SetSwimHeight(u, 0.0f);
    u->position.y = -100.0f;
    EmSharedHelper* shared = EmSharedGet();
    const uint16_t deaths = EmSharedGetCount(shared, EM27_DEATH_COUNTER);
    RandScript::Set({0, 0, 0, c.choice});  // the damage's draw and its two, then the choice
    Hit(u, 13);
    Frame();
    ASSERT_EQ(u->hp, 0);
    EXPECT_EQ(u->routine[1], c.state);
    int frames = 0;
    while (u->routine[0] != EM_ROUTINE_DYING && ++frames < 100) Frame();
    if (c.state == EM27_FLINCH && c.flinchMark) {
      EXPECT_LE(frames, 4) << "at the key marked 0x4, before the motion's end";
    }
    ASSERT_EQ(u->routine[0], EM_ROUTINE_DYING);
    Frames(100);
    // Risen to swimHeight + 150, it bobs by 3 sin(phase) a frame, never far above it.
    EXPECT_GT(u->position.y, 50.0f);
    EXPECT_LT(u->position.y, 160.0f);
    EXPECT_EQ(Pickups(u), std::vector<int>{c.item});
    EXPECT_EQ(EmSharedGetCount(shared, EM27_DEATH_COUNTER), deaths + 1);
    Hit(u, 13);
    Frames(3);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
    EXPECT_EQ(Pickups(u).size(), 1u) << "one float, one drop";
    EXPECT_EQ(EmSharedGetCount(shared, EM27_DEATH_COUNTER), deaths + 1);
    g_EnemyPool.ReleaseNow(u);
  }
}

// Left alone it picks a new point to swim to only when its wander timer (120 to 240 frames) runs out,
// not every frame, though it moves all the while.
TEST_F(Em27Test, ItsWanderTargetHoldsUntilItsTimerRunsOut) {
  water.wet = true;
  water.surface = 1000.0f;
  Em27* u = Swimmer({0, 600, 0, 1});
  ASSERT_NE(u, nullptr);
  Vec4 target = u->targetPoint;
  int changes = 0, sinceLast = 0, shortest = 1000;
  for (int i = 0; i < 600; ++i) {
    Frame();
    ++sinceLast;
    if (u->fleeTimer != 0) continue;
    if (u->targetPoint.x != target.x || u->targetPoint.z != target.z) {
      if (changes > 0) shortest = std::min(shortest, sinceLast);
      ++changes;
      sinceLast = 0;
      target = u->targetPoint;
    }
  }
  EXPECT_GE(changes, 2);
  EXPECT_GE(shortest, 120);
}

// Two units closer than 200 move apart a little each frame (0.9 d + 20); a unit never stays inside the
// player's push radius + 100 in the plane; a unit on the same point as another is left alone.
TEST_F(Em27Test, ItKeepsApartFromUnitsAndThePlayer) {
  Em27* u = Swimmer({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  EnemyBase* other = enemy_test::Plain(0x10, {100, 0, 0, 1});
  other->parts = u->parts;  // a unit with joints
  u->position = Vec4{0, 0, 0, 1};
  Em27Separate(u);
  EXPECT_NEAR(u->position.x, 100.0f - 110.0f, 0.01f);
  other->position = u->position;
  Em27Separate(u);
  EXPECT_TRUE(std::isfinite(u->position.x)) << "no direction: skipped";
  other->parts = nullptr;
  ScriptedPlayer* player = NewPlayer();
  player->body.pushRadius = 300.0f;
  player->position = Vec4{0, 0, 0, 1};
  u->position = Vec4{50, 0, 150, 1};
  Em27Separate(u);
  EXPECT_NEAR(std::sqrt(u->position.x * u->position.x + u->position.z * u->position.z), 400.0f, 0.01f);
  EXPECT_NEAR(u->position.z / u->position.x, 3.0f, 0.001f) << "out along its own side";
}

TEST_F(Em27Test, NoLeapWithATypeFifteenWithin2000) {
  Em27* u = Swimmer({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(Em27LeapAllowed(u));
  EnemyBase* near = enemy_test::Plain(0x0F, {0, 0, 2100, 1});
  EXPECT_TRUE(Em27LeapAllowed(u));
  near->position.z = 1900.0f;
  EXPECT_FALSE(Em27LeapAllowed(u));
  near->flags |= UNIT_DELETE_REQUESTED;
  EXPECT_TRUE(Em27LeapAllowed(u));
}

// Joint 0 leaving the water: a ripple outward (-0.5), the splash at the surface and the spray on the
// body; back in: a ripple (0.5) and the other splash.
TEST_F(Em27Test, CrossingTheSurfaceRipplesAndSplashes) {
  Em27* u = Swimmer({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  EmTypePortGet().Em27SetSwimHeight(u, -2000.0f);  // the surface at -1700
  EmSetMoveState(u, EM27_PAUSE);  // it keeps still
  u->position.y = -3000.0f;
  Frames(2);
  enemy_test::EffectLog::Calls().clear();
  water.ripples.clear();
  u->position.y = 1000.0f;
  Frame();
  u->position.y = -3000.0f;
  Frame();
  EXPECT_EQ(water.ripples, (std::vector<float>{-0.5f, 0.5f}));
  std::vector<std::pair<int, int>> splashes;
  for (const EmEffectCall& call : enemy_test::EffectLog::Calls())
    if (call.bank == EM27_BANK) splashes.push_back({call.number, call.placed ? 1 : 0});
  EXPECT_EQ(splashes, (std::vector<std::pair<int, int>>{{0, 1}, {4, 0}, {1, 1}}));
}

// In room 0x10B, once status flag 42 is set, a living unit is hidden and unhittable for good; a dead
// one stays.
TEST_F(Em27Test, InRoom10BStatusFlag42HidesTheLivingForGood) {
  g_SystemWork->game.currentRoom = EM27_HIDING_ROOM;
  Em27* alive = Swimmer({0, 0, 0, 1});
  Em27* dead = Swimmer({5000, 0, 0, 1});
  ASSERT_TRUE(alive && dead);
  dead->hp = 0;
  Frames(2);
  StatFlagSet(EM27_STAT_HIDE);
  Frame();
  StatFlagClear(EM27_STAT_HIDE);
  Frames(2);
  EXPECT_FALSE(alive->flags & EM_OBJ_DRAWN);
  EXPECT_FALSE(alive->flags & UNIT_ACTIVE);
  EXPECT_TRUE(dead->flags & EM_OBJ_DRAWN);
}

}  // namespace

}  // namespace em_em27_test
