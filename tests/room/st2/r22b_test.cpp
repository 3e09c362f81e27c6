// Room 0x22b on recording fakes: the first entry sets its flag before the scene and ends chapter 10
// after it; a later entry starts and loads nothing; the scene's fade timetable by cut and frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r22b_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x22b;
constexpr uint32_t kSysScene = 21;

class R22b : public St2Test {
 protected:
  void TearDown() override {
    // The first-entry test leaves system flag 21 set, and it lives outside the room's state, so it
    // is cleared here to keep it out of the next test.
    SysFlagClear(kSysScene);
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    // Each entry begins with an empty trace. The first test enters the room twice, and its
    // "nothing loads" checks would otherwise find the first entry's lines.
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R22bInit);
  }
};

TEST_F(R22b, TheFirstEntrySetsItsFlagBeforeTheSceneAndEndsChapter10OnceAfterIt) {
  Start(0);
  EXPECT_TRUE(Traced("EvtLoad event/evd/r22bs00.evd"));
  RoomFrames(R22bFrame, 5);
  ASSERT_TRUE(Traced("EvtPlay event/evd/r22bs00.evd"));
  // With the flag raised before playback, an entry made at any time after the scene has begun
  // already counts as a later one.
  EXPECT_LT(Position("RoomFlagSet 0"), Position("EvtPlay event/evd/r22bs00.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r22bs00.evd"), Position("SceChapterEnd"));
  EXPECT_EQ(Calls("SceChapterEnd"), 1);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_NE(SysFlagTest(kSysScene), 0u);

  // Entered again (a save made at the chapter end): nothing starts, nothing loads.
  EvtTaskKillAll();
  // Tasks left from the first entry are killed beforehand, so they cannot write into the new
  // trace. Flag 0 stands for the state the first entry left behind.
  Start(Flag(0));
  RoomFrames(R22bFrame, 5);
  EXPECT_FALSE(Traced("EvtLoad event/evd/r22bs00.evd"));
  EXPECT_FALSE(Traced("RoomTaskStart"));
  EXPECT_EQ(Calls("EvtPlay"), 0);
  EXPECT_EQ(Calls("SceChapterEnd"), 0);
}

TEST_F(R22b, TheSceneFadesByCutAndFrameOnlyInItsFramePhase) {
  // With flag 0 set the room starts no task of its own, so the fades traced below come from the
  // direct calls alone.
  Start(Flag(0));
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r22bs00_func"));
  struct Case {
    uint8_t phase;
    int cut, frame;
    const char* fade;  // null: no fade
  };
  // Frames must match exactly: cut 0 fades at frame 0 but not at frame 1, and frame 89 counts in
  // cut 5 but not in cuts 4 or 6. The last three rows repeat cut and frame pairs that do fade, in
  // other phases.
  const Case cases[] = {
      {EVT_PHASE_FRAME, 0, 0, "FadeFromBlack 2 25"}, {EVT_PHASE_FRAME, 0, 78, "FadeToBlack 2 12"},
      {EVT_PHASE_FRAME, 1, 0, "FadeFromBlack 2 12"}, {EVT_PHASE_FRAME, 1, 123, "FadeToBlack 2 6"},
      {EVT_PHASE_FRAME, 2, 0, "FadeToBlack 2 0"},    {EVT_PHASE_FRAME, 2, 6, "FadeFromBlack 2 5"},
      {EVT_PHASE_FRAME, 5, 89, "FadeToBlack 2 25"},  {EVT_PHASE_FRAME, 0, 1, nullptr},
      {EVT_PHASE_FRAME, 3, 0, nullptr},              {EVT_PHASE_FRAME, 4, 89, nullptr},
      {EVT_PHASE_FRAME, 6, 89, nullptr},             {EVT_PHASE_START, 0, 0, nullptr},
      {EVT_PHASE_END, 5, 89, nullptr},               {EVT_PHASE_SKIPPED, 2, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.phase) + " " + std::to_string(c.cut) + " " + std::to_string(c.frame));
    EventInstance e;
    e.phase = c.phase;
    e.cut = static_cast<decltype(e.cut)>(c.cut);
    e.frame = static_cast<decltype(e.frame)>(c.frame);
    Trace().clear();
    scene(&e, 0);
    const int fades = Calls("FadeToBlack") + Calls("FadeFromBlack");
    // Both directions are summed, so a second, unwanted fade fails the case even when the expected
    // one is present.
    EXPECT_EQ(fades, c.fade ? 1 : 0);
    if (c.fade) { EXPECT_TRUE(Traced(c.fade)); }
  }
}

}  // namespace

}  // namespace room_st2_r22b_test
