// Stage 2's rooms 0x213 and 0x215 in the real game loop, on room files the suite writes: each room
// entered through the real room change, its set-up at its load, its scripts in the room frames, driven
// by putting the player in its areas, by scripted stand-ins for shots and by the pad; each traced run
// gives the same table twice, its first run's trace table matches its golden, and no fault line is
// printed.
#include <gtest/gtest.h>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_shape.h"
#include "room/room_files.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_212_game_files.h"

namespace room_st2_stage2_rooms_212_game_test {

namespace {

using namespace room_test;
using room_test::stage2_212::R213GameFile;
using room_test::stage2_212::R215GameFile;
using room_test::stage2_212::CoreSlots;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

// An event file of cuts 0 to `last`, each `frames` long. The scene ends once its last command has run,
// so the end marker on the last cut's last frame lets that cut play whole.
std::string Cuts(const std::string& name, int last, uint32_t frames) {
  std::vector<scene_test::EvtCmd> cuts;
  for (int c = 0; c <= last; ++c) cuts.push_back(scene_test::Cut(static_cast<int16_t>(c), frames));
  cuts.push_back(scene_test::EvtCmd{EVT_OP_END_OF_CUTS, static_cast<int16_t>(last), static_cast<int16_t>(frames - 1), {}});
  return scenario_test::Text(scene_test::EventFile(name, cuts));
}

class Stage2Rooms212 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st2/r212", GameRoomFile({}, {}, {}, 4, {})},
                  {"st2/r213", R213GameFile()},
                  {"st2/r214", GameRoomFile({}, {}, {}, 4, {})},
                  {"st2/r215", R215GameFile()}},
                 CoreSlots());
    tree_->File("event/evd/r213s00.evd", Cuts("event/evd/r213s00.evd", 0, 20));
    tree_->File("event/evd/r215s00.evd", Cuts("event/evd/r215s00.evd", 10, 10));
    for (const char* s : {"event/evd/r215s00c.evd", "event/evd/r215s01.evd", "event/evd/r215s02.evd"})
      tree_->File(s, Cuts(s, 0, 20));
    NullGame::SetUpTestSuite();
  }
  static RoomState* State(uint16_t room) { return RoomGetState(room); }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  // The live target props (id 0x5d) whose first hit shape has the radius.
  static std::vector<EnemyBase*> Targets(float radius) {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* u = static_cast<EnemyBase*>(o);
      if (u->id == 0x5d && u->hitShape.radius == radius) out.push_back(u);
    }
    return out;
  }
  static void Hit(EnemyBase* prop, uint8_t kind) {
    AnimPropOf(prop)->event = 1;
    AnimPropOf(prop)->hitRecord.kind = kind;
  }
  // The traced rows of the room's progress: its flags, the chains, the gate, the scenes and movies.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const std::string& s : Trace())
      for (const char* p : {"RoomFlagSet", "Chain ", "GateAt", "EvtPlay", "MovieStart", "AreaTrigger", "Bind ", "CamSetById"})
        if (s.rfind(p, 0) == 0) rows.push_back(s);
    return rows;
  }

  // Room 0x213 from its scene: the waves, the body's damage and its end, both weights shot in one frame
  // and the gate's drop; entered again, the gate down with chains and weights gone. The traced rows.
  static std::vector<std::string> Room213Run(GoldenTrace* golden = nullptr) {
    StartNewGame();
    Trace().clear();
    if (golden) golden->Start();
    State(0x213)->flags = Flag(1);  // the lever pulled on an earlier visit
    Enter(0x213, 0x212, 0, -60000.0f, -60000.0f);
    EXPECT_TRUE(InRoomNumber(0x213));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), 0);
    PlayerAt(0.0f, 20000.0f);
    EXPECT_TRUE(FramesUntilTraced("Bind 196", 300));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r213s00.evd"));
    EXPECT_NE(State(0x213)->flags & Flag(0), 0u);

    // The body: kinds past the table take 100, kinds of grip type 0 their damage times 0.64.
    std::vector<EnemyBase*> body = Targets(6000.0f);
    EXPECT_EQ(body.size(), 1u);
    if (body.size() != 1) return Rows();
    struct Case {
      uint8_t kind;
      int damage;
    };
    const Case cases[] = {{60, 100},
                          {5, EmGetDamage(body[0], 5, 0)},
                          {1, static_cast<int>(static_cast<float>(EmGetDamage(body[0], 1, 0)) * 0.64f)}};
    EXPECT_EQ(WepGetGripType(1), 0);
    EXPECT_NE(WepGetGripType(5), 0);
    for (const Case& c : cases) {
      const int before = body[0]->hp;
      Hit(body[0], c.kind);
      EXPECT_EQ(Frame(), 0);
      EXPECT_EQ(before - body[0]->hp, c.damage) << int{c.kind};
    }
    body[0]->hp = 1;
    Hit(body[0], 60);
    EXPECT_TRUE(FramesUntilTraced("MovieStart", 10));
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    EXPECT_NE(State(0x213)->flags & Flag(2), 0u);
    EXPECT_FALSE(SetObjGet(18)->flags & UNIT_DATA_BOUND);

    // Both weights shot in one frame: one cut (camera 8), then the drop.
    PlayerAt(-60000.0f, -60000.0f);
    std::vector<EnemyBase*> weights = Targets(500.0f);
    EXPECT_EQ(weights.size(), 2u);
    for (EnemyBase* w : weights) Hit(w, 60);
    EXPECT_TRUE(FramesUntilTraced("RoomFlagSet 7", 400));
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 600));
    EXPECT_EQ(CountPrefix("CamSetById 8"), 1);
    EXPECT_EQ(CountPrefix("CamSetById 7"), 0);
    EXPECT_NEAR(SetObjGet(59)->rotation.z, -1.5707964f, 1e-6);

    // Entered again: the gate down, chains and weights gone, nothing replayed.
    Enter(0x212, 0x213, 0, 5000.0f, 5000.0f);
    Enter(0x213, 0x212, 0, -60000.0f, -60000.0f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(Traced("Chain 0 mode 3"));
    EXPECT_TRUE(Traced("Chain 1 mode 3"));
    for (int n : {17, 18, 64, 65}) EXPECT_FALSE(SetObjGet(n)->flags & UNIT_DATA_BOUND) << n;
    EXPECT_EQ(CountPrefix("EvtPlay event/evd/r213s00.evd"), 1);
    return Rows();
  }

  // Room 0x215's scene with the prompt taken in cut 10 (square and cross pressed together on the pad, once
  // the prompt shows: the frame of the screen's release is discarded) or missed. The traced rows.
  static std::vector<std::string> Room215Run(bool take, GoldenTrace* golden = nullptr) {
    StartNewGame();
    Trace().clear();
    if (golden) golden->Start();
    FlagArraySet(1);  // the load clears the game flags: a retry plays r215s00 whole
    Enter(0x215, 0x214, 0, 0.0f, 0.0f);
    EXPECT_TRUE(InRoomNumber(0x215));
    EXPECT_TRUE(FramesUntilTraced("PromptCut 1", 400));
    DwrPadScript pad;
    pad.Add(2, 0);
    pad.Add(4, DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS);
    if (take) DwrPadScriptInstall(&pad);
    const std::string next = take ? "EvtPlay event/evd/r215s01.evd" : "EvtPlay event/evd/r215s02.evd";
    EXPECT_TRUE(FramesUntilTraced(next, 200));
    DwrPadScriptInstall(nullptr);
    EXPECT_EQ(FlagArrayTest(0) != 0, !take) << "the prompt's own function clears it";
    if (take) {
      EXPECT_TRUE(FramesUntilTraced("AreaTrigger 2", 200));
      EXPECT_NE(SysFlagTest(ROOM_SYS_FLAG_SCENE), 0u) << "won: sysFlags 0x400";
    }
    for (int i = 0; i < 60; ++i) EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(TracedPrefix("EvtFastForward")) << "played whole";
    EXPECT_FALSE(Traced("EvtPlay event/evd/r215s00c.evd"));
    EXPECT_NE(State(0x215)->flags & Flag(0), 0u);
    EXPECT_EQ(Traced("AreaTrigger 2"), take);
    if (!take) { EXPECT_GT(LiveEventTasks(), 0) << "the task waits"; }
    return Rows();
  }
};

