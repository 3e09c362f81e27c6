// Room 0x505 and the drop bridge of rooms 0x505 and 0x506 (one table of both rows): the bridge's states
// rebuilt from room flags 0 to 2, the raise at 4 degrees a frame, the item set down on the fallen bridge
// taking the second area's model and the row's item id, kept across re-entry; r505's music 150 frames
// after entry, its doors, the later set-up marked once and the prop missing without the core model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/st5/drop_bridge.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/st5mid_fixture.h"

namespace room_st5_r505_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;

constexpr uint32_t kItemFlag = 7;  // the carried item's global item flag
constexpr float kDegree = 0.017453292f;

struct Bridge {
  const char* name;
  uint16_t room;
  RoomFunction init, frame;
  uint32_t extraFlags;  // r506: its first visit done (no chapter card)
  int itemArea, modelArea, lever, hit, up, upPlaced, prop, bridge, axis;
  float fallen, raised;
  int raiseSound;
  uint16_t item;
};
const Bridge kBridges[2] = {
    {"r505", 0x505, R505Init, R505Frame, 0, 138, 158, 10, 6, 3, 15, 82, 83, 0, 1.12f, -1.83f, 9, 137},
    {"r506", 0x506, R506Init, R506Frame, Flag(10), 141, 155, 12, 17, 9, 30, 49, 48, 2, 0.69f, -0.73f, 95, 138},
};

class DropBridgeTest : public St5MidTest {
 protected:
  void Start(const Bridge& b, uint32_t flags) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    InRoom(b.room);
    SetObjectsAt({static_cast<uint8_t>(b.prop), static_cast<uint8_t>(b.bridge)});
    std::vector<scene_test::AreaDef> items;
    for (int id : {b.itemArea, b.modelArea}) {
      scene_test::AreaDef a = ItemArea(id);
      a.kind = AREA_KIND_ITEM;
      a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(id == b.itemArea ? kItemFlag : 8)},
                {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
      items.push_back(a);
    }
    Build({PresenceArea(static_cast<uint8_t>(b.hit)), PresenceArea(static_cast<uint8_t>(b.up)),
           PresenceArea(static_cast<uint8_t>(b.upPlaced)), ScriptArea(static_cast<uint8_t>(b.lever))},
          items);
    PlayerAway();
    St3Test::Start(b.room, flags | b.extraFlags, room_test::BlocksFile(48, {}), b.init);
  }
  static float Angle(const Bridge& b) {
    ModelPart* p = RoomModelPart(SetObjGet(b.bridge), 0);
    return b.axis == 2 ? p->rotation.z : p->rotation.x;
  }
  static uint32_t Flags(const Bridge& b) { return RoomGetState(b.room)->flags; }
};

// Unshot: the prop's watch and the fall's wait (the prop missing without the core model: a fault);
// fallen: the lever armed, the hit area on; raised: the bridge at its raised angle, the hit area off.
TEST_F(DropBridgeTest, TheBridgesStateIsRebuiltFromTheRoomFlags) {
  for (const Bridge& b : kBridges) {
    SCOPED_TRACE(b.name);
    Start(b, 0);
    RoomFrames(b.frame, 2);
    EXPECT_TRUE(Traced("RoomFault no prop at set object " + std::to_string(b.prop)));
    EXPECT_EQ(AreaIsEnabled(b.hit), 0);
    EXPECT_EQ(AreaIsEnabled(b.upPlaced), 0);
    Start(b, Flag(1));
    RoomFrames(b.frame, 2);
    EXPECT_NEAR(Angle(b), b.fallen, 1e-5f);
    EXPECT_EQ(AreaIsEnabled(b.hit), 1);
    EXPECT_EQ(AreaIsEnabled(b.up), 0);
    Start(b, Flag(0) | Flag(1));
    RoomFrames(b.frame, 2);
    EXPECT_NEAR(Angle(b), b.raised, 1e-5f);
    EXPECT_EQ(AreaIsEnabled(b.hit), 0);
  }
}

// The lever raises the fallen bridge 4 degrees a frame and stops exactly at the raised angle.
TEST_F(DropBridgeTest, TheLeverRaisesTheBridgeFourDegreesAFrame) {
  for (const Bridge& b : kBridges) {
    SCOPED_TRACE(b.name);
    Start(b, Flag(1));
    RoomFrames(b.frame, 2);
    PlayerTo(At(b.lever));
    RoomFrames(b.frame, 2);
    PlayerAway();
    const float before = Angle(b);
    RoomFrames(b.frame, 1);
    EXPECT_NEAR(before - Angle(b), 4.0f * kDegree, 1e-4f);
    RoomFrames(b.frame, 120);
    EXPECT_FLOAT_EQ(Angle(b), b.raised);
    EXPECT_NE(Flags(b) & Flag(0), 0u);
    EXPECT_EQ(AreaIsEnabled(b.up), 1);
    EXPECT_TRUE(Traced("SndSeRequest 6 " + std::to_string(b.raiseSound)));
  }
}

