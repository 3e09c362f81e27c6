// Room 0x327: the start table and the feed (only below 8 active with game flag 64; nothing after progress
// flag 65); the lock scene, then a gate only after it and a yes, the lift only with both gates (and its
// rebuild on a return); the director's table (the area touched by the draw mod 3, else mod 4); the group
// moves walking a fed unit by its entry; the ambush after five losses; door 1's two enemies; the
// checkpoint once; the scenery hidden in area 12.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3mid_files.h"
#include "room/st3/st3mid_hold.h"

namespace room_st3_r327_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x327;
constexpr uint8_t kId = 29;
constexpr int kStart[][2] = {{0, 121}, {1, 122}, {4, 125}, {5, 129}, {6, 130}, {7, 133}, {8, 134}, {9, 142}, {31, 156}};

uint32_t g_draw = 0;

class R327 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    g_SystemWork->game.enemySetList = 7;
    GameProgressFlagClear(65);
    RoomDoorUnlockOff(107);
    ItemInventoryInit();
    ItemInventoryClear();
    items_ = room_test::R327Items();
    RoomItmTableAlloc();
    ASSERT_EQ(RoomItmTableFill(items_.data(), static_cast<uint32_t>(items_.size())), ROOM_BLOCK_TAKEN);
  }
  void TearDown() override {
    MathRandSourceSet(nullptr);
    RoomItmTableFree();
    g_SystemWork->game.enemySetList = 6;
    GameProgressFlagClear(65);
    St3Test::TearDown();
  }
  // The room entered with its flags; `placed` entries stand as id-29 characters of this visit (at the
  // entry's number times 100 along x, far from the player).
  void Start(uint32_t flags, const std::vector<int>& placed = {}) {
    ClearScene();
    EtcReset();
    scene_test::Recorded() = scene_test::Calls{};
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t a : {3, 4, 5, 6, 24, 27}) areas.push_back(ScriptArea(a, false));
    for (uint8_t a : {9, 10, 11, 12, 13, 14, 15}) areas.push_back(PresenceArea(a));
    areas.push_back(FlagArea(64));
    Build(areas);
    PlayerAway();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjPoolInit(40);
    SetObjectsAt({8, 82, 124, 125});
    door1_ = DoorAt(1);
    for (int e : placed) units_[e] = Placed(e, Vec4{100.0f * static_cast<float>(e), 0.0f, 60000.0f, 1.0f}, kId);
    St3Test::Start(kRoom, flags, room_test::R327File(), R327Init);
  }
  static void Frames(int n) { RoomFrames(R327Frame, n); }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static bool Opened(int message) {
    const auto& m = scene_test::Recorded().messages;
    return std::find(m.begin(), m.end(), message) != m.end();
  }
  static uint32_t RoomFlags() { return RoomGetState(kRoom)->flags; }
  // The lock scene played out from area 6 (its cameras done at once here) and the lock undone by item 116.
  void LockAndValve() {
    AreaTrigger(6);
    Frames(80);
    ASSERT_NE(RoomFlags() & Flag(13), 0u) << "the lock scene";
    g_ItemInventory.used = 116;
    Frames(40);
    ASSERT_EQ(RoomFlags() & Flag(12), 0u) << "the lock undone";
  }
  // The gate's area with the answer given.
  static void Gate(int area, uint8_t answer) {
    scene_test::Recorded().answer = answer;
    AreaTrigger(area);
    Frames(30);
  }

  EnemyBase* door1_ = nullptr;
  EnemyBase* units_[256] = {};
  scenario_test::Bytes items_;
};