TEST_F(Stage2Rooms212, Room213ShedsItsBodyAndDropsItsGateByItsChains) {
  testing::internal::CaptureStderr();
  GoldenTrace golden;
  const std::vector<std::string> first = Room213Run(&golden);
  golden.ExpectGolden(__FILE__);
  const std::vector<std::string> second = Room213Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x213"), std::string::npos) << "no fault line";
}

// Room 0x213's props refused by a full pool at its load (the pool filled as the set-up makes its first
// prop): neither the body nor the weights' targets stand; once the pool has room they are made again,
// and the body still ends in its movie and the weights still drop the gate.
TEST_F(Stage2Rooms212, Room213RemakesTheBodyAndWeightsAFullPoolRefused) {
  testing::internal::CaptureStderr();
  StartNewGame();
  State(0x213)->flags = Flag(1);  // the lever pulled: the weights are armed at the load
  static std::vector<EnemyBase*> fillers;
  fillers.clear();
  RoomTraceSet([](const char* line) {
    Trace().push_back(line);
    if (fillers.empty() && std::string(line) == "EmAnimPropCreate") fillers = FillEnemyPool();
  });
  Enter(0x213, 0x212, 0, -60000.0f, -60000.0f);
  ASSERT_TRUE(InRoomNumber(0x213));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  ASSERT_FALSE(fillers.empty());
  EXPECT_TRUE(Targets(6000.0f).empty());
  EXPECT_TRUE(Targets(500.0f).empty());
  RoomTraceSet([](const char* line) { Trace().push_back(line); });
  FreeEnemies(fillers);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(), 0);
  std::vector<EnemyBase*> body = Targets(6000.0f);
  const std::vector<EnemyBase*> weights = Targets(500.0f);
  ASSERT_EQ(body.size(), 1u);
  ASSERT_EQ(weights.size(), 2u);
  EXPECT_EQ(body[0]->hp, 6000);

  body[0]->hp = 1;
  Hit(body[0], 60);
  EXPECT_TRUE(FramesUntilTraced("MovieStart", 10));
  EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
  for (EnemyBase* w : weights) Hit(w, 60);
  EXPECT_TRUE(FramesUntilTraced("RoomFlagSet 7", 400)) << "the gate dropped";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x213"), std::string::npos) << "no fault line";
}

