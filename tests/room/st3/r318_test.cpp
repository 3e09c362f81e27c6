// Room 0x318: stage 3's timer by rank and its burn beyond 1700 (stepping out after the prompt burns at
// once, 1700 itself does not); stages 2 and 4's prompt reach by rank and their hit reach; the combination
// in both orders; stage 3 only after stage 2 is passed; the door pairs on their flags unless frozen; the
// set-up by the room's flags and a file without the emitters' blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3i_files.h"

namespace room_st3_r318_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x318;
constexpr char kBurnt[] = "PlSetExtRoutine burnt";

class R318 : public St3Test {
 protected:
  // The room's game flags (the first three words) all clear.
  static void GameFlagsClear() {
    for (uint32_t& w : g_SystemWork->room.roomFlagBits) w = 0;
  }
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjPoolInit(64);  // the set objects and two entries' fifteen emitters
    SetObjectsAt({3, 12, 13, 14, 15, 16, 17});
    Pools();
    PlayerAway();
    GameFlagsClear();
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    GameFlagsClear();
    g_SystemWork->game.rank = 5;
    for (uint32_t n : {120u, 121u}) RoomDoorUnlockOff(n);
    g_SceRideWord = 0;
    St3Test::TearDown();
  }
  void Start(uint32_t flags = 0, int rank = 5, const std::vector<int>& absent = {}, uint16_t from = 0x317) {
    ClearScene();
    Pools();
    GameFlagsClear();
    g_SystemWork->game.rank = static_cast<uint8_t>(rank);
    StartFrom(kRoom, from, flags, room_test::R318File(absent), R318Init);
  }
  static bool IsSetObject(const BaseObject* o) {
    for (int n : kSetObjects)
      if (SetObjGet(n) == o) return true;
    return false;
  }
  static constexpr int kSetObjects[] = {3, 12, 13, 14, 15, 16, 17};
  // At each entry of a table's case: the last entry's emitters released, fresh collision slots (the
  // doors' twelve walls), the areas made again.
  void Pools() {
    std::vector<BaseObject*> made;
    for (BaseObject* o = g_SetObjPool.LiveHead(); o; o = o->next)
      if (!IsSetObject(o)) made.push_back(o);
    for (BaseObject* o : made) ObjRelease(&g_SetObjPool, o);
    HitSystemInit(0, 32, nullptr, 0);
    HitSystemInit(1, 32, nullptr, 0);
    Areas();
  }
  // The room's areas, with the flag areas of door pair 1 and of stages 2 and 3's requests far west.
  void Areas() {
    std::vector<scene_test::AreaDef> aev = {ScriptArea(1, false), ScriptArea(8), ScriptArea(9), ScriptArea(14)};
    for (uint32_t n : {65u, 68u, 69u, 70u}) {
      scene_test::AreaDef a = FlagArea(n);
      a.x = RaisedAt(n).x, a.z = RaisedAt(n).z;
      aev.push_back(a);
    }
    Build(aev);
  }
  static Vec4 RaisedAt(uint32_t n) { return Vec4{-40000.0f, 0.0f, -5000.0f * static_cast<float>(n - 60), 1.0f}; }
  // The player in flag n's area (the flag raised while he stays).
  void Raise(uint32_t n) { PlayerTo(RaisedAt(n)); }
  // The area-8 scene played through (its stage watch then runs).
  void Intro() {
    PlayerTo(At(8));
    RoomFrames(R318Frame, 2);
    PlayerAway();
    RoomFrames(R318Frame, 2);
    ASSERT_EQ(SceEventLockDepth(), 0);
    ASSERT_NE(FlagArrayTest(26), 0u);
  }
  // The player at x (the beams' ends stand at x 0), off the areas.
  void PlayerAtX(float x) { PlayerTo(Vec4{x, 0.0f, -30000.0f, 1.0f}); }
  // Stage 3 started after stage 2's pass, the player at x.
  void Stage3(float x) {
    ASSERT_NO_FATAL_FAILURE(Intro());
    FlagArraySet(21);
    Raise(70);
    ASSERT_TRUE(FramesUntil(R318Frame, "LaserStage 3", 3));
    PlayerAtX(x);
  }
  static bool Prompted() {
    const int before = Calls("ActionPromptAdd 37");
    RoomFrames(R318Frame, 1);
    return Calls("ActionPromptAdd 37") > before;
  }
  static int FramesToBurn(int limit) {
    int n = 0;
    while (!Traced(kBurnt) && n < limit) {
      RoomFrames(R318Frame, 1);
      ++n;
    }
    return n;
  }
};

