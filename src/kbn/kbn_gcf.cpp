/*
 * Codes a block in three stages and decodes it by undoing them in reverse. Compress has LzEncode
 * split the input into literals and a match stream, sorts the literals, and hands the sorted bytes
 * to ModelEncode; if the result is not smaller than the stored form, Store writes the block
 * instead. DecodeBlock checks the header, runs ModelDecode, reverses the sort and any noise, and
 * lets LzDecode merge literals and matches into the destination. The stages share the buffers and
 * adaptive models in Work, which InitCodec must allocate before a coded block can be handled;
 * stored blocks need none of it. Both directions must reset and update the models in the same
 * order, or the decoded symbols drift from the coded ones.
 */
#include "kbn/kbn_gcf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kbn/kbn_endian.h"
#include "kbn/kbn_range.h"
#include "kbn/kbn_sort.h"

namespace {

// Marks a context that has no earlier position; real positions stay far below it because a block
// holds at most 1 MiB.
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
// Part of the format: the match stream holds the length minus this value, so both directions must
// agree on it.
constexpr uint32_t kLzMinMatch = 64;
constexpr uint32_t kLzShift = 6;
constexpr uint32_t kGammaBits = 32;
// Spacing of the literals that noise alters. Compress and DecodeBlock must use the same step,
// since the second XOR undoes the first.
constexpr uint32_t kNoiseStep = 1023;
// Sorted bytes between two progress reports. Each report adds half of this, because the symbol
// stage accounts for half of the literals' share of the progress.
constexpr uint32_t kProgressStep = 65536;
constexpr uint32_t kSortedSize = kGcfMaxBlockLength;
constexpr uint32_t kLiteralSize = 2 * kGcfMaxBlockLength;
constexpr uint32_t kIndexEntries = kGcfMaxBlockLength;
// The symbol trees decode branch-free where the stream takes at least 3 bytes per 10 symbols (2.4 bits
// a symbol: there the branching form mispredicts more than it saves), chosen anew every span.
constexpr uint32_t kFlatRateNumerator = 3;
constexpr uint32_t kFlatRateDenominator = 10;
constexpr uint32_t kFlatSpan = 4096;

[[noreturn]] void Invalid(const std::string& what) {
  throw KbnException(KbnException::kCodeRead, "GCF block: " + what);
}

// Gives 0 for a magic that has no header form. DecodeBlockInto turns that into a return of 0,
// while SkipBlock throws.
uint32_t HeaderSizeFor(uint32_t magic) {
  if (magic == kGcfMagicStored) return kGcfStoredHeaderSize;
  if (magic == kGcfMagicFixed) return kGcfFixedHeaderSize;
  if (magic == kGcfMagicModel) return kGcfModelHeaderSize;
  return 0;
}

// The fields of a model word.
struct DynamicModel {
  // Tells ModelDecodeSpan whether the fields can be used as template arguments.
  static constexpr bool kConstant = false;
  bool mtf;
  bool runs;
  uint32_t w;   // symbol mixing weight
  uint32_t wr;  // run-count mixing weight
  uint32_t s0;  // order-0 symbol shift
  uint32_t r0;  // order-0 run-count shift
  uint32_t s1;  // context symbol shift
  uint32_t r1;  // context run-count shift

  // Unpacks the word by position: 0x203050 gives w = 2, s0 = 3 and s1 = 5, with move-to-front and
  // runs off. The noise bit is ignored here, so a word may be passed with or without it.
  explicit DynamicModel(uint32_t word)
      : mtf((word & kGcfModelMtf) != 0),
        runs((word & kGcfModelRuns) != 0),
        w((word >> 20) & 15),
        wr((word >> 16) & 15),
        s0((word >> 12) & 15),
        r0((word >> 8) & 15),
        s1((word >> 4) & 15),
        r1(word & 15) {}

  // Every probability that codes a bit must stay within 1 to 4095: weights of at most 4 and a shift of
  // at least 1 for every model that takes part.
  bool Valid() const {
    if (s0 == 0 || w > 4 || (w != 0 && s1 == 0)) return false;
    // Fields of a model that takes no part are not checked: 0x201030 has r0 = 0 and still passes
    // because its runs bit is off.
    if (runs && (r0 == 0 || wr > 4 || (wr != 0 && r1 == 0))) return false;
    return true;
  }
};

// The context-mixed words ChooseModel picks, by the sort's repeat fraction r and deviation d.
constexpr uint32_t kModelRepeatsSpread = 0x301030u;  // r > 0.7, d > 7
constexpr uint32_t kModelRepeats = 0x201030u;        // r > 0.7
constexpr uint32_t kModelFewRepeats = 0x203050u;     // r < 0.2
constexpr uint32_t kModelMiddle = 0x202040u;

// A model word known at compile time: the "GCF1" word and the words ChooseModel picks code with
// constant shifts.
template <uint32_t Word>
struct ConstantModel {
  static constexpr bool kConstant = true;
  static constexpr bool mtf = (Word & kGcfModelMtf) != 0;
  static constexpr bool runs = (Word & kGcfModelRuns) != 0;
  static constexpr uint32_t w = (Word >> 20) & 15;
  static constexpr uint32_t wr = (Word >> 16) & 15;
  static constexpr uint32_t s0 = (Word >> 12) & 15;
  static constexpr uint32_t r0 = (Word >> 8) & 15;
  static constexpr uint32_t s1 = (Word >> 4) & 15;
  static constexpr uint32_t r1 = Word & 15;
};
using FixedModel = ConstantModel<kGcfModelFixed>;
// A "GCF1" block carries no model word, so its decoding rests entirely on this constant; the
// assertion stops the build if the word and its expected fields part ways.
static_assert(FixedModel::mtf && FixedModel::runs && FixedModel::w == 0 && FixedModel::s0 == 5 && FixedModel::r0 == 6);

// Counts equal leading bytes, at most max, eight at a time. The lowest set bit of the XOR lies in
// the first differing byte when words load little-endian: with x ^ y = 0x50000 the bit number is
// 16, and 16 / 8 adds 2 equal bytes. The two ranges may overlap, as nothing is written.
uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t max) {
  uint32_t j = 0;
  while (j + 8 <= max) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + j, 8);
    std::memcpy(&y, b + j, 8);
    if (x != y) return j + static_cast<uint32_t>(__builtin_ctzll(x ^ y)) / 8;
    j += 8;
  }
  while (j < max && a[j] == b[j]) ++j;
  return j;
}

}  // namespace

