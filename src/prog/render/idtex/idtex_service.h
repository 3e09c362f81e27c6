// The texture-id table's lookups as the screens and the layouts use them (the table's other wrappers,
// which the runtime calls, are declared in the runtime's svc_menu.h).
#pragma once

#include <cstdint>

class DwrTexture;
struct IdTexSet;

// A set's animation record with its bytes to the end of the block that holds it.
struct IdTexAnim {
  const uint8_t* record = nullptr;
  uint32_t length = 0;
};
enum : uint32_t { IDTEX_ANIM_FRAMES_AT = 8 };  // the record's u16 flip-book frame count

// The texture of (set, picture): null for an id or picture of 256 or more; the slot's state plays no
// part (an unregistered set answers an empty texture, which draws nothing).
DwrTexture* IdTexGetTexture(uint32_t set, uint32_t picture);
// True with the set's animation record when the slot is in use (a set without one answers an empty
// record).
bool IdTexGetAnim(uint32_t set, IdTexAnim* out);
// The set's flip-book frame count: the record's u16 at byte 8; 0 without a record that holds it.
uint32_t IdTexAnimFrames(uint32_t set);
// The slot when in use, else null.
const IdTexSet* IdTexGetSet(uint32_t set);
// True with the picture's entry (its header in the set's pack) when the slot is in use and holds the
// picture.
bool IdTexGetPicture(uint32_t set, uint32_t picture, uint8_t** out);
