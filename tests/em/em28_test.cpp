// Type 0x28: the fright that spreads from the first to take fright to every other within 15,000 once its
// cool-down allows, the kinds that only frighten, leave 1 hit point or kill, the one drop of its life,
// the start of a unit placed to fly off, and a fall with no floor under it, which ends at the miss
// height.
#include "prog/em/em28.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"

namespace em_em28_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

// Every draw 1: a fright takes the hop, a sit's cycle end its first idle.
uint32_t DrawOne() { return 1; }
// Draws in the cycle 1, 0, 0: a sit's cycle end takes the drop whenever it may.
uint32_t DrawDrop() {
  static uint32_t n = 0;
  return n++ % 3 == 0 ? 1 : 0;
}

class Em28Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    // The drop's motion outlasts the 15 frames after which the object falls.
    PutType(0x28, em_test::TypePack(em_test::Em28Layout(), 10, {}, {{24, 30}}).Build());
    StatFlagClear(EM_STAT_ENEMY_ALERT);
    RandScript::Set({});
  }
  void TearDown() override {
    StatFlagClear(EM_STAT_ENEMY_ALERT);
    EmTypeTest::TearDown();
  }
  // The frame counter stands still here: the set number that meets it has the ledge test every frame.
  Em28* Animal(const Vec4& at, uint32_t placeFlags = 0) {
    Em28* u = Spawn<Em28>(0x28, at, 0, placeFlags, 10);
    if (u) u->setNumber = static_cast<uint8_t>(g_SystemWork->game.frameCounter & 3);
    return u;
  }
  static void Hit(Em28* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  static bool Frightened(const Em28* u) {
    return u->routine[0] == EM_ROUTINE_NORMAL && (u->routine[1] == EM28_HOP || u->routine[1] == EM28_FLY);
  }
};

// The animal by the player hops and raises the room's alert at its place; the one 14,500 from there
// takes fright once its cool-down has run out, the one 15,500 away stays.
TEST_F(Em28Test, FrightSpreadsWithin15000OnceTheCoolDownAllows) {
  Floor();
  MathRandSourceSet(DrawOne);
  ScriptedPlayer* player = PlayerAt({0, 0, 0, 1});
  Em28* first = Animal({1000, 0, 0, 1});
  Em28* near = Animal({1000, 0, 14500, 1});
  Em28* far = Animal({1000, 0, 15500, 1});
  ASSERT_TRUE(first && near && far);
  near->scareCooldown = 20;
  Frames(5, player);
  EXPECT_EQ(first->routine[1], EM28_HOP);
  ASSERT_TRUE(EmTypeAlertRaised());
  EXPECT_FLOAT_EQ(EmTypeAlertPoint().x, 1000.0f);
  EXPECT_FALSE(Frightened(near)) << "its cool-down still runs";
  Frames(20, player);
  EXPECT_TRUE(Frightened(near));
  EXPECT_FALSE(Frightened(far));
  EXPECT_GT(near->scareCooldown, 0) << "a fright restarts the cool-down";
  MathRandSourceSet(nullptr);
}

