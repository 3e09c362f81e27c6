// Room 0x316: the first visit's scene, chapter end and map screen before the fight; the fight's sides
// and cap on a later visit and its end through door 1; area 2 back to room 0x30a; door 63; area 6's
// effect; the held item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3h_files.h"

namespace room_st3_r316_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x316;
constexpr uint32_t kVisited = Flag(0), kLeft = Flag(1), kFightLeft = Flag(2), kDoor = Flag(3);

class R316 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(52);
    StatFlagClear(85);
    StatFlagClear(SS_STAT_REQUEST_PENDING);
    St3Test::TearDown();
  }
  void Start(uint32_t flags) {
    Prepare();
    St3Test::Start(kRoom, flags, room_test::R316File(), R316Init);
  }
  void Prepare() {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    SceOneShotTableClear();
    scene_test::AreaDef held = ItemArea(131);
    held.kind = AREA_KIND_ITEM;
    Build({ScriptArea(1), ScriptArea(2), PresenceArea(3), PresenceArea(4), PresenceArea(5), PresenceArea(6),
           ScriptArea(7)},
          {held, ItemArea(132)});
    PlayerAway();
    SetObjectsAt({61, 62, 63});
    for (int n : {3, 4, 6, 7, 8, 9}) SetEntry(n)[EM_SET_ENTRY_STATE] = n == 4 || n == 6 || n == 7 ? 1 : 0;
  }
  static std::vector<std::string> Spawned() { return Lines("ActorFindEnemy"); }
  // The room's effects of bank 1 (the item area's glint left out).
  static std::vector<std::pair<int, int>> Bank1Effects() {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : scene_test::Recorded().effects)
      if (e.first == 1) out.push_back(e);
    return out;
  }
};

// The first visit: flag 0 and system flag 21, r316s00, the player placed, chapter 15's end, then the
// fight, slot 1 held black and the map screen; door 1 carries no hook in this visit.
TEST_F(R316, TheFirstVisitEndsChapter15BeforeTheFight) {
  Start(0);
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_TRUE(SysFlagTest(ROOM_SYS_FLAG_SCENE));
  ASSERT_TRUE(FramesUntil(R316Frame, "SsRequest", 10));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r316s00.evd"));
  EXPECT_TRUE(Traced("SceChapterEnd 15 -1"));
  EXPECT_EQ(g_SsContext.request, static_cast<uint32_t>(SS_REQUEST_MAP));
  // The fight's script is started after the chapter end's call (the results then hold the room's
  // scripts; the spawns themselves are the later visits' cases).
  const std::vector<std::string>& t = room_test::Trace();
  const int end = Position("SceChapterEnd 15 -1");
  EXPECT_EQ(std::count(t.begin() + end, t.end(), "RoomTaskStart"), 1);
  EXPECT_TRUE(Spawned().empty());
  ASSERT_NE(AreaFind(1), nullptr);
  EXPECT_EQ(AreaFind(1)->exitHook, nullptr);
}

// A later visit: 30 frames, then the sides by the area the player stands in (entries 4 and 6 are side
// A, 7 side B); elsewhere both sides.
TEST_F(R316, TheFightsSpawnsFollowTheSideThePlayerStandsOn) {
  struct Row {
    int area;  // -1 none
    std::vector<std::string> spawned;
  };
  const std::vector<std::string> all = {"ActorFindEnemy 4 made", "ActorFindEnemy 7 made", "ActorFindEnemy 6 made"};
  for (const Row& r : {Row{-1, all}, Row{5, all}, Row{4, {"ActorFindEnemy 4 made", "ActorFindEnemy 6 made"}},
                       Row{3, {"ActorFindEnemy 7 made"}}}) {
    SCOPED_TRACE(r.area);
    Start(kVisited);
    if (r.area >= 0) PlayerTo(At(r.area));
    RoomFrames(R316Frame, 29);
    EXPECT_TRUE(Spawned().empty()) << "30 frames first";
    RoomFrames(R316Frame, 10);
    EXPECT_EQ(Spawned(), r.spawned);
    ASSERT_NE(AreaFind(1), nullptr);
    EXPECT_NE(AreaFind(1)->exitHook, nullptr);
  }
}

// Four live fighters of types 0x10 to 0x20 hold the spawns back; one fewer lets the next one in.
TEST_F(R316, FourLiveFightersHoldTheSpawnsBack) {
  Start(kVisited);
  std::vector<EnemyBase*> fighters;
  for (int n = 20; n < 24; ++n) fighters.push_back(Placed(n, Vec4{0.0f, 0.0f, -70000.0f, 1.0f}, 0x11));
  RoomFrames(R316Frame, 60);
  EXPECT_TRUE(Spawned().empty());
  Deactivate(fighters[0]);
  RoomFrames(R316Frame, 1);
  EXPECT_EQ(Spawned(), (std::vector<std::string>{"ActorFindEnemy 4 made", "ActorFindEnemy 7 made"}))
      << "one of each side in a frame";
}

