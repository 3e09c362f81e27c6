// Room 0x10c on recording fakes: the full and the drained basin rebuilt from the room flags (lever,
// collision, water sounds, areas), the lever's swing, the pieces' swing and fall traces (the rest at
// x 93412, the frame-100 rule), the drain answered and declined, a shot-down piece found resting on
// re-entry, a non-Japanese language, the gate event detaching its area and the way between the floors
// without its lift object.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r10c_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// The tests cover the room at two levels. Some start it with a flag word, walk the player into an
// area and read the trace, areas, set objects and collision; others call the step functions for
// lever, pendulum and fall directly and run them to their end. Start resets the trace, global
// flags 3 to 6 and the collision system, so it can be called several times in one test. Set
// objects and area switches are not reset there, and tests that loop over cases set those
// themselves.
constexpr uint16_t kRoom = 0x10c;
// Flags 5 and 7 are enough for the set-up to build the drained basin. The drain itself raises flag
// 6 as well, between the two levels checked in its own test.
constexpr uint32_t kDrained = Flag(5) | Flag(7);

class R10c : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<uint8_t> objects{0, 4, 5, 6, 7, 8, 10, 12, 14, 51, 53, 68, 92, 109, 113, 114};
    for (uint8_t n = 85; n <= 99; ++n) objects.push_back(n);
    for (uint8_t n = 106; n <= 108; ++n) objects.push_back(n);
    SetObjectsAt(objects);
    Build({ScriptArea(1), ScriptArea(3, false), ScriptArea(4), ScriptArea(5, false), ScriptArea(8), PresenceArea(12),
           PresenceArea(13), PresenceArea(14), PresenceArea(15)},
          {GateItem()});
    PlayerAway();
  }
  void TearDown() override {
    for (uint32_t n = 3; n <= 6; ++n) FlagArrayClear(n);
    g_OptionWork->language = 0;
    scene_test::Recorded().answer = 1;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const scenario_test::Bytes& file = room_test::R10cFile()) {
    Trace().clear();
    for (uint32_t n = 3; n <= 6; ++n) FlagArrayClear(n);
    // The collision system is set up anew so that Collisions counts this start's objects alone;
    // otherwise a second start would add to the first one's.
    HitSystemInit(0, 64, nullptr, 0);
    St2Test::Start(kRoom, flags, file, R10cInit);
  }
  // Live objects that do not take part in collision add nothing, so a mesh that exists but is
  // switched off is not counted.
  static int Collisions() {
    int n = 0;
    for (BaseObject* o = HitSysSat.LiveHead(); o; o = o->next) n += HitObjTakesPart(static_cast<HitObject*>(o));
    return n;
  }
  // Area 128: the gate's item, which the gate event's question guards.
  static scene_test::AreaDef GateItem() {
    scene_test::AreaDef a = ItemArea(128);
    // The item kind and data replace what ItemArea filled in. The item's flag number 8 is the one
    // the gate test expects to stay unset.
    a.kind = AREA_KIND_ITEM;
    a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(8)}, {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
    return a;
  }
  // The lever is part 0 of set object 12, and its z angle runs from 0 when the basin is full to
  // -1.6 when it is drained.
  static float Lever() { return RoomModelPart(SetObjGet(12), 0)->rotation.z; }
};

