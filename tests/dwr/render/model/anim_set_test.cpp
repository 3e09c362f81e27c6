/*
 * Checks how animation tracks are sampled, thinned out and stored. A track keeps integer key times
 * and a parallel list of values for each kind of key: position, rotation and scale. A set owns
 * tracks and a map from frame names to track indices, and derives its start and end from the keys.
 * Read has to accept the whole stream before it changes the set, so a refused one leaves the old
 * contents.
 */
#include "dwr/render/model/dwr_anim_set.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dwr/render/render_fixture.h"

namespace dwr_render_model_anim_set_test {

namespace {

// Both lists need the same length, since a value belongs to the time at the same place. The other
// kinds stay empty.
DwrAnimTrack PositionTrack(std::vector<int32_t> times, std::vector<DwrVector3> values) {
  DwrAnimTrack t;
  t.positionTimes = std::move(times);
  t.positionValues = std::move(values);
  return t;
}

TEST(AnimTrack, SamplingHoldsTheEndsAndBlendsBetween) {
  const DwrAnimTrack t = PositionTrack({0, 10}, {{0, 0, 0}, {10, 0, 0}});
  const struct {
    float time, x;
  } cases[] = {{5, 5}, {-3, 0}, {10, 10}, {25, 10}, {2.5f, 2.5f}};
  for (const auto& c : cases) {
    // Starts from -1, which no case expects, so a sampler that writes nothing is noticed.
    DwrVector3 v{-1, -1, -1};
    t.SamplePosition(v, c.time);
    EXPECT_FLOAT_EQ(v.x, c.x) << "t = " << c.time;
  }
  // On a middle key: between it and the next with u = 0.
  const DwrAnimTrack three = PositionTrack({0, 10, 20}, {{0, 0, 0}, {7, 0, 0}, {1, 0, 0}});
  DwrVector3 v{};
  three.SamplePosition(v, 10);
  EXPECT_FLOAT_EQ(v.x, 7);
  const DwrAnimTrack one = PositionTrack({4}, {{3, 2, 1}});
  for (float time : {-100.0f, 4.0f, 100.0f}) {
    one.SamplePosition(v, time);
    EXPECT_FLOAT_EQ(v.y, 2);
  }
  // A kind without keys leaves the output alone.
  DwrVector3 s{9, 9, 9};
  t.SampleScale(s, 1);
  EXPECT_FLOAT_EQ(s.x, 9);
}

TEST(AnimTrack, OppositeQuaternionsTakeTheShorterArc) {
  DwrAnimTrack t;
  const float h = std::sqrt(0.5f);
  t.rotationTimes = {0, 10};
  // Both keys are the same quarter turn about y with opposite signs. Blended as they stand they
  // would cancel to zero halfway; with one sign flipped the result stays at (0, h, 0, h)
  // throughout.
  t.rotationValues = {{0, h, 0, h}, {0, -h, 0, -h}};
  for (float time : {2.0f, 5.0f, 8.0f}) {
    DwrQuat q{};
    t.SampleRotation(q, time);
    EXPECT_NEAR(q.y, h, 1e-5f);
    EXPECT_NEAR(q.w, h, 1e-5f);
  }
}

TEST(AnimTrack, ReductionKeepsOnlyTheKeysThatBend) {
  DwrAnimTrack straight = PositionTrack({0, 1, 2}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // Blending the outer keys at time 1 gives (1, 0, 0), exactly the middle key, so it can go. In
  // the bent track below, the middle key lies a whole unit off that blend and stays.
  straight.ReducePositionKeys(0.001f);
  EXPECT_EQ(straight.positionTimes, (std::vector<int32_t>{0, 2}));
  DwrAnimTrack bent = PositionTrack({0, 1, 2}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  bent.ReducePositionKeys(0.001f);
  EXPECT_EQ(bent.positionTimes, (std::vector<int32_t>{0, 1, 2}));
}

TEST(AnimSet, StartAndEndSpanEveryKindOfEveryTrack) {
  DwrAnimSet set;
  DwrAnimTrack* a = set.AddTrack();
  a->rotationTimes = {5, 30};
  a->rotationValues.resize(2);
  DwrAnimTrack* b = set.AddTrack();
  *b = PositionTrack({2, 12}, {{}, {}});
  set.ComputeStart();
  set.ComputeEnd();
  // The start comes from the position keys of the second track and the end from the rotation keys
  // of the first.
  EXPECT_EQ(set.GetStart(), 2);
  EXPECT_EQ(set.GetEnd(), 30);
}

TEST(AnimSet, StreamFormRoundTripsAndAnEmptyOneReads) {
  DwrAnimSet set;
  *set.AddTrack() = PositionTrack({0, 4}, {{1, 2, 3}, {4, 5, 6}});
  DwrAnimTrack* r = set.AddTrack();
  r->rotationTimes = {1};
  r->rotationValues = {{0, 0, 0, 1}};
  set.FrameMap()["hand"] = 1;
  set.FrameMap()["Arm"] = 0;
  BufferStream out;
  set.Write(out);
  BufferStream in(out.Bytes());
  DwrAnimSet back;
  ASSERT_EQ(back.Read(in), 1) << back.Error();
  EXPECT_EQ(back.TrackCount(), 2);
  EXPECT_EQ(back.FrameMap().at("hand"), 1);
  EXPECT_EQ(back.FrameMap().begin()->first, "Arm");  // written in name order
  // Nobody calls ComputeStart or ComputeEnd on this set, so Read has to work out the span itself.
  EXPECT_EQ(back.GetStart(), 0);
  EXPECT_EQ(back.GetEnd(), 4);
  BufferStream again;
  back.Write(again);
  EXPECT_EQ(again.Bytes(), out.Bytes());

  // Eight zero bytes are a map count of 0 and a track count of 0.
  BufferStream empty(std::vector<uint8_t>(8, 0));
  DwrAnimSet none;
  ASSERT_EQ(none.Read(empty), 1);
  EXPECT_EQ(none.TrackCount(), 0);
  EXPECT_EQ(none.GetStart(), 0);
  EXPECT_EQ(none.GetEnd(), 0);
}

// Counts past the bytes, negative counts and map entries that name no track are refused.
TEST(AnimSet, DamagedStreamsAreRefusedAndLeaveTheSetAlone) {
  auto words = [](std::vector<int32_t> w) {
    std::vector<uint8_t> b(w.size() * 4);
    std::memcpy(b.data(), w.data(), b.size());
    return b;
  };
  auto withName = [](std::vector<int32_t> before, const char* name, std::vector<int32_t> after) {
    BufferStream s;
    for (int32_t w : before) s.WriteS32(w);
    s.WriteString(name);
    for (int32_t w : after) s.WriteS32(w);
    return s.Bytes();
  };
  // The stream holds the map count, each name with its track index, the track count, then three
  // key counts per track with their keys. So {0, 1, 0, 0} breaks off before the third key count.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"map count past the bytes", words({1000000, 0})},
      {"track count past the bytes", words({0, 1000000})},
      {"negative track count", words({0, -1})},
      {"scale keys past the bytes", words({0, 1, 50000})},
      {"negative key count", words({0, 1, 0, -2, 0})},
      {"map index past the tracks", withName({1}, "bone", {1, 1, 0, 0, 0})},
      {"negative map index", withName({1}, "bone", {-1, 1, 0, 0, 0})},
      {"truncated track", words({0, 1, 0, 0})},
  };
  for (const auto& c : cases) {
    DwrAnimSet set;
    // One track is there beforehand, so a refused Read that cleared the set or added to it would
    // change the count.
    set.AddTrack();
    BufferStream in(c.bytes);
    EXPECT_EQ(set.Read(in), 0) << c.what;
    EXPECT_FALSE(set.Error().empty()) << c.what;
    EXPECT_EQ(set.TrackCount(), 1) << c.what;
    EXPECT_TRUE(set.FrameMap().empty()) << c.what;
  }
}

}  // namespace

}  // namespace dwr_render_model_anim_set_test
