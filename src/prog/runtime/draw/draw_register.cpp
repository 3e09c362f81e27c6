/*
 * Builds linked lists of callbacks in one node pool and walks them. DrawRegisterReset rewinds the
 * pool, then TableBuild lays out each table's bucket heads as one chain; registering splices a
 * node into that chain, so a run is a single walk along next. Nodes are never given back one by
 * one, only all together by a rewind, which ends the life of every node pointer. The remaining
 * code derives a priority from camera depth and fills the draw environment record.
 */
#include "prog/runtime/draw/draw_register.h"

#include <cmath>
#include <cstring>

#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"

DrawEnv g_DrawEnv;

namespace {

// Each table needs one head more than its bucket count. The check below ties OT_HEAD_NODES to
// kOtBucketCounts, so the two must change together. After a full reset 8192 - 2276 = 5916 nodes
// are left for registrations.
constexpr uint32_t HeadTotal() {
  uint32_t n = 0;
  for (uint16_t c : kOtBucketCounts) n += c + 1u;
  return n;
}
static_assert(HeadTotal() == OT_HEAD_NODES);

OtNode g_pool[OT_POOL_NODES];
uint32_t g_nodesInUse = 0;
uint32_t g_registrations = 0;
int32_t g_runTable = -1;
OrderingTable g_tables[OT_TABLES];

// k cleared nodes from the pool, or null when they do not all fit.
OtNode* NodesTake(uint32_t k) {
  // g_nodesInUse never passes the pool size, so the subtraction cannot wrap, whereas adding a huge
  // k to it could.
  if (k == 0 || k > OT_POOL_NODES - g_nodesInUse) return nullptr;
  OtNode* nodes = &g_pool[g_nodesInUse];
  // The pool is reused, so old contents must go: heads rely on a null userData to be skipped by
  // the run.
  std::memset(static_cast<void*>(nodes), 0, sizeof(OtNode) * k);
  g_nodesInUse += k;
  return nodes;
}

// The head of the bucket a priority selects, or null when the table has none.
OtNode* BucketHead(uint32_t table, uint32_t priority) {
  if (table >= OT_TABLES) return nullptr;
  const OrderingTable& t = g_tables[table];
  if (!t.heads || t.bucketCount == 0) return nullptr;
  const uint32_t top = t.bucketCount - 1;
  // With ten buckets, priority 0 selects head 10, priority 3 head 7, and 9 or more head 1. Head 0
  // is never selected.
  return &t.heads[t.bucketCount - (priority < top ? priority : top)];
}

// When the pool is too full, heads stays null while bucketCount is already set; BucketHead and
// DrawRegisterRun both treat null heads as an empty table.
int TableBuild(uint32_t table) {
  OrderingTable& t = g_tables[table];
  t.bucketCount = kOtBucketCounts[table];
  t.heads = NodesTake(t.bucketCount + 1);
  if (!t.heads) return 0;
  for (uint32_t i = 0; i <= t.bucketCount; ++i) {
    t.heads[i].next = i < t.bucketCount ? &t.heads[i + 1] : nullptr;
    t.heads[i].last = &t.heads[i];
  }
  return 1;
}

}  // namespace

void DrawRegisterInit() {
  for (OrderingTable& t : g_tables) t = OrderingTable{nullptr, 0};
  g_registrations = 0;
  g_nodesInUse = 0;
}

void DrawRegisterReset() {
  g_registrations = 0;
  // The rewind has to come before the rebuild, since the new heads are taken from the start of the
  // pool.
  g_nodesInUse = 0;
  for (uint32_t table = 0; table < OT_TABLES; ++table) TableBuild(table);
}

void DrawRegister(void* userData, DrawCallback callback, uint32_t table, uint32_t priority) {
  ++g_registrations;
  OtNode* head = BucketHead(table, priority);
  if (!head) return;
  OtNode* node = NodesTake(1);
  if (!node) return;
  node->userData = userData;
  node->callback = callback;
  node->next = head->next;
  head->next = node;
  // The first node of an empty bucket is also its last. Without this, a later OtAddBack would link
  // in behind the head and run ahead of this node.
  if (head->last == head) head->last = node;
}

void OtAddBack(uint32_t table, void* userData, DrawCallback callback, uint32_t priority) {
  OtNode* head = BucketHead(table, priority);
  if (!head) return;
  OtNode* node = NodesTake(1);
  if (!node) return;
  node->userData = userData;
  node->callback = callback;
  // The last node's next is the following bucket's head, or null at the table's end; carrying it
  // over keeps the chain whole.
  node->next = head->last->next;
  head->last->next = node;
  head->last = node;
}

