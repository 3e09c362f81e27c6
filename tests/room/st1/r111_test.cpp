// Room 0x111 on recording fakes: the three characters it brings in (161, then 166 once 161 came; 167
// under global flag 65), each once per saved game and only while fewer than five enemies live; the
// lightning's flash and its extra flashes by the effect mode; the third toppler moved.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "prog/effect/data/eff_system.h"
#include "prog/effect/data/eff_work.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r111_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x111;

class R111 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    // Global flags 64 and 65 are the areas' frame flags: two flag areas at one place raise them.
    scene_test::AreaDef a = FlagArea(64), b = FlagArea(65);
    b.x = a.x;
    Build({a, b});
    PlayerAway();
  }
  void Flags64(bool with65) {
    Build(with65 ? std::vector<scene_test::AreaDef>{FlagArea(64), [] {
      scene_test::AreaDef b = FlagArea(65);
      b.x = FlagArea(64).x;
      return b;
    }()} : std::vector<scene_test::AreaDef>{FlagArea(64)});
    PlayerTo(FlagAt(64));
  }
  void TearDown() override {
    for (uint32_t n : {0u, 64u, 65u}) FlagArrayClear(n);
    StatFlagClear(38);
    MathRandSourceSet(nullptr);
    if (effects_) g_EffWork = saved_;
    St2Test::TearDown();
  }
  // Live active enemies of the counted types.
  static void Enemies(int n) {
    for (int i = 0; i < n; ++i) EmFlagSet(Character(0x11, Vec4{0.0f, 0.0f, -90000.0f, 1.0f}), 5);
  }
  EffWork* saved_ = nullptr;
  std::unique_ptr<EffWork> effects_;
};

TEST_F(R111, EachCharacterComesOncePerSavedGameWhileFewEnemiesLive) {
  Start(kRoom, 0, {}, R111Init);
  RoomFrames(R111Frame, 5);
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
  Flags64(false);
  Enemies(5);
  RoomFrames(R111Frame, 5);
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0) << "five live hold them back";
  ReleaseCharacters();
  Enemies(4);
  RoomFrames(R111Frame, 5);
  Flags64(true);
  RoomFrames(R111Frame, 5);
  EXPECT_EQ(Lines("EmSpawnSetEntry"),
            (std::vector<std::string>{"EmSpawnSetEntry 161", "EmSpawnSetEntry 166", "EmSpawnSetEntry 167"}));
  EXPECT_EQ(RoomGetState(kRoom)->flags >> 28, 0xFu);

  Trace().clear();
  Start(kRoom, RoomGetState(kRoom)->flags, {}, R111Init);
  Flags64(true);
  RoomFrames(R111Frame, 10);
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
}

TEST_F(R111, Entry166WaitsFor161AndNothingFollowsOnceRoomFlag2Holds) {
  Flags64(false);
  Start(kRoom, Flag(2), {}, R111Init);
  RoomFrames(R111Frame, 5);
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
  Start(kRoom, Flag(1), {}, R111Init);
  RoomFrames(R111Frame, 5);
  EXPECT_EQ(Lines("EmSpawnSetEntry"), std::vector<std::string>{"EmSpawnSetEntry 161"});
}

TEST_F(R111, TheLightningFlashesByTheStormFlagWithExtrasByTheEffectMode) {
  saved_ = g_EffWork;
  effects_ = std::make_unique<EffWork>();
  g_EffWork = effects_.get();
  Start(kRoom, Flag(2), {}, R111Init);
  EXPECT_TRUE(StatFlagTest(53));
  EXPECT_EQ(Lines("EffSpawn"), (std::vector<std::string>{"EffSpawn 1 0", "EffSpawn 3 1"}));
  Trace().clear();
  ASSERT_TRUE(FramesUntil(R111Frame, "SndSeRequest 6 29", 250));
  EXPECT_EQ(Lines("EffSpawn"), std::vector<std::string>{"EffSpawn 1 2"});
  Trace().clear();
  StatFlagSet(38);
  EffModeSet(0x1 | 0x20);
  ASSERT_TRUE(FramesUntil(R111Frame, "SndSeRequest 6 29", 250));
  EXPECT_EQ(Lines("EffSpawn"), (std::vector<std::string>{"EffSpawn 1 16", "EffSpawn 1 4", "EffSpawn 1 14"}));
}

TEST_F(R111, TheThirdTopplerIsMovedToItsPlace) {
  TopplerAt(17);
  Start(kRoom, Flag(2), {}, R111Init);
  EnemyBase* t = nullptr;
  ASSERT_TRUE(EtcGetToppler(17, &t));
  EXPECT_FLOAT_EQ(t->position.x, 6656.0f);
  EXPECT_FLOAT_EQ(t->position.z, 8925.0f);
}

// The storm rooms' lightning: after its first frame, one flash each countdown (a random 0 makes it
// 90 frames), not a frame more.
TEST_F(R111, TheStormRoomsFlashEveryCountdownExactly) {
  struct Case {
    const char* name;
    uint16_t room;
    RoomFunction init, frame;
  };
  const Case cases[] = {{"r111", kRoom, R111Init, R111Frame},
                        {"r112", 0x112, R112Init, R112Frame},
                        {"r113", 0x113, R113Init, R113Frame}};
  StatFlagSet(38);  // r112 flashes only under it
  MathRandSourceSet([]() -> uint32_t { return 0; });
  for (const Case& c : cases) {
    Start(c.room, Flag(2), {}, c.init);
    std::vector<int> flashes;
    for (int frame = 1; frame <= 300 && flashes.size() < 3; ++frame) {
      const int before = Calls("SndSeRequest 6 29");
      RoomFrames(c.frame, 1);
      if (Calls("SndSeRequest 6 29") > before) flashes.push_back(frame);
    }
    ASSERT_EQ(flashes.size(), 3u) << c.name;
    EXPECT_EQ(flashes[1] - flashes[0], 90) << c.name;
    EXPECT_EQ(flashes[2] - flashes[1], 90) << c.name;
  }
}

}  // namespace

}  // namespace room_st1_r111_test
