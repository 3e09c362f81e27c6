// Room 0x229: the first entry's call (once), the visit's progress flag, the player's water effects
// and draw kind, the two surfaces; area 3's movie once, and a skip in its first frame that fades no
// music channel; a later entry starts neither the call nor the movie.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/model/model_data.h"
#include "prog/world/target/render_tex.h"
#include "room/st2/r22x_l_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r229_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x229;

class R229 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    RenderTexReset();
    Build({ScriptArea(3)}, {});
    PlayerAway();
  }
  void TearDown() override {
    RenderTexReset();
    g_SystemWork->sysFlags = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->sysFlags = 0x400u;
    SetObjectsAt({10, 12, 13, 14, 15});
    St2Test::Start(kRoom, flags, room_test::R229File(), R229Init);
  }
  static bool RoomFlag(int n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
  void Frames(int n) { RoomFrames(R229Frame, n); }
  static const ModelData* Data(int n) { return SetObjGet(n)->dataList; }
};

// The first entry: call 17 once with room flag 2, progress flag 70, flag 21 cleared, draw kind 5 (the
// water pairs need the real player: the game-loop suite checks them), set objects 10 to 14 on the first slot and 15 (draw mode 1) on the second.
TEST_F(R229, TheFirstEntryCallsOnceAndSetsUpTheWaterAndSurfaces) {
  Start(0);
  Frames(2);
  EXPECT_EQ(Calls("SsCommCall"), 1);
  EXPECT_TRUE(RoomFlag(2));
  EXPECT_TRUE(GameProgressFlagTest(70));
  EXPECT_EQ(g_SystemWork->sysFlags & 0x400u, 0u);
  EXPECT_EQ(player_->drawClass, 5);
  EXPECT_EQ(RenderTexSlotCount(), 2);
  EXPECT_EQ(Lines("EffSpawn"), (std::vector<std::string>{"EffSpawn 1 0", "EffSpawn 1 3"}));
  for (int n : {10, 12, 13, 14, 15}) {
    const auto* record = static_cast<const uint8_t*>(Data(n)->matOverride);
    ASSERT_NE(record, nullptr) << n;
    EXPECT_EQ(record[5], RENDER_TEX_ID_FIRST + (n == 15 ? 1 : 0)) << n;
    EXPECT_EQ(Data(n)->drawMode, n == 15 ? 1 : 0) << n;
  }
  EXPECT_EQ(Calls("RoomFault"), 0);
}

// Area 3 plays the movie once under the event lock and lets the lock go; room flag 0 keeps a later
// entry from arming it, and room flag 2 from calling again. The music is never faded.
TEST_F(R229, TheMoviePlaysOnceAndALaterEntryStartsNothing) {
  Start(0);
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R229Frame, "MovieStart", 60));
  Frames(5);
  EXPECT_TRUE(RoomFlag(0));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FALSE(Traced("BgmControl"));
  TearDown();
  SetUp();
  Start(Flag(0) | Flag(2));
  PlayerTo(At(3));
  Frames(5);
  EXPECT_FALSE(Traced("MovieStart"));
  EXPECT_FALSE(Traced("SsCommCall"));
  EXPECT_TRUE(Traced("RenderTexSlotAlloc")) << "the surfaces every entry";
}

// A skip in the movie's first frame runs the end at once: no channel has been taken, so no music is
// faded (channel 0 may be another stream), and the lock is released.
TEST_F(R229, ASkipInTheMoviesFirstFrameFadesNoMusic) {
  Start(Flag(2));
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R229Frame, "MovieStart", 5));
  EvtSkip();
  Frames(3);
  EXPECT_FALSE(Traced("BgmControl"));
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st2_r229_test
