// The event player's light and filter tracks: channels of Hermite keys sampled at the cut's frame set
// the applied fog and filter 9; frames outside a channel's keys and channels past the block change
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/light/light_fixtures.h"
#include "prog/effect/data/eff_track.h"
#include "prog/effect/light/light_track.h"

namespace effect_light_event_tracks_test {

namespace {

struct Channel {
  std::vector<std::pair<float, float>> keys;  // (time, value), flat slopes
};
std::vector<uint8_t> Track(const std::vector<Channel>& channels) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto f32 = [&](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  };
  u32(static_cast<uint32_t>(channels.size()));
  for (const Channel& c : channels) {
    u32(static_cast<uint32_t>(c.keys.size()));
    for (const auto& [time, value] : c.keys) f32(time), f32(value), f32(0.0f), f32(0.0f);
  }
  return b;
}
float Applied(uint32_t at) {
  float f;
  std::memcpy(&f, g_LightManager.applied + at, 4);
  return f;
}

class EventTracks : public lighttest::LightTest {};

TEST_F(EventTracks, TheLightTrackSetsTheFogWithinItsKeysOnly) {
  const std::vector<uint8_t> t = Track({Channel{{{0, 100}, {10, 200}}}, Channel{{{5, 900}, {10, 900}}}});
  LightFogNearSet(1), LightFogFarSet(2);
  LightTrackApply(t.data(), static_cast<uint32_t>(t.size()), 0.0f);
  EXPECT_FLOAT_EQ(Applied(LIGHT_ENV_FOG_NEAR), 100.0f);
  EXPECT_FLOAT_EQ(Applied(LIGHT_ENV_FOG_FAR), 2.0f);  // frame 0 lies before the far channel's keys
  LightTrackApply(t.data(), static_cast<uint32_t>(t.size()), 10.0f);
  EXPECT_FLOAT_EQ(Applied(LIGHT_ENV_FOG_NEAR), 200.0f);
  EXPECT_FLOAT_EQ(Applied(LIGHT_ENV_FOG_FAR), 900.0f);
}

TEST_F(EventTracks, ChannelsPastTheBlockOrWithoutKeysAreNotRead) {
  const std::vector<uint8_t> t = Track({Channel{{{0, 7}, {4, 7}}}, Channel{}});
  float v = 0.0f;
  EXPECT_TRUE(EffTrackSample(t.data(), static_cast<uint32_t>(t.size()), 0, 2.0f, &v));
  EXPECT_FLOAT_EQ(v, 7.0f);
  EXPECT_FALSE(EffTrackSample(t.data(), static_cast<uint32_t>(t.size()), 1, 2.0f, &v));
  EXPECT_FALSE(EffTrackSample(t.data(), static_cast<uint32_t>(t.size()), 2, 2.0f, &v));
  // A key count that runs past the block: refused, nothing read past it.
  for (uint32_t cut : {5u, 20u, 36u})
    EXPECT_FALSE(EffTrackSample(t.data(), cut, 0, 2.0f, &v)) << cut;
  EXPECT_FALSE(EffTrackSample(nullptr, 0, 0, 0.0f, &v));
}

}  // namespace

}  // namespace effect_light_event_tracks_test
