// Room 0x202: the jack's pump law frame by frame and a let-go that keeps the height, the launchers'
// states with their shared cooldown, launcher 0's throw at a point cut by a wall, a launcher that finds
// no free task level, the collapse with the partner shot in area 16, later entries, and bad data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/collision/hit_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r202_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x202;
using room_test::Flag;
constexpr uint32_t kJackDone = Flag(0), kCollapse = Flag(1), kBreach = Flag(2);
constexpr float kLiftY = 8000.0f, kDrop = 7539.0f;
constexpr uint64_t kPump = ROOM_PAD_ACTION;

// The scenario ports with the player in the jack's event state and the partner's state bits.
struct Ports : scene_test::Recorder {
  uint32_t status = PL_STATUS_EVENT, partnerBits = 0;
  uint32_t PlGetStatus() override { return status; }
  struct Spawn {
    int bank, number;
    uint32_t effectId;
    const void* tag;
  };
  std::vector<Spawn> spawns;  // the room's effects through the scenario's port
  void EffSpawn(ModelObject* owner, int joint, const Vec4* at, const Vec4* turn, int bank, int number, uint32_t id,
                uint32_t group, const void* tag, const void* more) override {
    spawns.push_back({bank, number, id, tag});
    Recorder::EffSpawn(owner, joint, at, turn, bank, number, id, group, tag, more);
  }
  uint32_t PartnerGetStateBits() override { return partnerBits; }
};

class R202 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ScePortsBindAll(&ports_);
    g_SystemWork->game.enemySetList = 2;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    for (int n : {0, 6, 7, 8, 9, 10}) FlagArrayClear(static_cast<uint32_t>(n));
    Areas();
    PlayerAway();
    std::vector<scene_test::SetRecord> objects;
    for (int n : {37, 44, 51, 52, 64, 65, 66, 67, 104, 106, 109, 110, 112, 122, 124}) {
      scene_test::SetRecord r;
      r.index = static_cast<uint8_t>(n);
      if (n == 51 || n == 52 || n == 104) r.y = kLiftY;
      objects.push_back(r);
    }
    SetObjects(objects);
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    g_SystemWork->game.enemySetList = 0;
    St2Test::TearDown();
  }
  void Areas(bool zonesTogether = false) {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {2, 4, 5, 23, 24}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {3, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 18, 21, 22, 25}) {
      scene_test::AreaDef a = PresenceArea(id);
      if (zonesTogether && id == 10) a.x = At(12).x;  // areas 10 and 12 at one place
      aev.push_back(a);
    }
    scene_test::AreaDef danger = PresenceArea(16);
    danger.checker = AREA_CHECK_PLAYER | AREA_CHECK_PARTNER;
    aev.push_back(danger);
    for (uint8_t id : {19, 20}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;
      aev.push_back(a);
    }
    Build(aev);
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    St2Test::Start(kRoom, flags, room_test::R202File(absent), R202Init);
  }
  // The four loaders and the commander, placed and working.
  void Loaders() {
    for (int entry : {47, 43, 46, 33, 42}) loaders_.push_back(Placed(entry, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40));
  }
  static float Y(int n) { return SetObjGet(n) ? SetObjGet(n)->position.y : -1.0f; }
  // The launcher's states in order, from its trace lines ("Launcher n state s cooldown c").
  static std::vector<int> States(int launcher) {
    std::vector<int> out;
    for (const std::string& s : Lines("Launcher " + std::to_string(launcher) + " state ")) {
      int n = 0, state = 0, cooldown = 0;
      if (std::sscanf(s.c_str(), "Launcher %d state %d cooldown %d", &n, &state, &cooldown) == 3) out.push_back(state);
    }
    return out;
  }
  Ports ports_;
  std::vector<EnemyBase*> loaders_;
};

struct Pump {
  int counter, power, level, step;
};
Pump Parse(const std::string& line) {
  Pump p{};
  float step = 0.0f;
  std::sscanf(line.c_str(), "JackPump counter %d power %d level %d step %f", &p.counter, &p.power, &p.level, &step);
  p.step = static_cast<int>(step);
  return p;
}