// Memory reused from block to block. Each stage resets the models and position table it uses, so
// no block depends on what the one before left here. The match positions in table are finished
// with before the sort takes the same memory for its counts.
struct KbnGcfCodec::Work {
  std::unique_ptr<uint8_t[]> input;        // a coded block being decoded
  std::unique_ptr<uint8_t[]> output;       // free for the caller's coded blocks
  std::unique_ptr<uint8_t[]> sorted;       // sorted bytes
  std::unique_ptr<uint8_t[]> literal_out;  // decoding: literals after the inverse sort
  std::unique_ptr<uint8_t[]> literals;     // coding: literals and the sort's second copy
  std::unique_ptr<uint32_t[]> index;
  std::unique_ptr<uint32_t[]> temp;
  std::unique_ptr<uint32_t[]> group_size;
  std::unique_ptr<uint32_t[]> group_depth;
  std::unique_ptr<uint32_t[]> table;       // long-match positions and radix counts
  // Each context, the byte of the run before, owns 256 consecutive entries, hence the offset ctx *
  // 256; run1 is laid out the same way with 32 entries per context.
  std::unique_ptr<KbnRangeProb[]> sym1;    // 256 context symbol trees
  std::unique_ptr<KbnRangeProb[]> run1;    // 256 context run-count sets
  KbnRangeProb sym0[256];
  KbnRangeProb run0[32];
  KbnRangeProb lz_run[32];
  KbnRangeProb lz_match[32];
  // Byte values in order of last use, most recent first. It must stay a permutation of 0 to 255,
  // as the search in ModelEncode has no other end.
  uint8_t mtf[256];
  std::vector<uint8_t> symbol_stream;
  std::vector<uint8_t> match_stream;

  void ResetOrder0Models() {
    std::fill_n(sym0, 256, kRangeProbInit);
    std::fill_n(run0, 32, kRangeProbInit);
  }
  void ResetAllModels() {
    ResetOrder0Models();
    std::fill_n(sym1.get(), 256 * 256, kRangeProbInit);
    std::fill_n(run1.get(), 256 * 32, kRangeProbInit);
  }
  // Clears the context tables (65536 and 8192 entries) just for models that mix them in; with both
  // weights 0 they are not read, and the fill is saved. The list restarts in ascending order in
  // both directions.
  template <class M>
  void ResetFor(const M& m) {
    if (m.w != 0 || m.wr != 0) {
      ResetAllModels();
    } else {
      ResetOrder0Models();
    }
    for (uint32_t i = 0; i < 256; ++i) mtf[i] = static_cast<uint8_t>(i);
  }

  // Moves the byte at list position pos to the front and returns it.
  uint8_t MoveToFront(uint32_t pos) {
    const uint8_t b = mtf[pos];
    // Runs downward so that no byte is overwritten before it has moved: position 2 of a, b, c
    // gives c, a, b.
    for (uint32_t i = pos; i > 0; --i) mtf[i] = mtf[i - 1];
    mtf[0] = b;
    return b;
  }

  // Returns the number of literals left in literals; the matches go to match_stream as pairs of
  // literal run and match length, closed by a final run.
  uint32_t LzEncode(const uint8_t* src, uint32_t len);
  void LzDecode(uint8_t* dst, uint32_t length, const uint8_t* lit, uint32_t n, const uint8_t* stream, size_t size);
  template <class M>
  bool ModelEncode(const M& m, const uint8_t* in, uint32_t n, size_t limit, KbnGcfCodec& codec);
  template <class M>
  void ModelDecode(const M& m, const uint8_t* stream, size_t size, uint8_t* out, uint32_t n, KbnGcfCodec& codec);
  // Decodes symbols from out[at] until at reaches end (or passes it by a run), the trees branch-free
  // when Flat and the model is a constant one.
  template <bool Flat, class M>
  void ModelDecodeSpan(const M& m, KbnRangeDecoder& decoder, uint8_t* out, uint32_t n, uint32_t& at, uint32_t end,
                       uint32_t& context);
  // ModelDecode with the word's fields as constants when it is one of Words; false when it is none.
  template <uint32_t... Words>
  bool ModelDecodeConstant(uint32_t word, const uint8_t* stream, size_t size, uint8_t* out, uint32_t n,
                           KbnGcfCodec& codec) {
    // The fold stops at the first equal word, decodes with it and yields true; the comma supplies
    // that value because ModelDecode returns nothing. When no word is equal, nothing has been
    // decoded and the caller must use DynamicModel.
    return ((word == Words && (ModelDecode(ConstantModel<Words>(), stream, size, out, n, codec), true)) || ...);
  }
};

