// Room 0x218: the fight won inside area 3 without the gates closing, or the gates dropping by a
// growing 18 once the player leaves it and rising by 40 after the win; the skips; entry 0 outside the
// game variant; the hanging noise-makers; the reinforcements behind kill bits 3 and 4 and area 4.
#include <gtest/gtest.h>

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r218_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x218;

class R218 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({PresenceArea(0), PresenceArea(2), PresenceArea(3), PresenceArea(4)});
    PlayerTo(At(3));
  }
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.enemySetList = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags = 0, bool variant = false) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.normalDifficulty = variant ? 1 : 0;
    for (int n : {0, 1, 17, 18, 19}) SetEntry(n);
    SetObjects({{40}, {41}});
    St2Test::Start(kRoom, flags, room_test::R218File(), R218Init);
    // The fight's enemies awake, as they fight.
    for (int n : {0, 1})
      if (EnemyBase* e = EmFindBySetNo(n)) e->stateBits |= 1u << 5;
  }
  void Frames(int n) { RoomFrames(R218Frame, n); }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  static void Beat() {
    for (int n : {0, 1})
      if (EnemyBase* e = EmFindBySetNo(n)) Deactivate(e);
  }
  static std::vector<ObjNoiseMaker*> Hanging() {
    std::vector<ObjNoiseMaker*> out;
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next)
      if (auto* m = ObjAs<ObjNoiseMaker>(static_cast<ModelObject*>(o))) out.push_back(m);
    return out;
  }
};

// Outside the variant entry 0 is not placed and entry 1 stands at (-405, 1, 0) tens; beaten inside
// area 3, the fight is won with the gates up and no closing.
TEST_F(R218, BeatenInsideArea3WinsWithoutClosing) {
  Start();
  const uint8_t* e1 = g_SystemWork->game.enemySet[1];
  EXPECT_EQ(static_cast<int16_t>(DwrLoadLE16(e1 + EM_SET_ENTRY_POSITION)), -405);
  EXPECT_EQ(static_cast<int16_t>(DwrLoadLE16(e1 + EM_SET_ENTRY_POSITION + 2)), 1);
  EXPECT_EQ(g_SystemWork->game.enemySet[0][EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED, 0);
  EXPECT_EQ(EmFindBySetNo(0), nullptr);
  ASSERT_NE(EmFindBySetNo(1), nullptr);
  EXPECT_FLOAT_EQ(Y(40), 2500.0f);
  EXPECT_NE(AreaIsEnabled(2), 0);
  Frames(20);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));
  Beat();
  ASSERT_TRUE(FramesUntil(R218Frame, "RoomFlagSet 0", 3));
  EXPECT_TRUE(Traced("BgmRoomStop"));
  EXPECT_FALSE(Traced("SndSeRequest 6 2"));
  EXPECT_FLOAT_EQ(Y(41), 2500.0f);
  EXPECT_EQ(AreaIsEnabled(2), 0);
}

// Out of area 3: gate 41 drops by 18, 36, 54 ... to its rest, then gate 40; locks 60 and 87 shut; the
// win raises gate 41 by 40 a frame and gate 40 after the unlock.
TEST_F(R218, LeavingArea3ClosesTheGatesUntilTheWin) {
  RoomDoorUnlockOn(60);
  RoomDoorUnlockOn(87);
  Start();
  Frames(2);
  PlayerAway();
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 2", 3));
  std::vector<float> ys{Y(41)};
  for (int i = 0; i < 2; ++i) {
    Frames(1);
    ys.push_back(Y(41));
  }
  EXPECT_FLOAT_EQ(ys[0], 2500.0f - 18.0f);
  EXPECT_FLOAT_EQ(ys[1] - ys[0], -36.0f);
  EXPECT_FLOAT_EQ(ys[2] - ys[1], -54.0f);
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 3", 30));
  EXPECT_FLOAT_EQ(Y(41), 0.0f);
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 7", 40));
  EXPECT_FLOAT_EQ(Y(40), 0.0f);
  Frames(2);
  EXPECT_FALSE(RoomDoorUnlockIs(60));
  EXPECT_FALSE(RoomDoorUnlockIs(87));
  Frames(30);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));
  Beat();
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 0", 3));
  EXPECT_TRUE(RoomDoorUnlockIs(60));
  EXPECT_TRUE(RoomDoorUnlockIs(87));
  const float y = Y(41);
  Frames(1);
  EXPECT_FLOAT_EQ(Y(41) - y, 40.0f);
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 5", 200));
  EXPECT_FLOAT_EQ(Y(41), 2500.0f);
  EXPECT_FLOAT_EQ(Y(40), 2500.0f);
  EXPECT_NE(AreaIsEnabled(0), 0);
  EXPECT_EQ(AreaIsEnabled(2), 0);
}

