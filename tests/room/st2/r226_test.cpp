// Room 0x226: the lift arrival by the previous room and the system flags; the fight intro's entries with
// and without the game variant, skipped or not; the gate waves held back by the active count; the
// reinforcements; the deaths and the time-out raised by the per-frame function; the rides' pump law by
// rank, ducks and struggle; the final state; the cart's blocks missing.
#include <gtest/gtest.h>

#include "prog/object/rides/obj_room_vehicle.h"
#include "prog/room/st2/r226_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/camera/cam_controller.h"
#include "room/st2/r22x_o_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r226_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x226;
constexpr float kHalfPi = 1.5707964f;
// The fight list as a re-entry binds it (183 only with the game variant).
constexpr int kFight[] = {180, 182, 184, 185, 186, 187, 188, 189, 191, 192};

class R226 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<uint8_t> objects{0, 27, 28, 53, 59, 60, 61, 62, 67, 68, 71, 76, 79, 80, 81, 82};
    objects.insert(objects.end(), extraObjects_.begin(), extraObjects_.end());
    SetObjectsAt(objects);
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {0, 5, 18, 19, 23, 34}) areas.push_back(ScriptArea(id));
    areas.push_back(ScriptArea(24, false));
    for (uint8_t id : {15, 17, 20, 21, 22, 35}) areas.push_back(PresenceArea(id));
    Build(areas, {});
    DoorAt(10);
    PlayerAway();
    for (int n = 170; n <= 197; ++n) SetEntry(n);
    savedScale_ = g_SystemWork->motionScale;
    g_SystemWork->motionScale = 1.0f;  // motions advance a frame a frame, as in the game
  }
  void TearDown() override {
    for (uint32_t n : {2u, 3u, 4u, 5u, 7u, 10u, 11u, 30u, 31u, 32u, 33u, 34u, 35u, 36u, 71u, 72u}) FlagArrayClear(n);
    g_SystemWork->sysFlags = 0;
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.rank = 0;
    g_PadWork.TRG = g_PadWork.ON = 0;
    g_SystemWork->motionScale = savedScale_;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x227, const scenario_test::Bytes& file = room_test::R226File()) {
    g_SystemWork->game.previousRoom = from;
    St2Test::Start(kRoom, flags, file, R226Init);
  }
  static float RotZ(int n) { return SetObjGet(n)->rotation.z; }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  // The player's routine run for a frame (the player's own main state calls it so), then a room frame.
  void RideFrame(void (*routine)(EnemyBase*), uint64_t pressed = 0) {
    g_PadWork.TRG = pressed;
    routine(player_);
    g_PadWork.TRG = 0;
    RoomFrames(R226Frame, 1);
  }
  std::vector<uint8_t> extraObjects_;
  float savedScale_ = 0.0f;
};

// The arrival plays only from room 0x225, neither after a resume nor after the ride's checkpoint in a
// checkpoint restart.
TEST_F(R226, TheLiftArrivesOnlyFromRoom225) {
  struct Case {
    uint16_t from;
    uint32_t sysFlags, flags;
    bool arrives;
  };
  for (const Case& c : {Case{0x225, 0, 0, true}, Case{0x227, 0, 0, false}, Case{0x225, SYS_FLAG_RESUME, 0, false},
                        Case{0x225, SYS_FLAG_CHECKPOINT, Flag(17), false}, Case{0x225, SYS_FLAG_CHECKPOINT, 0, true},
                        Case{0x225, 0, Flag(17), true}}) {
    g_SystemWork->sysFlags = c.sysFlags;
    g_SceRideWord = 0;
    Start(c.flags, c.from);
    EXPECT_EQ((g_SceRideWord & SCE_RIDE_RUNNING) != 0, c.arrives) << std::hex << c.from << " " << c.sysFlags << " " << c.flags;
    EvtTaskKillAll();
    g_SceRideWord = 0;
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
  }
}

