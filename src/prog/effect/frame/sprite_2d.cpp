/*
 * Hands out 2D sprites and grid sprites from fixed arrays and draws pictures held in texture
 * slots. Taking a sprite resets it, adds it to the current layer's node list and returns it for
 * the caller to fill in. Sprite2DFrameReset rewinds both counters so the same objects serve the
 * next frame, and must not come while their nodes are still to be drawn. The two loaders fill the
 * slots, and the quad functions convert console coordinates to display pixels before drawing from
 * them.
 */
#include "prog/effect/frame/sprite_2d.h"

#include <cmath>

#include "console/sys_assert.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/idtex/tex_convert.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/memory/vecmath.h"

namespace {

DwrSprite g_list[SPRITE_2D_LIST];
uint32_t g_count = 0;
DwrGridSprite g_grids[SPRITE_2D_GRIDS];
uint32_t g_gridCount = 0;
DwrTexture g_slots[SPRITE_2D_SLOTS];

// The list of the current draw bucket; between the frame draws, that of the last bucket run.
DwrNodeList* CurrentLayer() {
  DwrNodeList* list = DrawRunNodeList();
  return list ? list : GameNodeListGet(OT_RUN_TABLES - 1);
}

// Toward zero, into 16 bits (saturating; NaN gives 0).
int16_t Trunc16(float v) {
  if (!(v == v)) return 0;
  const float t = std::trunc(v);
  // Limited before the cast, because converting a float outside the 16-bit range is undefined.
  return t < -32768.0f ? INT16_MIN : t > 32767.0f ? INT16_MAX : static_cast<int16_t>(t);
}

}  // namespace

// Only the counters drop; a sprite keeps its old contents until it is taken again and reset.
void Sprite2DFrameReset() { g_count = g_gridCount = 0; }

DwrSprite* Sprite2DNext() {
  // When the array is used up the caller gets null for the rest of the frame and has to check for
  // it.
  if (g_count >= SPRITE_2D_LIST) return nullptr;
  DwrSprite* s = &g_list[g_count++];
  s->Reset();
  s->SetBlend(DWR_BLEND_DEFAULT);
  s->SetCull(DWR_CULL_NONE);
  s->SetZTest(0);
  s->SetZWrite(0);
  s->SetDepth(kSprite2DDepth);
  s->SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  // The list is given the pointer, so the texture, rectangle and colour can be set after this.
  if (DwrNodeList* list = CurrentLayer()) list->Add(0, s);
  return s;
}

DwrSprite* Sprite2DFullScreen(uint32_t colour) {
  DwrSprite* sprite = Sprite2DNext();
  if (!sprite) return nullptr;
  const float top = static_cast<float>(g_RenderViews[0].viewport[1]);
  sprite->SetTexture(nullptr);
  sprite->SetRect(0.0f, top, 640.0f * g_Screen2D.scaleX, 480.0f * g_Screen2D.scaleY + top);
  sprite->SetColor(colour)->SetOffset(0.0f, 0.0f)->SetAngle(0.0f)->SetScale(1.0f);
  return sprite;
}

DwrGridSprite* Sprite2DGridNext() {
  if (g_gridCount >= SPRITE_2D_GRIDS) return nullptr;
  DwrGridSprite* g = &g_grids[g_gridCount++];
  g->Reset();
  if (DwrNodeList* list = CurrentLayer()) list->Add(0, g);
  return g;
}

DwrTexture* Sprite2DTexture(uint32_t slot) { return slot < SPRITE_2D_SLOTS ? &g_slots[slot] : nullptr; }

Sprite2DRect Sprite2DQuadRect(float x, float y, float width, float height) {
  const float s = g_Screen2D.scaleX, oy = g_Screen2D.offsetY;
  // These factors take 512 by 448 to 640 by 480.
  constexpr float kX = 1.25f, kY = 15.0f / 14.0f;
  Sprite2DRect r;
  // The inner truncation affects the result: x 103 at scale 2 gives 128.75, then 128, then 256,
  // while truncating once would give 257.
  r.x = Trunc16(Trunc16(x * kX) * s);
  r.y = Trunc16(Trunc16(s * Trunc16(y * kY)) + oy);
  r.width = Trunc16(s * Trunc16(width * kX));
  r.height = Trunc16(Trunc16(height * kY) * s);
  return r;
}

uint32_t Sprite2DQuad(uint32_t slot, float x, float y, float, float width, float height) {
  DwrTexture* texture = Sprite2DTexture(slot);
  if (!texture) return 0;
  DwrSprite* s = Sprite2DNext();
  if (!s) return 0;
  const Sprite2DRect r = Sprite2DQuadRect(x, y, width, height);
  s->SetTexture(texture);
  s->SetRect(r.x, r.y, r.width, r.height);
  s->SetUV(0.0f, 0.0f, 1.0f, 1.0f)->SetColor(0xFFFFFFFFu)->SetOffset(0.0f, 0.0f)->SetAngle(0.0f)->SetScale(1.0f);
  // The count after taking is the sprite's position starting from 1, which leaves 0 free to mean
  // failure.
  return g_count;
}

uint32_t Sprite2DQuadSlot0(float x, float y, float unused, float width, float height) {
  return Sprite2DQuad(0, x, y, unused, width, height);
}

void Sprite2DLoadTpl(void* pack, uint32_t length) {
  // Released before the pack is checked, so a failed load leaves the slots empty instead of
  // showing old pictures.
  for (DwrTexture& t : g_slots) t.Release();
  if (!SysIsValidPtr(pack)) return;
  auto* bytes = static_cast<uint8_t*>(pack);
  if (PS2TEX::Assign(bytes, length) != TEXPACK_ASSIGN_OK) {
    SysWarnPrint("2D picture pack: %s\n", TexPackLastError());
    return;
  }
  const TexPack checked{bytes, length};
  const uint32_t count = TexturePackCount(checked);
  // Pictures past the last slot are ignored. One that cannot be converted leaves its own slot
  // empty and the rest still load.
  for (uint32_t i = 0; i < count && i < SPRITE_2D_SLOTS; ++i) {
    const uint8_t* header = TexturePackEntry(checked, i);
    DwrImage image;
    if (header && TexConvertToImage(TexPackPictureView(checked, header), &image))
      g_slots[i].CopyFromImage(image);
    else
      SysWarnPrint("2D picture pack: picture %u: %s\n", i, header ? TexConvertLastError() : "its header lies outside the pack");
  }
}

void Sprite2DLoadFile(int slot, const char* name) {
  // All slots are released, not just the one named, so a null name simply empties them.
  for (DwrTexture& t : g_slots) t.Release();
  if (!name) return;
  DwrTexture* texture = slot >= 0 ? Sprite2DTexture(static_cast<uint32_t>(slot)) : nullptr;
  if (!texture) {
    SysWarnPrint("2D picture %s: slot %d is not one of the %u slots\n", name, slot, SPRITE_2D_SLOTS);
    return;
  }
  if (!texture->Load(name)) SysWarnPrint("2D picture %s could not be loaded into slot %d\n", name, slot);
}

void Sprite2DDraw(int width, int height) {
  Sprite2DQuadSlot0(0.0f, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}
