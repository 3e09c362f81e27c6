// Room 0x20e: the pillar switches (raising 0, 1, 2 lowers 2, 2, 0; the rise and the growing fall), the
// set-up's pillar effects outside the scenes' group, area 11 by the toppler, the puzzle played on the
// pad to its solved layout, a cancel that keeps the layout while the room stays, and item 29's raise
// of the gate for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "prog/menu/item/item_inventory.h"
#include "prog/room/st2/r20e_puzzle.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "prog/world/camera/cam_controller.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r20e_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x20e;
constexpr int kPillars[3] = {55, 56, 57};

// Records the sounds' handles by index and the handles stopped.
struct Ports : scene_test::Recorder {
  uint32_t SndSeRequest(int category, int index, const float* at, int bank, int32_t flags,
                        const uint32_t* tracked) override {
    const uint32_t h = Recorder::SndSeRequest(category, index, at, bank, flags, tracked);
    handles[index] = h;
    return h;
  }
  int SndSeStop(uint32_t handle) override {
    stopped.push_back(handle);
    return 1;
  }
  std::map<int, uint32_t> handles;
  std::vector<uint32_t> stopped;
};

class R20e : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ScePortsBindAll(&ports_);
    ASSERT_TRUE(ItemInventoryInit());
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    g_SystemWork->game.playerKind = 1;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    g_ItemInventory = ItemInventory{};
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    g_SystemWork->game.playerKind = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {1, 6, 9, 10, 11}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {5, 13, 14, 15, 16, 17}) aev.push_back(PresenceArea(id));
    scene_test::AreaDef zone = PresenceArea(18);  // the toppler's zone
    zone.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
    aev.push_back(zone);
    for (uint8_t id : {2, 3, 4}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;
      aev.push_back(a);
    }
    std::vector<scene_test::AreaDef> items;
    for (int id : {128, 129, 130, 131, 133, 137}) {
      items.push_back(ItemArea(id));
      if (id == 128 || id == 133) {  // the item events' pickups (taken flags 70 and 75)
        items.back().kind = AREA_KIND_ITEM;
        items.back().data = {{AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 58))}};
      }
    }
    Build(aev, items);
  }
  // The room entered with its flags; the puzzle's nine tiles only when asked for.
  void Start(uint32_t flags = 0, bool tiles = true) {
    ObjPoolClear();
    ObjPoolInit(32);  // the tiles beside the gate, pillars and cursor, fresh at each entry
    std::vector<scene_test::SetRecord> objects;
    for (int n = 23; n <= 31 && tiles; ++n) {
      scene_test::SetRecord r;
      r.index = static_cast<uint8_t>(n);
      r.x = 1000.0f * static_cast<float>((n - 23) % 3), r.z = 1000.0f * static_cast<float>((n - 23) / 3);
      objects.push_back(r);
    }
    for (int n : {22, 55, 56, 57, 72}) {
      scene_test::SetRecord r;
      r.index = static_cast<uint8_t>(n);
      objects.push_back(r);
    }
    SetObjects(objects);
    St2Test::Start(kRoom, flags, room_test::BlocksFile(36, {}), R20eInit);
  }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  static bool Up(int k) { return Y(kPillars[k]) == 2200.0f; }
  // The pad for a frame: the repeat word and the newly-pressed word.
  static void Pad(uint32_t rep, uint64_t trg) {
    g_PadWork.REP = rep;
    g_PadWork.TRG = trg;
    RoomFrames(R20eFrame, 1);
    g_PadWork.REP = 0;
    g_PadWork.TRG = 0;
  }
  // The cursor walked from where it stands to a cell, then a push and the tiles' four frames.
  static void PushAt(int* row, int* col, int toRow, int toCol) {
    for (; *row < toRow; ++*row) Pad(R20E_PAD_ROW_UP, 0);
    for (; *row > toRow; --*row) Pad(R20E_PAD_ROW_DOWN, 0);
    for (; *col < toCol; ++*col) Pad(R20E_PAD_COL_UP, 0);
    for (; *col > toCol; --*col) Pad(R20E_PAD_COL_DOWN, 0);
    Pad(0, R20E_PAD_PUSH);
    RoomFrames(R20eFrame, 6);
  }
  // An item area's item marked taken, as its pickup does.
  static void Take(int itemArea) { AreaItemMarkTaken(itemArea - 58, 0); }
  // Frames until a line is traced, each camera move done at once (no camera steps here).
  static bool FramesCameraDone(const std::string& line, int n) {
    for (int i = 0; i < n && !Traced(line); ++i) {
      if (g_CamController.mode == CAM_MODE_SCRIPT) g_CamController.mode = CAM_MODE_STILL;
      RoomFrames(R20eFrame, 1);
    }
    return Traced(line);
  }
  Ports ports_;
  // Each tile t's set object stands at its home cell: row t % 3, column t / 3.
  static bool TilesHome() {
    for (int t = 0; t < 8; ++t) {
      const int home = (t % 3) * 3 + t / 3;
      const ModelObject* o = SetObjGet(23 + (t % 3) * 3 + t / 3);
      if (o->position.x != 1000.0f * static_cast<float>(home % 3) || o->position.z != 1000.0f * static_cast<float>(home / 3))
        return false;
    }
    return true;
  }
};

