// Area shading: characters standing inside an area of the room's "SAR" block fade towards the
// area's factor, and back to 1.0 outside every area.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// The area shading fields of a model object.
enum : uint32_t { SHADING_TAKES_PART = 0x1, SHADING_ACTIVE = 0x2 };
struct ModelShading {
  uint32_t flags;
  int32_t index;
  float factor;  // 1.0 unshaded
};

enum : uint8_t { SHADING_KIND_PLAYER = 0, SHADING_KIND_OTHER = 1, SHADING_KIND_PARTNER = 2 };

// A character of the pool as the shading sees it.
enum : uint32_t { SHADING_UNIT_LIVE = 0x1, SHADING_UNIT_DELETED = 0x200 };
struct ShadingUnit {
  uint32_t unitFlags;  // SHADING_UNIT_*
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
