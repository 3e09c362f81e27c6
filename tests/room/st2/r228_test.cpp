// Room 0x228: the introduction with its skip that skips the rest, the fight's pair scene once, the
// boss's end (movie, removal, lock 69, meshes gone, the player's height kept without a floor), the
// screens without a free render-texture slot and the later entries.
#include <gtest/gtest.h>

#include <string>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/target/render_tex.h"
#include "room/st2/r22x_p_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r228_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x228;
constexpr uint32_t kIntro = Flag(0), kBeaten = Flag(1), kPair = Flag(2);

class R228 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;
    Reset();
  }
  void TearDown() override {
    Reset();
    St2Test::TearDown();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
    for (uint32_t n : {0u, 10u, 11u}) FlagArrayClear(n);
    RenderTexReset();
    Trace().clear();
    Build({ScriptArea(2), ScriptArea(7), ScriptArea(8)}, {ItemArea(140)});
    PlayerAway();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    SetObjectsAt({1, 2, 3, 50, 118, 119, 120, 121});
    St2Test::Start(kRoom, flags, room_test::R228File(absent), R228Init);
  }
  static EvtSceneFunc Scene(const char* name) {
    EvtSceneFunc f = nullptr;
    EXPECT_TRUE(EvtFindFunc(&f, name)) << name;
    return f;
  }
  // Entry n's character, an engaged (or idle) fighter of the common family, active.
  static EnemyBase* Member(int n, bool engaged) {
    SetEntry(n, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    EnemyBase* e = Fighter(Vec4{2000.0f * static_cast<float>(n - 39), 0.0f, 5000.0f, 1.0f}, engaged);
    if (e) e->setNumber = static_cast<uint8_t>(n);
    return e;
  }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND); }
};

// Area 7: s00, s01 and s02 in turn, or s00 alone once its skip set flag 0; then area 8 on, lock 80 closed, the panels shown, entries 44 and 40 to 43 bound, the fight started.
TEST_F(R228, TheIntroductionPlaysItsScenesUntilOneIsSkipped) {
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    Reset();
    RoomDoorUnlockOn(80);
    Member(44, false);  // the boss stands: the fight goes on
    Start(0);
    EXPECT_TRUE(Traced("EvtLoad"));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(118));
    EXPECT_EQ(AreaIsEnabled(8), 0);
    EXPECT_EQ(AreaIsEnabled(140), 0);
    if (skipped) {
      EventInstance e{};
      e.phase = EVT_PHASE_SKIPPED;
      Scene("evt_r228s00_func")(&e, 0);
    }
    PlayerTo(At(7));
    RoomFrames(R228Frame, 3);
    EXPECT_EQ(Calls("EvtPlay"), skipped ? 1 : 3);
    EXPECT_NE(RoomGetState(kRoom)->flags & kIntro, 0u);
    EXPECT_EQ(AreaIsEnabled(8), 1);
    EXPECT_FALSE(RoomDoorUnlockIs(80));
    EXPECT_TRUE(Shown(118));
    EXPECT_FALSE(Shown(119));
    EXPECT_TRUE(Traced("EffSpawn 1 2"));
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

// The scene callbacks: a skip sets flag 0 and unloads the next scene only when its flag (10, 11) says
// it was loaded; scene 01's first frame sets flag 11.
TEST_F(R228, ASkippedSceneUnloadsTheNextOnlyWhenLoaded) {
  Start(0);
  EventInstance e{};
  e.phase = EVT_PHASE_SKIPPED;
  Scene("evt_r228s00_func")(&e, 0);
  EXPECT_NE(FlagArrayTest(0), 0u);
  EXPECT_FALSE(Traced("EvtUnload"));
  FlagArraySet(10);
  Scene("evt_r228s00_func")(&e, 0);
  EXPECT_EQ(Calls("EvtUnload"), 1);
  EventInstance f{};
  f.phase = EVT_PHASE_FRAME, f.cut = 0, f.frame = 0;
  Scene("evt_r228s01_func")(&f, 0);
  EXPECT_NE(FlagArrayTest(11), 0u);
  Scene("evt_r228s01_func")(&e, 0);
  EXPECT_EQ(Calls("EvtUnload"), 2);
  e.phase = EVT_PHASE_END;
  Scene("evt_r228s00_func")(&e, 0);
  EXPECT_TRUE(Shown(1));
}

