// Room 0x214: the question of area 27, the entrance-2 door sequence (its camera tour on a free level,
// area 8 at its end) and its replay on the skip key, the catapults' states with the shared cooldown and
// a crew killed while carrying, the reinforcements' count across visits, the variant's fallback group,
// and bad data.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/room/st2/st2_script.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r214_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x214;
constexpr uint32_t kCrews = Flag(0), kGates = Flag(1), kPatrolsOut = Flag(3), kReinforced = Flag(4);
constexpr int kCrewEntries[] = {233, 235, 234};  // catapults 0, 1, 2

class R214 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.enemySetList = 4;
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.roomOption = 0;
    g_SystemWork->sysFlags &= ~0x8u;
    g_PadChannels[0] = PadChannel{};
    for (int n : {0, 1, 2, 33, 64}) FlagArrayClear(static_cast<uint32_t>(n));
    GameProgressFlagClear(33);
    scene_test::Recorded().answer = 1;
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {8, 9, 13, 18, 27}) aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {3, 5, 6, 10, 11, 12, 14, 15, 16, 17, 23, 24, 25, 26}) aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerAway();
    std::vector<scene_test::SetRecord> objects;
    for (int n : {4, 16, 21, 22, 25, 33, 43, 44, 45, 47, 48, 49, 78, 79, 80}) objects.push_back({static_cast<uint8_t>(n)});
    SetObjects(objects);
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    g_SystemWork->game.enemySetList = 0;
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.roomOption = 0;
    GameProgressFlagClear(33);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    St2Test::Start(kRoom, flags, room_test::R214File(absent), R214Init);
  }
  void Frames(int n) { RoomFrames(R214Frame, n); }
  // The crews placed and working (flag 5 of the family).
  void Crews() {
    for (int entry : kCrewEntries) crews_.push_back(Placed(entry, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40));
  }
  // A catapult's states in order, from its trace lines ("Catapult n state s cooldown c").
  static std::vector<int> States(int catapult) {
    std::vector<int> out;
    for (const std::string& s : Lines("Catapult " + std::to_string(catapult) + " state ")) {
      int n = 0, state = 0, cooldown = 0;
      if (std::sscanf(s.c_str(), "Catapult %d state %d cooldown %d", &n, &state, &cooldown) == 3) out.push_back(state);
    }
    return out;
  }
  static float LeafYaw() { return SetObjGet(21)->rotation.y; }
  // The crews at work, the catapults armed and the player in catapult 0's area (the random source 0).
  void CatapultsAimed() {
    MathRandSourceSet([]() -> uint32_t { return 0; });
    g_SystemWork->game.normalDifficulty = 1;
    Crews();
    Start(kPatrolsOut | kCrews);
    PlayerTo(At(14));
  }
  std::vector<EnemyBase*> crews_;
};

// Answers other than 1 (-1 the cancel, 2, 3; the wait never returns 0) leave the question armed and
// the door shut; 1 plays the movie and opens it.
TEST_F(R214, OnlyTheFirstAnswerOpensTheDoubleDoor) {
  for (int answer : {-1, 2, 3, 1}) {
    SCOPED_TRACE(answer);
    room_test::Trace().clear();
    GameProgressFlagClear(33);
    Start(0);
    EXPECT_NE(AreaIsEnabled(6), 0);
    EXPECT_EQ(AreaIsEnabled(5), 0);
    scene_test::Recorded().answer = static_cast<uint8_t>(answer);
    PlayerTo(At(27));
    for (int i = 0; i < 40 && Calls("Answer ") == 0; ++i) Frames(1);
    ASSERT_EQ(Calls("Answer "), 1);
    PlayerAway();
    Frames(90);  // the fan's turn, 15 frames, the movie
    const bool open = answer == 1;
    EXPECT_EQ(GameProgressFlagTest(33) != 0, open);
    EXPECT_EQ(AreaIsEnabled(27) != 0, !open);
    EXPECT_EQ(Traced("MovieStart"), open);
    EXPECT_EQ(AreaIsEnabled(5) != 0, open);
    EXPECT_EQ(AreaIsEnabled(6) != 0, !open);
    EXPECT_FLOAT_EQ(LeafYaw(), open ? 1.5708f : 0.0f);
    EXPECT_FALSE(Faulted());
  }
}

