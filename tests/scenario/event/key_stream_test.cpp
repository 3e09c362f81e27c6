// Key-stream channels: forward, looping and reverse play, the morph weights, and streams read in place.
#include "prog/scenario/event/key_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "dwr/render/model/dwr_model.h"
#include "prog/world/model/model_data.h"
#include "world/world_fixtures.h"

namespace scenario_event_key_stream_test {

namespace {

// A stream of `frames` frames with one track in use on morph target 12 (target 2), keys 0 -> 50 linear.
std::vector<uint8_t> Stream(uint16_t frames) {
  worldtest::Track t;
  t.target = KEY_TRACK_IN_USE;
  t.joint = 12;
  t.kind = 0;
  // Two keys make a straight ramp whose slope depends on the length: with 10 frames the value at
  // frame 5 is 25, which the weight test below reads back as 0.25.
  t.channels[0] = {{0, 0.0f}, {static_cast<uint16_t>(frames), 50.0f}};
  return worldtest::Motion(frames, {t});
}

// Each entry is read after its update, so the first one is the frame playback starts on; -1 marks
// a step that left no track in the first morph slot.
std::vector<int> Sampled(ModelData& node, int steps) {
  std::vector<int> frames;
  for (int i = 0; i < steps; ++i) {
    MotChannelUpdate(&node);
    frames.push_back(node.morph[0].track ? static_cast<int>(node.morph[0].frame) : -1);
  }
  return frames;
}

TEST(KeyStream, ALoopingStreamSamplesUpToItsSecondLastFrame) {
  const std::vector<uint8_t> s = Stream(10);
  ModelData node;
  ASSERT_TRUE(MotChannelSet(&node, 0, s.data(), static_cast<uint32_t>(s.size()), KEY_PLAY_LOOP));
  // Frame 9 is never sampled: the tenth update wraps to 0, so ten frames repeat every nine steps.
  EXPECT_EQ(Sampled(node, 12), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2}));
}

TEST(KeyStream, AReverseStreamStartsAtItsLastFrameAndStopsAfterFrameZero) {
  const std::vector<uint8_t> s = Stream(5);
  ModelData node;
  ASSERT_TRUE(MotChannelSet(&node, 0, s.data(), static_cast<uint32_t>(s.size()), KEY_PLAY_REVERSE));
  EXPECT_EQ(Sampled(node, 7), (std::vector<int>{4, 3, 2, 1, 0, -1, -1}));
  // Running out in reverse detaches the stream from the channel, so the same node can be set again
  // below.
  EXPECT_EQ(node.channel.stream, nullptr);
  // Holding keeps the last frame.
  ASSERT_TRUE(MotChannelSet(&node, 0, s.data(), static_cast<uint32_t>(s.size()), KEY_PLAY_HOLD));
  // Like the loop, holding stops one short of the end: five frames settle on 3, not 4.
  EXPECT_EQ(Sampled(node, 6), (std::vector<int>{0, 1, 2, 3, 3, 3}));
}

TEST(KeyStream, TheWeightsComeFromTheTrackAndTheStreamIsNeverWritten) {
  const std::vector<uint8_t> s = Stream(10);
  const std::vector<uint8_t> before = s;
  ModelData node;
  DwrModel model;
  node.drawModel = &model;
  ASSERT_TRUE(MotChannelSet(&node, 0, s.data(), static_cast<uint32_t>(s.size()), KEY_PLAY_LOOP));
  // The second pass must give the same 0.25, which shows that weights are replaced, not added up.
  for (int i = 0; i < 2; ++i) {
    KeyStreamApplyMorph(&node, 5.0f, &node.channel);
    ASSERT_EQ(model.MorphWeights().size(), KEY_STREAM_WEIGHTS);
    EXPECT_NEAR(model.MorphWeights()[2], 0.25f, 1e-4);
  }
  // This flag scales the weight by 1.37, here from 0.25 to 0.3425.
  node.drawFlags |= MODEL_DRAW_FLAG8;
  KeyStreamApplyMorph(&node, 5.0f, &node.channel);
  EXPECT_NEAR(model.MorphWeights()[2], 0.25f * 1.37f, 1e-4);
  EXPECT_EQ(s, before);
  KeyStreamResetMorph(&node);
  EXPECT_EQ(model.MorphWeights(), std::vector<float>(KEY_STREAM_WEIGHTS, 0.0f));
  // The model is declared after the node and so destroyed first; clearing the pointer keeps the
  // node from outliving what it points to.
  node.drawModel = nullptr;
}

TEST(KeyStream, StreamsWhoseTracksLeaveTheBlockAreRefused) {
  std::vector<uint8_t> s = Stream(10);
  ModelData node;
  // One byte short is enough for refusal, and the channel stays without a stream.
  EXPECT_FALSE(MotChannelSet(&node, 0, s.data(), static_cast<uint32_t>(s.size()) - 1, 0));
  EXPECT_EQ(node.channel.stream, nullptr);
  s[2] = 60;  // sixty tracks: their offsets run past the block
  EXPECT_FALSE(MotChannelSet(&node, 0, s.data(), static_cast<uint32_t>(s.size()), 0));
  // Two bytes end before the track count at byte 2.
  EXPECT_FALSE(KeyStreamCheck(s.data(), 2));
}

}  // namespace

}  // namespace scenario_event_key_stream_test