TEST_F(R20e, EachSwitchRaisesItsPillarAndLowersAnother) {
  struct Case {
    uint32_t n, before;
    int up, down;
  };
  for (const Case& c : {Case{0, Flag(7), 0, 2}, Case{1, Flag(7), 1, 2}, Case{2, Flag(5), 2, 0}}) {
    SCOPED_TRACE(c.n);
    EvtTaskKillAll();
    room_test::Trace().clear();
    Areas();
    Start(c.before, false);
    EXPECT_TRUE(Up(c.down)) << "raised at once by its flag";
    PlayerTo(At(9 + static_cast<int>(c.n)));
    RoomFrames(R20eFrame, 3);
    PlayerAway();
    ASSERT_TRUE(FramesUntil(R20eFrame, "SndSeRequest 6 3", 40));
    std::vector<float> rise;
    for (int i = 0; i < 4; ++i) {
      RoomFrames(R20eFrame, 1);
      rise.push_back(Y(kPillars[c.up]));
    }
    for (size_t i = 1; i < rise.size(); ++i) EXPECT_FLOAT_EQ(rise[i] - rise[i - 1], 50.0f);
    ASSERT_TRUE(FramesUntil(R20eFrame, "SndSeRequest 6 5", 200));
    std::vector<float> fall;
    for (int i = 0; i < 4; ++i) {
      RoomFrames(R20eFrame, 1);
      fall.push_back(Y(kPillars[c.down]));
    }
    for (size_t i = 2; i < fall.size(); ++i) EXPECT_FLOAT_EQ((fall[i - 1] - fall[i]) - (fall[i - 2] - fall[i - 1]), 20.0f);
    RoomFrames(R20eFrame, 100);
    EXPECT_TRUE(Up(c.up));
    EXPECT_FLOAT_EQ(Y(kPillars[c.down]), 0.0f);
    const uint32_t flags = RoomGetState(kRoom)->flags;
    EXPECT_NE(flags & Flag(5 + c.up), 0u);
    EXPECT_EQ(flags & Flag(5 + c.down), 0u);
  }
}

// The set-up's pillar effect comes before the room's group is taken: group 0, left by the scenes' kill.
TEST_F(R20e, TheSetUpsPillarEffectsCarryGroup0) {
  Start(Flag(5));
  EXPECT_TRUE(Traced("EffSpawn 1 7"));
  EXPECT_TRUE(Traced("Pillar 0 up group 0"));
}

TEST_F(R20e, Area11FollowsTheToppler) {
  EnemyBase* toppler = TopplerAt(8);
  ASSERT_NE(toppler, nullptr);
  Start();
  Place(toppler, At(18));
  RoomFrames(R20eFrame, 3);
  EXPECT_EQ(AreaIsEnabled(11), 0);
  Place(toppler, Vec4{0.0f, 0.0f, -80000.0f, 1.0f});
  RoomFrames(R20eFrame, 3);
  EXPECT_NE(AreaIsEnabled(11), 0);
}