// The fight: entry 40 engaged brings camera 14 once (flag 2); the boss down ends it with the movie,
// type 0x25 removed, set objects 50 and 2 hidden, area 2 and item area 140 on, lock 69 open, the
// meshes deleted; without a floor under him the player keeps his height.
TEST_F(R228, TheBossDownEndsTheFightAndThePairSceneComesOnce) {
  EnemyBase* boss = Member(44, false);
  EnemyBase* partner = Member(40, true);
  ASSERT_NE(boss, nullptr);
  ASSERT_NE(partner, nullptr);
  Start(kIntro);
  PlayerTo(Vec4{0.0f, 1234.0f, 0.0f, 1.0f});
  RoomFrames(R228Frame, 60);
  EXPECT_NE(RoomGetState(kRoom)->flags & kPair, 0u);
  ASSERT_TRUE(FramesUntil(R228Frame, "CamSetById 14", 10));
  RoomFrames(R228Frame, 30);
  EXPECT_EQ(Calls("CamSetById 14"), 1);
  EXPECT_FALSE(Traced("MovieStart"));
  Deactivate(boss);
  ASSERT_TRUE(FramesUntil(R228Frame, "MovieStart", 3));
  RoomFrames(R228Frame, 3);
  EXPECT_TRUE(Traced("SceRemoveEnemies"));
  EXPECT_NE(RoomGetState(kRoom)->flags & kBeaten, 0u);
  EXPECT_TRUE(RoomDoorUnlockIs(69));
  EXPECT_EQ(AreaIsEnabled(2), 1);
  EXPECT_FALSE(Shown(50));
  EXPECT_FALSE(Shown(2));
  EXPECT_FLOAT_EQ(player_->position.y, 1234.0f) << "no floor: the height kept";
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FALSE(Faulted());
}

// The boss down while the pair scene waits: the scene stops, its camera never comes, nothing stays locked.
TEST_F(R228, TheBossDownStopsThePairScene) {
  EnemyBase* boss = Member(44, false);
  Member(40, true);
  Start(kIntro);
  ASSERT_TRUE(FramesUntil(R228Frame, "RoomFlagSet 2", 5));
  RoomFrames(R228Frame, 10);
  Deactivate(boss);
  ASSERT_TRUE(FramesUntil(R228Frame, "MovieStart", 3));
  RoomFrames(R228Frame, 60);
  EXPECT_TRUE(Traced("PairSceneStopped"));
  EXPECT_FALSE(Traced("CamSetById 14"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(StatFlagTest(64 + 6), 0);
}

// All eight render-texture slots taken: no screen effects and the records' slot byte stays 0; the
// later entry after the fight: set objects 50 and 2 hidden, no meshes made, no fight.
TEST_F(R228, FullScreensAndTheBeatenRoom) {
  RenderTexSlot* taken[8] = {};
  for (RenderTexSlot*& s : taken) ASSERT_EQ(RenderTexSlotAlloc(&s), 1);
  Start(kIntro | kBeaten);
  EXPECT_FALSE(Traced("EffSpawn 1 0"));
  EXPECT_FALSE(Traced("EffSpawn 1 1"));
  EXPECT_FALSE(Shown(50));
  EXPECT_FALSE(Shown(2));
  EXPECT_FALSE(Traced("HitObjCreate"));
  RoomFrames(R228Frame, 5);
  EXPECT_FALSE(Traced("MovieStart"));

  Reset();
  Start(0);
  EXPECT_TRUE(Traced("EffSpawn 1 0"));
  EXPECT_TRUE(Traced("EffSpawn 1 1"));
  EXPECT_EQ(Calls("HitObjCreate"), 2);
}

// Block 14 absent: one fault line naming the file and block, the rest of the set-up done.
TEST_F(R228, AnAbsentMeshBlockIsOneFaultLine) {
  Start(0, {14});
  EXPECT_EQ(Calls("RoomFault"), 1);
  EXPECT_TRUE(Traced("RoomFault st2/r228.dat: no block 14"));
  EXPECT_EQ(Calls("HitObjCreate"), 1);
}

}  // namespace

}  // namespace room_st2_r228_test
