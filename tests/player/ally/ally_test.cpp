// The armed ally: its hit count, the request levels, the supply by the drop scores, the thrown supply's
// flight and its module's epilog, on the player's test room with the ally's package loaded as the game
// loads it.
#include "prog/player/ally/armed_ally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "player/companion_fixture.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/object/pool/obj_module.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/maths/game_math.h"

namespace pltest {
namespace player_ally_ally_test {
namespace {

// Drives the armed ally through single calls (hit check, request, goal choice, senses, thrown
// supply) and through whole frames of Move, then compares its state with expected numbers.
// MakeAlly spawns it after the player, Hit plants a pending hit that AllyHitCheck or Move later
// takes in, and LiveOfKind counts room objects to show when a thrown supply is gone. Room, weapon
// and player hit points live in the global g_SystemWork, so tests that change the room or weapon
// set it back to 0 at their end.
class AllyTest : public CompanionTest {
 protected:
  ArmedAlly* MakeAlly(Vec4 at = {0, 0, 2000, 1}) {
    MakePlayer();
    EnemyBase* unit = Spawn(PARTNER_SPAWN_ARMED_ALLY, at);
    auto* a = dynamic_cast<ArmedAlly*>(unit);
    EXPECT_NE(a, nullptr);
    return a;
  }
  static void Hit(ArmedAlly* a, uint8_t kind) {
    a->hitRecord.state = EM_HIT_PENDING;
    a->hitRecord.kind = kind;
    a->hitRecord.position = Vec4{a->position.x, a->position.y, a->position.z + 1000.0f, 1.0f};
    // The timer starts at 0, so a later EM_HIT_TIMER_HOLD can only have been written while the hit
    // was handled.
    a->hitRecord.timer = 0;
  }
  static int LiveOfKind(int kind) {
    int n = 0;
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      if (static_cast<RoomObject*>(u)->id == kind) ++n;
    return n;
  }
};

TEST_F(AllyTest, TheFifthOrdinaryHitDownsItTheFourthSetsStateBitTenAndKind23ChangesNothing) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  Hit(a, 23);
  AllyHitCheck(a);
  EXPECT_EQ(a->hitsLeft, 5);
  EXPECT_EQ(a->allyFlags & ALLY_FLAG_HIT_DUE, 0) << "kind 23 only clears the pending hit";
  EXPECT_EQ(a->hitRecord.state & EM_HIT_PENDING, 0);
  for (int n = 1; n <= 5; ++n) {
    Hit(a, 2);
    AllyHitCheck(a);
    EXPECT_EQ(a->hitsLeft, 5 - n);
    // From 5 hits left, the counts run 4, 3, 2, 1, 0: bit 10 appears with one hit left and stays
    // for the fifth, while the down flag waits for 0.
    EXPECT_EQ((a->stateBits & (1u << 10)) != 0, n >= 4) << "hit " << n;
    EXPECT_EQ((a->allyFlags & ALLY_FLAG_DOWN) != 0, n == 5) << "hit " << n;
    EXPECT_EQ(a->allyFlags & ALLY_FLAG_HIT_DUE, ALLY_FLAG_HIT_DUE);
    EXPECT_EQ(a->hitRecord.timer, EM_HIT_TIMER_HOLD);
  }
}

TEST_F(AllyTest, TheRequestLevelsAndTheRequestRule) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  // The index is the request type and the value its level; -1 marks a type that is refused.
  const int levels[] = {0, 2, -1, -1, -1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 2, 1, -1};
  for (int type = 0; type < 18; ++type) EXPECT_EQ(a->RequestLevel(type), levels[type]) << "type " << type;
  AllyController& c = a->controller;
  // Depth holds the level of the action last taken. From 0, type 11 (level 1) raises it to 1, type
  // 5 (level 0) is then too low, type 13 (level 1) passes as an equal, and type 15 (level 2)
  // raises it to 2.
  c.depth = 0;
  EXPECT_TRUE(AllyRequestAction(&c, 11));
  EXPECT_EQ(c.depth, 1);
  EXPECT_EQ(a->routine[0], 11);
  EXPECT_FALSE(AllyRequestAction(&c, 5)) << "a lower level is refused";
  EXPECT_EQ(a->routine[0], 11);
  EXPECT_TRUE(AllyRequestAction(&c, 13)) << "the same level is taken";
  EXPECT_TRUE(AllyRequestAction(&c, 15));
  EXPECT_EQ(c.depth, 2);
  EXPECT_FALSE(AllyRequestAction(&c, 3)) << "an unknown type is refused";
  EXPECT_EQ(c.doneFlags & ALLY_DONE, 0u);
}

TEST_F(AllyTest, TheSupplyByTheDropScoresAndTheDraw) {
  // The draws sit on both sides of each boundary. With equal scores, 0 to 74 gives item 4, 75 to
  // 79 item 1, 80 to 89 item 2 and 90 to 99 item 14; with scores 1 and 2, the item changes from 5
  // to 6 between draws 20 and 21.
  const struct {
    int first, second, d, item;
  } cases[] = {{5, 5, 0, 4},  {5, 5, 74, 4},  {5, 5, 75, 1}, {5, 5, 79, 1}, {5, 5, 80, 2},
               {5, 5, 89, 2}, {5, 5, 90, 14}, {5, 5, 99, 14}, {1, 2, 21, 6}, {1, 2, 20, 5}, {1, 2, 0, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(AllySupplyItem(c.first, c.second, c.d), c.item) << c.first << " " << c.second << " " << c.d;
}

TEST_F(AllyTest, ASupplyThatHitsAWallLandsTwoHundredOutAndOneThatFlies150FramesIsRemoved) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  SetRoom({{-4000, 4000, 3000, 0, 4000, 0}});
  const Vec4 hand{0, 1000, 2000, 1};
  ModelObject* o = AllyThrownItemCreate(&hand, 0.0f);
  ASSERT_NE(o, nullptr);
  auto* w = static_cast<AllyThrownItem*>(ObjModuleWork(o));
  ASSERT_NE(w, nullptr);
  // Level flight with no acceleration: from z 2000, four steps of 300 are enough to cover the 1000
  // to the wall, well within the ten allowed.
  w->velocity = Vec4{0, 0, 300, 0};
  w->acceleration = Vec4{};
  for (int i = 0; i < 10 && !w->flightState; ++i) AllyThrownItemStep(o, w);
  ASSERT_EQ(w->flightState, 1);
  EXPECT_NEAR(o->position.z, 3000.0f - 200.0f, 1.0f) << "pushed out of the wall along its normal";
  EXPECT_NEAR(o->position.y, 0.0f, 1.0f) << "on the floor under it";
  // Up into the empty sky: removed after 150 frames without a drop.
  const Vec4 high{0, 1000, 0, 1};
  ModelObject* lost = AllyThrownItemCreate(&high, 0.0f);
  ASSERT_NE(lost, nullptr);
  auto* lw = static_cast<AllyThrownItem*>(ObjModuleWork(lost));
  lw->velocity = Vec4{0, 10, 0, 0};
  lw->acceleration = Vec4{};
  const int before = LiveOfKind(ALLY_THROWN_KIND);
  int frames = 0;
  // The count is checked before each step, so the supply and its work are not touched again once
  // it has been released. The cap of 200 ends the loop if it never goes.
  while (LiveOfKind(ALLY_THROWN_KIND) == before && frames < 200) {
    AllyThrownItemStep(lost, lw);
    ++frames;
  }
  // 150 steps leave it alive and the 151st removes it.
  EXPECT_EQ(frames, 151);
}

TEST_F(AllyTest, TheModulesEpilogReleasesEveryThrownSupply) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  const Vec4 hand{0, 1000, 2000, 1};
  for (int i = 0; i < 3; ++i) ASSERT_NE(AllyThrownItemCreate(&hand, 0.0f), nullptr);
  EXPECT_EQ(LiveOfKind(ALLY_THROWN_KIND), 3);
  g_EnemyPool.Release(a);
  // The ally has just been released, so the global pointer to it is cleared before its module is
  // freed.
  g_PartnerUnit = nullptr;
  ASSERT_TRUE(RunInTask([] { ReadModuleFree(ReadModuleFind(PARTNER_ID_ARMED_ALLY)); }));
  EXPECT_EQ(LiveOfKind(ALLY_THROWN_KIND), 0);
  EXPECT_EQ(AllyThrownItemCreate(&hand, 0.0f), nullptr) << "the kind is no longer built";
}

TEST_F(AllyTest, TheGoalByPriority) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  enemy->hp = 10;
  // Each row sets several triggers at once, and the expected goal is the one that wins. A due hit
  // beats the explosive, the explosive beats being aimed at, and a reached point turns the escort
  // (behaviour 2) into combat.
  const struct {
    uint8_t allyFlags, senseFlags, behaviour;
    bool target;
    uint16_t room;
    int goal;
  } cases[] = {
      {ALLY_FLAG_HIT_DUE, ALLY_SENSE_EXPLOSIVE, 0, true, 0, ALLY_GOAL_HIT},
      {0, ALLY_SENSE_EXPLOSIVE | ALLY_SENSE_AIMED_AT, 0, true, 0, ALLY_GOAL_EXPLOSIVE},
      {ALLY_FLAG_DOWN, ALLY_SENSE_REACTED, 0, true, 0, ALLY_GOAL_AIM_LIFTED},
      {ALLY_FLAG_DOWN, ALLY_SENSE_AIMED_AT, 0, true, 0, ALLY_GOAL_DOWN},
      {0, ALLY_SENSE_AIMED_AT | ALLY_SENSE_REACTED, 2, true, 0, ALLY_GOAL_AIMED_AT},
      {0, 0, 2, true, 0, ALLY_GOAL_ESCORT},
      {ALLY_FLAG_POINT_REACHED, 0, 2, true, 0, ALLY_GOAL_COMBAT},
      {0, ALLY_SENSE_PROP_ZONE, 1, true, 0, ALLY_GOAL_PROP_ZONE},
      {0, 0, 1, true, 0, ALLY_GOAL_LOOK_AROUND},
      {0, ALLY_SENSE_SUPPLY, 0, true, 0, ALLY_GOAL_SUPPLY},
      {0, ALLY_SENSE_SUPPLY, 0, true, 0x11C, ALLY_GOAL_COMBAT},  // the player inside the room-0x11C zone
      {0, 0, 0, true, 0, ALLY_GOAL_COMBAT},
      {0, 0, 0, false, 0, ALLY_GOAL_FOLLOW},
  };
  for (const auto& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    const Vec4 at = c.room ? Vec4{112000, 0, -46500, 1} : Vec4{0, 0, 0, 1};
    ModelSetPosRotY(PlPlayer(), &at, 0.0f);
    // The goal is reset for each row, so the previous row's choice cannot carry over.
    AllyGoalSet(&a->goal, ALLY_GOAL_NONE);
    a->goal.taskState = 2;
    a->allyFlags = c.allyFlags;
    a->senses.senseFlags = c.senseFlags;
    a->behaviourKind = c.behaviour;
    a->goal.goalFlags = 0;
    a->senses.target.Clear();
    if (c.target) a->senses.target.Set(enemy);
    AllyChooseGoal(a);
    EXPECT_EQ(a->goal.goalId, c.goal) << "flags " << int{c.allyFlags} << " senses " << int{c.senseFlags};
    EXPECT_EQ(a->goal.goalType, a->goal.goalId);
    // Only the rows whose sole sense is the supply trigger get here, including the one in room
    // 0x11C, where combat is chosen instead and the trigger is still used up.
    if (c.senseFlags == ALLY_SENSE_SUPPLY) {
      EXPECT_EQ(a->senses.senseFlags & ALLY_SENSE_SUPPLY, 0) << "the trigger is cleared either way";
    }
  }
  g_SystemWork->game.currentRoom = 0;
}

