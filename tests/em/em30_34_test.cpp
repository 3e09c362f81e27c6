// Types 0x30 and 0x34, the rooted creatures, at rank 5: the damage of each hit kind by the player's
// distance, the no-hit frames, the hit point kept at 1 and the kill at 0, the fade that never
// releases, rest and facing, the props of placement flag bit 31, the four looks and the strike of
// variant 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/world/model/model_data.h"

namespace em_em30_34_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

class RootedTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x30, em_test::Em30Pack().Build());
    PutType(0x34, em_test::Em34Pack().Build());
    RandScript::Set({});
  }
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
};

// The damage a hit deals, by kind, the player's distance and the draw (bit 0: 10 or 11, 50 or 51), and
// the hit points it takes at rank 5, whose scale lies a little below 1 (10 takes 9).
TEST_F(RootedTest, TheDamageOfEachKindByDistanceAndDraw) {
  struct Case {
    uint8_t type, kind;
    float distance;
    uint32_t draw;
    int damage, taken;
  };
  const Case cases[] = {
      {0x30, 0, 3000, 0, 10, 9},   {0x30, 1, 3000, 1, 11, 10},  {0x30, 2, 3000, 0, 10, 9},
      {0x30, 3, 3000, 1, 11, 10},  {0x30, 4, 3000, 0, 10, 9},   {0x30, 33, 3000, 1, 10, 9},
      {0x30, 33, 5000, 0, 50, 49}, {0x30, 33, 5000, 1, 51, 50}, {0x30, 7, 3900, 1, 10, 9},
      {0x30, 8, 4100, 1, 51, 50},  {0x30, 27, 3000, 1, 11, 10}, {0x30, 40, 3000, 1, 11, 10},
      {0x30, 13, 3000, 1, 50, 49}, {0x30, 34, 3000, 0, 50, 49},
      {0x34, 0, 3000, 1, 11, 10},  {0x34, 4, 3000, 0, 10, 9},   {0x34, 33, 3000, 1, 10, 9},
      {0x34, 33, 5000, 1, 51, 50}, {0x34, 27, 3000, 1, 50, 49}, {0x34, 40, 3000, 1, 50, 49},
      {0x34, 21, 3000, 1, 11, 10},
  };
  ScriptedPlayer* player = PlayerAt({0, 0, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "type 0x" << int{c.type} << std::dec << " kind " << int{c.kind}
                                    << " at " << c.distance);
    const EmRootedDamage d = (c.type == 0x30 ? Em30HitDamage : Em34HitDamage)(c.kind, c.distance * c.distance);
    EXPECT_EQ(d.base + (d.drawn ? int(c.draw & 1) : 0), c.damage);
    player->script = [c](int) {
      ScriptedPlayer::Pose pose;
      pose.position = Vec4{c.distance, 0, 0, 1};
      return pose;
    };
    EmRooted* u = c.type == 0x30 ? static_cast<EmRooted*>(Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, 0, 1000))
                                 : Spawn<Em34>(0x34, {0, 0, 0, 1}, 0, 0, 1000);
    ASSERT_NE(u, nullptr);
    Frame(player);
    RandScript::Set({c.draw});
    Hit(u, c.kind);
    Frame(player);
    EXPECT_EQ(1000 - u->hp, c.taken);
    RandScript::Set({});
    g_EnemyPool.ReleaseNow(u);
  }
}

// A hit of kind 16 keeps further hits off for 17 frames, any other for 1.
TEST_F(RootedTest, KindSixteenGivesSeventeenNoHitFrames) {
  for (uint8_t kind : {16, 2}) {
    Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, 0, 1000);
    ASSERT_NE(u, nullptr);
    Hit(u, kind);
    Frame();
    int frames = 0;
    while (EmHitIsActive(&u->hitRecord) && frames < 100) {
      ++frames;
      Frame();
    }
    EXPECT_EQ(frames, kind == 16 ? 17 : 1) << int{kind};
    g_EnemyPool.ReleaseNow(u);
  }
}

// With 100 hit points no hit kills: they stop at 1. At 0 any hit kills; the body fades over 30 + 50
// frames after its motion and stays in the pool, undrawn.
TEST_F(RootedTest, HitsStopAtOneAZeroDiesAndTheFadeNeverReleases) {
  Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, 0, 100);
  ASSERT_NE(u, nullptr);
  for (int i = 0; i < 5; ++i) {
    Hit(u, 13);  // 49 each
    Frame();
  }
  EXPECT_EQ(u->hp, 1);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  u->hp = 0;
  Hit(u, 2);
  Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  int motionFrames = 0;
  while (u->routine[2] < 2 && motionFrames < 100) ++motionFrames, Frame();
  EXPECT_EQ(u->body.flags & HIT_BODY_ON, 0) << "collision off at the motion's end";
  Frame();  // the counter is set
  int frames = 0;
  while ((u->flags & EM_OBJ_DRAWN) && frames < 200) {
    if (frames < 30) {
      EXPECT_FLOAT_EQ(u->factors[1], 1.0f) << frames;
    }
    ++frames;
    Frame();
  }
  EXPECT_EQ(frames, 30 + 51) << "30 frames, then 0.02 a frame until below 0";
  EXPECT_FLOAT_EQ(u->factors[1], 0.0f);
  Frames(100);
  EXPECT_TRUE(UnitIsLive(u)) << "never released";
  EXPECT_EQ(g_EnemyPool.LiveHead() != nullptr, true);
}