// The first entry: both gates open, both platforms up, the cart made; area 23 starts the intro.
TEST_F(R226, AFirstEntryShowsTheGatesOpenAndTheCartWaiting) {
  Start(0);
  EXPECT_FLOAT_EQ(RotZ(59), kHalfPi);
  EXPECT_FLOAT_EQ(RotZ(60), -kHalfPi);
  EXPECT_FLOAT_EQ(Y(61), 1000.0f);
  EXPECT_FLOAT_EQ(Y(62), 1000.0f);
  EXPECT_NE(R226Cart(), nullptr);
  EXPECT_TRUE(GameProgressFlagTest(72));
  EXPECT_FALSE(Faulted());
}

// The intro (played or skipped) ends closed: gates at 0, platforms down, the fight list bound without
// 183, or without 182 with the game variant, whose rebind a frame later adds 182.
struct IntroCase {
  bool variant, skip;
};
class R226Intro : public R226, public testing::WithParamInterface<IntroCase> {};
TEST_P(R226Intro, TheIntroEndsWithTheGatesClosedAndTheListBound) {
  const IntroCase& c = GetParam();
  g_SystemWork->game.normalDifficulty = c.variant ? 1 : 0;
  Start(0);
  PlayerTo(At(23));
  ASSERT_TRUE(FramesUntil(R226Frame, "CamSetById 9", 5));
  if (c.skip) {
    RoomFrames(R226Frame, 3);
    EvtSkip();
  }
  ASSERT_TRUE(FramesUntil(R226Frame, "Cart 1", 600));
  const int before182 = Count("Bind 182"), before183 = Count("Bind 183");
  RoomFrames(R226Frame, 3);
  EXPECT_FLOAT_EQ(RotZ(59), 0.0f);
  EXPECT_FLOAT_EQ(RotZ(60), 0.0f);
  EXPECT_FLOAT_EQ(Y(61), -1000.0f);
  EXPECT_FLOAT_EQ(Y(62), -1000.0f);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(9), 0u);
  if (c.variant) {
    EXPECT_EQ(before182, 0);
    EXPECT_GT(before183, 0);
    EXPECT_GT(Count("Bind 182"), 0) << "the rebind adds 182";
  } else {
    EXPECT_EQ(Count("Bind 183"), 0);
    EXPECT_GT(before182, 0);
  }
}
INSTANTIATE_TEST_SUITE_P(VariantAndSkip, R226Intro,
                         testing::Values(IntroCase{false, false}, IntroCase{true, false}, IntroCase{false, true},
                                         IntroCase{true, true}));

// The gate waves by the number of active handles: gate 59's above 7 held back; gate 60's first above 8,
// its second above 5; a wave held back is not sent later.
struct WaveCase {
  int gate, active;
  bool waveA, waveB, waveC;
};
class R226Waves : public R226, public testing::WithParamInterface<WaveCase> {};
TEST_P(R226Waves, AGateWaveIsHeldBackWhileTooManyAreActive) {
  const WaveCase& c = GetParam();
  for (int i = 0; i < c.active; ++i) Placed(kFight[i], Vec4{-40000.0f + 2000.0f * i, 0.0f, -40000.0f, 1.0f});
  Start(Flag(9));
  RoomFrames(R226Frame, 2);
  ASSERT_EQ(R226CountActive(), c.active);
  PlayerTo(At(c.gate == 59 ? 18 : 19));
  for (bool skipped = false; !Traced("RoomFlagSet " + std::to_string(c.gate - 52)) || SceEventLockDepth() > 0;) {
    RoomFrames(R226Frame, 1);
    if (!skipped && Traced("CamSetById 8")) EvtSkip(), skipped = true;
    ASSERT_LT(Trace().size(), 20000u);
  }
  EXPECT_FLOAT_EQ(RotZ(c.gate), c.gate == 59 ? kHalfPi : -kHalfPi);
  EXPECT_FLOAT_EQ(Y(c.gate + 2), 1000.0f);
  EXPECT_EQ(Traced("Bind 174"), c.waveA);
  EXPECT_EQ(Traced("Bind 195"), c.waveB);
  EXPECT_EQ(Traced("Bind 170"), c.waveC);
  EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(11)) != 0, c.waveA);
  if (c.gate == 60) { EXPECT_FLOAT_EQ(SetObjGet(76)->position.x, -1935.0f); }
}
INSTANTIATE_TEST_SUITE_P(ByCount, R226Waves,
                         testing::Values(WaveCase{59, 7, false, true, false}, WaveCase{59, 8, false, false, false},
                                         WaveCase{60, 5, true, false, true}, WaveCase{60, 6, true, false, false},
                                         WaveCase{60, 9, false, false, false}));