// Inside 1700 the prompt shows and the timer of the rank runs out into a burn.
TEST_F(R318, Stage3sTimerFollowsTheRank) {
  struct Case {
    int rank, frames;
  };
  for (const Case& c : {Case{0, 90}, Case{3, 90}, Case{4, 80}, Case{6, 80}, Case{7, 70}, Case{9, 70}, Case{10, 60}}) {
    SCOPED_TRACE(c.rank);
    Start(0, c.rank);
    ASSERT_NO_FATAL_FAILURE(Stage3(1000.0f));
    EXPECT_TRUE(Prompted());
    EXPECT_EQ(FramesToBurn(200) + 1, c.frames);
    EXPECT_TRUE(Traced("SndSeRequest 6 3")) << "the beams drawn";
  }
}

// After the prompt appeared, a step beyond 1700 burns at once; standing at 1700 itself does not.
TEST_F(R318, Stage3BurnsOnlyBeyond1700) {
  for (float x : {1700.0f, 1701.0f, -1701.0f}) {
    SCOPED_TRACE(x);
    Start();
    ASSERT_NO_FATAL_FAILURE(Stage3(100.0f));
    RoomFrames(R318Frame, 5);
    PlayerAtX(x);
    const bool out = x > 1700.0f || x < -1700.0f;
    EXPECT_EQ(Prompted(), !out);
    EXPECT_EQ(Traced(kBurnt), out);
  }
  Start();
  ASSERT_NO_FATAL_FAILURE(Stage3(5000.0f));
  RoomFrames(R318Frame, 100);
  EXPECT_FALSE(Traced(kBurnt)) << "no timer before the prompt";
}

// The combination: one button newly pressed while the other is held, in either order; one alone does
// nothing.
TEST_F(R318, TheCombinationInEitherOrderStartsTheEvasion) {
  struct Case {
    uint64_t trg, on;
    bool dodges;
  };
  for (const Case& c : {Case{PROMPT_BUTTON_D, PROMPT_BUTTON_E, true}, Case{PROMPT_BUTTON_E, PROMPT_BUTTON_D, true},
                        Case{PROMPT_BUTTON_D, 0, false}, Case{PROMPT_BUTTON_D | PROMPT_BUTTON_E, 0, false}}) {
    SCOPED_TRACE(c.trg * 3 + c.on);
    Start();
    ASSERT_NO_FATAL_FAILURE(Stage3(500.0f));
    RoomFrames(R318Frame, 3);
    g_PadWork.TRG = c.trg, g_PadWork.ON = c.on;
    RoomFrames(R318Frame, 1);
    g_PadWork = PadWork{};
    EXPECT_EQ(Traced("PlSetExtRoutine dodge 3"), c.dodges);
    EXPECT_EQ(FlagArrayTest(13) != 0, c.dodges) << "the checks pause";
  }
}

// Stages 2 and 4: the prompt within the reach (4000 or 8000) times 1.6, 1.4, 1.2 or 1.0 by rank; a burn
// within the hit reach (100 or 1000).
TEST_F(R318, Stages2And4PromptByRankAndBurnWithinTheirHitReach) {
  struct Case {
    int stage, rank;
    float reach;
  };
  for (const Case& c : {Case{2, 3, 6400.0f}, Case{2, 6, 5600.0f}, Case{2, 9, 4800.0f}, Case{2, 10, 4000.0f},
                        Case{4, 0, 12800.0f}, Case{4, 5, 11200.0f}, Case{4, 8, 9600.0f}, Case{4, 10, 8000.0f}}) {
    SCOPED_TRACE(c.stage * 100 + c.rank);
    Start(0, c.rank);
    ASSERT_NO_FATAL_FAILURE(Intro());
    if (c.stage == 2) {
      Raise(69);
    } else {
      PlayerTo(At(9));
      RoomFrames(R318Frame, 1);
    }
    ASSERT_TRUE(FramesUntil(R318Frame, "LaserStage " + std::to_string(c.stage), 5));
    PlayerAtX(-c.reach - 10.0f);
    EXPECT_FALSE(Prompted());
    PlayerAtX(-c.reach + 10.0f);
    EXPECT_TRUE(Prompted());
    EXPECT_FALSE(Traced(kBurnt));
    const float hit = c.stage == 2 ? 100.0f : 1000.0f;
    PlayerAtX(-hit - 1.0f);
    RoomFrames(R318Frame, 1);
    EXPECT_FALSE(Traced(kBurnt));
    PlayerAtX(-hit);
    RoomFrames(R318Frame, 1);
    EXPECT_TRUE(Traced(kBurnt));
  }
}