// Rest until a hit; facing turns toward the far player; a near player sends it back to rest the next
// frame.
TEST_F(RootedTest, AHitWakesItToFaceAFarPlayerAndANearOneSendsItBack) {
  ScriptedPlayer* player = PlayerAt({0, 0, -5000, 1});
  Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, 0, 1000);
  ASSERT_NE(u, nullptr);
  Frames(5, player);
  EXPECT_EQ(u->routine[1], EM30_REST);
  Hit(u, 2);
  Frame(player);
  EXPECT_EQ(u->routine[1], EM30_FACE);
  const float before = std::fabs(MathWrapAngle(u->rotation.y - kMathPi));
  Frames(10, player);
  EXPECT_EQ(u->routine[1], EM30_FACE) << "the far player keeps it facing";
  EXPECT_LT(std::fabs(MathWrapAngle(u->rotation.y - kMathPi)), before) << "it turns toward him";
  player->script = [](int) {
    ScriptedPlayer::Pose pose;
    pose.position = Vec4{0, 0, -1500, 1};
    return pose;
  };
  Frame(player);
  EXPECT_EQ(u->routine[1], EM30_REST);
  Hit(u, 2);
  Frame(player);
  EXPECT_EQ(u->routine[1], EM30_FACE);
  Frame(player);
  EXPECT_EQ(u->routine[1], EM30_REST) << "one frame of facing";
}

// Rest wakes on any state of the hit record, not only a pending hit: a poster's flag left without the
// pending bit and without a timer wakes it too.
TEST_F(RootedTest, RestWakesOnTheHitRecordsStateOrTimer) {
  ScriptedPlayer* player = PlayerAt({0, 0, -5000, 1});
  Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, 0, 1000);
  ASSERT_NE(u, nullptr);
  Frames(3, player);
  ASSERT_EQ(u->routine[1], EM30_REST);
  u->hitRecord.state = 0x2;
  u->hitRecord.timer = 0;
  Frame(player);
  EXPECT_EQ(u->routine[1], EM30_FACE);
  EXPECT_EQ(u->hp, 1000) << "no hit was taken";
}

// Bit 31: meshes A and B hidden, three props on joint 3 and four sub-props on each playing the
// sub-prop motion from frames 0, q, 2q and 3q. Without it: no props, the meshes shown.
TEST_F(RootedTest, BitThirtyOneBuildsThreePropsWithFourSubPropsEach) {
  PutType(0x30, em_test::Em30Pack(10, {{19, 40}}).Build());  // q = 10
  struct Props : enemy_test::RecordingServices {
    struct Made {
      ModelObject* holder;
      int part, variant, choice;
    };
    ModelObject* ObjCreateEnemyProp(const EmBlock&, const EmBlock&, EnemyBase*, ModelObject* holder, int part,
                                    int variant, int choice, const Vec4*, const Vec4*) override {
      ModelObject* o = enemy_test::Plain(0x60);
      made.push_back({holder, part, variant, choice});
      objects.push_back(o);
      return o;
    }
    void ObjPlayMotion(ModelObject*, const MotionData*, uint32_t flags, int start) override {
      starts.push_back(start);
      loops += (flags & MOT_PLAY_LOOP) != 0;
    }
    void ObjEnemyPropSetLink(ModelObject*, uintptr_t a, uintptr_t b) override { links.push_back(a && !b); }
    std::vector<Made> made;
    std::vector<ModelObject*> objects;
    std::vector<int> starts;
    std::vector<bool> links;
    int loops = 0;
  } form;
  EmPortsBindAll(&form);
  Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, EM30_PLACE_PROPS, 1000);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(form.made.size(), 15u);
  int props = 0;
  for (size_t i = 0; i < form.made.size(); ++i) {
    const auto& m = form.made[i];
    if (m.variant == 14) {
      ++props;
      EXPECT_EQ(m.holder, u);
      EXPECT_EQ(m.part, 3);
      EXPECT_EQ(m.choice, 2);
    } else {
      EXPECT_EQ(m.variant, 15);
      EXPECT_EQ(m.holder, u->props[(i / 5)].Get()) << "a sub-prop hangs on its prop";
      EXPECT_EQ(m.part, 22 + static_cast<int>(i % 5) - 1);
    }
  }
  EXPECT_EQ(props, 3);
  EXPECT_EQ(form.starts, (std::vector<int>{0, 10, 20, 30, 0, 10, 20, 30, 0, 10, 20, 30}));
  EXPECT_EQ(form.loops, 12);
  EXPECT_EQ(form.links, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(u->meshA->flags & MODEL_DATA_FLAG8, 0u);
  EXPECT_EQ(u->meshB->flags & MODEL_DATA_FLAG8, 0u);

  Em30* plain = Spawn<Em30>(0x30, {5000, 0, 0, 1}, 0, 0, 1000);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(form.made.size(), 15u) << "no props without the bit";
  ASSERT_NE(plain->meshA, nullptr);
  EXPECT_NE(plain->meshA->flags & MODEL_DATA_FLAG8, 0u);
  EmPortsBindAll(&services);
}

