// Room 0x51d: the floor clamp of its zone; the opening pose at every entry (system flag 25 only holds
// back r329s00), its skip leaving what its end leaves; the handshake in its order (ready, go, done),
// then r51ds00 and the jump to 0x51e; a foe gone during the handshake counts as done (its bytes are
// not read again) and the lock is given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/seam/em_type_port.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "room/st5/duel_fixture.h"

namespace room_st5_r51d_test {

namespace {

using room_test::Flag;

// The foe's three handshake bytes as the test holds them, and the calls in order.
class HandshakePort final : public EmTypeLeast {
 public:
  bool Em3fIsDying(EnemyBase*) override {
    calls.push_back("ready?");
    return ready;
  }
  void Em3fSetDieGo(EnemyBase*) override { calls.push_back("go"); }
  bool Em3fIsDeathDone(EnemyBase*) override {
    calls.push_back("done?");
    return done;
  }
  std::vector<std::string> calls;
  bool ready = false, done = false;
};

class R51d : public room_test::DuelTest {
 protected:
  void SetUp() override {
    DuelTest::SetUp();
    EmTypePortBind(&foe_);
  }
  void TearDown() override {
    EmTypePortBind(nullptr);
    SysFlagClear(25);
    DuelTest::TearDown();
  }
  void Start(uint32_t flags = 0) {
    Fresh(0x51d);
    foe_ = HandshakePort{};
    Build({PresenceArea(6), PresenceArea(7)});
    Entries({0});
    PlayerTo(Vec4{5000.0f, 100.0f, 7000.0f, 1.0f}, 0.5f);
    St3Test::Start(0x51d, flags, room_test::R51dFile(), R51dInit);
  }
  static void Frames(int n) { RoomFrames(R51dFrame, n); }
  // The pose played out: its motion ended after a few frames.
  void EndPose() {
    Frames(5);
    player_->motion.status |= MOT_STATUS_AT_END;
    Frames(3);
  }
  EnemyBase* Foe() { return EmFindBySetNo(0); }
  HandshakePort foe_;
};

TEST_F(R51d, ThePlayerIsKeptAboveTheFloorInItsZoneOnly) {
  Start();
  struct Case {
    float x, y, z, after;
  };
  for (const Case& c : {Case{-1000, -500, -6000, -323}, Case{-1000, -323, -6000, -323}, Case{-1000, -200, -6000, -200},
                        Case{-3200, -900, -9287, -323}, Case{-450, -900, -4500, -323}, Case{-3201, -900, -6000, -900},
                        Case{-1000, -900, -4499, -900}}) {
    SCOPED_TRACE(c.x);
    PlayerTo(Vec4{c.x, c.y, c.z, 1.0f});
    R51dFrame();
    EXPECT_FLOAT_EQ(player_->position.y, c.after);
    EXPECT_FLOAT_EQ(player_->position.x, c.x);
  }
}

// Every entry: r329s00 (not with system flag 25), the pose at the origin, then both back in place and
// the foe set free (placement bits 0x1 and 0x2).
TEST_F(R51d, EveryEntryPlaysThePoseAndGivesBothBackTheirPlaces) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    if (held) SysFlagSet(25);
    Start(Flag(0));
    Frames(2);
    EXPECT_EQ(Traced("EvtPlay event/evd/r329s00.evd"), !held);
    EXPECT_NE(Flags() & Flag(0), 0u);
    ASSERT_NE(Foe(), nullptr);
    EXPECT_FLOAT_EQ(player_->position.x, 0.0f) << "the pose at the origin";
    EXPECT_EQ(SceEventLockDepth(), 1);
    EndPose();
    EXPECT_FLOAT_EQ(player_->position.x, 5000.0f);
    EXPECT_FLOAT_EQ(player_->rotation.y, 0.5f);
    EXPECT_EQ(Foe()->placeFlags & 0x3u, 0x3u);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Count("RoomTaskStart"), 2) << "the entry and the fight";
  }
}

// The pose's skip leaves what its end leaves.
TEST_F(R51d, SkippingThePoseEqualsItsEnd) {
  struct End {
    float x, yaw, foeX;
    uint32_t foeFlags;
    int locks, tasks;
    bool operator==(const End&) const = default;
  };
  auto run = [this](bool skip) {
    Start();
    Frames(4);
    if (skip) {
      EvtSkip();
      Frames(3);
    } else {
      EndPose();
    }
    return End{player_->position.x, player_->rotation.y, Foe()->position.x, Foe()->placeFlags, SceEventLockDepth(),
               Count("RoomTaskStart")};
  };
  const End played = run(false);
  EXPECT_TRUE(run(true) == played);
}

