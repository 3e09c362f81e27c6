// The carried prop: its flight (gravity, the bounce, a wall), the default record shared by props with
// their own radii, the holder's scale, the burst and the thrower; its sequences: the mash, the falling
// trap's reach window, the chase without its points and the markers a passing prop leaves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "enemy/ports_bind.h"
#include "objem/objem_fixtures.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/carried/em_carried_sequence.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/input/pad.h"
#include "prog/player/base/player_base.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/prompt/action_prompt.h"

namespace objem_carried_test {

namespace {

using objemtest::Bytes;
using objemtest::ObjemTest;

// Runs carried props through flight, attachment and their scripted sequences frame by frame, with
// the room, the player body and the EMI points built in memory. The fixture binds its ports object
// for the length of a test, so routines handed to the player are recorded in order and not run;
// the chase test calls the player's routine itself. Tests steer a prop by writing its trigger bit,
// its velocity or the player's hit timer between calls of Step. Points and ports are reached
// through globals, so TearDown takes both away again.
struct Handing : EmPortsBind {
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { routines.push_back(routine), linked.push_back(unit); }
  std::vector<EmRoutine> routines;
  std::vector<EnemyBase*> linked;
};

struct Point {
  float x, y, z;
  uint8_t kind, parameter, state;
};
// Lays out a block with the point count in the first four bytes, then one fixed-size record for
// each point. In a record the position fills bytes 0 to 15 with w = 1, and kind, parameter and
// state sit at bytes 20, 21 and 22; bytes not written stay 0.
Bytes EmiBlock(const std::vector<Point>& points) {
  Bytes b(EMI_HEADER_SIZE + EMI_POINT_SIZE * points.size(), 0);
  const uint32_t n = static_cast<uint32_t>(points.size());
  std::memcpy(b.data(), &n, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const float xyz[4] = {points[i].x, points[i].y, points[i].z, 1.0f};
    std::memcpy(p, xyz, 16);
    p[20] = points[i].kind, p[21] = points[i].parameter, p[22] = points[i].state;
  }
  return b;
}

class CarriedTest : public ObjemTest {
 protected:
  void SetUp() override {
    ObjemTest::SetUp();
    EmPortsBindAll(&ports_);
    g_SystemWork->game.playerHp = 1000;
  }
  void TearDown() override {
    Points({});
    EmPortsBindAll(nullptr);
    ObjemTest::TearDown();
  }
  EmCarriedProp* Prop(int kind = 0, Vec4 at = {0, 3000, 0, 1}) {
    const PlacementData d = Data(2);
    const Vec4 still{};
    return static_cast<EmCarriedProp*>(
        EmCarriedPropCreate(EmBlock{d.model, d.modelLength}, EmBlock{d.texture, d.textureLength}, &at, &still, kind, 0));
  }
  EnemyBase* Body(Vec4 at) {
    EnemyBase* p = Player(at);
    HitShapeInit(p, 0, 0, 0, 300, 1500, 0, HIT_SHAPE_ACTIVE);
    p->Update();
    return p;
  }
  // The room's EMI points (none: no block).
  void Points(const std::vector<Point>& points) {
    emi_ = EmiBlock(points);
    void* kept = points.empty() ? EmiBlockTake(nullptr, 0) : EmiBlockTake(emi_.data(), uint32_t(emi_.size()));
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = kept;
  }
  const MotionData* Motion(int frames) {
    kept_.push_back(worldtest::Motion(frames, {}));
    motions_.emplace_back();
    MotionDataBind(&motions_.back(), kept_.back().data(), uint32_t(kept_.back().size()), "motion");
    return &motions_.back();
  }
  Handing ports_;
  Bytes emi_;
  // A deque, because adding at its end leaves earlier elements where they are, so pointers Motion
  // has already returned stay valid.
  std::deque<MotionData> motions_;
};

TEST_F(CarriedTest, AThrownPropFallsBouncesAtNinetyNineHundredthsAndGoesAtAWall) {
  Room({{-8000, 8000, 3000, -1000, 8000, 0}});
  EmCarriedProp* p = Prop();
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->radius, 600.0f);
  EmCarriedPropSetBounceSound(p, 8, 10, 0x2B);
  EmCarriedPropSetLandingEffect(p, 1, 7);
  const Vec4 down{0, 0, 0, 0};
  EmCarriedPropThrow(p, &down, nullptr);
  ASSERT_EQ(p->routine[1], CARRIED_THROWN);
  float vy = 0.0f, before = 0.0f;
  bool bounced = false;
  // The drop from 3000 to a centre height of 600 is 2400; gaining 20 of speed a frame it takes
  // about 15 frames (10 * 15 * 16 = 2400), so 40 is only a limit.
  for (int i = 0; i < 40 && !bounced; ++i) {
    // The speed before the step is kept because the bounce replaces it: with before = -280,
    // gravity makes 300 at contact and the bounce should be 0.99 * 300 = 297.
    before = p->velocity.y;
    Step(p);
    if (p->velocity.y > 0.0f) {
      bounced = true;
      vy = p->velocity.y;
    } else {
      EXPECT_FLOAT_EQ(p->velocity.y, before - 20.0f) << "gravity 20";
    }
  }
  ASSERT_TRUE(bounced);
  EXPECT_NEAR(vy, 0.99f * (20.0f - before), 0.5f) << "the speed at contact times 0.99";
  EXPECT_NEAR(p->position.y, 600.0f, 1.0f) << "its radius above the floor";
  EXPECT_EQ(Sounds(8, 10), 1);
  EXPECT_EQ(Effects(1, 7), 1);

