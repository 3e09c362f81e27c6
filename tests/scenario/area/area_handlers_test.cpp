// What the kinds of areas do when they fire: doors (the hand-over, the locks, the partner rule, the exit
// fade and hooks), messages, damage, walls, jump points, look targets and traversal points.
#include "prog/scenario/area/area_handlers.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/game/states/game.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/route/route.h"
#include "prog/world/objects/base_object.h"
#include "scenario/scene_fixture.h"

namespace scenario_area_area_handlers_test {

namespace {

using scene_test::AreaDef;
using scene_test::F32s;
using scene_test::Recorded;
using scene_test::U16;
using scene_test::U32;
using scene_test::U8;

// Radians in one degree, so that the look test can state its yaws in degrees.
constexpr float kDegree = 0.017453292f;

// Builds a door area from pairs of entry offset and bytes; a test appends further pairs for a lock
// or a fade. Stage and room join into one room number with the stage in the high byte, so stage 1
// and room 6 lead to 0x106.
AreaDef Door(uint8_t id, uint8_t stage, uint8_t room) {
  AreaDef s;
  s.kind = AREA_KIND_DOOR, s.id = id;
  s.data = {{AREA_DOOR_POSITION, F32s({100.0f, 200.0f, 300.0f})},
            {AREA_DOOR_YAW, F32s({1.25f})},
            {AREA_DOOR_STAGE, U8(stage)},
            {AREA_DOOR_ROOM, U8(room)},
            {AREA_DOOR_OPTION, U8(3)}};
  return s;
}

class AreaHandlersTest : public scene_test::SceneTest {
 protected:
  // The route and its probes are set through free functions and outlive the fixture object. They
  // are dropped here, before the base class tears the scene down, or later tests would measure
  // distances by them.
  void TearDown() override {
    RouteLoad(nullptr, 0, nullptr);
    RouteProbesSet(nullptr, nullptr);
    SceneTest::TearDown();
  }
};

TEST_F(AreaHandlersTest, ADoorHandsTheNextRoomToTheLeaveRoomState) {
  Build({Door(1, 1, 6)});
  // A count other than zero, so that the zero checked below proves the door cleared it.
  g_SystemWork->game.continueCount = 4;
  EXPECT_EQ(AreaTrigger(1), 1);
  const SystemWork& sw = *g_SystemWork;
  EXPECT_EQ(sw.nextRoom, 0x106);
  EXPECT_EQ(sw.nextRoomOption, 3);
  EXPECT_FLOAT_EQ(sw.nextPos[0], 100.0f);
  EXPECT_FLOAT_EQ(sw.nextPos[2], 300.0f);
  EXPECT_FLOAT_EQ(sw.nextAngle, 1.25f);
  EXPECT_EQ(sw.gameState[0], GAME_STATE_LEAVE_ROOM);
  EXPECT_EQ(sw.game.previousRoom, 0x105);
  EXPECT_EQ(sw.game.continueCount, 0);
  EXPECT_EQ(sw.room.gameFlags, GAME_FLAGS_ALL);
}

// The first use only starts a task: the area goes off, the task shows the message and switches the
// area on again, and the next use opens the door with no second message.
TEST_F(AreaHandlersTest, ALockedDoorWithTheMessageKindOpensOnItsSecondUse) {
  for (uint8_t kind : {0, 2}) {
    g_SystemWork->game.playerKind = kind;
    // The flags belong to the game record, not to the area block, so building the room again does
    // not reset them. Without this the second turn of the loop would find the door already
    // unlocked.
    std::fill(std::begin(g_SystemWork->game.doorUnlockFlags), std::end(g_SystemWork->game.doorUnlockFlags), 0u);
    AreaDef door = Door(1, 1, 6);
    door.data.push_back({AREA_DOOR_LOCK_KIND, U8(AREA_DOOR_LOCKED_MESSAGE)});
    door.data.push_back({AREA_DOOR_LOCK_FLAG, U8(40)});
    Build({door});
    // The previous turn ended in the leave-room state, which would fail the check that a locked
    // door leaves the state alone.
    GameStateSet(GAME_STATE_ROOM);
    Recorded().messages.clear();
    EXPECT_EQ(AreaTrigger(1), 1);
    EXPECT_EQ(AreaIsEnabled(1), 0);
    EXPECT_EQ(g_SystemWork->gameState[0], GAME_STATE_ROOM);
    Frames(3);  // the locked-door task on level 1
    EXPECT_EQ(Recorded().messages, (std::vector<int>{kind == 2 ? 179 : 11}));
    EXPECT_EQ(AreaIsEnabled(1), 1);
    EXPECT_EQ(AreaTrigger(1), 1);
    EXPECT_EQ(g_SystemWork->gameState[0], GAME_STATE_LEAVE_ROOM);
    EXPECT_EQ(Recorded().messages.size(), 1u);
  }
}

TEST_F(AreaHandlersTest, ADoorWaitsForAPartnerFartherThanFiveThousandByRoute) {
  // A way round a wall (the box x 200 to 1800, z 200 to 2800): straight lines through it are blocked, the
  // route goes along x = 0 and z = 3000.
  RouteProbesSet(
      [](const Vec4* a, const Vec4* b, uint32_t, uint32_t) {
        // Tests 33 points along the line, both ends included. The comparisons are strict, so a
        // line running along the edge of the box is not blocked.
        for (int i = 0; i <= 32; ++i) {
          const float t = i / 32.0f, x = a->x + (b->x - a->x) * t, z = a->z + (b->z - a->z) * t;
          if (x > 200.0f && x < 1800.0f && z > 200.0f && z < 2800.0f) return 0x1000000u;
        }
        return 0u;
      },
      [](const Vec4* p) { return p->y; });
  // Four nodes, each with its neighbours, then a table whose row and column give the next node to
  // walk to. From node 0 to node 3 it reads 1, then 2, then 3.
  const scenario_test::Bytes route = scenario_test::RouteBlock(
      {{0, 0, 0, {1}}, {0, 0, 3000, {0, 2}}, {2000, 0, 3000, {1, 3}}, {3000, 0, 3000, {2}}},
      {{0, 1, 1, 1}, {0, 1, 2, 2}, {1, 1, 2, 3}, {2, 2, 2, 3}});
  ASSERT_TRUE(RouteLoad(route.data(), static_cast<uint32_t>(route.size()), "test"));
  Build({Door(1, 1, 6)});
  // The partner stands on the last node: 3,000 + 2,000 + 1,000 = 6,000 by the route, but only
  // about 4,243 in a straight line. A door that measured straight through the wall would open
  // here.
  EnemyBase* partner = Partner(Vec4{3000.0f, 0.0f, 3000.0f, 1.0f});
  Place(player_, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  GameStateSet(GAME_STATE_ROOM);
  EXPECT_EQ(AreaCanLeaveRoom(), 0);
  // The trigger still answers 1, because the handler did act: it showed the message in place of
  // opening the door.
  EXPECT_EQ(AreaTrigger(1), 1);
  EXPECT_EQ(Recorded().messages, (std::vector<int>{118}));
  EXPECT_EQ(g_SystemWork->gameState[0], GAME_STATE_ROOM);
  // 5,000 by the route (3,000 + 2,000) opens it.
  Place(partner, Vec4{2000.0f, 0.0f, 3000.0f, 1.0f});
  EXPECT_EQ(AreaPartnerNear(), 1);
  EXPECT_EQ(AreaTrigger(1), 1);
  EXPECT_EQ(g_SystemWork->gameState[0], GAME_STATE_LEAVE_ROOM);
}

TEST_F(AreaHandlersTest, TheExitFadeAndTheHooksReachTheLeaveRoomState) {
  // Static, so that the hooks can be lambdas without captures and still record their calls. It
  // keeps its contents between runs of the test, hence the clear.
  static std::vector<uint32_t> order;
  order.clear();
  for (uint8_t fade : {0, 1, 2}) {
    AreaDef door = Door(1, 1, 6);
    door.data.push_back({AREA_DOOR_FADE, U8(fade)});
    Build({door});
    AreaTrigger(1);
    EXPECT_EQ(RoomDoorFadeKind(), fade);
  }
  AreaSetDoorHook(1, [](uint32_t a) { order.push_back(a); }, 11);
  SceSetLeaveHook([](uint32_t a) { order.push_back(a); }, 22);
  AreaTrigger(1);
  RoomExitCallbacksRun();
  // The second run must add nothing: each hook is called once per exit, the door's own before the
  // scene's.
  RoomExitCallbacksRun();
  EXPECT_EQ(order, (std::vector<uint32_t>{11, 22}));
  // A room jump goes through the same door handler.
  const Vec4 at{1.0f, 2.0f, 3.0f, 1.0f}, turn{0.0f, 0.5f, 0.0f, 0.0f};
  SceJumpRoom(0x20A, &at, &turn, 4, 2);
  EXPECT_EQ(g_SystemWork->nextRoom, 0x20A);
  EXPECT_EQ(g_SystemWork->nextRoomOption, 4);
  EXPECT_EQ(RoomDoorFadeKind(), 2);
}

TEST_F(AreaHandlersTest, ADamageAreaFiredByThePartnerStillDamagesThePlayer) {
  AreaDef damage;
  damage.kind = AREA_KIND_DAMAGE, damage.id = 1, damage.checker = AREA_CHECK_PLAYER | AREA_CHECK_PARTNER;
  damage.data = {{AREA_DAMAGE_VALUE, U32(35)}, {AREA_DAMAGE_LIFETIME, U32(5)}};
  Build({damage});
  Partner(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  // The player is 9,000 away, so only the partner, standing at the origin, can fire the area.
  Place(player_, Vec4{9000.0f, 0.0f, 0.0f, 1.0f});
  Frame();
  EXPECT_EQ(Recorded().playerDamage, (std::vector<int>{35}));
  EXPECT_EQ(Recorded().partnerDamage, (std::vector<int>{35}));
}

TEST_F(AreaHandlersTest, WallsAreBuiltForQuadsOnly) {
  AreaDef quad, cylinder;
  quad.kind = cylinder.kind = AREA_KIND_WALL;
  quad.id = 1, quad.shape = AREA_SHAPE_QUAD, cylinder.id = 2;
  Build({quad, cylinder});
  AreaRoomStart();
  EXPECT_TRUE(AreaFind(1)->wallsPresent);
  EXPECT_NE(AreaFind(1)->walls[0], nullptr);
  EXPECT_FALSE(AreaFind(2)->wallsPresent);
  EXPECT_EQ(AreaFind(2)->walls[0], nullptr);
  // Switching the area off must take its walls down too, or they would go on blocking after the
  // area is gone.
  AreaEnable(1, 0);
  EXPECT_FALSE(AreaFind(1)->wallsPresent);
}

TEST_F(AreaHandlersTest, ALandingIsBlockedByCharactersUpToId0x20Only) {
  AreaDef jump;
  jump.kind = AREA_KIND_JUMP, jump.id = 1;
  jump.data = {{AREA_JUMP_POINT, F32s({0.0f, 0.0f, 0.0f, 1.0f})}, {AREA_JUMP_YAW, F32s({0.0f})}};
  Build({jump});
  Vec4 point{};
  float yaw = 0.0f;
  int kind = 0;
  EnemyBase* big = Character(0x30, Vec4{0.0f, 0.0f, 300.0f, 1.0f});
  EXPECT_EQ(AreaFindJump(player_, &point, &yaw, &kind), 1);
  // The first character has to go, so that the refusal below can come only from the one with id
  // 0x20.
  g_EnemyPool.Release(big);
  Character(0x20, Vec4{0.0f, 0.0f, 300.0f, 1.0f});
  EXPECT_EQ(AreaFindJump(player_, &point, &yaw, &kind), 0);
  EXPECT_EQ(AreaFindNearestJump(player_, &point, &yaw, &kind), 0);
}

TEST_F(AreaHandlersTest, LookTargetsTakeSixtyDegreesAndEightyOnceChosen) {
  AreaDef look;
  look.kind = AREA_KIND_LOOK, look.id = 1;
  look.data = {{AREA_LOOK_POINT, F32s({0.0f, 0.0f, 1000.0f, 1.0f})},
               {AREA_LOOK_YAW, F32s({0.0f})},
               {AREA_LOOK_MODE, U8(0)},
               {AREA_LOOK_RADIUS, F32s({3000.0f})},
               {AREA_LOOK_EXTRA, F32s({0.0f})}};
  Build({look});
  // The chosen target is answered as a pointer to the data part of the area's entry, so it is
  // compared by address.
  const uint8_t* target = EntryOf(1) + AREA_DATA;
  Place(player_, Vec4{}, 61.0f * kDegree);
  AreaLookTargetStep();
  EXPECT_EQ(AreaLookTarget(), nullptr);
  Place(player_, Vec4{}, 59.0f * kDegree);
  AreaLookTargetStep();
  EXPECT_EQ(AreaLookTarget(), target);
  // The order of the four steps matters: 79 degrees is accepted only because the step at 59 chose
  // the target. From no target it would fail, as 61 did.
  Place(player_, Vec4{}, 79.0f * kDegree);
  AreaLookTargetStep();
  EXPECT_EQ(AreaLookTarget(), target);
  Place(player_, Vec4{}, 81.0f * kDegree);
  AreaLookTargetStep();
  EXPECT_EQ(AreaLookTarget(), nullptr);
}

TEST_F(AreaHandlersTest, TraversalWorksInPlayerKindTwoOnly) {
  AreaDef traversal;
  traversal.kind = AREA_KIND_TRAVERSAL, traversal.id = 1, traversal.data = {{AREA_TRAVERSAL_ROW, U8(1)}};
  Build({traversal});
  for (uint8_t kind : {0, 2}) {
    g_SystemWork->game.playerKind = kind;
    // Cleared on each turn, so that the input lock read below can come only from this turn's
    // trigger.
    g_SystemWork->room.gameFlags = 0;
    AreaTrigger(1);
    EvtRunTasks();
    EXPECT_EQ((g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED) != 0, kind == 2) << int(kind);
  }
}

// No traversal model is installed, so the prop cannot be made: the traversal ends at once and hands the
// player back unlocked and shown.
TEST_F(AreaHandlersTest, ATraversalWhosePropCannotBeMadeGivesThePlayerBack) {
  AreaDef traversal;
  traversal.kind = AREA_KIND_TRAVERSAL, traversal.id = 1, traversal.data = {{AREA_TRAVERSAL_ROW, U8(1)}};
  Build({traversal});
  g_SystemWork->game.playerKind = 2;
  g_SystemWork->room.gameFlags = 0;
  AreaTrigger(1);
  EvtRunTasks();
  // Checked first because an unlocked player at the end would also be the result of a traversal
  // that never began.
  ASSERT_NE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u) << "the traversal started";
  for (int i = 0; i < 4; ++i) EvtRunTasks();
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  EXPECT_NE(player_->flags & UNIT_ROOM_LIT, 0u) << "the unit flag the traversal cleared is back";
}

TEST_F(AreaHandlersTest, ItemUseStatusPresenceAndWarpAreas) {
  AreaDef presence, status, warp;
  presence.id = 1;
  status.kind = AREA_KIND_STATUS, status.id = 2;
  warp.kind = AREA_KIND_WARP, warp.id = 3;
  warp.data = {{AREA_WARP_POINT, F32s({5.0f, 6.0f, 7.0f, 1.0f})}, {AREA_WARP_YAW, F32s({0.5f})}};
  // The warp area is left out of this build, since it moves the player within the frame that
  // touches it and would spoil the contact checks.
  Build({presence, status});
  Frame();
  EXPECT_EQ(AreaHasObject(1, player_), 1);
  EXPECT_EQ(AreaUnitContact(player_), 1u);
  Build({warp});
  Frame();
  EXPECT_FLOAT_EQ(player_->position.z, 7.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 0.5f);
}

}  // namespace

}  // namespace scenario_area_area_handlers_test
