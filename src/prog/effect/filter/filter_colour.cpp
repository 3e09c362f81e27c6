/*
 * Takes colour requests, keeps the winning one and draws it as a filter pass. FilterColorSet
 * stores the request, Run turns it into a registration and clears the request mark, and
 * DrawRegistered then reads the stored fields for the glow and the overlay. The fields outlive the
 * mark, so Run must not reset them.
 */
#include "prog/effect/filter/filter_colour.h"

#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_node_list.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr int kModeFloor = -2;
constexpr int kModeBelowFloor = 2;
constexpr int kModeOffset = 4;
constexpr uint8_t kOverlayPriorityMax = 1;
constexpr uint8_t kOverlayBlueMin = 22;
constexpr float kOverlayUnit = 170.0f;
// The platform glow's values: reset outside the glow rooms, and in them.
constexpr float kGlowFactor = 0.5f;
constexpr float kGlowReset = 4.0f;
constexpr float kGlowRoom = 5.5f;

FilterColour* Colour() { return FilterOf<FilterColour>(FILTER_COLOUR); }

// An additive sprite of the 2D list over the screen (x 0, y oy, 640 x s wide, 480 x s + oy high).
void ScreenQuad(uint32_t argb) {
  DwrSprite* s = Sprite2DNext();
  if (!s) return;
  const float oy = g_Screen2D.offsetY;
  s->SetTexture(nullptr);
  s->SetRect(0.0f, oy, 640.0f * g_Screen2D.scaleX, 480.0f * g_Screen2D.scaleY + oy);
  s->SetUV(0.0f, 0.0f, 1.0f, 1.0f)->SetColor(argb)->SetOffset(0.0f, 0.0f)->SetScale(1.0f)->SetAngle(0.0f);
  s->SetBlend(DWR_BLEND_ADD);
}

void GlowParams(float value) { DwrSetGlowParams(0, kGlowFactor, value, value, value, value); }

}  // namespace

void FilterColour::Run() {
  if (request && SysInGameState()) Register(FILTER_PRIORITY);
  // Cleared out of game too, so an old request cannot register later or block a new one by its
  // priority.
  request = 0;
}

void FilterColour::Reset() {
  request = 0;
  mode = 1;
  secondMode = 2;
  rgb[0] = 255, rgb[1] = 128, rgb[2] = 64;
  priority = 0;
  flag = 0;
}

void FilterColour::Draw() {
  SystemWork& sw = *g_SystemWork;
  if (sw.stopFlags & STOP_FILTERS) return;
  if (flag) sw.game.status2 &= ~STATUS2_FLASH;
  const uint16_t room = sw.game.currentRoom;
  if (room != FILTER_GLOW_ROOM_A && room != FILTER_GLOW_ROOM_B) {
    // The glow values are set on both paths, so those of a glow room do not linger after the
    // player leaves it.
    GlowParams(kGlowReset);
    return;
  }
  ScreenQuad(kFilterGlowTint);
  GlowParams(kGlowRoom);
  if (DwrNodeList* list = DrawRunNodeList()) list->Add(0, &DwrTheGlowNode());
}

void FilterColour::DrawRegistered() {
  Draw();
  DrawOverlay();
}

void FilterColour::DrawOverlay() {
  if (priority > kOverlayPriorityMax || !(mode & FILTER_MODE_OVERLAY) || rgb[2] < kOverlayBlueMin) return;
  const uint32_t r = FilterOverlayChannel(rgb[0]), g = FilterOverlayChannel(rgb[1]), b = FilterOverlayChannel(rgb[2]);
  ScreenQuad(0xFF000000u | r << 16 | g << 8 | b);
}

uint8_t FilterOverlayChannel(uint8_t byte) {
  // 85 gives 0.5 x 255 + 0.5 = 128; 170 is already full. The tests before the cast keep the result
  // within a byte.
  const float c = static_cast<float>(byte) / kOverlayUnit;
  if (c >= 1.0f) return 255;
  if (c <= 0.0f) return 0;
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

void FilterColorSet(int mode, int r, int g, int b, int priority, int flag) {
  FilterColour* f = Colour();
  if (!f) return;
  // Smaller numbers win, apart from 255, which beats them all. Against a held 1, a new 3 is
  // refused while 0, 1 or 255 replaces it; on a tie the later call wins.
  if (f->request && (f->priority == FILTER_PRIORITY_HELD || (priority != FILTER_PRIORITY_HELD && f->priority < priority)))
    return;
  f->request = 1;
  // Modes -2 and -5 both become 2 and -1 becomes 3, so a negative mode cannot ask for the overlay.
  // 0x8000 becomes 0x8004 and keeps its overlay bit.
  f->mode = mode < kModeFloor ? kModeBelowFloor : mode + kModeOffset;
  f->rgb[0] = static_cast<uint8_t>(r), f->rgb[1] = static_cast<uint8_t>(g), f->rgb[2] = static_cast<uint8_t>(b);
  f->priority = static_cast<uint8_t>(priority);
  f->flag = static_cast<int8_t>(flag);
  if (flag) g_SystemWork->game.status2 |= STATUS2_FLASH;
}

void FilterColorReset() {
  if (FilterColour* f = Colour()) f->Reset();
}
