/*
 * Turns particles into render nodes: size, turn and position become a matrix, a quad's corners go
 * through it, and a node is added to a list under the particle's layer. The single route places
 * the quad, then picks a world quad or a flat screen sprite from the draw mode that placing left
 * in the particle. The batched route puts the colour into the vertices, so that successive quads
 * with the same look can share one polygon node. The shared node is remembered between calls by
 * raw pointer, and closing the batch forgets it. Nodes come from limited pools, and a quad that
 * gets none is dropped.
 */
#include "prog/effect/particle/eff_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_render_state.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/target/dwr_render_target.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/target/render_tex.h"
#include "prog/world/view/camera_view.h"

namespace {

// World corners are multiplied by this just before they enter a node, so 100 game units become 1
// render unit.
constexpr float kRenderUnits = 0.01f;
constexpr float kScreenWidth = 512.0f, kScreenHeight = 448.0f, kScreenMiddle = 224.0f;
constexpr float kAspect = 1.3333334f;
constexpr float kFixedDepth = 0.999f;
constexpr float kConsoleDepthNear = 524288.0f;
constexpr float kDegToRadExact = 0.017453292f;
// Particles of this bank are placed 1.6 times larger by EffShapedDraw, and their grid gets a
// different flag value.
constexpr uint8_t kLargerBank = 87;
constexpr float kLargerScale = 1.6f;
// Bounds the recursion of EmitTriangle: six halvings make at most 64 triangles from one. The
// vertex reserve for large quads is worked out from it too.
constexpr int kMaxSplits = 6;

// The unit quad in strip order (top left, bottom left, top right, bottom right) and its picture corners.
constexpr Vec4 kUnitQuad[4] = {{0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};
// The picture's v runs downwards while the quad's y runs upwards, so the top corners with y 1 have
// v 0.
constexpr float kUnitUV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

// While this is 0, render-texture sprites in the room EFF_ROOM_BLEND_SWITCH are forced to normal
// blending.
int g_blendSwitch = 0;

using eff::Then;

}  // namespace

// Tests for the two exceptions, so any other value, even one beyond the known modes, counts as
// additive.
bool EffBlendIsAdditive(uint8_t blend) { return blend != PT_BLEND_NORMAL && blend != PT_BLEND_PREMULTIPLIED; }

namespace {

int32_t NodeBlend(const EffParticle* p) { return EffBlendIsAdditive(p->blend) ? DWR_BLEND_ADD : DWR_BLEND_DEFAULT; }
int32_t NodeZWrite(const EffParticle* p) { return (p->flags & PTF_DEPTH_WRITE) ? 1 : 0; }

}  // namespace

// Culling is off because mirroring negates an axis of the quad, which reverses its winding; with
// culling on, mirrored quads could vanish.
void EffNodeStateSet(DwrRenderState& state, const EffParticle* p, int zTest) {
  state.SetBlend(NodeBlend(p));
  state.SetCull(DWR_CULL_NONE);
  state.SetZTest(zTest);
  state.SetZWrite(NodeZWrite(p));
}

DwrTexture* EffParticleTexture(const EffParticle* p) { return EffParamGet(EffParticleTexKey(p)); }

// Gives the offset from the particle's position to the quad's lower left corner, as fractions of
// its size. A stored 0 means centred, not the edge. With a 64 by 64 picture and an anchor of 16,
// 16 the result is -0.25 and -0.75, which puts the position 16 pixels from the left and 16 below
// the top.
bool EffTexAnchor(uint8_t set, EffAnchor* out) {
  const uint8_t* d = nullptr;
  if (!EffTexSetDescGet(set, &d)) return false;
  const int16_t anchorX = static_cast<int16_t>(DwrLoadLE16(d + EFF_DESC_ANCHOR_X));
  const int16_t anchorY = static_cast<int16_t>(DwrLoadLE16(d + EFF_DESC_ANCHOR_Y));
  // At least 1, so that an empty size in the descriptor can't cause a division by zero below.
  const float texW = std::max<float>(1.0f, DwrLoadLE16(d + EFF_DESC_WIDTH));
  const float texH = std::max<float>(1.0f, DwrLoadLE16(d + EFF_DESC_HEIGHT));
  out->x = anchorX ? -anchorX / texW : -0.5f;
  out->y = anchorY ? anchorY / texH - 1.0f : -0.5f;
  return true;
}

// Pitch comes from the height part of the view direction and yaw from its ground part; roll stays
// 0. If eye and target coincide, the length test avoids dividing by zero and the angles come out
// as 0.
Vec4 EffCameraFacingAngles() {
  const CamBlock& cam = g_SystemWork->camera;
  const float dx = cam.target.x - cam.eye.x, dy = cam.target.y - cam.eye.y, dz = cam.target.z - cam.eye.z;
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  return Vec4{-MathAsinClamped(len > 0.0f ? dy / len : 0.0f), std::atan2(dx, dz), 0.0f, 0.0f};
}

namespace {

// The camera-facing turn, made again only when the camera's eye or target has changed.
const Mtx44& CameraFacingTurn() {
  static Vec4 eye{}, target{};
  static Mtx44 turn;
  static bool made = false;
  const CamBlock& cam = g_SystemWork->camera;
  // The made flag forces the first build. Without it a camera whose eye and target are all zero
  // would match the initial values and return a matrix that was never filled.
  if (!made || std::memcmp(&eye, &cam.eye, sizeof eye) || std::memcmp(&target, &cam.target, sizeof target)) {
    eye = cam.eye, target = cam.target, made = true;
    turn = eff::Rot(EffCameraFacingAngles());
  }
  return turn;
}

}  // namespace

// Builds the matrix in a fixed order: scale and anchor, mirror, turn, then position. It also sets
// drawMode, which EffQuadSubmit reads, so placing has to come before submitting. On false, when
// the texture set has no descriptor, neither out nor drawMode has been written.
bool EffQuadPlace(EffParticle* p, bool batched, Mtx44* out) {
  EffAnchor anchor;
  if (!EffTexAnchor(p->texture, &anchor)) return false;
  const float w = p->width * p->scale, h = p->height * p->scale;
  const float ax = anchor.x, ay = anchor.y;
  Mtx44 m;
  MtxUnit(&m);
  // The anchor is scaled with the quad, so a width of 20 with an anchor of -0.5 spans -10 to 10
  // around the position.
  m.m[0] = w, m.m[5] = h, m.m[12] = ax * w, m.m[13] = ay * h;
  // Scale and offset are negated together, which mirrors about the particle's position rather than
  // the quad's middle: a span of -16 to 48 becomes 16 to -48.
  auto mirror = [&m](bool x, bool y) {
    if (x) m.m[0] = -m.m[0], m.m[12] = -m.m[12];
    if (y) m.m[5] = -m.m[5], m.m[13] = -m.m[13];
  };
  if (EffJointIsScreen(p->joint)) {
    // Screen y runs downwards and the quad's y upwards, so here the particle without the mirror
    // flag is the one that gets flipped.
    mirror((p->flags & PTF_MIRROR_X) != 0, !(p->flags & PTF_MIRROR_Y));
    m = Then(m, eff::RotZ(p->rot.z));
    m.m[12] += p->pos.x, m.m[13] += p->pos.y, m.m[14] += p->pos.z;
    p->drawMode = PT_DRAW_SCREEN;
  } else {
    CamApplyProjection();
    const bool facing = !(p->flags & (PTF_FRAME_ORIENTED | PTF_FACE_YAW));
    // A batched quad that faces the camera isn't mirrored here because EffBillboardBatch swaps its
    // picture coordinates instead; doing both would cancel out.
    if (!(batched && facing)) mirror((p->flags & PTF_MIRROR_X) != 0, (p->flags & PTF_MIRROR_Y) != 0);
    if (facing) {
      // The quad spins in its own plane before it is turned to the camera. The position is added
      // last, so neither turn moves the particle.
      m = Then(Then(m, eff::RotZ(batched ? -p->rot.z : p->rot.z)), CameraFacingTurn());
      const Vec4 at = p->WorldPosition();
      m.m[12] += at.x, m.m[13] += at.y, m.m[14] += at.z;
    } else {
      m = Then(m, eff::Rot(p->rot));
      if (p->flags & PTF_FACE_YAW) m = Then(m, eff::RotY(EffCameraYawGet() * kDegToRadExact));
      m.m[12] += p->pos.x, m.m[13] += p->pos.y, m.m[14] += p->pos.z;
      // The frame's matrix is applied after the local position, so the quad follows the frame's
      // turn as well as its place.
      if (!p->InWorldFrame()) m = Then(m, p->frame->world);
    }
    p->drawMode = PT_DRAW_FRAME;
  }
  *out = m;
  return true;
}

namespace {

// Packs as alpha, red, green, blue from the top byte down. Each channel is multiplied by 255/256
// with rounding, so 128 stays 128 while 255 becomes 254.
uint32_t PackColour(const uint8_t rgba[4]) {
  auto scaled = [](uint8_t c) { return static_cast<uint32_t>((c * 255 + 128) / 256); };
  return scaled(rgba[3]) << 24 | scaled(rgba[0]) << 16 | scaled(rgba[1]) << 8 | scaled(rgba[2]);
}

// The render-texture slot of the effect id's lowest layer bit, or -1.
int RenderTexLayer(uint32_t effId) {
  for (int n = 0; n < static_cast<int>(EFF_RENDER_TEX_LAYERS); ++n)
    if (effId & (EFFID_LAYER_FIRST << n)) return n;
  return -1;
}

}  // namespace

// Takes points on a 512 by 448 screen and scales them to the display, or to the whole of a render
// texture when the particle asks for one. Returns 0 without adding anything if there is no layer
// bit, list or free sprite.
int EffScreenSpriteEmit(EffParticle* p, const Vec4 pts[4], float depth, const uint8_t rgba[4], DwrTexture* texture,
                        const float uv[4][2]) {
  DwrNodeList* list = nullptr;
  // For the display, x 0 to 512 becomes 0 to 640 and y 0 to 448 becomes 60 to 420, both before the
  // screen's own scale. The middle row 224 lands on 240.
  float sx = g_Screen2D.scaleX * 1.25f, sy = g_Screen2D.scaleY, oy = g_Screen2D.offsetY, lift = 60.0f, ys = 0.8035714f;
  if (p->flags & PTF_RENDER_TEXTURE) {
    const int slot = RenderTexLayer(p->effId);
    if (slot < 0) return 0;
    // This writes to the particle itself, so the normal blend remains after this call.
    if (g_SystemWork->game.currentRoom == EFF_ROOM_BLEND_SWITCH && g_blendSwitch == 0) p->blend = PT_BLEND_NORMAL;
    DwrRenderTarget* target = RenderTexSlotTarget(slot);
    list = OffscreenNodeListGet(slot);
    // A missing target gives a size of 0, which shrinks the sprite to a point instead of reading
    // through null.
    const float tw = target ? static_cast<float>(target->GetWidth()) : 0.0f;
    const float th = target ? static_cast<float>(target->GetHeight()) : 0.0f;
    sx = tw / kScreenWidth, sy = th / kScreenHeight, oy = 0.0f, lift = 0.0f, ys = 1.0f;
  } else {
    list = DrawRunNodeList();
  }
  if (!list) return 0;
  DwrSprite* s = EffScreenSpriteTake();
  if (!s) return 0;
  for (int i = 0; i < 4; ++i) s->SetCorner(i, pts[i].x * sx, (pts[i].y * ys + lift) * sy + oy);
  // A depth outside 0 to 1 marks a sprite without a usable place in the scene: it gets the fixed
  // depth and is drawn without a depth test.
  const bool inRange = depth >= 0.0f && depth <= 1.0f;
  s->SetDepth(inRange ? depth : kFixedDepth);
  // The sprite takes an origin and a size, so just the first and last corners count. Mirrored
  // coordinates give a negative size.
  s->SetUV(uv[0][0], uv[0][1], uv[3][0] - uv[0][0], uv[3][1] - uv[0][1]);
  s->SetColor(PackColour(rgba));
  s->SetTexture(texture);
  EffNodeStateSet(*s, p, inRange ? 1 : 0);
  list->Add(static_cast<int>(p->layerArg), s);
  return 1;
}

namespace {

// The batched path's colour and position by room.
void RoomColour(const EffParticle* p, uint8_t rgba[4], uint8_t* blend) {
  // Scales alpha and caps it before the cast back to a byte: 200 times 2 gives 255, not a wrapped
  // 144.
  auto times = [&](float f) { rgba[3] = static_cast<uint8_t>(std::min(255.0f, rgba[3] * f)); };
  switch (g_SystemWork->game.currentRoom) {
    case 0x100:
      // The comma keeps both changes under the condition. The caller passes the particle's own
      // blend field, so the new mode outlasts this draw.
      if (p->texture == 202 || p->texture == 81) *blend = PT_BLEND_ADD, times(0.75f);
      break;
    case 0x108: times(2.0f); break;
    case 0x10F: times(p->texture == 233 ? 2.5f : 2.0f); break;
    case 0x210: times(2.5f); break;
    default: break;
  }
}

void RoomPosition(const EffParticle* p, Mtx44* m) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room == 0x206) {
    const CamBlock& cam = g_SystemWork->camera;
    // Moves the quad 10 game units from where it stands towards the camera's eye. If eye and
    // target coincide the direction is zero and nothing moves.
    Vec4 d{cam.eye.x - cam.target.x, cam.eye.y - cam.target.y, cam.eye.z - cam.target.z, 0.0f};
    VecNormalizeOrZero(&d, &d);
    m->m[12] += d.x * 10.0f, m->m[13] += d.y * 10.0f, m->m[14] += d.z * 10.0f;
  } else if (room == 0x303) {
    // The fraction is cut off before comparing, so a height of 1306.9 still matches 1306.
    const int height = static_cast<int>(p->pos.y);
    float dz = 0.0f;
    if (p->texture == 40) dz = height == 1306 ? 27.0f : height == 1236 ? -27.0f : 0.0f;
    if (p->texture == 38) dz = height == 1766 ? 27.0f : height == 966 ? 59.0f : 0.0f;
    m->m[14] += dz;
  }
}