// ---- long-match pre-pass ----

uint32_t KbnGcfCodec::Work::LzEncode(const uint8_t* src, uint32_t len) {
  // Indexed by the two bytes before a position, so the table needs at least 65536 entries. It
  // keeps the latest position for each such pair, and no distance is coded: the decoder finds the
  // source by keeping the same table.
  uint32_t* pos = table.get();
  std::fill_n(pos, 65536, kNoPosition);
  std::fill_n(lz_run, 32, kRangeProbInit);
  std::fill_n(lz_match, 32, kRangeProbInit);
  match_stream.clear();
  match_stream.reserve(len / 8 + 1024);
  KbnRangeEncoder enc(match_stream);
  uint8_t* lit = literals.get();
  uint32_t c = 0;
  uint32_t run = 0;
  uint32_t n = 0;
  uint32_t k = 0;
  while (k < len) {
    const uint32_t p = pos[c];
    // Comparing one byte first avoids the call for most hopeless candidates. The table is empty at
    // the start, so the first byte of a block becomes a literal and a nonempty block has at least
    // one.
    if (p != kNoPosition && src[p] == src[k]) {
      const uint32_t m = MatchLength(src + p, src + k, len - k);
      if (m >= kLzMinMatch) {
        // The run is written even when it is 0, as between two adjacent matches, because the
        // decoder expects run and match to alternate.
        enc.EncodeGamma(lz_run, run, kGammaBits, kLzShift);
        enc.EncodeGamma(lz_match, m - kLzMinMatch, kGammaBits, kLzShift);
        // Positions inside the match are noted too. LzDecode does the same, and skipping them on
        // one side would make later lookups find different sources.
        for (uint32_t j = 0; j < m; ++j) {
          pos[c] = k + j;
          c = ((c << 8) | src[k + j]) & 0xFFFF;
        }
        k += m;
        run = 0;
        continue;
      }
    }
    lit[n++] = src[k];
    pos[c] = k;
    c = ((c << 8) | src[k]) & 0xFFFF;
    ++run;
    ++k;
  }
  // The closing run covers the literals after the last match and may be 0.
  enc.EncodeGamma(lz_run, run, kGammaBits, kLzShift);
  enc.Flush();
  return n;
}

namespace {

// Notes output positions [from, to) in the long-match table as the encoder does: each position under
// the two bytes before it (zeros before the block's start). `c` enters as the two bytes before `from`
// and leaves as the two bytes before `to`.
void LzNotePositions(uint32_t* pos, const uint8_t* dst, uint32_t from, uint32_t to, uint32_t& c) {
  uint32_t k = from;
  // The first two positions go one by one, since dst[k - 2] would lie before the block; missing
  // bytes count as zeros through c.
  for (; k < to && k < 2; ++k) {
    pos[c] = k;
    c = ((c << 8) | dst[k]) & 0xFFFF;
  }
  if (k == to) return;
  // Goes upward so that the latest position wins when a pair of bytes occurs more than once, as in
  // the encoder.
  for (; k < to; ++k) pos[(uint32_t{dst[k - 2]} << 8) | dst[k - 1]] = k;
  c = (uint32_t{dst[to - 2]} << 8) | dst[to - 1];
}

// dst[out, out + m) := dst[s, s + m) byte after byte (the source may run into the copy). Copied in
// chunks that never overlap: the first is the distance, each next one the distance plus all copied.
void LzCopyMatch(uint8_t* dst, uint32_t s, uint32_t out, uint32_t m) {
  // Must be at least 1, or the first chunk would be empty and the loop would not end; LzDecode
  // checks s < out beforehand. With distance 3 and m = 64 the chunks are 3, 6, 12, 24 and 19.
  // Before each chunk, done is a multiple of the distance, so restarting from s keeps the
  // repeating pattern in phase.
  const uint32_t distance = out - s;
  for (uint32_t done = 0; done < m;) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(m - done, uint64_t{distance} + done));
    std::memcpy(dst + out + done, dst + s, chunk);
    done += chunk;
  }
}

}  // namespace

