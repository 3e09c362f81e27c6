// Room 0x50c: the partner held at (0, 0, 900) with her waiting motion and her hits held off; her voice 6
// at 240 frames and then every 60 to 119 frames (the counter that would choose voice 5 is never
// advanced); the exit's chain of scenes stopped at room flag 10, which a fast-forward of r50cs00 or
// r206s00 sets, then chapter 22's end with exit area 20.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/hit/em_hit.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/area/area.h"
#include "prog/world/motion/mot_work.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5late_fixture.h"

namespace room_st5_r50c_test {

namespace {

using room_test::Flag;
using room_test::St5LateTest;

constexpr uint16_t kRoom = 0x50c;
constexpr char kS00[] = "EvtPlay event/evd/r50cs00.evd", kS206[] = "EvtPlay event/evd/r206s00.evd",
               kS01[] = "EvtPlay event/evd/r50cs01.evd";

class R50c : public St5LateTest {
 protected:
  void Start(uint32_t flags, bool partner = true) {
    ClearScene();
    if (g_PartnerUnit) g_EnemyPool.ReleaseNow(g_PartnerUnit);
    g_PartnerUnit = nullptr;
    if (partner) Partner(Vec4{5000.0f, 0.0f, 5000.0f, 1.0f});
    Begin(kRoom, 0x50b, flags, {PresenceArea(10), PresenceArea(11), ScriptArea(12)}, room_test::R50cFile(), R50cInit);
  }
};

TEST_F(R50c, ThePartnerWaitsInPlaceWithHerMotionAndNoHits) {
  Start(0);
  ASSERT_NE(g_PartnerUnit, nullptr);
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.z, 900.0f);
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.x, 0.0f);
  EXPECT_EQ(static_cast<EnemyBase*>(g_PartnerUnit)->hitRecord.timer, EM_HIT_TIMER_HOLD);
  EXPECT_NE(g_PartnerUnit->motion.data, nullptr) << "room block 28";
  EXPECT_TRUE(Traced("PartnerCommand 5"));
  EXPECT_EQ(AreaIsEnabled(10), 0);
  EXPECT_EQ(AreaIsEnabled(11), 0);
  for (const char* name : {"evt_r206s00_func", "evt_r60cs00_func", "evt_r60cs01_func"}) {
    EvtSceneFunc f = nullptr;
    EXPECT_TRUE(EvtFindFunc(&f, name)) << name;
  }
}

// Without its motion block the partner still waits in place; without a partner nothing speaks.
TEST_F(R50c, WithoutItsBlockOrPartnerTheStepsAreSkipped) {
  ClearScene();
  Partner(Vec4{5000.0f, 0.0f, 5000.0f, 1.0f});
  Begin(kRoom, 0x50b, 0, {ScriptArea(12)}, room_test::R50cFile({28}), R50cInit);
  EXPECT_TRUE(Traced("RoomFault motion block 28"));
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.z, 900.0f);
  Start(0, false);
  EXPECT_TRUE(Traced("RoomFault no partner"));
  RoomFrames(R50cFrame, 400);
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
}

TEST_F(R50c, HerVoiceSixComesAt240FramesThenEvery60To119) {
  MathRandSeed(0x50c);
  Start(0);
  std::vector<int> at;
  for (int f = 1; f <= 4000; ++f) {
    RoomFrames(R50cFrame, 1);
    const auto& sounds = scene_test::Recorded().sounds;
    if (sounds.size() > at.size()) {
      at.push_back(f);
      EXPECT_EQ(sounds.back(), (std::pair<int, int>{6, 6})) << "frame " << f;
    }
  }
  ASSERT_GE(at.size(), 30u);
  EXPECT_NEAR(at[0], 240, 1);
  int shortest = 1000, longest = 0;
  for (size_t i = 1; i < at.size(); ++i) {
    shortest = std::min(shortest, at[i] - at[i - 1]);
    longest = std::max(longest, at[i] - at[i - 1]);
  }
  EXPECT_GE(shortest, 60);
  EXPECT_LE(longest, 119);
  EXPECT_LT(longest - shortest, 60);
  EXPECT_GT(longest - shortest, 30) << "the gaps are drawn";
}

// The exit: the sounds stopped, then the chain as far as room flag 10 lets it, then the chapter's end.
TEST_F(R50c, TheExitsChainStopsAtRoomFlag10) {
  struct Case {
    uint32_t flags;
    const char* skipped;  // the callback fast-forwarded before the exit
    std::vector<std::string> scenes;
  };
  for (const Case& c : {Case{0, nullptr, {kS00, kS206, kS01}}, Case{Flag(10), nullptr, {kS00}},
                        Case{0, "evt_r60cs00_func", {kS00}}, Case{0, "evt_r206s00_func", {kS00}}}) {
    SCOPED_TRACE(c.skipped ? c.skipped : "none");
    Start(c.flags);
    if (c.skipped) {
      ASSERT_TRUE(Scene(c.skipped, EVT_PHASE_SKIPPED));
    }
    PlayerTo(At(12));
    RoomFrames(R50cFrame, 10);
    EXPECT_EQ(Lines("EvtPlay"), c.scenes);
    EXPECT_LT(Position("SndStopGameSe"), Position(kS00));
    EXPECT_EQ(Calls("SndStopCategory"), 2);
    EXPECT_GT(Position("SceChapterEndB 22 20"), Position(c.scenes.back()));
  }
}

// Only a fast-forward sets flag 10; r50cs01's end turns fade slot 1 black at once.
TEST_F(R50c, TheScenesCallbacksActInTheirPhases) {
  Start(0);
  for (uint8_t phase : {EVT_PHASE_START, EVT_PHASE_FRAME, EVT_PHASE_END}) {
    Scene("evt_r60cs00_func", phase);
    Scene("evt_r206s00_func", phase);
  }
  EXPECT_FALSE(RoomFlag(kRoom, 10));
  Scene("evt_r60cs01_func", EVT_PHASE_FRAME);
  EXPECT_TRUE(scene_test::Recorded().fades.empty());
  Scene("evt_r60cs01_func", EVT_PHASE_END);
  EXPECT_EQ(scene_test::Recorded().fades, std::vector<int>{1000});
}

}  // namespace

}  // namespace room_st5_r50c_test