// From the cursor's start (2, 2) the seven pushes on the pad solve it; then item 29 raises the gate
// 40 a frame for 75 frames and for good.
TEST_F(R20e, ThePadSolvesThePuzzleAndItem29RaisesTheGateForGood) {
  Start();
  EXPECT_FALSE(RoomDoorUnlockIs(62));
  PlayerTo(At(1));
  RoomFrames(R20eFrame, 3);
  PlayerAway();
  int row = 2, col = 2;
  const int pushes[7][2] = {{0, 1}, {0, 2}, {2, 2}, {2, 0}, {0, 0}, {0, 2}, {2, 2}};
  for (const auto& p : pushes) PushAt(&row, &col, p[0], p[1]);
  EXPECT_TRUE(TilesHome());
  ASSERT_TRUE(FramesUntil(R20eFrame, "RoomFlagSet 3", 40));
  RoomFrames(R20eFrame, 5);
  g_ItemInventory.used = 29;
  ASSERT_TRUE(FramesUntil(R20eFrame, "SndSeRequest 6 36", 100));
  const float y0 = Y(22);
  RoomFrames(R20eFrame, 1);
  EXPECT_FLOAT_EQ(Y(22) - y0, 40.0f);
  ASSERT_TRUE(FramesUntil(R20eFrame, "SndSeRequest 6 37", 80));
  EXPECT_FLOAT_EQ(Y(22), 3000.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(62));
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EXPECT_NE(flags & Flag(4), 0u);
  // Entered again: the solved layout and the gate up at once.
  EvtTaskKillAll();
  room_test::Trace().clear();
  Areas();
  Start(flags);
  EXPECT_TRUE(TilesHome());
  EXPECT_FLOAT_EQ(Y(22), 3000.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(62));
}

// Item 128 drops the gate; item 133 of the second visit raises it by the animated raise, whose loop
// sound is stopped when the gate is up.
TEST_F(R20e, TheSecondItemEventRaisesTheGateAndStopsItsLoopSound) {
  Start();
  RoomDoorUnlockOn(62);
  PlayerTo(At(6));
  FramesCameraDone("-", 5);
  Take(128);
  ASSERT_TRUE(FramesCameraDone("SndSeRequest 6 39", 400)) << "the gate falls";
  EXPECT_FALSE(RoomDoorUnlockIs(62));
  PlayerAway();
  FramesCameraDone("-", 5);
  PlayerTo(At(6));
  FramesCameraDone("-", 10);  // the second visit shows item 133
  EXPECT_FALSE(Traced("SndSeRequest 6 36"));
  Take(133);
  ASSERT_TRUE(FramesUntil(R20eFrame, "SndSeRequest 6 36", 20));
  const uint32_t loop = ports_.handles[36];
  ASSERT_TRUE(FramesUntil(R20eFrame, "SndSeRequest 6 37", 80));
  RoomFrames(R20eFrame, 2);
  EXPECT_FLOAT_EQ(Y(22), 3000.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(62));
  EXPECT_NE(std::find(ports_.stopped.begin(), ports_.stopped.end(), loop), ports_.stopped.end());
}

TEST_F(R20e, ACancelKeepsTheLayoutOnlyWhileTheRoomStays) {
  Start();
  PlayerTo(At(1));
  RoomFrames(R20eFrame, 3);
  PlayerAway();
  int row = 2, col = 2;
  PushAt(&row, &col, 0, 1);
  const Vec4 moved = SetObjGet(27)->position;  // tile 4 (set object 27) pushed from cell (0, 1) down
  Pad(0, R20E_PAD_LEAVE);
  RoomFrames(R20eFrame, 3);
  EXPECT_FALSE(TilesHome());
  // Area 1 again in the same stay: the layout as it was left.
  AreaEnable(1, 1);
  PlayerTo(At(1));
  RoomFrames(R20eFrame, 3);
  EXPECT_EQ(Lines("Slide").size(), 1u);
  Pad(0, R20E_PAD_LEAVE);
  // A new entry: the start layout.
  EvtTaskKillAll();
  room_test::Trace().clear();
  Areas();
  Start();
  EXPECT_FLOAT_EQ(moved.z, 1000.0f);
  EXPECT_FLOAT_EQ(SetObjGet(27)->position.z, 0.0f) << "back at cell (0, 1)";
}

}  // namespace

}  // namespace room_st2_r20e_test
