// Rooms 0x510 and 0x511: r510's collisions and set objects; its groups behind global flags 64 and 65,
// the second group of flag 64 only at a yaw strictly between 0 and 3.14, each once a saved game; the
// warning shown once a rising of flag 67 and armed again once flag 66 has cleared; the noise schedule
// (bursts of 5 to 7 sounds 3 frames apart, every 50 to 79 frames); the first visit's scene and the ally
// of id 2 in scenario kind 2 only, held once a stand-in for its class has set the arrival bit; r511's
// one-byte work block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "room/ally_package.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5late_fixture.h"
#include "scenario/data_packs.h"

namespace room_st5_r510_test {

namespace {

using room_test::Flag;
using room_test::St5LateTest;

constexpr uint16_t kRoom = 0x510;

class R510 : public St5LateTest {
 protected:
  void TearDown() override {
    g_SystemWork->game.playerKind = 0;
    St5LateTest::TearDown();
  }
  void Start(uint32_t flags) {
    ClearScene();
    EtcReset();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjectsAt({24, 25});
    DoorAt(15);
    // Flag 66's area surrounds flag 67's.
    scene_test::AreaDef rearm = FlagArea(66), show = FlagArea(67);
    rearm.x = show.x, rearm.radius = 3000.0f;
    Begin(kRoom, 0x50f, flags, {ScriptArea(3), FlagArea(64), FlagArea(65), rearm, show}, room_test::R510File(),
          R510Init, {220, 221, 222, 225, 229, 230, 233, 234, 237, 245, 246});
  }
  // The frames at which room sound 6 was asked for over `frames` frames.
  std::vector<int> NoiseFrames(int frames) {
    std::vector<int> at;
    size_t seen = scene_test::Recorded().sounds.size();
    for (int f = 0; f < frames; ++f) {
      RoomFrames(R510Frame, 1);
      const auto& s = scene_test::Recorded().sounds;
      for (; seen < s.size(); ++seen)
        if (s[seen] == std::pair<int, int>{6, 6}) at.push_back(f);
    }
    return at;
  }
  // Bursts of sounds 3 frames apart: their sizes and their starts.
  static void Bursts(const std::vector<int>& at, std::vector<int>* sizes, std::vector<int>* starts) {
    for (size_t i = 0; i < at.size(); ++i) {
      if (i == 0 || at[i] - at[i - 1] != 3) {
        starts->push_back(at[i]);
        sizes->push_back(0);
      }
      ++sizes->back();
    }
  }
};

TEST_F(R510, TheCollisionsSetObjectsAndDoorBar) {
  Start(Flag(0));
  EXPECT_EQ(Calls("HitObjCreate"), 5);
  int enabled = 0, disabled = 0;
  for (HitSystem* s : {&HitSysSat, &HitSysEat})
    for (BaseObject* o = s->LiveHead(); o; o = o->next) {
      const bool on = (static_cast<HitObject*>(o)->state & HIT_OBJ_ENABLED) != 0;
      (on ? enabled : disabled) += 1;
    }
  EXPECT_EQ(disabled, 1) << "block 1's entry 1";
  EXPECT_GE(enabled, 4);
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 3500.0f);
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.x, 24000.0f);
  EXPECT_FLOAT_EQ(SetObjGet(25)->rotation.z, 1.5707964f);
  EXPECT_TRUE(Traced("EmDoorAddBar"));
}

// Flag 64 brings the first group at once and the second only at a yaw in (0, 3.14), waiting while the
// player faces elsewhere; flag 65 the third; each once.
TEST_F(R510, TheGroupsComeByTheirFlagsAndTheYawOnce) {
  struct Case {
    float yaw;
    bool second;
  };
  for (const Case& c : {Case{1.0f, true}, Case{3.1f, true}, Case{0.0f, false}, Case{3.14f, false}, Case{-1.0f, false}}) {
    SCOPED_TRACE(c.yaw);
    Start(Flag(0));
    PlayerTo(FlagAt(64), c.yaw);
    RoomFrames(R510Frame, 12);
    EXPECT_EQ(CreatedOf({225, 233, 234, 245}), (std::vector<int>{225, 233, 234, 245}));
    EXPECT_EQ(CreatedOf({229, 230}).size(), c.second ? 2u : 0u);
    EXPECT_TRUE(RoomFlag(kRoom, 1));
    EXPECT_EQ(RoomFlag(kRoom, 2), c.second);
  }
  PlayerTo(FlagAt(64), 1.0f);
  RoomFrames(R510Frame, 6);
  EXPECT_EQ(CreatedOf({229, 230}).size(), 2u) << "turned toward it";
  PlayerTo(FlagAt(65));
  RoomFrames(R510Frame, 6);
  EXPECT_EQ(CreatedOf({237, 246}).size(), 2u);
  Start(Flag(0) | Flag(1) | Flag(2) | Flag(3));
  for (uint32_t n : {64u, 65u}) {
    PlayerTo(FlagAt(n), 1.0f);
    RoomFrames(R510Frame, 8);
  }
  EXPECT_TRUE(CreatedOf({225, 229, 237}).empty()) << "once a saved game";
}