float Dist(const Vec4& a, const Vec4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

struct Corner {
  Vec4 p;
  float u, v;
};
Corner Mid(const Corner& a, const Corner& b) {
  // Picture coordinates are averaged along with the position, so the picture runs on unbroken
  // across a split.
  return Corner{Vec4{(a.p.x + b.p.x) / 2, (a.p.y + b.p.y) / 2, (a.p.z + b.p.z) / 2, 1.0f}, (a.u + b.u) / 2, (a.v + b.v) / 2};
}

// A corner as the node's next vertex, with the colour (0 to 1); its index.
uint16_t AddCorner(DwrPolygonNode* node, const Corner& k, const float colour[4]) {
  // Read before the vertex is added, when the count equals the new vertex's index.
  const auto index = static_cast<uint16_t>(node->VertexCount());
  node->AddVertex(DwrLitVertex{k.p.x, k.p.y, k.p.z, 0, 0, 0, k.u, k.v, colour[0], colour[1], colour[2], colour[3]});
  return index;
}

// A triangle halved along its first edge until both edges from its first corner are within the limit.
void EmitTriangle(DwrPolygonNode* node, const Corner& a, const Corner& b, const Corner& c, const float colour[4],
                  int depth) {
  const float limit = static_cast<float>(EFF_BATCH_DIAGONAL);
  if ((Dist(a.p, b.p) <= limit && Dist(a.p, c.p) <= limit) || depth >= kMaxSplits) {
    const uint16_t i = AddCorner(node, a, colour), j = AddCorner(node, b, colour);
    node->AddTriangle(i, j, AddCorner(node, c, colour));
    return;
  }
  // The middle becomes the first corner of both halves, and their corner order keeps the original
  // winding. The depth count ends the splitting even if an edge is still too long.
  const Corner m = Mid(a, b);
  EmitTriangle(node, m, c, a, colour, depth + 1);
  EmitTriangle(node, m, b, c, colour, depth + 1);
}

// Whether the pool the particle's quad would come from is used up this frame, so that the quad would be
// dropped: known before it is placed when nothing but turning and moving places it (which keep its
// diagonal); sizes within a hundredth of the limit are left to the corners' own test.
bool QuadPoolUsedUp(const EffParticle* p, bool facing) {
  const EffNodeCounts n = EffNodeCountsGet();
  const bool quads = n.worldQuads >= EFF_WORLD_QUADS, large = n.largeNodes >= EFF_LARGE_NODES;
  if (!(quads || large) || !(facing || p->InWorldFrame())) return false;
  const float w = p->width * p->scale, h = p->height * p->scale;
  // Brought to render units because the limit is compared with scaled corners: 30 by 40 game units
  // give a diagonal of 0.5.
  const float diagonal = std::sqrt(w * w + h * h) * kRenderUnits, limit = static_cast<float>(EFF_BATCH_DIAGONAL);
  return (quads && diagonal < limit * 0.99f) || (large && diagonal > limit * 1.01f);
}

// The most vertices one copy of a quad adds: two triangles, each halved kMaxSplits times.
constexpr int kMostQuadVertices = 2 * 3 << kMaxSplits;

// The batch the last batched quad went into: quads join it while it is the last node of its layer in
// the list and they have its texture, blend and depth writing, so the list's order is kept.
struct BatchRun {
  // The run owns neither the list nor the node; both pointers hold good just as long as their
  // owners keep them.
  DwrNodeList* list;
  int layer;
  DwrPolygonNode* node;
  DwrTexture* texture;
};
BatchRun g_run{};

bool JoinsRun(const DwrNodeList* list, int layer, const EffParticle* p, DwrTexture* texture, int vertices) {
  const BatchRun& r = g_run;
  if (!r.node || r.list != list || r.layer != layer || r.texture != texture) return false;
  const size_t n = list->NodeCount(layer);
  // Testing the count first keeps n - 1 from wrapping on an empty layer. Blend and depth writing
  // belong to the whole node, so a quad that differs can't join. The vertex room is checked for
  // the worst case, because once a quad has joined nothing stops it halfway.
  return n && list->NodeAt(layer, n - 1) == r.node && r.node->GetBlend() == NodeBlend(p) &&
         r.node->GetZWrite() == NodeZWrite(p) && r.node->VertexCount() + vertices <= DwrPolygonNode::kMaxVertices;
}

}  // namespace

