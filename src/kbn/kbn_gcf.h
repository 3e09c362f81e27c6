// GCF block codec: one block of at most 1 MiB into a self-delimiting coded block and back.
//
// Block kinds, told by the magic at offset 0 (all words little-endian u32):
//   "GCF0" stored:       magic, length L, then the L bytes.                     size L + 8
//   "GCF1" fixed model:  magic, L, literal count n, primary index, symbol stream size A,
//                        long-match stream size B, then A + B bytes.            size 24 + A + B
//   "GCF2" chosen model: as "GCF1" plus the model word at offset 24, then A + B. size 28 + A + B
//
// Coding: a long-match pre-pass (repeats of 64 bytes or more), the block-sorting transform of the
// literals, then move-to-front / runs / adaptive bit models through a range coder. A block that does
// not get smaller is stored. Every block is coded independently of all others.
//
// The decoder validates every header field and every run and match against the buffers: a damaged or
// hostile block throws KbnException with code 5 (KbnException::kCodeRead); nothing is read or written
// outside a buffer.
//
// One codec object codes one block at a time and takes no lock; the archive object owns one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kbn/kbn_exception.h"

// Sizes.
inline constexpr uint32_t kGcfMaxBlockLength = 1u << 20;                // plain bytes in one block
inline constexpr uint32_t kGcfWorkBufferSize = kGcfMaxBlockLength + 32;  // input / output block buffers
inline constexpr uint32_t kGcfStoredHeaderSize = 8;                     // "GCF0"
inline constexpr uint32_t kGcfFixedHeaderSize = 24;                     // "GCF1"
inline constexpr uint32_t kGcfModelHeaderSize = 28;                     // "GCF2"

// The largest block CompressBlock writes for len plain bytes (the stored form).
constexpr uint32_t GcfCompressBound(uint32_t len) { return len + kGcfStoredHeaderSize; }

// Magic words as read little-endian from offset 0.
inline constexpr uint32_t kGcfMagicStored = 0x30464347;  // "GCF0"
inline constexpr uint32_t kGcfMagicFixed = 0x31464347;   // "GCF1"
inline constexpr uint32_t kGcfMagicModel = 0x32464347;   // "GCF2"

// Model word bits (bit 0 least significant).
inline constexpr uint32_t kGcfModelNoise = 0x80000000;  // noise added before sorting
inline constexpr uint32_t kGcfModelMtf = 0x10000000;    // move-to-front on
inline constexpr uint32_t kGcfModelRuns = 0x01000000;   // runs on
// bits 20-23 symbol mixing weight, 16-19 run mixing weight, 12-15 order-0 symbol shift,
// 8-11 order-0 run shift, 4-7 context symbol shift, 0-3 context run shift.
inline constexpr uint32_t kGcfModelFixed = 0x11005600;  // the "GCF1" word: mtf + runs, order-0, 5 / 6

// Block headers as stored (little-endian words, read and written through kbn_endian.h).
struct GcfStoredHeader {
  uint32_t magic;   // "GCF0"
  uint32_t length;  // L, the stored bytes that follow
};
struct GcfCodedHeader {
  uint32_t magic;          // "GCF1" or "GCF2"
  uint32_t length;         // L, the decoded length
  uint32_t literal_count;  // n, the bytes left by the long-match pre-pass
  uint32_t primary;        // primary index of the block-sorting transform
  uint32_t symbol_size;    // A, the coded symbol stream that follows the header
  uint32_t match_size;     // B, the coded long-match stream that follows the symbol stream
  uint32_t model_word;     // "GCF2" only
};
static_assert(sizeof(GcfStoredHeader) == kGcfStoredHeaderSize);
static_assert(sizeof(GcfCodedHeader) == kGcfModelHeaderSize);
static_assert(offsetof(GcfCodedHeader, model_word) == kGcfFixedHeaderSize);

// Where the decoder pulls a block from (the archive's exact, deciphering read).
class KbnGcfSource {
 public:
  virtual ~KbnGcfSource() = default;
  // Reads exactly n bytes into dst or throws KbnException code 5.
  virtual void ReadExact(void* dst, uint32_t n) = 0;
  // Moves past n payload bytes, keeping any keystream in step; throws KbnException code 5 on failure.
  virtual void SkipExact(uint32_t n) = 0;
};

