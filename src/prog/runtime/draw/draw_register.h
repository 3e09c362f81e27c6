// Draw registrations and the ordering tables. Game code does not draw while it runs: each drawable
// registers a callback with an object pointer in one of eighteen ordering tables, at a priority that
// places it among the table's buckets. The frame draw (FrameDrawRequests) runs tables 0 to 15 in
// order; each runs its callbacks bucket by bucket, and they add render nodes to the game node list
// whose index is the table being run (DrawRunTableGet). Everything here lives for one frame: DrawRegisterReset at
// the top of the next frame takes the node pool back from its start.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint32_t {
  OT_TABLES = 18,
  OT_RUN_TABLES = 16,  // tables 16 and 17 are never run
  OT_POOL_NODES = 8192,
  OT_HEAD_NODES = 2276,  // the heads of all eighteen tables
  DRAW_PRIORITY_HIDDEN = 0xFFFF,
};

using DrawCallback = void (*)(void* userData);

// One node of the pool: a registration, or a bucket head (user data null; heads are skipped when run).
struct OtNode {
  void* userData;
  DrawCallback callback;
  OtNode* next;  // run order
  OtNode* last;  // in a bucket head: the bucket's last node, the head itself while empty
};

// n buckets have n + 1 heads in one block of the pool; head i leads bucket i (bucket 0 stays empty).
struct OrderingTable {
  OtNode* heads;
  uint32_t bucketCount;
};

// At boot: eighteen tables with no heads, counters zero.
void DrawRegisterInit();
// Every frame (and at boot, soft reset, shutdown and room exit): counters zero, every table rebuilt
// empty from the pool.
void DrawRegisterReset();
// Registers callback(userData) in a table at the front of bucket count - min(priority, count - 1):
// the highest priorities run first, priority 0 last, and within a bucket the latest registration
// first. Dropped without a message when the pool is used up or the table index is out of range; the
// registration counter counts it all the same.
void DrawRegister(void* userData, DrawCallback callback, uint32_t table, uint32_t priority);
// The same, appended at the end of its bucket.
void OtAddBack(uint32_t table, void* userData, DrawCallback callback, uint32_t priority);
// Runs a table: records its index (DrawRunTableGet), then calls every registration in run order.
void DrawRegisterRun(uint32_t table);
// Rebuilds one table empty from its bucket count (new heads from the pool); 0 when they do not fit.
int OtReinit(uint32_t table);
uint32_t OtBucketCount(uint32_t table);

// The table being run, -1 before the first run.
int32_t DrawRunTableGet();
uint32_t DrawRegisterCount();  // registrations this frame, dropped ones included
uint32_t OtNodesInUse();
// The bucket counts of tables 0 to 17.
inline constexpr uint16_t kOtBucketCounts[OT_TABLES] = {10, 10, 3, 4, 6, 8, 128, 3, 3, 5, 1024, 1024, 10, 10, 3, 4, 1, 2};

// True when no sphere is given or its radius is 0, else whether it meets the view frustum.
bool DrawSphereVisible(const Vec4* centre, float radius);
// The priority of a drawable in tables 6, 10 and 11 from its depth in front of the camera
// (DRAW_PRIORITY_HIDDEN when it is not visible, or nearer than a non-zero cutoff); other tables keep
// the priority as it is unless the drawable is not visible.
void DrawPriorityFromDepth(const Vec4* centre, float radius, float cutoff, uint32_t table,
                           uint16_t* priority);

// The draw packet that wraps every draw pass; inert here.
struct DrawPacket {
  void* interfaces[2] = {};
  uint32_t words[4] = {};
};
void DrawPacketBegin(DrawPacket* packet);
void DrawPacketEnd(DrawPacket* packet);
// The frame loop's flush: builds a packet and opens it.
void DrawPacketFlush();
// A packet opened and closed around nothing (the screen filters' passes); the words are not read.
void DrawPacketScope(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// The draw environment record of the view state. Nothing on this platform reads it back.
struct DrawEnv {
  Mtx44 matrices[2];
  float offsets[2];      // 1280.0, 1280.0
  float scale;           // 1.0
  float depthScale;      // 512.0
  float projectionScale;
  uint32_t words[2];     // 0x7000, 0x7200
  uint32_t cleared[2];
  uint8_t clearColour[4];  // r, g, b, a
};
extern DrawEnv g_DrawEnv;
// The console display set-up's defaults: identities, the constants above, clear colour (32, 32, 32,
// 0), and bit 0x2 of the system flags cleared.
void DrawEnvDefaults();
// Clear colour black when black is 1, else (32, 32, 32).
void DrawClearColourSet(int black);
void DrawClearColourSetRgb(uint8_t r, uint8_t g, uint8_t b);