// The start table's nine pairs are bound at set-up; the feed's three wait for game flag 64 (a flag area)
// and fewer than 8 active, one a frame. After progress flag 65 nothing is bound and the room's id-29
// entries are switched off.
TEST_F(R327, TheStartTableAndTheFeedAndProgressFlag65) {
  Start(0);
  for (const auto& p : kStart) EXPECT_TRUE(Traced("Bind " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " none"));
  Frames(10);
  EXPECT_FALSE(Traced("Bind 19 143 none")) << "no flag 64 yet";
  PlayerTo(FlagAt(64));
  Frames(1);
  EXPECT_TRUE(Traced("Bind 19 143 none"));
  EXPECT_FALSE(Traced("Bind 10 147 none")) << "one a frame";
  Frames(4);
  EXPECT_TRUE(Traced("Bind 10 147 none"));
  EXPECT_TRUE(Traced("Bind 2 123 none"));

  std::vector<int> eight;
  for (int e = 200; e < 208; ++e) eight.push_back(e);
  Start(0, eight);
  PlayerTo(FlagAt(64));
  Frames(10);
  EXPECT_FALSE(Traced("Bind 19 143 none")) << "eight active";

  SetEntry(140, kId);
  GameProgressFlagSet(65);
  Start(0);
  EXPECT_EQ(Calls("Bind "), 0);
  PlayerTo(FlagAt(64));
  Frames(10);
  EXPECT_EQ(Calls("Bind "), 0);
  EXPECT_EQ(g_SystemWork->game.enemySet[140][EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED, 0);
}

// Area 4 before the lock scene starts it: entry 158 bound, the lock object made from item 116 and pushed
// in by (100, 100, 0), room flags 12 and 13, then the reinforcements (R1) and no gate. While the lock holds
// the gate's area only shows message 4; once item 116 undid it, the question: a no opens nothing, a yes
// gate A (camera 4, sound 31). The lift waits for gate B too, then rises 40 a frame to exactly 9400 with its
// loop sound stopped at the end, door-unlock 107 set and areas 5 and 6 off. A return rebuilds it at once.
TEST_F(R327, AGateOpensOnlyAfterTheLockSceneAndAYesAndTheLiftOnlyWithBoth) {
  Start(0);
  AreaTrigger(4);
  Frames(80);
  EXPECT_TRUE(Traced("Bind boss 158 none"));
  EXPECT_TRUE(Traced("SetObjCreate"));
  for (int cam : {17, 9, 15, 13, 14, 3}) EXPECT_TRUE(Traced("CamSetById " + std::to_string(cam))) << cam;
  EXPECT_NE(RoomFlags() & Flag(12), 0u);
  EXPECT_NE(RoomFlags() & Flag(13), 0u);
  EXPECT_EQ(RoomFlags() & Flag(0), 0u) << "no gate from the lock's area";
  EXPECT_TRUE(Traced("Bind 25 148 none")) << "the reinforcements";
  EXPECT_EQ(SceEventLockDepth(), 0);
  Gate(4, 1);
  EXPECT_TRUE(Opened(4)) << "the lock's message";
  EXPECT_EQ(RoomFlags() & Flag(0), 0u);
  g_ItemInventory.used = 116;
  Frames(40);
  EXPECT_NE(RoomFlags() & Flag(11), 0u);
  EXPECT_EQ(RoomFlags() & Flag(12), 0u);
  EXPECT_EQ(AreaIsEnabled(24), 0);
  Gate(4, 2);
  EXPECT_TRUE(Opened(1)) << "the question";
  EXPECT_EQ(RoomFlags() & Flag(0), 0u) << "answered no";
  EXPECT_EQ(SceEventLockDepth(), 0);
  const float low = SetObjGet(82)->position.y;
  Gate(4, 1);
  EXPECT_NE(RoomFlags() & Flag(0), 0u);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_TRUE(Traced("CamSetById 4"));
  EXPECT_FLOAT_EQ(SetObjGet(82)->position.y, low) << "one gate: no lift";
  EXPECT_FALSE(RoomDoorUnlockIs(107));
  scene_test::Recorded().sounds.clear();
  Gate(3, 1);
  EXPECT_NE(RoomFlags() & Flag(1), 0u);
  Frames(300);
  EXPECT_FLOAT_EQ(SetObjGet(82)->position.y, 9400.0f);
  EXPECT_TRUE(Traced("LiftSoundStop"));
  EXPECT_TRUE(RoomDoorUnlockIs(107));
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);
  const auto& s = scene_test::Recorded().sounds;
  EXPECT_NE(std::find(s.begin(), s.end(), std::pair<int, int>{6, 1}), s.end()) << "the lift's loop";

  Start(Flag(0) | Flag(1) | Flag(11) | Flag(13));
  EXPECT_FLOAT_EQ(SetObjGet(82)->position.y, 9400.0f);
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  RoomDoorUnlockOff(107);
}

// Once an id-29 enemy has gone, the director draws: the first area of 12, 11, 9 and 10 the player touches
// chooses by the draw mod 3, none by mod 4; the first group's first free pair comes, then (below 9 active)
// the second's.
TEST_F(R327, TheDirectorChoosesItsGroupsByTheAreaAndTheDraw) {
  struct Case {
    int area;
    uint32_t draw;
    const char* first;
    const char* second;
  };
  const Case cases[] = {{12, 0, "Bind 15 128 none", "Bind 11 126 none"},
                        {12, 4, "Bind 11 126 none", "Bind 13 137 none"},
                        {11, 2, "Bind 13 137 none", "Bind 18 139 none"},
                        {9, 1, "Bind 15 128 none", "Bind 13 137 none"},
                        {10, 5, "Bind 11 126 none", "Bind 18 139 none"},
                        {-1, 3, "Bind 13 137 none", "Bind 18 139 none"},
                        {-1, 6, "Bind 11 126 none", "Bind 13 137 none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area << " " << c.draw);
    Start(Flag(2), {121, 122});
    LockAndValve();
    if (c.area >= 0) PlayerTo(At(c.area));
    g_draw = c.draw;
    MathRandSourceSet([] { return g_draw; });
    Frames(2);
    room_test::Trace().clear();
    Deactivate(units_[121]);
    Frames(2);
    MathRandSourceSet(nullptr);
    const std::vector<std::string> binds = Lines("Bind ");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0], c.first);
    EXPECT_EQ(binds[1], c.second);
  }
}

