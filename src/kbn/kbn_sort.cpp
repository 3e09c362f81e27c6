#include "kbn/kbn_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kbn/kbn_exception.h"

namespace {

constexpr uint32_t kBudgetLimit = 0x10000000u;
constexpr uint32_t kMergeGroupMax = 256;

uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void KbnBlockSorter::CheckBudget() {
  counter_ &= mask_;
  if (counter_ >= kBudgetLimit) throw KbnGCAAddNoise();
}

bool KbnBlockSorter::CompareTwo(uint32_t a, uint32_t b, uint32_t length) {
  const uint8_t* x = block_ + a + data_offset_;
  const uint8_t* y = block_ + b + data_offset_;
  uint32_t j = 0;
  while (j + 8 <= length) {
    const uint64_t diff = Load8(x + j) ^ Load8(y + j);
    if (diff != 0) {
      j += static_cast<uint32_t>(__builtin_ctzll(diff)) / 8;  // little-endian: the first differing byte
      counter_ += j;
      return x[j] > y[j];
    }
    j += 8;
  }
  while (j < length && x[j] == y[j]) ++j;
  if (j == length) {
    counter_ += length != 0 ? length - 1 : 0;  // equal over the whole length: not greater
    return false;
  }
  counter_ += j;
  return x[j] > y[j];
}

void KbnBlockSorter::MergeSort(uint32_t first, uint32_t last) {
  if (last <= first) return;
  if (last - first == 1) {
    if (CompareTwo(index_[first], index_[last], compare_length_)) std::swap(index_[first], index_[last]);
    return;
  }
  const uint32_t mid = first + (last - first) / 2;
  MergeSort(first, mid);
  MergeSort(mid + 1, last);
  std::memcpy(temp_ + first, index_ + first, (mid - first + 1) * sizeof(uint32_t));
  uint32_t left = first;
  uint32_t right = mid + 1;
  uint32_t out = first;
  while (left <= mid && right <= last) {
    if (CompareTwo(temp_[left], index_[right], compare_length_)) {
      index_[out++] = index_[right++];
    } else {
      index_[out++] = temp_[left++];
    }
  }
  while (left <= mid) index_[out++] = temp_[left++];
  CheckBudget();
}

void KbnBlockSorter::RadixRefine(uint32_t first, uint32_t last, uint32_t depth) {
  const uint32_t scan_end = last;
  const uint32_t tail = n_ - 8;  // bytes compared after the presort
  uint32_t s = first;
  uint32_t e = last;
  uint32_t d = depth;
  for (;;) {
    const uint32_t k = e - s + 1;
    const uint8_t* key = block_ + 8 + d;
    uint32_t count[256] = {};
    for (uint32_t i = s; i <= e; ++i) ++count[key[index_[i]]];
    uint32_t end[256];
    uint32_t acc = 0;
    for (uint32_t v = 0; v < 256; ++v) {
      if (count[v] != 0) {
        group_size_[s + acc] = count[v];
        group_depth_[s + acc] = d;
      }
      acc += count[v];
      end[v] = acc;
    }
    for (uint32_t i = e + 1; i-- > s;) temp_[s + --end[key[index_[i]]]] = index_[i];
    std::memcpy(index_ + s, temp_ + s, k * sizeof(uint32_t));
    counter_ += 16 * k;
    if (d + 1 == tail) s += k;  // the last byte is compared: these rotations are in order

    for (;;) {
      if (s >= scan_end) return;
      const uint32_t g = group_size_[s];
      if (g <= 1) {
        s += 1;
        continue;
      }
      const uint32_t gd = group_depth_[s];
      if (g <= kMergeGroupMax) {
        data_offset_ = 8 + gd + 1;
        compare_length_ = tail - (gd + 1);
        MergeSort(s, s + g - 1);
        s += g;
        continue;
      }
      e = s + g - 1;
      d = gd + 1;
      CheckBudget();
      break;
    }
  }
}

void KbnBlockSorter::Presort() {
  const uint8_t* b = block_;
  const uint32_t n = n_;
  uint32_t* ends = counts_;
  uint32_t* pos = counts_ + 65536;
  std::memset(ends, 0, 65536 * sizeof(uint32_t));
  // The pairs at any offset of a rotated block form the same multiset, so one count serves all passes.
  for (uint32_t i = 0; i < n; ++i) ++ends[(b[i] << 8) | b[i + 1]];
  uint32_t acc = 0;
  for (uint32_t v = 0; v < 65536; ++v) {
    acc += ends[v];
    ends[v] = acc;
  }
  // Least significant pair first: offsets 6, 4, 2, 0; each pass stable.
  std::memcpy(pos, ends, 65536 * sizeof(uint32_t));
  for (uint32_t i = n; i-- > 0;) temp_[--pos[(b[i + 6] << 8) | b[i + 7]]] = i;
  const uint32_t offsets[3] = {4, 2, 0};
  uint32_t* src = temp_;
  uint32_t* dst = index_;
  for (uint32_t off : offsets) {
    std::memcpy(pos, ends, 65536 * sizeof(uint32_t));
    for (uint32_t i = n; i-- > 0;) {
      const uint32_t r = src[i];
      dst[--pos[(b[r + off] << 8) | b[r + off + 1]]] = r;
    }
    std::swap(src, dst);
  }
  // temp_ -> index_ -> temp_ -> index_: the presorted order is in index_.
}

uint32_t KbnBlockSorter::Sort(uint8_t* dst, uint8_t* block, uint32_t n, bool with_budget) {
  repeat_fraction_ = 0.0;
  deviation_ = 0.0;
  if (n == 0) return 0;
  std::memcpy(block + n, block, n);
  block_ = block;
  n_ = n;
  counter_ = 0;
  mask_ = with_budget ? 0xFFFFFFFFu : 0u;

  if (n < 64) {
    for (uint32_t i = 0; i < n; ++i) index_[i] = i;
    base_length_ = compare_length_ = n;
    base_offset_ = data_offset_ = 0;
    MergeSort(0, n - 1);
  } else {
    Presort();
    base_length_ = n - 8;
    base_offset_ = 8;
    uint32_t i = 0;
    while (i < n) {
      const uint64_t head = Load8(block + index_[i]);
      uint32_t j = i + 1;
      while (j < n && Load8(block + index_[j]) == head) ++j;
      const uint32_t g = j - i;
      if (g >= 2 && g <= kMergeGroupMax) {
        compare_length_ = base_length_;
        data_offset_ = base_offset_;
        MergeSort(i, j - 1);
      } else if (g > kMergeGroupMax) {
        RadixRefine(i, j - 1, 0);
      }
      i = j;
    }
  }

  uint32_t primary = 0;
  uint32_t histogram[256] = {};
  uint32_t repeats = 0;
  uint8_t prev = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t r = index_[i];
    if (r == 0) primary = i;
    const uint8_t c = block[n + r - 1];
    dst[i] = c;
    ++histogram[c];
    if (c == prev) ++repeats;
    prev = c;
  }
  repeat_fraction_ = static_cast<double>(repeats) / static_cast<double>(n);
  double sum = 0.0;
  for (uint32_t v = 0; v < 256; ++v) {
    const double x = static_cast<double>(histogram[v]) * 256.0 / static_cast<double>(n) - 1.0;
    sum += x * x;
  }
  deviation_ = std::sqrt(sum * (1.0 / 255.0));
  return primary;
}

