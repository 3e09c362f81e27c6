/*
 * Builds motion blocks in memory, binds them and evaluates single tracks at chosen times. Binding
 * checks a whole block first, so that evaluation can read keys without checking them again;
 * damaged blocks must therefore fail at the bind, with an error that carries the given name.
 * Evaluation finds the two keys around the time, using a cached key index if asked, and blends
 * them with a Hermite curve. The helpers give all three channels of a track the same keys, so one
 * output value stands for the three.
 */
#include "prog/world/motion/motion_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "prog/runtime/draw/room_block.h"
#include "prog/world/maths/game_math.h"
#include "world/world_fixtures.h"

namespace world_motion_motion_data_test {

namespace {

using worldtest::Key;
using worldtest::Track;

// One track of a kind whose three channels hold the same keys.
Track Uniform(uint8_t kind, const std::vector<Key>& keys) {
  Track t{0x02, 0, {keys, keys, keys}};
  t.kind = kind;
  return t;
}

// The bound data points into the bytes, so both travel together. Moving the vector keeps its
// buffer, and the pointers stay good when Bind returns.
struct Bound {
  std::vector<uint8_t> bytes;
  MotionData data;
};

Bound Bind(uint16_t frames, const std::vector<Track>& tracks) {
  Bound b{worldtest::Motion(frames, tracks), {}};
  EXPECT_EQ(MotionDataBind(&b.data, b.bytes.data(), static_cast<uint32_t>(b.bytes.size()), "motion"), 1);
  return b;
}

float Eval(const MotionData& d, uint32_t track, float t, uint32_t flags = 0, float start = 0.0f) {
  // The start value shows whether a channel was written at all; a channel without keys leaves it.
  float out[3] = {start, start, start};
  uint16_t caches[3] = {};
  const MotEvalState s{t, static_cast<float>(d.frameWord), flags, MotTrackKind(&d, track), MotTrackAddress(&d, track)};
  MotEvalTrack(&s, out, caches, false);
  EXPECT_EQ(out[0], out[2]);
  return out[0];
}

TEST(MotionData, EveryKeyKindDecodesItsValueAndTangents) {
  // Values and tangents representable in each kind's smallest field (s8 x 1/10000).
  const std::vector<Key> keys = {{0, 0.0100f, 0.0020f, 0.0030f}, {10, -0.0050f, 0.0040f, -0.0010f}};
  // These are the ten kinds that have a reader; the other six of the 16 are refused in the bad
  // block test.
  for (uint8_t kind : {0, 1, 2, 4, 5, 6, 8, 9, 10, 15}) {
    Bound b = Bind(30, {Uniform(kind, keys)});
    EXPECT_NEAR(Eval(b.data, 0, 0.0f), 0.0100f, 1e-6f) << int(kind);  // on a key: exactly that key
    EXPECT_NEAR(Eval(b.data, 0, 10.0f), -0.0050f, 1e-6f) << int(kind);
    // Kind 15 stores no tangents, so its curve is the Hermite blend with flat ends.
    const bool tangents = kind != 15;
    const float values[2] = {0.0100f, -0.0050f};
    const float slopes[2] = {tangents ? 0.0030f : 0.0f, tangents ? 0.0040f : 0.0f};  // out of key 0, in of key 1
    // Time 4 between keys at 0 and 10 gives 0.4. The tangents go in as stored, not multiplied by
    // the interval length.
    EXPECT_NEAR(Eval(b.data, 0, 4.0f), MathHermite(values, slopes, 0.4f), 1e-6f) << int(kind);
  }
}

TEST(MotionData, EndsWrapsAndHolds) {
  const std::vector<Key> keys = {{0, 1.0f}, {10, 2.0f}, {20, 5.0f}};
  Bound b = Bind(30, {Uniform(0, keys)});
  EXPECT_EQ(Eval(b.data, 0, 30.0f), 5.0f);                   // at the frame count: the last key
  EXPECT_EQ(Eval(b.data, 0, 40.0f, MOT_EVAL_LOOP), 2.0f);    // looping: wrapped once to 10
  // Without the wrap, time 40 stays past the last key at 20 and its value is held.
  EXPECT_EQ(Eval(b.data, 0, 40.0f, MOT_EVAL_LOOP | MOT_EVAL_NO_WRAP), 5.0f);
  EXPECT_EQ(Eval(b.data, 0, 25.0f), 5.0f);  // past the last key: held
  // Half way between 2 and 5 with flat tangents, the curve passes through the mean, 3.5.
  EXPECT_NEAR(Eval(b.data, 0, 15.0f, MOT_EVAL_SEARCH_BACK), 3.5f, 1e-5f);

  // A single key, keys at one time and a channel without keys never divide by zero.
  Bound single = Bind(30, {Uniform(0, {{5, 7.0f}})});
  for (float t : {0.0f, 5.0f, 12.0f}) EXPECT_EQ(Eval(single.data, 0, t), 7.0f) << t;
  // With keys at one time the interval length is 0; any finite result will do.
  Bound same = Bind(30, {Uniform(0, {{5, 1.0f}, {5, 3.0f}, {5, 4.0f}})});
  for (float t : {2.0f, 5.0f, 9.0f}) EXPECT_TRUE(std::isfinite(Eval(same.data, 0, t))) << t;
  Bound none = Bind(30, {Uniform(0, {})});
  EXPECT_EQ(Eval(none.data, 0, 3.0f, 0, -9.0f), -9.0f);  // the output stays as it was
}

TEST(MotionData, AStaleKeyCacheStillFindsTheInterval) {
  Bound b = Bind(30, {Uniform(0, {{0, 0.0f}, {10, 10.0f}, {20, 20.0f}})});
  float out[3];
  // Time 15 lies between keys 1 and 2. The first index is far past the three keys, the second is
  // one too high and the third is right.
  uint16_t caches[3] = {9000, 2, 1};
  const MotEvalState s{15.0f, 30.0f, 0, 0, MotTrackAddress(&b.data, 0)};
  MotEvalTrack(&s, out, caches, true);
  for (float v : out) EXPECT_NEAR(v, 15.0f, 1e-5f);
  // The cache is corrected to the key that starts the interval.
  EXPECT_EQ(caches[0], 1);
}

TEST(MotionData, BadBlocksAreRefusedWithTheirName) {
  const Track good = Uniform(0, {{0, 1.0f}, {10, 2.0f}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (uint8_t kind : {3, 7, 11, 12, 13, 14}) {
    Track t = good;
    t.kind = kind;
    auto bytes = worldtest::Motion(30, {good, good});
    // The header takes 3 bytes and each track 2, the second holding the kind in its upper half.
    // This changes track 1, so a check of the first track alone would miss it.
    bytes[3 + 2 * 1 + 1] = static_cast<uint8_t>(kind << 4);
    cases.push_back({"a kind without a reader", bytes});
  }
  auto shortTable = worldtest::Motion(30, {good, good});
  // Ten bytes hold the header and both track entries, 3 + 2 * 2 = 7, but not the two 4-byte
  // offsets.
  shortTable.resize(10);
  cases.push_back({"track offsets past the end", shortTable});
  auto outside = worldtest::Motion(30, {good});
  // Close to the 32-bit limit, so that adding a size to it in 32 bits would wrap round to a small
  // number.
  DwrStoreLE32(&outside[12], 0xFFFFFFF0u);  // the one offset (table at 12)
  cases.push_back({"a track offset outside", outside});
  auto truncated = worldtest::Motion(30, {good});
  truncated.resize(truncated.size() - 3);
  cases.push_back({"a truncated channel", truncated});
  auto huge = worldtest::Motion(30, {good});
  DwrStoreLE16(&huge[16], 0xFFFF);  // the first channel's key count
  cases.push_back({"a key count past the block", huge});
  // Two bytes are less than the 3-byte header.
  cases.push_back({"no header", {1, 0}});
  for (const Case& c : cases) {
    MotionData d;
    EXPECT_EQ(MotionDataBind(&d, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), "pl00.fcv"), 0) << c.what;
    EXPECT_EQ(d.base, nullptr) << c.what;
    // rfind from position 0 returns 0 only when the message starts with that text.
    EXPECT_EQ(std::string(RoomBlockLastError()).rfind("pl00.fcv block: ", 0), 0u) << RoomBlockLastError();
  }
  MotFrameTable table;
  const auto frames = worldtest::FrameTable({{0, 0}, {0, 64}});
  // One byte short is refused and the exact size accepted, which pins the length check from both
  // sides.
  EXPECT_EQ(MotFrameTableBind(&table, frames.data(), static_cast<uint32_t>(frames.size()) - 1, "table"), 0);
  EXPECT_EQ(MotFrameTableBind(&table, frames.data(), static_cast<uint32_t>(frames.size()), "table"), 1);
  EXPECT_EQ(table.count, 2);
}

}  // namespace

}  // namespace world_motion_motion_data_test