// A re-entry after the fight began binds the list again and starts the music; after the rides it
// binds nothing.
TEST_F(R226, AReEntryInTheFightBindsTheListAgain) {
  for (const auto& [flags, rebinds] : {std::pair{Flag(9), true}, std::pair{Flag(9) | Flag(13), false}}) {
    FlagArrayClear(35);
    Start(flags);
    RoomFrames(R226Frame, 2);
    EXPECT_EQ(Traced("Bind 180"), rebinds) << flags;
    EXPECT_EQ(FlagArrayTest(35) != 0, rebinds) << flags;
    EXPECT_EQ(Traced("BgmRoomPlay"), rebinds) << flags;
    Trace().clear();
  }
}

// The fly-over plays once, not while a lift ride runs, and its end unlocks.
TEST_F(R226, TheFlyoverPlaysOnceAndNotDuringARide) {
  Start(0, 0x227);
  g_SceRideWord |= SCE_RIDE_RUNNING;
  PlayerTo(At(24));
  RoomFrames(R226Frame, 3);
  EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(10), 0u) << "not during a ride";
  g_SceRideWord = 0;
  Start(0, 0x227);
  PlayerAway();
  RoomFrames(R226Frame, 2);
  PlayerTo(At(24));
  ASSERT_TRUE(FramesUntil(R226Frame, "CamSetById 12", 5));
  RoomFrames(R226Frame, 5);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(10), 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
  Trace().clear();
  Start(RoomGetState(kRoom)->flags, 0x227);
  PlayerTo(At(24));
  RoomFrames(R226Frame, 3);
  EXPECT_FALSE(Traced("CamSetById 12")) << "once";
}

// Reinforcements 179 and 181 one after the other, once the fight began and a zone flag is up.
TEST_F(R226, ReinforcementsComeOneAfterTheOtherOnAZoneFlag) {
  Start(Flag(9));
  RoomFrames(R226Frame, 3);
  EXPECT_FALSE(Traced("Bind 179"));
  // The zone flag is the flag area's while the player stands in it: raised again before each frame.
  const auto zoneFrame = [] {
    FlagArraySet(71);
    RoomFrames(R226Frame, 1);
  };
  zoneFrame();
  EXPECT_TRUE(Traced("Bind 179"));
  EXPECT_FALSE(Traced("Bind 181"));
  for (int i = 0; i < 3; ++i) zoneFrame();
  EXPECT_EQ(Count("Bind 181"), 1);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(20), 0u);
  EXPECT_EQ(Count("Bind 179"), 1);
}

// A hit or a fall starts the death once: the game over and the player's fall routine.
TEST_F(R226, AHitOrAFallStartsTheDeathOnce) {
  for (uint32_t flag : {32u, 33u}) {
    Start(0);
    Trace().clear();
    FlagArrayClear(34);
    FlagArraySet(flag);
    RoomFrames(R226Frame, 5);
    EXPECT_EQ(Count("PlSetExtRoutine fall"), 1) << flag;
    EXPECT_EQ(Count("SceGamePortGet().GameOverStart"), 1) << flag;
    EXPECT_TRUE(FlagArrayTest(34)) << flag;
    FlagArrayClear(flag);
  }
}