TEST_F(R510, TheWarningShowsOnceARisingAndIsArmedAgainByFlag66) {
  Start(Flag(0));
  const Vec4 show = FlagAt(67), ring{show.x + 2000.0f, 0.0f, 0.0f, 1.0f};
  PlayerTo(show);
  RoomFrames(R510Frame, 20);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0});
  EXPECT_NE(FlagArrayTest(0), 0u);
  PlayerTo(ring);  // flag 66 alone
  RoomFrames(R510Frame, 5);
  PlayerTo(show);
  RoomFrames(R510Frame, 5);
  EXPECT_EQ(scene_test::Recorded().messages.size(), 1u) << "not armed again while flag 66 holds";
  PlayerAway();
  RoomFrames(R510Frame, 5);
  EXPECT_EQ(FlagArrayTest(0), 0u);
  PlayerTo(show);
  RoomFrames(R510Frame, 5);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{0, 0}));
}

// A return visit: entries 220 to 222 let go, then noises at point 1: bursts of 5 to 7, 3 frames apart,
// starting 50 to 79 frames apart.
TEST_F(R510, TheNoisesComeInBurstsEvery50To79Frames) {
  MathRandSeed(0x510);
  Start(Flag(0));
  EXPECT_TRUE(CreatedOf({220, 221, 222}).size() == 3u);
  const std::vector<int> at = NoiseFrames(3000);
  std::vector<int> sizes, starts;
  Bursts(at, &sizes, &starts);
  ASSERT_GE(starts.size(), 30u);
  EXPECT_GE(starts[0], 9) << "10 frames first";
  for (size_t i = 0; i + 1 < sizes.size(); ++i) {
    EXPECT_GE(sizes[i], 5);
    EXPECT_LE(sizes[i], 7);
    EXPECT_GE(starts[i + 1] - starts[i], 50);
    EXPECT_LE(starts[i + 1] - starts[i], 79);
  }
  bool varied = false;
  for (size_t i = 1; i < sizes.size(); ++i) varied = varied || sizes[i] != sizes[0];
  EXPECT_TRUE(varied);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    const int n = static_cast<EnemyBase*>(u)->setNumber;
    EXPECT_FALSE(n >= 220 && n <= 222) << "released";
  }
}

// The first visit: the scene once from area 3; in scenario kind 2 noises at point 0 until it has
// played, then player kind 2's companion made as id 2, the guards marked and, once the companion has
// reached its gathering point by its own goal rule, global flag 2 and the ally held at its spot. In
// another kind no ally and no first noises.
TEST_F(R510, TheAllyComesInScenarioKind2OnlyAndIsHeldOnceArrived) {
  File("em/pl1a.dat", scenario_test::Text(room_test::GunnerPackage()));
  File("em/pl1a.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
  for (uint8_t kind : {0, 2}) {
    SCOPED_TRACE(int{kind});
    g_SystemWork->game.playerKind = kind;
    Start(0);
    EXPECT_EQ(NoiseFrames(120).empty(), kind != 2);
    PlayerTo(At(3));
    RoomFrames(R510Frame, 5);
    PlayerAway();
    EXPECT_TRUE(RoomFlag(kRoom, 0));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r510s00.evd"));
    EXPECT_NE(FlagArrayTest(1), 0u);
    RoomFrames(R510Frame, 3);
    EXPECT_EQ(Traced("Create 2"), kind == 2);
    if (kind != 2) continue;
    EnemyBase* ally = nullptr;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (static_cast<EnemyBase*>(u)->id == 2) ally = static_cast<EnemyBase*>(u);
    ASSERT_NE(ally, nullptr);
    ASSERT_TRUE(room_test::IsGunner(ally)) << "of the companion's class";
    EXPECT_FLOAT_EQ(ally->position.x, 63955.0f);
    for (int n : {220, 221, 222}) {
      EnemyBase* guard = EmFindBySetNo(n);
      ASSERT_NE(guard, nullptr) << n;
      EXPECT_NE(guard->placeFlags & 0x40u, 0u) << n;
    }
    // Its first 600 frames it stays; within 1000 of the gathering point after them it has arrived.
    const Vec4 near{53360.0f - 900.0f, 3500.0f, 10540.0f, 1.0f};
    ModelSetPos(ally, &near);
    for (int f = 0; f < 600; ++f) ally->Move();
    RoomFrames(R510Frame, 30);
    EXPECT_EQ(FlagArrayTest(2), 0u) << "not arrived";
    ally->Move();
    RoomFrames(R510Frame, 2);
    EXPECT_NE(FlagArrayTest(2), 0u);
    EXPECT_FLOAT_EQ(ally->position.x, 53360.0f);
    EXPECT_FLOAT_EQ(ally->position.y, 3500.0f);
  }
}

TEST_F(R510, Room511TakesAOneByteWorkBlock) {
  Enter(0x511);
  g_SystemWork->gameState[0] = GAME_STATE_ROOM;
  Init(R511Init);
  uint32_t size = 0;
  EXPECT_NE(RoomWorkCurrent(&size), nullptr);
  EXPECT_EQ(size, 1u);
  R511Frame();
}

}  // namespace

}  // namespace room_st5_r510_test