// A skipped closing puts both gates down at once; a skipped opening puts gate 41 up at once, and gate
// 40 still rises after the unlock. Entered again, the gates are hidden.
TEST_F(R218, SkipsEndEachSceneAtOnce) {
  Start();
  PlayerAway();
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 2", 3));
  Frames(2);
  EvtSkip();
  Frames(2);
  EXPECT_FLOAT_EQ(Y(40), 0.0f);
  EXPECT_FLOAT_EQ(Y(41), 0.0f);
  EXPECT_FALSE(Traced("SndSeRequest 6 6")) << "gate 40's drop skipped";
  Beat();
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 0", 3));
  Frames(2);
  EvtSkip();
  Frames(2);
  EXPECT_FLOAT_EQ(Y(41), 2500.0f);
  EXPECT_LT(Y(40), 2500.0f);
  ASSERT_TRUE(FramesUntil(R218Frame, "SndSeRequest 6 5", 80));
  EXPECT_FLOAT_EQ(Y(40), 2500.0f);

  const uint32_t flags = RoomGetState(kRoom)->flags;
  EvtTaskKillAll();
  ReleaseCharacters();
  Start(flags);
  EXPECT_EQ(SetObjGet(40)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(SetObjGet(41)->flags & UNIT_DATA_BOUND, 0u);
}

// The hanging objects: each broken one sets its flag; with both down none is made and the watch ends.
TEST_F(R218, HangingObjectsStayDownOnceBroken) {
  Start();
  ASSERT_EQ(Hanging().size(), 2u);
  for (ObjNoiseMaker* m : Hanging())
    if (m->position.x == -13650.0f) ObjNoiseMakerBreak(m);
  Frames(2);
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_FALSE(Traced("RoomFlagSet 2"));
  EvtTaskKillAll();
  ReleaseCharacters();
  ObjPoolClear();
  ObjPoolInit(16);
  Start(Flag(0) | Flag(1) | Flag(2));
  EXPECT_TRUE(Hanging().empty());
  Frames(3);
  EXPECT_FALSE(Faulted());
}

// In the variant: a negative selector keeps the reinforcements waiting; with set numbers 3 and 4
// booked they come at area 4, once.
TEST_F(R218, ReinforcementsWaitForKillBitsAndArea4) {
  g_SystemWork->game.enemySetList = -1;
  Start(0, true);
  EXPECT_NE(EmFindBySetNo(0), nullptr) << "entry 0 fights in the variant";
  Beat();
  ASSERT_TRUE(FramesUntil(R218Frame, "RoomFlagSet 0", 3)) << "won inside area 3: no closing scene";
  EmSetKillBitSet(3, 0);
  EmSetKillBitSet(4, 0);
  PlayerTo(At(4));
  Frames(20);
  EXPECT_EQ(EmFindBySetNo(17), nullptr);
  g_SystemWork->game.enemySetList = 0;
  PlayerTo(At(3));
  Frames(5);
  EXPECT_EQ(EmFindBySetNo(17), nullptr) << "area 4 not touched yet";
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R218Frame, "RoomFlagSet 3", 5));
  for (int n : {17, 18, 19}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
}

}  // namespace

}  // namespace room_st2_r218_test
