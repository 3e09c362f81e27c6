// Type 0x2C on the floor and in its attacks: the two attack choices with scripted draws, the side-step
// of a player who keeps aiming, the run's overlay and its end after 15 loops, the side-step when stuck,
// what each attack kind does to the player, the tail sweep's one throw and the evade's two lines.
#include "em/em2c_fixture.h"

#include "prog/em/em2c_attack.h"
#include "prog/em/em2c_ground.h"
#include "prog/world/prompt/action_prompt.h"

namespace em_em2c_states_test {

namespace {

using em2c_test::Em2cTest;
using enemy_test::RandScript;

constexpr float kPi = kMathPi;

// The player port with the weapon's rounds chosen by the test.
struct Rounds : enemy_test::RecordingServices {
  bool PlWeaponRoundsLoaded() override { return loaded; }
  uint32_t PlPlayVoice(int n) override {
    voices.push_back(n);
    return 0;
  }
  bool loaded = true;
  std::vector<int> voices;
};

class Em2cStatesTest : public Em2cTest {
 protected:
  void SetUp() override {
    Em2cTest::SetUp();
    EmPortsBindAll(&form);
  }
  void TearDown() override {
    EmPortsBindAll(&services);
    Em2cTest::TearDown();
  }
  // A unit at the origin facing +z with its senses run against a player placed at z facing the yaw.
  Em2c* Facing(float z, float yaw, uint8_t main = 1, uint8_t sub = 0) {
    player = Player({0, 0, z, 1}, yaw, main, sub);
    Em2c* u = Crawler();
    EmSetMoveState(u, EM2C_PAUSE);
    u->waitCountdown = 1000;
    Frame(player);
    return u;
  }
  int Effects(int number) {
    int n = 0;
    for (const EmEffectCall& c : enemy_test::EffectLog::Calls()) n += c.bank == EM2C_BANK && c.number == number;
    return n;
  }
  Rounds form;
  enemy_test::ScriptedPlayer* player = nullptr;
};

// Choice A by the player's place, facing and state, with the draws the rules take in turn.
TEST_F(Em2cStatesTest, AttackChoiceAByBearingDistanceAndDraws) {
  struct Case {
    float z, yaw;
    bool helpless, run;
    std::initializer_list<uint32_t> draws;
    int state;  // -1: the choice does not apply
  };
  const Case cases[] = {
      {3000, kPi, true, false, {5}, EM2C_ROAR},          // helpless, a draw above 4 in 10
      {3000, kPi, true, false, {4, 0}, EM2C_SNAP},       // the draw fails: on to the rules below
      {2000, kPi, false, false, {}, EM2C_BITE},          // close in front of him
      {1000, 0, false, false, {}, EM2C_BITE},            // behind him, his root point close
      {3000, kPi, false, false, {8, 9}, EM2C_ROAR},      // walk: 8 in 10, then 9
      {3000, kPi, false, false, {8, 3}, EM2C_CROUCH},
      {3000, kPi, false, true, {8}, EM2C_CROUCH},        // run: the crouch
      {3000, kPi, false, false, {0, 0}, EM2C_SNAP},
      {3000, kPi, false, false, {0, 1}, EM2C_TAIL_SWEEP},  // ahead of him
      {3000, kPi, false, false, {0, 2}, EM2C_LUNGE_BITE},
      {3000, 0, false, false, {}, -1},                   // behind him beyond 1300
      {4000, kPi, false, false, {}, -1},                 // beyond 3500
  };
  for (const Case& c : cases) {
    form.loaded = !c.helpless;
    Em2c* u = Facing(c.z, c.yaw, c.helpless ? 1 : 0, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(Em2cInSight(u));
    RandScript::Set(c.draws);
    const bool chose = Em2cChoiceA(u, c.run);
    EXPECT_EQ(chose, c.state >= 0) << c.z << " " << c.yaw;
    if (chose) {
      EXPECT_EQ(u->routine[1], c.state) << c.z << " " << c.yaw << " draws " << c.draws.size();
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// Choice B: its reach behind him is 2000, rules 1 and 3 only where the state takes them, and rule 4
// always: 12, 10, 11 by the draw modulo 3.
TEST_F(Em2cStatesTest, AttackChoiceBWithAndWithoutItsFirstAndThirdRules) {
  struct Case {
    float z, yaw;
    bool helpless, rule1, rule3;
    std::initializer_list<uint32_t> draws;
    int state;
  };
  const Case cases[] = {
      {3000, kPi, true, true, true, {5}, EM2C_ROAR},
      {3000, kPi, true, false, false, {1}, EM2C_TAIL_SWEEP},  // without rule 1 the draw is rule 4's
      {2000, kPi, false, true, true, {}, EM2C_BITE},
      {3000, kPi, false, true, true, {8, 9}, EM2C_ROAR},
      {3000, kPi, false, true, false, {8}, EM2C_LUNGE_BITE},   // 8 modulo 3
      {3000, kPi, false, false, false, {0}, EM2C_SNAP},
      {1900, 0, false, false, false, {1}, EM2C_TAIL_SWEEP},    // behind him within 2000
      {2100, 0, false, false, false, {}, -1},
  };
  for (const Case& c : cases) {
    form.loaded = !c.helpless;
    Em2c* u = Facing(c.z, c.yaw, c.helpless ? 1 : 0, 0);
    ASSERT_NE(u, nullptr);
    RandScript::Set(c.draws);
    const bool chose = Em2cChoiceB(u, c.rule1, c.rule3);
    EXPECT_EQ(chose, c.state >= 0) << c.z;
    if (chose) {
      EXPECT_EQ(u->routine[1], c.state) << c.z << " rules " << c.rule1 << c.rule3;
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// Aimed at for six frames in a row while idle it side-steps (outside room 0x221 no ceiling leap).
TEST_F(Em2cStatesTest, SixFramesAimedAtGiveTheIdleUnitASideStep) {
  g_SystemWork->game.weaponId = 5;
  Em2c* u = Facing(5000, kPi, 0, 6);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM2C_IDLE);
  u->actionWait = 1000;
  int stepped = -1;
  for (int frame = 0; frame < 10 && stepped < 0; ++frame) {
    // His joint 10 looks down its -x at the unit's root.
    if (ModelPart* hand = ModelGetJoint(player, 10)) {
      MtxMakeRotAxis(&hand->world, 'y', -kPi / 2.0f);
      hand->world.at(3, 0) = 0, hand->world.at(3, 1) = 0, hand->world.at(3, 2) = 5000;
    }
    Frame(player);
    if (u->routine[1] == EM2C_SIDE_STEP) stepped = frame;
  }
  EXPECT_EQ(stepped, 5) << "the sixth aimed frame";
  EXPECT_EQ(u->aimedCount, 6);
  g_SystemWork->game.weaponId = 0;
}

// The run's overlay weight ramps by 16 a frame only while he is beyond 5000 and the rank is 2 or
// more; the 15th loop end of its motion ends the run.
TEST_F(Em2cStatesTest, TheRunsOverlayRampsFarAtRankTwoAndFifteenLoopsEndIt) {
  for (uint8_t rank : {1, 2}) {
    SetRank(rank);
    Em2c* u = Facing(4000, kPi);
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_RUN);
    Frame(player);
    EXPECT_FLOAT_EQ(u->turnRate, 0.0f) << "within 5000 it starts at 0";
    player->script = [](int) {
      enemy_test::ScriptedPlayer::Pose p;
      p.position = Vec4{0, 0, 6000, 1};
      p.yaw = kPi;
      return p;
    };
    int frames = 1;
    float peak = 0.0f;
    while (u->routine[1] == EM2C_RUN && frames < 400) {
      Frame(player);
      ++frames;
      peak = std::max(peak, u->turnRate);
    }
    EXPECT_EQ(peak, rank >= 2 ? 255.0f : 0.0f) << int(rank);
    EXPECT_EQ(u->routine[1], EM2C_IDLE);
    EXPECT_EQ(frames, 15 * 10) << "fifteen loops of its 10 frames";
    g_EnemyPool.ReleaseNow(u);
  }
  SetRank(5);
}

// Walking into a wall, cut below half its move for more than 30 frames in a row, it side-steps (the
// gait's loop end, a frame without a step, starts the count again: the walk here is long).
TEST_F(Em2cStatesTest, AWalkHeldUpMoreThanThirtyFramesSideSteps) {
  PutType(0x2C, em_test::Em2cPack().Slot(7, enemy_test::WalkMotion(80)).Build());
  RunInTask(ReadModuleFreeAll);
  HitSysSat.Init(8);
  Wall(Vec4{-5000, 0, 900, 1}, Vec4{5000, 0, 900, 1});
  Em2c* u = Facing(20000, kPi);
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM2C_WALK);
  u->runCooldown = 100000;
  int frames = 0;
  uint32_t seen = 0;  // the count the walk saw on its last frame
  while (u->routine[1] == EM2C_WALK && frames < 200) {
    seen = u->stuckCount;
    Frame(player);
    ++frames;
  }
  EXPECT_EQ(u->routine[1], EM2C_SIDE_STEP);
  EXPECT_EQ(seen, 31u);
  EXPECT_LT(u->position.z, 900.0f) << "held by the wall";
}

// What each attack kind does to the player it reaches, alive and brought to 0 hit points.
TEST_F(Em2cStatesTest, TheAttackKindsOutcomesOnThePlayer) {
  Em2c* u = Facing(300, kPi);
  ASSERT_NE(u, nullptr);
  enemy_test::Capsule(player, 0, 400, 1800);
  struct Case {
    int kind;
    int16_t hp;
    EmRoutine routine;  // the routine handed to him, or null
    int reaction;       // his last reaction: the blow's 4, the knock-down 8 (7 at 0 hit points), -1 none
    int effect;         // the hit effect of bank 36
    bool killed;        // the kill's voice
  };
  const Case cases[] = {
      {EM2C_ATTACK_BITE, 1000, Em2cPlHeld, 4, 23, false},
      {EM2C_ATTACK_BITE, 100, nullptr, -1, 23, true},
      {EM2C_ATTACK_LUNGE, 1000, nullptr, 8, 21, false},
      {EM2C_ATTACK_LUNGE, 100, Em2cPlDeath, -1, 21, false},
      {EM2C_ATTACK_SNAP, 1000, nullptr, 8, 25, false},
      {EM2C_ATTACK_SURFACE_BITE, 1000, nullptr, 4, 23, false},
      {EM2C_ATTACK_SURFACE_BITE, 100, nullptr, -1, 23, true},
      {EM2C_ATTACK_DROP, 100, nullptr, -1, 34, true},
      {EM2C_ATTACK_TAIL, 1000, Em2cPlThrown, 4, 28, false},
      {EM2C_ATTACK_TAIL, 100, nullptr, 7, 28, false},
      {EM2C_ATTACK_FORM_BITE, 1000, nullptr, 4, -1, false},
      {EM2C_ATTACK_PARTNER_DROP, 1000, Em2cPlThrown, 4, 26, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EmHitClear(&player->hitRecord);
    player->ownRoutine = nullptr;
    player->routine[0] = 1;
    g_SystemWork->game.playerHp = c.hp;
    form.reactions.clear();
    form.voices.clear();
    enemy_test::EffectLog::Calls().clear();
    u->attackLanded = 0;
    u->playerRoutine = nullptr;
    ASSERT_EQ(Em2cAttackTest(u, c.kind, 7), 1);
    EXPECT_EQ(u->attackLanded, 1);
    EXPECT_TRUE(u->placeFlags & EM2C_PLACE_LANDED);
    EXPECT_EQ(player->ownRoutine, c.routine);
    EXPECT_EQ(form.reactions.empty() ? -1 : form.reactions.back(), c.reaction);
    if (c.effect >= 0) {
      EXPECT_EQ(Effects(c.effect), 1);
    }
    EXPECT_EQ(!form.voices.empty() && form.voices[0] == 13, c.killed);
    EXPECT_EQ(Em2cAttackTest(u, c.kind, 7), 0) << "a landed attack tests no more";
  }
}

// The tail sweep tests every frame of its window and lands on several, but throws him once and stops
// offering its prompt after the first.
TEST_F(Em2cStatesTest, ATailSweepThatLandsOnSeveralFramesThrowsOnce) {
  PutType(0x2C, em_test::Em2cPack(30, {{27, {{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}}}).Build());
  RunInTask(ReadModuleFreeAll);
  Em2c* u = Facing(300, kPi);
  ASSERT_NE(u, nullptr);
  enemy_test::Capsule(player, 0, 400, 1800);
  player->script = nullptr;  // his routine bytes stay as the hand-over leaves them
  EmSetMoveState(u, EM2C_TAIL_SWEEP);
  RandScript::Set({1});
  int landings = 0, throws = 0, promptsAfter = 0;
  bool landed = false;
  for (int frame = 0; frame < 30 && u->routine[1] == EM2C_TAIL_SWEEP; ++frame) {
    EmHitClear(&player->hitRecord);  // his no-hit frames run out within the window
    const int before = form.handOvers;
    ActionPromptReset(g_ActionPrompts);
    Frame(player);
    if (landed) promptsAfter += g_ActionPrompts.count;
    if (u->placeFlags & EM2C_PLACE_LANDED) ++landings, landed = true;
    throws += form.handOvers - before;
  }
  EXPECT_GE(landings, 2);
  EXPECT_EQ(throws, 1);
  EXPECT_EQ(player->ownRoutine, Em2cPlThrown);
  EXPECT_EQ(promptsAfter, 0);
}

// The evade: with both lines blocked the pinned struggle, else the roll to the open side.
TEST_F(Em2cStatesTest, TheEvadePinsOrRollsByItsTwoLines) {
  PutType(0x2C, em_test::Em2cPack(10, {}, {{132, 60}}).Build());
  RunInTask(ReadModuleFreeAll);
  static const EmMirrorTable<20> kMirror{};
  struct Case {
    bool right, left;
    bool pinned, mirrored;
  };
  const Case cases[] = {{true, true, true, false}, {true, false, false, false}, {false, true, false, true}};
  for (const Case& c : cases) {
    HitSysSat.Init(8);
    // Side walls 1500 out, facing the player at the origin.
    if (c.right) Put({{{1500, 5000, -5000, 1}, {1500, 5000, 5000, 1}, {1500, -5000, 5000, 1}, {1500, -5000, -5000, 1}}});
    if (c.left) Put({{{-1500, -5000, 5000, 1}, {-1500, 5000, 5000, 1}, {-1500, 5000, -5000, 1}, {-1500, -5000, -5000, 1}}});
    Em2c* u = Facing(3000, kPi);
    ASSERT_NE(u, nullptr);
    player->position = Vec4{0, 0, 0, 1};
    player->rotation.y = 0;
    player->CalcMatrix();
    player->script = nullptr;
    player->mirrorTable = kMirror.bytes;
    Em2cOnEvadePrompt(u, 0);
    ASSERT_EQ(player->ownRoutine, Em2cPlEvade);
    EXPECT_EQ(u->promptTaken, 1);
    player->ownRoutine(player);
    EXPECT_EQ(player->routine[3], c.pinned ? 1 : 0) << c.right << c.left;
    EXPECT_EQ(player->motion.frameCount, c.pinned ? 60.0f : 10.0f);
    if (!c.pinned) {
      EXPECT_EQ((player->motion.playFlags & MOT_PLAY_MIRRORED) != 0, c.mirrored) << c.right << c.left;
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(player);
    g_PlayerUnit = nullptr;
  }
}

}  // namespace

}  // namespace em_em2c_states_test