// World nodes made through here are always depth tested; whether they write depth follows the
// particle's flag.
void EffNodeLookSet(DwrPolygonNode* node, const EffParticle* p, const uint8_t rgba[4], DwrTexture* texture) {
  node->SetColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
  node->SetTexture(texture);
  EffNodeStateSet(*node, p, 1);
}

void EffRenderTexBlendSwitchSet(int on) { g_blendSwitch = on; }

// ---- The hooks ----------------------------------------------------------------------------------

void EffBillboardDraw(void* particle) {
  auto* p = static_cast<EffParticle*>(particle);
  // A nonzero kind is drawn as a distorted grid by EffShapedDraw, which does its own placing.
  if (p->drawKind != 0) {
    EffShapedDraw(p, p->drawArg, p->drawKind);
    return;
  }
  if (!EffQuadPlace(p, false, &p->drawMtx)) return;
  if (p->drawFlags & PDF_SURFACE)
    EffQuadEmitGrid(p);
  else
    EffQuadEmit(p);
}

// Does the work of EffBillboardDraw for quads that may share a node. Colour comes first, since a
// particle that GetDrawColor rejects needs no placing, and the pool check comes before the matrix
// work for the same reason.
void EffBillboardBatch(void* particle) {
  auto* p = static_cast<EffParticle*>(particle);
  uint8_t rgba[4];
  if (!p->GetDrawColor(rgba)) return;
  DwrTexture* texture = EffParticleTexture(p);
  RoomColour(p, rgba, &p->blend);
  const bool facing = !(p->flags & (PTF_FRAME_ORIENTED | PTF_FACE_YAW));
  if (QuadPoolUsedUp(p, facing)) return;
  if (!EffQuadPlace(p, true, &p->drawMtx)) return;
  float uv[4][2];
  for (int i = 0; i < 4; ++i) {
    // Swaps the picture's sides for camera-facing quads, whose shape EffQuadPlace left unmirrored.
    // Other quads were mirrored in shape and keep the plain coordinates.
    uv[i][0] = (facing && (p->flags & PTF_MIRROR_X)) ? 1.0f - kUnitUV[i][0] : kUnitUV[i][0];
    uv[i][1] = (facing && (p->flags & PTF_MIRROR_Y)) ? 1.0f - kUnitUV[i][1] : kUnitUV[i][1];
  }
  // A copy, so the room's shift stays out of the particle's stored matrix.
  Mtx44 m = p->drawMtx;
  RoomPosition(p, &m);
  Vec4 c[4];
  for (int i = 0; i < 4; ++i) {
    MtxApplyPoint(&m, &kUnitQuad[i], &c[i]);
    c[i].x *= kRenderUnits, c[i].y *= kRenderUnits, c[i].z *= kRenderUnits, c[i].w = 1.0f;
  }
  const uint16_t room = g_SystemWork->game.currentRoom;
  const bool bright = p->flags & (PTF_DOUBLE_RGB | PTF_ALPHA_X4);
  // Bright particles are laid over themselves, twice in room 0x222 and four times in 0x210, which
  // strengthens them on screen. The copies go into the same node.
  const int copies = bright && room == 0x222 ? 2 : bright && room == 0x210 ? 4 : 1;
  EffWorldQuadSplit(p, c, uv, rgba, texture, copies);
}

