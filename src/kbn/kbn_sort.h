// Block-sorting transform of the GCF codec.
//
// Rotations of the n-byte block are sorted lexicographically (unsigned bytes); equal rotations of a
// periodic block keep the order of their starts. Output L[i] is the byte in front of the i-th
// rotation; the primary index is the position of the unrotated block.
//
// The sort presorts by the first 8 bytes with a 16-bit radix, then merge-sorts groups of up to 256
// and refines larger groups byte by byte. With a budget, the work (one unit per extra equal byte
// compared, sixteen per index per radix pass) is capped at 0x0FFFFFFF for the whole block, past
// which KbnGCAAddNoise is thrown.
#pragma once

#include <cstdint>

class KbnBlockSorter {
 public:
  // The four index arrays hold at least n entries each; counts holds kBlockSortCountEntries.
  KbnBlockSorter(uint32_t* index, uint32_t* temp, uint32_t* group_size, uint32_t* group_depth, uint32_t* counts)
      : index_(index), temp_(temp), group_size_(group_size), group_depth_(group_depth), counts_(counts) {}

  static constexpr uint32_t kBlockSortCountEntries = 2 * 65536;

  // block holds 2n bytes of room with the n literals at its start (1 <= n <= 1 MiB); the sort copies
  // them behind themselves. Writes L into dst and returns the primary index; with_budget throws
  // KbnGCAAddNoise when the work budget runs out.
  uint32_t Sort(uint8_t* dst, uint8_t* block, uint32_t n, bool with_budget);

  // Statistics of the last output: the fraction of bytes equal to the one before (the first compared
  // with 0) and the deviation of the byte histogram.
  double RepeatFraction() const { return repeat_fraction_; }
  double Deviation() const { return deviation_; }

  // The sort's parts, over index[first..last] (inclusive).
  void MergeSort(uint32_t first, uint32_t last);
  void RadixRefine(uint32_t first, uint32_t last, uint32_t depth);
  // True when the rotation at a is greater than the one at b over length bytes from the data offset.
  bool CompareTwo(uint32_t a, uint32_t b, uint32_t length);

  uint32_t WorkCounter() const { return counter_; }

 private:
  void CheckBudget();
  void Presort();

  uint32_t* index_;
  uint32_t* temp_;
  uint32_t compare_length_ = 0;
  uint32_t data_offset_ = 0;
  uint32_t* group_size_;
  uint32_t* group_depth_;
  uint32_t* counts_;
  uint32_t base_length_ = 0;
  uint32_t base_offset_ = 0;
  uint32_t counter_ = 0;
  uint32_t mask_ = 0;
  const uint8_t* block_ = nullptr;
  uint32_t n_ = 0;
  double repeat_fraction_ = 0.0;
  double deviation_ = 0.0;
};

// Inverse transform: writes the n literals into dst from L and the primary index (< n). next holds n
// entries of work. Blocks of 16 KiB and more are walked in pieces side by side.
void KbnUnsortBlock(uint8_t* dst, const uint8_t* L, uint32_t n, uint32_t primary, uint32_t* next);
