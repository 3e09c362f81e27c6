// The shared generator's sequence from its boot seed, its fixed point, and the caller-held generator.
#include "prog/runtime/maths/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace runtime_maths_random_test {

namespace {

TEST(Random, TheSharedSequenceFromTheBootSeed) {
  MathRandSeed(0x0D37);
  std::vector<uint32_t> got;
  for (int i = 0; i < 8; ++i) got.push_back(MathRand());
  // s' = (((s >> 8) + (s >> 1 & 0xFF)) & 0xFF) << 8 | (s >> 1 & 0xFF), the high byte returned.
  EXPECT_EQ(got, (std::vector<uint32_t>{0xA8, 0xF5, 0x9B, 0x6E, 0xD7, 0x8B, 0x65, 0x52}));
  EXPECT_EQ(MathRandState(), 0x52ED);
}

TEST(Random, TheFixedPointZeroIsLeft) {
  MathRandSeed(0);
  EXPECT_EQ(MathRand(), 1u);
  EXPECT_EQ(MathRandState(), 0x0101);
}

TEST(Random, FloatsStayInTheirRanges) {
  MathRandSeed(0x0D37);
  for (int i = 0; i < 20000; ++i) {
    const float f = MathRandF();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    const float s = MathRandSF();
    ASSERT_GE(s, -1.0f);
    ASSERT_LT(s, 1.0f);
  }
}

TEST(Random, CallerHeldGeneratorsAreIndependent) {
  MathRandSeed(0x1234);
  uint32_t a = 1, b = 1;
  const float first = MathRandLcgF(&a);
  EXPECT_EQ(a, 1u * 1664525u + 1013904223u);
  EXPECT_FLOAT_EQ(first, static_cast<float>(a & 0x7FFFFFu) / 8388608.0f);
  MathRandLcgF(&a);
  EXPECT_EQ(MathRandLcgF(&b), first);  // b is unaffected by a
  EXPECT_EQ(MathRandState(), 0x1234);  // and so is the shared state
  uint32_t c = 7;
  for (int i = 0; i < 1000; ++i) {
    const float s = MathRandLcgSF(&c);
    ASSERT_GE(s, -1.0f);
    ASSERT_LT(s, 1.0f);
  }
}

}  // namespace

}  // namespace runtime_maths_random_test
