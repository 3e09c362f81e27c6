/*
 * Produces 32-bit random words in blocks of 624. Seeding fills the state and regenerates it at
 * once; Regenerate advances the state in place and Temper derives the output block from it. Next
 * and Next8 hand out that block through a shared index and start a new one when it runs out.
 */
#include "kbn/kbn_random.h"

#include <cstring>

#include "kbn/kbn_support.h"

KbnMersenneTwister::KbnMersenneTwister() {
  useMmx_ = KbnCpuHasMmx();
  Seed(KbnGetSettings().generatorSeed);
}

// Each word joins the upper halves of two successive generator values. For x = 1 the first half is
// 0 and the next value is 69070, whose upper half is 1, so out[0] is 1.
void KbnMersenneTwister::ExpandSeed(uint32_t x, uint32_t* out) {
  for (int i = 0; i < kN; ++i) {
    uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= x >> 16;
    x = 69069u * x + 1u;
    out[i] = word;
  }
}

void KbnMersenneTwister::Seed(uint32_t x) {
  ExpandSeed(x, state_);
  Regenerate();
}

void KbnMersenneTwister::SeedWords(const uint32_t* w, int k) {
  if (k <= 0) {
    std::memset(state_, 0, sizeof(state_));
  } else {
    for (int i = 0; i < kN; ++i) state_[i] = w[i % k];
  }
  Regenerate();
}

// One regeneration form serves both processor paths: the outputs are the same either way.
void KbnMersenneTwister::Regenerate() {
  constexpr uint32_t kMatrix = 0x9908B0DFu, kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;
  state_[kN] = state_[0];
  int i = 0;
  for (; i < kN - kM; ++i) {
    const uint32_t y = (state_[i] & kUpper) | (state_[i + 1] & kLower);
    state_[i] = state_[i + kM] ^ (y >> 1) ^ ((0u - (y & 1)) & kMatrix);
  }
  for (; i < kN - 1; ++i) {
    const uint32_t y = (state_[i] & kUpper) | (state_[i + 1] & kLower);
    // From i = 227 on, the partner index wraps to 0, so these words build on ones already replaced
    // in this pass. The order of the loops therefore matters.
    state_[i] = state_[i + kM - kN] ^ (y >> 1) ^ ((0u - (y & 1)) & kMatrix);
  }
  const uint32_t y = (state_[kN - 1] & kUpper) | (state_[0] & kLower);
  state_[kN - 1] = state_[kM - 1] ^ (y >> 1) ^ ((0u - (y & 1)) & kMatrix);
  Temper();
  index_ = 0;
}

void KbnMersenneTwister::Temper() {
  for (int i = 0; i < kN; ++i) {
    uint32_t y = state_[i];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    output_[i] = y;
  }
}

uint32_t KbnMersenneTwister::Next() {
  if (index_ >= kN) Regenerate();
  return output_[index_++];
}

void KbnMersenneTwister::Next8(uint32_t* out) {
  if (index_ + 8 <= kN) {
    std::memcpy(out, output_ + index_, 8 * sizeof(uint32_t));
    index_ += 8;
    return;
  }
  // At index 620 this takes four old words, regenerates, then takes four new ones.
  for (int i = 0; i < 8; ++i) out[i] = Next();
}

void KbnMersenneTwister::LoadState(const uint32_t* words, int index) {
  std::memcpy(state_, words, sizeof(uint32_t) * kN);
  state_[kN] = state_[0];
  Temper();
  // An index of 624 is valid: the next call to Next regenerates.
  index_ = index < 0 ? 0 : (index > kN ? kN : index);
}
