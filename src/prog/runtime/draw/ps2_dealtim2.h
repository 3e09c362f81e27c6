// The console texture manager. Texture packs (".tpl" files and the texture blocks of data packages)
// arrive as raw bytes whose references are offsets from the pack's start. PS2TEX::Assign checks a
// pack once against its length, fixes what the console fixed at that point (mipmap counts, the
// swizzled pixel order of 8-bit pictures) and marks it; the offsets stay offsets and are resolved
// against the pack at every access, each access checked against the pack's length again.
//
// The unit also keeps the console's texture-memory bookkeeping: a double-buffered window of 256-byte
// blocks from which uploads take block addresses for the pictures' texture registers (the upload
// packets themselves are empty here), and the helpers of the console's TIM2 image format.
#pragma once

#include <cstdint>

#include "dwr/render/idtex/tex_convert.h"
#include "prog/runtime/draw/draw_register.h"

enum : uint32_t {
  TEXPACK_HEADER_SIZE = 16,
  TEXPIC_HEADER_SIZE = 48,
  TEXPACK_ASSIGNED = 0x8000000u,  // in the pack's flags word
  TEXPIC_SWIZZLED = 0x2u,         // in a picture's flags: pixels in the console's memory order
  TEXPIC_MAX_MIPS = 2,
  TEX_PSM_T8 = 19,
  TEX_VRAM_BLOCKS = 0x4000,
  TEX_VRAM_WINDOW_START = 0x2800,  // the first block after the frame buffers
  TEX_VRAM_CACHE_ENTRIES = 256,
};

// A pack and its length in bytes.
struct TexPack {
  uint8_t* base;
  uint32_t length;
};

// The fields of a picture header (48 bytes; mipmap level headers share the layout).
struct TexPicture {
  uint16_t width, height;
  uint16_t format;   // the producing console's code: 8 "GX_TF_C4", 9 "GX_TF_C8", 10 "GX_TF_C14X2"
  uint16_t flags;
  uint16_t blocks;   // texture-memory size in 256-byte blocks
  uint16_t mipCount;
  uint32_t mipOffset[2];  // pack offsets of the level 1 and 2 headers, 0 = none
  uint64_t mipRegister;   // level 1 base block in bits 0-13, level 2 in bits 20-33
  uint32_t pixelOffset;
  uint32_t paletteOffset;  // 0 = none
  uint64_t texRegister;    // base block 0-13, storage mode 20-25, palette base 37-50, palette mode
                           // 51-54, palette layout 55, palette entry offset 56-60
};
// Reads or writes the header at p (little-endian).
TexPicture TexPictureLoad(const uint8_t* p);
void TexPictureStore(uint8_t* p, const TexPicture& picture);
uint32_t TexPicturePsm(const TexPicture& picture);

enum : int { TEXPACK_ASSIGN_OK = 1, TEXPACK_NONE = 0, TEXPACK_REFUSED = -1 };

struct PS2TEX {
  // Checks a pack against its length and marks it: mipmap counts above 2 become 0 and swizzled 8-bit
  // pictures are rearranged into rows. A pack already marked is checked and otherwise left alone.
  // Every picture header is checked, then taken, before the first pixel changes. TEXPACK_REFUSED
  // (nothing changed, the reason in TexPackLastError for the caller to print with the pack's file or
  // set) for a pack whose count, offsets or picture data leave it; TEXPACK_NONE for a null pack.
  static int Assign(uint8_t* pack, uint32_t length);
};
const char* TexPackLastError();
// Assign's checks alone, writing nothing and logging nothing: false with the fault in
// TexPackLastError (and false for a null pack).
bool TexturePackFits(const uint8_t* pack, uint32_t length);

// Pictures of an assigned pack; null (0) when the pack is not marked or an offset leaves it.
uint32_t TexturePackCount(const TexPack& pack);
uint8_t* TexturePackEntry(const TexPack& pack, uint32_t n);
// A picture of a checked pack as the converter takes it, its data bounded by the pack's end.
TexPictureView TexPackPictureView(const TexPack& pack, const uint8_t* header);
// The header of mipmap level 1 or 2 of a picture, or null.
uint8_t* TexPictureMip(const TexPack& pack, const uint8_t* picture, int level);
// The pixels and palette of a picture (or level header) with their checked sizes in bytes.
uint8_t* TexPicturePixels(const TexPack& pack, const uint8_t* picture, uint32_t* bytes);
uint8_t* TexPicturePalette(const TexPack& pack, const uint8_t* picture, uint32_t* bytes);
// The byte sizes the checks require: pixels by storage mode (0 for modes it does not know), palette
// by pixel and palette modes.
uint64_t TexPixelBytes(const TexPicture& picture);
uint32_t TexPaletteBytes(const TexPicture& picture);

// Rearranges the pixels of a swizzled 8-bit picture (width a multiple of 32, height of 16) into rows.
// False, nothing changed, for other sizes.
bool TexUnswizzle8(uint8_t* pixels, uint32_t width, uint32_t height);

const char* TexPsmName(uint32_t psm);
const char* TexFormatName(uint32_t format);

// ---- Texture-memory window -----------------------------------------------------------------------

struct TexVramState {
  uint32_t start, middle, half, cursor;
  uint32_t cacheCount;
};
TexVramState TexVramGet();

// Gives the picture texture-memory blocks (palette, pixels, mipmap levels) and writes them into its
// registers; a picture already placed this frame gets its cached registers back. Answers the flags
// word with the frame-cache position x 24 in the high 16 bits (-1 for a picture outside the pack).
int TexVramUpload(const TexPack& pack, uint8_t* picture, DrawPacket* packet, int inPacket);
// The same from a given block (0xFFFF keeps the cursor).
int TexVramUploadAt(const TexPack& pack, uint8_t* picture, DrawPacket* packet, int inPacket, uint32_t block);
// The model drawing's form: also the texture filter register (0x60 and 0 without mipmaps) and
// whether the picture was newly placed (1) or found in the frame cache (0).
int TexVramUploadCached(const TexPack& pack, uint8_t* picture, DrawPacket* packet, uint32_t filter[2],
                        int* placedNew);
// Once per frame: cursor at the window start, half 0, frame cache emptied.
void TexVramReset();
void TexVramSetCursor(uint32_t block);
// 32 blocks at the cursor, wrapping to the window start before block 16,382.
uint32_t TexVramTake32();

// ---- TIM2 helpers --------------------------------------------------------------------------------

// Reads a file at once into an allocated block; null on failure.
void* Tim2Load(const char* name, uint32_t* bytes);
const uint8_t* Tim2ImageData(const uint8_t* pictureHeader);
const uint8_t* Tim2ClutData(const uint8_t* pictureHeader, uint32_t imageSize);
uint32_t Tim2BufferWidth(uint32_t width, uint32_t imageType);
uint32_t Tim2PixelMode(uint32_t imageType);
// 0 for pixel modes other than 0 to 2, 19 and 20.
uint32_t Tim2VramBlocks(uint32_t width, uint32_t height, uint32_t pixelMode);
const uint8_t* Tim2FirstPicture(const uint8_t* file);
uint32_t TexCeilLog2(uint32_t size);
uint32_t TexPow2Ceil(uint32_t size);
uint32_t TexPsmBytesPerPixel(uint32_t psm);
