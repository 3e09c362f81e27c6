// Room 0x11d on recording fakes: the first visit and a later one (intro or storm at once, the wave
// restarted, the key door's escape point switched off only through a checked write), the wave's pace
// (fewer than five alive, 60 frames after each woken entry), the gate line's area byte, and the
// carrier sequence skipped (carrier and landed unit in place, the unit carrying the partner kept).
#include <gtest/gtest.h>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st1/r11d_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r11d_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// The fixture builds the set objects, areas and global flags that R11dInit and R11dFrame work on,
// and Start runs the set-up with chosen room flags, which stand for what earlier visits have done.
// Enemy points are a separate input: Points installs a block before Start, because the set-up may
// rewrite point 52. Tests then move the player, start an area's hook or release units, step
// frames, and compare the trace, room flags and object state.
constexpr uint16_t kRoom = 0x11d;

class R11d : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ObjPoolInit(24);
    SetObjectsAt({26, 32, 35, 37, 39, 50});
    Build({ScriptArea(1), ScriptArea(2), PresenceArea(3), PresenceArea(4), PresenceArea(5), ScriptArea(6),
           ScriptArea(8, false), ScriptArea(22), ScriptArea(23), ScriptArea(25), ItemArea(128)});
    PlayerAway();
    g_SystemWork->game.currentRoom = kRoom;
    for (uint32_t n : {0u, 1u, 2u}) FlagArrayClear(n);
  }
  void TearDown() override {
    for (uint32_t n : {0u, 1u, 2u}) FlagArrayClear(n);
    // The null block replaces the one backed by emi_ before the fixture and its bytes are
    // destroyed.
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R11dFile(absent), R11dInit);
  }
  // The bytes are stored in emi_ first, so the address given to EmiBlockTake stays good after this
  // call returns.
  void Points(uint8_t last) {
    emi_ = room_test::R11dPoints(last);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(emi_.data(), static_cast<uint32_t>(emi_.size()));
  }
  // A switched-off point has kind 0, the same as the zeroed p, so the check on the lookup itself
  // is what tells a missing point from one that is off.
  static uint8_t PointKind(uint32_t n) {
    EmiPoint p{};
    EXPECT_TRUE(EmiPointGet(n, &p));
    return p.kind;
  }
  static uint32_t Flags() { return RoomGetState(kRoom)->flags; }
  // The pointer is read straight away, so n has to be one of the objects placed in SetUp.
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  scenario_test::Bytes emi_;
};

TEST_F(R11d, TheFirstVisitSweepsAndALaterOneRestartsTheWaveAndStorm) {
  Points(5);
  Start(0);
  EXPECT_TRUE(Traced("Start IntroTask"));
  EXPECT_FALSE(Traced("Start WaveEvent"));
  EXPECT_TRUE(Traced("Start KeyWatch"));
  for (int n : {220, 223, 224, 225, 227, 228}) EXPECT_TRUE(Traced("ActorBindEnemy " + std::to_string(n))) << n;
  EXPECT_NE(StatFlagTest(53), 0u);
  EXPECT_FALSE(Shown(26)) << "the landed unit's set object waits for the carrier";
  EXPECT_TRUE(Shown(32));
  EXPECT_EQ(PointKind(52), 5) << "the key door is shut";
  EXPECT_FALSE(Faulted());
  // The intro needs frames to run; room flag 2 then records it, and later tests pass that flag to
  // Start to leave the intro out.
  RoomFrames(R11dFrame, 3);
  EXPECT_NE(Flags() & Flag(2), 0u);
  EXPECT_TRUE(Traced("BgmPlay"));

  // Later: wave, note read, intro seen, carrier played, key door open.
  ReleaseCharacters();
  RoomDoorUnlockOn(11);
  RoomDoorUnlockOn(15);
  // Flag 4 is what keeps the carrier's model from being built again: with flag 3 but not 4, as in
  // the missing-blocks test, the pickup watch starts once more.
  Start(Flag(0) | Flag(2) | Flag(3) | Flag(4));
  EXPECT_TRUE(Traced("Start WaveEvent"));
  EXPECT_TRUE(Traced("Start LightningTask"));
  EXPECT_TRUE(Traced("Start MusicTask"));
  EXPECT_FALSE(Traced("Start IntroTask"));
  EXPECT_FALSE(Traced("Start KeyWatch"));
  EXPECT_FALSE(Traced("ObjCreateModel")) << "the item was taken: no carrier rebuilt";
  EXPECT_TRUE(Traced("ActorBindEnemy 236"));
  EXPECT_FALSE(Shown(32));
  EXPECT_TRUE(Shown(26));
  EXPECT_FALSE(Shown(50));
  EXPECT_EQ(PointKind(52), 0) << "the escape point beside the open door is off";
  // Door unlocks are not undone by this fixture's own TearDown, so the test puts them back itself.
  RoomDoorUnlockOff(11);
  RoomDoorUnlockOff(15);
}