// The pump, frame by frame: the pad's presses as a pattern, and the state at the end of chosen frames
// (the counter and power after the frame's press, the level and the lift's step the frame used).
TEST_F(R202, ThePumpLawAsATable) {
  struct Check {
    int frame;  // 1-based
    Pump after;
  };
  struct Case {
    const char* name;
    int period;     // a press every `period` frames
    int lastPress;  // no press after this frame
    int frames;
    std::vector<Check> checks;
  };
  const Case cases[] = {
      // A press every frame adds the one count of each frame.
      {"every frame", 1, 999, 45,
       {{1, {0, 1, 0, 3}}, {20, {0, 20, 0, 3}}, {21, {0, 21, 1, 6}}, {41, {0, 41, 2, 9}}, {45, {0, 45, 2, 9}}}},
      // Once every 8 frames adds 8 each time and never drains.
      {"every 8 frames", 8, 999, 160,
       {{7, {7, 0, 0, 3}}, {8, {0, 8, 0, 3}}, {24, {0, 24, 0, 3}}, {64, {0, 64, 2, 9}}, {160, {0, 159, 7, 24}}}},
      // Every 9 frames: the ninth count drains 5 before the press adds 8.
      {"every 9 frames", 9, 999, 27, {{9, {0, 8, 0, 3}}, {18, {0, 11, 0, 3}}, {27, {0, 14, 0, 3}}}},
      // Letting the button be: 5 a frame once the counter is full, down to 0.
      {"then none", 1, 40, 60, {{48, {8, 40, 2, 9}}, {49, {8, 35, 1, 6}}, {53, {8, 15, 0, 3}}, {60, {8, 0, 0, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace().clear();
    Areas();
    for (int n : {51, 52, 104}) SetObjGet(n)->position.y = kLiftY;
    RoomGetState(kRoom)->flags = 0;
    Start(0);
    Trace().clear();
    PlayerTo(At(2));  // the jack's first frame is the frame the player steps on area 2
    for (int f = 1; f <= c.frames; ++f) {
      g_PadWork.TRG = f <= c.lastPress && f % c.period == 0 ? kPump : 0;
      RoomFrames(R202Frame, 1);
      PlayerAway();
    }
    ASSERT_TRUE(Traced("CamSetById 3"));
    g_PadWork.TRG = 0;
    const std::vector<std::string> lines = Lines("JackPump");
    ASSERT_EQ(static_cast<int>(lines.size()), c.frames);
    float rise = 0.0f;
    for (const std::string& l : lines) rise += static_cast<float>(Parse(l).step);
    EXPECT_FLOAT_EQ(Y(52), kLiftY - kDrop + rise);  // the lift rose by each frame's step
    for (const Check& k : c.checks) {
      const Pump p = Parse(lines[k.frame - 1]);
      EXPECT_EQ(p.counter, k.after.counter) << k.frame;
      EXPECT_EQ(p.power, k.after.power) << k.frame;
      EXPECT_EQ(p.level, k.after.level) << k.frame;
      EXPECT_EQ(p.step, k.after.step) << k.frame;
    }
    EvtTaskKillAll();
  }
}

// A change of speed plays both motions from the same share of the new key table.
TEST_F(R202, ASpeedChangeKeepsTheMotionsRelativeFrame) {
  Start(0);
  PlayerTo(At(2));
  for (int f = 1; f <= 21; ++f) {
    if (f == 21 && player_->motion.data) player_->motion.currentTime = 60.0f;
    g_PadWork.TRG = kPump;
    RoomFrames(R202Frame, 1);
    PlayerAway();
  }
  g_PadWork.TRG = 0;
  // Level 1 of 105 frames after level 0 of 120: frame 60 becomes 60 * 105 / 120 + 1.
  const int from = player_->motion.data ? 60 : 0;
  EXPECT_TRUE(Traced("JackSpeed 1 frame " + std::to_string(from) + " of 120 to " + std::to_string(from * 105 / 120 + 1) +
                     " of 105"))
      << ::testing::PrintToString(Lines("JackSpeed"));
}

TEST_F(R202, LettingGoKeepsTheHeightAndArmsArea2AgainAndTheTopEndsTheJack) {
  Start(0);
  PlayerTo(At(2));
  RoomFrames(R202Frame, 1);
  PlayerAway();
  for (int f = 1; f <= 30; ++f) {
    g_PadWork.TRG = kPump;
    RoomFrames(R202Frame, 1);
  }
  const float height = Y(52);
  EXPECT_GT(height, kLiftY - kDrop);
  g_PadWork.TRG = PADW_CANCEL;  // the leave button
  RoomFrames(R202Frame, 1);
  g_PadWork.TRG = 0;
  RoomFrames(R202Frame, 3);
  EXPECT_FLOAT_EQ(Y(52), height);
  EXPECT_NE(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(21), 0);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));
  // Again, to the top: the lift at its own height, room flag 0, the collapse armed.
  Trace().clear();
  PlayerTo(At(2));
  RoomFrames(R202Frame, 1);
  PlayerAway();
  ASSERT_TRUE(Traced("CamSetById 3"));
  for (int f = 1; f <= 2000 && !Traced("RoomFlagSet 0"); ++f) {
    g_PadWork.TRG = kPump;
    RoomFrames(R202Frame, 1);
  }
  g_PadWork.TRG = 0;
  ASSERT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_FLOAT_EQ(Y(52), kLiftY);
  EXPECT_FLOAT_EQ(Y(51), kLiftY);
  RoomFrames(R202Frame, 35);
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R202Frame, "RoomFlagSet 1", 3));  // area 4 armed: the collapse
}