// Entrance 2 places nobody, opens the leaves under the tour and triggers area 8.
TEST_F(R214, Entrance2PlacesNobodyOpensTheDoorAndTriggersArea8) {
  g_SystemWork->game.roomOption = 2;
  Start(0);
  ASSERT_TRUE(FramesUntil(R214Frame, "AreaTrigger", 600));
  EXPECT_FLOAT_EQ(LeafYaw(), 1.5708f);
  EXPECT_EQ(Calls("Place"), 0);
  EXPECT_EQ(FlagArrayTest(33), 0);
}

// The skip key replays the door sequence once, its tour on a free level (a task holding level 8 runs
// on); with sysFlags bit 0x8 the key is refused.
TEST_F(R214, TheSkipKeyReplaysTheDoorSequenceUnlessSysFlags8) {
  static int ticks = 0;
  for (bool refused : {true, false}) {
    SCOPED_TRACE(refused);
    room_test::Trace().clear();
    Start(0);
    ticks = 0;
    EvtTaskStart(8, +[](uint32_t) {
      for (;;) {
        ++ticks;
        EvtWait(1);
      }
    }, 0, 1, 2, 0);
    if (refused) g_SystemWork->sysFlags |= 0x8u;
    g_PadChannels[0].button = 0x40u | 0x200u | 0x400u;
    g_PadChannels[0].TRG = 0x400u;
    Frames(1);
    g_PadChannels[0] = PadChannel{};
    g_SystemWork->sysFlags &= ~0x8u;
    EXPECT_EQ(Traced("FlagArraySet 33"), !refused);
    if (refused) continue;
    ASSERT_TRUE(FramesUntil(R214Frame, "FlagArrayClear 33", 600));
    EXPECT_FLOAT_EQ(LeafYaw(), 1.5708f);
    EXPECT_FALSE(Traced("AreaTrigger")) << "area 8 is only for entrance 2";
    const int before = ticks;
    Frames(2);
    EXPECT_EQ(ticks, before + 2) << "the task on level 8 was killed";
  }
}

// Catapult 0 (the player in area 14) runs its states 1 to 8 and back to 0, the cooldown 15 when it is
// aimed. Area 14 is a trigger of every catapult: the other two are aimed by it too, each at least 15
// frames after the one before (the shared cooldown).
TEST_F(R214, ACatapultRunsItsStatesInOrderAndTheCooldownSpacesTheOthers) {
  CatapultsAimed();
  int aimed[3] = {-1, -1, -1};
  for (int f = 0; f < 600 && (States(0).size() < 9 || aimed[2] < 0); ++f) {
    Frames(1);
    for (int c = 0; c < 3; ++c)
      if (aimed[c] < 0 && Traced("Catapult " + std::to_string(c) + " state 5 cooldown 15")) aimed[c] = f;
  }
  const std::vector<int> states = States(0);
  ASSERT_GE(states.size(), 9u);
  EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_TRUE(Traced("Catapult 0 state 6 cooldown 15"));
  ASSERT_GE(aimed[0], 0);
  ASSERT_GT(aimed[1], 0) << "catapult 1 aimed by area 14";
  ASSERT_GT(aimed[2], 0) << "catapult 2 aimed by area 14";
  EXPECT_GE(aimed[1] - aimed[0], 15);
  EXPECT_GE(aimed[2] - aimed[1], 15);
  EXPECT_GE(Calls("EmCarriedPropThrow"), 1);
  EXPECT_FALSE(Faulted());
  MathRandSourceSet(nullptr);
}

// The door opened on an earlier visit shows the fan (set object 48) at the end of its turn.
TEST_F(R214, TheDoorOpenedBeforeShowsTheFanTurnedOut) {
  GameProgressFlagSet(33);
  Start(0);
  ASSERT_NE(RoomSetObjPart(48), nullptr);
  EXPECT_NEAR(RoomSetObjPart(48)->rotation.z, 1.6f, 1e-5f);
  EXPECT_NE(AreaIsEnabled(5), 0);
}

// The gates' cut-scene: by its last camera (9) the wave is held again, back at its saved places.
TEST_F(R214, TheWaveIsBackInPlaceBeforeTheLastCameraOfTheGatesScene) {
  MathRandSourceSet([]() -> uint32_t { return 128; });  // scripted draws: the shared generator stays where it was
  g_SystemWork->game.normalDifficulty = 1;
  GameProgressFlagSet(33);
  g_SystemWork->game.currentRoom = kRoom;
  std::vector<EnemyBase*> wave;
  float z = 70000.0f;
  for (int entry : {240, 241, 242, 248, 249}) wave.push_back(Placed(entry, Vec4{-70000.0f, 0.0f, z += 3000.0f, 1.0f}));
  Start(kReinforced);
  PlayerTo(At(13));
  ASSERT_TRUE(FramesUntil(R214Frame, "CamSetById 9", 600));
  z = 70000.0f;
  for (EnemyBase* e : wave) {
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->position.x, -70000.0f);
    EXPECT_FLOAT_EQ(e->position.z, z += 3000.0f);
    EXPECT_EQ(e->flags & UNIT_PAUSE_RUNNER, 0u);
  }
  MathRandSourceSet(nullptr);
}