TEST_F(Stage2Rooms212, Room215PlaysItsSceneWithThePromptTakenOrMissed) {
  testing::internal::CaptureStderr();
  for (bool take : {true, false}) {
    SCOPED_TRACE(take);
    GoldenTrace golden;
    const std::vector<std::string> first = Room215Run(take, &golden);
    golden.ExpectGolden(__FILE__, std::string("Room215PlaysItsScene") + (take ? "WithThePromptTaken" : "WithThePromptMissed"));
    const std::vector<std::string> second = Room215Run(take);
    EXPECT_EQ(first, second) << "two runs, one table";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x215"), std::string::npos) << "no fault line";
}

// Room 0x215's prompt is taken only while it shows: square and cross pressed against the prompt of cut
// 10's first frame, the screen's release, are discarded (the list still holds game flag 23 of the
// lock); against that of its second frame up to its last (frame 9) they are taken; one frame later the
// scene is over.
TEST_F(Stage2Rooms212, Room215TakesThePromptOnlyWhileItShows) {
  struct Case {
    int delay;  // pad reads released before the press: read k answers the prompt of the cut's frame k
    bool taken;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{9, true}, Case{10, false}}) {
    SCOPED_TRACE(c.delay);
    StartNewGame();
    Trace().clear();
    Enter(0x215, 0x214, 0, 0.0f, 0.0f);
    ASSERT_TRUE(FramesUntilTraced("PromptCut 1", 400));
    DwrPadScript pad;
    if (c.delay) pad.Add(static_cast<uint32_t>(c.delay), 0);
    pad.Add(4, DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS);
    DwrPadScriptInstall(&pad);
    const bool next = FramesUntilTraced(c.taken ? "EvtPlay event/evd/r215s01.evd" : "EvtPlay event/evd/r215s02.evd", 200);
    DwrPadScriptInstall(nullptr);
    EXPECT_TRUE(next);
    EXPECT_EQ(FlagArrayTest(0) == 0, c.taken);
  }
}

}  // namespace

}  // namespace room_st2_stage2_rooms_212_game_test
