// Room 0x11c on recording fakes: the set-up before and after the siege (the gates' three states, entry
// 200 unless killed, the lever armed only after it), the siege's frame limits by the hard-game byte
// and its skip, frame 3600 bringing the devices, the spawn slots (a failed one lets the next try, five
// alive hold them), the lost siege that never restarts, and the lever's answers and skip.
#include <gtest/gtest.h>

#include "prog/object/device/obj_device.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r11c_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;
using scenario_test::Bytes;

constexpr uint16_t kRoom = 0x11c;
constexpr float kRise = 3600.0f;
constexpr uint16_t kEtcDevice = 6;

class R11c : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.enemySetList = 1;
    g_SystemWork->game.currentRoom = kRoom;
    ClearFlags();
    PlayerAway();
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    scene_test::Recorded().answer = 1;
    ClearFlags();
    g_SystemWork->game.enemySetList = 0;
    g_SystemWork->game.difficultyMode = 0;
    St2Test::TearDown();
  }
  static void ClearFlags() {
    for (uint32_t n : {14u, 25u, 46u}) GameProgressFlagClear(n);
    for (uint32_t n : {1u, 2u, 3u, 64u, 65u}) FlagArrayClear(n);
  }
  // The room with its gates (51 at y 100, 52 at y 200), the lever, the gears and weights, entries 200
  // to 207 and the devices of instances 6 to 9.
  void Start(uint32_t flags) {
    std::vector<scene_test::SetRecord> records;
    for (uint8_t n : {2, 3, 16, 17, 50, 51, 52, 53, 63}) {
      scene_test::SetRecord r;
      r.index = n, r.x = 1000.0f * n, r.z = 30000.0f, r.y = n == 51 ? 100.0f : n == 52 ? 200.0f : 0.0f;
      records.push_back(r);
    }
    if (!SetObjGet(51)) {
      SetObjects(records);
    } else {  // the table kept: the gates back at their places
      for (const scene_test::SetRecord& r : records) RoomSetObjSetY(r.index, r.y);
    }
    for (int n : {200, 201, 202, 204, 206, 207}) SetEntry(n);
    Build({ScriptArea(3), ScriptArea(4), ScriptArea(12), PresenceArea(5), PresenceArea(6), PresenceArea(8),
           PresenceArea(9), PresenceArea(10), PresenceArea(11), FlagArea(65)});
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R11cFile(), R11cInit);
  }
  float Y(int n) { return SetObjGet(n)->position.y; }
  ObjDevice* DeviceAt(int instance) {
    kept_.push_back(room_test::ChainModel(2));
    kept_.push_back(worldtest::TexturePack());
    Bytes& model = kept_[kept_.size() - 2];
    Bytes& pack = kept_.back();
    const Vec4 at{0.0f, 0.0f, -90000.0f, 1.0f}, turn{};
    ObjDevice* d = ObjCreateDevice(PlacementData{model.data(), uint32_t(model.size()), pack.data(), uint32_t(pack.size())},
                                   &at, &turn, 0);
    EXPECT_NE(d, nullptr);
    records_.emplace_back(64, 0);
    scenario_test::PutLE16(records_.back(), ETS_TYPE, kEtcDevice);
    EtcSlotRecord(static_cast<uint32_t>(instance), records_.back().data(), d);
    return d;
  }
  // The siege started from area 3 and run for n room frames.
  void Siege(int frames) {
    PlayerTo(At(3));
    RoomFrames(R11cFrame, 2);
    PlayerAway();
    RoomFrames(R11cFrame, frames);
  }
  void SiegeToItsEnd(uint8_t difficulty, bool skip, const std::string& end);
  std::vector<Bytes> kept_;
  std::vector<Bytes> records_;
};