// The layouts' area data: area 7's flag number 1 (normal) or 0 (variant); the normal layout makes area 3
// a script area whose touch shows message 1. Both gates lose their model-volume bit 0x40 at the set-up.
TEST_F(R214, TheLayoutsSetArea7sFlagArea3sKindAndTheGatesVolumeBit) {
  for (const bool variant : {false, true}) {
    SCOPED_TRACE(variant);
    room_test::Trace().clear();
    scene_test::Recorded().messages.clear();
    std::vector<scene_test::AreaDef> aev{PresenceArea(3), FlagArea(31)};
    aev.back().id = 7;
    for (uint8_t id : {5, 6, 14, 15, 16, 17, 23, 24, 25, 26}) aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerAway();
    EnemyBase* gates[2] = {GateAt(17), GateAt(18)};
    for (EnemyBase* g : gates) g->volume.flags |= 0x41;
    g_SystemWork->game.normalDifficulty = variant ? 1 : 0;
    Start(0);
    EXPECT_EQ(AreaU16(AreaFind(7), AREA_FLAG_NUMBER), variant ? 0 : 1);
    EXPECT_EQ(AreaKindOf(AreaFind(3)), variant ? AREA_KIND_PRESENCE : AREA_KIND_SCRIPT);
    for (EnemyBase* g : gates) EXPECT_EQ(g->volume.flags, 0x01) << "only bit 0x40 cleared";
    PlayerTo(At(3));
    Frames(3);
    const std::vector<int>& shown = scene_test::Recorded().messages;
    EXPECT_EQ(shown.empty(), variant);
    for (int m : shown) EXPECT_EQ(m, 1);
    PlayerAway();
    EvtTaskKillAll();
    EtcReset();
  }
}

// The thrown prop is let go for good: through the catapult's next load and seat it is never held or
// put back at the catapult again; the new load is another prop.
TEST_F(R214, AThrownPropIsNeverMovedAgain) {
  CatapultsAimed();
  for (int i = 0; i < 600 && Calls("EmCarriedPropThrow") == 0; ++i) Frames(1);
  ASSERT_EQ(Calls("EmCarriedPropThrow"), 1);
  EmCarriedProp* thrown = nullptr;
  for (EnemyBase* e = g_EnemyPool.FindById(0x5A, nullptr); e; e = g_EnemyPool.FindById(0x5A, e))
    if (EmCarriedProp* p = EmCarriedPropOf(e); p && !p->holder.Get()) thrown = p;
  ASSERT_NE(thrown, nullptr);
  const Vec4 mark{-70000.0f, 0.0f, -70000.0f, 1.0f};
  const int loads = Calls("EmCarriedPropCreate");
  for (int i = 0; i < 600 && States(0).size() < 14; ++i) {
    if (EmCarriedPropOf(thrown)) ModelSetPos(thrown, &mark);
    Frames(1);
    if (!EmCarriedPropOf(thrown)) break;
    EXPECT_EQ(thrown->holder.Get(), nullptr) << i;
    EXPECT_FLOAT_EQ(thrown->position.x, mark.x) << i;
  }
  EXPECT_GT(Calls("EmCarriedPropCreate"), loads) << "the next load is made";
  EXPECT_GE(States(0).size(), 14u) << "catapult 0 loaded and seated again";
  MathRandSourceSet(nullptr);
}