TEST_F(AllyTest, TheKnifePointedAtItTakesAFixedHalfAngleWhateverThePlayersYaw) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  PlayerBase* player = PlPlayer();
  g_SystemWork->game.weaponId = 16;
  const struct {
    float yaw, off;
    bool aimed;
  } cases[] = {{0.0f, 0.0f, true},  {0.0f, 0.6f, true},  {0.0f, 0.9f, false},
               {2.0f, 0.3f, true},  {2.0f, -0.7f, true}, {-2.5f, 1.2f, false}};
  // Offsets of 0.6 and -0.7 count as aimed at while 0.9 and 1.2 do not, on either side and at
  // different yaws, so the limit lies between 0.7 and 0.9 radians.
  for (const auto& c : cases) {
    const Vec4 origin{0, 0, 0, 1};
    ModelSetPosRotY(player, &origin, c.yaw);
    // Yaw 0 looks along +z, so sine gives x and cosine gives z: the ally stands 1500 away, turned
    // by off from the player's facing.
    const Vec4 there{std::sin(c.yaw + c.off) * 1500.0f, 0, std::cos(c.yaw + c.off) * 1500.0f, 1};
    ModelSetPosRotY(a, &there, 0.0f);
    player->routine[0] = 0, player->routine[1] = 6, player->routine[2] = 1;  // ready
    a->senses.senseFlags = 0;
    AllySensesUpdate(a);
    EXPECT_EQ((a->senses.senseFlags & ALLY_SENSE_AIMED_AT) != 0, c.aimed) << c.yaw << " " << c.off;
  }
  g_SystemWork->game.weaponId = 0;
}