// Expects corners already in render units. The returned node may hold earlier quads too, so
// changing its state affects them as well. Null means that there was no list or the pool was used
// up.
DwrPolygonNode* EffWorldQuadSplit(EffParticle* p, const Vec4 c[4], const float uv[4][2], const uint8_t rgba[4],
                                  DwrTexture* texture, int copies) {
  DwrNodeList* list = DrawRunNodeList();
  if (!list) return nullptr;
  const float limit = static_cast<float>(EFF_BATCH_DIAGONAL);
  const bool large = Dist(c[0], c[3]) >= limit || Dist(c[1], c[2]) >= limit;
  const int layer = static_cast<int>(p->layerArg);
  copies = std::max(copies, 1);
  DwrPolygonNode* node = nullptr;
  // Reserves 4 vertices a copy for a small quad and 384 for a large one (2 triangles, 64 pieces
  // each, 3 vertices a piece), so four large copies need room for 1536.
  if (JoinsRun(list, layer, p, texture, copies * (large ? kMostQuadVertices : 4))) {
    // A quad that joins takes no new node but is still charged to its pool, and is dropped if the
    // pool refuses.
    if (!(large ? EffLargeNodeSpend() : EffWorldQuadSpend())) return nullptr;
    node = g_run.node;
  } else {
    if (!(node = large ? EffLargeNodeTake() : EffWorldQuadTake())) return nullptr;
    node->SetList(1);
    static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};  // the colour is the vertices'
    EffNodeLookSet(node, p, kWhite, texture);
    // A run starts just with a node the list accepted; otherwise it is emptied and the next quad
    // takes a node of its own.
    g_run = list->Add(layer, node) ? BatchRun{list, layer, node, texture} : BatchRun{};
  }
  const float colour[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
  Corner k[4];
  for (int i = 0; i < 4; ++i) k[i] = Corner{c[i], uv[i][0], uv[i][1]};
  for (int n = 0; n < copies; ++n) {
    if (large) {
      // Both triangles share the diagonal between corners 1 and 2 and have the same winding. The
      // split pieces don't share vertices, unlike the small quad below, which needs four.
      EmitTriangle(node, k[0], k[1], k[2], colour, 0);
      EmitTriangle(node, k[1], k[3], k[2], colour, 0);
    } else {
      uint16_t i[4];
      for (int q = 0; q < 4; ++q) i[q] = AddCorner(node, k[q], colour);
      node->AddTriangle(i[0], i[1], i[2]);
      node->AddTriangle(i[1], i[3], i[2]);
    }
  }
  return node;
}

