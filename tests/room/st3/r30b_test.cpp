// Room 0x30b: the crane's steering step, the claw kept inside its bounds, the catch radius, the caught
// enemies' hanging places and hanging pair, leaving the crane, the retreat after 700 frames, the shutter
// with lock 97, its enemies sent off, and entry 97's walk before the shutter scene's lowering.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "prog/room/st3/r30b_crane.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/enemy/common/em_common.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/r30x_files.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r30b_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x30b;
constexpr uint32_t kGameOver = Flag(2), kShutterDown = Flag(5), kReleased = Flag(6);

// The steering step: from rest toward a target it grows by accel; capped at maxSpeed; a brake takes
// accel off the speed, and stops a speed below twice accel.
TEST(R30bCrane, AccelTowardGrowsCapsAndBrakes) {
  struct Case {
    Vec4 velocity;
    float maxSpeed;
    float speedAfter;
    bool reached;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f, 0.0f}, 100.0f, 5.0f, false},   // from rest: accel
      {{98.0f, 0.0f, 0.0f, 0.0f}, 100.0f, 100.0f, false},  // capped at maxSpeed
      {{50.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 45.0f, false},    // braking: speed less accel
      {{9.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, true},       // accel above speed less accel: stopped
  };
  for (const Case& c : cases) {
    Vec4 pos{0.0f, 0.0f, 0.0f, 1.0f}, v = c.velocity;
    const Vec4 target{10000.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(R30bAccelToward(&pos, target, c.maxSpeed, &v, 5.0f), c.reached) << c.velocity.x;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speedAfter, 1e-3f) << c.velocity.x;
    EXPECT_NEAR(pos.x, c.reached ? 0.0f : c.speedAfter, 1e-3f) << c.velocity.x;
  }
  Vec4 pos{0.0f, 0.0f, 0.0f, 1.0f}, v{};
  EXPECT_TRUE(R30bAccelToward(&pos, Vec4{50.0f, 0.0f, 0.0f, 1.0f}, 100.0f, &v, 5.0f)) << "within maxSpeed";
}

class R30b : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    Reset();
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    RoomDoorUnlockOff(97);
    for (uint32_t n = 0; n < 6; ++n) FlagArrayClear(n);
    g_SystemWork->game.status4 &= ~STATUS4_PARTNER_SPAWN;
    St3Test::TearDown();
  }
  void Reset() {
    ClearScene();
    g_PadWork = PadWork{};
    scene_test::Recorded() = scene_test::Calls{};
    scene_test::Recorded().answer = 1;
    for (uint32_t n = 0; n < 6; ++n) FlagArrayClear(n);
    Build({ScriptArea(3), ScriptArea(4), PresenceArea(6), ScriptArea(8), ScriptArea(9), PresenceArea(13),
           PresenceArea(15), ScriptArea(16), ScriptArea(5)});
    PlayerAway();
  }
  void Start(uint32_t flags, const scenario_test::Bytes& file = room_test::R30bFile()) {
    SetObjects({{13}, {21}, {29}});
    St3Test::Start(kRoom, flags, file, R30bInit);
  }
  static void Press(uint64_t trg) {
    g_PadWork.TRG = trg;
    RoomFrames(R30bFrame, 1);
    g_PadWork.TRG = 0;
  }
  // The crane taken at area 4 (answer yes); its claw.
  ModelObject* Take() {
    AreaTrigger(4);
    RoomFrames(R30bFrame, 3);
    return Claw();
  }
  // The claw: the live set object made from block 27 at the claw's height.
  static ModelObject* Claw() {
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
      if (auto* o = static_cast<ModelObject*>(u); o->position.y >= 1300.0f && o->scale.x > 0.5f) return o;
    return nullptr;
  }
  // A lowering, catch and carry from where the claw stands, back to the steering state.
  static void DropClaw(int frames = 200) {
    Press(ROOM_PAD_ACTION);
    RoomFrames(R30bFrame, frames);
  }
};

