// The projectile: homing by the firepower level, the stuck dart's beeps and its blast out of the wall,
// a shot dart, the bolt falling off its dead host, water.
#include <cmath>
#include <vector>

#include "objem/objem_fixtures.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/runtime/memory/sys_flag.h"

namespace objem_em5f_test {

namespace {

using objemtest::ObjemTest;

class Em5fTest : public ObjemTest {
 protected:
  void TearDown() override {
    ObjWaterStandIn(nullptr);
    g_SystemWork->game.firepowerLevel = 0;
    ObjemTest::TearDown();
  }
  Em5f* Fire(int kind, Vec4 velocity = {0, 0, 100, 0}, Vec4 at = {0, 1000, 0, 1}) {
    const PlacementData d = Data(2);
    return static_cast<Em5f*>(Em5fCreate(d.model, d.modelLength, d.texture, d.textureLength, &at, &velocity, kind));
  }
  // A drawn target in the pool with a body capsule.
  EnemyBase* Target(Vec4 at, uint8_t id = 0x10) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    u->id = id;
    u->hp = 100;
    u->flags |= OBJEM_FLAG_DRAWN;
    u->position = at;
    HitShapeInit(u, 0, -300, 0, 300, 600, 0, HIT_SHAPE_ACTIVE);
    u->Update();
    // Update comes last so that it works from the position and shape set above, before the
    // projectile takes its first step.
    return u;
  }
};

TEST_F(Em5fTest, ADartHomesFromFirepowerLevelThreeAtHalfSpeed) {
  struct Case {
    int level, kind;
    uint8_t flies;
    float speed;
  };
  // The dart weapon passes kind 1 at level 3; a kind-0 dart above level 2 becomes one.
  for (const Case& c : {Case{2, 0, EM5F_DART, 100}, Case{3, 1, EM5F_HOMING_DART, 50}, Case{4, 0, EM5F_HOMING_DART, 50},
                        Case{0, 1, EM5F_HOMING_DART, 50}}) {
    // The level has to be in place before Fire, because variant and speed are checked straight
    // after creation with no step between. The cases show that either condition is enough: kind 1
    // homes even at level 0, and level 4 turns kind 0 into a homing dart. Both fly at 50 when
    // fired at 100.
    g_SystemWork->game.firepowerLevel = static_cast<uint8_t>(c.level);
    Em5f* p = Fire(c.kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->variant, c.flies) << "level " << c.level;
    EXPECT_FLOAT_EQ(p->velocity.z, c.speed) << "level " << c.level;
    EXPECT_EQ(p->routine[1], EM5F_FLY_DART);
  }
  // A level-4 dart turns toward a target off its line; a straight one keeps its line.
  for (const int level : {2, 4}) {
    g_SystemWork->game.firepowerLevel = static_cast<uint8_t>(level);
    Em5f* p = Fire(0, Vec4{0, 0, 100, 0});
    // The target stands 2000 to the side at the dart's own height, so a turn shows in velocity.x.
    // At 50 a frame, eight steps cover about 400 of the 8000 ahead, so the dart is still in flight
    // when it is checked.
    EnemyBase* t = Target(Vec4{2000, 1000, 8000, 1});
    Step(p, 8);
    if (level == 4)
      EXPECT_GT(p->velocity.x, 1.0f) << "it homes";
    else
      EXPECT_FLOAT_EQ(p->velocity.x, 0.0f);
    g_EnemyPool.Release(t);
  }
}

TEST_F(Em5fTest, AStuckDartBeepsFasterAndBlowsUp1000OutOfTheWall) {
  Room({{-4000, 4000, 1050, -1000, 4000, 0}});
  Em5f* p = Fire(0);
  // At 100 a frame the wall at z 1050 is about 11 steps away, well inside the limit of 20.
  for (int i = 0; i < 20 && p->routine[1] == EM5F_FLY_DART; ++i) Step(p);
  ASSERT_EQ(p->routine[1], EM5F_STUCK_SURFACE);
  EXPECT_NEAR(p->position.z, 1050.0f, 1.0f);
  EXPECT_EQ(p->hp, 1) << "it can be shot off";
  std::vector<int> beeps;
  for (int f = 0; f < 100 && p->routine[1] == EM5F_STUCK_SURFACE; ++f) {
    // A beep is noticed by the sound count growing across one step, so beeps holds the frame index
    // of each.
    const int before = Sounds(1, 5);
    Step(p);
    if (Sounds(1, 5) > before) beeps.push_back(f);
  }
  std::vector<int> gaps;
  for (size_t i = 1; i < beeps.size(); ++i) gaps.push_back(beeps[i] - beeps[i - 1]);
  ASSERT_GE(gaps.size(), 6u);
  // Each of the first gaps is one frame shorter than the last: beeps at frames 0, 17, 33 and 48
  // would give 17, 16 and 15.
  EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 3), (std::vector<int>{17, 16, 15}));
  const ObjCall* beep = Last(OBJ_CALL_EFFECT);
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->a * 100 + beep->b, 55);
  EXPECT_EQ(beep->owner, p) << "the beep goes with the dart";
  EXPECT_EQ(beep->group, 0u);
  for (int g : gaps) EXPECT_GE(g, 5) << "never below 5";
  // The fuse's end: the offset blast 4 frames later, 1000 out along the wall's normal, and the blast.
  std::vector<ObjCall> shots;
  for (int i = 0; i < 12 && UnitIsLive(p); ++i) Step(p);
  for (const ObjCall& c : Played())
    if (c.kind == OBJ_CALL_SHOT) shots.push_back(c);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].a, 19);
  EXPECT_FLOAT_EQ(shots[0].value, 2000.0f) << "reach at firepower 0";
  // The dart sits at z 1050 and the wall faces back along z, so 1000 out puts the blast near z 50.
  // A blast left at the dart would be at 1050 and fail the limit of 250.
  EXPECT_LT(shots[0].position.z, 250.0f) << "out of the wall";
  EXPECT_FALSE(UnitIsLive(p));
}