// The looks by variant: the body's size, the meshes, the model flag of the large looks and the rest
// motion; variant 7 takes variant 0's.
TEST_F(RootedTest, TheFourLooksByVariant) {
  struct Case {
    uint8_t variant;
    float radius;
    int nodes;
    bool modelFlag;
    uint32_t rest;
  };
  const Case cases[] = {{0, 800, 4, false, 16}, {1, 300, 2, false, 19}, {2, 800, 2, true, 22},
                        {3, 800, 2, true, 22},  {7, 800, 4, false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << int{c.variant});
    BaseObject* unit = nullptr;
    ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(0x34); }));
    auto* u = dynamic_cast<Em34*>(static_cast<EnemyBase*>(unit));
    ASSERT_NE(u, nullptr);
    u->variant = c.variant;
    u->hp = u->hpMax = 1000;
    testing::internal::CaptureStderr();
    u->Move();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_FLOAT_EQ(u->body.radius, c.radius);
    int nodes = 0;
    for (ModelData* n = u->dataList; n; n = n->nextNode) ++nodes;
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ((u->flags & 0x1000000u) != 0, c.modelFlag);
    EXPECT_EQ(u->ownSlot, c.rest);
    EXPECT_EQ(u->aimPart, 2);
    g_EnemyPool.ReleaseNow(u);
  }
}

// Variant 1 below 500 hit points keeps facing a player at 1500 and strikes him at 900, once a strike
// however long its active keys last (the player hittable again every frame); variant 2 rests.
TEST_F(RootedTest, VariantOneStrikesBelowFiveHundredOncePerStrike) {
  em_test::Events active;
  for (int f = 1; f <= 12; ++f) active.push_back({f, 0x1});
  PutType(0x34, em_test::Em34Pack(active, 15).Build());
  float at = 1500.0f;
  ScriptedPlayer* player = NewPlayer();
  player->script = [&at](int) {
    ScriptedPlayer::Pose pose;
    pose.position = Vec4{0, 0, at, 1};
    return pose;
  };
  HitShapeInit(player, 0, 0, 0, 800, 200, 0, 1);
  for (uint8_t variant : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "variant " << int{variant});
    at = 1500.0f;
    BaseObject* unit = nullptr;
    ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(0x34); }));
    auto* u = dynamic_cast<Em34*>(static_cast<EnemyBase*>(unit));
    ASSERT_NE(u, nullptr);
    u->variant = variant;
    u->hp = 400, u->hpMax = 1000;
    u->Move();
    Frame(player);
    Hit(u, 2);
    Frames(20, player);
    EXPECT_EQ(u->routine[1], variant == 1 ? EM34_FACE : EM34_REST) << "at 1500 only the striking look keeps facing";
    at = 900.0f;
    int hits = 0, strikes = 0;
    for (int i = 0; i < 40; ++i) {
      EmHitSetTimer(&player->hitRecord, 0, 0);
      const uint8_t before = u->routine[1];
      Frame(player);
      if (u->routine[1] == EM34_STRIKE && before != EM34_STRIKE) ++strikes;
      if (g_SystemWork->game.playerHp < 1000) ++hits;
    }
    if (variant == 1) {
      EXPECT_EQ(strikes, 1) << "the strike ends in rest";
      EXPECT_EQ(hits, 1) << "one hit a strike, over twelve active frames";
    } else {
      EXPECT_EQ(strikes, 0);
      EXPECT_EQ(u->routine[1], EM34_REST);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// A package with the body, its effect data and its two motions only: one line for each further mesh
// (by the slot the variant reads), and the creature is built and rests.
TEST_F(RootedTest, APackageWithoutItsFurtherMeshesBuildsTheBodyWithALineASlot) {
  PutType(0x30, em_test::TypePack({3, 4, 13, {14, 15}, {}, {}, {}}).Build());
  testing::internal::CaptureStderr();
  Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, EM30_PLACE_PROPS, 1000);
  Frames(3);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->meshA, nullptr);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 6) << err;
  for (const char* slot : {"slot 5 ", "slot 7 ", "slot 8 ", "slot 9 ", "slot 11 ", "slot 12 "})
    EXPECT_NE(err.find(std::string("em\\em30.das: ") + slot), std::string::npos) << slot << "\n" << err;
}

}  // namespace

}  // namespace em_em30_34_test