// Held steering drives the claw to its borders and no further; the velocity along a border's axis is
// then 0, so steering away starts from rest.
TEST_F(R30b, TheClawStaysInsideItsBounds) {
  Start(0);
  ModelObject* claw = Take();
  ASSERT_NE(claw, nullptr);
  EXPECT_TRUE(Traced("CamSetById 3"));
  g_PadWork.ON = PADW_MENU_RIGHT | PADW_MENU_DOWN;
  RoomFrames(R30bFrame, 200);
  EXPECT_FLOAT_EQ(claw->position.x, -16500.0f);
  EXPECT_FLOAT_EQ(claw->position.z, -5400.0f);
  g_PadWork.ON = PADW_MENU_LEFT;
  RoomFrames(R30bFrame, 1);
  EXPECT_NEAR(claw->position.x, -16500.0f + 5.0f, 1e-3f) << "from rest";
  g_PadWork.ON = PADW_MENU_LEFT | PADW_MENU_UP;
  RoomFrames(R30bFrame, 300);
  EXPECT_FLOAT_EQ(claw->position.x, -6200.0f);
  EXPECT_FLOAT_EQ(claw->position.z, 1400.0f);
  EXPECT_FLOAT_EQ(SetObjGet(13)->position.z, 1400.0f) << "the rail follows";
  g_PadWork.ON = 0;
}

// Cancel in the steering state leaves the crane without ending the game; it can be taken again.
TEST_F(R30b, CancelLeavesTheCraneForLater) {
  Start(0);
  Take();
  Press(PADW_CANCEL);
  RoomFrames(R30bFrame, 2);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(RoomGetState(kRoom)->flags & kGameOver, 0u);
  Trace().clear();
  Take();
  EXPECT_TRUE(Traced("CamSetById 3"));
}

// The catch takes an enemy at squared distance 360000 on x and z, not one at 360001; two caught hang at
// the first two offsets, turned opposite ways, no lower than -2000.
TEST_F(R30b, TheCatchRadiusAndTheHangingPlaces) {
  const Vec4 home{-14000.0f, 0.0f, -5000.0f, 1.0f};
  EnemyBase* in = Placed(53, Vec4{home.x + 600.0f, -2000.0f, home.z, 1.0f});
  EnemyBase* out = Placed(54, Vec4{home.x, -2000.0f, home.z + std::sqrt(360001.0f), 1.0f});
  EnemyBase* second = Placed(63, Vec4{home.x - 360.0f, -2000.0f, home.z + 480.0f, 1.0f});
  Start(0);
  ModelObject* claw = Take();
  ASSERT_NE(claw, nullptr);
  Press(ROOM_PAD_ACTION);
  ASSERT_TRUE(FramesUntil(R30bFrame, "Crane caught 2", 40));
  EXPECT_TRUE(Traced("Crane caught 0"));
  EXPECT_FALSE(Traced("Crane caught 1"));
  EXPECT_NE(FlagArrayTest(0), 0u);
  RoomFrames(R30bFrame, 25);  // lifting
  EXPECT_FLOAT_EQ(in->position.z, claw->position.z + 200.0f);
  EXPECT_FLOAT_EQ(second->position.z, claw->position.z - 200.0f);
  EXPECT_GE(in->position.y, -2000.0f);
  EXPECT_FLOAT_EQ(in->rotation.y, 0.0f);
  EXPECT_FLOAT_EQ(second->rotation.y, 3.1415927f);
  EXPECT_FLOAT_EQ(out->position.x, home.x) << "not caught";
}

// Each catch hangs its own enemies: a second catch's one enemy straight below the claw while the first
// catch's stays where it was let go; a dropped enemy stood again below the claw is caught again. The
// claw's missing motion block is named once over the three rounds.
TEST_F(R30b, EachCatchHangsItsOwnEnemiesAndADroppedOneIsCaughtAgain) {
  const Vec4 home{-14000.0f, -2000.0f, -5000.0f, 1.0f};
  EnemyBase* first = Placed(53, home);
  EnemyBase* second = Placed(54, Vec4{home.x, home.y, home.z + 5000.0f, 1.0f});
  Start(0);
  ModelObject* claw = Take();
  ASSERT_NE(claw, nullptr);
  DropClaw();
  ASSERT_EQ(Count("Crane caught 0"), 1);
  const Vec4 dropped = first->position;
  ModelSetPos(second, &home);
  Press(ROOM_PAD_ACTION);
  ASSERT_TRUE(FramesUntil(R30bFrame, "Crane caught 1", 40));
  RoomFrames(R30bFrame, 25);  // lifting
  EXPECT_FLOAT_EQ(second->position.x, claw->position.x);
  EXPECT_FLOAT_EQ(second->position.z, claw->position.z);
  EXPECT_FLOAT_EQ(first->position.x, dropped.x);
  EXPECT_FLOAT_EQ(first->position.z, dropped.z);
  RoomFrames(R30bFrame, 200);
  ModelSetPos(first, &home);
  DropClaw();
  EXPECT_EQ(Count("Crane caught 0"), 2);
  EXPECT_EQ(Calls("RoomFault motion block 30"), 1) << "the file lacks the claw's motions: named once";
}

