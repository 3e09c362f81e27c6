// Room 0x500 on recording fakes: the first visit (the shop screen only after a completed game, scene
// r500s10 and r500s03, the second dropped when the first was fast-forwarded, the map screen, the music
// once status flag 6 comes), a return visit without waves, the waves by the first set one of global
// flags 70 to 76 under their limits after a delay of 150 frames, the main event (limits after it with
// wave G's count kept, the movie, route block 59, its eight enemies, the areas), the cut-in's wait by
// the clock, the ambushes under their caps, the throws from frame 600 every 150 and item 59's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/st5open_files.h"
#include "room/st5/st5open_fixture.h"
#include "scenario/data_packs.h"

namespace room_st5_r500_test {

namespace {

using room_test::Flag;
using room_test::St5OpenTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x500;
constexpr char kScene10[] = "EvtPlay event/evd/r500s10.evd", kScene03[] = "EvtPlay event/evd/r500s03.evd";

class R500 : public St5OpenTest {
 protected:
  void SetUp() override {
    St5OpenTest::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    g_SystemWork->game.playthroughCount = 0;
    StatFlagClear(SS_STAT_MAY_OPEN);
    St5OpenTest::TearDown();
  }
  // The room's areas, with flag areas raising the wave flags given while the player stands at the waves'
  // place (the room's frame flags 64 to 127 are the areas' own, cleared by every area pass).
  void Reset(std::initializer_list<uint32_t> waves = {}) {
    ClearScene();
    answers_.Clear();
    StatFlagClear(SS_STAT_REQUEST_PENDING);
    for (uint32_t n = 0; n < 128; ++n) FlagArrayClear(n);
    SetObjectsFresh({30});
    std::vector<scene_test::AreaDef> areas = {PresenceArea(24), PresenceArea(32), ScriptArea(21, false)};
    for (int id : {0, 1, 2, 25, 28, 31, 33, 40, 41, 42, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                   67, 68, 69, 70, 138, 148, 172})
      areas.push_back(ScriptArea(static_cast<uint8_t>(id)));
    for (uint32_t flag : waves) {
      scene_test::AreaDef a = FlagArea(flag);
      a.id = static_cast<uint8_t>(90 + flag - 70);
      a.x = kWaves.x, a.z = kWaves.z;
      areas.push_back(a);
    }
    Build(areas);
    PlayerAway();
  }
  void Enter(uint32_t flags) { St3Test::Start(kRoom, flags, room_test::R500File(), R500Init); }
  void Start(uint32_t flags) {
    Reset();
    Enter(flags);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  static constexpr Vec4 kWaves{0.0f, 0.0f, 60000.0f, 1.0f};
  // The sub-screens' visits over as soon as they are asked for (the fixture runs no screen).
  static void ScreensClosed(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (StatFlagTest(SS_STAT_REQUEST_PENDING)) SsRequestEnd();
      RoomFrames(R500Frame, 1);
    }
  }
  // Entries the waves and ambushes make, of the pool's placeholder (not counted among the live).
  static void Entries(std::initializer_list<int> entries) {
    for (int n : entries) SetEntry(n);
  }
  // A counted character of the common family, active, standing far off.
  static EnemyBase* Live() {
    EnemyBase* e = Character(0x11, Vec4{0.0f, 0.0f, -90000.0f, 1.0f});
    e->stateBits |= 1u << 5;
    return e;
  }
  // Frames until the line, counting them; -1 when it never came.
  static int FramesTo(const std::string& line, int limit) {
    for (int f = 0; f < limit; ++f) {
      if (Traced(line)) return f;
      RoomFrames(R500Frame, 1);
    }
    return Traced(line) ? limit : -1;
  }
  // A device recorded at scenery instance n (type 6), far off.
  ObjDevice* DeviceAt(int n) {
    static const scenario_test::Bytes model = room_test::ChainModel(2), pack = worldtest::TexturePack();
    const PlacementData data{const_cast<uint8_t*>(model.data()), static_cast<uint32_t>(model.size()),
                             const_cast<uint8_t*>(pack.data()), static_cast<uint32_t>(pack.size())};
    const Vec4 at{0.0f, 0.0f, -90000.0f, 1.0f}, still{};
    ObjDevice* d = ObjCreateDevice(data, &at, &still, 0);
    records_.emplace_back(64, 0);
    scenario_test::PutLE16(records_.back(), ETS_TYPE, 6);
    EtcSlotRecord(static_cast<uint32_t>(n), records_.back().data(), d);
    return d;
  }
  std::vector<scenario_test::Bytes> records_;
  void MainEvent() {
    PlayerTo(At(44));
    ASSERT_TRUE(FramesUntil(R500Frame, "RoomTaskStart", 5));
    ASSERT_TRUE(FramesUntil(R500Frame, "RouteLoad 59", 30));
    RoomFrames(R500Frame, 5);
    PlayerAway();
  }
};

// The first visit: after a completed game the shop screen first; r500s10, then r500s03 unless r500s10
// was fast-forwarded; the area 172, flag 0 and the waves on, the map screen, the music once status flag
// 6 is set, then the clock.
TEST_F(R500, TheFirstVisitPlaysItsScenesMapAndMusicAndAFastForwardDropsTheSecondScene) {
  const struct {
    uint16_t clears;
    bool fastForward;
  } cases[] = {{0, false}, {1, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clears * 10 + c.fastForward);
    g_SystemWork->game.playthroughCount = c.clears;
    StatFlagClear(SS_STAT_MAY_OPEN);
    Start(0);
    EvtSceneFunc s03 = nullptr, s10 = nullptr;
    ASSERT_TRUE(EvtFindFunc(&s03, "evt_r600s03_func"));
    ASSERT_TRUE(EvtFindFunc(&s10, "evt_r600s10_func"));
    if (c.fastForward) {
      EventInstance e{};
      e.phase = EVT_PHASE_SKIPPED;
      s10(&e, 0);
    }
    ScreensClosed(60);
    EXPECT_EQ(Traced(kScene10), true);
    EXPECT_EQ(Traced(kScene03), !c.fastForward);
    const std::vector<std::string> screens = Lines("SsRequest");
    EXPECT_EQ(screens.size(), c.clears ? 2u : 1u) << "the shop screen, the map screen";
    if (c.clears) { EXPECT_LT(Position("SsRequest"), Position(kScene10)); }
    EXPECT_NE(Flags() & Flag(0), 0u);
    EXPECT_TRUE(FlagArrayTest(8));
    EXPECT_TRUE(Traced("FigureBuild"));
    EXPECT_FALSE(Traced("BgmRoomPlay")) << "waiting for status flag 6";
    StatFlagSet(SS_STAT_MAY_OPEN);
    ASSERT_TRUE(FramesUntil(R500Frame, "BgmRoomPlay", 5));
    EXPECT_TRUE(FlagArrayTest(9));
    EXPECT_LT(Position("BgmSetRoomSoundSet"), Position("BgmRoomPlay"));
  }
  // Scene 03's end sets fade slot 1 black at once.
  EvtSceneFunc s03 = nullptr;
  ASSERT_TRUE(EvtFindFunc(&s03, "evt_r600s03_func"));
  scene_test::Recorded().fades.clear();
  EventInstance e{};
  e.phase = EVT_PHASE_END;
  s03(&e, 0);
  EXPECT_EQ(scene_test::Recorded().fades, std::vector<int>{1000});
}

// A return visit before the main event starts the room's sound at once and no waves (flag 8 clear);
// with flag 8 the first set flag of 70 to 76 picks the wave: here B (71 before 73), once 150 frames
// have been held, under its limit of 2 (an empty entry refused, a present one passed over).
TEST_F(R500, WavesComeByTheirFirstSetFlagAfterTheDelayUnderTheirLimits) {
  Reset({71, 73});
  Entries({34, 35, 36, 37, 43, 44});
  SetEntry(35, 0);  // an entry with no character: refused, never a second player
  Enter(Flag(0));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  PlayerTo(kWaves);
  RoomFrames(R500Frame, 200);
  EXPECT_EQ(Calls("Spawn"), 0) << "no waves before flag 8";
  FlagArraySet(8);
  EXPECT_EQ(FramesTo("Spawn 34 20", 400), 151) << "150 frames held, the wave on the next";
  RoomFrames(R500Frame, 400);
  EXPECT_EQ(Lines("Spawn"), (std::vector<std::string>{"Spawn 34 20", "Spawn 36 22"})) << "wave B's limit 2";
  EXPECT_EQ(EmFindBySetNo(35), nullptr);
  // A live enemy above the threshold of 0 holds the waves.
  Reset({70});
  Entries({25, 26});
  Enter(Flag(0));
  Live();
  FlagArraySet(8);
  PlayerTo(kWaves);
  RoomFrames(R500Frame, 400);
  EXPECT_EQ(Calls("Spawn"), 0);
  // An entry already present is passed over: wave A's five without entry 26.
  Reset({70});
  Entries({25, 26, 27, 30, 31, 32, 33});
  g_SystemWork->game.enemySet[26][EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  Enter(Flag(0));
  FlagArraySet(8);
  PlayerTo(kWaves);
  RoomFrames(R500Frame, 200);
  EXPECT_EQ(Lines("Spawn"),
            (std::vector<std::string>{"Spawn 25 13", "Spawn 27 15", "Spawn 30 16", "Spawn 31 17", "Spawn 32 18"}));
}

// The main event: flag 1, its areas off, the movie, route block 59, entries 61 to 70 bound, the figure's
// areas armed, limits after it (wave A 10, wave G's count kept), threshold 1: with one enemy live the
// waves go on at once.
TEST_F(R500, TheMainEventRaisesTheLimitsKeepsWaveGsCountAndLoadsTheRoute) {
  Reset({70, 76});
  Entries({71, 72, 73, 74, 25, 26, 27, 30, 31, 32, 33});
  Enter(Flag(0));
  AreaEnable(90, 0);  // wave A's flag area off: wave G first
  FlagArraySet(8);
  PlayerTo(kWaves);
  ASSERT_TRUE(FramesUntil(R500Frame, "Spawn 72 45", 200));
  EXPECT_EQ(Calls("Spawn"), 2) << "wave G's first limit 2";
  MainEvent();
  EXPECT_NE(Flags() & Flag(1), 0u);
  for (int a : {44, 45, 49, 68, 70, 138, 52, 58, 67, 56, 57}) EXPECT_FALSE(AreaIsEnabled(a)) << a;
  for (int a : {41, 42, 53}) EXPECT_TRUE(AreaIsEnabled(a)) << a;
  EXPECT_EQ(scene_test::Recorded().movies, std::vector<std::string>{"movie/r500_ev.sfd"});
  for (int n : {61, 63, 64, 65, 66, 67, 69, 70}) EXPECT_TRUE(Traced("ActorBindEnemy " + std::to_string(n))) << n;
  EXPECT_TRUE(FlagArrayTest(8));
  EXPECT_EQ(SceEventLockDepth(), 0);
  // Wave G: its count of 2 kept under the new limit of 3: one more (71 again, released by the event),
  // then none.
  Trace().clear();
  PlayerTo(kWaves);
  RoomFrames(R500Frame, 10);
  EXPECT_EQ(Lines("Spawn"), std::vector<std::string>{"Spawn 71 44"});
  // Wave A with one live enemy (threshold 1): at once, its count reset, limit 10.
  AreaEnable(96, 0);
  AreaEnable(90, 1);
  Live();
  Trace().clear();
  RoomFrames(R500Frame, 2);
  EXPECT_EQ(Calls("Spawn"), 7);
  // Entered again after it: area 138 off, no door watch, no first visit.
  Trace().clear();
  Start(Flag(0) | Flag(1));
  EXPECT_FALSE(AreaIsEnabled(138));
  RoomFrames(R500Frame, 5);
  EXPECT_EQ(Calls("Spawn"), 0) << "no waves until flag 8";
}

// The main event makes room block 59 the route network; without the block it is one fault line naming
// the room file and the room stays without a network.
TEST_F(R500, TheMainEventTakesBlock59AsTheRouteNetwork) {
  const scenario_test::Bytes route =
      scenario_test::RouteBlock({{100.0f, 0.0f, 200.0f, {1}}, {-300.0f, 0.0f, 400.0f, {0}}}, {{0xFF, 1}, {0, 0xFF}});
  for (const bool given : {true, false}) {
    SCOPED_TRACE(given);
    Reset();
    RouteLoad(nullptr, 0, nullptr);
    St3Test::Start(kRoom, Flag(0),
                   given ? room_test::BlocksFile(61, room_test::R500Blocks(route)) : room_test::R500File({59}), R500Init);
    EXPECT_EQ(RouteCount(), -1);
    MainEvent();
    EXPECT_EQ(Traced("RoomFault st5/r500.dat: no block 59"), !given);
    ASSERT_EQ(RouteCount(), given ? 2 : -1);
    if (given) {
      Vec4 p{};
      RoutePointGet(1, &p);
      EXPECT_FLOAT_EQ(p.x, -300.0f);
      EXPECT_FLOAT_EQ(p.z, 400.0f);
    }
  }
}

// Until the main event the devices of instances 5 to 7 stand hidden; the event shows them, and a later
// visit does not hide them again.
TEST_F(R500, TheDevicesHideUntilTheMainEventAndALaterVisitLeavesThemShown) {
  ObjDevice* devices[3] = {DeviceAt(5), DeviceAt(6), DeviceAt(7)};
  const auto shown = [&devices] {
    int n = 0;
    for (const ObjDevice* d : devices) n += (d->flags & UNIT_DATA_BOUND) ? 1 : 0;
    return n;
  };
  Start(Flag(0));
  EXPECT_EQ(shown(), 0);
  MainEvent();
  EXPECT_EQ(shown(), 3);
  Start(Flag(0) | Flag(1));
  EXPECT_EQ(shown(), 3) << "not hidden again";
}

// The cut-in comes 1800 frames after the main event while the clock is below 3630, else after 900, and
// at once when six enemies have come after it.
TEST_F(R500, TheCutInWaitsByTheClockOrForSixEnemies) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late);
    Start(Flag(0));
    if (late) {
      FlagArraySet(9);
      RoomFrames(R500Frame, 3640);
    }
    MainEvent();
    const int waited = FramesTo("ActorFindEnemy 78", 2000);
    EXPECT_NEAR(waited, late ? 900 : 1800, 12);
  }
  Reset({70});
  Entries({25, 26, 27, 30, 31, 32, 33});
  Enter(Flag(0));
  MainEvent();
  PlayerTo(kWaves);
  EXPECT_LT(FramesTo("ActorFindEnemy 78", 400), 200) << "six come after the event";
}