TEST_F(R11c, TheSetUpShowsTheGatesAndPlacementsOfEachState) {
  struct Case {
    const char* name;
    bool after;
    uint32_t flags;
    float y51, y52;
    bool area5, area6;
  };
  const Case cases[] = {
      {"before the siege", false, 0, 100.0f + kRise, 200.0f + kRise, true, true},
      {"after, none chosen", true, 0, 0.0f, 0.0f, true, true},
      {"after, gate 51 up", true, Flag(1), 100.0f + kRise, 200.0f, true, false},
      {"after, gate 52 up", true, Flag(1) | Flag(2), 100.0f, 200.0f + kRise, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseCharacters();
    ClearFlags();
    if (c.after) GameProgressFlagSet(14);
    Start(c.flags);
    EXPECT_FLOAT_EQ(Y(51), c.y51);
    EXPECT_FLOAT_EQ(Y(52), c.y52);
    EXPECT_EQ(AreaIsEnabled(5) != 0, c.area5);
    EXPECT_EQ(AreaIsEnabled(6) != 0, c.area6);
    EXPECT_EQ(AreaIsEnabled(8) == 0, c.after);
    EXPECT_EQ(AreaIsEnabled(10) == 0, (c.flags & Flag(1)) != 0);
    EXPECT_TRUE(Traced("EmSpawnSetEntry 200"));
    EXPECT_EQ(Traced("ScePlayerPortGet().PartnerSpawn"), !c.after);
    EXPECT_EQ(Traced("ShopStockAddItems"), !c.after);  // the stock's first entry only before the siege
    EXPECT_TRUE(Traced("ShopBegin"));
    // The lever answers only after the siege.
    scene_test::Recorded().answer = 3;
    PlayerTo(At(4));
    RoomFrames(R11cFrame, 3);
    EXPECT_EQ(Traced("LeverAnswer 3"), c.after);
    PlayerAway();
    EvtTaskKillAll();
  }
  // Entry 200 recorded as killed is not made again.
  ReleaseCharacters();
  GameProgressFlagSet(14);
  EmSetKillBitSet(200, -1);
  Start(0);
  EXPECT_FALSE(Traced("EmSpawnSetEntry 200"));
}

// The siege from area 3 to its end (the chapter end closes the visit: one siege a test).
void R11c::SiegeToItsEnd(uint8_t difficulty, bool skip, const std::string& end) {
  g_SystemWork->game.difficultyMode = difficulty;
  Start(0);
  if (skip) g_PadChannels[0].button = 0x40u | 0x200u | 0x400u, g_PadChannels[0].TRG = 0x400u;
  Siege(2);
  ASSERT_TRUE(FramesUntil(R11cFrame, "SceChapterEnd 4 -1", 9100));
  g_PadChannels[0] = PadChannel{};
  EXPECT_TRUE(Traced(end));
  EXPECT_TRUE(Traced("EmSpawnSetEntry 207"));
  EXPECT_NE(GameProgressFlagTest(25), 0);
  EXPECT_TRUE(RoomDoorUnlockIs(46));
  EXPECT_EQ(FlagArrayTest(1), 0u);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r11cs10.evd"));
  EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(6)) != 0, !skip);
  EXPECT_EQ(AreaIsEnabled(8), 0);
  EXPECT_FLOAT_EQ(Y(51), 0.0f);  // the lever's state: none chosen
  EXPECT_EQ(Count("EmSpawnSetEntry 200"), 2);  // at the set-up and again after the siege
}

TEST_F(R11c, TheSiegeEndsAtFrame7200) { SiegeToItsEnd(1, false, "SiegeEnd 0 spawns 7200 frames"); }
TEST_F(R11c, TheHardGamesSiegeEndsAtFrame9000) { SiegeToItsEnd(5, false, "SiegeEnd 0 spawns 9000 frames"); }
TEST_F(R11c, TheSkipEndsTheSiegeAtOnceAsWon) { SiegeToItsEnd(1, true, "SiegeEnd 0 spawns 1 frames"); }

TEST_F(R11c, FrameThreeThousandSixHundredBringsTheDevicesAndTheirTimers) {
  ObjDevice* devices[4];
  for (int i = 0; i < 4; ++i) devices[i] = DeviceAt(6 + i);
  Start(0);
  EXPECT_EQ(Count("ObjDeviceHide"), 4);
  Siege(3500);
  EXPECT_EQ(Count("ObjDeviceShow"), 0);
  ASSERT_TRUE(FramesUntil(R11cFrame, "RoomFlagSet 6", 200));
  EXPECT_EQ(Count("ObjDeviceShow"), 4);
  EXPECT_TRUE(Traced("SiegeFrame 3600"));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(6), 0u);
  // Lying devices (state 0) are recorded in room flags 7 to 10 by the room's frame.
  RoomFrames(R11cFrame, 1);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(7 + i)) != 0, ObjDeviceGetState(devices[i]) == 0) << i;
}

