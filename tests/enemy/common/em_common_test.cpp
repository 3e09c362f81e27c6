// The common enemy's set-up and per-frame update: the scale, the tables it installs, the drop-done
// rules, the release, the timers, the shadow fade, the fuse, the joined units' hit shape, the script
// slots and the reset to the placement state, and the routine bytes outside their tables.
#include "prog/enemy/common/em_common.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/common/em_common_start.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/world/actor/actor_handle.h"

namespace enemy_common_em_common_test {

namespace {

using enemy_test::EnemyTest;
using enemy_test::RandScript;

// Most tests here follow one pattern: make an enemy, poke its fields or the global game state, run
// Move once per frame and read the result. NewCommon leaves the set-up to the first Move, so a
// test can still choose the fields that the set-up reads. SetUpCommon returns a unit whose set-up
// is already done, so its next Move is an ordinary frame.
class EmCommonTest : public EnemyTest {};

// The scale draw MathRandSF is three draws; (0, 0, 64) is r = 0, (0, 0, 0) r = -1.
TEST_F(EmCommonTest, TheScaleFollowsTheSetNumberAndTheVariant) {
  struct Case {
    uint8_t id, variant, setNumber;
    uint32_t r3;
    float scale;
  };
  // The two rows of variant 0 with set number 3 isolate the random part: r = 0 gives 1.03 and r =
  // -1 gives 1.02, so a full draw shifts the scale by 0.01. The rows from 0x13 on keep set number
  // 3 and r = 0, so their differences come from the id and variant alone.
  const Case cases[] = {
      {0x10, 0, 0, 64, 1.01f},  {0x10, 0, 0x10, 0, 1.00f}, {0x10, 0, 4, 64, 1.01f}, {0x10, 0, 9, 64, 1.01f},
      {0x10, 0, 11, 64, 1.01f}, {0x10, 0, 7, 0, 1.1f},     {0x10, 0, 3, 64, 1.03f}, {0x10, 0, 3, 0, 1.02f},
      {0x13, 6, 3, 64, 1.05f},  {0x1b, 10, 3, 64, 1.25f},  {0x1c, 13, 3, 64, 1.25f}, {0x1d, 2, 3, 64, 1.25f},
      {0x20, 22, 3, 64, 1.3f},  {0x1f, 24, 3, 64, 1.2f},   {0x15, 11, 3, 64, 1.0f}, {0x17, 12, 3, 64, 1.0f},
  };
  for (const Case& c : cases) {
    EmCommon* u = NewCommon(c.id, c.variant);
    ASSERT_NE(u, nullptr);
    u->setNumber = c.setNumber;
    // Set right before Move, because the scale takes the first three draws of the set-up; a draw
    // in between would shift the script and change the scale.
    RandScript::Set({0, 0, c.r3});
    u->Move();
    EXPECT_NEAR(u->scale.x, c.scale, 1e-5f) << int(c.id) << " " << int(c.variant) << " " << int(c.setNumber);
    EXPECT_EQ(u->scaleTarget.y, u->scale.y);
    g_EnemyPool.Release(u);
  }
}

TEST_F(EmCommonTest, TheSetUpInstallsTheMirrorTableTheShapesAndTheGroups) {
  struct Pair {
    uint32_t joint, mirror;
  };
  // Each left and right pair is asked in both directions, since mirroring twice must give the
  // joint back. Joints on the middle line map to themselves, and so does an index as large as 200.
  for (const Pair& p : {Pair{5, 11}, {10, 16}, {11, 5}, {16, 10}, {18, 22}, {21, 25}, {22, 18}, {25, 21}, {4, 4},
                        {17, 17}, {26, 26}, {79, 79}, {200, 200}})
    EXPECT_EQ(EmMirrorJoint(p.joint), p.mirror) << p.joint;
  EmCommon* u = SetUpCommon(0x10, 0);
  ASSERT_NE(u, nullptr);
  // The unit points at the one shared table and holds no copy, so the addresses are compared.
  EXPECT_EQ(u->mirrorTable, EmMirrorJointTable.data());
  EXPECT_EQ(u->unitClass, EM_UNIT_CLASS_COMMON);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(u->effectGroups[i], 44 + i);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->homeStartKind, 0);
  // Eleven shapes: the first on the head, ten more; the last off.
  int n = 0;
  // The count follows the next links and not the array, so a shape that was filled in but never
  // linked would make it fall short.
  for (const HitShape* s = &u->hitShape; s; s = s->next) ++n;
  EXPECT_EQ(n, 11);
  EXPECT_EQ(u->hitShape.joint, 5);
  EXPECT_EQ(u->hitShape.radius, 160.0f);
  EXPECT_EQ(u->extraShapes[1].radius, 150.0f);
  EXPECT_EQ(u->extraShapes[3].offset[0], -350.0f);
  EXPECT_EQ(u->extraShapes[3].length, 350.0f);
  // Index 9 is the eleventh and last shape. It rests on the head's joint, switched off, until a
  // joined unit gives it something to cover.
  EXPECT_EQ(u->extraShapes[9].joint, 5);
  EXPECT_FALSE(u->extraShapes[9].kind & HIT_SHAPE_ACTIVE);
  // Variants 10 and 13: their own head, arms and hit shape 10 (on their extra joint, left on).
  EmCommon* heavy = SetUpCommon(0x1b, 10);
  ASSERT_NE(heavy, nullptr);
  EXPECT_EQ(heavy->hitShape.joint, 3);
  EXPECT_EQ(heavy->hitShape.offset[1], 300.0f);
  EXPECT_EQ(heavy->hitShape.kind, 5);
  EXPECT_EQ(heavy->extraShapes[3].offset[0], -300.0f);
  EXPECT_EQ(heavy->extraShapes[4].offset[0], 50.0f);
  EXPECT_EQ(heavy->extraShapes[4].length, 250.0f);
  EXPECT_EQ(heavy->extraShapes[9].joint, 37);
  EXPECT_TRUE(heavy->extraShapes[9].kind & HIT_SHAPE_ACTIVE);
  // The stout variants have thicker legs.
  EmCommon* stout = SetUpCommon(0x11, 7);
  ASSERT_NE(stout, nullptr);
  // The same shape has radius 150 on the plain variant above.
  EXPECT_EQ(stout->extraShapes[1].radius, 180.0f);
  EXPECT_EQ(stout->extraShapes[5].radius, 200.0f);
}

TEST_F(EmCommonTest, TheDropDoneRules) {
  struct Case {
    uint16_t room;
    uint8_t id, variant, setNumber, startKind;
    uint32_t placeFlags;
    bool dropDone;
  };
  // The true rows differ from a false one in what triggers the rule: set number 0 against 1 in
  // room 0x100, start kinds 2, 25 and 52 against 0 and 5, variant 6 against 0. Place flag 0x40
  // counts in room 0x208 but not in 0x209.
  const Case cases[] = {
      {0x105, 0x10, 0, 1, 0, 0, false},    {0x100, 0x10, 0, 0, 0, 0, true},    {0x100, 0x10, 0, 1, 0, 0, false},
      {0x105, 0x10, 0, 1, 2, 0, true},     {0x105, 0x10, 0, 1, 25, 0, true},   {0x105, 0x10, 0, 1, 52, 0, true},
      {0x105, 0x10, 0, 1, 5, 0, false},    {0x105, 0x13, 6, 1, 0, 0, true},    {0x208, 0x10, 0, 1, 0, 0x40, true},
      {0x208, 0x10, 0, 1, 0, 0, false},    {0x209, 0x10, 0, 1, 0, 0x40, false},
  };
  for (const Case& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    EmCommon* u = NewCommon(c.id, c.variant);
    ASSERT_NE(u, nullptr);
    // These fields must be in place before the first Move, which decides the flag during the
    // set-up; SetUpCommon would be too late for them.
    u->setNumber = c.setNumber;
    u->startKind = c.startKind;
    u->placeFlags = c.placeFlags;
    u->Move();
    // std::hex stays in force for the rest of the message, so the start kind is printed in hex as
    // well: 25 shows as 19.
    EXPECT_EQ((u->flags & EM_FLAG_DROP_DONE) != 0, c.dropDone) << std::hex << c.room << " " << int(c.startKind);
    g_EnemyPool.Release(u);
  }
}

TEST_F(EmCommonTest, AUnitWithoutASetupOrABodyIsReleasedInItsFirstFrame) {
  EmCommon* u = NewCommon(0x10);
  // Cleared after the unit is made but before its first Move, so it is that Move which finds no
  // set-up and gives the slot back.
  EmCommonSetupHook = nullptr;
  u->Move();
  EXPECT_FALSE(UnitIsLive(u));
  EXPECT_TRUE(UnitSlotIsFree(u));
  // A package without a body block.
  const auto pack = enemy_test::CommonPack().Slot(4, {}).Build();
  // The package is passed by address, so it has to outlive the Move below.
  EmCommon* bodiless = NewCommon(0x10, 0, &pack);
  bodiless->Move();
  EXPECT_TRUE(UnitSlotIsFree(bodiless));
}

TEST_F(EmCommonTest, AReleaseAskedForByTheRoutineHappensBeforeTheSharedSteps) {
  EmCommon* u = SetUpCommon(0x10);
  EnemyBase* held = enemy_test::Plain(0x52);
  u->heldObject.Set(held);
  u->heldKind = 9;
  u->fuseTimer = 1;  // step 24 would blast
  u->routine[0] = EM_ROUTINE_REMOVE;
  u->Move();
  EXPECT_TRUE(UnitSlotIsFree(u));
  // A fuse of 1 would have run out in this very Move. No shot shows that the frame ended at the
  // release and never reached the fuse.
  EXPECT_TRUE(services.shots.empty());
}

TEST_F(EmCommonTest, ThePursuitTimerRunsFasterAtHighRankAndStopsAtZero) {
  EmCommon* u = SetUpCommon(0x10);
  struct Case {
    uint8_t rank;
    int32_t from, to;
  };
  // The step is 1 up to rank 6, 2 from rank 7 to 9 and 3 at rank 10, with both borders tested. A
  // step larger than the rest is held at zero: 2 at rank 10 would become -1 and must give 0.
  for (const Case& c : {Case{0, 100, 99}, {6, 100, 99}, {7, 100, 98}, {9, 100, 98}, {10, 100, 97}, {10, 2, 0},
                        {8, 1, 0}, {5, 0, 0}}) {
    g_SystemWork->game.rank = c.rank;
    u->pursuitTimer = c.from;
    u->Move();
    EXPECT_EQ(u->pursuitTimer, c.to) << int(c.rank) << " " << c.from;
  }
}

TEST_F(EmCommonTest, BlockedFramesDropFromAtMostSixtyOnceFree) {
  EmCommon* u = SetUpCommon(0x10);
  // 100 is first cut to 60 and then counted down, giving 59; the next frame is already under the
  // cap and only loses 1.
  u->blockedFrames = 100;
  u->Move();
  EXPECT_EQ(u->blockedFrames, 59u);
  u->Move();
  EXPECT_EQ(u->blockedFrames, 58u);
}

TEST_F(EmCommonTest, TheShadowFadesOutInThirtyTwoFramesAndBackIn) {
  EmCommon* u = SetUpCommon(0x10);
  u->shadowFade = 0;
  u->floor = nullptr;  // no floor under it: hidden
  // The fade grows by 8 a frame, so 31 frames give 248. The 32nd would reach 256 and must stop at
  // 255.
  for (int frame = 1; frame <= 31; ++frame) u->Move();
  EXPECT_EQ(u->shadowFade, 248);
  u->Move();
  EXPECT_EQ(u->shadowFade, 255);
  // The caster has the final value in the same Move that reached it, not one frame later.
  EXPECT_EQ(u->shadowCaster.darkness, 255);
  // Over a level floor it comes back, to 0 from at most 8.
  alignas(4) static const float kUp[3] = {0.0f, 1.0f, 0.0f};
  // The floor is read as raw bytes that start with its normal, here straight up. The array is
  // static and aligned for floats so that the pointer stays usable through the Moves below.
  u->floor = reinterpret_cast<const uint8_t*>(kUp);
  // Fading back also goes by 8: 20, 12, 4, and then 0, because 4 - 8 is held at zero.
  u->shadowFade = 20;
  u->Move();
  EXPECT_EQ(u->shadowFade, 12);
  u->Move();
  EXPECT_EQ(u->shadowFade, 4);
  u->Move();
  EXPECT_EQ(u->shadowFade, 0);
  // A camera below the enemy hides it too.
  g_SystemWork->camera.eye.y = -10.0f;
  u->Move();
  // The floor is still level here, so the camera alone turns the fade round, from 0 up to 8.
  EXPECT_EQ(u->shadowFade, 8);
}

TEST_F(EmCommonTest, AFuseOfAThousandBeepsWithoutCountingAndAnEmptyFuseBlows) {
  EmCommon* u = SetUpCommon(0x10);
  u->position = u->prevPosition = Vec4{300, 0, 400, 1};
  auto* held = static_cast<EnemyBase*>(g_EnemyPool.Create(0x52));  // the held object's own class
  u->heldObject.Set(held);
  u->heldKind = 9;
  u->fuseTimer = 1000;
  for (int i = 0; i < 12; ++i) u->Move();
  EXPECT_EQ(u->fuseTimer, 1000);
  // One beep is counted for each frame although the fuse itself stands still at 1000.
  EXPECT_EQ(u->fuseBeeps, 12);
  EXPECT_TRUE(services.shots.empty());
  // Below 1000 the fuse does count: 3, 2, 1, and the blast comes in the third Move, when it
  // reaches 0.
  u->fuseTimer = 3;
  for (int i = 0; i < 3; ++i) u->Move();
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], 5);
  EXPECT_EQ(u->heldKind, 0);
  EXPECT_FALSE(u->heldObject.Held());
  held->Move();  // the removed object goes in its vanishing state
  EXPECT_FALSE(UnitIsLive(held));
  ASSERT_EQ(services.shots.size(), 1u);
  const enemy_test::ShotRecord& s = services.shots[0];
  // The blast belongs to nobody and carries the not-counted flag, so it is not credited as a shot
  // of the player or the enemy.
  EXPECT_EQ(s.owner, nullptr);
  EXPECT_EQ(s.kind, 19);
  EXPECT_EQ(s.flags, WEP_SHOT_NOT_COUNTED);
  EXPECT_EQ(s.radius, 6000.0f);
  // One coordinate is taken from each end of the shot; both match the unit's own place at 300,
  // 400.
  EXPECT_EQ(s.from.x, 300.0f);
  EXPECT_EQ(s.to.z, 400.0f);
}