// An ambush under its caps: the figure built on its route area, then area 51's three entries while fewer
// than 9, 9 and 7 enemies live (stopping at the first refused); without a figure the ambush does nothing.
TEST_F(R500, AmbushesComeUnderTheirCapsOnceTheFigureStands) {
  Reset();
  Entries({103, 106, 116});
  Enter(Flag(0));
  AreaEnable(51, 1);
  AreaTrigger(51);
  RoomFrames(R500Frame, 3);
  EXPECT_FALSE(Traced("Ambush )")) << "no figure";
  for (int i = 0; i < 7; ++i) Live();
  AreaTrigger(41);
  RoomFrames(R500Frame, 2);
  EXPECT_TRUE(AreaIsEnabled(51));
  AreaTrigger(51);
  ASSERT_TRUE(FramesUntil(R500Frame, "Ambush )", 5));
  EXPECT_EQ(Lines("Spawn"), (std::vector<std::string>{"Spawn 103 65", "Spawn 106 66"}));
  EXPECT_TRUE(Traced("FigurePlay 52"));
}

// Every ambush of the table after the main event, the figure standing: its figure motion, its code, its
// entries on their handles in turn, with none live all of them, with seven live those under a cap of 9
// (stopping at the first cap of 7); area 52 then sets room flag 5, areas 56 and 57 room flag 6.
TEST_F(R500, EachAmbushBringsItsEntriesOnItsHandlesUnderItsCaps) {
  const struct {
    int area, motion;
    char code;
    std::vector<std::string> all;
    size_t underNine;
    int flag;
  } cases[] = {
      {52, 54, '(', {"Spawn 81 59", "Spawn 82 60"}, 1, 5},
      {54, 56, '5', {"Spawn 16 2", "Spawn 14 0", "Spawn 15 1"}, 2, -1},
      {56, 55, '7', {"Spawn 98 63", "Spawn 99 64"}, 1, 6},
      {57, 55, '7', {"Spawn 98 63", "Spawn 99 64"}, 1, 6},
      {51, 52, ')', {"Spawn 103 65", "Spawn 106 66", "Spawn 116 67"}, 2, -1},
      {50, 53, '*', {"Spawn 19 5", "Spawn 17 3", "Spawn 18 4"}, 2, -1},
  };
  for (const auto& c : cases) {
    for (const int live : {0, 7}) {
      SCOPED_TRACE(c.area * 10 + live);
      Reset();
      Entries({81, 82, 16, 14, 15, 98, 99, 103, 106, 116, 19, 17, 18});
      Enter(Flag(0));
      MainEvent();
      for (int i = 0; i < live; ++i) Live();
      AreaTrigger(41);  // a route area: the figure built
      RoomFrames(R500Frame, 2);
      Trace().clear();
      AreaEnable(c.area, 1);
      ASSERT_EQ(AreaTrigger(c.area), 1);
      RoomFrames(R500Frame, 3);
      EXPECT_TRUE(Traced("FigurePlay " + std::to_string(c.motion)));
      EXPECT_TRUE(Traced(std::string("Ambush ") + c.code));
      const std::vector<std::string> want(c.all.begin(), c.all.begin() + (live ? c.underNine : c.all.size()));
      EXPECT_EQ(Lines("Spawn"), want);
      if (c.flag >= 0) { EXPECT_NE(Flags() & Flag(c.flag), 0u); }
    }
  }
}

