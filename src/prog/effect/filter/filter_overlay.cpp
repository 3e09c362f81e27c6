/*
 * Lays the alpha of one texture over the screen as a mask: the setters only store state in the
 * filter object, Run registers the pass from it, and Draw later looks the texture up and queues
 * the shared mask node.
 */
#include "prog/effect/filter/filter_overlay.h"

#include "dwr/render/dwr_node_list.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"

namespace {

enum : int { OVERLAY_SCREEN_FILTER = 1 };

FilterOverlay* Overlay() { return FilterOf<FilterOverlay>(FILTER_OVERLAY); }

}  // namespace

void FilterOverlay::Run() {
  if (enabled && !(g_SystemWork->game.status2 & STATUS2_SPECIAL_VISION) && SysInGameState()) Register(FILTER_PRIORITY);
}

void FilterOverlay::Reset() { enabled = textureSet = picture = 0; }

void FilterOverlay::Draw() {
  const IdTexSet* set = g_IdTex.GetSet(textureSet);
  DwrScreenFilter* node = DwrScreenFilterGet(OVERLAY_SCREEN_FILTER);
  DwrNodeList* list = DrawRunNodeList();
  // Checked at draw time. A set with a count of 0 also leaves here, since picture 0 is already
  // past it.
  if (!set || !set->ownerTag || picture >= set->count || !node || !list) return;
  node->SetMode(DWR_FILTER_MASK);
  node->SetSource(g_IdTex.GetAlphaTexture(textureSet, picture));
  list->Add(0, node);
}

void TextureOverlaySet(int on, int textureSet) {
  // The picture number keeps its value.
  if (FilterOverlay* f = Overlay()) f->enabled = on ? 1 : 0, f->textureSet = static_cast<uint8_t>(textureSet);
}

void TextureOverlayReset() {
  if (FilterOverlay* f = Overlay()) f->Reset();
}