// Stage 1's lead-in (blocks 123 to 127) loops: at beam 0's first wrap the five beams go on to their main
// motions (31 to 35).
TEST_F(R318, Stage1GoesFromItsLoopedLeadInToItsMainMotions) {
  std::map<int, room_test::Bytes> blocks = room_test::R318Blocks();
  for (int b = 123; b <= 127; ++b) blocks[b] = worldtest::Motion(20, {});
  ClearScene();
  Pools();
  GameFlagsClear();
  StartFrom(kRoom, 0x317, 0, room_test::BlocksFile(135, blocks, {}), R318Init);
  ASSERT_NO_FATAL_FAILURE(Intro());
  Raise(68);
  ASSERT_TRUE(FramesUntil(R318Frame, "LaserStage 1", 3));
  // The emitters' motions stepped a frame at a time as their update does, then the room's frame.
  const float scale = g_SystemWork->motionScale;
  g_SystemWork->motionScale = 1.0f;
  auto frames = [](int n, uint16_t length) {
    int on = 0;
    for (int i = 0; i < n; ++i) {
      on = 0;
      for (BaseObject* o = g_SetObjPool.LiveHead(); o; o = o->next) {
        auto* m = static_cast<ModelObject*>(o);
        if (IsSetObject(o) || !m->motion.data) continue;
        ModelMotUpdate(m);
        on += m->motion.data->frameWord == length;
      }
      RoomFrames(R318Frame, 1);
    }
    return on;
  };
  EXPECT_EQ(frames(5, 20), 5) << "the lead-in";
  EXPECT_EQ(frames(30, 300), 5) << "the main motions after the lead-in's first turn";
  g_SystemWork->motionScale = scale;
}

// Stage 3's request counts only once stage 2 has been passed (flag 21).
TEST_F(R318, Stage3StartsOnlyAfterStage2IsPassed) {
  Start();
  ASSERT_NO_FATAL_FAILURE(Intro());
  Raise(70);
  RoomFrames(R318Frame, 5);
  EXPECT_FALSE(Traced("LaserStage 3"));
  FlagArraySet(21);
  EXPECT_TRUE(FramesUntil(R318Frame, "LaserStage 3", 3));
}

// A door flag slides its pair 1700 apart at 100 a frame and back when cleared; frozen by the area-8
// scene, the flag does nothing.
TEST_F(R318, TheDoorPairsFollowTheirFlagsUnlessFrozen) {
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen);
    Start();
    if (frozen) {
      ASSERT_NO_FATAL_FAILURE(Intro());
    }
    ModelObject *a = SetObjGet(15), *b = SetObjGet(14);
    const float za = a->position.z, zb = b->position.z;
    Raise(65);
    RoomFrames(R318Frame, 5);
    EXPECT_FLOAT_EQ(a->position.z, frozen ? za : za + 500.0f);
    RoomFrames(R318Frame, 20);
    EXPECT_FLOAT_EQ(a->position.z, frozen ? za : za + 1700.0f);
    EXPECT_FLOAT_EQ(b->position.z, frozen ? zb : zb - 1700.0f);
    PlayerAway();
    RoomFrames(R318Frame, 20);
    EXPECT_FLOAT_EQ(a->position.z, za);
    EXPECT_FLOAT_EQ(b->position.z, zb);
  }
}

// The set-up: areas 8 and 9 only before the corridor is done, area 14 only while flag 1 is clear, the
// lift's arrival from room 0x31a; without the emitters' blocks one fault line and no emitters, the
// stages still safe to run.
TEST_F(R318, TheSetUpByItsFlagsAndAFileWithoutEmitters) {
  struct Case {
    uint32_t flags;
    uint16_t from;
    bool intro, scene14, lift;
  };
  for (const Case& c : {Case{0, 0x317, true, true, false}, Case{Flag(0) | Flag(1), 0x31a, false, false, true}}) {
    SCOPED_TRACE(c.flags);
    Start(c.flags, 5, {}, c.from);
    EXPECT_EQ(AreaFind(8)->callback != nullptr, c.intro);
    EXPECT_EQ(AreaFind(9)->callback != nullptr, c.intro);
    EXPECT_EQ(AreaFind(14)->callback != nullptr, c.scene14);
    EXPECT_EQ(g_SceRideWord != 0, c.lift);
    EXPECT_FALSE(Faulted());
  }
  Start(0, 5, {29});
  EXPECT_TRUE(Traced("RoomFault emitter blocks 29 and 30"));
  ASSERT_NO_FATAL_FAILURE(Stage3(500.0f));
  RoomFrames(R318Frame, 100);
  EXPECT_TRUE(Traced(kBurnt));
}

}  // namespace

}  // namespace room_st3_r318_test
