/*
 * Queues sprites, lines and quads as commands in the current arena half and draws them later, when
 * the draw register calls the Run function given with each. The register gets only a pointer, so a
 * half must not be refilled before its commands have run. Lines and quads become polygon nodes
 * from a fixed pool and join the run's node list, while sprites go to the menu host.
 * SsDrawQueueFrame makes the whole pool available again.
 */
#include "prog/menu/subscreen/ss_draw_queue.h"

#include <cmath>
#include <memory>

#include "dwr/render/dwr_node_list.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr float kToDrawUnits = 0.01f;
constexpr float kLineWidthPerDistance = 0.00011111111f, kLineWidthBase = 2.5f;
constexpr float kByteToUnit = 1.0f / 256.0f, kColourByte = 255.0f;
enum : int { QUAD_OPAQUE_A = 0, QUAD_OPAQUE_B = 4 };

struct Primitives {
  std::unique_ptr<DwrPolygonNode[]> nodes;
  uint32_t used = 0;
};

Primitives& Pool() {
  static Primitives pool;
  // The array is built on first use and never resized, so node pointers in a draw list stay valid.
  if (!pool.nodes) pool.nodes = std::make_unique<DwrPolygonNode[]>(SS_DRAW_PRIMITIVES);
  return pool;
}

// The frame's next primitive set up flat, unlit and untextured, or null when they are used up.
DwrPolygonNode* NextPrimitive(const float colour[4], bool blend) {
  Primitives& pool = Pool();
  // A primitive too many is dropped; reusing a node could change one already in the list.
  if (pool.used >= SS_DRAW_PRIMITIVES) return nullptr;
  DwrPolygonNode* node = &pool.nodes[pool.used++];
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The node may still carry the state of an earlier frame.
  node->Reset();
  node->SetColor(colour[0], colour[1], colour[2], blend ? colour[3] : 1.0f);
  node->SetTexture(nullptr);
  node->SetBlend(DWR_BLEND_DEFAULT);
  node->SetCull(DWR_CULL_NONE);
  node->SetGlobalColor(1, white);
  node->ClearLights();
  node->SetLightsOverride(1);
  node->SetZWrite(0);
  return node;
}

void Append(DwrPolygonNode* node) {
  // Without a list the node is not drawn, yet it counts as used until the next SsDrawQueueFrame.
  if (DwrNodeList* list = DrawRunNodeList()) list->Add(0, node);
}

void Vertex(DwrPolygonNode* node, int i, const Vec4& p, float u, float v) {
  node->SetVertexPosition(i, p.x * kToDrawUnits, p.y * kToDrawUnits, p.z * kToDrawUnits);
  node->SetVertexUV(i, u, v);
}

}  // namespace

void SsDrawSprite(SsDrawArena* arena, void* owner, int slot, float x, float y, float width, float height,
                  uint16_t bucket, uint16_t priority) {
  auto* cmd = static_cast<SsDrawSpriteCmd*>(SsDrawBufAlloc(arena, sizeof(SsDrawSpriteCmd)));
  // When the arena half is full the sprite is left out for this frame; lines and quads do the
  // same.
  if (!cmd) return;
  *cmd = SsDrawSpriteCmd{owner, slot, x, y, width, height, bucket, priority};
  DrawRegister(cmd, SsDrawSpriteRun, bucket, priority);
}

void SsDrawLine(SsDrawArena* arena, const Vec4& start, const Vec4& end, uint32_t colour, int value, int blend,
                int value2, uint16_t bucket, uint16_t priority) {
  auto* cmd = static_cast<SsDrawLineCmd*>(SsDrawBufAlloc(arena, sizeof(SsDrawLineCmd)));
  if (!cmd) return;
  *cmd = SsDrawLineCmd{start, end, {}, value, blend, value2, bucket, priority};
  // The lowest byte comes first: 0x80FF4020 is stored as 0x20, 0x40, 0xFF, 0x80. SsDrawQuadRun
  // reads its first component from bits 16 to 23 instead.
  for (int k = 0; k < 4; ++k) cmd->colour[k] = static_cast<uint8_t>(colour >> (8 * k));
  DrawRegister(cmd, SsDrawLineRun, bucket, priority);
}