TEST_F(Em28Test, KindsThatFrightenLeaveOneHitPointOrKill) {
  Floor();
  struct Case {
    uint8_t kind;
    int16_t hp;
    bool dies;
    std::vector<int> effects;
  } cases[] = {{22, 10, false, {}}, {23, 10, false, {}}, {42, 10, false, {}}, {14, 1, false, {0, 2}},
               {25, 0, true, {0}},  {32, 0, true, {0}},  {2, 0, true, {0, 2}}, {7, 0, true, {0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.kind});
    Em28* u = Animal({0, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    Frame();
    enemy_test::EffectLog::Calls().clear();
    Hit(u, c.kind);
    Frame();
    EXPECT_EQ(u->hp, c.hp);
    if (c.dies) {
      EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
      EXPECT_EQ(u->routine[1], EM28_DIE_GROUND);
    } else {
      EXPECT_TRUE(Frightened(u));
    }
    std::vector<int> effects;  // the hit effects (at the hit's point, no owner; the hop's is on the body)
    for (const EmEffectCall& call : enemy_test::EffectLog::Calls())
      if (call.bank == EM28_BANK && !call.owner) effects.push_back(call.number);
    EXPECT_EQ(effects, c.effects);
    if (c.dies) {
      Frames(20);
      EXPECT_TRUE(EmFlagTest(u, 8)) << "the death's end";
      enemy_test::EffectLog::Calls().clear();
      const uint8_t sub = u->routine[1], step = u->routine[2];
      Hit(u, c.kind);
      Frame();
      EXPECT_TRUE(enemy_test::EffectLog::Calls().empty()) << "the body takes and drops the hit";
      EXPECT_EQ(u->routine[1], sub);
      EXPECT_EQ(u->routine[2], step);
    }
    g_EnemyPool.ReleaseNow(u);
  }
  // In the air a frightening kind does nothing.
  Em28* u = Animal({0, 0, 0, 1}, EM28_PLACE_FLY_OFF_A);
  ASSERT_NE(u, nullptr);
  int frames = 0;
  while (!(u->typeFlags & EM28_IN_AIR) && ++frames < 100) Frame();
  ASSERT_TRUE(u->typeFlags & EM28_IN_AIR);
  const uint8_t step = u->routine[2];
  Hit(u, 22);
  Frame();
  EXPECT_EQ(u->routine[1], EM28_FLY);
  EXPECT_EQ(u->routine[2], step);
}

// The drop: one time in eight the third object (kind 300, item 10), else two in three the first (298,
// item 8) and one in three the second (299, item 9); at most one drop in a life, bound to its area.
TEST_F(Em28Test, ItDropsItsObjectOnceALife) {
  int kinds[301] = {};
  for (uint32_t e = 0; e < 8; ++e)
    for (uint32_t t = 0; t < 3; ++t) {
      const Em28Drop d = Em28DropOf(e, t);
      ++kinds[d.kind];
      EXPECT_EQ(d.item, d.kind - 290);
      EXPECT_EQ(d.modelSlot, static_cast<uint32_t>(d.kind - 291));
    }
  EXPECT_EQ(kinds[300], 3);
  EXPECT_EQ(kinds[299], 7);
  EXPECT_EQ(kinds[298], 14);

  struct Held : enemy_test::RecordingServices {
    ModelObject* EmHeldObjectCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int mode, int kind) override {
      made.push_back({mode, kind});
      return object;
    }
    void EmHeldObjectSetArea(ModelObject*, int area) override { areas.push_back(area); }
    ModelObject* object = nullptr;
    std::vector<std::pair<int, int>> made;
    std::vector<int> areas;
  } form;
  form.object = enemy_test::Plain(0x52);
  EmPortsBindAll(&form);
  Floor();
  MathRandSourceSet(DrawDrop);
  Em28* u = Animal({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  Frames(1500);
  MathRandSourceSet(nullptr);
  ASSERT_EQ(form.made.size(), 1u) << "one drop a life";
  EXPECT_EQ(form.made[0].first, 1) << "the object's value";
  EXPECT_TRUE(u->typeFlags & EM28_DROPPED);
  ASSERT_EQ(form.areas.size(), 1u);
  EXPECT_GE(form.areas[0], 0);

  // Without the dropped objects' blocks: one line, no object, and still one try a life.
  g_EnemyPool.ReleaseNow(u);
  RunInTask(ReadModuleFreeAll);
  em_test::TypePackLayout bare = em_test::Em28Layout();
  bare.extraModels.clear();
  bare.extraTextures = {5};
  PutType(0x28, em_test::TypePack(bare, 10, {}, {{24, 30}}).Build());
  form.made.clear();
  testing::internal::CaptureStderr();
  MathRandSourceSet(DrawDrop);
  u = Animal({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  Frames(1500);
  MathRandSourceSet(nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(form.made.empty());
  EXPECT_TRUE(u->typeFlags & EM28_DROPPED);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("em\\em28.das: slot "), std::string::npos) << err;
  EmPortsBindAll(&services);
}

// Placed to fly off it starts in the take-off, flies without collision while the player stands by, and
// takes fright only once it has landed (the landing's hop clears the placement's bits).
TEST_F(Em28Test, APlacedFlyerStartsInFlightAndTakesNoFrightUntilItLands) {
  Floor();
  ScriptedPlayer* player = PlayerAt({0, 0, 800, 1});
  Em28* u = Animal({0, 0, 0, 1}, EM28_PLACE_FLY_OFF_B);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->routine[1], EM28_FLY);
  bool flewWithoutCollision = false;
  int frames = 0;
  while (u->routine[1] == EM28_FLY && ++frames < 300) {
    Frame(player);
    flewWithoutCollision = flewWithoutCollision || ((u->typeFlags & EM28_IN_AIR) && !(u->body.flags & HIT_BODY_ON));
    ASSERT_TRUE(u->routine[1] == EM28_FLY || !(u->placeFlags & EM28_PLACE_FLY_OFF)) << "frame " << frames;
  }
  EXPECT_TRUE(flewWithoutCollision);
  EXPECT_EQ(u->routine[1], EM28_HOP) << "landed, it hops away";
  EXPECT_EQ(u->placeFlags & EM28_PLACE_FLY_OFF, 0u);
  EXPECT_EQ(u->body.flags & HIT_BODY_ON, HIT_BODY_ON) << "its collision back on";
  EXPECT_FLOAT_EQ(u->position.y, 0.0f);
}

// With no floor under it the sitting animal flies off, and its flight or its death's fall ends at the
// miss height instead of falling for ever.
TEST_F(Em28Test, AFallWithNoFloorEndsAtTheMissHeight) {
  for (bool shot : {false, true}) {
    SCOPED_TRACE(shot);
    Em28* u = Animal({0, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    int frames = 0;
    while (!(u->typeFlags & EM28_IN_AIR) && ++frames < 100) Frame();
    ASSERT_TRUE(u->typeFlags & EM28_IN_AIR) << "the floor's loss sends it flying";
    if (shot) Hit(u, 2);
    while (u->position.y > static_cast<float>(EM_TYPE_NO_FLOOR) && ++frames < 3000) Frame();
    Frames(30);
    EXPECT_FLOAT_EQ(u->position.y, static_cast<float>(EM_TYPE_NO_FLOOR));
    if (shot) {
      EXPECT_EQ(u->routine[1], EM28_DIE_AIR);
      EXPECT_TRUE(EmFlagTest(u, 8)) << "landed, its death ends";
    } else {
      EXPECT_EQ(u->routine[1], EM28_HOP);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

}  // namespace em_em28_test
