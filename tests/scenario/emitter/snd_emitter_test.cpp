// Room sound emitters: plays left, endless plays, the random interval, switching, and refused blocks.
#include "prog/scenario/emitter/snd_emitter.h"

#include <gtest/gtest.h>

#include "prog/runtime/draw/room_block.h"
#include "prog/game/states/game.h"
#include "scenario/scene_fixture.h"

namespace scenario_emitter_snd_emitter_test {

namespace {

using scene_test::PutLE16;
using scene_test::Recorded;

// The field order serves the brace lists in the tests: {1, 3, 10, 0, 0, 5} is id 1, 3 plays,
// interval 10, no base or range, delay 5. Trailing fields left out keep their defaults, so {2, 0,
// 10} is switched on and has no delay.
struct Emitter {
  uint8_t id;
  int16_t plays;
  uint16_t interval, base = 0, range = 0, delay = 0;
  bool on = true;
};

scenario_test::Bytes Block(const std::vector<Emitter>& emitters) {
  scenario_test::Bytes b(SND_EMITTER_HEADER + SND_EMITTER_SIZE * emitters.size(), 0);
  PutLE16(b, 4, SND_EMITTER_VERSION);
  PutLE16(b, 6, static_cast<uint16_t>(emitters.size()));
  for (size_t i = 0; i < emitters.size(); ++i) {
    const size_t e = SND_EMITTER_HEADER + SND_EMITTER_SIZE * i;
    const Emitter& m = emitters[i];
    b[e + SND_EMITTER_SWITCH] = m.on ? 1 : 0;
    b[e + SND_EMITTER_ID] = m.id;
    PutLE16(b, e + SND_EMITTER_CATEGORY, 6);
    // The sound index repeats the id, which is how Plays tells one emitter's sounds from
    // another's.
    PutLE16(b, e + SND_EMITTER_INDEX, m.id);
    PutLE16(b, e + SND_EMITTER_INTERVAL, m.interval);
    PutLE16(b, e + SND_EMITTER_DELAY, m.delay);
    PutLE16(b, e + SND_EMITTER_PLAYS, static_cast<uint16_t>(m.plays));
    PutLE16(b, e + SND_EMITTER_BASE, m.base);
    PutLE16(b, e + SND_EMITTER_RANGE, m.range);
  }
  return b;
}

class SndEmitterTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    GameStateSet(GAME_STATE_ROOM);
  }
  void TearDown() override {
    SndEmitterLoad(nullptr, 0);
    SceneTest::TearDown();
  }
  // The frames at which emitter `id` played during `frames` updates.
  std::vector<int> Plays(uint8_t id, int frames) {
    // Frames count from 0 in each call, while the emitters' own counters carry on from the call
    // before. The recorder is emptied before each update so that a sound belongs to one frame
    // only.
    std::vector<int> at;
    for (int f = 0; f < frames; ++f) {
      Recorded().sounds.clear();
      SndEmitterUpdate();
      for (const auto& s : Recorded().sounds)
        if (s.second == id) at.push_back(f);
    }
    return at;
  }
  scenario_test::Bytes block_;
};

TEST_F(SndEmitterTest, PlaysLeftCountDownAndZeroPlaysForEver) {
  block_ = Block({{1, 3, 10, 0, 0, 5}, {2, 0, 10}});
  SndEmitterLoad(block_.data(), static_cast<uint32_t>(block_.size()));
  // The delay of 5 puts the first play at frame 5. An interval of 10 leaves ten silent frames
  // between plays, so they are 11 apart, and the third uses up the count.
  EXPECT_EQ(Plays(1, 200), (std::vector<int>{5, 16, 27}));
  block_ = Block({{2, 0, 10}});
  SndEmitterLoad(block_.data(), static_cast<uint32_t>(block_.size()));
  // Plays fall on frames 0, 11, 22 and so on up to 209, which makes 20 in 220 updates.
  EXPECT_EQ(Plays(2, 220).size(), 20u);
}

TEST_F(SndEmitterTest, ARandomIntervalLiesBetweenItsBaseAndBaseAndRange) {
  block_ = Block({{1, 0, 0, 60, 30}});
  SndEmitterLoad(block_.data(), static_cast<uint32_t>(block_.size()));
  const std::vector<int> at = Plays(1, 6000);
  ASSERT_GT(at.size(), 50u);
  int low = 1000, high = 0;
  // The step between two plays is one more than the interval, hence the - 1. Base 60 with range 30
  // adds 0 to 29, so 89 is the longest interval.
  for (size_t i = 1; i < at.size(); ++i) low = std::min(low, at[i] - at[i - 1] - 1), high = std::max(high, at[i] - at[i - 1] - 1);
  EXPECT_GE(low, 60);
  EXPECT_LE(high, 89);
  EXPECT_GT(high, low);
}

TEST_F(SndEmitterTest, SwitchingOffKeepsTheCountersAndALoopingSoundFinishes) {
  block_ = Block({{1, 0, 10}});
  SndEmitterLoad(block_.data(), static_cast<uint32_t>(block_.size()));
  EXPECT_EQ(Plays(1, 5), (std::vector<int>{0}));
  EXPECT_EQ(SndEmitterEnable(1, 0), 1);
  EXPECT_TRUE(Plays(1, 50).empty());
  SndEmitterEnable(1, 1);
  // The next play was due 11 frames after the first. Five updates ran before the switch went off
  // and the 50 while it was off do not count, so it comes at 11 - 5 = 6.
  EXPECT_EQ(Plays(1, 12), (std::vector<int>{6}));
  Recorded().looping = true;
  // By the interval alone this run would hold four plays, at 5, 16, 27 and 38.
  EXPECT_EQ(Plays(1, 40).size(), 1u);
  EXPECT_EQ(SndEmitterEnable(9, 1), 0);
  EXPECT_EQ(SndEmitterPlay(9), 0u);
  EXPECT_NE(SndEmitterPlay(1), 0u);
}

TEST_F(SndEmitterTest, AnotherVersionOrACountPastTheBlockLeavesTheRoomWithoutEmitters) {
  block_ = Block({{1, 0, 10}});
  block_[4] = 0x01;
  SndEmitterLoad(block_.data(), static_cast<uint32_t>(block_.size()));
  EXPECT_EQ(SndEmitterFind(1), nullptr);
  block_ = Block({{1, 0, 10}});
  // The header now claims two records while the bytes hold one.
  PutLE16(block_, 6, 2);
  SndEmitterLoad(block_.data(), static_cast<uint32_t>(block_.size()));
  EXPECT_EQ(SndEmitterFind(1), nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("ESE block"), std::string::npos);
}

}  // namespace

}  // namespace scenario_emitter_snd_emitter_test