// The throws: while enemies live and the player stands in area 24, a part at frame 600 and every 150
// after; out of the area the count starts again.
TEST_F(R500, PartsAreThrownFromFrame600Every150) {
  Start(Flag(0));
  Live();
  PlayerTo(At(24));
  const std::string thrown = "ObjCreateFlyingModel";
  EXPECT_NEAR(FramesTo(thrown, 700), 600, 2);
  // The part bursts with its end, second and splash effects.
  const ObjFlyingModel* part = nullptr;
  for (BaseObject* u = g_ObjPool.LiveHead(); u && !part; u = u->next)
    if (static_cast<RoomObject*>(u)->id == OBJ_KIND_FLYING_MODEL) part = static_cast<const ObjFlyingModel*>(u);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->mode, OBJ_FLYING_BURST);
  EXPECT_EQ((std::vector<int32_t>{part->end.bank, part->end.number, part->second.bank, part->second.number,
                                  part->splash.bank, part->splash.number, part->underwater.bank, part->underwater.number}),
            (std::vector<int32_t>{1, 18, 1, 17, 0, 20, 0, 0}));
  Trace().clear();
  EXPECT_NEAR(FramesTo(thrown, 200), 150, 1);
  PlayerAway();
  RoomFrames(R500Frame, 5);
  PlayerTo(At(24));
  Trace().clear();
  EXPECT_NEAR(FramesTo(thrown, 700), 600, 2);
}

// Item 59 used: sound 37, message 20, lock 129 and area 25's prompt detached; a later visit arms nothing.
TEST_F(R500, Item59OpensLock129) {
  Start(Flag(0));
  g_ItemInventory.used = 59;
  ASSERT_TRUE(FramesUntil(R500Frame, "DoorUnlockSet 129", 10));
  EXPECT_NE(std::find(scene_test::Recorded().messages.begin(), scene_test::Recorded().messages.end(), 20),
            scene_test::Recorded().messages.end());
  Start(Flag(0));
  Trace().clear();
  g_ItemInventory.used = 59;
  RoomFrames(R500Frame, 5);
  EXPECT_FALSE(Traced("DoorUnlockSet 129"));
}

}  // namespace

}  // namespace room_st5_r500_test