namespace {

constexpr uint32_t kWalkers = 48;          // chain pieces walked side by side
constexpr uint32_t kPiecesMinLength = 1u << 14;  // shorter blocks are walked as one chain
constexpr uint32_t kStartMark = 0x80000000u;
constexpr uint32_t kPositionMask = 0x7FFFFFFFu;
constexpr uint32_t kSweepRounds = 64;      // steps between the sweeps that take finished pieces out

// The inverse walk visits state p, emits the byte of next[p] and goes on to its position. A single walk
// waits for one cache miss per byte, so the cycle is cut at kWalkers states (the primary's first) and
// the pieces are walked side by side, their misses overlapping: once to learn where each piece meets
// the next start (its own, after a whole cycle, included), once to write each piece at its place. The
// inner loops take no branch on the loaded entries, so that the loads of all pieces stay in flight.
// False, with next unmarked, when the primary's cycle is shorter than the block (a periodic block):
// then only the single walk is right.
bool UnsortInPieces(uint8_t* dst, uint32_t n, uint32_t primary, uint32_t* next) {
  uint32_t starts[kWalkers];
  uint32_t count = 0;
  for (uint32_t j = 0; j < kWalkers; ++j) {
    const uint32_t s = j == 0 ? primary : static_cast<uint32_t>(uint64_t{j} * n / kWalkers);
    if (next[s] & kStartMark) continue;
    next[s] |= kStartMark;
    starts[count++] = s;
  }

  // Pass 1. A piece that meets a start stays on it (its length stops growing) until the next sweep
  // takes it out of the round.
  uint32_t length[kWalkers];
  uint32_t follower[kWalkers];
  uint32_t pos[kWalkers];
  uint32_t len[kWalkers];
  uint32_t id[kWalkers];
  for (uint32_t j = 0; j < count; ++j) {
    pos[j] = (next[starts[j]] & kPositionMask) >> 8;
    len[j] = 1;
    id[j] = j;
  }
  uint32_t active = count;
  while (active > 0) {
    for (uint32_t r = 0; r < kSweepRounds; ++r) {
      for (uint32_t k = 0; k < active; ++k) {
        const uint32_t p = pos[k];
        const uint32_t v = next[p];
        const uint32_t stop = v >> 31;
        pos[k] = stop ? p : v >> 8;
        len[k] += stop ^ 1;
      }
    }
    for (uint32_t k = 0; k < active;) {
      if (!(next[pos[k]] & kStartMark)) {
        ++k;
        continue;
      }
      uint32_t f = 0;
      while (starts[f] != pos[k]) ++f;
      follower[id[k]] = f;
      length[id[k]] = len[k];
      --active;
      pos[k] = pos[active];
      len[k] = len[active];
      id[k] = id[active];
    }
  }
  for (uint32_t j = 0; j < count; ++j) next[starts[j]] &= ~kStartMark;
  // The pieces in output order from the primary's; they must cover the block.
  uint32_t offset[kWalkers];
  uint64_t at = 0;
  uint32_t j = 0;
  for (uint32_t seen = 0; seen < count; ++seen) {
    offset[j] = static_cast<uint32_t>(at);
    at += length[j];
    j = follower[j];
    if (j == 0) break;
  }
  if (at != n || j != 0) return false;

  // Pass 2: every piece writes its bytes at its offset; the shortest left sets the length of each run.
  uint8_t* out[kWalkers];
  uint32_t left[kWalkers];
  active = count;
  for (uint32_t k = 0; k < count; ++k) {
    pos[k] = starts[k];
    out[k] = dst + offset[k];
    left[k] = length[k];
  }
  while (active > 0) {
    uint32_t steps = left[0];
    for (uint32_t k = 1; k < active; ++k) steps = std::min(steps, left[k]);
    for (uint32_t r = 0; r < steps; ++r) {
      for (uint32_t k = 0; k < active; ++k) {
        const uint32_t v = next[pos[k]];
        out[k][r] = static_cast<uint8_t>(v);
        pos[k] = v >> 8;
      }
    }
    for (uint32_t k = 0; k < active;) {
      out[k] += steps;
      left[k] -= steps;
      if (left[k] == 0) {
        --active;
        pos[k] = pos[active];
        out[k] = out[active];
        left[k] = left[active];
      } else {
        ++k;
      }
    }
  }
  return true;
}

}  // namespace