// The claw's objects at the set-up: the claw with its rest motion (block 29), the second part without
// a motion until the claw's first, the shadow a hundredth in size at its offset with the rest motion;
// all three drawn with the fixed bound, the shadow lit as a room model under light mask 4.
TEST_F(R30b, TheClawsObjectsAtTheSetUp) {
  std::map<int, room_test::Bytes> blocks = room_test::R30bBlocks();
  blocks[29] = worldtest::Motion(10, {});
  blocks[36] = room_test::ChainModel(3);  // the second part told apart by its three parts
  SetObjects({{13}, {21}, {29}});
  St3Test::Start(kRoom, 0, room_test::BlocksFile(37, blocks), R30bInit);
  ModelObject *claw = nullptr, *part = nullptr, *shadow = nullptr;
  for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next) {
    auto* o = static_cast<ModelObject*>(u);
    int parts = 0;
    for (const ModelPart* p = o->parts; p; p = p->nextPart) ++parts;
    if (o->scale.x < 0.5f) shadow = o;
    else if (o->position.y == 3000.0f) (parts == 3 ? part : claw) = o;
  }
  ASSERT_TRUE(claw && part && shadow);
  EXPECT_NE(claw->motion.data, nullptr);
  EXPECT_EQ(part->motion.data, nullptr);
  EXPECT_NE(shadow->motion.data, nullptr);
  EXPECT_NE(claw->flags & UNIT_FIXED_BOUND, 0u);
  EXPECT_NE(part->flags & UNIT_FIXED_BOUND, 0u);
  EXPECT_EQ(shadow->flags & (UNIT_FIXED_BOUND | UNIT_ROOM_LIT), UNIT_FIXED_BOUND | UNIT_ROOM_LIT);
  EXPECT_EQ(shadow->lightMask, 4);
  EXPECT_FLOAT_EQ(shadow->scale.y, 0.01f);
  EXPECT_FLOAT_EQ(shadow->position.x, -14200.0f);
  EXPECT_FLOAT_EQ(shadow->position.y, 2000.0f);
  EXPECT_FLOAT_EQ(shadow->position.z, -4300.0f);
}

// A claw lowered over nobody comes back empty; 700 frames after the first catch, the next arrival at
// the drop point starts the retreat and the game ends at the return (room flag 2, area 4 off).
TEST_F(R30b, TheRetreatStartsAtTheArrivalAfter700Frames) {
  Placed(67, Vec4{-14000.0f, -2000.0f, -5000.0f, 1.0f});
  Start(0);
  Take();
  DropClaw();
  EXPECT_EQ(RoomGetState(kRoom)->flags & kGameOver, 0u) << "one catch: the game goes on";
  EXPECT_EQ(FlagArrayTest(1), 0u);
  RoomFrames(R30bFrame, 700);
  DropClaw();
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_NE(RoomGetState(kRoom)->flags & kGameOver, 0u);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_NE(AreaIsEnabled(6), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// The shutter: down (flag 5) keeps lock 97 shut and areas 13 and 15 on; raised at area 8's yes, lock 97
// opens and the enemies behind it are out (flag 6); raised again later, no second release and no wait.
TEST_F(R30b, TheShutterHoldsLock97) {
  Start(kShutterDown);
  EXPECT_FALSE(RoomDoorUnlockIs(97));
  EXPECT_NE(AreaIsEnabled(13), 0);
  AreaTrigger(8);
  RoomFrames(R30bFrame, 80);
  EXPECT_TRUE(RoomDoorUnlockIs(97));
  EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 2500.0f);
  EXPECT_NE(RoomGetState(kRoom)->flags & kReleased, 0u);
  EXPECT_EQ(AreaIsEnabled(13), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);

  Reset();
  Start(kShutterDown | kReleased);
  AreaTrigger(8);
  RoomFrames(R30bFrame, 27);
  EXPECT_EQ(SceEventLockDepth(), 0) << "no 30-frame wait";
  EXPECT_FALSE(Traced("BgmRoomPlay"));
}

// The second state: no crane (area 4 unarmed, area 6 on); area 9's scene lowers the shutter once (flags
// 3 and 5, lock 97 shut); area 3's scene leads to room 0x310.
TEST_F(R30b, TheSecondStateLowersTheShutterAndLeadsOn) {
  g_SystemWork->game.status4 |= STATUS4_PARTNER_SPAWN;
  Start(0);
  EXPECT_NE(AreaIsEnabled(6), 0);
  EXPECT_NE(AreaIsEnabled(3), 0);
  AreaTrigger(4);
  RoomFrames(R30bFrame, 3);
  EXPECT_FALSE(Traced("CamSetById 3"));
  AreaTrigger(9);
  RoomFrames(R30bFrame, 60);
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(3) | kShutterDown), Flag(3) | kShutterDown);
  EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 0.0f);
  EXPECT_FALSE(RoomDoorUnlockIs(97));
  EXPECT_EQ(SceEventLockDepth(), 0);
  AreaTrigger(3);
  RoomFrames(R30bFrame, 5);
  EXPECT_TRUE(Traced("SceJumpRoom"));
  EXPECT_EQ(g_SystemWork->nextRoom, 0x310);
}