// A throw at a target entry of -1 lands on the player's line from 1000 behind to 1000 ahead of him,
// never past the first wall in front of him.
TEST_F(R214, ThePointNearThePlayerStaysOnHisLineShortOfTheWall) {
  const Vec4 at{5000.0f, 0.0f, 7000.0f, 1.0f};
  PlayerTo(at, -1.5707964f);  // facing -x
  MathRandSourceSet([]() -> uint32_t { return 255; });  // the far (ahead) end of the line
  const Vec4 open = St2PointNearPlayer();
  EXPECT_NEAR(at.x - open.x, 1000.0f * 255.0f / 256.0f, 10.0f);
  EXPECT_NEAR(open.z, at.z, 1.0f);
  const room_test::Bytes table = room_test::MeshTable(1, room_test::WallMesh(at.x - 400.0f, at.z - 2000.0f, at.z + 2000.0f, -1000.0f, 4000.0f));
  HitObject* wall = HitObjCreate(&HitSysSat, table.data(), static_cast<uint32_t>(table.size()), nullptr, nullptr, 0);
  ASSERT_NE(wall, nullptr);
  const Vec4 walled = St2PointNearPlayer();
  EXPECT_GE(walled.x, at.x - 400.0f - 1.0f) << "short of the wall";
  EXPECT_LT(walled.x, at.x);
  EXPECT_NEAR(walled.z, at.z, 1.0f);
  MathRandSourceSet([]() -> uint32_t { return 0; });  // the near (behind) end
  EXPECT_NEAR(St2PointNearPlayer().x, at.x + 1000.0f, 1.0f);
  HitObjDelete(&HitSysSat, wall);
  MathRandSourceSet(nullptr);
}

// A crew killed while it carries the prop drops it; its catapult stays in state 2 and never throws.
TEST_F(R214, ACrewKilledCarryingDropsThePropAndTheCatapultStaysInState2) {
  MathRandSourceSet([]() -> uint32_t { return 128; });  // scripted draws: the shared generator stays where it was
  g_SystemWork->game.normalDifficulty = 1;
  Crews();
  Start(kPatrolsOut | kCrews);
  PlayerTo(At(14));
  ASSERT_TRUE(FramesUntil(R214Frame, "EmCarriedPropCreate", 120));
  crews_[0]->hp = 0;
  Frames(200);
  EXPECT_TRUE(Traced("EmCarriedPropDrop"));
  EXPECT_EQ(States(0), (std::vector<int>{1, 2}));
  // Only the other two (aimed by area 14 as well) throw.
  EXPECT_EQ(Calls("EmCarriedPropThrow"), Calls("Catapult 1 state 8") + Calls("Catapult 2 state 8"));
  MathRandSourceSet(nullptr);
}

// The reinforcements count in room flags 10 to 13: at 7 one more comes and the task ends with room flag
// 4; read 8, none comes (the later visit).
TEST_F(R214, ReinforcementsStopAtEightAlsoOnALaterVisit) {
  g_SystemWork->game.normalDifficulty = 1;
  GameProgressFlagSet(33);
  g_SystemWork->game.currentRoom = kRoom;
  SetEntry(251);
  struct Case {
    uint32_t count;
    int spawns;
  };
  for (const Case& c : {Case{Flag(13), 0}, Case{Flag(10) | Flag(11) | Flag(12), 1}}) {
    SCOPED_TRACE(c.spawns);
    room_test::Trace().clear();
    Start(kGates | c.count);
    Frames(60);
    EXPECT_EQ(Calls("Reinforce"), c.spawns);
    const uint32_t flags = RoomGetState(kRoom)->flags;
    EXPECT_NE(flags & kReinforced, 0u);
    EXPECT_EQ(flags & (Flag(10) | Flag(11) | Flag(12) | Flag(13)), Flag(13));
  }
}

// After the door, with fewer than four of the first groups found, entries 207 to 209 are placed.
TEST_F(R214, FewFoundAfterTheDoorBringTheFallbackGroup) {
  g_SystemWork->game.normalDifficulty = 1;
  GameProgressFlagSet(33);
  Start(kGates | kReinforced);
  EXPECT_TRUE(Traced("Place 207") && Traced("Place 209"));
  room_test::Trace().clear();
  Start(kReinforced);  // the gates' cut-scene still to come counts as seven
  EXPECT_FALSE(Traced("Place 207"));
}

// A missing wall table or prop block: one line naming the file and entry, the step skipped.
TEST_F(R214, BadDataNamesTheFileAndSkipsTheStep) {
  Start(0, {14});
  EXPECT_TRUE(Traced("RoomFault st2/r214.dat: block 14 entry 1"));
  EXPECT_NE(AreaIsEnabled(6), 0);
  g_SystemWork->game.normalDifficulty = 1;
  Crews();
  Start(kPatrolsOut | kCrews, {27});
  PlayerTo(At(14));
  Frames(120);
  EXPECT_EQ(Calls("EmCarriedPropCreate"), 0);
  EXPECT_GE(Calls("RoomFault"), 2);
}

}  // namespace

}  // namespace room_st2_r214_test