void KbnGcfCodec::Work::LzDecode(uint8_t* dst, uint32_t length, const uint8_t* lit, uint32_t n,
                                 const uint8_t* stream, size_t size) {
  uint32_t* pos = table.get();
  std::fill_n(pos, 65536, kNoPosition);
  std::fill_n(lz_run, 32, kRangeProbInit);
  std::fill_n(lz_match, 32, kRangeProbInit);
  KbnRangeDecoder dec(stream, size);
  uint32_t c = 0;
  uint32_t out = 0;
  uint32_t used = 0;
  for (;;) {
    const uint32_t run = dec.DecodeGamma(lz_run, kGammaBits, kLzShift);
    // used never passes n and out never passes length, so these subtractions cannot wrap, whatever
    // run was decoded.
    if (run > n - used) Invalid("literal run passes the literal count");
    if (run > length - out) Invalid("literal run passes the block length");
    if (run != 0) {
      std::memcpy(dst + out, lit + used, run);
      // Must follow the copy, as the table keys are read back from dst.
      LzNotePositions(pos, dst, out, out + run, c);
      used += run;
      out += run;
    }
    if (out == length) break;
    // Added in 64 bits so that a decoded value near 2^32 cannot wrap to a small length and slip
    // past the check below.
    const uint64_t m = static_cast<uint64_t>(dec.DecodeGamma(lz_match, kGammaBits, kLzShift)) + kLzMinMatch;
    if (m > length - out) Invalid("long match passes the block length");
    // The source is the last position that followed the same two bytes. It must be looked up
    // before the match's own positions are noted, since those overwrite this entry.
    const uint32_t s = pos[c];
    if (s == kNoPosition || s >= out) Invalid("long match source outside the output");
    LzCopyMatch(dst, s, out, static_cast<uint32_t>(m));
    LzNotePositions(pos, dst, out, out + static_cast<uint32_t>(m), c);
    out += static_cast<uint32_t>(m);
    // When a match ends the block, the encoder's closing run of 0 is left unread.
    if (out == length) break;
  }
  // Reaching the block length is not enough: leftover literals mean that the header and the match
  // stream disagree.
  if (used != n) Invalid("literal count does not match the long-match stream");
}

// ---- symbol stage ----

template <class M>
bool KbnGcfCodec::Work::ModelEncode(const M& m, const uint8_t* in, uint32_t n, size_t limit, KbnGcfCodec& codec) {
  ResetFor(m);
  symbol_stream.clear();
  symbol_stream.reserve(n < 1024 ? 1024 : n);
  KbnRangeEncoder enc(symbol_stream);
  uint32_t ctx = 0;
  uint32_t next_mark = kProgressStep;
  uint32_t i = 0;
  while (i < n) {
    const uint8_t b = in[i];
    uint32_t count = 1;
    if (m.runs) {
      while (i + count < n && in[i + count] == b) ++count;
    }
    uint32_t symbol = b;
    if (m.mtf) {
      // Find b and shift the bytes in front of it down by one in the same pass.
      uint32_t p = 0;
      // prev carries the displaced byte along. For the list 0, 1, 2, 3 and b = 2, slots 1 and 2
      // receive 0 and 1, the front receives 2, and p ends as 2.
      uint8_t prev = mtf[0];
      if (prev != b) {
        for (p = 1;; ++p) {
          const uint8_t cur = mtf[p];
          mtf[p] = prev;
          if (cur == b) break;
          prev = cur;
        }
        mtf[0] = b;
      }
      // Runs are taken at full length, so neighbouring runs differ and position 0 can occur just
      // for the first run, when its byte is 0. Positions 1 to 255 therefore become 0 to 254, and
      // position 0 wraps to 255.
      symbol = m.runs ? ((p - 1) & 0xFF) : p;
    }
    if (m.w == 0) {
      enc.EncodeTree(sym0, symbol, 8, m.s0);
    } else if (m.w == 2) {
      enc.EncodeTreeHalf(sym0, sym1.get() + ctx * 256, symbol, 8, m.s0, m.s1);
    } else {
      enc.EncodeTreeMixed(sym0, sym1.get() + ctx * 256, symbol, 8, m.s0, m.s1, m.w);
    }
    if (m.runs) {
      if (m.wr == 0) {
        // The count is stored less one: three equal bytes are coded as one symbol and the value 2.
        enc.EncodeGamma(run0, count - 1, kGammaBits, m.r0);
      } else {
        enc.EncodeGammaMixed(run0, run1.get() + ctx * 32, count - 1, kGammaBits, m.r0, m.r1, m.wr);
      }
    }
    // The context is the byte itself, not its list position, so it is the same with move-to-front
    // on or off.
    ctx = b;
    i += count;
    while (next_mark < i) {
      codec.AddProgress(codec.progress_current_ + kProgressStep / 2);
      next_mark += kProgressStep;
    }
    if (symbol_stream.size() > limit) return false;  // it will be stored anyway
  }
  enc.Flush();
  // Checked once more, because Flush may add bytes after the last test in the loop.
  return symbol_stream.size() <= limit;
}

// Fills out with exactly n bytes, mirroring the resets and model updates of ModelEncode. The
// choice between the two tree forms is not recorded in the stream, so both must decode the same
// symbols and leave the same model state.
template <class M>
void KbnGcfCodec::Work::ModelDecode(const M& m, const uint8_t* stream, size_t size, uint8_t* out, uint32_t n,
                                    KbnGcfCodec& codec) {
  ResetFor(m);
  KbnRangeDecoder dec(stream, size);
  uint32_t ctx = 0;
  uint32_t next_mark = kProgressStep;
  uint32_t i = 0;
  // The branch-free trees pay on dense stretches: the form is chosen for the whole block first, then
  // for each span by the stream bytes that the span before took.
  bool flat = static_cast<uint64_t>(size) * kFlatRateDenominator >= static_cast<uint64_t>(n) * kFlatRateNumerator;
  while (i < n) {
    const uint32_t start = i;
    const size_t consumed = dec.Consumed();
    const uint32_t end = std::min(n, i + kFlatSpan);
    if (flat) {
      ModelDecodeSpan<true>(m, dec, out, n, i, end, ctx);
    } else {
      ModelDecodeSpan<false>(m, dec, out, n, i, end, ctx);
    }
    // Uses the symbols really produced, since a run can carry i past end. A span of 4096 that took
    // 1229 bytes stays branch-free (12290 against 12288); one that took 1228 does not.
    flat = static_cast<uint64_t>(dec.Consumed() - consumed) * kFlatRateDenominator >=
           static_cast<uint64_t>(i - start) * kFlatRateNumerator;
    if (i >= next_mark) {
      codec.AddProgress(codec.progress_current_ + kProgressStep / 2);
      next_mark += kProgressStep;
    }
  }
}