TEST_F(EmCommonTest, TheJoinedUnitsHitShapeFollowsOnlyALiveLinkOfItsOwnSerial) {
  EmCommon* u = SetUpCommon(0x10);
  EmCommon* link = SetUpCommon(0x10);
  ModelGetJoint(link, 2)->jointWorld = Vec4{50, 1000, 20, 1};
  ModelGetJoint(u, 4)->jointWorld = Vec4{0, 900, 0, 1};
  u->bodyLink2.Set(link);
  u->Move();
  const HitShape& s = u->extraShapes[9];
  EXPECT_TRUE(s.kind & HIT_SHAPE_ACTIVE);
  // A released link, and another unit built in its slot, are not followed.
  g_EnemyPool.ReleaseNow(link);
  EmCommon* other = SetUpCommon(0x10);
  // The case rests on this: the address is the same and only the serial differs, so a check of the
  // bare pointer would wrongly follow the new unit.
  ASSERT_EQ(static_cast<void*>(other), static_cast<void*>(link));
  u->Move();
  EXPECT_FALSE(u->extraShapes[9].kind & HIT_SHAPE_ACTIVE);
}

TEST_F(EmCommonTest, PerFrameAiBitsClearAndTheKeptOnesStay) {
  EmCommon* u = SetUpCommon(0x10);
  // Bits of both sorts are set together, so that one Move has to tell them apart.
  u->aiFlags = EM_AI_REVIVING | EM_AI_HEAD_DESTROYED | EM_AI_WAIT_CUE | EM_AI_HUNTING | EM_AI_POSTURE_8 | EM_AI_LYING;
  u->Move();
  // 0x400 (set by the revival's move start) is a per-frame bit; the head and the cue are kept.
  EXPECT_EQ(u->aiFlags & (EM_AI_REVIVING | EM_AI_POSTURE_8 | EM_AI_LYING), 0u);
  EXPECT_EQ(u->aiFlags & (EM_AI_HEAD_DESTROYED | EM_AI_WAIT_CUE | EM_AI_HUNTING),
            EM_AI_HEAD_DESTROYED | EM_AI_WAIT_CUE | EM_AI_HUNTING);
  // A destroyed head switches the head shape off while no body link holds it.
  EXPECT_FALSE(u->hitShape.kind & HIT_SHAPE_ACTIVE);
}

