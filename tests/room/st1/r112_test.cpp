// Room 0x112 on recording fakes: the lamps dark from their EtcModel record words (so also on a
// re-entry), each lamp its own set objects, colour and light group; lightning only under status flag
// 38.
#include <gtest/gtest.h>

#include <vector>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r112_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x112;

class R112 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({2, 6, 12, 13, 14, 15, 16, 17, 34, 37});
  }
  void TearDown() override {
    for (int n : {1, 2}) *RoomGetEtcWord(n, kRoom) = 0;
    StatFlagClear(38);
    St2Test::TearDown();
  }
  static std::vector<uint8_t> Colour(int n) {
    const uint8_t* c = SetObjGet(n)->dataList->records + 5;  // the first record's colour
    return {c[0], c[1], c[2]};
  }
};

TEST_F(R112, EachDestroyedLampDarkensItsObjectsAndSwitchesItsLightsOff) {
  *RoomGetEtcWord(1, kRoom) = 0x1;
  Start(kRoom, 0, {}, R112Init);
  RoomFrames(R112Frame, 3);
  for (int n : {6, 34}) EXPECT_EQ(Colour(n), (std::vector<uint8_t>{175, 195, 215})) << n;
  EXPECT_EQ(Lines("LightGroupDisable"), std::vector<std::string>{"LightGroupDisable 6"});

  // The set objects share one model block here: the other lamp's colour is seen once it alone is
  // broken.
  *RoomGetEtcWord(1, kRoom) = 0;
  *RoomGetEtcWord(2, kRoom) = 0x1;  // broken during the visit
  RoomFrames(R112Frame, 2);
  for (int n : {2, 12, 13, 14, 15, 16, 17, 37}) EXPECT_EQ(Colour(n), (std::vector<uint8_t>{135, 155, 175})) << n;
  EXPECT_EQ(Lines("LightGroupDisable"), (std::vector<std::string>{"LightGroupDisable 6", "LightGroupDisable 8"}));
}

TEST_F(R112, ItLightensOnlyUnderTheStormFlag) {
  Start(kRoom, 0, {}, R112Init);
  EXPECT_TRUE(Traced("Start R102AmbienceTask"));
  RoomFrames(R112Frame, 250);
  EXPECT_EQ(Calls("EffSpawn"), 0);
  EXPECT_EQ(Calls("SndSeRequest 6 29"), 0);
  StatFlagSet(38);
  EXPECT_TRUE(FramesUntil(R112Frame, "SndSeRequest 6 29", 250));
  EXPECT_EQ(Lines("EffSpawn"), std::vector<std::string>{"EffSpawn 1 3"});
}

}  // namespace

}  // namespace room_st1_r112_test