template <bool Flat, class M>
void KbnGcfCodec::Work::ModelDecodeSpan(const M& m, KbnRangeDecoder& decoder, uint8_t* out, uint32_t n,
                                        uint32_t& at, uint32_t end, uint32_t& context) {
  KbnRangeDecoder dec = decoder;  // in registers for the loop
  uint32_t ctx = context;
  uint32_t i = at;
  while (i < end) {
    uint32_t symbol;
    if (m.w == 0) {
      symbol = dec.DecodeTree(sym0, 8, m.s0);
    } else if constexpr (Flat && M::kConstant) {
      symbol = dec.template DecodeTreeMixedFlat<M::w, M::s0, M::s1>(sym0, sym1.get() + ctx * 256);
    } else if (m.w == 2) {
      symbol = dec.DecodeTreeHalf(sym0, sym1.get() + ctx * 256, 8, m.s0, m.s1);
    } else {
      symbol = dec.DecodeTreeMixed(sym0, sym1.get() + ctx * 256, 8, m.s0, m.s1, m.w);
    }
    uint32_t count = 1;
    if (m.runs) {
      const uint32_t extra = m.wr == 0 ? dec.DecodeGamma(run0, kGammaBits, m.r0)
                                       : dec.DecodeGammaMixed(run0, run1.get() + ctx * 32, kGammaBits, m.r0,
                                                              m.r1, m.wr);
      // Tested before 1 is added, so the largest decoded value cannot wrap to a count of 0, and
      // the fill below stays within n.
      if (extra >= n - i) Invalid("run passes the literal count");
      count = extra + 1;
    }
    uint8_t b = static_cast<uint8_t>(symbol);
    // Reverses the encoder's shift by one: symbol 255 gives position 0, symbol 0 gives position 1.
    if (m.mtf) b = MoveToFront(m.runs ? ((symbol + 1) & 0xFF) : symbol);
    if (count == 1) {
      out[i] = b;  // no call for the common single byte
    } else {
      std::memset(out + i, b, count);
    }
    i += count;
    ctx = b;
  }
  // Hands the state back for the next span; without it the next call would decode the same stream
  // bytes again.
  decoder = dec;
  context = ctx;
  at = i;
}

// ---- memory source ----

void KbnGcfMemorySource::ReadExact(void* dst, uint32_t n) {
  // pos_ never exceeds size_, so the subtraction cannot wrap. A failed read leaves the position
  // where it was.
  if (n > size_ - pos_) {
    throw KbnException(KbnException::kCodeRead, "GCF block: data ends early");
  }
  std::memcpy(dst, data_ + pos_, n);
  pos_ += n;
}

void KbnGcfMemorySource::SkipExact(uint32_t n) {
  if (n > size_ - pos_) {
    throw KbnException(KbnException::kCodeRead, "GCF block: data ends early");
  }
  pos_ += n;
}

// ---- codec ----

KbnGcfCodec::KbnGcfCodec() = default;
// Defined here, where Work is a complete type, because the unique_ptr must be able to delete it.
KbnGcfCodec::~KbnGcfCodec() = default;

// Drops the old memory first, so that old and new are not held together, then builds the new set
// in a local. work_ is set once every allocation has succeeded, which lets IsReady test a single
// pointer; on failure the local frees what it had obtained.
int KbnGcfCodec::InitCodec() {
  work_.reset();
  auto work = std::unique_ptr<Work>(new (std::nothrow) Work());
  if (!work) return 0;
  auto bytes = [](std::unique_ptr<uint8_t[]>& p, size_t n) {
    p.reset(new (std::nothrow) uint8_t[n]);
    return p != nullptr;
  };
  auto words = [](std::unique_ptr<uint32_t[]>& p, size_t n) {
    p.reset(new (std::nothrow) uint32_t[n]);
    return p != nullptr;
  };
  auto probs = [](std::unique_ptr<KbnRangeProb[]>& p, size_t n) {
    p.reset(new (std::nothrow) KbnRangeProb[n]);
    return p != nullptr;
  };
  const bool ok = bytes(work->input, kGcfWorkBufferSize) && bytes(work->output, kGcfWorkBufferSize) &&
                  bytes(work->sorted, kSortedSize) && bytes(work->literal_out, kSortedSize) &&
                  bytes(work->literals, kLiteralSize) && words(work->index, kIndexEntries) &&
                  words(work->temp, kIndexEntries) && words(work->group_size, kIndexEntries) &&
                  words(work->group_depth, kIndexEntries) &&
                  words(work->table, KbnBlockSorter::kBlockSortCountEntries) && probs(work->sym1, 256 * 256) &&
                  probs(work->run1, 256 * 32);
  if (!ok) return 0;
  work_ = std::move(work);
  return 1;
}