void DrawRegisterRun(uint32_t table) {
  if (table >= OT_TABLES) return;
  g_runTable = static_cast<int32_t>(table);
  // next is read after the callback returns, so a node the callback adds further along this table
  // still runs in the same walk.
  for (OtNode* n = g_tables[table].heads; n; n = n->next)
    if (n->userData && n->callback) n->callback(n->userData);
}

int OtReinit(uint32_t table) { return table < OT_TABLES ? TableBuild(table) : 0; }

uint32_t OtBucketCount(uint32_t table) { return table < OT_TABLES ? g_tables[table].bucketCount : 0; }

int32_t DrawRunTableGet() { return g_runTable; }

uint32_t DrawRegisterCount() { return g_registrations; }

uint32_t OtNodesInUse() { return g_nodesInUse; }

bool DrawSphereVisible(const Vec4* centre, float radius) {
  if (!centre || radius == 0.0f) return true;
  return FrustumSphereInView(centre, radius);
}

void DrawPriorityFromDepth(const Vec4* centre, float radius, float cutoff, uint32_t table,
                           uint16_t* priority) {
  if (!DrawSphereVisible(centre, radius)) {
    *priority = DRAW_PRIORITY_HIDDEN;
    return;
  }
  if (table != 6 && table != 10 && table != 11) return;
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4 p = centre ? *centre : cam.eye;
  const Vec4& v = cam.back;
  // back points against the view direction, hence the minus sign. With back (0, 0, 1) and the eye
  // at the origin, a point at z = -500 has depth 500, which becomes priority 5. A null centre uses
  // the eye and gives depth 0.
  float d = -(v.x * (p.x - cam.eye.x) + v.y * (p.y - cam.eye.y) + v.z * (p.z - cam.eye.z));
  // Compares the far side of the sphere, so a drawable that reaches past the cutoff is kept. With
  // a cutoff of 0, one wholly behind the eye gets depth 0 instead of being hidden.
  if (d + radius < cutoff) {
    if (cutoff != 0.0f) {
      *priority = DRAW_PRIORITY_HIDDEN;
      return;
    }
    d = 0.0f;
  }
  // Truncated toward zero and taken as 16 bits: a small negative depth wraps round to a far
  // priority. A depth past the 16-bit range counts as far rather than wrapping back to near.
  const float q = std::trunc(d * 0.01f);
  uint32_t p16;
  // Only NaN differs from itself; converting it to an integer would be undefined.
  if (!(q == q))
    p16 = 0;
  else if (q < 0.0f)
    p16 = static_cast<uint16_t>(q < -32768.0f ? 0x8000 : static_cast<int32_t>(q));
  else
    p16 = q > 65535.0f ? 0xFFFFu : static_cast<uint32_t>(q);
  const uint32_t count = g_tables[table].bucketCount;
  // In a table of 1024 buckets a depth quotient of -2 wraps to 65534 and ends as 1023, the bucket
  // that runs first.
  if (count != 0 && p16 >= count) p16 = count - 1;
  *priority = static_cast<uint16_t>(p16);
}

void DrawPacketBegin(DrawPacket*) {}
void DrawPacketEnd(DrawPacket*) {}

void DrawPacketFlush() {
  DrawPacket packet;
  DrawPacketBegin(&packet);
}

void DrawPacketScope(uint32_t, uint32_t, uint32_t, uint32_t) {
  DrawPacket packet;
  DrawPacketEnd(&packet);
}

// projectionScale is not written here. g_SystemWork must already be set, because the last step
// clears a system flag.
void DrawEnvDefaults() {
  DrawEnv& e = g_DrawEnv;
  for (Mtx44& m : e.matrices) MtxUnit(&m);
  e.offsets[0] = e.offsets[1] = 1280.0f;
  e.scale = 1.0f;
  e.depthScale = 512.0f;
  e.words[0] = 0x7000;
  e.words[1] = 0x7200;
  e.cleared[0] = e.cleared[1] = 0;
  DrawClearColourSetRgb(32, 32, 32);
  g_SystemWork->sysFlags &= ~SYS_FLAG_BEFORE_BOOT;
}

void DrawClearColourSet(int black) {
  if (black == 1)
    DrawClearColourSetRgb(0, 0, 0);
  else
    DrawClearColourSetRgb(32, 32, 32);
}

void DrawClearColourSetRgb(uint8_t r, uint8_t g, uint8_t b) {
  g_DrawEnv.clearColour[0] = r;
  g_DrawEnv.clearColour[1] = g;
  g_DrawEnv.clearColour[2] = b;
  g_DrawEnv.clearColour[3] = 0;
}
