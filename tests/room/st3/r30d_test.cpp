// Room 0x30d: the crank game's press window around the fourth beat and its miss 30 frames after it, in
// both orders of the countdown's and the crank's task levels; the player and the partner on opposite
// cranks only; lever 8 turned back on 450 frames after it went off where the zones allow; gate 13's lift
// and the partner gate's three questions before its raise; the set-up by the room's flags; entries 94 and
// 92 turned around when coming from room 0x30f.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st3/r30d_files.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r30d_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x30d;
constexpr uint32_t kLifted = Flag(3), kRaised = Flag(4);

struct Ports : scene_test::Recorder {
  uint32_t status = PL_STATUS_EVENT;
  uint32_t partner = PARTNER_STATE_OWN | PARTNER_STATE_GO_TO_REACHED;
  uint32_t PlGetStatus() override { return status; }
  uint32_t PartnerGetStateBits() override { return partner; }
};

class R30d : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
    InRoom(kRoom);
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    for (uint32_t n : {21u, 99u, 100u}) RoomDoorUnlockOff(n);
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
    GameProgressFlagClear(53);
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  // The room's areas, with game flag areas (64 and on) at the place of an area of its own.
  void Areas(const std::vector<std::pair<uint32_t, int>>& flagsAt = {}) {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {1, 4, 5, 16, 17, 20, 24, 27}) aev.push_back(ScriptArea(id, false));
    for (const auto& [flag, area] : flagsAt) {
      scene_test::AreaDef a = FlagArea(flag);
      a.x = At(area).x;
      aev.push_back(a);
    }
    Build(aev);
    PlayerAway();
    SetObjectsAt({26, 27, 28, 62});
  }
  void Start(uint32_t flags = 0, uint16_t from = 0x30e) {
    g_PartnerUnit = nullptr;
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    partner_ = Partner(Vec4{0.0f, 0.0f, -60000.0f, 1.0f});
    StartFrom(kRoom, from, flags, room_test::R30dFile(), R30dInit);
  }
  static void Touch(int area) {
    Place(g_PlayerUnit, At(area));
    RoomFrames(R30dFrame, 1);
    Place(g_PlayerUnit, Vec4{-50000.0f, 0.0f, -50000.0f, 1.0f});
  }
  static void Press() {
    g_PadWork.TRG = ROOM_PAD_ACTION;
    RoomFrames(R30dFrame, 1);
    g_PadWork.TRG = 0;
  }
  // Frames until the n-th beat's sound (7 for the first three, 8 for the fourth); whether it came.
  static bool UntilBeat(int n) {
    for (int i = 0; i < 400; ++i) {
      if (Calls("SndSeRequest 6 7") + Calls("SndSeRequest 6 8") >= n) return true;
      RoomFrames(R30dFrame, 1);
    }
    return false;
  }
  // The crank game started on the cranks (the player at crank 2) until its countdown has been started.
  void Cranks() {
    Areas({{71, 16}, {74, 16}});
    Start();
    const int started = Calls("RoomTaskStart");
    Touch(16);
    for (int i = 0; i < 10 && Calls("RoomTaskStart") == started; ++i) RoomFrames(R30dFrame, 1);
    ASSERT_EQ(Calls("RoomTaskStart"), started + 1) << "the countdown";
  }
  // The newest task of the room's list (the countdown) moved to the end of list 0, where the area pass
  // starts the crank game (the test areas' list byte): it then runs after the crank each frame.
  static void CountdownAfterCrank() {
    int8_t& head = g_EvtTasks.buckets[ROOM_TASK_LIST];
    const int8_t moved = head;
    ASSERT_GE(moved, 0);
    ASSERT_GE(g_EvtTasks.buckets[0], 0) << "the crank's task";
    head = g_EvtTasks.slots[moved].next;
    int8_t* link = &g_EvtTasks.buckets[0];
    while (*link >= 0) link = &g_EvtTasks.slots[*link].next;
    *link = moved;
    g_EvtTasks.slots[moved].next = -1;
    g_EvtTasks.slots[moved].bucket = 0;
  }
  static bool Messaged(int n) {
    const std::vector<int>& m = scene_test::Recorded().messages;
    return std::find(m.begin(), m.end(), n) != m.end();
  }

  Ports ports_;
  EnemyBase* partner_ = nullptr;
};

