// The movement checks of the common family on marker points, doors, topplers, jump areas and ledges
// built by the test: the "EMI" block refused when its count does not fit, the marker checks without a
// block, the door scan, the carrying member's way, the group points, the jump areas and the long jumps
// of rooms 0x513 and 0x532.
#include <gtest/gtest.h>

#include <string>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/path/em_obstacles.h"
#include "prog/enemy/family/path/em_path.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/scenario/route/route.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_path_test {

namespace {

using family_test::Bytes;
using family_test::EmiBlock;
using family_test::FamilyTest;
using family_test::Marker;

class PathTest : public FamilyTest {};

TEST_F(PathTest, AMarkerBlockWhoseCountDoesNotFitIsRefusedAndTheRoomHasNoMarkers) {
  Bytes good = EmiBlock({{{0, 0, 0, 1}, 0, 12, 0, 0, 0}, {{100, 0, 0, 1}, 1.5f, 15, 2, 3, 4}});
  ASSERT_NE(Markers(good), nullptr);
  EXPECT_EQ(EmiPointCount(), 2u);
  EmiPoint p;
  ASSERT_TRUE(EmiPointGet(1, &p));
  EXPECT_EQ(p.position.x, 100.0f);
  EXPECT_EQ(p.yaw, 1.5f);
  EXPECT_EQ(p.kind, 15);
  EXPECT_EQ(p.subKind, 2);
  EXPECT_EQ(p.paramA, 3);
  EXPECT_EQ(p.paramB, 4);
  EXPECT_FALSE(EmiPointGet(2, &p));
  // The state byte is written in the block, point by point, and only within its count.
  ASSERT_TRUE(EmiPointSetState(1, 9));
  ASSERT_TRUE(EmiPointGet(1, &p));
  EXPECT_EQ(p.paramA, 9);
  EXPECT_EQ(p.subKind, 2);
  EXPECT_EQ(p.paramB, 4);
  ASSERT_TRUE(EmiPointGet(0, &p));
  EXPECT_EQ(p.paramA, 0);
  EXPECT_FALSE(EmiPointSetState(2, 9));
  Bytes longCount = EmiBlock({{{0, 0, 0, 1}, 0, 12, 0, 0, 0}}, 2);
  EXPECT_EQ(Markers(longCount), nullptr);
  EXPECT_EQ(std::string(RoomBlockLastError()), "EMI block: 2 points of 64 bytes from offset 16 do not fit in its 80 bytes");
  EXPECT_EQ(EmiPointCount(), 0u);
  Bytes huge = EmiBlock({}, 0x4000000);  // 16 + 64 x count wraps in 32 bits
  EXPECT_EQ(Markers(huge), nullptr);
  Bytes header(8, 0);
  EXPECT_EQ(Markers(header), nullptr);
  EXPECT_EQ(std::string(RoomBlockLastError()), "EMI block: 8 bytes, shorter than its 16-byte header");
  // A kept block counts only while the room shows it.
  ASSERT_NE(Markers(good), nullptr);
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
  EXPECT_EQ(EmiPointCount(), 0u);
  EXPECT_FALSE(EmiPointSetState(0, 3)) << "nor is it written once the room has gone";
}

TEST_F(PathTest, WithoutMarkersTheChecksDoNothingAndTheEscapeTakesTheDoorAreas) {
  StandingPlayer({0, 0, 6000, 1}, 0.0f);
  EmCommon* u = Member({0, 0, 0, 1});
  u->behaviourKind = 1;
  Track(u);
  EXPECT_EQ(EmCommonCheckJumpDown(u), 0);
  EXPECT_EQ(EmCommonCheckDropPoint(u), 0);
  EXPECT_EQ(EmCommonCheckGatherPoint(u), 0);
  EXPECT_EQ(EmTryAmbushPoint(u), 0);
  EXPECT_FALSE(EmCommonFindExitPair(u));
  EmCommonFindEscapePoint(u);
  EXPECT_EQ(u->goalPoint.x, 0.0f);
  EXPECT_EQ(u->goalPoint.z, 0.0f);
  // The door areas compete by the rule: the first one toward the player is replaced by the second.
  scene_test::AreaDef door;
  door.kind = AREA_KIND_DOOR, door.id = 1, door.z = 3000;
  scene_test::AreaDef exit = door;
  exit.id = 2, exit.x = -4000, exit.z = -1000;
  Areas({door, exit});
  EmCommonFindEscapePoint(u);
  EXPECT_EQ(u->goalPoint.x, -4000.0f);
  EXPECT_EQ(u->goalPoint.y, 300.0f) << "the centre raised by 300";
  // With the block: its exits (parameter B 0) reached through the route network first; a gather point
  // sends a post keeper home.
  const Bytes route = scenario_test::RouteBlock({{0, 0, 0, {1}}, {5000, 0, 0, {0}}}, {{0, 1}, {0, 1}});
  ASSERT_TRUE(RouteLoad(route.data(), static_cast<uint32_t>(route.size()), "test"));
  Bytes block = EmiBlock({{{5000, 0, 0, 1}, 0, 5, 0, 0, 0}, {{0, 0, 2000, 1}, 0, 12, 0, 0, 0}});
  Markers(block);
  EmCommonFindEscapePoint(u);
  EXPECT_EQ(u->goalPoint.x, 5000.0f);
  EXPECT_EQ(EmCommonCheckGatherPoint(u), 1);
  EXPECT_TRUE(u->aiFlags & EM_AI_RETURNING);
  EXPECT_EQ(u->routine[1], EM_MOVE_HOLD);
  RouteLoad(nullptr, 0, nullptr);
}

TEST_F(PathTest, ALockedDoorEndsTheScanEvenWithAFreeDoorBehindIt) {
  StandingPlayer({0, 0, 3000, 1}, kMathPi);  // near: a member waits rather than walks through
  EmCommon* u = Member({0, 0, 0, 1});
  Track(u);
  EnemyBase* locked = enemy_test::Plain(0x51, {0, 0, 500, 1});
  EnemyBase* free = enemy_test::Plain(0x51, {0, 0, 300, 1});
  family.doorState[locked] = EM_DOOR_LOCKED;
  EXPECT_EQ(EmTryBashDoor(u, 0), 0);
  EXPECT_TRUE(family.doorsOpened.empty());
  EXPECT_EQ(u->routine[1], 0);
  family.doorState[locked] = EM_DOOR_GONE;
  family.doorState.erase(locked);
  locked->hp = 0;  // no longer a door that counts
  EXPECT_EQ(EmTryBashDoor(u, 0), 1);
  EXPECT_EQ(u->routine[1], 61) << "the free door: it waits";
  // Carrying the partner it opens the door and goes on; with the player far it opens and walks on.
  EmSetMove(u, 16);
  u->aiFlags |= EM_AI_PARTNER_HELD;
  EXPECT_EQ(EmTryBashDoor(u, 0), 1);
  ASSERT_EQ(family.doorsOpened.size(), 1u);
  EXPECT_EQ(family.doorsOpened[0], free);
  EXPECT_EQ(u->routine[1], 16);
  u->aiFlags &= ~EM_AI_PARTNER_HELD;
  u->playerDist2 = 6000.0f * 6000.0f;
  EXPECT_EQ(EmTryBashDoor(u, 0), 0);
  EXPECT_EQ(family.doorsOpened.size(), 2u);
  // The check of the walking state tries doors only on frame 9 of the stuck cycle.
  u->playerDist2 = 1000.0f * 1000.0f;
  EmSetMove(u, 10);
  u->blockedFrames = 8;
  EmCommonCheckPath(u);
  EXPECT_EQ(u->routine[1], 10);
  u->blockedFrames = 24;
  EmCommonCheckPath(u);
  EXPECT_EQ(u->routine[1], 61);
}

TEST_F(PathTest, ACarryingMemberPushesTopplersTheOthersWaitOrPush) {
  StandingPlayer({0, 0, 9000, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  EnemyBase* t = enemy_test::Plain(0x55, {0, 0, 1000, 1});
  t->body.flags |= HIT_BODY_ON;
  u->aiFlags |= EM_AI_PARTNER_HELD;
  EXPECT_EQ(EmTryBashToppler(u), 1);
  ASSERT_EQ(family.pushed.size(), 1u);
  u->aiFlags &= ~EM_AI_PARTNER_HELD;
  EXPECT_EQ(EmTryBashToppler(u), 1);
  EXPECT_EQ(u->routine[1], 62);
  t->variant = 1;
  EXPECT_EQ(EmTryBashToppler(u), 1);
  EXPECT_EQ(u->routine[1], 61);
  t->position.x = 1100;  // beyond 1000 sideways of it
  EmSetMove(u, 16);
  EXPECT_EQ(EmTryBashToppler(u), 0);
}

TEST_F(PathTest, AGroupWaitsUntilParameterAOthersStandAtItsWaitPoint) {
  StandingPlayer({10000, 0, 0, 1}, 0.0f);
  for (uint8_t needed : {0, 3}) {
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    StandingPlayer({10000, 0, 0, 1}, 0.0f);
    Bytes block = EmiBlock({{{0, 0, 1000, 1}, 0, 15, 0, needed, 7},
                            {{10000, 0, 1000, 1}, 0, 15, 2, 0, 7},
                            {{20000, 0, 20000, 1}, 0, 15, 1, 0, 7}});
    Markers(block);
    EmCommon* u = Member({0, 0, 0, 1});
    u->StartHunting();
    std::vector<EmCommon*> others;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(EmTryAmbushPoint(u), needed == 0 ? 1 : 0) << int(needed) << " with " << i;
      if (needed == 0) break;
      others.push_back(Member({500.0f * (i + 1), 0, 0, 1}));
    }
    if (needed) {
      EXPECT_EQ(EmTryAmbushPoint(u), 1) << "three others at the wait point";
    }
    EXPECT_EQ(u->orderKind, 12u);
    EXPECT_FLOAT_EQ(u->goalPoint.x, 20000.0f) << "the order keeps the target point as given";
    EXPECT_FALSE(u->aiFlags & EM_AI_HUNTING);
  }
}

TEST_F(PathTest, AJumpAreaAheadSendsTheMemberUp) {
  StandingPlayer({0, 0, 9000, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  Track(u);
  u->moveTarget.y = 2000;
  scene_test::AreaDef jump;
  jump.kind = AREA_KIND_JUMP, jump.id = 1;
  jump.data = {{AREA_JUMP_POINT, scene_test::F32s({0, 0, 600, 1})},
               {AREA_JUMP_YAW, scene_test::F32s({0.3f})},
               {AREA_JUMP_KIND, scene_test::U8(2)}};
  Areas({jump});
  EXPECT_EQ(EmClimbAhead(u), 1);
  EXPECT_EQ(u->routine[1], 65);
  EXPECT_EQ(u->routine[3], 2);
  EXPECT_FLOAT_EQ(u->chosenYaw, 0.3f);
  EmSetMove(u, 16);
  EmCommon* v = Member({0, 0, 0, 1}, 0.0f, 2, 0, 0x1d);  // a module that knows variant 2
  Track(v);
  v->moveTarget.y = 2000;
  EXPECT_EQ(EmClimbAhead(v), 1);
  EXPECT_EQ(v->routine[1], 69);
  EXPECT_FLOAT_EQ(v->alarmPoint.y, 2000.0f) << "raised by 1000 a direction step";
  EmSetMove(u, 16);
  u->moveTarget.y = 500;
  EXPECT_EQ(EmClimbAhead(u), 0) << "the target not 1000 above";
}

// In rooms 0x513 and 0x532, with the room's jump block stored, only the long jumps of the room's
// bands: (z, |yaw|, enemy height minus the floor 3000 ahead) decide; elsewhere, or without the block,
// the ordinary jump needs the floor 4500 ahead within 1000 of the member's height.
TEST_F(PathTest, TheLongJumpRowsOfRooms0x513And0x532) {
  StandingPlayer({0, 0, 90000, 1}, 0.0f);
  struct Case {
    uint16_t room;
    bool block;
    float z, yaw, floor;
    int jumps, longJump;
  } cases[] = {
      {0x513, true, -21000, 0.0f, -1000, 1, 1},   // A 0 <= 0.4, d 1000 in 700..2000
      {0x513, true, -21000, 0.0f, -200, 0, 0},    // d 200 too small
      {0x532, true, -16000, kMathPi, 500, 1, 1},  // A >= 2.34, d -500 in -500..2000
      {0x513, true, -16000, 0.0f, 500, 0, 0},     // facing the wrong way for the band
      {0x513, true, -3000, kMathPi, 1000, 1, 1},  // above -7000: d -1000 in -2000..-500
      {0x513, true, -23000, 0.0f, -900, 1, 0},    // below z -22000 the ordinary jump
      {0x513, false, -21000, 0.0f, -1000, 1, 0},  // no block: the ordinary jump
      {0x105, false, -21000, 0.0f, -1000, 1, 0},
      {0x105, false, -21000, 0.0f, -1500, 0, 0},  // the floor 1500 below
  };
  uint8_t block[16] = {};
  for (const Case& c : cases) {
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    HitSystemInit(0, 16, nullptr, 0);
    g_SystemWork->game.currentRoom = c.room;
    EmJumpBlockSet(c.block ? block : nullptr, sizeof block);
    // The member's floor at 0 to 1000 ahead, then the floor of the case; a jumpable edge 400 ahead,
    // facing the member.
    const float k = std::cos(c.yaw), s = 0.0f;
    Floor(0, c.z - 1000 * k, c.z + 1000 * k);
    Floor(c.floor, c.z + 1000 * k, c.z + 7000 * k);
    const Vec4 edge{0, 0, c.z + 400.0f * k, 1};
    Wall(&HitSysSat, {edge.x - 1000 * k, -1000, edge.z + 1000 * s, 1}, {edge.x + 1000 * k, -1000, edge.z - 1000 * s, 1}, 0x80000);
    EmCommon* u = Member({0, 0, c.z, 1}, c.yaw);
    EXPECT_EQ(EmTryObstacle(u), c.jumps) << c.room << " z " << c.z << " floor " << c.floor;
    if (c.jumps) {
      EXPECT_EQ(u->routine[1], 68);
      EXPECT_EQ(u->longJump, c.longJump) << c.room << " z " << c.z;
    }
  }
  EXPECT_EQ(EmJumpBlockSet(block, 0), ROOM_BLOCK_REFUSED);
  EXPECT_FALSE(EmJumpBlockStored());
  EXPECT_EQ(std::string(RoomBlockLastError()), "jump block: 0 bytes: the block is empty");
}

// The step-in (jump-down) points: a side point 1500 to 2500 away whose landing 2000 to its side lies
// within 1200 gives its yaw and 23 (argument 1 for side A, 0 for side B); the throw point within 1500
// gives 26 to a crossbow carrier only; the player must stand 5000 or more from the point within 60
// degrees of its yaw.
TEST_F(PathTest, AStepInPointTakesTheMemberOnlyWhereTheRuleHolds) {
  struct Case {
    const char* name;
    Marker point;
    uint8_t held;
    Vec4 player;
    uint8_t sub, argument;  // 0: no switch
  } cases[] = {
      {"side A", {{-2000, 0, 0, 1}, 0.3f, EMI_KIND_JUMP, EMI_JUMP_SIDE_A, 0, 0}, 0, {0, 0, 9000, 1}, 23, 1},
      {"side B", {{2000, 0, 0, 1}, -0.3f, EMI_KIND_JUMP, EMI_JUMP_SIDE_B, 0, 0}, 0, {0, 0, 9000, 1}, 23, 0},
      {"throw point", {{1000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_THROW, 0, 0}, 8, {0, 0, 9000, 1}, 26, 0},
      {"throw point, no crossbow", {{1000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_THROW, 0, 0}, 0, {0, 0, 9000, 1}, 0, 0},
      {"player near the point", {{-2000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_SIDE_A, 0, 0}, 0, {-2000, 0, 4000, 1}, 0, 0},
      {"player off its yaw", {{-2000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_SIDE_A, 0, 0}, 0, {-9000, 0, -2000, 1}, 0, 0},
      {"point too near", {{-1200, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_SIDE_A, 0, 0}, 0, {0, 0, 9000, 1}, 0, 0},
      {"landing too far", {{-2000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_SIDE_B, 0, 0}, 0, {0, 0, 9000, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes block = EmiBlock({c.point});
    Markers(block);
    StandingPlayer(c.player, 0.0f);
    EmCommon* u = Member({0, 0, 0, 1});
    u->heldKind = c.held;
    u->routine[1] = 16;
    EXPECT_EQ(EmCommonCheckJumpDown(u), c.sub ? 1 : 0) << c.name;
    EXPECT_EQ(u->routine[1], c.sub ? c.sub : 16) << c.name;
    if (c.sub == 23) {
      EXPECT_EQ(u->routine[3], c.argument) << c.name;
      EXPECT_FLOAT_EQ(u->rotation.y, c.point.yaw) << c.name;
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

}  // namespace enemy_family_path_test
