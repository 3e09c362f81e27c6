// Type 0x2C above the player: the lurk's timer by a door, its end with and without a second body, the
// drop point it takes, the two drops whose first fall starts from rest (the drop-in waiting with no hit
// points for its release), the ambush's timer by a door and the room's switch bit, the send's prompt
// and the entrance's effect.
#include "em/em2c_fixture.h"

#include "prog/em/em2c_lurk.h"
#include "prog/world/collision/hit_body.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/prompt/action_prompt.h"

namespace em_em2c_lurk_test {

namespace {

using em2c_test::Em2cTest;
using em2c_test::Marker;
using enemy_test::RandScript;

constexpr float kPi = kMathPi;

class Em2cLurkTest : public Em2cTest {
 protected:
  void SetUp() override {
    Em2cTest::SetUp();
    HitSysSat.Init(8);
    Put(em2c_test::Floor(0));
    player = Player({0, 0, 0, 1}, 0.5f);
  }
  enemy_test::ScriptedPlayer* player = nullptr;
};

// Lurking 4000 over him it stays hidden, facing his way turned about (the same yaw every frame); a door within 2000 renews its timer every frame, so that it
// drops only once it has been there more than 90 frames in a row; without a door its timer of 60 runs
// out first.
TEST_F(Em2cLurkTest, ALurkNearADoorDropsAfterNinetyFrames) {
  for (bool door : {false, true}) {
    EnemyBase* d = door ? enemy_test::Plain(EM2C_DOOR_ID, {1500, 0, 0, 1}) : nullptr;
    Em2c* u = Crawler({5000, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    RandScript::Set({});  // a timer of 60, renewals of 150
    EmSetMoveState(u, EM2C_LURK);
    int frame = 0;
    for (; frame < 300 && u->routine[1] == EM2C_LURK; ++frame) {
      Frame(player);
      if (u->routine[1] != EM2C_LURK) break;
      ASSERT_FALSE(u->flags & EM_OBJ_DRAWN) << frame;
      ASSERT_FLOAT_EQ(u->position.y, 4000.0f) << frame;
      ASSERT_FLOAT_EQ(u->rotation.y, MathWrapAngle(0.5f + kPi)) << frame << ": facing his way turned about";
    }
    EXPECT_EQ(u->routine[1], EM2C_DROP_TO_FLOOR) << door;
    EXPECT_EQ(frame, door ? 90 : 60) << door;
    g_EnemyPool.ReleaseNow(u);
    if (d) g_EnemyPool.ReleaseNow(d);
  }
}

// The lurk's end sends the second body on draws of 5 or more in 10, but only when there is one: without
// a variant-1 unit it always drops itself.
TEST_F(Em2cLurkTest, WithoutASecondBodyTheLurkAlwaysDrops) {
  for (bool second : {false, true}) {
    Em2c* shell = second ? Crawler({-5000, 0, 0, 1}, 0, 100, 1) : nullptr;
    Em2c* u = Crawler({5000, 0, 0, 1});
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_LURK);
    u->routine[2] = 1;
    u->stateTimer = 0;
    RandScript::Set({9});
    Frame(player);
    EXPECT_EQ(u->routine[1], second ? EM2C_SEND_PARTNER : EM2C_DROP_TO_FLOOR) << second;
    if (second) {
      EXPECT_EQ(u->partner.Get(), shell);
    }
    g_EnemyPool.ReleaseNow(u);
    if (shell) g_EnemyPool.ReleaseNow(shell);
  }
}

// The drop point: the nearest point of kind 18 at least 1000 from him, the later of two equally near;
// without one, over him. Always at height 4330, facing his way turned about.
TEST_F(Em2cLurkTest, TheDropPointIsTheNearestOneAtLeast1000FromHim) {
  struct Case {
    std::vector<Marker> markers;
    float x, z;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{500, 0, EM2C_EMI_DROP}, {3000, 0, EM2C_EMI_DROP}}, 3000, 0},
      {{{3000, 0, EM2C_EMI_DROP}, {0, 3000, EM2C_EMI_DROP}, {0, -4000, EM2C_EMI_DROP}}, 0, 3000},
      {{{2000, 0, EM2C_EMI_NO_GO}, {0, 2500, EM2C_EMI_DROP}}, 0, 2500},
      {{{999, 0, EM2C_EMI_DROP}}, 0, 0},
  };
  for (const Case& c : cases) {
    Markers(c.markers);
    Em2c* u = Crawler({5000, 0, 5000, 1});
    ASSERT_NE(u, nullptr);
    Em2cPlaceAbove(u);
    EXPECT_FLOAT_EQ(u->position.x, c.x) << c.markers.size();
    EXPECT_FLOAT_EQ(u->position.z, c.z) << c.markers.size();
    EXPECT_FLOAT_EQ(u->position.y, 4330.0f);
    EXPECT_FLOAT_EQ(u->rotation.y, MathWrapAngle(0.5f + kPi));
    g_EnemyPool.ReleaseNow(u);
  }
}

// The drop-in waits hidden with 0 hit points, so a shot does nothing; the release gives it its full hit
// points. Its first fall step, like that of the drop to the floor, starts from rest whatever the last
// fall left; then it falls onto the floor and goes on along the ground.
TEST_F(Em2cLurkTest, TheDropsStartFromRestAndTheDropInWaitsWithNoHitPoints) {
  for (bool dropIn : {true, false}) {
    Em2c* u = Crawler({5000, 0, 0, 1}, dropIn ? EM2C_START_DROP_IN : 0, 800);
    ASSERT_NE(u, nullptr);
    if (!dropIn) EmSetMoveState(u, EM2C_DROP_TO_FLOOR);
    ASSERT_EQ(u->routine[1], dropIn ? EM2C_DROP_IN : EM2C_DROP_TO_FLOOR);
    u->fallVelocity = Vec4{0, -999, 0, 0};  // left by a last fall
    if (dropIn) {
      for (int frame = 0; frame < 10; ++frame) {
        Hit(u, 2);
        Frame(player);
        ASSERT_EQ(u->hp, 0) << frame;
        ASSERT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << frame;
        ASSERT_EQ(u->routine[1], EM2C_DROP_IN) << frame;
        ASSERT_FALSE(u->flags & EM_OBJ_DRAWN) << frame;
        EmHitClear(&u->hitRecord);
      }
      u->placeFlags |= EM2C_PLACE_RELEASE;
      Frame(player);
      EXPECT_EQ(u->hp, 800);
      EXPECT_TRUE(u->flags & EM_OBJ_DRAWN);
    }
    // Until its motion ends it moves by the velocity it started with: none.
    const int moving = dropIn ? 1 : 3;
    for (int frame = 0; frame < 60; ++frame) {
      Frame(player);
      if (u->routine[2] > moving) break;
      ASSERT_FLOAT_EQ(u->position.y, 4330.0f) << frame << " " << dropIn;
    }
    for (int frame = 0; frame < 200 && u->routine[0] == EM_ROUTINE_NORMAL &&
                        (u->routine[1] == EM2C_DROP_IN || u->routine[1] == EM2C_DROP_TO_FLOOR);
         ++frame)
      Frame(player);
    EXPECT_FLOAT_EQ(u->position.y, 0.0f) << dropIn;
    EXPECT_TRUE(u->routine[1] == EM2C_WALK || u->routine[1] == EM2C_RUN || u->routine[1] == EM2C_TURN_ABOUT)
        << int(u->routine[1]);
    g_EnemyPool.ReleaseNow(u);
  }
}

// Lurking for its ambush (placement byte 1), a door within 2000 renews the timer, so that it never
// comes down; the room's switch bit keeps the door from renewing it, and the timer runs on to the drop.
TEST_F(Em2cLurkTest, TheSwitchBitKeepsADoorFromHoldingTheAmbush) {
  player = Player({0, 0, 0, 1}, 0.5f, 0, 1);  // standing: the timer runs
  for (bool switched : {false, true})
    for (bool door : {false, true}) {
      SCOPED_TRACE(testing::Message() << "switch " << switched << " door " << door);
      EnemyBase* d = door ? enemy_test::Plain(EM2C_DOOR_ID, {1500, 0, 0, 1}) : nullptr;
      RandScript::Set({});  // timers of 60, no second body
      Em2c* u = Crawler({0, 0, 0, 1}, EM2C_START_LURK);
      ASSERT_NE(u, nullptr);
      ASSERT_EQ(u->routine[1], EM2C_LURK_AMBUSH);
      if (switched) u->placeFlags |= EM2C_PLACE_PARTNER_SWITCH;
      bool came = false;
      for (int frame = 0; frame < 150 && !came; ++frame) {
        Frame(player);
        came = u->routine[2] >= 2;
      }
      EXPECT_EQ(came, switched || !door);
      g_EnemyPool.ReleaseNow(u);
      if (d) g_EnemyPool.ReleaseNow(d);
    }
}

// Sending its second body, the last send's prompt is offered every frame from its window's start (15
// frames before the end) to the bite from above, the frame that turns to the bite included.
TEST_F(Em2cLurkTest, TheSendsPromptRunsOnIntoTheBiteFromAbove) {
  Em2c* shell = Crawler({-5000, 0, 0, 1}, 0, 100, 1);
  Em2c* u = Crawler({5000, 0, 0, 1});
  ASSERT_TRUE(shell && u);
  RandScript::Set({});  // one send (1 + 0 mod 3)
  EmSetMoveState(u, EM2C_SEND_PARTNER);
  int offered = 0;
  bool bit = false;
  for (int frame = 0; frame < 120 && u->routine[1] == EM2C_SEND_PARTNER && !bit; ++frame) {
    ActionPromptReset(g_ActionPrompts);
    Frame(player);
    bit = u->routine[2] == 3;
    if (u->stateChoice == 0 && (u->stateTimer < 15 || u->routine[2] > 1)) {
      EXPECT_EQ(g_ActionPrompts.count, 1) << "frame " << frame << " step " << int{u->routine[2]};
      ++offered;
    }
  }
  EXPECT_TRUE(bit) << "it bites from above";
  EXPECT_EQ(offered, 17) << "the window's 15 frames, the turn to the bite and the bite's first";
  g_EnemyPool.ReleaseNow(u);
  g_EnemyPool.ReleaseNow(shell);
}

// The scripted entrance: at the release it comes in at the entrance point; its effect 7 at the motion's
// frame 70 and the landing's effect 42 in the key's window carry no tag; the landing sounds once, as its
// body collision comes on.
TEST_F(Em2cLurkTest, TheEntrancesEffectCarriesNoTag) {
  PutType(0x2C, em_test::Em2cPack(10, {{148, {{80, 1}, {81, 1}, {82, 1}}}}, {{147, 100}, {148, 100}}).Build());
  RunInTask(ReadModuleFreeAll);
  Em2c* u = Crawler({0, 0, 0, 1}, EM2C_START_LURK);
  ASSERT_NE(u, nullptr);
  u->placeFlags |= EM2C_PLACE_RELEASE;
  Frame(player);
  ASSERT_EQ(u->routine[1], EM2C_ENTRANCE);
  enemy_test::EffectLog::Calls().clear();
  int sevens = 0;
  for (int frame = 0; frame < 120 && u->routine[1] == EM2C_ENTRANCE; ++frame) Frame(player);
  for (const EmEffectCall& c : enemy_test::EffectLog::Calls())
    if (c.bank == EM2C_BANK && c.number == 7) {
      ++sevens;
      EXPECT_EQ(c.owner, u);
      EXPECT_EQ(c.tag, nullptr);
    }
  EXPECT_EQ(sevens, 1);
  int landings = 0;
  for (const EmEffectCall& c : enemy_test::EffectLog::Calls())
    if (c.bank == EM2C_BANK && c.number == 42) {
      ++landings;
      EXPECT_EQ(c.tag, nullptr);
    }
  EXPECT_EQ(landings, 1);
  EXPECT_TRUE(u->body.flags & HIT_BODY_PUSH);
  EXPECT_EQ(u->placeFlags & EM2C_PLACE_ENTERED, uint32_t{EM2C_PLACE_ENTERED});
  g_EnemyPool.ReleaseNow(u);
}

}  // namespace

}  // namespace em_em2c_lurk_test