// Launcher 0 (the player in its zone, area 12) through its states with the shared cooldown; the
// others load and light no further than their own zone lets them.
TEST_F(R202, TheLaunchersStatesRunInOrderWithTheCooldownAndTheUnselectedWaitLit) {
  Loaders();
  Start(kBreach);
  PlayerTo(At(12));
  for (int i = 0; i < 400 && States(0).size() < 9; ++i) RoomFrames(R202Frame, 1);
  const std::vector<int> states = States(0);
  ASSERT_GE(states.size(), 9u);
  EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_TRUE(Traced("Launcher 0 state 5 cooldown 15"));
  EXPECT_TRUE(Traced("Launcher 0 state 6 cooldown 15"));
  EXPECT_TRUE(Traced("SndSeRequest 6 2") && Traced("SndSeRequest 6 3"));  // the commander's calls
  EXPECT_EQ(Calls("EmCarriedPropThrow"), 1);
  for (int launcher : {1, 2, 3}) EXPECT_EQ(States(launcher), (std::vector<int>{1, 2, 3})) << launcher;
  EXPECT_FALSE(Faulted());
}

// Launcher 0's second pair throws at a point between 1000 behind and 1000 ahead of the player, the
// ahead end cut at the first wall (here 500 ahead).
TEST_F(R202, Launcher0sRandomPointIsCutAtTheFirstWallAhead) {
  const Vec4 at = At(12);
  worldtest::MeshShape wall;
  const float z = at.z + 500.0f;
  wall.vertices = {{at.x - 2000, -1000, z, 1}, {at.x + 2000, -1000, z, 1}, {at.x + 2000, 3000, z, 1}, {at.x - 2000, 3000, z, 1}};
  wall.triangles = {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 2, 1}}, {{0, 3, 2}}};  // both faces
  wall.leaves = {{at.x - 2000, z - 10, 4000, 20, {{}, {}, {0, 1, 2, 3}}}};
  const scenario_test::Bytes mesh = worldtest::HitMesh(wall);
  ASSERT_NE(HitObjCreate(&HitSysSat, mesh.data(), static_cast<uint32_t>(mesh.size()), nullptr, nullptr, 0), nullptr);
  Loaders();
  Start(kBreach);
  PlayerTo(at, 0.0f);
  for (int i = 0; i < 1200 && Calls("EmCarriedPropThrow") < 4; ++i) RoomFrames(R202Frame, 1);
  ASSERT_GE(Calls("EmCarriedPropThrow"), 4);
  for (const std::string& line : Lines("EmCarriedPropThrow")) {
    float x = 0, y = 0, tz = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "EmCarriedPropThrow %f %f %f", &x, &y, &tz), 3);
    EXPECT_GE(tz, at.z - 1001.0f) << line;
    EXPECT_LE(tz, at.z + 501.0f) << line;
    EXPECT_NEAR(x, at.x, 1.0f) << line;
  }
}