// The hit's fall is filmed by the death camera every frame; the pit's fall by its camera record alone.
TEST_F(R226, OnlyTheHitsFallTakesTheDeathCamera) {
  Start(0);
  const int16_t hp = g_SystemWork->game.playerHp;
  const uint16_t body = player_->body.flags;
  const Vec4 at = player_->position;
  using Routine = void (*)(EnemyBase*);
  for (const auto& [routine, filmed] : {std::pair<Routine, bool>{R226FallHit, true}, {R226FallPit, false}}) {
    player_->routine[1] = 0;
    g_SystemWork->game.playerHp = 100;
    for (int f = 0; f < 3; ++f) {
      g_CamController.overrideBlock = nullptr;
      routine(player_);
      EXPECT_EQ(g_CamController.overrideBlock != nullptr, filmed) << filmed << " frame " << f;
    }
    EXPECT_EQ(g_SystemWork->game.playerHp, 0) << filmed;
  }
  g_SystemWork->game.playerHp = hp;  // the later suites' player stands and lives
  player_->body.flags = body;
  ModelSetPos(player_, &at);
  player_->routine[1] = 0;
  CamReturnToAreaKill();  // the pit's camera record ends with the test
  g_CamController.overrideBlock = nullptr;
}

// The time-out after 600 frames of game flag 36, never once door 10 was seen open.
TEST_F(R226, TheTimeOutComesAfter600Frames) {
  for (const auto& [flags, due] : {std::pair{0u, true}, std::pair{Flag(14), false}}) {
    Start(flags);
    Trace().clear();
    FlagArraySet(36);
    RoomFrames(R226Frame, 599);
    EXPECT_FALSE(Traced("TimeOut"));
    RoomFrames(R226Frame, 2);
    EXPECT_EQ(Traced("TimeOut"), due);
    EvtTaskKillAll();
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
    FlagArrayClear(36);
  }
}

// The pump's gap between presses runs up to its limit by rank (9 at ranks 0 to 3, 6, 5, then 4 at 10),
// past which the power drains by 3 a frame; a press adds the gap.
TEST_F(R226, ThePumpGapRunsToItsLimitByRank) {
  for (const auto& [rank, limit] : {std::pair{0, 9}, std::pair{3, 9}, std::pair{4, 6}, std::pair{9, 5}, std::pair{10, 4}}) {
    g_SystemWork->game.rank = static_cast<uint8_t>(rank);
    Start(0);
    player_->routine[1] = 0;
    RideFrame(R226Ride1);
    Trace().clear();
    for (int i = 0; i < limit; ++i) RideFrame(R226Ride1);
    RideFrame(R226Ride1, ROOM_PAD_ACTION);  // gap at the limit, then the press adds it
    EXPECT_TRUE(Traced("Pump gap 0 power " + std::to_string(limit) + " level " + std::to_string(0))) << rank;
    Trace().clear();
    for (int i = 0; i <= limit; ++i) RideFrame(R226Ride1);
    EXPECT_TRUE(Traced("Pump gap " + std::to_string(limit) + " power " + std::to_string(limit) + " level 0")) << rank;
    RideFrame(R226Ride1);
    EXPECT_TRUE(Traced("Pump gap " + std::to_string(limit) + " power " + std::to_string(limit - 3) + " level 0"))
        << rank << ": the first drained frame";
  }
}

// The power caps at 49 and the level at 4: presses at the limit's gap, level 4 from 40 on.
TEST_F(R226, ThePowerCapsAt49AndTheLevelAt4) {
  Start(0);
  player_->routine[1] = 0;
  for (int i = 0; i < 80; ++i) RideFrame(R226Ride1, i % 9 == 8 ? ROOM_PAD_ACTION : 0);
  EXPECT_EQ(g_r226->pumpPower, 49);
  EXPECT_EQ(g_r226->pumpLevel, 4);
}

// Obstacle 8 asks for the left shoulder: a press before its window opens does nothing; one in the
// window ducks; without one it hits at its 54th frame, or at its 48th when the player is still within
// its reach then (x above the object's less 3000 and 160 a frame).
struct DuckCase {
  int pressAt;  // ride frame of the press (-1 none)
  bool hit;
  float playerX = -8540.0f;  // from the ride's second frame on
  int hitAt = 54;
};
class R226Duck : public R226, public testing::WithParamInterface<DuckCase> {
 protected:
  void SetUp() override {
    extraObjects_ = {8};
    R226::SetUp();
  }
};
TEST_P(R226Duck, ADuckOnlyCountsInTheWindow) {
  const DuckCase& c = GetParam();
  Start(0);
  player_->routine[1] = 0;
  for (int f = 0; f < 70; ++f) {
    RideFrame(R226Ride1, f == c.pressAt ? uint64_t{PADW_TAB_PREVIOUS} : 0);
    if (f == 0) player_->position.x = c.playerX;
  }
  EXPECT_TRUE(Traced("Obstacle 8 armed"));
  EXPECT_EQ(Traced("Obstacle 8 hit at " + std::to_string(c.hitAt)), c.hit);
  EXPECT_EQ(Traced("Duck"), !c.hit);
  EXPECT_EQ(FlagArrayTest(32) != 0, c.hit);
}
INSTANTIATE_TEST_SUITE_P(Presses, R226Duck,
                         testing::Values(DuckCase{-1, true}, DuckCase{0, true}, DuckCase{5, false}, DuckCase{50, false},
                                         DuckCase{-1, true, -1000.0f, 48}));