TEST_F(R10c, TheFullAndTheDrainedBasinAreRebuiltFromTheRoomFlags) {
  struct Case {
    const char* name;
    uint32_t flags;
    float lever;
    int emitters, area14, area15, collisions;  // the full mesh and three pieces, or the drained one
    const char* water;
  };
  const Case cases[] = {
      {"full", 0, 0.0f, 3, 1, 0, 4, "WaterAlpha 255"},
      {"drained", kDrained, -1.6f, 0, 0, 1, 4, "WaterAlpha 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All four areas are switched on and the lever is put back to 0 before each start, so an
    // expected 0 or -1.6 has to come from the set-up and not from the previous case.
    for (int a : {12, 13, 14, 15}) AreaEnable(a, 1);
    RoomModelPart(SetObjGet(12), 0)->rotation.z = 0.0f;
    Start(c.flags);
    EXPECT_FLOAT_EQ(Lever(), c.lever);
    EXPECT_EQ(Calls("SndEmitterPlay"), c.emitters);
    EXPECT_EQ(AreaIsEnabled(14), c.area14);
    EXPECT_EQ(AreaIsEnabled(15), c.area15);
    EXPECT_EQ(Collisions(), c.collisions);
    EXPECT_TRUE(Traced(c.water));
    EXPECT_EQ(FlagArrayTest(6) != 0, c.flags != 0) << "the collision swapped once";
    EXPECT_EQ(Calls("RoomFault"), 3) << "the core package has no prop model here: the pieces hang without props";
    EXPECT_EQ(StatFlagTest(53), 1);
  }
}

TEST_F(R10c, TheLeverSwingsFasterUntilItPassesTheTargetThenStopsThere) {
  Start(0);
  ModelObject* lever = SetObjGet(12);
  float speed = 0.0f, last = 0.0f;
  int steps = 0;
  while (!R10cLeverStep(&speed, lever, -1.6f, 0.0f)) {
    const float r = Lever();
    ASSERT_LE(r, last) << "always toward the target";
    last = r;
    ASSERT_LT(++steps, 100);
  }
  // The 15 steps add up to 0.0148 * (1 + 2 + ... + 14) = 0.0148 * 105 = 1.554. The next call
  // passes -1.6, puts the lever exactly there and returns true, so the loop body does not count
  // it.
  EXPECT_EQ(steps, 15);  // the speed grows 0.0148 a step: after 15 steps the lever stands at -1.554
  EXPECT_FLOAT_EQ(Lever(), -1.6f);
  EXPECT_FLOAT_EQ(speed, -0.008f);
  // Upward the same, on the other sign.
  speed = 0.0f;
  while (!R10cLeverStep(&speed, lever, 0.0f, -1.6f)) ASSERT_LT(++steps, 200);
  EXPECT_FLOAT_EQ(Lever(), 0.0f);
  EXPECT_TRUE(R10cLeverStep(&speed, nullptr, 0.0f, 1.0f)) << "without a lever the swing is done";
}

TEST_F(R10c, ThePiecesSwingBoundedAndFallToRestAtX93412) {
  float angle = 0.0f, speed = 0.06f, top = 0.0f;
  for (int i = 0; i < 5000; ++i) {
    const float a = R10cPendulumStep(&angle, &speed);
    ASSERT_TRUE(std::isfinite(a));
    top = std::fmax(top, std::fabs(a));
  }
  // The swing must stay bounded over 5000 steps but also be visible: a piece that hardly moved
  // would fail the lower limit.
  EXPECT_LT(top, 4.0f);
  EXPECT_GT(top, 0.5f);

  struct Case {
    uint32_t frames;
    bool loud;
  };
  // 50 and 101 frames lie on either side of the frame-100 rule, and only the longer one may land
  // loudly.
  for (const Case c : {Case{50, false}, Case{101, true}}) {
    R10cFall s{};
    s.at = {90000.0f, -12000.0f, 30000.0f, 1.0f};
    s.yaw = 0.5f;
    int entered = 0, landed = 0;
    bool loud = false;
    for (int i = 0; i < 3000; ++i) {
      // Each step takes the state the last one returned. Entered and landed are signals of a
      // single step, so their sums over the run must be 1, and loud is read only at the landing.
      s = R10cFallStep(s, 32568.0f, c.frames);
      ASSERT_TRUE(std::isfinite(s.at.x) && std::isfinite(s.at.y) && std::isfinite(s.at.z) && std::isfinite(s.vy));
      entered += s.entered;
      if (s.landed) ++landed, loud = s.loud;
    }
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(loud, c.loud) << c.frames;
    // From x 90000 the piece must end on the exact value, while height and z only have to come
    // close. The yaw of 0.5 it started with has to turn back to 0.
    EXPECT_FLOAT_EQ(s.at.x, 93412.0f);
    EXPECT_NEAR(s.at.y, -16601.0f, 50.0f);
    EXPECT_NEAR(s.at.z, 32568.0f, 1.0f);
    EXPECT_NEAR(s.yaw, 0.0f, 1e-3f);
  }
}

TEST_F(R10c, TheDrainAnsweredOneDrainsTheBasinAndDeclinedLeavesItFull) {
  // Answer 2 declines. Camera 20 in the trace shows that the question was reached, so the unmoved
  // lever is a refusal and not an area that never fired.
  scene_test::Recorded().answer = 2;
  Start(0);
  PlayerTo(At(5));
  RoomFrames(R10cFrame, 30);
  EXPECT_TRUE(Traced("CamSetById 20"));
  EXPECT_FALSE(Traced("RoomFlagSet 5"));
  EXPECT_FLOAT_EQ(Lever(), 0.0f);

  scene_test::Recorded().answer = 1;
  PlayerAway();
  // The player leaves first and the room is started again, which clears the trace of the declined
  // attempt.
  Start(0);
  PlayerTo(At(5));
  // The snapshot serves as the end mark of the drain; the limit of 2000 frames keeps a stalled
  // event from hanging the test.
  for (int i = 0; i < 2000 && !Traced("GameSnapshotSave"); ++i) RoomFrames(R10cFrame, 1);
  ASSERT_TRUE(Traced("GameSnapshotSave")) << ::testing::PrintToString(Trace());
  for (const char* line : {"RoomFlagSet 5", "RoomFlagSet 6", "RoomFlagSet 7"}) EXPECT_TRUE(Traced(line)) << line;
  EXPECT_LT(Position("RoomFlagSet 5"), Position("RoomFlagSet 6"));
  EXPECT_FLOAT_EQ(Lever(), -1.6f);
  EXPECT_NE(FlagArrayTest(6), 0u);
  EXPECT_TRUE(Traced("WaterAlpha 0"));
  // The areas end as in the drained case of the rebuild test, so draining the basin live and
  // re-entering it drained agree.
  EXPECT_EQ(AreaIsEnabled(15), 1);
  EXPECT_EQ(AreaIsEnabled(14), 0);
  EXPECT_EQ(StatFlagTest(79), 0);
  EXPECT_NE(FlagArrayTest(5), 0u) << "the room music stays off until the enemy view";
}

TEST_F(R10c, TheGateEventDetachesArea128BeforeItsOwnHandlerRuns) {
  Start(0);
  ASSERT_NE(AreaFind(128), nullptr);
  // The handler must be there after the start, or finding it null later would prove nothing about
  // the event.
  ASSERT_NE(AreaFind(128)->callback, nullptr);
  PlayerTo(At(128));
  RoomFrames(R10cFrame, 30);
  EXPECT_EQ(AreaFind(128)->callback, nullptr) << ::testing::PrintToString(Trace());
  EXPECT_FALSE(Traced("RoomFlagSet 8")) << "the gate waits for its item";
}

TEST_F(R10c, AShotDownPieceIsFoundRestingWithItsCollisionAndNoSplash) {
  Start(Flag(11) | Flag(14));
  // One more than the four of an untouched full basin: the shot piece adds its resting collision.
  EXPECT_EQ(Collisions(), 5);  // full, resting 2, three pieces
  RoomFrames(R10cFrame, 5);
  const ModelObject* piece = SetObjGet(97);
  EXPECT_NEAR(piece->position.x, 93412.0f, 1.0f);
  EXPECT_NEAR(piece->position.y, -16601.0f, 60.0f);
  // Neither the start nor the five frames may replay the fall's sounds or its effect, since the
  // piece came down on an earlier visit.
  EXPECT_FALSE(Traced("SndSeRequest 6 13"));
  EXPECT_FALSE(Traced("SndSeRequest 6 14"));
  EXPECT_FALSE(Traced("EffSpawn 1 7"));
  EXPECT_EQ(SetObjGet(106)->flags & UNIT_DATA_BOUND, 0u) << "its rope hidden";
}

TEST_F(R10c, ANonJapaneseLanguageSwitchesAreas12And13Off) {
  for (uint8_t language : {0, 1}) {
    g_OptionWork->language = language;
    // Both areas are switched on before each start, so an area found off was switched off by the
    // set-up. Language 0 leaves them on.
    for (int a : {12, 13}) AreaEnable(a, 1);
    Start(0);
    EXPECT_EQ(AreaIsEnabled(12), language == 0);
    EXPECT_EQ(AreaIsEnabled(13), language == 0);
  }
}

TEST_F(R10c, WithoutItsLiftTheWayBetweenTheFloorsGivesEverythingBack) {
  Start(0, room_test::R10cFile({27}));
  // Taken after the start and before the player enters area 3, as the state the failed trip has to
  // give back.
  const uint32_t flagWord = g_SystemWork->room.gameFlags;
  PlayerTo(At(3));
  for (int i = 0; i < 40 && !Traced("RoomFault no temporary lift object"); ++i) RoomFrames(R10cFrame, 1);
  ASSERT_TRUE(Traced("RoomFault blocks 27 and 28"));
  ASSERT_TRUE(Traced("RoomFault no temporary lift object"));
  // The input lock is masked out of both words and checked by itself below, because it must end
  // clear whatever it was before.
  EXPECT_EQ(g_SystemWork->room.gameFlags & ~GAME_FLAG_INPUT_LOCKED, flagWord & ~GAME_FLAG_INPUT_LOCKED);
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  EXPECT_NE(SetObjGet(92)->flags & UNIT_DATA_BOUND, 0u) << "the lift shown again";
  // Flag 10 stays unset, so a trip that could not be made leaves no record in the room.
  EXPECT_FALSE(Traced("RoomFlagSet 10"));
}

}  // namespace

}  // namespace room_st1_r10c_test