TEST_F(AllyTest, ATalkThatPlaysNothingLeavesTheVoiceHandleAt0) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  AllyController& c = a->controller;
  EXPECT_EQ(c.talkVoice, ALLY_VOICE_NONE);
  c.talkVoice = 77;  // a voice still playing
  g_SystemWork->game.playerHp = 0;  // nothing is said while the player is down
  AllyTalkSay(&c, 113, 14, 60);
  EXPECT_EQ(c.talkVoice, 0u) << "a sound handle of 0 is none, as everywhere";
  EXPECT_EQ(c.talkActive, 0);
  g_SystemWork->game.playerHp = 1200;
}

TEST_F(AllyTest, TheSupplyTriggerEvery1800Frames) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  std::vector<int> set;
  for (int frame = 1; frame <= 3700; ++frame) {
    AllySensesUpdate(a);
    if (a->senses.senseFlags & ALLY_SENSE_SUPPLY) set.push_back(frame);
    // The test clears the trigger itself, so each recorded frame is one where it was newly raised
    // and not one where it was still standing.
    a->senses.senseFlags &= static_cast<uint8_t>(~ALLY_SENSE_SUPPLY);
  }
  EXPECT_EQ(set, (std::vector<int>{1800, 3600}));
}

TEST_F(AllyTest, ALossOfHitPointsIsRemarkedOn30FramesLaterOnce) {
  ArmedAlly* a = MakeAlly({0, 0, 1500, 1});
  ASSERT_NE(a, nullptr);
  g_SystemWork->game.playerHp = 1200;
  // One frame of goal choice, starting from the follow goal each time so that an earlier choice
  // does not change the path taken.
  const auto frame = [a] {
    AllyGoalSet(&a->goal, ALLY_GOAL_FOLLOW);
    AllyChooseGoal(a);
  };
  // One frame at 1200 lets the ally take in the full value first; the drop to 900 then counts as a
  // loss.
  frame();
  g_SystemWork->game.playerHp = 900;
  std::vector<int> remarks;
  for (int n = 0; n < 400; ++n) {
    frame();
    if (a->controller.talkActive) remarks.push_back(n);
    // Cleared by hand so that a remark is recorded only in the frame it starts.
    a->controller.talkActive = 0;
    // Changed after frame 200 has run, so the loss is first seen in frame 201 and remarked on 30
    // frames later, in 231.
    if (n == 200) g_SystemWork->game.playerHp = 850;  // a second loss, after the first was taken in
  }
  ASSERT_FALSE(remarks.empty());
  EXPECT_EQ(remarks.front(), 30);
  EXPECT_EQ(std::count(remarks.begin(), remarks.end(), 30), 1);
  EXPECT_EQ(remarks, (std::vector<int>{30, 231})) << "one remark for each loss";
}