// A press k frames after the third or the fourth beat: in time 10 frames or fewer before the fourth and
// up to 10 after it. In time, locks 21 and 100 open with message 3 and the solved effect; sound 9 stands
// in for a fourth beat not yet heard. Late or early, message 4 and the cranks' failed motion.
TEST_F(R30d, ThePressCountsOnlyAroundTheFourthBeat) {
  struct Case {
    int beat, after;
    const char* line;
  };
  for (const Case& c : {Case{3, 19, "Crank pressed 1 11: 2"}, Case{3, 20, "Crank pressed 1 10: 1"},
                        Case{4, 10, "Crank pressed 0 20: 1"}, Case{4, 11, "Crank pressed 0 19: 2"}}) {
    SCOPED_TRACE(c.line);
    for (uint32_t n : {21u, 100u}) RoomDoorUnlockOff(n);
    ASSERT_NO_FATAL_FAILURE(Cranks());
    ASSERT_TRUE(UntilBeat(c.beat));
    RoomFrames(R30dFrame, c.after - 1);
    Press();
    EXPECT_EQ(Lines("Crank pressed"), std::vector<std::string>{c.line});
    RoomFrames(R30dFrame, 3);
    const bool solved = std::string(c.line).back() == '1';
    EXPECT_EQ(RoomDoorUnlockIs(21), solved);
    EXPECT_EQ(RoomDoorUnlockIs(100), solved);
    EXPECT_EQ(Messaged(3), solved);
    EXPECT_EQ(Messaged(4), !solved);
    EXPECT_EQ(Traced("EffSpawn 1 6"), solved);
    EXPECT_EQ(Traced("SndSeRequest 6 9"), solved && c.beat == 3) << "the accent not yet heard";
    EXPECT_EQ(AreaIsEnabled(16), solved ? 0 : 1);
  }
}

// No press: the miss comes 30 frames after the fourth beat, whichever of the two tasks runs first; the
// countdown not yet begun is not taken for one that is over.
TEST_F(R30d, NoPressMissesThirtyFramesAfterTheFourthBeatInEitherOrder) {
  for (bool countdownLast : {false, true}) {
    SCOPED_TRACE(countdownLast ? "the countdown after the crank" : "the countdown first");
    ASSERT_NO_FATAL_FAILURE(Cranks());
    if (countdownLast) {
      ASSERT_NO_FATAL_FAILURE(CountdownAfterCrank());
    }
    ASSERT_TRUE(UntilBeat(4));
    EXPECT_FALSE(Traced("Crank missed")) << "not before the fourth beat";
    int frames = 0;
    while (!Traced("Crank missed") && frames < 60) {
      RoomFrames(R30dFrame, 1);
      ++frames;
    }
    EXPECT_EQ(frames, countdownLast ? 31 : 30);
    RoomFrames(R30dFrame, 2);
    EXPECT_TRUE(Messaged(4));
    EXPECT_FALSE(RoomDoorUnlockIs(21));
  }
}

// The player and the partner take opposite cranks (flags 71 with 74 or 72 with 73), both turned to
// 1.5707964: with flag 71 the player at crank 2, else at crank 1, the partner at the other; any other
// pair gives message 1 and no game.
TEST_F(R30d, TheCranksNeedThePlayerAndThePartnerOnOppositeSides) {
  struct Case {
    std::vector<uint32_t> flags;
    float playerZ, partnerZ;
  };
  const float crank1 = 26627.83f, crank2 = 22807.6f;
  for (const Case& c : {Case{{71, 74}, crank2 - 55.0f, crank1 + 12.8f}, Case{{72, 73}, crank1 - 55.0f, crank2 + 12.8f},
                        Case{{71, 72, 73}, crank2 - 55.0f, crank1 + 12.8f}, Case{{71, 73}, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.flags.size() * 100 + c.flags.back());
    std::vector<std::pair<uint32_t, int>> flagsAt;
    for (uint32_t f : c.flags) flagsAt.emplace_back(f, 16);
    Areas(flagsAt);
    Start();
    PlayerTo(At(16));  // the game puts the player at his crank, out of the area
    RoomFrames(R30dFrame, 1);
    const bool plays = c.playerZ != 0.0f;
    EXPECT_EQ(Messaged(1), !plays);
    EXPECT_EQ(Traced("CamSetById 7"), plays);
    if (!plays) continue;
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 10587.31f - 828.79f);
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.z, c.playerZ);
    EXPECT_FLOAT_EQ(partner_->position.x, 10587.31f - 619.92f);
    EXPECT_FLOAT_EQ(partner_->position.z, c.partnerZ);
    EXPECT_FLOAT_EQ(g_PlayerUnit->rotation.y, 1.5707964f);
  }
}