// The item picked up and set down on the fallen bridge becomes the row's item with the second area's
// model (its place kept, the carried one hidden); entered again the item and its model stay, and the
// raised bridge's area gives way.
TEST_F(DropBridgeTest, ThePlacedItemKeepsItsIdAndModelAcrossReentry) {
  for (const Bridge& b : kBridges) {
    SCOPED_TRACE(b.name);
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    Start(b, Flag(1));
    RoomFrames(b.frame, 2);
    EXPECT_EQ(AreaU16(AreaFind(b.itemArea), AREA_ITEM_ID), 30);
    AreaItemMarkFlag2(static_cast<int>(kItemFlag), 0);  // picked up and set down
    PlayerTo(At(b.lever));
    RoomFrames(b.frame, 60);
    PlayerAway();
    AreaEnable(b.up, 1);
    RoomFrames(b.frame, 3);
    Start(b, Flags(b) | Flag(2));
    EnemyBase* carried = Character(0x60, Vec4{100.0f, 0.0f, 200.0f, 1.0f});
    EnemyBase* placed = Character(0x60, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    carried->hp = placed->hp = 0;  // no character the areas test
    AreaBindItemModel(b.itemArea, carried);
    AreaBindItemModel(b.modelArea, placed);
    RoomFrames(b.frame, 3);
    EXPECT_EQ(AreaGetItemUnit(b.itemArea), placed) << "the second area's model";
    EXPECT_FLOAT_EQ(placed->position.x, 100.0f);
    EXPECT_EQ(carried->flags & UNIT_DATA_BOUND, 0u) << "the carried model hidden";
    EXPECT_EQ(AreaU16(AreaFind(b.itemArea), AREA_ITEM_ID), b.item);
    EXPECT_TRUE(Traced("Item " + std::to_string(b.itemArea) + " becomes " + std::to_string(b.item)));
    AreaEnable(b.up, 1);
    RoomFrames(b.frame, 1);
    EXPECT_EQ(AreaIsEnabled(b.up), 0);
    EXPECT_EQ(AreaIsEnabled(b.upPlaced), 1);
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
  }
}

// With the core package's common model the prop is hung; shot, the bridge falls one degree a frame
// faster until it would pass the fallen angle, lands on it and settles by -4, -1.5, +1.5 and +4 degrees.
TEST_F(DropBridgeTest, TheShotBridgeFallsFasterEachFrameAndSettles) {
  LoadCommonModel();
  for (const Bridge& b : kBridges) {
    SCOPED_TRACE(b.name);
    ReleaseCharacters();
    Start(b, 0);
    RoomFrames(b.frame, 2);
    EnemyBase* prop = nullptr;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u && !prop; u = u->next)
      if (AnimPropOf(static_cast<EnemyBase*>(u))) prop = static_cast<EnemyBase*>(u);
    ASSERT_NE(prop, nullptr);
    const float start = Angle(b);
    AnimPropOf(prop)->event = 1;
    RoomFrames(b.frame, 1);
    EXPECT_NE(Flags(b) & Flag(1), 0u);
    std::vector<float> seen;
    for (int f = 0; f < 40; ++f) {
      RoomFrames(b.frame, 1);
      seen.push_back(Angle(b));
    }
    float a = start, speed = 0.0f;
    size_t i = 0;
    for (; a + speed + kDegree <= b.fallen; ++i) {
      speed += kDegree;
      a += speed;
      ASSERT_LT(i, seen.size());
      EXPECT_NEAR(seen[i], a, 1e-4f) << "falling, frame " << i;
    }
    ASSERT_GT(i, 0u);
    float settled = b.fallen;
    for (float step : {-4.0f, -1.5f, 1.5f, 4.0f}) {
      settled += step * kDegree;
      EXPECT_NEAR(seen[i++], settled, 1e-4f) << "settling";
    }
    EXPECT_NEAR(seen.back(), b.fallen, 1e-4f);
    EXPECT_TRUE(Traced("SndSeRequest 6 " + std::to_string(b.raiseSound - 1))) << "landed";
  }
}

class R505 : public DropBridgeTest {};

// The music 150 frames after entry whatever else happens; the doors snap open on a later entry.
TEST_F(R505, TheMusicComesAfter150FramesAndTheDoorsSnapOpen) {
  SetObjectsAt({82, 83, 87, 88, 89, 90, 91, 92});
  ClearScene();
  InRoom(0x505);
  Build({ScriptArea(7), ScriptArea(8), ScriptArea(9)});
  St3Test::Start(0x505, Flag(3) | Flag(4) | Flag(5), room_test::BlocksFile(48, {}), R505Init);
  RoomFrames(R505Frame, 148);
  EXPECT_FALSE(Traced("BgmRoomPlay"));
  RoomFrames(R505Frame, 2);
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  for (int n : {87, 89, 91}) EXPECT_NEAR(SetObjGet(n)->rotation.y, -110.0f * kDegree, 1e-3f) << n;
  for (int n : {88, 90, 92}) EXPECT_NEAR(SetObjGet(n)->rotation.y, 110.0f * kDegree, 1e-3f) << n;
}

// After the gate event the first group is marked killed once (flag 7) and entry 86 brought in; before
// it the watch runs instead.
TEST_F(R505, TheLaterSetUpMarksTheFirstGroupOnce) {
  InRoom(0x505);
  for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
  GameProgressFlagSet(ST5_PROGRESS_GATE_EVENT);
  Start(kBridges[0], 0);
  for (int n : {95, 96, 97, 98, 99, 115, 116, 117, 118, 119, 122, 123}) EXPECT_TRUE(Killed(n)) << n;
  EXPECT_TRUE(Traced("ActorFindEnemy 86 none"));
  EXPECT_NE(RoomGetState(0x505)->flags & Flag(7), 0u);
  Start(kBridges[0], Flag(7));
  EXPECT_EQ(Calls("MarkKilled"), 0);
  GameProgressFlagClear(ST5_PROGRESS_GATE_EVENT);
  Start(kBridges[0], 0);
  EXPECT_EQ(Calls("MarkKilled"), 0);
}

}  // namespace

}  // namespace room_st5_r505_test
