// Console motion data (the contents of a ".fcv" file or a motion slot of a pack) and its frame tables,
// and the track evaluator.
//
// A motion block (little-endian, offsets from the block start):
//   +0 u16 frame word: the low 14 bits are the play range, the whole word the evaluation end
//   +2 u8 track count n
//   +3 n descriptor pairs: target class, encoding (high nibble key kind, low nibble component code)
//   +3 + 2n n joint bytes
//   align4(3 + 3n) + 4: n u32 track offsets
// A track is three channels (x, y, z) one after the other: u16 key count c, c u16 key times in
// frames, then c keys of the track's kind; nothing is aligned.
//
// Blocks are checked once, when they are bound (MotionDataBind), against their length: every track
// must lie in the block and use a key kind with a reader. Offsets stay offsets and are resolved at
// every access; the block is never written.
#pragma once

#include <cstdint>

// Target classes of a track (descriptor byte 0).
enum : uint8_t {
  MOT_TARGET_ROOT_TRANSLATION = 0x01,  // exact value
  MOT_TARGET_ROTATION = 0x02,
  MOT_TARGET_TRANSLATION = 0x04,
  MOT_TARGET_SCALE = 0x08,
  MOT_TARGET_SOLVER_ROTATION = 0x30,  // either bit
  MOT_TARGET_ROOT_ROTATION = 0x40,    // exact value
  MOT_TARGET_SOLVER_END = 0x80,
};
// Component codes (low nibble of the encoding) of the camera channels.
enum : uint8_t { MOT_CODE_CAMERA_FOLLOW = 6, MOT_CODE_CAMERA_COPY = 7 };

// A motion block checked by MotionDataBind: the only form the motion operations take.
struct MotionData {
  const uint8_t* base = nullptr;
  uint32_t length = 0;
  uint16_t frameWord = 0;   // the raw first word
  uint8_t trackCount = 0;
  uint32_t offsetTable = 0;  // where the track offsets start
};

// 1 with *out filled; 0 (and *out cleared) with a message naming the block in RoomBlockLastError.
int MotionDataBind(MotionData* out, const uint8_t* block, uint32_t length, const char* name);

uint8_t MotTrackTarget(const MotionData* data, uint32_t track);
uint8_t MotTrackEncoding(const MotionData* data, uint32_t track);
inline uint8_t MotTrackKind(const MotionData* data, uint32_t track) { return MotTrackEncoding(data, track) >> 4; }
inline uint8_t MotTrackCode(const MotionData* data, uint32_t track) { return MotTrackEncoding(data, track) & 0xF; }
uint8_t MotTrackJoint(const MotionData* data, uint32_t track);
const uint8_t* MotTrackAddress(const MotionData* data, uint32_t track);

// A frame table: u16 entry count m, a flags byte (bit 0: the hold-at-end rule of play flag 0x1000),
// a spare byte, then m entries of 4 bytes (event bits, sound cue + 1, u16 motion time word).
struct MotFrameTable {
  const uint8_t* entries = nullptr;
  uint16_t count = 0;
  uint8_t flags = 0;
};
int MotFrameTableBind(MotFrameTable* out, const uint8_t* block, uint32_t length, const char* name);

// Bytes of one key of a kind; -1 for the kinds without a reader (3, 7 and 11 to 14).
int MotKeySize(uint8_t kind);
// Bytes of a three-channel track of a kind that starts at track with available bytes, or -1 when it
// does not fit or the kind has no reader. Users of tracks outside motion blocks check theirs with it.
int MotTrackSize(const uint8_t* track, uint32_t available, uint8_t kind);

// One track evaluation.
enum : uint32_t {
  MOT_EVAL_SEARCH_BACK = 0x1,  // step the key search backwards
  MOT_EVAL_NO_WRAP = 0x2,      // hold the last key past the end even when looping
  MOT_EVAL_LOOP = 0x4,         // a time past the end wraps once
  MOT_EVAL_NO_CACHE = 0x8,     // search from key 0, caches untouched
};
struct MotEvalState {
  float time;
  float end;
  uint32_t flags;
  uint8_t kind;
  const uint8_t* track;  // a track checked by MotionDataBind or MotTrackSize
};
// Evaluates the three channels into out; caches are the channels' key-index hints. A channel whose keys
// do not bracket the time holds its nearest key; a channel without keys leaves its output as it was.
void MotEvalTrack(const MotEvalState* state, float out[3], uint16_t caches[3], bool linear);