TEST_F(EmCommonTest, TheCarriedPropKeepsRunningWhilePausedWhenTheRoomAsks) {
  EmCommon* u = SetUpCommon(0x10);
  EnemyBase* prop = enemy_test::Plain(0x52);
  u->carriedProp.object.Set(prop);
  g_SystemWork->game.status2 |= 0x4000000u;
  u->Move();
  EXPECT_TRUE(prop->flags & UNIT_PAUSE_RUNNER);
  // The flag has to go away again once the room stops asking, so Move must update it both ways and
  // not just set it.
  g_SystemWork->game.status2 &= ~0x4000000u;
  u->Move();
  EXPECT_FALSE(prop->flags & UNIT_PAUSE_RUNNER);
}

TEST_F(EmCommonTest, LeavingTheWorkStateEndsTheParticlesOfItsEffectGroupToo) {
  // The effect system is global, so it is reset before use and again at the end, to keep particles
  // from leaking between tests.
  EffSoftReset();
  ASSERT_EQ(EffSystemInit(), 1);
  ASSERT_EQ(EffPoolCreate(8), 1);
  EmCommon* u = SetUpCommon(0x10, 0, 5);  // start kind 5 keeps it in the work state (7)
  // Both particles carry the same unit as their tag, so only the group can decide which of them
  // ends.
  const auto particle = [&](uint8_t group) {
    EffParticle* p = nullptr;
    EffParticleCreate(&p, 0);
    p->group = group;
    p->tag = u;
    return p;
  };
  // With the groups installed by the set-up, 44 to 48, these are group 46 for the work state and
  // group 44 for the bystander.
  EffParticle* work = particle(u->effectGroups[2]);
  EffParticle* other = particle(u->effectGroups[0]);
  // The sub-state is written straight into the bytes with no call to announce it, so the Move
  // below has to find out by itself that the work state was left.
  u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = 16, u->routine[2] = u->routine[3] = 0;
  u->Move();
  EXPECT_FALSE(work->state & PTS_LIVE);
  EXPECT_TRUE(other->state & PTS_LIVE);
  EffSoftReset();
}

