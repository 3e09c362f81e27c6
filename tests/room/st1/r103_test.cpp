// Room 0x103 on recording fakes: the platform mechanism's three states rebuilt from progress flags 26,
// 27 and 37 (turned down: only the pickup watch, and only while the item lies), the item that becomes
// item 137, the one-time doors snapped open on re-entry, the music on the 900th frame, and a missing
// target prop.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r103_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x103;
// Area 138 carries this flag in its item data and area 158 carries flag 8, so marking 7 as taken
// touches only the platform's item.
constexpr uint32_t kItemFlag = 7;  // the platform item's global item flag

class R103 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({8, 82, 83, 87, 88, 89, 90, 91, 92});
    std::vector<scene_test::AreaDef> items;
    for (int id : {138, 158}) {
      scene_test::AreaDef a = ItemArea(id);
      a.kind = AREA_KIND_ITEM;
      // Both areas begin with item id 30, which makes a later change of area 138's id to 137
      // visible.
      a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(id == 138 ? kItemFlag : 8)},
                {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
      items.push_back(a);
    }
    Build({PresenceArea(3), PresenceArea(6), ScriptArea(10)}, items);
    for (uint32_t n : {26u, 27u, 37u}) GameProgressFlagClear(n);
    PlayerAway();
  }
  void TearDown() override {
    // Flag 19 joins the list because the room's set-up raises it on each start; the others are set
    // by the tests or by the mechanism itself.
    for (uint32_t n : {19u, 26u, 27u, 37u}) GameProgressFlagClear(n);
    St2Test::TearDown();
  }
  // The trace is emptied first, so what a test looks up comes from this start and the frames after
  // it, not from an earlier case.
  void Start(uint32_t flags = 0) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R103Init);
  }
  static float PlatformX() { return RoomModelPart(SetObjGet(83), 0)->rotation.x; }
};

TEST_F(R103, ThePlatformsStatesAreRebuiltFromTheProgressFlags) {
  // hitArea is the expected enabled state of area 6 and loweredArea that of area 3; x is the
  // platform's rotation right after the set-up, before any frame has run.
  struct Case {
    const char* name;
    std::vector<uint32_t> progress;
    bool taken;
    std::vector<std::string> starts;
    float x;
    int hitArea, loweredArea;
  };
  const Case cases[] = {
      {"before the hit", {}, false, {"Start TargetTask", "Start WaitTask"}, 0.0f, 0, 1},
      {"swung up", {26}, false, {"Start ItemTask"}, 1.12f, 1, 0},
      {"turned down", {26, 37}, false, {"Start PickupWatch"}, -1.83f, 0, 1},
      {"turned down, taken", {26, 37}, true, {}, -1.83f, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t n : {26u, 37u}) GameProgressFlagClear(n);
    for (uint32_t n : c.progress) GameProgressFlagSet(n);
    // Wiped for each case, so a taken mark cannot carry over into the next one.
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    if (c.taken) AreaItemMarkTaken(static_cast<int>(kItemFlag), 0);
    // Known values before the start: level platform, area 6 off, area 3 on. The swung-up row
    // expects both areas flipped, so it passes only if the set-up switches them.
    RoomModelPart(SetObjGet(83), 0)->rotation.x = 0.0f;
    AreaEnable(6, 0), AreaEnable(3, 1);
    Start();
    std::vector<std::string> starts = Lines("Start ");
    // Relies on these two scripts being started first, in every state; what remains depends on the
    // progress flags.
    starts.erase(starts.begin(), starts.begin() + 2);  // the music and the mechanism's set-up
    EXPECT_EQ(starts, c.starts);
    EXPECT_NEAR(PlatformX(), c.x, 1e-5f);
    EXPECT_EQ(AreaIsEnabled(6), c.hitArea);
    EXPECT_EQ(AreaIsEnabled(3), c.loweredArea);
    EXPECT_NE(GameProgressFlagTest(19), 0);
  }
}

TEST_F(R103, TheTurnAreaTurnsThePlatformDownAndTheItemBecomes137) {
  // Flag 26 without 37 is the swung-up state, where area 6 is on and area 3 off; the turn has to
  // swap them back.
  GameProgressFlagSet(26);
  GameProgressFlagSet(27);
  Start();
  RoomFrames(R103Frame, 2);
  EXPECT_EQ(AreaU16(AreaFind(138), AREA_ITEM_ID), 137);
  PlayerTo(At(10));
  RoomFrames(R103Frame, 60);
  EXPECT_NE(GameProgressFlagTest(37), 0);
  // The same angle the set-up gives when flag 37 is already set, so playing the turn and
  // re-entering agree.
  EXPECT_FLOAT_EQ(PlatformX(), -1.83f);
  EXPECT_EQ(AreaIsEnabled(3), 1);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  EXPECT_TRUE(Traced("SndSeRequest 6 9"));
}

TEST_F(R103, TheDoorsSnapOpenOnReentryAndTheMusicComesOnFrame900) {
  // The angles are radians, 1.9199 being 110 degrees; odd-numbered objects turn negative and
  // even-numbered ones positive. Two frames suffice to reach them.
  Start(Flag(0) | Flag(1) | Flag(2));
  RoomFrames(R103Frame, 2);
  for (int n : {87, 89, 91}) EXPECT_NEAR(RoomModelPart(SetObjGet(n), 0)->rotation.y, -1.9199f, 1e-3f) << n;
  for (int n : {88, 90, 92}) EXPECT_NEAR(RoomModelPart(SetObjGet(n), 0)->rotation.y, 1.9199f, 1e-3f) << n;
  EXPECT_FALSE(Traced("SndSeRequest 6 26"));
  // 2 + 897 = 899 frames, one short of the music; the next two carry the count past 900.
  RoomFrames(R103Frame, 897);
  EXPECT_FALSE(Traced("BgmRoomPlay"));
  RoomFrames(R103Frame, 2);
  EXPECT_TRUE(Traced("BgmRoomPlay"));
}

TEST_F(R103, WithoutTheCoreTargetModelTheMechanismWaitsWithoutATarget) {
  Start();
  RoomFrames(R103Frame, 3);
  EXPECT_TRUE(Traced("RoomFault no target prop"));
  EXPECT_TRUE(Traced("RoomFault no breakable prop 19"));
  // Flag 26 marks the platform as swung up, so it must stay clear while there is no target to hit.
  EXPECT_EQ(GameProgressFlagTest(26), 0);
}

}  // namespace

}  // namespace room_st1_r103_test
