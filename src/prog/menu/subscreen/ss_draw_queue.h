// The sub-screens' free primitives: a document's picture, the map's grid lines and the case screen's
// lines and quads are queued as small commands in the visit's draw arena and registered with the
// ordering tables; when the frame is drawn each command's callback builds one primitive (one of 1,280
// a frame) or one 2D sprite and adds it to the layer being drawn. A command that finds the arena full,
// or a frame whose primitives are used up, draws nothing.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct SsDrawArena;

enum : uint32_t { SS_DRAW_PRIMITIVES = 1280 };

struct SsDrawSpriteCmd {
  void* owner;
  int32_t slot;  // 2D sprite texture slot
  float x, y, width, height;  // console screen units
  uint16_t bucket, priority;
};

struct SsDrawLineCmd {
  Vec4 start, end;
  uint8_t colour[4];  // R, G, B, A
  int32_t value;
  int32_t blend;
  int32_t value2;
  uint16_t bucket, priority;
};

struct SsDrawQuadCmd {
  Vec4 corners[4];
  uint32_t colour;  // ARGB
  int32_t value;
  int32_t blend;
  uint16_t bucket, priority;
};

void SsDrawSprite(SsDrawArena* arena, void* owner, int slot, float x, float y, float width, float height,
                  uint16_t bucket, uint16_t priority);
void SsDrawLine(SsDrawArena* arena, const Vec4& start, const Vec4& end, uint32_t colour, int value, int blend,
                int value2, uint16_t bucket, uint16_t priority);
void SsDrawQuad(SsDrawArena* arena, const Vec4 corners[4], uint32_t colour, int value, int blend, uint16_t bucket,
                uint16_t priority);
// The frame's primitives from the first again (once a frame, with the arena's flip).
void SsDrawQueueFrame();
uint32_t SsDrawPrimitivesUsed();

// The callbacks, as the ordering tables call them.
void SsDrawSpriteRun(void* command);
void SsDrawLineRun(void* command);
void SsDrawQuadRun(void* command);
