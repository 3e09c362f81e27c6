// The view set-up and the game's node lists: the two render views and their viewports, the 2D screen
// constants, the screen-filter set-up, and which pool units the frame draw registers. The node lists
// live here: eighteen, one per ordering table, attached to the main node list as its layers and
// cleared every frame, and eight off-screen lists, one per render-texture slot. The frame loop's
// drawing steps are the roof's (prog/game/draw/game_draw.h).
#pragma once

#include <cstdint>

#include "dwr/render/dwr_node_list.h"
#include "dwr/render/dwr_render_env.h"

// A render view: its camera, viewport and projection, and the platform's render environment.
struct RenderView {
  DwrCamera camera;
  DwrRenderEnv env;
  int32_t viewport[4];  // x, y, width, height
  float minZ, maxZ;
  float size[2];
  float centre[2];
  float fov;  // radians
  float nearZ, farZ;
  float scale[4];
};
enum : int { RENDER_VIEWS = 2, GAME_NODE_LISTS = 18, OFFSCREEN_NODE_LISTS = 8 };
extern RenderView g_RenderViews[RENDER_VIEWS];

// The 2D screen: the horizontal scale and vertical offset of the letterboxed 640-wide screen, and the
// 2D projection's constants.
struct Screen2D {
  float scaleX, scaleY;  // screen width / 640, twice
  float offsetY;         // (screen height - 0.75 x screen width) x 0.5
  float nearZ, farZ;
  float top, bottom, left, right;
  uint32_t zero[2];
  float displayWidth, displayHeight;
};
extern Screen2D g_Screen2D;

// Stores the viewport (with its size and centre) in the view and sets it on the display device.
void ViewportSet(RenderView* view, int x, int y, int width, int height, float minZ, float maxZ);
void ViewSetScaleVector(RenderView* view, const float scale[4]);

// Before GameMain: both views on the letterboxed 16:9 viewport of the configured screen, the 2D
// constants, the drawing-model cache and slots released (the world's, through RtWorldPort), and the
// eighteen game node lists attached.
void MainViewSetup();
void FilterTexturesSetup();
void ScreenFilterSetup();

// The eighteen game node lists, cleared at the top of every frame and drawn through the main node
// list, which GameMainNodeList answers.
void GameNodeListsClear();
DwrNode* GameMainNodeList();
// The game node list of ordering table n (0 to 17), and the off-screen list of render-texture slot n
// (0 to 7); null outside the range.
DwrNodeList* GameNodeListGet(int n);
DwrNodeList* OffscreenNodeListGet(int n);
// The list a draw callback adds its nodes to: that of the ordering table being run (null before the
// first run).
DwrNodeList* DrawRunNodeList();

// A pool unit as the frame draw sees it.
enum : uint8_t { DRAW_ROLE_PLAYER = 0, DRAW_ROLE_PARTNER = 1, DRAW_ROLE_OTHER = 2 };
struct DrawCandidate {
  void* model;         // the unit as a ModelObject: what ModelDrawRegister and LightSelectForModel take
  uint32_t flags;      // 0x2 and 0x4 drawable, 0x800 runs under the system pause
  uint8_t kind;        // set objects: kind 5 selects lights
  uint8_t role;        // characters: DRAW_ROLE_*
  uint16_t lightGroup;  // 0xFFFF none
};
using DrawCandidateVisitor = void (*)(const DrawCandidate& unit, void* context);

enum : int { DRAW_POOL_SET_OBJECTS = 0, DRAW_POOL_ROOM_OBJECTS = 1, DRAW_POOL_CHARACTERS = 2 };
// Whether the frame draw (GameFrameDraw) registers a unit of a pool under the current stop flags and pause; and
// whether it selects lights for it first.
bool FrameDrawWanted(int pool, const DrawCandidate& unit);
bool FrameDrawSelectsLights(int pool, const DrawCandidate& unit);