void KbnUnsortBlock(uint8_t* dst, const uint8_t* L, uint32_t n, uint32_t primary, uint32_t* next) {
  if (n == 0) return;
  if (n > (1u << 24)) throw KbnException(KbnException::kCodeRead, "GCF block: too long to unsort");
  if (primary >= n) throw KbnException(KbnException::kCodeRead, "GCF block: primary index out of range");
  // Four partial counts, so that runs of one byte do not wait on one counter.
  uint32_t counts[4][256] = {};
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++counts[0][L[i]];
    ++counts[1][L[i + 1]];
    ++counts[2][L[i + 2]];
    ++counts[3][L[i + 3]];
  }
  for (; i < n; ++i) ++counts[0][L[i]];
  uint32_t start[256];
  uint32_t acc = 0;
  for (uint32_t v = 0; v < 256; ++v) {
    start[v] = acc;
    acc += counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
  }
  // Each entry holds the next position and the byte found there (n <= 2^24), so that every step of the
  // walk is one dependent load.
  for (i = 0; i < n; ++i) next[start[L[i]]++] = (i << 8) | L[i];
  if (n >= kPiecesMinLength && n < kStartMark >> 8 && UnsortInPieces(dst, n, primary, next)) return;
  uint32_t p = primary;
  for (i = 0; i < n; ++i) {
    const uint32_t v = next[p];
    p = v >> 8;
    dst[i] = static_cast<uint8_t>(v);
  }
}