void SsDrawQuad(SsDrawArena* arena, const Vec4 corners[4], uint32_t colour, int value, int blend, uint16_t bucket,
                uint16_t priority) {
  auto* cmd = static_cast<SsDrawQuadCmd*>(SsDrawBufAlloc(arena, sizeof(SsDrawQuadCmd)));
  if (!cmd) return;
  *cmd = SsDrawQuadCmd{{corners[0], corners[1], corners[2], corners[3]}, colour, value, blend, bucket, priority};
  DrawRegister(cmd, SsDrawQuadRun, bucket, priority);
}

// Only the count is reset, so this belongs after the previous frame's nodes are drawn; the next
// ones taken overwrite them.
void SsDrawQueueFrame() { Pool().used = 0; }
uint32_t SsDrawPrimitivesUsed() { return Pool().used; }

void SsDrawSpriteRun(void* command) {
  const auto* cmd = static_cast<const SsDrawSpriteCmd*>(command);
  MenuHostGet().SpriteQuad(cmd->slot, cmd->x, cmd->y, cmd->width, cmd->height);
}

void SsDrawLineRun(void* command) {
  const auto* cmd = static_cast<const SsDrawLineCmd*>(command);
  // The camera is read when the command runs, not when the line was queued.
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4 d{cmd->end.x - cmd->start.x, cmd->end.y - cmd->start.y, cmd->end.z - cmd->start.z, 0.0f};
  const Vec4 v{cam.target.x - cam.eye.x, cam.target.y - cam.eye.y, cam.target.z - cam.eye.z, 0.0f};
  // The cross product of the line and the view direction is at right angles to both, which turns
  // the strip's flat side to the camera.
  Vec4 n{d.y * v.z - d.z * v.y, d.z * v.x - d.x * v.z, d.x * v.y - d.y * v.x, 0.0f};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A line without length, or one parallel to the view direction, has no such side vector and
  // would divide by zero below.
  if (length == 0.0f) return;
  // This is half the width, since the corners go out to both sides: at distance 9000 it is 1.0 +
  // 2.5 = 3.5, a strip 7 units wide.
  const float w = cam.distance * kLineWidthPerDistance + kLineWidthBase;
  n = Vec4{n.x / length * w, n.y / length * w, n.z / length * w, 0.0f};
  const float colour[4] = {cmd->colour[0] * kByteToUnit, cmd->colour[1] * kByteToUnit, cmd->colour[2] * kByteToUnit,
                           cmd->colour[3] * kByteToUnit};
  DwrPolygonNode* node = NextPrimitive(colour, cmd->blend != 0);
  if (!node) return;
  const Vec4& s = cmd->start;
  const Vec4& e = cmd->end;
  Vertex(node, 0, Vec4{s.x + n.x, s.y + n.y, s.z + n.z, 1.0f}, 0.0f, 0.0f);
  Vertex(node, 1, Vec4{s.x - n.x, s.y - n.y, s.z - n.z, 1.0f}, 1.0f, 0.0f);
  Vertex(node, 2, Vec4{e.x + n.x, e.y + n.y, e.z + n.z, 1.0f}, 0.0f, 1.0f);
  Vertex(node, 3, Vec4{e.x - n.x, e.y - n.y, e.z - n.z, 1.0f}, 1.0f, 1.0f);
  Append(node);
}

void SsDrawQuadRun(void* command) {
  const auto* cmd = static_cast<const SsDrawQuadCmd*>(command);
  const uint32_t c = cmd->colour;
  // The three colour bytes are divided by 255, so 0xFF gives 1.0; alpha is divided by 256 and
  // reaches only about 0.996.
  const float colour[4] = {((c >> 16) & 0xFF) / kColourByte, ((c >> 8) & 0xFF) / kColourByte, (c & 0xFF) / kColourByte,
                           (c >> 24) * kByteToUnit};
  // Blend values 0 and 4 make the quad opaque, whatever its alpha byte.
  DwrPolygonNode* node = NextPrimitive(colour, cmd->blend != QUAD_OPAQUE_A && cmd->blend != QUAD_OPAQUE_B);
  if (!node) return;
  // Corners are taken row by row, not around the edge: 0 and 1 share one v, 2 and 3 the other.
  static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) Vertex(node, i, cmd->corners[i], kUV[i][0], kUV[i][1]);
  Append(node);
}