// A source over bytes in memory.
class KbnGcfMemorySource final : public KbnGcfSource {
 public:
  KbnGcfMemorySource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  void ReadExact(void* dst, uint32_t n) override;
  void SkipExact(uint32_t n) override;
  size_t Position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class KbnGcfCodec {
 public:
  // Called with (base + current, total); the answer is not looked at.
  using ProgressFunction = int (*)(uint64_t done, uint64_t total, void* context);

  KbnGcfCodec();
  ~KbnGcfCodec();
  KbnGcfCodec(const KbnGcfCodec&) = delete;
  KbnGcfCodec& operator=(const KbnGcfCodec&) = delete;

  // Frees any earlier work memory and allocates it anew (about 22.5 MiB): 1 on success, 0 when an
  // allocation fails (the codec is then not ready).
  int InitCodec();
  void FreeCodec();
  bool IsReady() const;

  // Codes len bytes (len <= kGcfMaxBlockLength) from src into out, which holds GcfCompressBound(len)
  // bytes; returns the block size. Throws nothing: when coding fails or does not pay, or the codec is
  // not ready, the block is stored.
  uint32_t CompressBlock(uint8_t* out, const uint8_t* src, uint32_t len);
  // The same with the given model word in place of the chosen one (kGcfModelFixed gives "GCF1"); the
  // noise bit is added when the sort needs it.
  uint32_t CompressBlockWithModel(uint8_t* out, const uint8_t* src, uint32_t len, uint32_t model_word);

  // Decodes the block at block[0..block_size) into dst (dst_capacity bytes); returns its length L, or 0
  // when the magic is none of the three. *block_used (optional) receives the coded block's size.
  // Throws KbnException code 5 for a short or invalid block, or when L does not fit dst.
  uint32_t DecodeBlock(uint8_t* dst, uint32_t dst_capacity, const uint8_t* block, size_t block_size,
                       size_t* block_used = nullptr);
  // Reads one block from source and decodes it into dst: 8 header bytes, then "GCF0" reads its bytes
  // straight into dst, "GCF1" / "GCF2" read the rest of the header and the payload into the input
  // block buffer. Returns L, or 0 after 8 bytes for an unrecognised magic. Throws KbnException code 5.
  uint32_t DecodeBlockInto(uint8_t* dst, uint32_t dst_capacity, KbnGcfSource& source);
  // Reads one block header from source and skips its payload; returns L. An unrecognised magic or an
  // invalid header throws KbnException code 5.
  uint32_t SkipBlock(KbnGcfSource& source);

  // Progress: total and base are set by the archive layer; current is kept by the codec per block.
  void SetProgressFunction(ProgressFunction function, void* context);
  void SetProgressTotal(uint64_t total);
  void SetProgressBase(uint64_t base);
  uint64_t ProgressCurrent() const;
  int ReportProgress(uint64_t done, uint64_t total);

  // About the last block coded.
  int NoiseFlag() const;
  double RepeatFraction() const;
  double Deviation() const;

  // The model word for the sort's statistics and the literal count.
  static uint32_t ChooseModel(double deviation, double repeat_fraction, uint32_t literal_count);

  // The codec's block buffers, kGcfWorkBufferSize bytes each (null until InitCodec succeeds). The
  // input buffer is overwritten by DecodeBlockInto and SkipBlock; the output buffer is free for the
  // caller (for example as the out of CompressBlock).
  uint8_t* InputBuffer();
  uint8_t* OutputBuffer();

 private:
  struct Work;

  std::unique_ptr<Work> work_;
  ProgressFunction progress_ = nullptr;
  void* progress_context_ = nullptr;
  uint64_t progress_total_ = 0;
  uint64_t progress_base_ = 0;
  uint64_t progress_current_ = 0;
  int noise_ = 0;
  double repeat_fraction_ = 0.0;
  double deviation_ = 0.0;

  uint32_t Compress(uint8_t* out, const uint8_t* src, uint32_t len, bool choose, uint32_t model_word);
  uint32_t Store(uint8_t* out, const uint8_t* src, uint32_t len);
  void AddProgress(uint64_t current);
};