TEST_F(AllyTest, TenShotsThenAReload) {
  ArmedAlly* a = MakeAlly({0, 0, 1500, 1});
  ASSERT_NE(a, nullptr);
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  enemy->hp = 100;
  enemy->position = Vec4{0, 0, 7000, 1};
  enemy->Update();
  std::string events;  // S a shot, R the reload, one per attack
  for (int frame = 0; frame < 4000 && events.size() < 12; ++frame) {
    a->senses.target.Set(enemy);
    const size_t shots = shots_.shots.size();
    // The step is read before Move, so the test below catches the one frame in which the attack
    // passes from step 2 to 3. If the shot count rose in that frame it was a shot, otherwise the
    // reload.
    const uint8_t step = a->routine[0] == ALLY_ACT_ATTACK ? a->routine[1] : 0;
    a->Move();
    enemy->hp = 100;
    if (a->routine[0] == ALLY_ACT_ATTACK && step == 2 && a->routine[1] == 3)
      events += shots_.shots.size() > shots ? 'S' : 'R';
  }
  EXPECT_EQ(events.substr(0, 11), "SSSSSSSSSSR");
}

// A hit reaction is a one-shot motion the table leaves unmarked: it blends in over 10 frames.
TEST_F(AllyTest, AHitReactionBlendsInOverTenFrames) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  Hit(a, 2);
  // The planted hit is taken in by Move, so the reaction may need a few frames to start; five is
  // the limit.
  for (int i = 0; i < 5 && a->routine[0] != ALLY_ACT_HIT; ++i) a->Move();
  ASSERT_EQ(a->routine[0], ALLY_ACT_HIT);
  EXPECT_EQ(a->motion.blendTotal, 10);
}