// Afterwards CompressBlock still writes stored blocks and DecodeBlock still reads them, but coded
// blocks throw until InitCodec succeeds again.
void KbnGcfCodec::FreeCodec() { work_.reset(); }

bool KbnGcfCodec::IsReady() const { return work_ != nullptr; }

uint8_t* KbnGcfCodec::InputBuffer() { return work_ ? work_->input.get() : nullptr; }
uint8_t* KbnGcfCodec::OutputBuffer() { return work_ ? work_->output.get() : nullptr; }

void KbnGcfCodec::SetProgressFunction(ProgressFunction function, void* context) {
  progress_ = function;
  progress_context_ = context;
}
void KbnGcfCodec::SetProgressTotal(uint64_t total) { progress_total_ = total; }
void KbnGcfCodec::SetProgressBase(uint64_t base) { progress_base_ = base; }
uint64_t KbnGcfCodec::ProgressCurrent() const { return progress_current_; }

// Answers 1 when no function is set.
int KbnGcfCodec::ReportProgress(uint64_t done, uint64_t total) {
  return progress_ ? progress_(done, total, progress_context_) : 1;
}

// Takes the new progress within the block, not an increment; callers that step forward add to
// progress_current_ themselves.
void KbnGcfCodec::AddProgress(uint64_t current) {
  progress_current_ = current;
  ReportProgress(progress_base_ + current, progress_total_);
}

int KbnGcfCodec::NoiseFlag() const { return noise_; }
double KbnGcfCodec::RepeatFraction() const { return repeat_fraction_; }
double KbnGcfCodec::Deviation() const { return deviation_; }

uint32_t KbnGcfCodec::ChooseModel(double deviation, double repeat_fraction, uint32_t literal_count) {
  const double d = deviation;
  const double r = repeat_fraction;
  // Raises the bar for move-to-front by 0.1 for each doubling of the literal count above 2^17 and
  // lowers it below that: 2^20 literals give t = 0.3, so with d = 2 the repeat fraction must
  // exceed 0.9.
  const double t = 0.1 * (std::log2(static_cast<double>(literal_count)) - 17.0);
  // The two tests meet at d = 4, where both ask for r - t > 0.6; at d = 5 the second asks for more
  // than 0.7.
  const bool mtf = d < 4.0 ? (r - t > 0.6) : (10.0 * (r - t - 0.2) > d);
  if (mtf) return kGcfModelFixed;
  if (r > 0.7) return d > 7.0 ? kModelRepeatsSpread : kModelRepeats;
  if (r < 0.2) return kModelFewRepeats;
  // Also takes r of exactly 0.2 or 0.7, as both tests above are strict.
  return kModelMiddle;
}

// The common fallback of Compress. It uses no work memory, so it also serves when the codec is not
// set up, and an empty input gives a block of just the 8 header bytes.
uint32_t KbnGcfCodec::Store(uint8_t* out, const uint8_t* src, uint32_t len) {
  KbnStoreU32(out, kGcfMagicStored);
  KbnStoreU32(out + 4, len);
  if (len != 0) std::memmove(out + kGcfStoredHeaderSize, src, len);
  return len + kGcfStoredHeaderSize;
}

uint32_t KbnGcfCodec::CompressBlock(uint8_t* out, const uint8_t* src, uint32_t len) {
  return Compress(out, src, len, true, 0);
}

uint32_t KbnGcfCodec::CompressBlockWithModel(uint8_t* out, const uint8_t* src, uint32_t len, uint32_t model_word) {
  // The noise bit records what the sort needed, so the caller's value is dropped and Compress sets
  // it itself.
  return Compress(out, src, len, false, model_word & ~kGcfModelNoise);
}

