// Barricade bars: following a holder's part (and going with it), the scatter's jump, landing and
// rest, its one landing sound, the fade 90 frames after the scatter, the speeds held to their 16 bits,
// and the two rooms where a scattering bar goes at once.
#include "prog/object/debris/obj_door_bar.h"

#include <gtest/gtest.h>

#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/world/model/model_data.h"

namespace object_debris_obj_door_bar_test {

namespace {

using objtest::CallLog;

class DoorBars : public objtest::ObjectRoom {
 protected:
  ObjDoorBar* Make(const Vec4& at) {
    const Data d = Model(2);
    const Vec4 zero{0, 0, 0, 0};
    return ObjCreateDoorBar(d.model, d.modelLength, d.textures, d.textureLength, &at, &zero);
  }
};

TEST_F(DoorBars, AHeldBarFollowsItsHoldersPartAndGoesTheFrameItsHolderGoes) {
  EnemyBase* holder = Character(0x10, {500, 0, 0, 1}, 8);
  ObjDoorBar* bar = Make({0, 0, 0, 1});
  ASSERT_NE(bar, nullptr);
  // The bar follows part 4, and the 1 at the end sets OBJ_BAR_KEEP_AXES.
  ObjSetFollow(bar, holder, 4, 1);
  EXPECT_TRUE(bar->control & OBJ_BAR_KEEP_AXES);
  // Both are changed before the frame runs, so the bar can match them afterwards only by taking
  // over the holder's factor and flag as it follows.
  holder->factors[0] = 0.5f;
  holder->flags &= ~UNIT_DATA_BOUND;
  Frames(1);
  const ModelPart* part = ModelGetJoint(holder, 4);
  EXPECT_NEAR(bar->world.at(3, 1), part->world.at(3, 1), 1e-3f);
  EXPECT_FLOAT_EQ(bar->factors[0], 0.5f);
  EXPECT_FALSE(bar->flags & UNIT_DATA_BOUND) << "drawn as its holder is";
  g_EnemyPool.ReleaseNow(holder);
  Frames(1);
  EXPECT_FALSE(Live(bar));
}

TEST_F(DoorBars, AScatterJumps40To60AndLandsWithOneSoundThenRests) {
  ObjDoorBar* bar = Make({0, 100, 0, 1});
  Frames(1);
  ObjScatter(bar, nullptr, 0);
  ObjScatterSetSound(bar, 7, 3, 2);
  // Piece speeds are kept in tenths of a unit, so 400 to 600 is a jump of 40 to 60 units a frame,
  // and the speed along x is at most 10 either way.
  for (const auto& p : bar->pieces) {
    EXPECT_GE(p[1], 400);
    EXPECT_LE(p[1], 600);
    EXPECT_LE(std::abs(p[0]), 100);
  }
  EXPECT_EQ(bar->delay, 90);
  // The loop gives up after 89 frames, one short of the delay of 90, so the bar has to come to
  // rest before its fade begins.
  int frames = 0;
  while ((bar->control & OBJ_BAR_SCATTERING) && frames < 89) Frames(1), ++frames;
  EXPECT_FALSE(bar->control & OBJ_BAR_SCATTERING) << "at rest within the delay";
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 7, 3), 1);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_SOUND)[0].subBank, 2);
  EXPECT_GE(bar->position.y, 45.0f) << "never below the floor's 50";
  EXPECT_LT(bar->position.y, 200.0f);
}

TEST_F(DoorBars, TheFadeStarts90FramesAfterTheScatterSettledOrNot) {
  ObjDoorBar* bar = Make({0, 100, 0, 1});
  Frames(1);
  ObjScatter(bar, nullptr, 2);
  Frames(90);
  EXPECT_FLOAT_EQ(bar->factors[0], 1.0f);
  // The fade takes 0.1 a frame: the ninety-first frame leaves 0.9 and eight more leave 0.1. The
  // three frames at the end do not pin down the exact frame the bar goes.
  Frames(1);
  EXPECT_NEAR(bar->factors[0], 0.9f, 1e-5f);
  Frames(8);
  EXPECT_TRUE(Live(bar));
  EXPECT_NEAR(bar->factors[0], 0.1f, 1e-5f);
  Frames(3);
  EXPECT_FALSE(Live(bar));
}

TEST_F(DoorBars, FastPiecesKeepTheFastestSpeedTheTenthsHoldInsteadOfWrapping) {
  ObjDoorBar* bar = Make({0, 1000, 0, 1});
  // A speed of 5000 is 50000 tenths, beyond the 32767 that a signed 16-bit value holds; wrapped,
  // it would be -15536 and send the piece the other way.
  const Vec4 fast{10000, 10000, -10000, 0};  // at least 5000 units a frame on each axis
  ObjScatter(bar, &fast, 0);
  for (const auto& p : bar->pieces) {
    EXPECT_EQ(p[0], 32767);
    EXPECT_EQ(p[1], 32767);
    EXPECT_EQ(p[2], -32768);
  }
}

TEST_F(DoorBars, InRooms30fAnd334AScatteringBarGoesAtOnce) {
  for (uint16_t room : {0x30f, 0x334}) {
    g_SystemWork->game.currentRoom = room;
    ObjDoorBar* bar = Make({0, 100, 0, 1});
    Frames(1);
    ObjScatter(bar, nullptr, 0);
    // Elsewhere a scattered bar has 90 frames before its fade; here the first frame after the
    // scatter removes it.
    Frames(1);
    EXPECT_FALSE(Live(bar)) << room;
  }
}

TEST_F(DoorBars, TheTintDarkensEveryNodeAndIgnoresOthers) {
  ObjDoorBar* bar = Make({0, 0, 0, 1});
  ObjDoorBarTint(bar);
  EXPECT_EQ(bar->dataList->colour[0], 32);
  EXPECT_EQ(bar->dataList->colour[2], 32);
  EXPECT_EQ(bar->dataList->colour[3], 255);
  ObjDarken(nullptr);
  // A character comes from the enemy pool, so its first node has to keep 255 where the bar's went
  // down to 32.
  EnemyBase* character = Character(0x10, {0, 0, 0, 1}, 2);
  ObjDarken(character);
  EXPECT_EQ(character->dataList->colour[0], 255) << "not a room object";
}

}  // namespace

}  // namespace object_debris_obj_door_bar_test
