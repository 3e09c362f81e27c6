/*
 * Runs the frame's draw buckets in ascending order and places the frame's own nodes between them.
 * Nodes go into numbered lists that follow the buckets, so the list and the moment of adding
 * decide what a node affects. Fog settings are worked out from the light environment's header and
 * written to the main view's environment. The screen models get a camera of their own, swapped
 * into SystemWork for one bucket and taken out again.
 */
#include "prog/effect/frame/frame_requests.h"

#include <cmath>

#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/light/light_manager.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace {

// Puts the main view's viewport (the letterboxed display rectangle) back on the device where it is
// drawn: filters and render targets before it may have changed it.
class DisplayViewportNode : public DwrNode {
 public:
  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return g_RenderViews[0].env.ApplyViewport(), 1; }
};
DisplayViewportNode g_displayViewport;

enum : int { BUCKET_SPECIAL_VISION = 3, BUCKET_SCREEN = 13, BUCKET_SCREEN_MODELS = 14 };

void RunBuckets(uint32_t first, uint32_t last) {
  for (uint32_t b = first; b <= last; ++b) DrawRegisterRun(b);
}

void AddNode(int list, DwrNode* node) {
  if (DwrNodeList* l = GameNodeListGet(list)) l->Add(0, node);
}

}  // namespace

CamBlock FrameScreenCamera() {
  CamBlock b{};
  const Vec4 eye{0.0f, 0.0f, 5000.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
  // Has to come first: the matrices and the distance below read the eye, target, up vector and
  // field of view from the block. The distance comes out as 5000.
  CamBlockSet(&b, &eye, &target, 0.0f, 20.0f);
  MtxMakeProjection(&b.projection, b.fov, kCamAspect, g_ViewNear, g_ViewFar);
  MtxLookAt(&b.view, &b.eye, &b.up, &b.target);
  b.distance = MathDistance(&b.eye, &b.target);
  return b;
}

void FrameFogApply(DwrRenderEnv* env, const uint8_t* header, uint16_t room, bool fogFilterOn) {
  // Switched off first, so that each early return and an unknown mode leave the fog off.
  env->SetFogMode(DWR_ENV_FOG_OFF);
  if (!header || !fogFilterOn || room == ROOM_NO_FOG_A || room == ROOM_NO_FOG_B || room == ROOM_NO_FOG_C) return;
  const uint8_t* colour = header + LIGHT_ENV_FOG_COLOUR;
  // A scale byte of 127 gives 0.005, 255 gives 0.0025 and 0 gives 0.64; the + 1 keeps the divisor
  // above 0.
  const float k = kFogDistanceScale * 128.0f / static_cast<float>(colour[3] + 1);
  const float start = RoomBlockLoadF32(header + LIGHT_ENV_FOG_NEAR) * k;
  const float end = RoomBlockLoadF32(header + LIGHT_ENV_FOG_FAR) * k;
  const float ln2 = std::log(2.0f);
  switch (DwrLoadLE32(header + LIGHT_ENV_FOG_MODE)) {
    case LIGHT_FOG_LINEAR:
      env->SetFogMode(DWR_ENV_FOG_LINEAR);
      env->SetFogRange(start, end);
      break;
    case LIGHT_FOG_EXP:
      env->SetFogMode(DWR_ENV_FOG_EXP);
      // Exponential fog with this density reaches one half at the mean distance: start 10 and end
      // 30 give ln 2 / 20, about 0.035.
      env->SetFogDensity(ln2 / ((start + end) / 2.0f) * kFogDensityFactor);
      break;
    case LIGHT_FOG_EXP2:
      env->SetFogMode(DWR_ENV_FOG_EXP2);
      env->SetFogDensity(ln2 / (start + end));
      break;
    default: return;
  }
  const float rgb[3] = {colour[0] / 256.0f, colour[1] / 256.0f, colour[2] / 256.0f};
  env->SetFogColor(rgb);
}

void FrameDrawRequests() {
  SystemWork& sw = *g_SystemWork;
  DwrRenderEnv& view = g_RenderViews[0].env;
  // This frame's view heads list 0, the first list drawn, so every bucket draws with this frame's
  // camera (the last-run list of the previous frame would leave buckets 0 to 14 a frame behind).
  AddNode(0, &view);
  ModelDrawFrameViewUpdate();
  RunBuckets(0, 2);
  // Read once, so the nodes for buckets 3 and 13 are added as a pair even if the flag changes
  // while the buckets run.
  const bool specialVision = sw.game.status2 & STATUS2_SPECIAL_VISION;
  if (specialVision) ModelDrawLookupOn(BUCKET_SPECIAL_VISION, 0);
  FrameFogApply(&view, LightGetEnv(), sw.game.currentRoom, FogFilterEnabled() != 0);
  RunBuckets(3, 10);
  if (!(sw.stopFlags & STOP_FILTERS) && FogFilterEnabled()) FogFilterPass();
  RunBuckets(11, 12);
  sw.game.status4 &= ~STATUS4_SCREEN_PASS;
  AddNode(BUCKET_SCREEN, &g_displayViewport);
  ModelDrawLookupOff(BUCKET_SCREEN, 0);
  if (specialVision) AddNode(BUCKET_SCREEN, DwrScreenFilterGet(0));
  DrawRegisterRun(BUCKET_SCREEN);
  // The whole camera is kept and restored, with CamApplyProjection after each swap, so that the
  // last bucket runs with the game camera again.
  const CamBlock kept = sw.camera;
  sw.camera = FrameScreenCamera();
  CamApplyProjection();
  AddNode(BUCKET_SCREEN_MODELS, &g_RenderViews[1].env);
  DrawRegisterRun(BUCKET_SCREEN_MODELS);
  sw.camera = kept;
  CamApplyProjection();
  DrawRegisterRun(OT_RUN_TABLES - 1);
  if (FreezeEnabled()) FreezePass();
}