TEST_F(R11c, ASpawnThatMakesNothingLetsTheNextSlotTryAndFiveAliveHoldThem) {
  for (int n : {154, 156, 157, 159}) SetEntry(n);  // 153 absent: slot 0 of the second set fails
  Start(0);
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R11cFrame, "EmSpawnSetEntry 207", 30));
  PlayerAway();
  ReleaseCharacters();  // the first set gone: its slots' memories no longer answer
  PlayerTo(FlagAt(65));  // global flag 65 raised by its flag area
  ASSERT_TRUE(FramesUntil(R11cFrame, "EmSpawnSetEntry 153", 3));
  const int first = Position("EmSpawnSetEntry 153");
  ASSERT_LT(first + 1, static_cast<int>(Trace().size()));
  EXPECT_EQ(Trace()[first + 1], "EmSpawnSetEntry 154");  // in the same frame
  EXPECT_FALSE(Traced("EmSpawnSetEntry 156"));
  RoomFrames(R11cFrame, 1);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 156"));

  // Five common enemies alive: no slot tries.
  for (int i = 0; i < 5; ++i)
    if (EnemyBase* e = Character(0x11, Vec4{-30000.0f + 1000.0f * i, 0.0f, 30000.0f, 1.0f})) e->stateBits |= 1u << 5;
  const int before = Calls("EmSpawnSetEntry 15");
  RoomFrames(R11cFrame, 5);
  EXPECT_EQ(Calls("EmSpawnSetEntry 15"), before);
}

TEST_F(R11c, ALostSiegePlaysItsSceneAndNeverStartsAgain) {
  Start(0);
  Siege(10);
  FlagArraySet(2);
  RoomFrames(R11cFrame, 5);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r11cs20.evd"));
  EXPECT_FALSE(Traced("SceChapterEnd 4 -1"));
  EXPECT_NE(GameProgressFlagTest(14), 0);
  EXPECT_EQ(GameProgressFlagTest(25), 0);
  FlagArrayClear(2);
  Start(0);
  PlayerTo(At(3));
  RoomFrames(R11cFrame, 3);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r11cs00.evd"));
  EXPECT_EQ(AreaIsEnabled(8), 0);
}

TEST_F(R11c, TheLeverRaisesTheAnsweredGateAndLowersTheOther) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t answer;
    bool skip;
    uint32_t after;  // room flags 1 and 2 afterwards
    float y51, y52;
    bool gears;
  };
  const Case cases[] = {
      {"none chosen, answer 1", 0, 1, false, Flag(1), 0.0f + kRise, 0.0f, true},
      {"51 up, answer 2", Flag(1), 2, false, Flag(1) | Flag(2), 100.0f, 200.0f + kRise, true},
      {"51 up, answer 1 again", Flag(1), 1, false, Flag(1), 100.0f + kRise, 200.0f, false},
      {"52 up, answer 3", Flag(1) | Flag(2), 3, false, Flag(1) | Flag(2), 100.0f, 200.0f + kRise, false},
      {"51 up, answer 2 skipped", Flag(1), 2, true, Flag(1) | Flag(2), 100.0f, 200.0f + kRise, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFlags();
    GameProgressFlagSet(14);
    Start(c.flags);
    scene_test::Recorded().answer = c.answer;
    PlayerTo(At(4));
    if (c.skip) {
      ASSERT_TRUE(FramesUntil(R11cFrame, "CamSetById 5", 60));
      EvtSkip();
      RoomFrames(R11cFrame, 3);
    } else {
      RoomFrames(R11cFrame, 240);
    }
    PlayerAway();
    EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(1) | Flag(2)), c.after);
    EXPECT_FLOAT_EQ(Y(51), c.y51);
    EXPECT_FLOAT_EQ(Y(52), c.y52);
    EXPECT_EQ(Traced("Start GearTask"), c.gears);
    if (c.answer == 1 || c.answer == 2) { EXPECT_TRUE(RoomDoorUnlockIs(c.answer == 1 ? 48 : 47)); }
    if (c.skip) { EXPECT_EQ(FlagArrayTest(64), 0u); }
    EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
    EvtTaskKillAll();
    RoomDoorUnlockOff(47);
    RoomDoorUnlockOff(48);
  }
}

}  // namespace

}  // namespace room_st1_r11c_test