// The next batched quad then starts a new node. Call it before the list or the nodes are reused,
// since the run would otherwise go on pointing at them.
void EffBillboardBatchClose() { g_run = BatchRun{}; }

// Draws the second texture on a grid of 4 by 4 points whose points are shifted by EffGridJitter.
// The quad is placed with the first texture's anchor, so both textures matter.
void EffShapedDraw(EffParticle* p, uint8_t drawArg, uint8_t drawKind) {
  if (!(p->flags & PTF_TEX2_ANIMATION)) return;
  uint8_t rgba[4];
  p->GetDrawColor(rgba);
  if (!EffEntryIsUsed(p->texture)) return;
  const float scale = p->scale;
  // The larger scale is needed just for placing. It is put back before the result is tested, so a
  // failed placing can't leave the particle enlarged.
  if (p->bank == kLargerBank) p->scale *= kLargerScale;
  const bool placed = EffQuadPlace(p, false, &p->drawMtx);
  p->scale = scale;
  if (!placed) return;
  const Mtx44& m = p->drawMtx;
  DwrGridSprite* grid = EffGridSpriteTake();
  if (!grid || p->drawMode == PT_DRAW_SCREEN) return;
  DwrNodeList* list = DrawRunNodeList();
  if (!list) return;
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4 at = p->WorldPosition();
  // Depth in front of the camera, measured against its back axis. The floor of 1500 keeps near
  // particles, or ones behind the camera, from giving a huge or negative amplitude.
  const float d = std::max(1500.0f, -((at.x - cam.eye.x) * cam.back.x + (at.y - cam.eye.y) * cam.back.y +
                                      (at.z - cam.eye.z) * cam.back.z));
  // The shift grows with alpha and drawArg and falls with depth: alpha 128 at depth 1500 with
  // drawArg 0 gives about 0.0134, and drawArg 32 doubles that.
  const float amplitude = p->color[3] / d * (drawArg * 0.03125f + 1.0f) * 0.15686275f;
  static constexpr int kGridCorner[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    Vec4 c;
    MtxApplyPoint(&m, &kUnitQuad[i], &c);
    grid->SetCorner(kGridCorner[i], c.x * kRenderUnits, c.y * kRenderUnits, c.z * kRenderUnits);
  }
  grid->SetGridSize(4, 4);
  // Carried through all 16 points, so that the kinds that alternate do so from one point to the
  // next.
  uint32_t toggle = 0;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      float point[2] = {0.0f, 0.0f};
      EffGridJitter(p, point, amplitude, &toggle, drawKind);
      grid->SetGridPoint(column, row, point[0], point[1]);
    }
  int32_t flags = p->bank == kLargerBank ? 0x81 : 0x1;
  if (p->flags & (PTF_DOUBLE_RGB | PTF_ALPHA_X4)) flags |= DWR_GRID_MASK_THRICE;
  grid->SetFlags(flags);
  grid->SetBlend(EffBlendIsAdditive(p->blend) ? 1 : 0);
  // The key has the texture set above the low byte and the frame in it.
  grid->SetTexture(EffParamGet(uint32_t{p->texture2} << 8 | p->tex2Frame));
  grid->SetColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
  list->Add(static_cast<int>(p->layerArg), grid);
}