// Leaving the game (the player out of the script state) ends it with the beats reset and the partner
// given command 1; the puzzle stays unsolved.
TEST_F(R30d, LeavingTheCranksEndsTheGame) {
  ASSERT_NO_FATAL_FAILURE(Cranks());
  ASSERT_TRUE(UntilBeat(2));
  ports_.status = 0;
  RoomFrames(R30dFrame, 2);
  EXPECT_TRUE(Traced("PartnerCommand 1"));
  const int beats = Calls("SndSeRequest 6 7");
  RoomFrames(R30dFrame, 40);
  EXPECT_EQ(Calls("SndSeRequest 6 7"), beats) << "the countdown is stopped";
  EXPECT_FALSE(RoomDoorUnlockIs(21));
}

// Lever 8, off with its timer out, is turned back on where (64 clear, 67 set) or (65 clear, 68 set);
// once on and off again, 450 frames later.
TEST_F(R30d, Lever8IsTurnedBackOnWhereTheZonesAllow) {
  struct Case {
    std::vector<uint32_t> zones;
    bool reset;
  };
  for (const Case& c : {Case{{67}, true}, Case{{68}, true}, Case{{64, 67}, false}, Case{{65, 68}, false},
                        Case{{64, 65}, false}}) {
    SCOPED_TRACE(c.zones.back() * 100 + c.zones.front());
    std::vector<std::pair<uint32_t, int>> at;
    for (uint32_t z : c.zones) at.push_back({z, 30});
    Areas(at);
    EnemyBase *lever8 = LeverAt(8), *lever9 = LeverAt(9);
    GateAt(12);
    Start();
    EXPECT_FALSE(EmLeverIsOn(lever8));
    EXPECT_FALSE(EmLeverIsOn(lever9));
    PlayerTo(At(30));
    RoomFrames(R30dFrame, 3);
    EXPECT_EQ(Traced("EmLeverResetChain"), c.reset);
    EtcReset();
  }
  Areas({{67, 30}});
  EnemyBase* lever8 = LeverAt(8);
  LeverAt(9);
  GateAt(12);
  Start();
  EmLeverSetOn(lever8);
  RoomFrames(R30dFrame, 1);
  EmLeverSetOff(lever8);
  PlayerTo(At(30));
  RoomFrames(R30dFrame, 449);
  EXPECT_FALSE(Traced("EmLeverResetChain"));
  RoomFrames(R30dFrame, 1);
  EXPECT_TRUE(Traced("EmLeverResetChain"));
}

// Area 20 lifts gate 13 to 800 once (flag 3, messages 5 and 6); the partner gate then asks: message 9
// before the lift, 10 the first time after it (its prompt label 51), 11 while flag 75 is clear; with flag
// 75 the partner crawls under and raises the gate to 3300 (flag 4, lock 99, sounds 35 to 37).
TEST_F(R30d, Gate13IsLiftedThenRaisedByThePartnerAfterThreeQuestions) {
  Areas({{90, 24}});  // a flag area at area 24, made flag 75's for the last touch
  EnemyBase* gate = GateAt(13);
  Start();
  Touch(24);
  RoomFrames(R30dFrame, 2);
  Touch(20);
  RoomFrames(R30dFrame, 60);
  EXPECT_NE(RoomGetState(kRoom)->flags & kLifted, 0u);
  EXPECT_FLOAT_EQ(gate->position.y, 800.0f);
  EXPECT_TRUE(Traced("SndSeRequest 6 5"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  Touch(24);
  RoomFrames(R30dFrame, 2);
  EXPECT_EQ(AreaBytes(AreaFind(24))[AREA_LABEL], 51);
  Touch(24);
  RoomFrames(R30dFrame, 2);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{9, 5, 6, 10, 11}));
  EXPECT_FALSE(RoomDoorUnlockIs(99));

  FlagArraySet(1);  // the crawl's end (the stand-in partner runs no step of its own)
  AreaSetFlagNumber(90 - 24, 75);
  Touch(24);
  RoomFrames(R30dFrame, 120);
  EXPECT_EQ(Calls("PartnerGoTo"), 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & kRaised, 0u);
  EXPECT_TRUE(RoomDoorUnlockIs(99));
  EXPECT_FLOAT_EQ(gate->position.y, 3300.0f);
  for (const char* s : {"SndSeRequest 6 35", "SndSeRequest 6 36", "SndSeRequest 6 37"}) EXPECT_TRUE(Traced(s)) << s;
  EXPECT_TRUE(Traced("PartnerCommand 1"));
}