uint32_t KbnGcfCodec::Compress(uint8_t* out, const uint8_t* src, uint32_t len, bool choose, uint32_t model_word) {
  progress_current_ = 0;
  // A coded header alone takes at least 24 bytes, so so short an input could not gain.
  if (len <= 8 || !work_ || len > kGcfMaxBlockLength) return Store(out, src, len);
  if (!choose && !DynamicModel(model_word).Valid()) return Store(out, src, len);
  Work& w = *work_;
  try {
    const uint32_t n = w.LzEncode(src, len);
    const size_t b_size = w.match_stream.size();
    AddProgress(len - n);

    noise_ = 0;
    KbnBlockSorter sorter(w.index.get(), w.temp.get(), w.group_size.get(), w.group_depth.get(), w.table.get());
    uint8_t* lit = w.literals.get();
    uint32_t primary;
    try {
      // The last argument is true on the first attempt, which may end in KbnGCAAddNoise; the retry
      // passes false and works on the altered literals.
      primary = sorter.Sort(w.sorted.get(), lit, n, true);
    } catch (const KbnGCAAddNoise&) {
      noise_ = 1;
      // Alters one literal in 1023 by the low byte of its index: literal 0 is unchanged, 1023 is
      // XORed with 255 and 2046 with 254.
      for (uint32_t i = 0; i < n; i += kNoiseStep) lit[i] ^= static_cast<uint8_t>(i);
      primary = sorter.Sort(w.sorted.get(), lit, n, false);
    }
    repeat_fraction_ = sorter.RepeatFraction();
    deviation_ = sorter.Deviation();
    AddProgress((len - n) + n / 2);

    uint32_t word = choose ? ChooseModel(deviation_, repeat_fraction_, n) : model_word;
    // "GCF1" has no place for the noise bit, so a noisy block with the fixed model no longer
    // equals kGcfModelFixed and gets the longer "GCF2" header.
    if (noise_) word |= kGcfModelNoise;
    const uint32_t header = word == kGcfModelFixed ? kGcfFixedHeaderSize : kGcfModelHeaderSize;
    const size_t bound = static_cast<size_t>(len) + kGcfStoredHeaderSize;
    // Must come before the subtraction below, which is unsigned and would wrap.
    if (header + b_size >= bound) return Store(out, src, len);
    // Makes a coded block at least one byte shorter than the stored one: with len = 1000, a
    // 24-byte header and 10 match bytes, the limit is 973 and the largest total 1007, against 1008
    // stored.
    const size_t limit = bound - 1 - header - b_size;  // the largest symbol stream that still pays
    const bool fits = word == kGcfModelFixed ? w.ModelEncode(FixedModel(), w.sorted.get(), n, limit, *this)
                                             : w.ModelEncode(DynamicModel(word), w.sorted.get(), n, limit, *this);
    if (!fits) return Store(out, src, len);

    const uint32_t a_size = static_cast<uint32_t>(w.symbol_stream.size());
    // Nothing is written to out before this point, once the final size is known to fit.
    KbnStoreU32(out, header == kGcfFixedHeaderSize ? kGcfMagicFixed : kGcfMagicModel);
    KbnStoreU32(out + offsetof(GcfCodedHeader, length), len);
    KbnStoreU32(out + offsetof(GcfCodedHeader, literal_count), n);
    KbnStoreU32(out + offsetof(GcfCodedHeader, primary), primary);
    KbnStoreU32(out + offsetof(GcfCodedHeader, symbol_size), a_size);
    KbnStoreU32(out + offsetof(GcfCodedHeader, match_size), static_cast<uint32_t>(b_size));
    if (header == kGcfModelHeaderSize) KbnStoreU32(out + offsetof(GcfCodedHeader, model_word), word);
    std::memcpy(out + header, w.symbol_stream.data(), a_size);
    std::memcpy(out + header + a_size, w.match_stream.data(), b_size);
    return header + a_size + static_cast<uint32_t>(b_size);
  } catch (const std::exception&) {  // an output stream that could not grow: store the block
    return Store(out, src, len);
  }
}

namespace {

// A coded block's header, checked against the limits every valid block keeps.
struct CodedHeader {
  uint32_t size;  // header bytes
  uint32_t length;
  uint32_t literal_count;
  uint32_t primary;
  uint32_t symbol_size;
  uint32_t match_size;
  uint32_t model_word;
};

// Reads the coded header at p (size bytes available for it) and validates it.
CodedHeader ParseCodedHeader(const uint8_t* p, uint32_t magic, uint32_t dst_capacity) {
  CodedHeader h;
  h.size = HeaderSizeFor(magic);
  h.length = KbnLoadU32(p + offsetof(GcfCodedHeader, length));
  h.literal_count = KbnLoadU32(p + offsetof(GcfCodedHeader, literal_count));
  h.primary = KbnLoadU32(p + offsetof(GcfCodedHeader, primary));
  h.symbol_size = KbnLoadU32(p + offsetof(GcfCodedHeader, symbol_size));
  h.match_size = KbnLoadU32(p + offsetof(GcfCodedHeader, match_size));
  // A "GCF1" header ends before the model word, so the constant stands in and the field is not
  // read.
  h.model_word = magic == kGcfMagicModel ? KbnLoadU32(p + offsetof(GcfCodedHeader, model_word)) : kGcfModelFixed;
  if (h.length > kGcfMaxBlockLength) Invalid("length " + std::to_string(h.length) + " exceeds 1 MiB");
  if (h.length > dst_capacity) Invalid("length " + std::to_string(h.length) + " does not fit the output");
  // Coding leaves at least one literal in a nonempty block, so 0 cannot come from Compress.
  if (h.literal_count == 0 || h.literal_count > h.length) {
    Invalid("literal count " + std::to_string(h.literal_count) + " outside 1 to the block length");
  }
  if (h.primary >= h.literal_count) Invalid("primary index " + std::to_string(h.primary) + " outside the block");
  // Summed in 64 bits, as two 32-bit sizes could wrap. Once this check has passed, callers may add
  // them in 32 bits.
  const uint64_t payload = static_cast<uint64_t>(h.symbol_size) + h.match_size;
  if (payload > kGcfWorkBufferSize - h.size) Invalid("stream sizes exceed the block buffer");
  if (!DynamicModel(h.model_word).Valid()) Invalid("invalid model word");
  return h;
}

}  // namespace

