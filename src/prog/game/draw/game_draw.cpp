/*
 * Builds one frame's drawing from the state the game has left behind. GameFrameDraw sets up the
 * frame, draws what the stop flags allow and registers the models of three unit pools.
 * AfterimageSelect passes on the afterimage settings, and RenderTargetCompose plays the off-screen
 * node lists into their targets and empties them.
 */
#include "prog/game/draw/game_draw.h"

#include "dwr/entry/dwr_frame.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/target/dwr_render_target.h"
#include "prog/effect/filter/filter_glare.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_select.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/render/frame/render_frame.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/cloth/cloth.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/sprite/sprite_slots.h"
#include "prog/world/target/render_tex.h"
#include "prog/world/view/screen_fill.h"

namespace {

void DrawPool(int pool, const DrawCandidate& unit) {
  if (!FrameDrawWanted(pool, unit)) return;
  // Lights are chosen just before the model registers, and for the units that ask for it.
  if (FrameDrawSelectsLights(pool, unit)) LightSelectForModel(unit.model);
  ModelDrawRegister(unit.model);
}

}  // namespace

void ViewDefaultsSet() {
  Screen2D& s = g_Screen2D;
  s.nearZ = 100.0f;
  s.farZ = 1000000.0f;
  // The view is centred on the origin with y upwards, 640 wide and 480 high.
  s.top = 240.0f;
  s.bottom = -240.0f;
  s.left = -320.0f;
  s.right = 320.0f;
  s.zero[0] = s.zero[1] = 0;
  s.displayWidth = g_RenderDisplaySize[0];
  s.displayHeight = g_RenderDisplaySize[1];
  g_ViewNear = s.nearZ;
  g_ViewFar = s.farZ;
  FrameStepSet(2);
}

void GameFrameDraw() {
  RenderDrawSuppressClear();
  RenderFrameSetup();
  RenderTexFrame();
  // Read once, so a change made while drawing takes effect on the next call.
  const uint32_t stop = g_SystemWork->stopFlags;
  if (!(stop & STOP_PARTICLES)) EffParticleDrawAll();
  if (!(stop & STOP_EFFECTS)) EffDrawAll();
  if (!(stop & STOP_SPRITES)) SpriteSlotsDraw();
  ClothRegisterDraw();
  // Switched off every frame, so the afterimage lasts only while something sets it again after
  // this point.
  g_EffAfterimage.on = 0;
  if (!(stop & STOP_FILTERS)) FilterPipelineRun();
  ScreenFillDraw();
  SetObjPoolDrawVisit([](const DrawCandidate& u, void*) { DrawPool(DRAW_POOL_SET_OBJECTS, u); }, nullptr);
  ObjPoolDrawVisit([](const DrawCandidate& u, void*) { DrawPool(DRAW_POOL_ROOM_OBJECTS, u); }, nullptr);
  EnemyPoolDrawVisit([](const DrawCandidate& u, void*) { DrawPool(DRAW_POOL_CHARACTERS, u); }, nullptr);
}

void AfterimageSelect() {
  // Game state 6 gets no afterimage. Elsewhere g_EffAfterimage wins over g_EffAfterimage2, which
  // has fixed values.
  if (g_SystemWork->gameState[0] != 6) {
    if (g_EffAfterimage.on) {
      DwrSetAfterimage(1, g_EffAfterimage.alpha, g_EffAfterimage.zoom);
      return;
    }
    if (g_EffAfterimage2) {
      DwrSetAfterimage(1, 0.95f, 1.02f);
      return;
    }
  }
  DwrSetAfterimage(0, 1.0f, 1.0f);
}

void RenderTargetCompose() {
  for (int n = 0; n < OFFSCREEN_NODE_LISTS; ++n) {
    DwrNodeList& list = *OffscreenNodeListGet(n);
    // A slot whose target cannot be drawn into keeps its list off the screen.
    DwrRenderTarget* target = RenderTexSlotTarget(n);
    if (target && target->BeginRender()) {
      DwrSprite sprite;
      sprite.SetTexture(nullptr)->SetRect(0.0f, 0.0f, static_cast<float>(target->GetWidth()),
                                          static_cast<float>(target->GetHeight()));
      // An opaque black quad over the whole target covers the last contents before the list is
      // drawn.
      sprite.SetUV(0.0f, 0.0f, 1.0f, 1.0f)->SetOffset(0.0f, 0.0f)->SetScale(1.0f)->SetColor(0xFF000000u);
      sprite.SetBlend(DWR_BLEND_DEFAULT);
      sprite.SetCull(DWR_CULL_NONE);
      sprite.SetZTest(0);
      sprite.SetZWrite(0);
      sprite.Draw();
      list.RunPhase3();
      // The colour channels stay zero; the fade level goes into the alpha byte alone.
      sprite.SetColor(g_FadeAlpha << 24);
      sprite.SetBlend(DWR_BLEND_ADD);
      sprite.Draw();
      target->EndRender();
    }
    // Outside the test above, so a list whose target failed does not carry over into the next
    // frame.
    list.Clear();
  }
}
