// Particle drawing: the draw hooks that the ordering tables call with a particle when they are run
// (the shared billboard hook, the batched billboard path the draw pass substitutes for simple
// camera-facing quads, the shaped kinds), the quad emitters behind them, and the helpers the classes'
// own hooks share. The geometry is the console's (world units, a 512 x 448 effect screen); the result
// is the effects' per-frame nodes (eff_nodes.h) in the node list of the table being run:
//   frame-space quads    a world quad, its corners x 0.01 in render units;
//   screen-aligned quads a screen sprite, x * 1.25 * sx and (y * 0.8035714 + 60) * sy + oy;
//   render-texture quads a screen sprite in the off-screen list of slot 0 to 4;
//   batched billboards   triangles with their colour in the vertices, in one node (one draw) for a
//                        run of neighbours in the list of the same texture, blend and depth writing;
//                        past a diagonal of 400 subdivided.
// The unit quad's corner y = 1 is the top of the picture (v = 0): up in the world, and up on the
// screen once a screen-aligned quad's y is flipped.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class DwrPolygonNode;
class DwrRenderState;
class DwrTexture;
class EffParticle;

enum : uint32_t { EFF_BATCH_DIAGONAL = 400, EFF_RENDER_TEX_LAYERS = 5 };
enum : uint16_t { EFF_ROOM_BLEND_SWITCH = 0x10C };

// The draw hooks (a particle given as void*).
void EffBillboardDraw(void* particle);
void EffBillboardBatch(void* particle);
void EffShapedDraw(EffParticle* particle, uint8_t drawArg, uint8_t drawKind);

// 0 when nothing was drawn.
int EffQuadEmit(EffParticle* particle);
int EffQuadEmitGrid(EffParticle* particle);
// Four corners through the matrix, submitted by the particle's draw mode with the colour (R, G, B, A),
// texture (or none) and texture corners (u, v per corner).
int EffQuadSubmit(EffParticle* particle, const Vec4 corners[4], const Mtx44& matrix, const uint8_t rgba[4],
                  DwrTexture* texture, const float uv[4][2]);
// The frame-space form: a world quad with corners x 0.01.
int EffWorldQuadEmit(EffParticle* particle, const Vec4 corners[4], const Mtx44& matrix, const uint8_t rgba[4],
                     DwrTexture* texture, const float uv[4][2]);

// A screen sprite from four effect-screen corners (the render-texture variant for particles with
// PTF_RENDER_TEXTURE); depth 0 to 1, else the fixed depth without a depth test. 0 when none was left.
int EffScreenSpriteEmit(EffParticle* particle, const Vec4 corners[4], float depth, const uint8_t rgba[4],
                        DwrTexture* texture, const float uv[4][2]);

// ---- What the class hooks share with the shared hook ----

// The quad's place (the billboard hook's steps 3 to 6): size, anchor, mirror and orientation into the
// matrix, the draw mode set; false for an empty texture set. The batched path turns a camera-facing
// quad the other way and leaves its mirroring to the picture corners.
bool EffQuadPlace(EffParticle* particle, bool batched, Mtx44* out);
// The picture's anchor as fractions of the quad (-0.5, -0.5 when centred); false for an empty set.
struct EffAnchor {
  float x, y;
};
bool EffTexAnchor(uint8_t set, EffAnchor* out);
// The (pitch, yaw, 0) that turns a quad to face the camera.
Vec4 EffCameraFacingAngles();
// The current picture's PC texture.
DwrTexture* EffParticleTexture(const EffParticle* particle);
// Blend modes 0 and 4 blend normally, the others additively.
bool EffBlendIsAdditive(uint8_t blend);
// Blend, no culling, the depth test, depth writing by PTF_DEPTH_WRITE.
void EffNodeStateSet(DwrRenderState& state, const EffParticle* particle, int zTest);
// A polygon node's colour (R, G, B, A / 255 through its material), texture and state.
void EffNodeLookSet(DwrPolygonNode* node, const EffParticle* particle, const uint8_t rgba[4], DwrTexture* texture);

// A quad of four corners in render units in the running table's list, `copies` times over, as two
// indexed triangles of a triangle-list node with the colour in their vertices (either diagonal 400 or
// longer: triangles halved until their edges are within 400). The quad joins the open batch while that node
// is still the last of the particle's layer and has the same texture, blend and depth writing, so
// one node draws a run of neighbours; else it starts a node of its own (a world quad, or a large
// node when split). Each quad counts against its pool: null when that is used up, else the node.
DwrPolygonNode* EffWorldQuadSplit(EffParticle* particle, const Vec4 corners[4], const float uv[4][2],
                                  const uint8_t rgba[4], DwrTexture* texture, int copies = 1);
// Closes the open batch, so that the next batched quad starts a node (EffectCountersReset's).
void EffBillboardBatchClose();

// The room 0x10C switch of the render-texture variant: while 0, particles drawn there blend normally.
void EffRenderTexBlendSwitchSet(int on);

// ---- Helpers of the classes' own hooks ----

// Points times a matrix (a copy when the matrix is null).
void EffPointsTransform(const Vec4* in, Vec4* out, const Mtx44* matrix, int count);
// Corners through the matrix and the camera onto the effect screen; true when all lie in front of
// the camera and on the screen.
bool EffQuadProject(Vec4* out, const Vec4* corners, const Mtx44* matrix, int count);
// Corners through the matrix as effect-screen points; with the aspect flag y is stretched by 4/3 about
// the screen's middle line.
void EffQuadProjectScreen(Vec4* out, const Vec4* corners, const Mtx44* matrix, int count, int aspect);
void EffBilerp(Vec4* out, const Vec4& c0, const Vec4& c1, const Vec4& c2, const Vec4& c3, float s, float t);
// The console blend setting of a blend mode.
enum : uint32_t { EFF_BLEND_WORD_NORMAL = 0x44, EFF_BLEND_WORD_ADD = 0x48, EFF_BLEND_WORD_ADD_FULL = 0x4A,
                  EFF_BLEND_WORD_DOUBLE = 0x58, EFF_BLEND_WORD_DARK = 0x42 };
uint32_t EffBlendWord(uint8_t blend);
// One grid displacement of a shaped kind; the toggle is carried between calls.
void EffGridJitter(const EffParticle* particle, float point[2], float amplitude, uint32_t* toggle, uint8_t drawKind);
// A 4 x 4 grid spread in thirds across a quad, projected onto the effect screen, with a validity bit
// per point; the strips between valid points (the console packet, which no node receives here: the
// strip count).
struct EffGrid {
  Vec4 points[16];
  float uv[16][2];
  uint16_t valid;
};
void EffGridQuadBuild(const EffParticle* particle, const Vec4 corners[4], const float uv[4][2], const Mtx44& matrix,
                      EffGrid* out);
int EffStripEmit(const EffParticle* particle, const EffGrid& grid, int columns, int rows);

struct Vec4;
// Whether the shadow texture (effect entry 19) is registered.
int EffShadowTextureReady();

// One flat quad in the current effect layer from the frame's sprite records (1 when a record was
// left, 0 when they are used up).
int EffSpriteQuadAdd(const Vec4 corners[4], uint32_t argb, uint32_t textureParam, float blend);
