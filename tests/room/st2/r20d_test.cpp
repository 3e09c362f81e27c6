// Room 0x20d: the layouts by the scenario kind, the shutters' fractions, the crank's mashing and its
// stop, the lever's fall and its stop, the props' prompt window, a throw with no enemy about and one
// without the thrown part's data, and area 16's second use.
#include <gtest/gtest.h>

#include "prog/objem/lever/em_lever.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/seam/world_scenario_port.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r20d_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x20d;

struct Ports : scene_test::Recorder {
  uint32_t status = PL_STATUS_EVENT;
  uint32_t PlGetStatus() override { return status; }
  void LayoutSetHidden(int set, int shown) override { layouts.emplace_back(set, shown); }
  std::vector<std::pair<int, int>> layouts;
};

class R20d : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ScePortsBindAll(&ports_);
    g_SystemWork->game.playerKind = 1;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    g_SystemWork->game.playerKind = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 1, 14, 13, 25}) aev.push_back(ScriptArea(id, false));
    scene_test::AreaDef door = ScriptArea(16, false);
    door.trigger = 0;  // its uses taken by the test's AreaTrigger
    aev.push_back(door);
    for (uint8_t id : {2, 3, 4, 5, 6, 7, 8, 9, 28, 29}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {17, 18, 19, 24, 27}) aev.push_back(PresenceArea(id));
    for (uint8_t id : {20, 21, 22, 23}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;
      aev.push_back(a);
    }
    std::vector<scene_test::AreaDef> items;
    for (int id : {128, 129, 131, 133, 134}) items.push_back(ItemArea(id));
    Build(aev, items);
  }
  void Start(uint32_t flags = 0, const std::vector<int>& absent = {}) {
    SetObjects({{23}, {24}, {41}, {42}, {33}, {34}, {35}, {37}, {40}});
    St2Test::Start(kRoom, flags, room_test::R20dFile(absent), R20dInit);
  }
  static Vec4 Pos(int n) { return SetObjGet(n)->position; }
  // The crank's frames: (power, level) from its trace lines.
  static std::vector<std::pair<int, int>> CrankLines() {
    std::vector<std::pair<int, int>> out;
    for (const std::string& s : Lines("Crank 0 power")) {
      int n = 0, power = 0, level = 0;
      std::sscanf(s.c_str(), "Crank %d power %d level %d", &n, &power, &level);
      out.push_back({power, level});
    }
    return out;
  }
  Ports ports_;
};

TEST_F(R20d, TheScenarioKindPicksThePuzzleOrTheRaisedLayout) {
  struct Case {
    uint8_t kind;
    float y24, y41, z42, gateY;
    bool cranks;
  };
  // Set objects stand at the origin: the raised layout lifts 24 by 2100 before its fraction 1.
  for (const Case& c : {Case{1, 0.0f, 0.0f, 0.0f, 0.0f, true}, Case{0, 4100.0f, 2000.0f, 2000.0f, 4000.0f, false},
                        Case{3, 4100.0f, 2000.0f, 2000.0f, 4000.0f, false}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EvtTaskKillAll();
    room_test::Trace().clear();
    Areas();
    g_SystemWork->game.playerKind = c.kind;
    Start();
    EXPECT_FLOAT_EQ(Pos(24).y, c.y24);
    EXPECT_FLOAT_EQ(Pos(41).y, c.y41);
    EXPECT_FLOAT_EQ(Pos(42).z, c.z42);
    EXPECT_FLOAT_EQ(Pos(23).y, c.gateY);
    EXPECT_EQ(Calls("HitObjCreateProc"), 3);
    EXPECT_EQ(Calls("SetObjCreate"), c.cranks ? 4 : 1) << "three cranks and the switch";
    EXPECT_EQ(AreaIsEnabled(17) != 0, c.cranks);
    EXPECT_TRUE(RoomDoorUnlockIs(83));
  }
}

// Mashed every other frame the power climbs to its level 7; the shutter rises (level + 1) x 0.0005 a
// frame until it is up; stopped on the way it stays and its area is armed again.
TEST_F(R20d, TheCrankRaisesItsShutterByTheMashLaw) {
  Start();
  PlayerTo(At(0));
  RoomFrames(R20dFrame, 1);
  for (int f = 0; f < 40; ++f) {
    g_PadWork.TRG = f % 2 ? ROOM_PAD_ACTION : 0;
    RoomFrames(R20dFrame, 1);
  }
  g_PadWork.TRG = 0;
  const auto lines = CrankLines();
  ASSERT_GT(lines.size(), 30u);
  // Each frame's level is the power before its press, over 20.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].second, std::min(lines[i - 1].first / 20, 7)) << i;
  EXPECT_EQ(AreaIsEnabled(0), 0);
  ports_.status = 0;  // he lets go
  RoomFrames(R20dFrame, 3);
  const float y = Pos(24).y;
  EXPECT_GT(y, 0.0f);
  EXPECT_LT(y, 2000.0f);
  EXPECT_NE(AreaIsEnabled(0), 0) << "armed again";
  RoomFrames(R20dFrame, 5);
  EXPECT_FLOAT_EQ(Pos(24).y, y) << "the shutter stays";
}

TEST_F(R20d, TheMashLawDrainsPastEightFramesAndCapsTheLevel) {
  St2Rhythm m;
  for (int i = 0; i < 8; ++i) St2RhythmCount(&m, kSt2MashLaw);
  St2RhythmPress(&m, kSt2MashLaw);
  EXPECT_EQ(m.power, 8);
  for (int i = 0; i < 9; ++i) St2RhythmCount(&m, kSt2MashLaw);
  EXPECT_EQ(m.power, 3) << "one frame past eight drains 5";
  St2RhythmCount(&m, kSt2MashLaw);
  EXPECT_EQ(m.power, 0) << "not below 0";
  for (int i = 0; i < 40; ++i) {
    for (int k = 0; k < 8; ++k) St2RhythmCount(&m, kSt2MashLaw);
    St2RhythmPress(&m, kSt2MashLaw);
  }
  EXPECT_EQ(m.power, 159);
  EXPECT_EQ(St2RhythmLevel(m, kSt2MashLaw), 7);
}

TEST_F(R20d, TheLeverOffDropsShutter0WithAGrowingStepAndOnAgainStopsIt) {
  EnemyBase* lever = LeverAt(15);
  Start(Flag(0));
  RoomFrames(R20dFrame, 2);
  EXPECT_FLOAT_EQ(Pos(24).y, 2000.0f) << "up with flag 0";
  EmLeverSetOff(lever);
  std::vector<float> ys;
  for (int i = 0; i < 6; ++i) {
    RoomFrames(R20dFrame, 1);
    ys.push_back(Pos(24).y);
  }
  EXPECT_TRUE(Traced("SndSeRequest 6 38"));
  // The fall from 1.0: steps of 0.005, 0.010, 0.015 ... of the 2000 travel.
  for (size_t i = 2; i < ys.size(); ++i) EXPECT_NEAR((ys[i - 1] - ys[i]) - (ys[i - 2] - ys[i - 1]), 10.0f, 0.05f) << i;
  EmLeverSetOn(lever);
  RoomFrames(R20dFrame, 2);
  const float stopped = Pos(24).y;
  EXPECT_GT(stopped, 0.0f);
  EXPECT_NE(AreaIsEnabled(0), 0);
}

// The prompt window: from 1800 below the prop to 200 above it, within 1000 across.
TEST_F(R20d, ThePropsPromptWindow) {
  PropAt(3, 11, Vec4{0.0f, 1000.0f, 0.0f, 1.0f});
  Start();
  struct Case {
    float y, x;
    bool prompt;
  };
  for (const Case& c : {Case{-800.0f, 0.0f, true}, Case{-801.0f, 0.0f, false}, Case{1199.0f, 0.0f, true},
                        Case{1200.0f, 0.0f, false}, Case{1000.0f, 999.0f, true}, Case{1000.0f, 1000.0f, false}}) {
    SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.x));
    PlayerTo(Vec4{c.x, c.y, 0.0f, 1.0f});
    RoomFrames(R20dFrame, 1);
    bool prompt = false;
    for (int i = 0; i < g_ActionPrompts.count; ++i) prompt |= g_ActionPrompts.entries[i].caption == 23;
    EXPECT_EQ(prompt, c.prompt);
  }
}