// Without the pose's motion block the entry does not wait on the player's own motion, which may loop for
// ever under the lock: both are given back their places at once and the fight starts.
TEST_F(R51d, WithoutThePosesMotionTheEntryGoesOnAtOnce) {
  Fresh(0x51d);
  foe_ = HandshakePort{};
  Build({PresenceArea(6), PresenceArea(7)});
  Entries({0});
  PlayerTo(Vec4{5000.0f, 100.0f, 7000.0f, 1.0f}, 0.5f);
  St3Test::Start(0x51d, 0, room_test::R51dFile({27}), R51dInit);
  const scenario_test::Bytes idle = worldtest::Motion(30, {});
  MotionData loop;
  ASSERT_EQ(MotionDataBind(&loop, idle.data(), static_cast<uint32_t>(idle.size()), "idle"), 1);
  ModelMotSet(player_, &loop, 0, 0, MOT_PLAY_LOOP, nullptr);
  Frames(4);
  EXPECT_EQ(Count("RoomFault motion block 27"), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FLOAT_EQ(player_->position.x, 5000.0f);
  EXPECT_EQ(Count("RoomTaskStart"), 2) << "the entry and the fight";
}

// Ready, then go under the lock, then done: the scene r51ds00 and the jump to 0x51e.
TEST_F(R51d, TheHandshakeRunsReadyGoDoneThenLeavesFor51e) {
  Start();
  EndPose();
  Frames(10);
  EXPECT_EQ(SceEventLockDepth(), 0) << "no lock before the foe is ready";
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  foe_.ready = true;
  Frames(2);
  EXPECT_EQ(SceEventLockDepth(), 1);
  EXPECT_TRUE(Traced("BgmRoomStop"));
  Frames(10);
  EXPECT_FALSE(Traced("SceJumpRoom"));
  foe_.done = true;
  Frames(3);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_LT(Position("EvtPlay event/evd/r51ds00.evd"), Position("SceJumpRoom"));
  std::vector<std::string> order;
  for (const std::string& c : foe_.calls)
    if (order.empty() || order.back() != c) order.push_back(c);
  EXPECT_EQ(order, (std::vector<std::string>{"ready?", "go", "done?"}));
}

// A foe released during the handshake counts as done: nothing reads it again, the lock is given back.
TEST_F(R51d, AFoeGoneDuringTheHandshakeUnlocksAndLeaves) {
  Start();
  EndPose();
  foe_.ready = true;
  Frames(3);
  ASSERT_EQ(SceEventLockDepth(), 1);
  g_EnemyPool.ReleaseNow(Foe());
  const size_t calls = foe_.calls.size();
  Frames(3);
  EXPECT_EQ(foe_.calls.size(), calls) << "its bytes read only while it lives";
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_TRUE(Traced("Em3fGone"));
  EXPECT_TRUE(Traced("SceJumpRoom"));
}

// With no task level free the entry task does not run, and the room's line names it.
TEST_F(R51d, AnEntryTaskThatCannotStartIsNamed) {
  Start();
  EvtTaskKillAll();
  for (int level = EVT_LEVEL_FIRST + 1; level <= EVT_LEVEL_LAST; ++level)
    EvtTaskStart(level, [](uint32_t) {
      for (;;) EvtWait(1);
    }, 0, 0, 2, 0);
  room_test::Trace().clear();
  R51dInit();
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault no free task level for Entry"});
  EvtTaskKillAll();
}

TEST_F(R51d, TheSceneCallbackSetsGlobalFlag0AfterAFastForwardOnly) {
  Start();
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r329s00_51d_func"));
  EventInstance e;
  for (uint8_t phase : {EVT_PHASE_START, EVT_PHASE_FRAME, EVT_PHASE_END}) {
    e.phase = phase;
    scene(&e, 0);
  }
  EXPECT_EQ(FlagArrayTest(0), 0u);
  e.phase = EVT_PHASE_SKIPPED;
  scene(&e, 0);
  EXPECT_NE(FlagArrayTest(0), 0u);
}

}  // namespace

}  // namespace room_st5_r51d_test
