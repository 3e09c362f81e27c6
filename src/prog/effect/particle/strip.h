// Particles drawn as strips: a streak that redraws the path it has flown (type 1), a line along the
// particle's axis (2), a spark line through a moving head's last positions (3), a trail of a point in
// the world or on the screen (9), a trail of remembered world positions (18) and a strand hanging from
// a joint (22). Types 18 and 22 keep their points in trail buffers made of pool slots of type 63.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/particle/eff_particle.h"

class FrameObject;

// One textured world quad of a strip: segment a of b, the corners (start edge one side, start edge
// other side, end edge one side, end edge other side) in world units; alongU lays the picture's u
// along the strip, else v. 0 when the frame's world quads are used up.
int EffSegmentQuadEmit(EffParticle* particle, int segment, const Vec4 corners[4], int segments, bool alongU,
                       const uint8_t rgba[4], uint16_t textureKey);
// The picture corners EffSegmentQuadEmit gives a quad (u, v per corner).
void EffSegmentQuadUV(uint32_t flags, int segment, int segments, bool alongU, float uv[4][2]);

// ---- The trail buffer (type 63) ----

enum : uint32_t { PT_TRAIL_CHUNKS = 28, PT_TRAIL_CHUNK_BYTES = 128, PT_TRAIL_ITEM = 16 };
enum : uint8_t { PT_TRAIL_HEAD = 0, PT_TRAIL_CHUNK = 1 };  // class byte spare[0]

class EffPtTrailBuffer : public EffParticle {
 public:
  int Move() override { return 1; }
  // A head kills its live chunks.
  void Release() override;
  uint8_t chunkCount = 0, perChunk = 0;
  union {
    EffPtTrailBuffer* chunks[PT_TRAIL_CHUNKS];
    Vec4 items[PT_TRAIL_CHUNK_BYTES / PT_TRAIL_ITEM];
  };
};

// A head and count / (128 / item size) + 1 chunks, each with the header's id, group, bank, serial and
// tag; 0 (out null, nothing left behind) for more than 28 chunks, an item size of 0 or above 128, or a
// full pool.
int EffTrailBufferAlloc(uint32_t itemSize, uint32_t count, EffPtTrailBuffer** out, const EffSpawnHeader& header);
// Item i (16 bytes from the chunk's start), or null past the chunks.
Vec4* EffTrailBufferItem(EffPtTrailBuffer* buffer, uint32_t i);
// The particle's spawn header (for the buffers it makes).
EffSpawnHeader EffParticleHeader(const EffParticle* particle);

// ---- The strip classes ----

class EffPtStreak : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint16_t segments = 0;
  int16_t interval = 0;
  Vec4 start{};
};
enum : uint32_t { PT_STREAK_TABLE = 48 };  // ages spread less than this share one simulation
void EffPtStreakDraw(void* particle);

class EffPtLine : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Mtx44 LineMatrix() const;
  Mtx44 lineMtx{};
  Vec4 start{};
};
void EffPtLineDraw(void* particle);

class EffPtSpark : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t sparkMode = 0, collide = 0, ring = 0, head = 0;  // head: the history entry of the newest point
  Vec4 history[4] = {};
};
enum : uint8_t { PT_SPARK_DIAMOND = 10 };
void EffPtSparkDraw(void* particle);

class EffPtScreenTrail : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 Capture() const;
  // Entries of the history ring: points, or 3 with a variant.
  uint8_t Entries() const { return variant ? 3 : points; }
  uint8_t points = 0, trailFlags = 0, hidden = 0, ring = 0;
  Vec4 history[6] = {};
};
enum : uint8_t { PT_TRAIL_SCREEN = 0x1, PT_TRAIL_HALF_RATE = 0x2 };
enum : uint8_t { PT_UNTEXTURED = 255 };
void EffPtScreenTrailDraw(void* particle);

class EffPtTrail : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  void Release() override;
  uint32_t points = 0;
  EffPtTrailBuffer* buffer = nullptr;
};
enum : uint32_t { PT_TRAIL_POINTS_MAX = 125 };
void EffPtTrailDraw(void* particle);

class EffPtStrand : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  void Release() override;
  uint32_t points = 0;
  EffPtTrailBuffer* posBuffer = nullptr;
  EffPtTrailBuffer* velBuffer = nullptr;
  float gravity[3] = {}, jitter[3] = {};
  float stiffness = 0.0f, damping = 0.0f, maxSegment = 0.0f;
  FrameObject* tailPart = nullptr;

 private:
  // One link of the chain: point i pulled toward its neighbour n, the spring's other share to n.
  void Link(uint32_t i, uint32_t n);
};
void EffPtStrandDraw(void* particle);
