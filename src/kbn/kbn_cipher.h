// The archive cipher: XOR with a keystream made from the generator's outputs, in place, so that
// enciphering and deciphering are the same operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kbn/kbn_random.h"

// A compact copy of a cipher's position (the generator's state words, not its tempered outputs).
struct KbnGCACipherSnapshot {
  uint32_t state[KbnMersenneTwister::kN];
  uint32_t counter;
  uint32_t word;
  int32_t index;
};

class KbnGCACipher {
 public:
  KbnGCACipher();
  virtual ~KbnGCACipher() = default;
  KbnGCACipher(const KbnGCACipher&) = default;
  KbnGCACipher& operator=(const KbnGCACipher&) = default;

  // Each keying restarts the keystream.
  virtual void SetKeyText(const std::string& key);
  virtual void SetKeyWords(const uint32_t* words, int count);
  virtual void SetKeySeed(uint32_t seed);
  // Keys with the library's generator seed.
  virtual void Reset();
  virtual void Encrypt(void* buffer, size_t length);
  virtual void Decrypt(void* buffer, size_t length);

  void Save(KbnGCACipherSnapshot* out) const;
  void Restore(const KbnGCACipherSnapshot& snapshot);

  uint32_t GetCounter() const { return counter_; }

 private:
  uint32_t NextWord();

  uint32_t counter_ = 0;
  uint32_t word_ = 0;
  KbnMersenneTwister generator_;
};
