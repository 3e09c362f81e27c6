// Stages 6 and 7: the stage-6 rows (placeholders, r610, row 0x61f on r600's pair), the placeholders'
// one-byte work block, r610's walls and set objects, and stage 7's module that binds no row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/room/st6/st6_rooms.h"
#include "prog/room/st7/st7_rooms.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage_module.h"
#include "prog/world/collision/hit_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st6_st6_test {

namespace {

using room_test::Bytes;

constexpr uint16_t kR610 = 0x610;

const StageRoomRow* RowOf(int stage, uint16_t room) {
  const StageTable& t = StageTableOf(stage);
  for (uint32_t i = 0; i < t.count; ++i)
    if (t.rows[i].room == room) return &t.rows[i];
  return nullptr;
}

Bytes R610File(const std::vector<int>& absent = {}) {
  const Bytes wall = room_test::WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return room_test::BlocksFile(15, {{1, room_test::MeshTable(4, wall)}, {14, room_test::MeshTable(2, wall)}}, absent);
}

std::vector<HitObject*> LiveWalls(HitSystem& system) {
  std::vector<HitObject*> out;
  for (BaseObject* o = system.LiveHead(); o; o = o->next) out.push_back(static_cast<HitObject*>(o));
  return out;
}

class Stage6 : public room_test::St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    HitSystemInit(0, 8, nullptr, 0);
    HitSystemInit(1, 8, nullptr, 0);
  }
  // A room of stages 6 and 7 has no state block: entered with its file and its set-up run.
  void StartRoom(uint16_t room, const Bytes& file, RoomFunction init) {
    Enter(room, file);
    g_SystemWork->gameState[0] = GAME_STATE_ROOM;
    Init(init);
  }
};

// The stage-6 table: 32 rows, every one with its own pair but 0x61f, which takes r600's; no row of the
// two stages has a state block; stage 7 binds nothing.
TEST_F(Stage6, TheRowsOfStageSixAndSevenAsTheGameBindsThem) {
  EXPECT_EQ(StageTableOf(6).count, 32u);
  const StageRoomRow* last = RowOf(6, 0x61f);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->init, &R600Init);
  EXPECT_EQ(last->frame, &R600Frame);
  ASSERT_NE(RowOf(6, kR610), nullptr);
  EXPECT_EQ(RowOf(6, kR610)->init, &R610Init);
  ASSERT_NE(RowOf(6, 0x601), nullptr);
  EXPECT_EQ(RowOf(6, 0x601)->init, &R601Init);
  for (uint16_t room : {0x600, 0x610, 0x61f, 0x700, 0x73f}) EXPECT_EQ(RoomGetState(room), nullptr) << std::hex << room;
  EXPECT_EQ(StageTableOf(7).count, 0u);
  EXPECT_EQ(RowOf(7, 0x700), nullptr);
  // Their rows name the stages' code modules: 266 ("rel/st6_0.rel") and 272 ("rel/st7_0.rel").
  for (uint8_t i : {0x00, 0x1f}) EXPECT_EQ(RoomTableRows(6, nullptr)[i].module, 266) << int{i};
  for (uint8_t i : {0x00, 0x3f}) EXPECT_EQ(RoomTableRows(7, nullptr)[i].module, 272) << int{i};
}

// Every placeholder (and r700's pair, bound by nothing) takes one byte of the room's area at each
// entry and does nothing in its frames.
TEST_F(Stage6, EachPlaceholderTakesItsOneByteWorkBlock) {
  const StageTable& t = StageTableOf(6);
  std::vector<StageRoomRow> rows(t.rows, t.rows + t.count);
  rows.push_back({0x700, R700Init, R700Frame});
  for (const StageRoomRow& row : rows) {
    if (row.room == kR610) continue;
    StartRoom(row.room, {}, row.init);
    uint32_t size = 0;
    EXPECT_NE(RoomWorkCurrent(&size), nullptr) << std::hex << row.room;
    EXPECT_EQ(size, 1u) << std::hex << row.room;
    RoomFrames(row.frame, 2);
  }
}

// r610: two main walls and one enemy-only wall, each enabled; set object 24 raised to 3500 on its own
// x and z, set object 25 turned a quarter about z on its own x and y turns.
TEST_F(Stage6, R610MakesItsThreeWallsAndSetsItsTwoSetObjects) {
  scene_test::SetRecord raised, turned;
  raised.index = 24, raised.x = 500.0f, raised.y = 10.0f, raised.z = -700.0f;
  turned.index = 25, turned.rx = 0.25f, turned.ry = -1.0f;
  SetObjects({raised, turned});
  StartRoom(kR610, R610File(), R610Init);
  const auto main = LiveWalls(HitSysSat), enemy = LiveWalls(HitSysEat);
  ASSERT_EQ(main.size(), 2u);
  ASSERT_EQ(enemy.size(), 1u);
  for (HitObject* w : {main[0], main[1], enemy[0]}) EXPECT_NE(w->state & HIT_OBJ_ENABLED, 0);
  const ModelObject* a = SetObjGet(24);
  const ModelObject* b = SetObjGet(25);
  ASSERT_TRUE(a && b);
  EXPECT_FLOAT_EQ(a->position.x, 500.0f);
  EXPECT_FLOAT_EQ(a->position.y, 3500.0f);
  EXPECT_FLOAT_EQ(a->position.z, -700.0f);
  EXPECT_FLOAT_EQ(b->rotation.x, 0.25f);
  EXPECT_FLOAT_EQ(b->rotation.y, -1.0f);
  EXPECT_FLOAT_EQ(b->rotation.z, 1.5707964f);
  EXPECT_FALSE(Faulted());
}

// A wall that cannot be made stays null with a line naming the file and block; the others are still
// made and enabled, and the missing set objects are skipped.
TEST_F(Stage6, R610WithAFullMainPoolOrNoEnemyBlockKeepsTheWallsItCanMake) {
  HitSystemInit(0, 1, nullptr, 0);  // room for one main wall
  StartRoom(kR610, R610File({14}), R610Init);
  const auto main = LiveWalls(HitSysSat);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_NE(main[0]->state & HIT_OBJ_ENABLED, 0);
  EXPECT_TRUE(LiveWalls(HitSysEat).empty());
  EXPECT_TRUE(Traced("RoomFault st6/r610.dat: no block 14"));
  EXPECT_TRUE(Traced("RoomFault st6/r610.dat: block 1 entry 3 refused"));
}

}  // namespace

}  // namespace room_st6_st6_test
