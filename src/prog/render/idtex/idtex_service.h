// The texture-id table as the screens, the layouts and the game states use it: its lookups and its
// wrappers.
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

// The texture page cache's two page tables released (the texture-id table's picture and alpha arrays).
void TexPageCacheRelease();

// The room texture objects: the texture-id table's pictures (set x 256 + index), released at every
// room load in passes, except those of the sets still registered. A range past the
// table is cut at its end.
enum : uint32_t { ROOM_TEXTURE_OBJECTS = 65536 };
void RoomTexturesRelease(uint32_t first, uint32_t count);

// Loads a raw ARGB image file as picture 0 of texture set `id` of the texture-id table; 0 (the
// picture empty) when it cannot.
int TextureLoadArgb(int id, const char* path);

// The texture-id table made at boot.
void IdTexInit();

// Texture ids: a texture-set block registered under an owner tag, its
// length bounding every read (0 for a refused block); the form without a length registers nothing.
int IdTexLoadPack(const void* block, uint32_t length, int tag);
void IdTexLoadPack(const void* block, int tag);
void IdTexRelease(int tag);
void IdTexReset();
