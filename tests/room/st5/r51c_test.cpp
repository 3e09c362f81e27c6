// Room 0x51c: the three stages of the fight in order; the first set free 120 passes after its camera with
// the input locked till then, the second and third 150 passes after their introduction; the second
// stage's sound tasks stop within a frame of the third stage's appearance; the third stage's death
// calls the pursuer's operation 13, and its skip operation 14 before the closing scene; a stage not yet
// active since it was made does not count as fallen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "prog/effect/particle/eff_classes.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st5/duel_fixture.h"

namespace room_st5_r51c_test {

namespace {

// The pursuer's operations as the room calls them.
class PursuerPort final : public EmTypeLeast {
 public:
  int Em39Script(EnemyBase*, int slot) override {
    slots.push_back(slot);
    return 0;
  }
  std::vector<int> slots;
};

class R51c : public room_test::DuelTest {
 protected:
  void SetUp() override {
    DuelTest::SetUp();
    EmTypePortBind(&pursuer_);
  }
  void TearDown() override {
    EmTypePortBind(nullptr);
    DuelTest::TearDown();
  }
  void Start(std::initializer_list<int> entries = {1, 2, 3, 7}) {
    Fresh(0x51c);
    pursuer_.slots.clear();
    Build({ScriptArea(31), ScriptArea(33), PresenceArea(28), PresenceArea(29), PresenceArea(30)});
    Entries(entries);
    for (int n = 9; n <= 15; ++n) {
      SetEntry(n);
      PlacementAt(n, static_cast<int16_t>(100 * n), 0, 0, 0);
    }
    PlayerAway();
    St3Test::Start(0x51c, 0, room_test::R51cFile(), R51cInit);
    PlayerTo(At(31));
    RoomFrames(R51cFrame, 1);
    PlayerAway();
  }
  static void Frames(int n, int active = -1) {
    for (int i = 0; i < n; ++i) {
      if (active > 0) Activate({active});
      RoomFrames(R51cFrame, 1);
    }
  }
  // Frames (stage `entry` kept active) until its release bit; how many, or -1.
  static int FramesUntilFree(int entry, int limit) {
    for (int i = 1; i <= limit; ++i) {
      Frames(1, entry);
      const EnemyBase* e = EmFindBySetNo(entry);
      if (e && (e->placeFlags & 0x1)) return i;
    }
    return -1;
  }
  static bool InputLocked() { return (g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED) != 0; }
  static int AmbientSounds() {
    int n = 0;
    for (const char* s : {"SndSeRequest 6 8", "SndSeRequest 6 40", "SndSeRequest 6 41", "SndSeRequest 6 44",
                          "SndSeRequest 6 45"})
      n += Count(s);
    return n;
  }
  // Through the first two stages to the third's release.
  void ToThirdStage() {
    Start();
    ASSERT_GT(FramesUntilFree(1, 200), 0);
    Deactivate(EmFindBySetNo(1));
    ASSERT_GT(FramesUntilFree(2, 400), 0);
    Frames(200, 2);
    Deactivate(EmFindBySetNo(2));
    ASSERT_GT(FramesUntilFree(3, 400), 0);
  }
  PursuerPort pursuer_;
};

TEST_F(R51c, TheStagesComeInOrderAndAreSetFreeAfterTheirPasses) {
  Start();
  Frames(5);
  EXPECT_TRUE(Traced("CamSetById 26"));
  EXPECT_TRUE(InputLocked());
  EXPECT_EQ(Lines("Stage").size(), 0u) << "a stage never active has not fallen";
  const int first = FramesUntilFree(1, 200);
  EXPECT_GE(first, 120);
  EXPECT_LE(first, 122);
  EXPECT_FALSE(InputLocked()) << "given back with the release";
  Deactivate(EmFindBySetNo(1));
  Frames(62);
  EXPECT_TRUE(Traced("Stage 1"));
  EXPECT_EQ(Created(2), true);
  EXPECT_TRUE(Traced("CamSetById 27"));
  const int second = FramesUntilFree(2, 400);
  EXPECT_GE(second, 150);
  EXPECT_TRUE(Traced("AreaTrigger"));
  EXPECT_EQ(Count("RoomTaskStart"), 4) << "the second stage's sound and effect tasks";
  Frames(300, 2);
  EXPECT_GT(AmbientSounds(), 0);
  Deactivate(EmFindBySetNo(2));
  Frames(62);
  EXPECT_TRUE(Traced("Stage 2"));
  Frames(16);
  ASSERT_NE(FlagArrayTest(0), 0u) << "the third stage has appeared";
  Frames(1, 3);
  const int sounds = AmbientSounds();
  Frames(400, 3);
  EXPECT_EQ(AmbientSounds(), sounds) << "the sound tasks stopped within a frame";
  EXPECT_NE(EmFindBySetNo(3)->placeFlags & 0x1, 0u);
}

// The room's two point hooks are the particle callbacks 0 and 1: a position-call particle of either
// class plays room sound 5 or 6 at its point.
TEST_F(R51c, ThePositionCallParticlesPlayTheRoomsTwoHookSounds) {
  Start();
  const Vec4 at{10.0f, 20.0f, 30.0f, 1.0f};
  EffParticleCallbackCall(0, &at);
  EffParticleCallbackCall(1, &at);
  EXPECT_EQ(Count("SndSeRequest 6 5"), 1);
  EXPECT_EQ(Count("SndSeRequest 6 6"), 1);
}

// Without its first stage there is no fight: one line, and the input is not locked for good.
TEST_F(R51c, WithoutTheFirstStageTheInputIsNotLocked) {
  g_SystemWork->game.enemySet[1][EM_SET_ENTRY_ID] = 0;  // entry 1 holds no character
  Start({2, 3, 7});
  Frames(5);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r51cs00.evd"));
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault entry 1 made nothing; no fight"});
  EXPECT_FALSE(InputLocked());
  EXPECT_FALSE(Traced("CamSetById 26"));
}

// The third stage's death: operation 13 under the lock; skipped, operation 14 before the closing scene;
// played out (the stage no longer active), no operation 14. Either way entry 7 comes and the lock goes.
TEST_F(R51c, TheDeathCallsOperation13AndOnlyItsSkipOperation14) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    ToThirdStage();
    EmFindBySetNo(3)->hp = 0;
    Frames(2, 3);
    EXPECT_EQ(pursuer_.slots, (std::vector<int>{EM39_SLOT_KILL}));
    EXPECT_EQ(SceEventLockDepth(), 1);
    if (skip) {
      EvtSkip();
    } else {
      Deactivate(EmFindBySetNo(3));
    }
    Frames(10);
    EXPECT_EQ(pursuer_.slots, skip ? (std::vector<int>{EM39_SLOT_KILL, EM39_SLOT_PLACE_DEAD})
                                   : (std::vector<int>{EM39_SLOT_KILL}));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r51cs10.evd"));
    EXPECT_TRUE(Created(7));
    EXPECT_EQ(EmFindBySetNo(3), nullptr) << "released";
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

}  // namespace

}  // namespace room_st5_r51c_test