// The breach scene lights launcher 2's prop and throws it; the wall gives way when that prop is gone, even when the
// loader has picked up its next one (here at once: the random wait after a throw is 0) while the thrown
// one still flies.
TEST_F(R202, TheBreachFollowsTheThrownPropNotTheLoadersNextOne) {
  MathRandSourceSet([]() -> uint32_t { return 0; });
  Loaders();
  Start(0);
  RoomFrames(R202Frame, 120);  // launcher 2 loaded, waiting for the order to fire
  ASSERT_EQ(Calls("Launcher 2 state 2 "), 1);
  PlayerTo(At(5));
  RoomFrames(R202Frame, 2);
  const auto lit = std::find_if(ports_.spawns.begin(), ports_.spawns.end(), [](const Ports::Spawn& e) {
    return e.bank == 1 && e.number == 0 && e.effectId == 1 && e.tag != nullptr;
  });
  EXPECT_NE(lit, ports_.spawns.end()) << "the scene lights launcher 2's prop (effect id 1, tagged)";
  ASSERT_TRUE(FramesUntil(R202Frame, "EmCarriedPropThrow 21929 5598 -37644", 200));  // at the wall
  PlayerAway();
  EnemyBase* thrown = nullptr;
  for (EnemyBase* e = nullptr; (e = g_EnemyPool.FindById(OBJEM_CARRIED_PROP, e));)
    if (e->routine[1] == CARRIED_THROWN) thrown = e;
  ASSERT_NE(thrown, nullptr);
  const int made = Calls("EmCarriedPropCreate");
  for (int i = 0; i < 80 && Calls("EmCarriedPropCreate") == made; ++i) RoomFrames(R202Frame, 1);
  ASSERT_EQ(Calls("EmCarriedPropCreate"), made + 1);  // the next prop in the loader's hands
  RoomFrames(R202Frame, 2);
  EXPECT_FALSE(Traced("EffSpawn 1 6"));  // the thrown one still flies
  EmFlagClear(thrown, OBJEM_STATE_INTACT);  // it lands and breaks
  RoomFrames(R202Frame, 2);
  EXPECT_TRUE(Traced("EffSpawn 1 6"));  // the breach
  EXPECT_EQ(SetObjGet(44)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_NE(SetObjGet(109)->flags & UNIT_DATA_BOUND, 0u);
  MathRandSourceSet(nullptr);
  EvtTaskKillAll();
}

int g_forever = 0;
void Forever(uint32_t) {
  for (;;) {
    ++g_forever;
    EvtWait(1);
  }
}

TEST_F(R202, ALauncherWithNoFreeTaskLevelSaysSoOnceAndTriesAgainTheNextFrame) {
  Loaders();
  Start(kBreach);
  std::vector<EventTaskSlot*> fillers;
  for (EventTaskSlot* s; (s = EvtTaskStart(20, Forever, 0, 0, 2, 0));) fillers.push_back(s);
  ASSERT_FALSE(fillers.empty());
  PlayerTo(At(12));
  RoomFrames(R202Frame, 10);
  EXPECT_EQ(States(0), std::vector<int>{1});
  EXPECT_EQ(Count("RoomFault launcher 0: no free task level"), 1);
  EvtTaskKill(fillers.back());
  RoomFrames(R202Frame, 2);
  EXPECT_EQ(States(0), (std::vector<int>{1, 2}));
  for (EventTaskSlot* s : fillers) EvtTaskKill(s);
}

TEST_F(R202, TheCollapseShootsThePartnerInArea16At1HitPointThenPlacesEntry48) {
  Start(kJackDone | kBreach);
  SetEntry(48);
  EnemyBase* partner = Partner(At(16));
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R202Frame, "EmShotPortGet().WepShoot", 90));
  EXPECT_EQ(partner->hp, 1);
  ASSERT_TRUE(FramesUntil(R202Frame, "ActorFindEnemy 48 made", 200));
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_TRUE(Traced("DoorUnlockSet 50"));
  EXPECT_EQ(SetObjGet(37)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_NE(SetObjGet(106)->flags & UNIT_DATA_BOUND, 0u);
  RoomFrames(R202Frame, 40);
  EXPECT_NE(AreaIsEnabled(22), 0);
  EXPECT_EQ(AreaIsEnabled(3), 0);
}

