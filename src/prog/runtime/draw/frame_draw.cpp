/*
 * Prepares the render views, the 2D constants and the screen filters, holds the node lists, and
 * decides which units are drawn. MainViewSetup derives its sizes from the configured screen and
 * attaches each game list to the main list under its own index. The per-frame clear empties the
 * game lists but not the main list, so that set-up is not repeated each frame. Draw callbacks
 * reach their list through DrawRunNodeList, which follows the ordering table being run.
 */
#include "prog/runtime/draw/frame_draw.h"

#include "dwr/entry/dwr_config.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/shader/dwr_pixel_shader.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_world_port.h"

RenderView g_RenderViews[RENDER_VIEWS];
Screen2D g_Screen2D;

namespace {

DwrNodeList g_mainList;
DwrNodeList g_gameLists[GAME_NODE_LISTS];
DwrNodeList g_offscreenLists[OFFSCREEN_NODE_LISTS];

constexpr float kViewFov = 1.1519173f;  // 66 degrees

}  // namespace

void GameNodeListsClear() {
  for (DwrNodeList& l : g_gameLists) l.Clear();
}

DwrNode* GameMainNodeList() { return &g_mainList; }

DwrNodeList* GameNodeListGet(int n) { return n >= 0 && n < GAME_NODE_LISTS ? &g_gameLists[n] : nullptr; }

DwrNodeList* OffscreenNodeListGet(int n) {
  return n >= 0 && n < OFFSCREEN_NODE_LISTS ? &g_offscreenLists[n] : nullptr;
}

// Before the first run the table index is -1, which fails the range check and gives null.
DwrNodeList* DrawRunNodeList() { return GameNodeListGet(DrawRunTableGet()); }

void ViewportSet(RenderView* view, int x, int y, int width, int height, float minZ, float maxZ) {
  view->viewport[0] = x;
  view->viewport[1] = y;
  view->viewport[2] = width;
  view->viewport[3] = height;
  view->minZ = minZ;
  view->maxZ = maxZ;
  view->size[0] = static_cast<float>(width);
  view->size[1] = static_cast<float>(height);
  view->centre[0] = static_cast<float>(x) + static_cast<float>(width) / 2.0f;
  view->centre[1] = static_cast<float>(y) + static_cast<float>(height) / 2.0f;
  // The environment sets it on the device at once.
  view->env.SetViewport(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height), minZ, maxZ);
}

void ViewSetScaleVector(RenderView* view, const float scale[4]) {
  for (int i = 0; i < 4; ++i) view->scale[i] = scale[i];
}

void MainViewSetup() {
  const int w = DwrScreenConfig.SizeX, h = DwrScreenConfig.SizeY;
  // A 1280 x 1024 screen gives a height of 720 and a top edge of (1024 - 720) / 2 = 152, so the
  // view's centre is at 640, 512.
  const int viewHeight = w * 9 / 16;
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (RenderView& v : g_RenderViews) {
    v.fov = kViewFov;
    v.nearZ = 1.0f;
    v.farZ = 10000.0f;
    v.env.SetCamera(&v.camera);
    v.env.SetNearFar(v.nearZ, v.farZ);
    v.env.SetFieldOfView(v.fov);
    ViewportSet(&v, 0, (h - viewHeight) / 2, w, viewHeight, 0.0f, 1.0f);
    v.env.SetGlobalColor(one);
    ViewSetScaleVector(&v, one);
    v.env.MakeCurrent();
  }
  g_Screen2D.scaleX = g_Screen2D.scaleY = static_cast<float>(w) / 640.0f;
  // This centres a 4:3 picture as wide as the screen: 1280 x 1024 gives scale 2 and offset (1024 -
  // 960) x 0.5 = 32. On 1280 x 720 the offset is -120, so the picture's top lies above the screen.
  g_Screen2D.offsetY = (static_cast<float>(h) - 0.75f * static_cast<float>(w)) * 0.5f;
  RtWorldPortGet().ModelPmdCacheReset();
  // Emptied first so that a second call does not attach the game lists twice.
  g_mainList.Clear();
  for (int i = 0; i < GAME_NODE_LISTS; ++i) g_mainList.Add(i, &g_gameLists[i]);
}

void FilterTexturesSetup() {
  DwrDibImage image;
  image.LoadFile("XFile\\Tex\\thermo.bmp");
  DwrSetFilterTexture(image);
  for (int i = 0; i < DWR_LUT_FILTER_NODES; ++i) DwrLutFilterNodeGet(i)->SetMode(i);
  DwrCreateFilterTargets();
}

void ScreenFilterSetup() {
  const int w = DwrScreenConfig.SizeX, h = DwrScreenConfig.SizeY;
  DwrScreenFilter& f = *DwrScreenFilterGet(0);
  f.SetMode(0);
  // The targets are an eighth of the screen each way, 160 x 90 for 1280 x 720, while the rectangle
  // covers the full screen.
  f.CreateTargets(w / 8, h / 8);
  f.SetRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  f.SetParams(0.0f, 0.0f, 1.0f, 1.0f);
}

bool FrameDrawWanted(int pool, const DrawCandidate& unit) {
  const SystemWork& sw = *g_SystemWork;
  // Both bits are required; a unit with only 0x2 or only 0x4 is not drawn.
  if ((unit.flags & 0x6u) != 0x6u) return false;
  if ((sw.game.status2 & STATUS2_SYSTEM_PAUSE) && !(unit.flags & 0x800u)) return false;
  const uint32_t stop = sw.stopFlags;
  switch (pool) {
    case DRAW_POOL_SET_OBJECTS: return !(stop & STOP_SET_OBJECTS);
    case DRAW_POOL_ROOM_OBJECTS: return !(stop & STOP_ROOM_OBJECTS);
    case DRAW_POOL_CHARACTERS:
      // Each role has its own stop bit, so the player can stay visible while the others are
      // stopped. An unknown role counts as one of the others.
      switch (unit.role) {
        case DRAW_ROLE_PLAYER: return !(stop & STOP_PLAYER);
        case DRAW_ROLE_PARTNER: return !(stop & STOP_PARTNER);
        default: return !(stop & STOP_OTHERS);
      }
    // An unknown pool is never drawn.
    default: return false;
  }
}

bool FrameDrawSelectsLights(int pool, const DrawCandidate& unit) {
  // Set objects go by kind alone and their lightGroup is ignored; the other pools go by lightGroup
  // alone.
  return pool == DRAW_POOL_SET_OBJECTS ? unit.kind == 5 : unit.lightGroup != 0xFFFF;
}