// The set-up by the flags: gate 13 at 0, 800 or 3300 with areas 20 and 24 armed only before their
// steps; with lock 21 open the four beats and the solved effect shown and no crank areas, else the
// locked effect.
TEST_F(R30d, TheSetUpRestoresTheRoomFromItsFlags) {
  struct Case {
    uint32_t flags;
    bool solved;
    float y;
  };
  for (const Case& c : {Case{0, false, 0.0f}, Case{kLifted, true, 800.0f}, Case{kLifted | kRaised, true, 3300.0f}}) {
    SCOPED_TRACE(c.flags);
    EtcReset();
    Areas();
    EnemyBase* gate = GateAt(13);
    if (c.solved) RoomDoorUnlockOn(21);
    else RoomDoorUnlockOff(21);
    Start(c.flags);
    EXPECT_TRUE(GameProgressFlagTest(53));
    EXPECT_FLOAT_EQ(gate->position.y, c.y);
    EXPECT_EQ(AreaFind(20)->callback != nullptr, c.y == 0.0f);
    EXPECT_EQ(AreaFind(24)->callback != nullptr, c.y != 3300.0f);
    EXPECT_EQ(AreaFind(16)->callback != nullptr, !c.solved);
    const std::vector<std::string> solvedEffects = {"EffSpawn 1 4", "EffSpawn 1 3", "EffSpawn 1 2", "EffSpawn 1 1",
                                                    "EffSpawn 1 6"};
    EXPECT_EQ(Lines("EffSpawn"), c.solved ? solvedEffects : std::vector<std::string>{"EffSpawn 1 5"});
  }
}

// The cranks' model block missing: one fault line naming the blocks, no crank made, the set-up goes on;
// the crank game still runs its countdown.
TEST_F(R30d, WithoutTheCrankBlocksOneFaultLineAndNoCranks) {
  Areas({{71, 16}, {74, 16}});
  g_PartnerUnit = nullptr;
  ClearScene();
  partner_ = Partner(Vec4{0.0f, 0.0f, -60000.0f, 1.0f});
  StartFrom(kRoom, 0x30e, 0, room_test::R30dFile({35}), R30dInit);
  EXPECT_EQ(Lines("RoomFault blocks"), std::vector<std::string>{"RoomFault blocks 35 and 36"});
  EXPECT_TRUE(Traced("EffSpawn 1 5"));
  Touch(16);
  EXPECT_TRUE(UntilBeat(1));
}

// From room 0x30f entries 94 and 92 are bound and turned by pi; from another room they are left alone.
TEST_F(R30d, From30fEntries94And92StandTurnedAround) {
  for (uint16_t from : {uint16_t{0x30f}, uint16_t{0x30e}}) {
    SCOPED_TRACE(from);
    Areas();
    ClearScene();
    EnemyBase* a = Placed(94, Vec4{1000.0f, 0.0f, 0.0f, 1.0f});
    EnemyBase* b = Placed(92, Vec4{2000.0f, 0.0f, 0.0f, 1.0f});
    a->rotation.y = 0.5f, b->rotation.y = -1.0f;
    scene_test::Recorded() = scene_test::Calls{};
    StartFrom(kRoom, from, 0, room_test::R30dFile(), R30dInit);
    EXPECT_FLOAT_EQ(a->rotation.y, from == 0x30f ? 0.5f + 3.1415927f : 0.5f);
    EXPECT_FLOAT_EQ(b->rotation.y, from == 0x30f ? -1.0f + 3.1415927f : -1.0f);
  }
}

}  // namespace

}  // namespace room_st3_r30d_test
