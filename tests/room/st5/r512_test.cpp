// Room 0x512: the chapter start once (card 23, the replayed r30as00, r511s00 unless the first was
// fast-forwarded, area 158, the map screen, then the sound set and the music once the screen is
// closed); the replayed scene's callback by phase; the group bound at set-up, from room 0x513 also
// area 15's; the feed areas binding the last min(k, 9 - n) of their k pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/effect/fade/fade.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5late_fixture.h"

namespace room_st5_r512_test {

namespace {

using room_test::Flag;
using room_test::St5LateTest;

constexpr uint16_t kRoom = 0x512;
constexpr char kReplay[] = "EvtPlay event/evd/r30as00.evd", kNext[] = "EvtPlay event/evd/r511s00.evd";

class R512 : public St5LateTest {
 protected:
  void TearDown() override {
    FadeStop(2);
    St5LateTest::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x511, int live = 0) {
    std::vector<int> entries;
    for (int n = 1; n <= 22; ++n) entries.push_back(n);
    Begin(kRoom, from, flags,
          {ScriptArea(11), ScriptArea(12), ScriptArea(13), ScriptArea(14), ScriptArea(15), ScriptArea(16),
           PresenceArea(158)},
          room_test::R512File(), R512Init, entries, live);
  }
};

TEST_F(R512, TheFirstEntryShowsCard23ThenTheScenesAndTheMap) {
  Start(0);
  ChapterStartFrames(R512Frame, 23, kReplay, kNext);
  EXPECT_TRUE(RoomFlag(kRoom, 0));
  EXPECT_LT(Position("AreaTrigger"), Position("SsRequest"));
  EXPECT_FALSE(Traced("BgmRoomPlay")) << "the music waits for the screen";
  StatFlagSet(SS_STAT_MAY_OPEN);
  RoomFrames(R512Frame, 2);
  EXPECT_LT(Position("BgmSetRoomSoundSet"), Position("BgmRoomPlay"));
  EXPECT_EQ(Calls("SndEmitterEnable"), 4);
}

// Without the card's data the card is skipped with one line; the scenes and the map still come.
TEST_F(R512, MissingCardDataSkipsTheCardButNotTheScenes) {
  cardLoads_ = false;
  Start(0);
  RoomFrames(R512Frame, 30);
  EXPECT_TRUE(Traced("RoomFault no chapter card data"));
  EXPECT_EQ(card_.calls, std::vector<std::string>{"Load"});
  EXPECT_FALSE(Traced("HudInit"));
  EXPECT_LT(Position(kReplay), Position(kNext));
  EXPECT_TRUE(Traced("SsRequest"));
}

TEST_F(R512, ALaterEntryPlaysTheMusicAtOnce) {
  Start(Flag(0));
  RoomFrames(R512Frame, 5);
  EXPECT_TRUE(card_.calls.empty());
  EXPECT_FALSE(Traced(kReplay));
  EXPECT_TRUE(Traced("BgmRoomPlay"));
}

// The replayed scene's callback: from black at cut 0 frame 0 over 60, to black at cut 7 frame 50 over
// 30, from black at once at its end, room flag 1 after a fast-forward (which drops r511s00).
TEST_F(R512, TheReplayedScenesCallbackFadesAndMarksAFastForward) {
  Start(0);
  struct Case {
    uint8_t phase;
    int cut, frame;
    bool runs;
    int total;
    uint8_t toAlpha;
  };
  for (const Case& c : {Case{EVT_PHASE_FRAME, 0, 0, true, 60, 0}, Case{EVT_PHASE_FRAME, 0, 1, false, 0, 0},
                        Case{EVT_PHASE_FRAME, 7, 50, true, 30, 255}, Case{EVT_PHASE_FRAME, 7, 49, false, 0, 0},
                        Case{EVT_PHASE_START, 0, 0, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.cut << " " << c.frame);
    FadeStop(2);
    ASSERT_TRUE(Scene("evt_r30as00_512_func", c.phase, c.cut, c.frame));
    EXPECT_EQ((FadeSlotGet(2)->flags & FADE_RUNNING) != 0, c.runs);
    if (!c.runs) continue;
    EXPECT_EQ(FadeSlotGet(2)->total, static_cast<uint32_t>(c.total));
    EXPECT_EQ(FadeSlotGet(2)->to[3], c.toAlpha);
  }
  FadeStop(2);
  Scene("evt_r30as00_512_func", EVT_PHASE_END);
  EXPECT_EQ(FadeSlotGet(2)->to[3], 0);
  EXPECT_FALSE(RoomFlag(kRoom, 1));
  Scene("evt_r30as00_512_func", EVT_PHASE_SKIPPED);
  EXPECT_TRUE(RoomFlag(kRoom, 1));
  RoomFrames(R512Frame, 30);
  EXPECT_TRUE(Traced(kReplay));
  EXPECT_FALSE(Traced(kNext));
}

// The set-up binds entries 7 to 10 and 14; from room 0x513 also 18 to 22 (21 only under nine active)
// with area 15 off.
TEST_F(R512, TheSetUpBindsTheGroupAndFromRoom513Area15s) {
  Start(Flag(0));
  EXPECT_EQ(CreatedOf({7, 8, 9, 10, 14, 18, 19, 20, 21, 22}), (std::vector<int>{7, 8, 9, 10, 14}));
  EXPECT_EQ(AreaIsEnabled(15), 1);
  Start(Flag(0), 0x513);
  EXPECT_EQ(CreatedOf({18, 19, 20, 21, 22}), (std::vector<int>{18, 19, 20, 21, 22}));
  EXPECT_EQ(AreaIsEnabled(15), 0);
  Start(Flag(0), 0x513, 9);
  EXPECT_EQ(CreatedOf({18, 19, 20, 21, 22}), (std::vector<int>{18, 19, 20, 22}));
}

// Each feed area thins its group and binds the last min(k, 9 - n) of its k pairs in list order.
TEST_F(R512, TheFeedBindsTheLastPairsUpToNineActive) {
  struct Case {
    int area, live;
    std::vector<int> bound;
  };
  for (const Case& c : {Case{15, 0, {18, 19, 20, 21, 22}}, Case{15, 6, {20, 21, 22}}, Case{15, 8, {22}},
                        Case{15, 9, {}}, Case{15, 12, {}}, Case{12, 7, {2, 13}}, Case{11, 8, {12}}, Case{14, 0, {15, 16, 17}},
                        Case{13, 7, {5, 6}}, Case{16, 8, {4}}}) {
    SCOPED_TRACE(testing::Message() << c.area << " " << c.live);
    Start(Flag(0), 0x511, c.live);
    for (int n : {7, 8, 9, 10, 14}) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] &= ~EM_SET_STATE_CREATED;
    PlayerTo(At(c.area));
    RoomFrames(R512Frame, 8);
    PlayerAway();
    EXPECT_TRUE(Traced("ActorCullFarthest"));
    std::vector<int> all;
    for (int n = 1; n <= 22; ++n)
      if (n != 7 && n != 8 && n != 9 && n != 10 && n != 14 && Created(n)) all.push_back(n);
    EXPECT_EQ(all, c.bound);
  }
}

// Without the player's event blocks each is named once; the set-up goes on.
TEST_F(R512, MissingEventBlocksAreNamedAndSkipped) {
  Begin(kRoom, 0x511, Flag(0), {}, room_test::R512File({27, 30}), R512Init);
  EXPECT_EQ(Lines("RoomFault"), (std::vector<std::string>{"RoomFault player event block 27", "RoomFault player event block 30"}));
}

}  // namespace

}  // namespace room_st5_r512_test