// For a coded block dst must not overlap the block, whose match stream is still being read while
// dst is filled. Stored blocks are moved with memmove and may overlap.
uint32_t KbnGcfCodec::DecodeBlock(uint8_t* dst, uint32_t dst_capacity, const uint8_t* block, size_t block_size,
                                  size_t* block_used) {
  progress_current_ = 0;
  if (block_size < kGcfStoredHeaderSize) Invalid("shorter than its header");
  const uint32_t magic = KbnLoadU32(block);
  if (magic == kGcfMagicStored) {
    const uint32_t length = KbnLoadU32(block + 4);
    if (length > kGcfMaxBlockLength) Invalid("length " + std::to_string(length) + " exceeds 1 MiB");
    if (length > dst_capacity) Invalid("length " + std::to_string(length) + " does not fit the output");
    if (length > block_size - kGcfStoredHeaderSize) Invalid("stored bytes end early");
    if (length != 0) std::memmove(dst, block + kGcfStoredHeaderSize, length);
    if (block_used) *block_used = kGcfStoredHeaderSize + static_cast<size_t>(length);
    return length;
  }
  // An empty stored block also returns 0, but it sets *block_used, which stays untouched here.
  if (magic != kGcfMagicFixed && magic != kGcfMagicModel) return 0;
  if (block_size < HeaderSizeFor(magic)) Invalid("shorter than its header");
  const CodedHeader h = ParseCodedHeader(block, magic, dst_capacity);
  const uint64_t total = static_cast<uint64_t>(h.size) + h.symbol_size + h.match_size;
  if (total > block_size) Invalid("coded streams end early");
  // Comes after the stored path, which works without the codec's memory.
  if (!work_) Invalid("codec not set up");
  Work& w = *work_;
  const uint8_t* symbols = block + h.size;
  const uint8_t* matches = symbols + h.symbol_size;
  const uint32_t n = h.literal_count;

  uint8_t* sorted = w.sorted.get();
  // The noise bit does not affect symbol decoding; with it masked off, noisy blocks can also use
  // the constant models.
  const uint32_t word = h.model_word & ~kGcfModelNoise;
  if (!w.ModelDecodeConstant<kGcfModelFixed, kModelRepeatsSpread, kModelRepeats, kModelFewRepeats, kModelMiddle>(
          word, symbols, h.symbol_size, sorted, n, *this)) {
    w.ModelDecode(DynamicModel(h.model_word), symbols, h.symbol_size, sorted, n, *this);
  }
  AddProgress(n / 2);
  uint8_t* lit = w.literal_out.get();
  KbnUnsortBlock(lit, w.sorted.get(), n, h.primary, w.index.get());
  if (h.model_word & kGcfModelNoise) {
    // Undoes the noise after the inverse sort, when the literals are back at their original
    // indices, and before LzDecode, whose matches were found in the unaltered input.
    for (uint32_t i = 0; i < n; i += kNoiseStep) lit[i] ^= static_cast<uint8_t>(i);
  }
  AddProgress(n);
  w.LzDecode(dst, h.length, lit, n, matches, h.match_size);
  if (block_used) *block_used = static_cast<size_t>(total);
  return h.length;
}

uint32_t KbnGcfCodec::DecodeBlockInto(uint8_t* dst, uint32_t dst_capacity, KbnGcfSource& source) {
  // Sized for the longest header; the first 8 bytes tell which kind it is.
  uint8_t head[kGcfModelHeaderSize];
  source.ReadExact(head, kGcfStoredHeaderSize);
  const uint32_t magic = KbnLoadU32(head);
  if (magic == kGcfMagicStored) {
    const uint32_t length = KbnLoadU32(head + 4);
    if (length > kGcfMaxBlockLength) Invalid("length " + std::to_string(length) + " exceeds 1 MiB");
    if (length > dst_capacity) Invalid("length " + std::to_string(length) + " does not fit the output");
    // Needed here because the stored path does not go through DecodeBlock, which resets the
    // progress otherwise.
    progress_current_ = 0;
    if (length != 0) source.ReadExact(dst, length);
    return length;
  }
  const uint32_t size = HeaderSizeFor(magic);
  if (size == 0) return 0;
  if (!work_) Invalid("codec not set up");
  source.ReadExact(head + kGcfStoredHeaderSize, size - kGcfStoredHeaderSize);
  // Validated before the payload is read, because the sizes in the header decide how much goes
  // into the input buffer.
  const CodedHeader h = ParseCodedHeader(head, magic, dst_capacity);
  uint8_t* in = work_->input.get();
  // Puts header and payload side by side, the form DecodeBlock expects; it parses the header again
  // from there.
  std::memcpy(in, head, size);
  const uint32_t payload = h.symbol_size + h.match_size;  // checked to fit the input buffer
  if (payload != 0) source.ReadExact(in + size, payload);
  return DecodeBlock(dst, dst_capacity, in, size + payload);
}

// Needs no work memory, since nothing is decoded; the header is still checked in full.
uint32_t KbnGcfCodec::SkipBlock(KbnGcfSource& source) {
  uint8_t head[kGcfModelHeaderSize];
  source.ReadExact(head, kGcfStoredHeaderSize);
  const uint32_t magic = KbnLoadU32(head);
  if (magic == kGcfMagicStored) {
    const uint32_t length = KbnLoadU32(head + 4);
    if (length > kGcfMaxBlockLength) Invalid("length " + std::to_string(length) + " exceeds 1 MiB");
    source.SkipExact(length);
    return length;
  }
  const uint32_t size = HeaderSizeFor(magic);
  if (size == 0) Invalid("unrecognised magic");
  source.ReadExact(head + kGcfStoredHeaderSize, size - kGcfStoredHeaderSize);
  // With the format's own maximum as capacity, the test against the output size adds nothing to
  // the length limit.
  const CodedHeader h = ParseCodedHeader(head, magic, kGcfMaxBlockLength);
  source.SkipExact(h.symbol_size + h.match_size);
  return h.length;
}