  // Thrown at the wall it goes at once.
  EmCarriedProp* q = Prop(0, Vec4{0, 2000, 0, 1});
  // From z 0 at 300 a frame, the prop's radius of 600 meets the wall at z 3000 after about (3000 -
  // 600) / 300 = 8 frames, while it is still well above the floor.
  const Vec4 ahead{0, 10, 300, 0};
  EmCarriedPropThrow(q, &ahead, nullptr);
  for (int i = 0; i < 20 && q->routine[1] == CARRIED_THROWN; ++i) Step(q);
  EXPECT_EQ(q->routine[1], CARRIED_REMOVAL);
  EXPECT_FALSE(q->flags & OBJEM_FLAG_DRAWN);
  EXPECT_LT(q->position.z, 3000.0f);
  EXPECT_EQ(Effects(1, 8), 1);
  Step(q, 31);
  EXPECT_FALSE(UnitIsLive(q)) << "released 30 frames on";
}

TEST_F(CarriedTest, PropsSharingTheDefaultRecordEachTestWithTheirOwnRadius) {
  // Scaled by 2, this prop has a radius of 1200. The later drop of the small prop leaves 600 as
  // the reach in the shared record, so the hit test has to take the radius from the prop itself.
  EmCarriedProp* big = Prop(0, Vec4{0, 0, 0, 1});
  EmCarriedPropSetScale(big, 2.0f);
  EmCarriedPropDrop(big, nullptr);
  EmCarriedProp* small = Prop(0, Vec4{0, 0, 20000, 1});
  EmCarriedPropDrop(small, nullptr);
  EXPECT_EQ(big->attack, &EmCarriedPropDefaultAttack);
  EXPECT_EQ(small->attack, big->attack);
  EXPECT_FLOAT_EQ(EmCarriedPropDefaultAttack.reach, 600.0f) << "the last one released";
  EXPECT_EQ(EmCarriedPropDefaultAttack.damage, 9999);
  Body(Vec4{0, -500, 1000, 1});  // 1000 from the big prop: within its 1200, beyond 600
  big->prevPosition = big->position;
  EXPECT_EQ(EmCarriedPropHitPlayer(big->attack, big, 0), 1);
  EXPECT_FLOAT_EQ(EmCarriedPropDefaultAttack.reach, 600.0f) << "the record keeps its own";
}

TEST_F(CarriedTest, AHolderScaledTwiceDoublesThePropOnlyWhenItKeepsTheScale) {
  for (const int keep : {0, 1}) {
    auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    const PlacementData d = Data(2);
    ASSERT_TRUE(ModelSetData(holder, d.model, d.modelLength, d.texture, d.textureLength));
    holder->scale = Vec4{2, 2, 2, 1};
    holder->Update();
    EmCarriedProp* p = Prop();
    p->position = Vec4{};
    EmCarriedPropAttach(p, holder, 0, keep);
    Step(p);
    // The length of the world matrix's first axis is the scale along x, whatever the rotation.
    const float x = std::sqrt(p->world.at(0, 0) * p->world.at(0, 0) + p->world.at(0, 1) * p->world.at(0, 1) +
                              p->world.at(0, 2) * p->world.at(0, 2));
    EXPECT_NEAR(x, keep ? 2.0f : 1.0f, 1e-4f) << keep;
  }
}

TEST_F(CarriedTest, TheBurstKeepsThePlayerAtOneHitPointOnlyAbove500) {
  Room();
  for (const int16_t hp : {int16_t(600), int16_t(400)}) {
    g_SystemWork->game.playerHp = hp;
    EmAttackParam record{600.0f, 0, 700, EM_ATTACK_KEEP_ONE, 0, 0};
    // The record starts with the opposite of what is expected: no flag at 600 hit points and the
    // flag at 400. So the burst has to set it in one pass and clear it in the other, and a record
    // left alone fails both.
    if (hp > 500) record.flags = 0;
    EmCarriedProp* p = Prop(0, Vec4{0, 1500, 0, 1});
    const Vec4 down{0, -50, 0, 0};
    EmCarriedPropThrowBurst(p, &down, &record);
    Played().clear();
    for (int i = 0; i < 30 && p->routine[1] == CARRIED_BURST; ++i) Step(p);
    EXPECT_EQ((record.flags & EM_ATTACK_KEEP_ONE) != 0, hp > 500) << hp;
    EXPECT_EQ(Shots(18), 1) << "the burst's blast";
    EXPECT_EQ(Effects(1, 1), 1) << "on the floor";
  }
}

TEST_F(CarriedTest, TheThrowerIsTheLastHolderWhileItBounces) {
  auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmCarriedProp* p = Prop();
  EmCarriedPropAttach(p, holder, 0, 0);
  EXPECT_EQ(EmCarriedPropGetThrower(p), nullptr);
  EmCarriedPropThrow(p, nullptr, nullptr);
  EXPECT_EQ(EmCarriedPropGetThrower(p), holder);
  EXPECT_GE(p->velocity.z, 340.0f) << "along the holder's frame";
  EmCarriedPropDrop(p, nullptr);
  EXPECT_EQ(EmCarriedPropGetThrower(p), nullptr);
}

// ---- The sequences ---------------------------------------------------------------------------------

TEST_F(CarriedTest, TheMashAddsTheFramesSinceThePressDecaysByRankAndStopsAt159) {
  // A press after a long pause adds at most the rank's interval.
  for (const int rank : {0, 2, 5, 8, 10}) {
    CarriedMash m;
    m.counter = 0;
    // Forty idle frames are well past an interval such as rank 1's 12, so adding the plain frame
    // count would break the limit checked below.
    for (int f = 0; f < 40; ++f) EmCarriedPropMashStep(&m, rank, false);
    EmCarriedPropMashStep(&m, rank, true);
    EXPECT_GT(m.counter, 0) << rank;
    EXPECT_LE(m.counter, EmCarriedPropDecayInterval(rank)) << rank;
  }
  EXPECT_EQ(EmCarriedPropDecayInterval(1), 12);
  EXPECT_EQ(EmCarriedPropDecayInterval(3), 10);
  EXPECT_EQ(EmCarriedPropDecayInterval(6), 8);
  EXPECT_EQ(EmCarriedPropDecayInterval(9), 7);
  // Rank 10 loses 5 every 5 frames.
  CarriedMash m;
  m.counter = 100;
  for (int f = 0; f < 25; ++f) EmCarriedPropMashStep(&m, 10, false);
  // 25 frames hold five intervals of 5, but the first brings no loss, so four losses of 5 take 100
  // down to 80.
  EXPECT_EQ(m.counter, 100 - 5 * 5 + 5) << "the first decay waits for its interval";
  // Pressing every frame at rank 0 climbs to the cap, speed level 7.
  m = CarriedMash{};
  bool changed = false;
  // The button goes down on even frames, 200 times in 400, and |= still calls the step on every
  // frame, where || would stop calling it after the first true.
  for (int f = 0; f < 400; ++f) changed |= EmCarriedPropMashStep(&m, 0, f % 2 == 0);
  EXPECT_TRUE(changed);
  EXPECT_LE(m.counter, CARRIED_MASH_CAP);
  // Two below the cap with five frames since the last press, the sum would pass the cap by three,
  // so this shows it is cut to the cap exactly.
  m.counter = CARRIED_MASH_CAP - 2, m.frames = 5;
  EmCarriedPropMashStep(&m, 0, true);
  EXPECT_EQ(m.counter, CARRIED_MASH_CAP);
  EmCarriedPropMashStep(&m, 0, false);
  EXPECT_EQ(m.level, 7);
}

TEST_F(CarriedTest, TheFallingTrapReachesThePlayerForItsThirtySevenFramesOnly) {
  // The two cases stand on either side of the 37-frame window, frames 0 to 36: opened at 36 the
  // player is exposed for its last frame and is caught; opened at 38 the window is already over.
  for (const int opensAt : {36, 38}) {
    ports_.routines.clear();
    EnemyBase* player = Body(Vec4{0, 0, 500, 1});
    EmCarriedProp* p = Prop(CARRIED_KIND_TRAP, Vec4{0, 0, 0, 1});
    EmCarriedPropStartTrap(p, nullptr, Motion(100), Motion(30), nullptr);
    Step(p, 2);
    p->placeFlags |= CARRIED_TRIGGER;
    EmHitSetTimer(&player->hitRecord, 0, 5);
    Step(p);  // triggered: the fall starts on the next frame
    for (int f = 0; f < 45; ++f) {
      // The timer is renewed every frame up to opensAt, so it cannot run out early; from then on 0
      // lets the trap reach the player.
      EmHitSetTimer(&player->hitRecord, 0, f < opensAt ? 5 : 0);
      Step(p);
    }
    EXPECT_EQ(ports_.routines.size(), opensAt < CARRIED_REACH_FRAMES ? 1u : 0u) << opensAt;
    g_EnemyPool.Release(player);
  }
}

// The dodge prompt of the trap: both face buttons or both shoulder buttons by its variant, one of them
// freshly, and no other button held.
TEST_F(CarriedTest, TheDodgeTrapsPromptWantsItsTwoButtonsAndNoOther) {
  for (const uint8_t variant : {0, 1}) {
    Body(Vec4{0, 0, 500, 1});
    EmCarriedProp* p = Prop(CARRIED_KIND_TRAP, Vec4{0, 0, 0, 1});
    EmCarriedPropStartDodgeTrap(p, Motion(200), Motion(30), Motion(30), Motion(30), nullptr, nullptr, nullptr);
    Step(p, 2);
    p->placeFlags |= CARRIED_TRIGGER;
    Step(p, 30);
    ASSERT_EQ(p->routine[2], 5);
    p->promptVariant = variant;
    Step(p);
    ASSERT_EQ(g_ActionPrompts.count, 1) << int(variant);
    const ActionPromptEntry& e = g_ActionPrompts.entries[0];
    EXPECT_EQ(e.caption, 37);
    EXPECT_EQ(e.bucket, 5);
    EXPECT_EQ(e.flags, uint32_t{PROMPT_ANY_STATE | PROMPT_EXCLUSIVE});
    EXPECT_EQ(e.kind, variant == 1 ? 4 : 3);
    EXPECT_EQ(e.user, 0);
    const uint64_t pair = variant == 1 ? PROMPT_BUTTON_A | PROMPT_BUTTON_B : PROMPT_BUTTON_D | PROMPT_BUTTON_E;
    const uint64_t one = variant == 1 ? PROMPT_BUTTON_A : PROMPT_BUTTON_D;
    // The second argument holds the buttons that are down and the third those newly pressed: both
    // of the pair must be down, but one fresh press is enough.
    EXPECT_TRUE(ActionPromptFires(e, pair, one)) << int(variant);
    EXPECT_FALSE(ActionPromptFires(e, one, one)) << "one button is not enough";
    EXPECT_FALSE(ActionPromptFires(e, PROMPT_BUTTON_B, PROMPT_BUTTON_B)) << int(variant);
    g_EnemyPool.Release(p);
    g_EnemyPool.Release(g_PlayerUnit);
  }
}

// The chase's run: the mash button is the action button (A), and the run prompt shows it in bucket 5.
// A room's seven blocks: each that binds as a motion fills its slot in the dodge trap's order (a block
// absent or not a motion leaves it empty), and the dodge trap starts and runs on them once triggered.
TEST_F(CarriedTest, TheSevenBlocksARoomHandsOverStartTheDodgeTrap) {
  Body(Vec4{0, 0, 500, 1});
  EmCarriedProp* p = Prop(CARRIED_KIND_TRAP, Vec4{0, 0, 0, 1});
  ASSERT_NE(p, nullptr);
  Bytes trap = worldtest::Motion(200, {}), motion = worldtest::Motion(30, {}), junk(3, 0xFF);
  // By slot: 0 is the trap's motion, 1 the kill motion (junk, so left null), 2 the dodge motion
  // (absent), 3 the player's start motion, 4 and 5 the first two chase entries, of which only 4
  // has data, and 6 is empty.
  EmBlock blocks[7] = {{trap.data(), uint32_t(trap.size())}, {junk.data(), uint32_t(junk.size())}, {},
                       {motion.data(), uint32_t(motion.size())}, {motion.data(), uint32_t(motion.size())}, {}, {}};
  EmCarriedPropSetMotions(p, blocks);
  EXPECT_EQ(p->routine[0], 1);
  EXPECT_EQ(p->routine[1], CARRIED_DODGE_TRAP);
  ASSERT_NE(p->trapMotion, nullptr);
  // The bound motion points into the room's own bytes and copies nothing, so a block has to stay
  // in memory as long as the prop plays it.
  EXPECT_EQ(p->trapMotion->base, trap.data());
  EXPECT_EQ(p->playerKillMotion, nullptr) << "not a motion";
  EXPECT_EQ(p->playerDodgeMotion, nullptr) << "absent";
  ASSERT_NE(p->playerStartMotion, nullptr);
  EXPECT_EQ(p->playerStartMotion->base, motion.data());
  EXPECT_NE(p->chase.enemy[0], nullptr);
  EXPECT_EQ(p->chase.enemy[1], nullptr);
  Step(p, 2);
  p->placeFlags |= CARRIED_TRIGGER;
  Step(p, 30);
  EXPECT_EQ(p->routine[2], 5) << "the trap's prompt";
  ASSERT_FALSE(ports_.routines.empty());
  EXPECT_EQ(ports_.routines.front(), EmCarriedPropTrapRoutine);
  EmCarriedPropSetMotions(nullptr, blocks);  // no prop: nothing
  g_EnemyPool.Release(p);
  g_EnemyPool.Release(g_PlayerUnit);
}

TEST_F(CarriedTest, TheChaseCountsTheActionButtonsPressesAndShowsTheRunPrompt) {
  // The hook builds a plain PlayerBase in the pool's slot and answers 1 for success, because the
  // chase routine works on the player's own fields. Hook and kind are globals, so both are put
  // back right after the creation.
  PlayerKindCreateHook = [](void* slot) { return (new (slot) PlayerBase(), 1); };
  g_SystemWork->game.playerKind = 2;
  auto* player = static_cast<PlayerBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g_SystemWork->game.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  ASSERT_NE(player, nullptr);
  g_PlayerUnit = player;
  EmCarriedProp* p = Prop(CARRIED_KIND_ROLLING, Vec4{0, 0, 0, 1});
  player->linkedUnit.Set(p);
  player->routine[2] = 2;
  EmCarriedPropChaseRoutine(player);
  ASSERT_EQ(player->routine[2], 3);
  // One frame of the routine: the prompts are emptied first so that the count is of this frame
  // alone, and the press is taken back afterwards so that it lasts one frame.
  const auto frame = [&](uint64_t pressed) {
    ActionPromptReset(g_ActionPrompts);
    g_PadWork.TRG = pressed;
    EmCarriedPropChaseRoutine(player);
    g_PadWork.TRG = 0;
  };
  for (int f = 0; f < 4; ++f) frame(0);
  frame(PAD_L1);  // not the mash button
  EXPECT_EQ(player->stateWork[1], 0);
  frame(PROMPT_BUTTON_A);
  // Four idle frames, the L1 frame and this one make 6; the call that entered step 3 is not
  // counted, and the wrong button did not restart the count.
  EXPECT_EQ(player->stateWork[1], 6) << "the frames since the routine's start";
  ASSERT_EQ(g_ActionPrompts.count, 1);
  const ActionPromptEntry& run = g_ActionPrompts.entries[0];
  EXPECT_EQ(run.caption, 24);
  EXPECT_EQ(run.bucket, 5);
  EXPECT_EQ(run.flags, uint32_t{PROMPT_ANY_STATE});
  EXPECT_EQ(run.kind, 2);
  EXPECT_EQ(run.callback, nullptr);
  EXPECT_EQ(run.user, 0);
}

TEST_F(CarriedTest, WithoutItsPointsNoChaseStarts) {
  Body(Vec4{0, 0, 0, 1});
  EmCarriedProp* p = Prop(CARRIED_KIND_ROLLING, Vec4{0, 0, 0, 1});
  g_SystemWork->game.currentRoom = 0x106;
  testing::internal::CaptureStderr();
  Step(p, 5);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p->routine[1], CARRIED_REST) << "no start point: no trigger";
  // Five frames without a start point give one line in all, since the reported field holds back
  // repeats.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("r106.dat: EMI has no start point"), std::string::npos) << said;
  // A start point but no course: it starts and goes back to rest, the player untouched.
  Points({{0, 0, 1000, CARRIED_EMI_START, 0, 0}});
  p->reported = 0;
  testing::internal::CaptureStderr();
  Step(p, 3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("EMI has no course point"), std::string::npos);
  EXPECT_EQ(p->triggered, 1);
  EXPECT_EQ(p->routine[1], CARRIED_REST);
  EXPECT_TRUE(ports_.routines.empty());
  EXPECT_FALSE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED) << "the skipped chase leaves the pad free";
}

