// The frame's 2D sprite list: 1,024 screen sprites shared by everything flat that a frame draws
// (fades, screen filters, message glyphs, layouts and the 2D quads of the screens), taken from the
// start again at the top of every frame; and the 2D texture slots that the screens draw pictures from.
//
// A sprite taken from the list joins the 2D layer of the current draw bucket: the game node list of
// the bucket whose requests run, or of the last bucket run (15) when a task draws between the frame
// draws. When the list is used up nothing more is drawn that frame.
#pragma once

#include <cstdint>

class DwrGridSprite;
class DwrSprite;
class DwrTexture;

enum : uint32_t {
  SPRITE_2D_LIST = 1024,
  SPRITE_2D_GRIDS = 256,
  SPRITE_2D_SLOTS = 16,
};
// Device depth of the flat full-screen and 2D sprites.
inline constexpr float kSprite2DDepth = 0.999f;

// At the top of every frame: the list starts again from its first sprite.
void Sprite2DFrameReset();
// The next sprite of the list, reset to a flat untextured quad (no culling, no depth test or write,
// the default blend, depth kSprite2DDepth) and added to the current 2D layer; null when all 1,024
// are taken this frame.
DwrSprite* Sprite2DNext();
// The next sprite as an untextured quad of the colour over the whole screen from the letterbox's top
// (the fades and the world's screen fill); null when the list is used up.
DwrSprite* Sprite2DFullScreen(uint32_t colour);
// The next of the frame's 256 grid sprites (the layouts' warp grids), reset and added to the current
// 2D layer; null when all are taken this frame.
DwrGridSprite* Sprite2DGridNext();

// Texture slot n of the 2D pictures; null past the slots.
DwrTexture* Sprite2DTexture(uint32_t slot);
// Texture slot `slot` as an axis-aligned quad of console 2D coordinates (x, y, width, height) mapped
// to display pixels, whole texture, white, depth kSprite2DDepth: the new sprite count, or 0 when the
// list is full or the slot does not exist. The fourth argument is not read.
uint32_t Sprite2DQuad(uint32_t slot, float x, float y, float unused, float width, float height);
uint32_t Sprite2DQuadSlot0(float x, float y, float unused, float width, float height);
// The display rectangle of a quad: X = trunc(trunc(x * 1.25) * s), Y = trunc(trunc(s * trunc(y * 15/14))
// + oy), W = trunc(s * trunc(w * 1.25)), H = trunc(trunc(h * 15/14) * s), each truncation to 16 bits
// (saturating), s and oy the view set-up's 2D scale and letterbox offset.
struct Sprite2DRect {
  int16_t x, y, width, height;
};
Sprite2DRect Sprite2DQuadRect(float x, float y, float width, float height);

// The 2D texture slots from the pictures of a texture pack of `length` bytes (picture i into slot i);
// every slot is released first, so null only releases them. A refused pack leaves them empty.
void Sprite2DLoadTpl(void* pack, uint32_t length);

// Every 2D texture slot released, then the picture file loaded into the slot by its extension ("argb",
// "bmp", "tga"); a file that does not load, or a slot past the slots, leaves them all empty and is
// named once.
void Sprite2DLoadFile(int slot, const char* name);

// Slot 0's picture over the console 2D rectangle from (0, 0) of the given size.
void Sprite2DDraw(int width, int height);
