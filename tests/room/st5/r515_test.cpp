// Room 0x515: set object 31 slides 800 towards +x and set object 34 800 towards -x, a frame a step
// with the sound; on a later entry both are put straight into their open places; the door of set
// object 20 opens by its one-shot area.
#include <gtest/gtest.h>

#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st5/fortress_files.h"
#include "room/st5/fortress_fixture.h"

namespace room_st5_r515_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x515;

class R515 : public room_test::FortressTest {
 protected:
  void SetUp() override {
    FortressTest::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags) {
    ClearScene();
    SceOneShotTableClear();  // as a room load does
    scene_test::Recorded() = scene_test::Calls{};
    Build(ScriptAreas({2, 3, 4}));
    SetObjectsAt({20, 31, 34});
    PlayerAway();
    StartFrom(kRoom, 0x514, flags, room_test::PlainFile(), R515Init);
    // The one-shot areas' prompt taken as a touch.
    for (int a : {2, 3, 4})
      if (AreaRecord* r = AreaFind(a)) r->bytes[AREA_TRIGGER] = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  }
};

TEST_F(R515, ThePanelsSlideEightHundredEachItsWayOnceAndStayOpen) {
  struct Case {
    int area, object;
    float dx;
  };
  for (const Case& c : {Case{3, 31, 800.0f}, Case{2, 34, -800.0f}}) {
    SCOPED_TRACE(c.object);
    Start(0);
    const float x0 = SetObjGet(c.object)->position.x;
    PlayerTo(At(c.area));
    RoomFrames(R515Frame, 10);
    const float midway = SetObjGet(c.object)->position.x - x0;
    EXPECT_GT(std::fabs(midway), 0.0f);
    EXPECT_LT(std::fabs(midway), 800.0f) << "a step a frame";
    RoomFrames(R515Frame, 40);
    EXPECT_NEAR(SetObjGet(c.object)->position.x - x0, c.dx, 0.05f);
    const uint32_t flags = RoomGetState(kRoom)->flags;
    EXPECT_NE(flags & Flag(c.object == 31 ? 3 : 2), 0u);
    PlayerAway();
    Start(flags);
    RoomFrames(R515Frame, 1);
    EXPECT_NEAR(SetObjGet(c.object)->position.x - x0, c.dx, 0.05f) << "at once on a later entry";
  }
}

}  // namespace

}  // namespace room_st5_r515_test