TEST_F(CarriedTest, APassingPropMarksTheMarkersOnceAndRoomR119SetsItsFlags) {
  g_SystemWork->game.currentRoom = 0x119;
  Room();
  Points({{0, 0, 2000, CARRIED_EMI_MARKER, 1, 0}, {0, 0, 20000, CARRIED_EMI_MARKER, 2, 0},
          {0, 0, 1000, CARRIED_EMI_MARKER, 0, 2}});
  // The flags are global and may be left set by another test. A marker with parameter 1 sets 1 and
  // 1 + 3 = 4; one with parameter 0 and state 2 sets only 0, so 3 must start clear to prove it was
  // left alone.
  FlagArrayClear(0), FlagArrayClear(1), FlagArrayClear(3), FlagArrayClear(4);
  EmCarriedProp* p = Prop(0, Vec4{0, 2000, 0, 1});
  const Vec4 still{0, 0, 0, 0};
  EmCarriedPropDrop(p, nullptr);
  p->velocity = still;
  Step(p);
  EmiPoint point{};
  ASSERT_TRUE(EmiPointGet(0, &point));
  // paramA is the state byte at offset 22: passing the marker overwrites the 0 it was built with.
  EXPECT_EQ(point.paramA, CARRIED_MARKER_PASSED);
  ASSERT_TRUE(EmiPointGet(1, &point));
  EXPECT_EQ(point.paramA, 0) << "too far";
  EXPECT_TRUE(FlagArrayTest(1)) << "state 0: p";
  EXPECT_TRUE(FlagArrayTest(4)) << "state 0: p + 3";
  EXPECT_TRUE(FlagArrayTest(0)) << "state 2: p only";
  EXPECT_FALSE(FlagArrayTest(3));
  // Three points have indices 0 to 2, so 3 is the first past the end.
  EXPECT_FALSE(EmiPointSetState(3, 1)) << "no such point";
  g_SystemWork->game.currentRoom = kRoom;
}

}  // namespace

}  // namespace objem_carried_test
