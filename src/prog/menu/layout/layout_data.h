// The layout data block: a 16-byte header ("1.00" or "2.00" at byte 0, the record count at byte 5)
// and its element records, 156 bytes each in version 1 and 160 in version 2 (version 2 adds the
// second colour at 108 and the rotation's w, moving everything after the rotation by 4). A record's
// six words at its track offset point into the same block (0: none); key tracks are a u32 key count
// and then per key four f32 (time, value, out-tangent, in-tangent).
#pragma once

#include <cstdint>

enum : uint32_t {
  LAYOUT_HEADER_SIZE = 16,
  LAYOUT_VERSION_TEXT = 5,  // the version's bytes before the count
  LAYOUT_COUNT_AT = 5,
  LAYOUT_RECORD_V1 = 156,
  LAYOUT_RECORD_V2 = 160,
  LAYOUT_KEY_SIZE = 16,
  LAYOUT_TRACK_HEADER = 4,
  LAYOUT_TRACK_ABSENT = 0xFFFFFFFFu,  // a path time track's key count that means none
};

// Record fields shared by both versions.
enum : uint32_t {
  LAYOUT_REC_FLAGS = 0,
  LAYOUT_REC_ELEMENT = 4,
  LAYOUT_REC_LINK = 5,
  LAYOUT_REC_USER_A = 6,
  LAYOUT_REC_PARENT = 7,
  LAYOUT_REC_USER_B = 8,
  LAYOUT_REC_KIND = 9,
  LAYOUT_REC_TEXTURE_SET = 11,
  LAYOUT_REC_ANCHOR = 12,
  LAYOUT_REC_LOOP = 13,
  LAYOUT_REC_SCALE_MODE = 14,
  LAYOUT_REC_ROTATION_AXIS = 15,
  LAYOUT_REC_POSITION = 16,
  LAYOUT_REC_CORNERS = 32,
  LAYOUT_REC_WIDTH = 96,
  LAYOUT_REC_HEIGHT = 100,
  LAYOUT_REC_COLOUR = 104,
  LAYOUT_REC_COLOUR2 = 108,  // version 2 only
  LAYOUT_REC_ROTATION = 112,
};

// The six track words, in record order.
enum : int {
  LAYOUT_TRACK_CURVE = 0,
  LAYOUT_TRACK_COEFFICIENTS = 1,
  LAYOUT_TRACK_PATH_TIME = 2,
  LAYOUT_TRACK_SCALE = 3,
  LAYOUT_TRACK_COLOUR = 4,
  LAYOUT_TRACK_ROTATION = 5,
  LAYOUT_TRACK_WORDS = 6,
};

// The fields that move with the version.
struct LayoutRecordForm {
  uint32_t stride;
  uint32_t blend, reverse, drawMode, textureSet2, textureFlags, drawSubMode, tracks;
};
inline constexpr LayoutRecordForm kLayoutFormV1 = {LAYOUT_RECORD_V1, 124, 125, 126, 127, 128, 129, 132};
inline constexpr LayoutRecordForm kLayoutFormV2 = {LAYOUT_RECORD_V2, 128, 129, 130, 131, 132, 133, 136};

// The version's whole part (1 or 2; 0 for anything else) from the header's text.
int LayoutDataVersion(const uint8_t* block, uint32_t length);