// ---- Emitters -----------------------------------------------------------------------------------

int EffQuadEmit(EffParticle* p) {
  uint8_t rgba[4];
  if (!p->GetDrawColor(rgba)) return 0;
  return EffQuadSubmit(p, kUnitQuad, p->drawMtx, rgba, EffParticleTexture(p), kUnitUV);
}

// The surface class's grid: no node on this platform (the hook always sets a draw mode first).
int EffQuadEmitGrid(EffParticle*) { return 0; }

// Relies on the draw mode set by EffQuadPlace. Frame mode gives a depth-tested world quad, screen
// mode uses the points as screen positions, and other modes project through the camera to a flat
// sprite.
int EffQuadSubmit(EffParticle* p, const Vec4 corners[4], const Mtx44& matrix, const uint8_t rgba[4],
                  DwrTexture* texture, const float uv[4][2]) {
  Vec4 pts[4];
  switch (p->drawMode) {
    case PT_DRAW_FRAME: return EffWorldQuadEmit(p, corners, matrix, rgba, texture, uv);
    case PT_DRAW_SCREEN:
      EffQuadProjectScreen(pts, corners, &matrix, 4, !(p->drawFlags & PDF_CONSOLE_ASPECT));
      return EffScreenSpriteEmit(p, pts, pts[0].z, rgba, texture, uv);
    default:
      // The sprite is dropped whole if even one corner fails to project or lies off the screen.
      if (!EffQuadProject(pts, corners, &matrix, 4)) return 0;
      // Turns the projected depth round and scales it: 0 becomes 1, 131072 becomes 0.75 and 524288
      // becomes 0. The first corner's depth stands for the whole sprite.
      return EffScreenSpriteEmit(p, pts, 1.0f - pts[0].z / kConsoleDepthNear, rgba, texture, uv);
  }
}