TEST_F(R11d, TheEscapePointIsWrittenOnlyWhenTheBlockHoldsIt) {
  RoomDoorUnlockOn(11);
  struct Case {
    bool block;
    uint8_t kind, after;
    bool fault;
  };
  // With the door open in each case, no block gives the fault line, kind 12 is left as 12 because
  // it is no escape point, and kind 5 becomes 0.
  const Case cases[] = {{false, 0, 0, true}, {true, 12, 12, false}, {true, 5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    if (c.block) {
      Points(c.kind);
    } else {
      g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
    }
    Start(Flag(2));
    EXPECT_EQ(Traced("RoomFault no enemy point 52"), c.fault);
    if (c.block) { EXPECT_EQ(PointKind(52), c.after); }
    // The write must change the kind and nothing else: points 0 to 52 still make 53, and no block
    // still counts 0.
    EXPECT_EQ(EmiPointCount(), c.block ? 53u : 0u);
  }
  RoomDoorUnlockOff(11);
}

TEST_F(R11d, TheWaveWakesEachEntryWithFewerThanFiveAliveAnd60FramesApart) {
  std::vector<EnemyBase*> crowd;
  for (int k = 0; k < 5; ++k) {
    EnemyBase* c = Character(0x12, At(40 + k));
    ASSERT_NE(c, nullptr);
    c->stateBits |= 1u << 5;
    c->hp = 50;
    crowd.push_back(c);
  }
  EmCommon* first = FighterOf(210, At(50));
  ASSERT_NE(first, nullptr);
  // The count goes five, six with the fighter of entry 210, and back to five here, which is
  // exactly the number that holds the wave.
  g_EnemyPool.ReleaseNow(crowd.back());  // the first fighter makes five again
  crowd.pop_back();
  Start(Flag(0) | Flag(2));
  RoomFrames(R11dFrame, 10);
  EXPECT_FALSE(Traced("Alert 210")) << "five of the family stand";
  // Four are left, so the wave may wake its first entry.
  g_EnemyPool.ReleaseNow(crowd.back());
  crowd.pop_back();
  std::vector<int> at;
  for (int frame = 0; frame < 400 && at.size() < 4; ++frame) {
    RoomFrames(R11dFrame, 1);
    // Notes the frame at which the number of alerts grew, at most one note a frame; two alerts in
    // one frame would show up as a gap of 1 instead of 60.
    if (Lines("Alert ").size() > at.size()) at.push_back(frame);
    if (at.size() == 1 && frame == at[0]) { EXPECT_NE(first->aiFlags & EM_AI_HUNTING, 0u) << "entry 210 is woken"; }
  }
  ASSERT_EQ(Lines("Alert ").size(), 4u);
  // The order alternates between two runs of entries, 210 and 211 against 215 and 216. Entry 210
  // is the one given a fighter here, so the others are followed by their alert lines.
  EXPECT_EQ(Lines("Alert "), (std::vector<std::string>{"Alert 210", "Alert 215", "Alert 211", "Alert 216"}));
  EXPECT_EQ(at[1] - at[0], 60);
  EXPECT_EQ(at[2] - at[1], 60);
}

TEST_F(R11d, TheGateLineByteRuns8ThenTwelveEightTimesThen8) {
  Start(Flag(2));
  AreaRecord* a = AreaFind(3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->partnerHook, nullptr);
  std::vector<int> bytes;
  // Eleven uses cover a full round and the start of the next: use 0 gives 8, uses 1 to 8 give 12,
  // use 9 gives 8 again and use 10 gives 12.
  for (int use = 0; use < 11; ++use) {
    RoomStart(a->partnerHook, 0);
    // The hook runs as a task of the room, so it gets frames to finish its swing before the byte
    // is read and the next use starts.
    RoomFrames(R11dFrame, 40);
    bytes.push_back(a->bytes[AREA_PARTNER_CAMERA]);
  }
  EXPECT_EQ(bytes, (std::vector<int>{8, 12, 12, 12, 12, 12, 12, 12, 12, 8, 12}));
  EXPECT_FLOAT_EQ(SetObjGet(35)->parts->rotation.x, -1.692f) << "argument 0 swings the gate open";
  RoomStart(a->partnerHook, 1);
  RoomFrames(R11dFrame, 40);
  EXPECT_FLOAT_EQ(SetObjGet(35)->parts->rotation.x, 0.0f);
  EXPECT_EQ(a->bytes[AREA_PARTNER_CAMERA], 12) << "argument 1 leaves the byte";
}

TEST_F(R11d, ASkippedCarrierLeavesItInPlaceAndKeepsTheUnitCarryingThePartner) {
  EmCommon* carrier = FighterOf(230, At(60));
  EmCommon* landed = FighterOf(236, At(61));
  EmCommon* keeper = FighterOf(221, At(62));
  EmCommon* other = FighterOf(226, At(63));
  ASSERT_TRUE(carrier && landed && keeper && other);
  carrier->position.y = 2000.0f;
  // This flag is the one difference that matters between keeper and other: the sequence clears
  // away the unit of entry 226 but must spare the one holding the partner.
  keeper->aiFlags |= EM_AI_PARTNER_HELD;
  Start(Flag(2));
  PlayerTo(At(6));
  // The skip has to come after the carrier is built. That is the harder case, since finishing the
  // sequence must not build it a second time.
  ASSERT_TRUE(FramesUntil(R11dFrame, "Start PickupWatch", 40));
  EXPECT_NE(Flags() & Flag(3), 0u);
  EXPECT_NE(FlagArrayTest(2), 0u) << "the storm holds while the carrier comes down";
  EvtSkip();
  RoomFrames(R11dFrame, 3);
  EXPECT_TRUE(Traced("ActorBindEnemy 236"));
  EXPECT_EQ(FlagArrayTest(2), 0u);
  EXPECT_NE(FlagArrayTest(0), 0u);
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_EQ(Calls("Start PickupWatch"), 1) << "the carrier is not built twice";
  EXPECT_TRUE(UnitIsLive(carrier));
  EXPECT_TRUE(UnitIsLive(landed));
  EXPECT_TRUE(UnitIsLive(keeper)) << "it carries the partner";
  EXPECT_FALSE(UnitIsLive(other));
  EXPECT_TRUE(Shown(26));
  EXPECT_FALSE(Shown(50));
  EXPECT_NE(landed->specialMotion[0], nullptr) << "block 31 given to the landed unit";
  EXPECT_EQ(StatFlagTest(70), 0u);
  // The fixture loads no core data: the carried pickup's model alone is missing.
  EXPECT_EQ(Lines("RoomFault"), (std::vector<std::string>{"RoomFault no carried model"}));
}

TEST_F(R11d, MissingBlocksSkipTheirStepsWithALine) {
  FighterOf(230, At(60));
  FighterOf(236, At(61));
  // Block 34 is present and 33 is not, yet the fault names both: the held model and its textures
  // are used as a pair or not at all.
  Start(Flag(2) | Flag(3), {27, 31, 33});
  EXPECT_TRUE(Traced("RoomFault effect block 27"));
  EXPECT_TRUE(Traced("RoomFault held model blocks 33 and 34"));
  EXPECT_TRUE(Traced("RoomFault landed unit block 31"));
  EXPECT_TRUE(Traced("Start PickupWatch")) << "the item's watch starts all the same";
}

}  // namespace

}  // namespace room_st1_r11d_test