// Door 1's hook: flag 2, the fight's enemies removed and entries 3, 8 and 9 marked; the next entry
// starts no fight and arms no hook.
TEST_F(R316, LeavingThroughDoor1EndsTheFightForGood) {
  Start(kVisited);
  ASSERT_NE(AreaFind(1)->exitHook, nullptr);
  AreaFind(1)->exitHook(0);
  EXPECT_NE(RoomGetState(kRoom)->flags & kFightLeft, 0u);
  EXPECT_TRUE(Traced("SceRemoveEnemies"));
  for (int n : {3, 8, 9}) EXPECT_EQ(g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] & 1u, 1u) << n;
  Start(kVisited | kFightLeft);
  RoomFrames(R316Frame, 60);
  EXPECT_TRUE(Spawned().empty());
  EXPECT_EQ(AreaFind(1)->exitHook, nullptr);
}

// Area 2: flag 1, slot 2 to black over 60 frames, progress flag 52, the jump to room 0x30a and system
// flag 21. Door 13 is closed only while flag 1 is clear; with it, area 2 does nothing.
TEST_F(R316, Area2FadesOutAndGoesBackTo30aOnce) {
  for (bool left : {false, true}) {
    SCOPED_TRACE(left);
    EtcReset();
    DoorAt(13);
    Start(kVisited | kFightLeft | (left ? kLeft : 0u));
    EXPECT_EQ(Traced("EmDoorClose"), !left);
    AreaTrigger(2);
    RoomFrames(R316Frame, 5);
    EXPECT_EQ(Traced("SceJumpRoom"), !left);
    EXPECT_EQ(GameProgressFlagTest(52) != 0, !left);
    if (!left) {
      EXPECT_EQ(scene_test::Recorded().fades, std::vector<int>{2060});
      EXPECT_NE(RoomGetState(kRoom)->flags & kLeft, 0u);
      EXPECT_TRUE(SysFlagTest(ROOM_SYS_FLAG_SCENE));
    }
    GameProgressFlagClear(52);
  }
}

// Area 6 in and out: its effect and status flag 85 inside, the leaving effect outside, each change
// held 30 frames.
TEST_F(R316, Area6CarriesItsEffectInAndOut) {
  Start(kVisited | kFightLeft);
  using Effects = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Bank1Effects(), (Effects{{1, 2}}));
  PlayerTo(At(6));
  RoomFrames(R316Frame, 3);
  EXPECT_EQ(Bank1Effects(), (Effects{{1, 2}, {1, 0}}));
  EXPECT_TRUE(StatFlagTest(85));
  PlayerAway();
  RoomFrames(R316Frame, 10);
  EXPECT_TRUE(StatFlagTest(85)) << "held 30 frames";
  RoomFrames(R316Frame, 25);
  EXPECT_EQ(Bank1Effects(), (Effects{{1, 2}, {1, 0}, {1, 1}}));
  EXPECT_FALSE(StatFlagTest(85));
}

// Door 63 swings +110 degrees once; entered again it is open at once.
TEST_F(R316, Door63OpensOnce) {
  constexpr float kSwing = 110.0f * 3.14159265f / 180.0f;
  Start(kVisited | kFightLeft);
  AreaTrigger(7);
  RoomFrames(R316Frame, 50);
  EXPECT_NEAR(SetObjGet(63)->rotation.y, kSwing, 1e-4f);
  EXPECT_NE(RoomGetState(kRoom)->flags & kDoor, 0u);
  Start(kVisited | kFightLeft | kDoor);
  EXPECT_NEAR(SetObjGet(63)->rotation.y, kSwing, 1e-4f);
  EXPECT_EQ(AreaIsEnabled(7), 0);
}

// Item area 131's pickup is put back where it was shown, its fall speed zeroed, every frame until bit
// 0x1 of scenery word 6; then it is left alone.
TEST_F(R316, TheHeldItemStaysUntilScenery6ReleasesIt) {
  Prepare();
  Enter(kRoom, room_test::R316File());
  RoomGetState(kRoom)->flags = kVisited | kFightLeft;
  ModelObject* pickup = SetObjGet(61);
  ASSERT_NE(AreaFind(131), nullptr);
  AreaFind(131)->pickup.Set(pickup);
  const Vec4 at = pickup->position;
  Init(R316Init);
  uint16_t* word = RoomGetEtcWord(6, kRoom);
  ASSERT_NE(word, nullptr);
  *word = 0;
  const Vec4 fallen{at.x, at.y - 500.0f, at.z, 1.0f};
  ModelSetPos(pickup, &fallen);
  AreaFind(131)->fallSpeed = 30.0f;
  RoomFrames(R316Frame, 1);
  EXPECT_FLOAT_EQ(pickup->position.y, at.y);
  EXPECT_FLOAT_EQ(AreaFind(131)->fallSpeed, 0.0f);
  *word |= 0x1;
  RoomFrames(R316Frame, 1);
  ModelSetPos(pickup, &fallen);
  RoomFrames(R316Frame, 2);
  EXPECT_FLOAT_EQ(pickup->position.y, at.y - 500.0f) << "released";
}

}  // namespace

}  // namespace room_st3_r316_test