// Uses one node for each quad with the colour on the node, unlike the batched route. Corners must
// come in strip order, as in kUnitQuad.
int EffWorldQuadEmit(EffParticle* p, const Vec4 corners[4], const Mtx44& matrix, const uint8_t rgba[4],
                     DwrTexture* texture, const float uv[4][2]) {
  DwrNodeList* list = DrawRunNodeList();
  if (!list) return 0;
  DwrPolygonNode* node = EffWorldQuadTake();
  if (!node) return 0;
  for (int i = 0; i < 4; ++i) {
    Vec4 c;
    MtxApplyPoint(&matrix, &corners[i], &c);
    node->SetVertexPosition(i, c.x * kRenderUnits, c.y * kRenderUnits, c.z * kRenderUnits);
    node->SetVertexUV(i, uv[i][0], uv[i][1]);
  }
  EffNodeLookSet(node, p, rgba, texture);
  list->Add(static_cast<int>(p->layerArg), node);
  return 1;
}

// ---- Helpers ------------------------------------------------------------------------------------

void EffPointsTransform(const Vec4* in, Vec4* out, const Mtx44* matrix, int count) {
  for (int i = 0; i < count; ++i) {
    if (matrix)
      MtxApplyPoint(matrix, &in[i], &out[i]);
    else
      out[i] = in[i];
  }
}

// Keeps going after a failure, so the points are written either way. Positions exactly on the
// screen's edge count as inside, and no more than four points are handled.
bool EffQuadProject(Vec4* out, const Vec4* corners, const Mtx44* matrix, int count) {
  bool inside = true;
  for (int i = 0; i < count && i < 4; ++i) {
    Vec4 world;
    EffPointsTransform(&corners[i], &world, matrix, 1);
    if (!CamProjectPoint(&world, &out[i])) inside = false;
    if (out[i].x < 0.0f || out[i].x > kScreenWidth || out[i].y < 0.0f || out[i].y > kScreenHeight) inside = false;
  }
  return inside;
}

void EffQuadProjectScreen(Vec4* out, const Vec4* corners, const Mtx44* matrix, int count, int aspect) {
  for (int i = 0; i < count && i < 4; ++i) {
    EffPointsTransform(&corners[i], &out[i], matrix, 1);
    // Stretches about the middle row, which stays put: y 124 lies 100 above it and moves to about
    // 90.7.
    if (aspect) out[i].y = (out[i].y - kScreenMiddle) * kAspect + kScreenMiddle;
  }
}

// Blends c0 to c1 and c2 to c3 by s, then between the two results by t, so the corners must be
// given row by row.
void EffBilerp(Vec4* out, const Vec4& c0, const Vec4& c1, const Vec4& c2, const Vec4& c3, float s, float t) {
  auto lerp = [](float a, float b, float f) { return a + (b - a) * f; };
  out->x = lerp(lerp(c0.x, c1.x, s), lerp(c2.x, c3.x, s), t);
  out->y = lerp(lerp(c0.y, c1.y, s), lerp(c2.y, c3.y, s), t);
  out->z = lerp(lerp(c0.z, c1.z, s), lerp(c2.z, c3.z, s), t);
  out->w = 1.0f;
}

uint32_t EffBlendWord(uint8_t blend) {
  static constexpr uint32_t kWords[6] = {EFF_BLEND_WORD_NORMAL, EFF_BLEND_WORD_ADD,    EFF_BLEND_WORD_ADD_FULL,
                                         EFF_BLEND_WORD_ADD,    EFF_BLEND_WORD_DOUBLE, EFF_BLEND_WORD_NORMAL};
  // Both flags must be set, and normal blending keeps its own word even then.
  const bool darkRoom = StatFlagTest(STAT_FLAG_EFF_LOOKUP) && StatFlagTest(STAT_FLAG_EFF_DARK_ROOM);
  if (darkRoom && blend != PT_BLEND_NORMAL) return EFF_BLEND_WORD_DARK;
  // Modes beyond the last one use the last entry, so the lookup stays inside the table.
  return kWords[std::min<uint8_t>(blend, PT_BLEND_LAST)];
}

