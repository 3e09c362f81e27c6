/*
 * Turns a key into generator state and XORs a buffer with the words drawn from that generator. The
 * keying methods and Reset() reseed the generator and set counter_ to 0, so the old word_ is not
 * used again. Encrypt() spends each word from its low byte up, and counter_ carries the position
 * from call to call, so a buffer may be handled in pieces of any length. Save() and Restore() copy
 * state, counter and current word together, so a keystream resumes at the very byte where it was
 * saved.
 */
#include "kbn/kbn_cipher.h"

#include <cstring>

#include "kbn/kbn_support.h"

static inline uint32_t Rotl(uint32_t v, uint32_t r) { return r == 0 ? v : (v << r) | (v >> (32 - r)); }

KbnGCACipher::KbnGCACipher() { Reset(); }

void KbnGCACipher::SetKeyText(const std::string& key) {
  constexpr int kN = KbnMersenneTwister::kN;
  counter_ = 0;
  uint32_t fold[kN] = {};
  for (size_t i = 0; i < key.size(); ++i) {
    const int32_t s = static_cast<int8_t>(key[i]);
    uint32_t v = static_cast<uint32_t>(s);
    // Spreads the byte over the word: 'A' gives 0x41414141, while 0x80, being sign-extended, gives
    // 0xFFFFFF80.
    v |= v << 8;
    v |= v << 16;
    const size_t j = (i + 1) % kN;
    fold[j] = v ^ (fold[j] << 8);
  }
  // The part of fold in use, at most kN words. For a one-byte key it is 2: fold[0], still 0,
  // leaves the even words alone and fold[1] changes the odd ones.
  const size_t l = key.size() + 1 < static_cast<size_t>(kN) ? key.size() + 1 : kN;
  uint32_t words[kN];
  KbnMersenneTwister::ExpandSeed(KbnGetSettings().generatorSeed, words);
  for (int i = 0; i < kN; ++i) words[i] ^= fold[static_cast<size_t>(i) % l];
  generator_.SeedWords(words, kN);
}

void KbnGCACipher::SetKeyWords(const uint32_t* words, int count) {
  counter_ = 0;
  generator_.SeedWords(words, count);
}

void KbnGCACipher::SetKeySeed(uint32_t seed) {
  counter_ = 0;
  generator_.Seed(seed);
}

void KbnGCACipher::Reset() {
  counter_ = 0;
  generator_.Seed(KbnGetSettings().generatorSeed);
}

uint32_t KbnGCACipher::NextWord() {
  uint32_t u[8];
  generator_.Next8(u);
  uint32_t a = u[1] ^ u[3];
  a ^= a >> 16;
  const uint32_t r = (a ^ (a >> 8)) & 31;
  uint32_t w = Rotl(u[0] ^ u[2], r);
  uint32_t b = u[5] ^ u[7];
  b ^= b >> 16;
  const uint32_t r2 = (b ^ (b >> 8)) & 31;
  w ^= Rotl(u[4] ^ u[6], r2);
  return w;
}

void KbnGCACipher::Encrypt(void* buffer, size_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  size_t i = 0;
  // Finish the current word byte by byte, then whole words, then the tail.
  while (i < length && (counter_ & 3) != 0) {
    p[i++] ^= static_cast<uint8_t>(word_ >> (8 * (counter_ & 3)));
    ++counter_;
  }
  while (length - i >= 4) {
    word_ = NextWord();
    p[i] ^= static_cast<uint8_t>(word_);
    p[i + 1] ^= static_cast<uint8_t>(word_ >> 8);
    p[i + 2] ^= static_cast<uint8_t>(word_ >> 16);
    p[i + 3] ^= static_cast<uint8_t>(word_ >> 24);
    i += 4;
    counter_ += 4;
  }
  while (i < length) {
    if ((counter_ & 3) == 0) word_ = NextWord();
    p[i++] ^= static_cast<uint8_t>(word_ >> (8 * (counter_ & 3)));
    ++counter_;
  }
}

void KbnGCACipher::Decrypt(void* buffer, size_t length) { Encrypt(buffer, length); }

void KbnGCACipher::Save(KbnGCACipherSnapshot* out) const {
  std::memcpy(out->state, generator_.StateWords(), sizeof(out->state));
  out->counter = counter_;
  out->word = word_;
  out->index = generator_.Index();
}

void KbnGCACipher::Restore(const KbnGCACipherSnapshot& snapshot) {
  generator_.LoadState(snapshot.state, snapshot.index);
  counter_ = snapshot.counter;
  word_ = snapshot.word;
}
