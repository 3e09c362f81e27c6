// The room texture objects: 65,536 textures (ROOM_TEXTURE_OBJECTS, svc_render.h) that the room's
// converted pictures occupy, made a block of 256 at a time on first use and released whole at every
// room load.
#pragma once

#include <cstdint>

class DwrTexture;

enum : uint32_t { ROOM_TEXTURE_BLOCK = 256 };

// Texture object n, made with its block; null past the table.
DwrTexture* RoomTextureGet(uint32_t n);
// Whether the block holding object n has been made (a release makes none).
bool RoomTextureBlockMade(uint32_t n);