// The ally's "first part" is its root joint: the aim pitch runs from its root to the target's.
TEST_F(AllyTest, TheAimPitchRunsFromTheRootJoint) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_NE(enemy, nullptr);
  enemy->position = Vec4{0, 0, 7000, 1};
  enemy->Update();
  a->controller.targetUnit.Set(enemy);
  ASSERT_TRUE(AllyAimAt(a));
  const ModelPart* root = ModelGetJoint(a, 0);
  const ModelPart* second = ModelGetJoint(a, 1);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(second, nullptr);
  const Vec4 to = AllyPart(enemy, 0);
  // The weight is the pitch as a share of a quarter turn: a pitch of 45 degrees gives 0.5.
  const auto weightFrom = [&](const Vec4& from) {
    Vec4 d;
    VecSub(&to, &from, &d);
    return MathPitch(&d) / kMathHalfPi;
  };
  // If both joints gave the same weight, the final check would pass whichever one the aim started
  // from.
  ASSERT_GT(std::fabs(weightFrom(root->jointWorld) - weightFrom(second->jointWorld)), 1e-3f)
      << "the two joints tell the readings apart";
  EXPECT_NEAR(a->controller.aimWeight, weightFrom(root->jointWorld), 1e-5f);
}

// Each attack step has a frame of its own: the step that takes aim leaves the turn to the next frame,
// even with the target straight ahead.
TEST_F(AllyTest, TheAttacksAimStepEndsItsFrame) {
  ArmedAlly* a = MakeAlly({0, 0, 1500, 1});
  ASSERT_NE(a, nullptr);
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  enemy->hp = 100;
  enemy->position = Vec4{0, 0, 7000, 1};
  enemy->Update();
  int seen = 0;
  for (int frame = 0; frame < 1000 && seen < 3; ++frame) {
    a->senses.target.Set(enemy);
    // Read before Move, so it tells which step this frame is about to run.
    const bool aimStep = a->routine[0] == ALLY_ACT_ATTACK && a->routine[1] == 0;
    a->Move();
    enemy->hp = 100;
    // Frames in which another action replaced the attack are left out, and three aim steps must be
    // seen for the test to count.
    if (aimStep && a->routine[0] == ALLY_ACT_ATTACK) {
      EXPECT_EQ(a->routine[1], 1) << "frame " << frame;
      ++seen;
    }
  }
  EXPECT_EQ(seen, 3);
}