// The second ride's struggle: 11 presses in its 90 frames win (room flag 13), 10 lose (no hit points);
// presses in the jump count for nothing.
struct StruggleCase {
  int jumpPresses, strugglePresses;
  bool win;
};
class R226Struggle : public R226, public testing::WithParamInterface<StruggleCase> {};
TEST_P(R226Struggle, ElevenPressesWinTheStruggle) {
  const StruggleCase& c = GetParam();
  Start(0);
  g_SystemWork->game.playerHp = 100;
  player_->routine[1] = 3;  // the duck that leads into the jump
  int jump = 0;
  for (int f = 0; f < 80 && player_->routine[1] != 5; ++f)
    RideFrame(R226Ride2, (f >= 45 && jump < c.jumpPresses && f % 2 == 0) ? (++jump, ROOM_PAD_ACTION) : 0);
  ASSERT_EQ(player_->routine[1], 5);
  EXPECT_EQ(g_r226->mashCount, 0);
  for (int f = 0; f < 91; ++f) RideFrame(R226Ride2, f < 2 * c.strugglePresses && f % 2 == 0 ? ROOM_PAD_ACTION : 0);
  EXPECT_TRUE(Traced("Struggle " + std::to_string(c.strugglePresses) + " presses"));
  for (int f = 0; f < 40; ++f) RideFrame(R226Ride2);
  EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(13)) != 0, c.win);
  EXPECT_EQ(g_SystemWork->game.playerHp == 0, !c.win);
}
INSTANTIATE_TEST_SUITE_P(Presses, R226Struggle,
                         testing::Values(StruggleCase{0, 11, true}, StruggleCase{0, 10, false}, StruggleCase{5, 10, false}));

// After the rides the room shows its end: no cart, door 10 hidden, the ride areas unarmed.
TEST_F(R226, AfterTheRidesTheRoomShowsItsEnd) {
  Start(Flag(7) | Flag(8) | Flag(9) | Flag(13));
  EXPECT_EQ(R226Cart(), nullptr);
  EXPECT_FALSE(Traced("ObjCreateRoomVehicle"));
  EXPECT_FLOAT_EQ(RotZ(59), kHalfPi);
  EXPECT_FLOAT_EQ(SetObjGet(76)->position.x, -1935.0f);
  EnemyBase* door = nullptr;
  ASSERT_TRUE(EtcGetDoor(10, &door));
  EXPECT_EQ(door->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FALSE(Traced("Bind 180")) << "no rebind after the rides";
}

// Without the cart's blocks: one line naming the file and block, no cart; the ride start gives the lock
// back and the flags stay.
TEST_F(R226, WithoutTheCartsBlocksTheRideIsSkipped) {
  testing::internal::CaptureStderr();
  Start(Flag(7) | Flag(8) | Flag(9), 0x227, room_test::R226File({27}));
  EXPECT_EQ(Count("RoomFault st2/r226.dat: no block 27"), 1);
  EXPECT_EQ(R226Cart(), nullptr);
  PlayerTo(At(5));
  ASSERT_TRUE(FramesUntil(R226Frame, "RoomFault st2/r226.dat: no cart for the ride", 30));
  RoomFrames(R226Frame, 2);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(2), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("st2/r226.dat: no block 27"), std::string::npos);
}

}  // namespace

}  // namespace room_st2_r226_test