TEST_F(Em5fTest, AShotDartDetonatesAndIgnoredKindsLeaveIt) {
  // With no velocity the dart strikes nothing by itself, so a change of state can only come from
  // the posted hit.
  Em5f* p = Fire(0, Vec4{0, 0, 0, 0});
  for (uint8_t kind : {20, 22, 23, 25, 31, 32, 42}) {
    EmHitSet(&p->hitRecord, 0, 10, kind, &p->position, 0, nullptr);
    Step(p);
    EXPECT_EQ(p->routine[1], EM5F_FLY_DART) << int(kind);
  }
  EmHitSet(&p->hitRecord, 0, 10, 2, &p->position, 0, nullptr);
  Step(p);
  EXPECT_EQ(p->routine[1], EM5F_BLAST);
  EXPECT_TRUE(StatFlagTest(8)) << "the noise the enemies hear";
  // The blast state is entered on the step that reads the hit, but the shot is posted later, so
  // four more steps run before it is counted.
  Step(p, 4);
  EXPECT_EQ(Shots(19), 1);
}

TEST_F(Em5fTest, ABoltFallsWithin30FramesOfItsHostsDeath) {
  EnemyBase* host = Target(Vec4{0, 1000, 1500, 1});
  Em5f* p = Fire(EM5F_BOLT);
  for (int i = 0; i < 20 && p->routine[1] == EM5F_FLY_BOLT; ++i) Step(p);
  ASSERT_EQ(p->routine[1], EM5F_STUCK_UNIT);
  EXPECT_EQ(p->stuckUnit.Get(), host);
  EXPECT_EQ(host->hitRecord.kind, 28) << "the bolt's hit";
  EXPECT_GT(host->hitRecord.value, 0) << "the struck shape's distance from the shot's start";
  // The record holds the distance as an integer, so the float is cut to its whole part before the
  // two are compared.
  EXPECT_EQ(host->hitRecord.value, static_cast<int32_t>(host->hitShape.lastDistance[0]));
  host->hp = 0;
  int frames = 0;
  // The loop runs well past the 30 frames so that a late fall is reported with its real frame
  // count. The limit of 31 leaves one step for the change of state itself.
  for (; frames < 90 && p->routine[1] == EM5F_STUCK_UNIT; ++frames) Step(p);
  EXPECT_LE(frames, 31);
  EXPECT_EQ(p->routine[1], EM5F_FALL);
  // A dart in a dying host goes off at once.
  host = Target(Vec4{0, 1000, 1500, 1});
  Em5f* dart = Fire(EM5F_DART);
  for (int i = 0; i < 20 && dart->routine[1] == EM5F_FLY_DART; ++i) Step(dart);
  ASSERT_EQ(dart->routine[1], EM5F_STUCK_UNIT);
  host->hp = 0;
  Step(dart);
  EXPECT_EQ(dart->routine[1], EM5F_BLAST);
}

TEST_F(Em5fTest, ADartInWaterSinksAndGoesOff90FramesLater) {
  // The assignment binds tighter than the comma, so this writes the height 500 and returns true.
  // The plus turns the lambda into a plain function pointer.
  ObjWaterStandIn(+[](const Vec4*, float* h) { return *h = 500.0f, true; });
  Em5f* p = Fire(0, Vec4{0, -100, 0, 0});
  int frames = 0;
  for (; frames < 20 && p->routine[1] == EM5F_FLY_DART; ++frames) Step(p);
  ASSERT_EQ(p->routine[1], EM5F_SUNK);
  EXPECT_FLOAT_EQ(p->position.y, 500.0f) << "on the surface";
  EXPECT_EQ(Sounds(5, 36), 1);
  // Both sides of the limit are checked: still sunk after 89 steps, gone from that state on the
  // 90th.
  Step(p, 89);
  EXPECT_EQ(p->routine[1], EM5F_SUNK);
  Step(p);
  EXPECT_NE(p->routine[1], EM5F_SUNK);
}

TEST_F(Em5fTest, AFallWhosePointsMeetStaysFinite) {
  Room();
  Em5f* p = Fire(EM5F_BOLT, Vec4{0, 0, 0, 0});
  // A zero scale brings points placed through the projectile's matrix together, so the length
  // between two of them is 0 and dividing by it would give NaN or infinity. Update must run before
  // the fall begins so that the zero scale is already in effect.
  p->scale = Vec4{0, 0, 0, 1};
  p->Update();
  ObjemSetState(p, EM5F_FALL);
  Step(p, 3);
  EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y));
}

}  // namespace

}  // namespace objem_em5f_test