// Adds to the point instead of setting it, so the caller has to start it at zero or a position.
// Kinds without a case leave it alone.
void EffGridJitter(const EffParticle* p, float point[2], float a, uint32_t* toggle, uint8_t drawKind) {
  const float c = a * 0.1f, b = a * 0.5f, t = p->age;
  const float tenth = kDegToRadExact * 0.1f;
  switch (drawKind) {
    case 1:
      point[0] += MathRandSF() * c;
      point[1] += MathRandSF() * c;
      break;
    case 2: {
      // Shifts the point by a fixed half amplitude, then pushes x by a random amount to
      // alternating sides.
      point[0] -= b, point[1] -= b;
      const float r = c * MathRandF();
      point[0] += (*toggle & 0x1) ? -r : r;
      *toggle ^= 0x1;
      break;
    }
    case 3:
    case 4: {
      // The two angle fields act as speeds in tenths of a degree for each unit of age: at age 30 a
      // speed of 30 gives 90 degrees, the full swing.
      const float sy = b * std::sin(t * p->angleA * tenth), sx = b * std::sin(t * p->angleB * tenth);
      const uint32_t xBit = drawKind == 3 ? 0x10 : 0x1;
      point[1] += (*toggle & 0x1) ? -sy : sy;
      point[0] += (*toggle & xBit) ? -sx : sx;
      *toggle ^= 0x11;
      break;
    }
    case 7:
      // No chance or alternation here: the shift grows steadily with age, at a rate set by each
      // angle field.
      point[0] += t * c * p->angleA * 0.5f;
      point[1] += t * c * p->angleB * 0.5f;
      break;
    default: break;
  }
}

void EffGridQuadBuild(const EffParticle*, const Vec4 corners[4], const float uv[4][2], const Mtx44& matrix,
                      EffGrid* out) {
  out->valid = 0;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      // Dividing by 3 puts the outer points of the four exactly on the quad's edges.
      const float s = column / 3.0f, t = row / 3.0f;
      const int i = row * 4 + column;
      Vec4 local;
      // The quad's corners come in strip order, column by column, so the middle two are swapped to
      // suit the row order EffBilerp expects.
      EffBilerp(&local, corners[0], corners[2], corners[1], corners[3], s, t);
      Vec4 world;
      MtxApplyPoint(&matrix, &local, &world);
      // Bit i records that point i projected: row 1, column 2 is point 6 and sets bit 64.
      if (CamProjectPoint(&world, &out->points[i])) out->valid = static_cast<uint16_t>(out->valid | 1u << i);
      out->uv[i][0] = uv[0][0] + (uv[3][0] - uv[0][0]) * s;
      out->uv[i][1] = uv[0][1] + (uv[3][1] - uv[0][1]) * t;
    }
}

// Adds no node; the result is the number of cells whose four points all projected, 9 for a full
// grid.
int EffStripEmit(const EffParticle*, const EffGrid& grid, int columns, int rows) {
  int strips = 0;
  for (int row = 0; row + 1 < rows && row + 1 < 4; ++row)
    for (int column = 0; column + 1 < columns && column + 1 < 4; ++column) {
      const int i = row * 4 + column;
      // Point rows are 4 apart whatever the column count, so cell 0 needs bits 0, 1, 4 and 5,
      // which is 0x33. The loop limits keep i + 5 at 15 or less.
      const uint16_t cell = static_cast<uint16_t>(1u << i | 1u << (i + 1) | 1u << (i + 4) | 1u << (i + 5));
      strips += (grid.valid & cell) == cell;
    }
  return strips;
}

// ---- The shadows' quads -------------------------------------------------------------------------

namespace {
constexpr uint32_t kShadowTextureSet = 19;
}  // namespace

int EffShadowTextureReady() { return EffEntryIsUsed(kShadowTextureSet); }

// Takes world corners in game units, with no particle behind them. Returns 0 if there is no list
// or no free node, and the quad is then left out.
int EffSpriteQuadAdd(const Vec4 corners[4], uint32_t argb, uint32_t textureParam, float blend) {
  DwrNodeList* list = DrawRunNodeList();
  if (!list) return 0;
  DwrPolygonNode* node = EffWorldQuadTake();
  if (!node) return 0;
  // The corners go round the quad; the strip takes them 0, 1, 3, 2.
  static constexpr int kStrip[4] = {0, 1, 3, 2};
  static constexpr float kLoopUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    const Vec4& c = corners[kStrip[i]];
    node->SetVertexPosition(i, c.x * kRenderUnits, c.y * kRenderUnits, c.z * kRenderUnits);
    node->SetVertexUV(i, kLoopUV[kStrip[i]][0], kLoopUV[kStrip[i]][1]);
  }
  // The extra strength is clamped and multiplies alpha alone: alpha 128 at 0.5 gives about 0.25.
  const float a = static_cast<float>(argb >> 24) / 255.0f * std::clamp(blend, 0.0f, 1.0f);
  node->SetColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f, a);
  node->SetTexture(EffParamGet(textureParam));
  node->SetBlend(DWR_BLEND_DEFAULT);
  node->SetCull(DWR_CULL_NONE);
  node->SetZTest(1);
  // Tested against the scene but not written to depth, so overlapping quads don't cut each other
  // out.
  node->SetZWrite(0);
  list->Add(0, node);
  return 1;
}