// Two caught fighters get blocks 34 and 35 as their hanging pair (the script pair 101, out of reach);
// the drop sets each one's trigger bit, which plays the second motion and ends it. The claw here opens
// without a motion (its end comes at once, before the first 10-frame drop): both are let go at that
// end, none stays hanging.
TEST_F(R30b, CaughtFightersHangOnBlocks34And35UntilTheDrop) {
  EmCommon* u[2] = {FighterOf(53, Vec4{-14000.0f, -2000.0f, -5000.0f, 1.0f}),
                    FighterOf(54, Vec4{-14100.0f, -2000.0f, -5000.0f, 1.0f})};
  ASSERT_NE(u[0], nullptr);
  ASSERT_NE(u[1], nullptr);
  std::map<int, scenario_test::Bytes> blocks = room_test::R30bBlocks();
  for (int n : {34, 35}) blocks[n] = worldtest::Motion(static_cast<uint16_t>(n), {});
  Start(0, room_test::BlocksFile(37, blocks));
  Take();
  Press(ROOM_PAD_ACTION);
  ASSERT_TRUE(FramesUntil(R30bFrame, "Crane caught 1", 40));
  for (EmCommon* e : u) {
    EXPECT_EQ(e->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(e->routine[1], 101);
    ASSERT_NE(e->specialMotion[0], nullptr);
    ASSERT_NE(e->specialMotion[1], nullptr);
    EXPECT_NE(e->specialMotion[0], e->specialMotion[1]);
    EXPECT_EQ(e->placeFlags & 1u, 0u) << "hanging";
  }
  RoomFrames(R30bFrame, 200);
  for (EmCommon* e : u) EXPECT_NE(e->placeFlags & 1u, 0u) << "let go at the drop";
}

// Raised the first time, the shutter sends entries 55 and 56 to one point and 95 to the other (move
// order 1) and engages all three.
TEST_F(R30b, TheShutterSendsItsEnemiesOffEngaged) {
  const int entries[3] = {55, 56, 95};
  EmCommon* units[3];
  for (int i = 0; i < 3; ++i) {
    units[i] = FighterOf(entries[i], Vec4{9000.0f, 0.0f, 4000.0f + 500.0f * i, 1.0f});
    ASSERT_NE(units[i], nullptr);
  }
  Start(kShutterDown);
  AreaTrigger(8);
  RoomFrames(R30bFrame, 5);
  const float x[3] = {10814.0f, 10814.0f, 14280.0f}, z[3] = {6055.0f, 6055.0f, 3170.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(entries[i]);
    EXPECT_EQ(units[i]->orderKind, 1u);
    EXPECT_FLOAT_EQ(units[i]->goalPoint.x, x[i]);
    EXPECT_FLOAT_EQ(units[i]->goalPoint.z, z[i]);
    EXPECT_NE(units[i]->aiFlags & EM_AI_HUNTING, 0u) << "engaged";
  }
}

// The second state's scene: entry 97 is sent up to the shutter (order 4) and the shutter comes down only
// once its walk is over.
TEST_F(R30b, TheShutterSceneWaitsForEntry97sWalk) {
  g_SystemWork->game.status4 |= STATUS4_PARTNER_SPAWN;
  EmCommon* u = FighterOf(97, Vec4{3000.0f, 0.0f, 3000.0f, 1.0f});
  ASSERT_NE(u, nullptr);
  Start(0);
  AreaTrigger(9);
  RoomFrames(R30bFrame, 60);
  EXPECT_EQ(u->orderKind, 4u);
  EXPECT_FLOAT_EQ(u->goalPoint.x, 6630.0f);
  EXPECT_FLOAT_EQ(u->goalPoint.z, 3660.0f);
  EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 2500.0f) << "still up while it walks";
  u->orderKind = 0;  // arrived
  RoomFrames(R30bFrame, 60);
  EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 0.0f);
  EXPECT_NE(RoomGetState(kRoom)->flags & kShutterDown, 0u);
}

}  // namespace

}  // namespace room_st3_r30b_test