// While the player stands in area 13, an active slot not walking and outside areas 13 to 15 walks a path;
// a slot the feed bound walks by the entry the feed gave it.
TEST_F(R327, TheGroupMovesWalkAFedUnitByItsEntry) {
  Start(0, {143});
  PlayerTo(FlagAt(64));
  Frames(3);
  ASSERT_TRUE(Traced("Bind 19 143 made"));
  PlayerTo(At(13));
  Frames(2);
  EXPECT_TRUE((Calls("Path 19 143 ") > 0));
}

// Five of the room's bound units gone (the start table's, all standing first): one more comes in under
// camera 5 (slot 3, entry 124), once (room flag 2); with the player in area 11 slot 32 with entry 157 under
// camera 7.
TEST_F(R327, TheAmbushFollowsFiveLosses) {
  for (bool near : {false, true}) {
    SCOPED_TRACE(near);
    Start(0, {121, 122, 125, 129, 130, 133, 134, 142, 156});
    if (near) PlayerTo(At(11));
    Frames(2);
    EXPECT_FALSE((Calls("Bind 3 ") > 0)) << "none gone yet";
    for (int e : {121, 122, 125, 129}) Deactivate(units_[e]);
    Frames(2);
    EXPECT_EQ(RoomFlags() & Flag(2), 0u) << "four gone";
    Deactivate(units_[130]);
    Frames(3);
    EXPECT_NE(RoomFlags() & Flag(2), 0u);
    EXPECT_TRUE(Traced(near ? "Bind 32 157 none" : "Bind 3 124 none"));
    EXPECT_TRUE(Traced(near ? "CamSetById 7" : "CamSetById 5"));
    EXPECT_EQ(SceEventLockDepth(), 0);
    Start(Flag(2), {121, 122, 125, 129, 130});
    for (int e : {121, 122, 125, 129, 130}) Deactivate(units_[e]);
    Frames(3);
    EXPECT_FALSE((Calls("Bind 3 ") > 0));
    EXPECT_FALSE((Calls("Bind 32 ") > 0));
  }
}

// Door 1 opened: room flag 16 and entries 131 and 132 called (below 8 active); area 27's checkpoint saves
// once; set objects 124, 8 and 125 are hidden while the player touches area 12.
TEST_F(R327, DoorOneTheCheckpointAndTheHiddenScenery) {
  Start(0);
  Frames(2);
  EXPECT_FALSE((Calls("ActorFindEnemy") > 0));
  ASSERT_NE(door1_, nullptr);
  DoorOf(door1_)->doorBits |= DOOR_OPEN;
  Frames(2);
  EXPECT_NE(RoomFlags() & Flag(16), 0u);
  EXPECT_TRUE(Traced("ActorFindEnemy 131 none"));
  EXPECT_TRUE(Traced("ActorFindEnemy 132 none"));
  AreaTrigger(27);
  Frames(2);
  AreaTrigger(27);
  Frames(2);
  EXPECT_EQ(Count("GameSnapshotSave"), 1);
  EXPECT_NE(RoomFlags() & Flag(15), 0u);
  for (int n : {124, 8, 125}) EXPECT_TRUE(Shown(n)) << n;
  PlayerTo(At(12));
  Frames(2);
  for (int n : {124, 8, 125}) EXPECT_FALSE(Shown(n)) << n;
  PlayerAway();
  Frames(2);
  for (int n : {124, 8, 125}) EXPECT_TRUE(Shown(n)) << n;
}

// Areas 4 and 6 firing in one frame play the lock scene once. Skipped while its camera still moves, the
// lock scene ends as played out (its three effects, the reinforcements); the reinforcements skipped at
// their first camera still bring the R2 pairs from the count left on (none of id 29 stands: all four).
TEST_F(R327, TheLockSceneOnceAndItsSkipsKeepTheReinforcements) {
  Start(Flag(2));
  AreaTrigger(4);
  AreaTrigger(6);
  Frames(80);
  EXPECT_EQ(Count("Bind boss 158 none"), 1) << "one lock scene";

  Start(Flag(2));
  room_test::HoldCamera(true);
  AreaTrigger(6);
  Frames(3);
  ASSERT_TRUE(Traced("CamSetById 17"));
  EXPECT_FALSE(Traced("Bind 25 148 none"));
  EvtSkip();
  Frames(3);
  EXPECT_TRUE(Traced("Bind 25 148 none")) << "the lock's end starts the reinforcements";
  ASSERT_TRUE(Traced("CamSetById 16"));
  EXPECT_FALSE(Traced("Bind 24 146 none")) << "R2 only after the first camera";
  EvtSkip();
  Frames(3);
  room_test::HoldCamera(false);
  for (const char* line : {"Bind 24 146 none", "Bind 23 145 none", "Bind 28 152 none", "Bind 27 151 none"})
    EXPECT_TRUE(Traced(line)) << line;
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st3_r327_test
