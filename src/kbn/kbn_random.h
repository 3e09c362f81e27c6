// MT19937 random generator: 624 words of state, tempered outputs made 624 at a time.
#pragma once

#include <cstdint>

class KbnMersenneTwister {
 public:
  static constexpr int kN = 624;
  static constexpr int kM = 397;

  // Seeds with the library's generator seed (KbnSettings).
  KbnMersenneTwister();

  // The seeding of the 1998 reference: two linear-congruential steps per state word.
  void Seed(uint32_t x);
  // State word i = w[i mod k].
  void SeedWords(const uint32_t* w, int k);
  uint32_t Next();
  // The next eight outputs in order (what one keystream word takes).
  void Next8(uint32_t* out);

  // The 624 words that Seed(x) puts into the state before it regenerates.
  static void ExpandSeed(uint32_t x, uint32_t* out);

  // Compact copies for the archive's keystream snapshots: the state words and the output index; the
  // tempered outputs are rebuilt from the state on load.
  const uint32_t* StateWords() const { return state_; }
  int Index() const { return index_; }
  void LoadState(const uint32_t* words, int index);

  int UsesMmx() const { return useMmx_; }

 private:
  void Regenerate();
  void Temper();

  uint32_t state_[kN + 1];
  uint32_t output_[kN];
  int index_ = 0;
  int useMmx_ = 0;
};