TEST_F(EmCommonTest, TheScriptSlotsThroughActorHandles) {
  EmCommon* u = SetUpCommon(0x10);
  ActorHandle h{};
  ActorBindDirect(&h, u);
  EXPECT_EQ(ActorTestOp(&h), 0);  // 11: not hunting
  ActorCallOp12(&h);              // 12
  EXPECT_EQ(ActorTestOp(&h), 1);
  EXPECT_EQ(u->huntedOnce, 1);
  ActorCallOp13(&h);  // 13
  EXPECT_EQ(ActorTestOp(&h), 0);
  EXPECT_EQ(ActorCallOp14(&h), 0);  // 14: no body link
  const Vec4 to{1000, 0, 2000, 1};
  ActorCallOp16(&h, &to, 7);  // 16
  EXPECT_EQ(ActorGetAction(&h), 7u);  // 15
  EXPECT_EQ(u->orderPoint.x, 1000.0f);
  EXPECT_TRUE(u->aiFlags & EM_AI_TRAVELLING);
  EnemyBase* target = enemy_test::Plain(0x51, Vec4{-500, 0, 0, 1});
  // With no point given, the order takes its place from the target unit, and its kind 3 replaces
  // the 7 of the order before.
  ActorCallOp17(&h, target, 1, nullptr);  // 17: the unit's position, kind 3
  EXPECT_EQ(ActorGetAction(&h), 3u);
  EXPECT_EQ(u->orderPoint.x, -500.0f);
  EXPECT_EQ(u->orderUnit.Get(), target);
  EXPECT_EQ(ActorCallOp18(&h), 0);  // 18
  u->heldKind = 8;
  u->perFrameFlag = 1;
  EXPECT_EQ(ActorCallOp29(&h), 1);  // 29
  // The variant 6 shop keeper never hunts.
  EmCommon* shop = SetUpCommon(0x13, 6);
  ActorHandle s{};
  ActorBindDirect(&s, shop);
  // Woken first, so that being asleep cannot be what keeps the hunting bit off.
  EmFlagSet(shop, EM_STATE_AWAKE);
  ActorCallOp12(&s);
  EXPECT_EQ(shop->aiFlags & EM_AI_HUNTING, 0u);
  // 19: back to the placement state (below); 31: vanished.
  u->Vanish();
  // The same slot answered 0 above, while the unit was still active.
  EXPECT_EQ(ActorCallOp18(&h), 1);
  EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE);
}