TEST_F(R202, APartnerOutOfTheSceneIsTakenOutAndBroughtBackNotShot) {
  ports_.partnerBits = 0x2000000u;
  Start(kJackDone | kBreach);
  Partner(Vec4{At(4).x + 300.0f, 0.0f, 0.0f, 1.0f});  // near the player
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R202Frame, "ScePlayerPortGet().PartnerSpawn", 300));
  EXPECT_FALSE(Traced("EmShotPortGet().WepShoot"));
  EXPECT_NE(FlagArrayTest(7), 0);
  EXPECT_NE(FlagArrayTest(10), 0);  // neither far nor in area 25
}

// Later entries: after the collapse only its end state; after the breach the launchers fire at once.
TEST_F(R202, EveryLaterEntrySetsUpItsEndStateAndStartsNoOneTimeScript) {
  Start(kJackDone | kCollapse | kBreach | Flag(4) | Flag(5) | Flag(6) | Flag(7));
  for (int n : {44, 110, 37}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
  for (int n : {109, 112, 106}) EXPECT_NE(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
  EXPECT_FLOAT_EQ(Y(52), kLiftY);
  for (int area : {3, 17, 21}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  EXPECT_NE(AreaIsEnabled(22), 0);
  for (int area : {2, 4, 5, 23, 24}) {
    PlayerTo(At(area));
    RoomFrames(R202Frame, 3);
  }
  EXPECT_EQ(Calls("RoomTaskStart"), 0);
  EXPECT_EQ(Calls("CamSetById"), 0);
  EXPECT_EQ(Calls("RoomFlagSet"), 0);

  EvtTaskKillAll();
  Trace().clear();
  Areas();
  Start(kJackDone | kBreach | Flag(6) | Flag(7));
  EXPECT_EQ(Calls("RoomTaskStart"), 2);  // the launchers and the fight's music; no guard
  EXPECT_NE(FlagArrayTest(0), 0);
  EXPECT_FLOAT_EQ(Y(52), kLiftY);
  PlayerTo(At(2));
  RoomFrames(R202Frame, 2);
  PlayerTo(At(5));
  RoomFrames(R202Frame, 2);
  EXPECT_EQ(Calls("CamSetById"), 0);
}

TEST_F(R202, BadDataIsALineNamingTheRoomAndTheStepAndNothingElseChanges) {
  struct Case {
    std::vector<int> absent;
    const char* fault;
  };
  const Case cases[] = {{{14}, "RoomFault collision block 14"},
                        {{38}, "RoomFault blocks 38 and 39"},
                        {{33}, "RoomFault key table block 33"},
                        {{29}, "RoomFault motion block 29"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Trace().clear();
    Areas();
    for (int n : {51, 52, 104}) SetObjGet(n)->position.y = kLiftY;
    RoomGetState(kRoom)->flags = 0;
    Start(0, c.absent);
    EXPECT_TRUE(Traced(c.fault));
    EXPECT_EQ(RoomGetState(kRoom)->flags, 0u);
    // The jack still pumps; a speed whose table is absent leaves the motions as they were.
    PlayerTo(At(2));
    for (int f = 1; f <= 80; ++f) {
      g_PadWork.TRG = kPump;
      RoomFrames(R202Frame, 1);
      PlayerAway();
    }
    g_PadWork.TRG = 0;
    EXPECT_EQ(Calls("JackPump"), 80);
    EXPECT_GT(Y(52), kLiftY - kDrop);
    if (c.absent[0] == 33) {
      EXPECT_FALSE(Traced("JackSpeed 3 frame 0 of 75 to 1 of 75"));
    }
    EvtTaskKillAll();
  }
  // The carried prop's blocks: a loader loads nothing, its launcher waits.
  Trace().clear();
  Areas();
  Loaders();
  Start(kBreach, {27});
  PlayerTo(At(12));
  RoomFrames(R202Frame, 130);
  EXPECT_TRUE(Traced("RoomFault carried prop blocks 27 and 28"));
  EXPECT_EQ(Calls("EmCarriedPropThrow"), 0);
}

}  // namespace

}  // namespace room_st2_r202_test
