// Room 0x120's closing sequence: the three scenes in order, a skip that drops what follows, the shop
// step only after a finished game, and the room change to 0x100 with system flag 21 set.
#include <gtest/gtest.h>

#include "prog/effect/fade/fade.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/sound/movie/movie.h"
#include "prog/menu/subscreen/sscrn.h"
#include "room/room_fixture.h"

namespace room_st1_r120_test {

namespace {

using room_test::RoomTest;
using room_test::Trace;

class R120 : public RoomTest {
 protected:
  // The room's frames until its jump; the shop's visit does not run in this loop, so a shop request is
  // withdrawn as one whose visit could not start.
  void Play() {
    Enter(0x120);
    Init(R120Init);
    bool withdrawn = false;
    for (int i = 0; i < 400 && !Traced("SceJumpRoom"); ++i) {
      Frame();
      if (!withdrawn && Traced("SsRequest")) SsRequestEnd(), withdrawn = true;
    }
    ASSERT_TRUE(Traced("SceJumpRoom"));
  }
};

constexpr const char* kS99 = "EvtPlay event/evd/r120s99.evd";
constexpr const char* kS00 = "EvtPlay event/evd/r120s00.evd";
constexpr const char* kS01 = "EvtPlay event/evd/r120s01.evd";

TEST_F(R120, TheThreeScenesPlayInOrderThenThePlayerGoesToRoom100) {
  g_SystemWork->game.playthroughCount = 0;
  GameProgressFlagSet(ROOM_PROGRESS_SCENE_SKIPPED);  // left from before: cleared by the sequence
  Play();
  EXPECT_FALSE(Traced("SsRequest"));  // no finished game: no shop
  ASSERT_TRUE(Traced(kS99) && Traced(kS00) && Traced(kS01));
  EXPECT_LT(Position(kS99), Position(kS00));
  EXPECT_LT(Position(kS00), Position(kS01));
  EXPECT_LT(Position(kS01), Position("SceJumpRoom"));
  EXPECT_NE(SysFlagTest(ROOM_SYS_FLAG_SCENE), 0);
  EXPECT_EQ(SysFlagTest(ROOM_STOP_FLAG_SEQUENCE), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(g_SystemWork->nextRoom, 0x100);
}

TEST_F(R120, AFinishedGameOpensTheShopFirst) {
  g_SystemWork->game.playthroughCount = 1;
  Play();
  ASSERT_TRUE(Traced("SsRequest"));
  EXPECT_LT(Position("SsRequest"), Position(kS99));
}

// The skip of a scene (its callback's phase 3) as the event player calls it while the scene plays.
std::string& Skipped() {
  static std::string scene;
  return scene;
}
void SkipWhilePlaying(const char* line) {
  Trace().push_back(line);
  if (std::string(line) != "EvtPlay event/evd/" + Skipped() + ".evd") return;
  EvtSceneFunc f = nullptr;
  if (!EvtFindFunc(&f, ("evt_" + Skipped() + "_func").c_str())) return;
  EventInstance e;
  e.phase = EVT_PHASE_SKIPPED;
  f(&e, 0);
}

TEST_F(R120, SkippingTheFirstSceneSetsProgressFlag59AndDropsBothOthers) {
  Skipped() = "r120s99";
  RoomTraceSet(SkipWhilePlaying);
  Play();
  EXPECT_NE(GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED), 0);
  EXPECT_FALSE(Traced(kS00));
  EXPECT_FALSE(Traced(kS01));
  EXPECT_EQ(g_SystemWork->nextRoom, 0x100);
}

TEST_F(R120, SkippingTheSecondSceneDropsTheThird) {
  Skipped() = "r120s00";
  RoomTraceSet(SkipWhilePlaying);
  Play();
  EXPECT_NE(GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED), 0);
  EXPECT_TRUE(Traced(kS00));
  EXPECT_FALSE(Traced(kS01));
  EXPECT_EQ(g_SystemWork->nextRoom, 0x100);
}

TEST_F(R120, TheMoviesSkipRequestAfterTheFirstSceneDropsTheOthers) {
  RoomTraceSet([](const char* line) {
    Trace().push_back(line);
    if (std::string(line) == kS99) g_MovieRequest.flags |= MOVIE_REQ_SKIP;
  });
  const uint32_t saved = g_MovieRequest.flags;
  Play();
  g_MovieRequest.flags = saved;
  EXPECT_NE(GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED), 0);
  EXPECT_FALSE(Traced(kS00));
  EXPECT_FALSE(Traced(kS01));
}

TEST_F(R120, TheSceneCallbacksFadeAtTheirCutsAndTheLastSetsSystemFlag21) {
  Enter(0x120);
  Init(R120Init);
  EvtTaskKillAll();
  struct Case {
    const char* callback;
    int cut, frame;
    uint32_t frames;
    uint8_t toAlpha;  // 0 from black, 255 to black
  };
  for (const Case& c : {Case{"evt_r120s00_func", 0, 120, 60, 0}, Case{"evt_r120s00_func", 8, 50, 60, 255},
                        Case{"evt_r120s01_func", 0, 0, 150, 0}, Case{"evt_r120s01_func", 14, 370, 215, 255}}) {
    FadeStop(2);
    EvtSceneFunc f = nullptr;
    ASSERT_TRUE(EvtFindFunc(&f, c.callback));
    EventInstance e;
    e.phase = EVT_PHASE_FRAME, e.cut = c.cut, e.frame = c.frame + 1;
    f(&e, 0);
    EXPECT_EQ(FadeSlotGet(2)->flags & FADE_RUNNING, 0) << c.callback << " " << c.cut;  // not its frame
    e.frame = c.frame;
    f(&e, 0);
    ASSERT_NE(FadeSlotGet(2)->flags & FADE_RUNNING, 0) << c.callback << " " << c.cut;
    EXPECT_EQ(FadeSlotGet(2)->total, c.frames);
    EXPECT_EQ(FadeSlotGet(2)->to[3], c.toAlpha);
  }
  FadeStop(2);
  EvtSceneFunc s01 = nullptr;
  ASSERT_TRUE(EvtFindFunc(&s01, "evt_r120s01_func"));
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  EventInstance e;
  e.phase = EVT_PHASE_END;
  s01(&e, 0);
  EXPECT_NE(SysFlagTest(ROOM_SYS_FLAG_SCENE), 0);
}

}  // namespace

}  // namespace room_st1_r120_test