TEST_F(EmCommonTest, ResetToHomeRestoresThePlacementStateFromAnyState) {
  const Vec4 home{1000, 50, -2000, 1};
  EmCommon* u = SetUpCommon(0x10, 0, 12, 0, home);
  u->rotation.y = 0.5f;
  // Taken right after the set-up, as the reference that the reset must bring back.
  const uint8_t start[4] = {u->routine[0], u->routine[1], u->routine[2], u->routine[3]};
  ASSERT_EQ(start[1], 10);  // start kind 12
  struct State {
    uint8_t routine[4];
  };
  // One state from each of the main routines 1 to 4, so that the reset is shown not to depend on
  // where it is called from.
  for (const State& s : {State{{1, 40, 3, 1}}, State{{2, 9, 1, 0}}, State{{3, 4, 2, 0}}, State{{4, 0, 0, 0}}}) {
    std::memcpy(u->routine, s.routine, 4);
    u->position = Vec4{0, 0, 0, 1};
    u->rotation = Vec4{0.3f, 2.0f, 0.1f, 0};
    u->hp = 3;
    u->startKind = 40;
    // Everything the reset must restore is spoiled first. All the AI bits are on, the drop flag is
    // set where it must end clear, and the drawn flag is cleared where it must end set.
    u->aiFlags = 0xFFFFFFFF;
    u->flags |= EM_FLAG_DROP_DONE;
    u->flags &= ~EM_FLAG_DRAWN;
    ActorHandle h{};
    ActorBindDirect(&h, u);
    ActorCallOp19(&h);
    EXPECT_EQ(u->position.x, home.x);
    // The previous position has to come home too, or the distance between the two would look like
    // a step made in one frame.
    EXPECT_EQ(u->prevPosition.z, home.z);
    EXPECT_EQ(u->rotation.x, 0.0f);
    EXPECT_EQ(u->rotation.y, u->homeYaw);
    EXPECT_EQ(u->hp, u->hpMax);
    // The start kind comes back from the placement, 12, and not from the 40 written above.
    EXPECT_EQ(u->startKind, 12);
    EXPECT_EQ(u->routine[0], start[0]);
    EXPECT_EQ(u->routine[1], start[1]);
    EXPECT_EQ(u->aiFlags & EM_AI_INACTIVE, 0u);
    EXPECT_FALSE(u->flags & EM_FLAG_DROP_DONE);
    EXPECT_TRUE(u->flags & EM_FLAG_DRAWN);
    EXPECT_TRUE(u->hitShape.kind & HIT_SHAPE_ACTIVE);
  }
}

