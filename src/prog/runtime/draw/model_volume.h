// Model volumes (the hit and reach volume every model object carries), the area shading of the
// room's "SAR" block, the looping byte sequences of the light animations, and small flag helpers.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// Rotation for row vectors with X applied first, then Y, then Z (angles in radians, translation 0).
void MtxEulerXYZ(Mtx44* out, const Vec4* angles);

// ---- Model volumes ------------------------------------------------------------------------------

struct ModelVolume {
  Mtx44 inverse;   // of the volume's world transform, rebuilt by ModelVolumeUpdate
  Vec4 centre;     // model space, before scaling
  Vec4 size;
  void* slots[4];  // zeroed by set and clear
  int32_t index;   // -1 after set
  float radius;
  uint8_t flags;
  uint8_t type;    // bits 0 and 1 select the radius rule
  uint8_t part;    // 0: the model itself, n: part n - 1
  uint8_t spare;
};

// The frame of a model object or of one of its parts, as the volumes read it.
struct ModelFrame {
  Vec4 position;
  Vec4 rotation;  // radians
  Vec4 scale;
  Mtx44 matrix;
};

void ModelVolumeClear(ModelVolume* v);
// Radius by type & 3: 0 size.x + size.y, 2 the length of size.xyz, 1 and 3 size.x. Returns 1.
int ModelVolumeSet(ModelVolume* v, uint8_t type, uint8_t part, const Vec4* centre, const Vec4* size, uint8_t flags);
// Rebuilds the inverse matrix from the model (and the volume's part among the model's parts). A
// volume on a part the model does not have is left unchanged.
void ModelVolumeUpdate(ModelVolume* v, const ModelFrame* model, const ModelFrame* const* parts, uint32_t partCount);
// The world centre (w 1) through the frame of the volume's part, or the model's when the part is 0
// or missing; answers the frame used.
const ModelFrame* ModelVolumeCentreWorld(const ModelVolume* v, const ModelFrame* model,
                                         const ModelFrame* const* parts, uint32_t partCount, Vec4* out);
int ModelVolumeCount(const ModelVolume* v);

// ---- Area shading ("SAR") -----------------------------------------------------------------------

// The area shading fields of a model object.
enum : uint32_t { SHADING_TAKES_PART = 0x1, SHADING_ACTIVE = 0x2 };
struct ModelShading {
  uint32_t flags;
  int32_t index;
  float factor;  // 1.0 unshaded
};

enum : uint8_t { SHADING_KIND_PLAYER = 0, SHADING_KIND_OTHER = 1, SHADING_KIND_PARTNER = 2 };

// A character of the pool as the shading sees it.
struct ShadingUnit {
  uint32_t unitFlags;  // bit 0 live, 0x200 deleted
  uint8_t kind;        // SHADING_KIND_*
  Vec4 position;
  ModelShading* shading;
  ModelShading* attached;     // the player's: the unit attached to it, or null
  ModelShading* attachedSub;  // that unit's own attached unit when its id is 0x23, or null
};

// A "SAR" entry (216 bytes; the other bytes are not read).
struct SarEntry {
  uint8_t reserved0[2];
  uint8_t playerIndex;  // 0xFF: not for the player
  uint8_t otherIndex;   // 0xFF: not for other characters
  uint8_t shape[48];    // AreaShape
  uint8_t reserved52[4];
  int8_t target;        // target factor in hundredths
  uint8_t partnerIndex;
  uint8_t reserved58[158];
};
static_assert(sizeof(SarEntry) == 216 && alignof(SarEntry) == 1);

enum : uint32_t { SAR_HEADER_SIZE = 16, SAR_ENTRY_SIZE = 216, SAR_NO_INDEX = 0xFF };
constexpr float kShadingSpeed = 0.3f;

void SarAreaClear();
// Takes the room's block (count at 0, entries from 16) after checking it against its length;
// ROOM_BLOCK_TAKEN, ROOM_BLOCK_NONE for a null block, ROOM_BLOCK_REFUSED.
int SarAreaSet(const uint8_t* block, uint32_t length);
const uint8_t* SarAreaGet();
// Per frame in the room state: every live, taking-part character of the pool.
void SarAreaUpdate();
// One character's step.
void SarAreaApply(uint8_t kind, const ShadingUnit* unit);

// ---- Byte sequences -----------------------------------------------------------------------------

enum : uint32_t { BYTESEQ_STOP_AT_END = 0x1, BYTESEQ_INVERT = 0x2, BYTESEQ_END_ABOVE = 200 };

struct ByteSequence {
  const uint8_t* start;
  const uint8_t* cursor;
  const uint8_t* end;  // one past the data: reaching it counts as the end code
  uint32_t flags;
};

int ByteSequenceInit(ByteSequence* s, const uint8_t* data, uint32_t length, uint32_t flags);
// The next value: a byte above 200 ends the sequence; with STOP_AT_END it is answered again and
// again, otherwise the sequence starts over. INVERT answers 200 - value.
int ByteSequenceNext(ByteSequence* s);

// ---- Flag helpers -------------------------------------------------------------------------------

// Bit n of OptionWork's words, numbered from the most significant bit of word n / 32.
void OptionFlagSet(uint32_t n);
// The masked bit 0x80000000 >> (n mod 32) of word n / 32 (non-zero when set).
uint32_t BitTest(const uint32_t* words, uint32_t n);
// Bytes up to and including the first 0xFF, looking at most at limit bytes (limit when none).
uint32_t ByteStringLength(const uint8_t* bytes, uint32_t limit);