TEST_F(AllyTest, APlayer6000AwayIsRunToAndReachedWithin1500) {
  ArmedAlly* a = MakeAlly({0, 0, 6000, 1});
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->behaviourKind, 0);
  bool ran = false;
  int frames = 0;
  const ModelObject* player = g_PlayerUnit;
  // MathDistSqXZ gives the squared distance on the floor plane, hence the root before comparing
  // with 1500.
  for (; frames < 900 && std::sqrt(MathDistSqXZ(&a->position, &player->position)) > 1500.0f; ++frames) {
    a->Move();
    ran = ran || a->routine[0] == ALLY_ACT_RUN;
  }
  EXPECT_TRUE(ran) << "beyond 5000 it runs";
  EXPECT_LT(frames, 900);
  // Another 120 frames show that it settles near the player and does not run on or drift off
  // again.
  for (int i = 0; i < 120; ++i) a->Move();
  const float d = std::sqrt(MathDistSqXZ(&a->position, &player->position));
  EXPECT_LE(d, 1500.0f) << "it stays with him";
  EXPECT_NE(a->routine[0], ALLY_ACT_RUN);
}

TEST_F(AllyTest, AHitDuringTheLookAroundGivesTheHitGoalAndALaterLookAroundEndsAtOnce) {
  ArmedAlly* a = MakeAlly();
  ASSERT_NE(a, nullptr);
  a->behaviourKind = 1;
  AllyGoalSet(&a->goal, ALLY_GOAL_NONE);
  AllyChooseGoal(a);
  ASSERT_EQ(a->goal.goalId, ALLY_GOAL_LOOK_AROUND);
  // Twenty frames are too few to finish the look-around, so the hit lands in the middle of it.
  for (int i = 0; i < 20; ++i) AllyRunTask(a);
  EXPECT_EQ(a->goal.goalFlags & ALLY_GOAL_TWIST_DONE, 0) << "still looking around";
  Hit(a, 2);
  AllyHitCheck(a);
  AllyChooseGoal(a);
  EXPECT_EQ(a->goal.goalId, ALLY_GOAL_HIT);
  // The reaction over, the look-around is chosen again and ends in its first frame.
  AllyGoalSet(&a->goal, ALLY_GOAL_NONE);
  // The hit goal does not come back here, so the earlier choice has already used up the due hit.
  AllyChooseGoal(a);
  ASSERT_EQ(a->goal.goalId, ALLY_GOAL_LOOK_AROUND);
  AllyRunTask(a);
  EXPECT_EQ(a->goal.goalFlags & ALLY_GOAL_TWIST_DONE, ALLY_GOAL_TWIST_DONE);
  // With the twist done and no target set, the choice falls through to following the player.
  AllyChooseGoal(a);
  EXPECT_EQ(a->goal.goalId, ALLY_GOAL_FOLLOW);
}

}  // namespace
}  // namespace player_ally_ally_test
}  // namespace pltest