TEST_F(EmCommonTest, RoutineBytesOutsideTheirTablesRunNothingAndAreNamedOnce) {
  struct Case {
    uint8_t main, sub;
    const char* words;
  };
  // Each row names a byte that its table does not hold, together with the words the message must
  // contain: three bad sub-states and one bad main routine.
  for (const Case& c : {Case{1, 111, "move sub-state"}, Case{2, 22, "damage sub-state"}, Case{3, 6, "death sub-state"},
                        Case{7, 0, "main routine"}}) {
    EmCommon* u = SetUpCommon(0x10);
    u->routine[0] = c.main, u->routine[1] = c.sub;
    // The capture starts after the set-up, so only what the two Moves print is examined.
    testing::internal::CaptureStderr();
    u->Move();
    // The second Move meets the same bad byte and must stay silent.
    u->Move();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    EXPECT_NE(err.find("character 0x10"), std::string::npos) << err;
    // The first and the last line break are the same one, so exactly one line was printed over
    // both frames.
    EXPECT_EQ(err.find('\n'), err.rfind('\n')) << "one line: " << err;
    // The bad bytes are left as they stand and the unit lives on; nothing resets it to a valid
    // state.
    EXPECT_EQ(u->routine[0], c.main);
    EXPECT_EQ(u->routine[1], c.sub);
    EXPECT_TRUE(UnitIsLive(u));
  }
}

}  // namespace

}  // namespace enemy_common_em_common_test