// No enemy about: the thrown part flies to the point 10000 ahead, away from the prop; the prop is
// spent. Without "et1000.bin" no part is thrown, one line names the block, and the prop is spent too.
TEST_F(R20d, AThrowWithoutAnEnemyLands10000AheadAndAMissingPartIsOneLine) {
  for (bool absent : {false, true}) {
    SCOPED_TRACE(absent);
    EvtTaskKillAll();
    room_test::Trace().clear();
    Areas();
    EtcReset();
    EnemyBase* prop = PropAt(3, 16, Vec4{0.0f, 0.0f, 500.0f, 1.0f});
    Start(0, absent ? std::vector<int>{10} : std::vector<int>{});
    PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    RoomFrames(R20dFrame, 1);
    // The prompt taken: its callback started as the prompts start theirs.
    const ActionPromptEntry* prompt = nullptr;
    for (int i = 0; i < g_ActionPrompts.count; ++i)
      if (g_ActionPrompts.entries[i].caption == 23) prompt = &g_ActionPrompts.entries[i];
    ASSERT_NE(prompt, nullptr);
    WorldScenarioPortGet().PromptEventStart(prompt->callback, prompt->target, 1, 5, 0);
    // The throw's motion played by hand, a frame a step, then over.
    for (int t = 0; t < 40; ++t) {
      player_->motion.stateFlags &= ~MOT_STATE_JUST_STARTED;
      player_->motion.previousTime = static_cast<float>(t);
      player_->motion.currentTime = static_cast<float>(t + 1);
      RoomFrames(R20dFrame, 1);
    }
    player_->motion.status = MOT_STATUS_AT_END;
    if (absent) {
      EXPECT_TRUE(Traced("RoomFault block 10: no et1000.bin"));
      EXPECT_FALSE(Traced("ObjCreateFlyingModel"));
    } else {
      EXPECT_TRUE(Traced("Throw to 0 0 -10000"));
    }
    RoomFrames(R20dFrame, 3);
    EXPECT_FALSE(UnitIsLive(prop)) << "spent";
  }
}

TEST_F(R20d, Area16sSecondUseSwitchesToPlayerKind0) {
  Start();
  AreaTrigger(16);
  RoomFrames(R20dFrame, 2);
  EXPECT_TRUE(RoomDoorUnlockIs(10));
  EXPECT_FALSE(Traced("PlSetKind"));
  EXPECT_TRUE(ports_.layouts.empty());
  AreaTrigger(16);
  RoomFrames(R20dFrame, 2);
  EXPECT_TRUE(Traced("PlSetKind"));
  EXPECT_TRUE(Traced("ProgressFlagSet 38"));
  // The HUD's layout sets 33 and 50 go with it.
  EXPECT_EQ(ports_.layouts, (std::vector<std::pair<int, int>>{{33, 0}, {50, 0}}));
}

}  // namespace

}  // namespace room_st2_r20d_test
