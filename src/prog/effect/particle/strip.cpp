/*
 * Draws points joined into lines and ribbons. The streak recomputes its path from its age at draw
 * time, the spark and the screen trail keep small rings of positions inside the particle, and the
 * trail and the strand keep theirs in buffers that are themselves particles. Those buffers are
 * taken with EffTrailBufferAlloc in Setup, reached through EffTrailBufferItem and killed in
 * Release. At draw time neighbouring points are widened sideways, across the direction of view,
 * and sent as world quads or as vertices of one polygon node. The line is the exception, a single
 * quad with no history.
 */
#include "prog/effect/particle/strip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dwr/render/sprite/dwr_polygon_node.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kRenderUnits = 0.01f;
constexpr float kNeverCulled = 1.0e8f;
constexpr float kSparkWidth = 0.0013f;  // of the distance from the camera: a constant width on screen
constexpr uint32_t kHiddenMask = 128;
constexpr float kTrailScreenWidth = 640.0f, kTrailScreenHeight = 528.0f;
// A point in the tail part's own space, just off its origin along y; the strand's last point is
// pinned to it.
constexpr Vec4 kTipPoint{0.0f, 0.01f, 0.0f, 1.0f};

Mtx44 FrameWorld(const EffParticle* p) { return p->InWorldFrame() ? eff::Identity() : p->frame->world; }

// The view's axis from the look-at point to the eye.
Vec4 ViewBack() {
  const CamBlock& cam = g_SystemWork->camera;
  return eff::Sub(cam.eye, cam.target);
}

// A strip's half-width at point i of n: width at the start, height at the end.
float StripWidth(const EffParticle* p, uint32_t i, uint32_t n) {
  // With a width of 10, a height of 2 and five points, point 1 gets 0.75 x 10 + 0.25 x 2 = 8. A
  // single point takes the width, which also avoids a division by zero.
  const float r = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
  return (1.0f - r) * p->width + r * p->height;
}

// The strip node of the 1,024 shared with the batched billboards, in the running table's list.
DwrPolygonNode* StripNode() {
  // The list is checked first so that no node is taken from the shared pool when there is nowhere
  // to add it.
  DwrNodeList* list = DrawRunNodeList();
  return list ? EffLargeNodeTake() : nullptr;
}

// The list is used without a check, so call this only after StripNode has returned a node.
void StripAdd(const EffParticle* p, DwrPolygonNode* node) { DrawRunNodeList()->Add(static_cast<int>(p->layerArg), node); }

uint16_t KeyOf(const EffParticle* p) { return EffParticleTexKey(p); }

}  // namespace

// ---- The segment quad --------------------------------------------------------------------------

void EffSegmentQuadUV(uint32_t flags, int a, int b, bool alongU, float uv[4][2]) {
  // `a` is the segment and `b` the number of segments. Segment 1 of 4 covers 0.25 to 0.5 of the
  // picture; mirrored in y it runs from 1 down to 0.75, so neighbouring segments still meet at the
  // same coordinate. A count of 0 is treated as 1.
  const float f = b != 0 ? 1.0f / static_cast<float>(b) : 1.0f;
  const float t = static_cast<float>(a) * f;
  const float s = (flags & PTF_MIRROR_Y) ? 1.0f - t : t;
  const bool mx = flags & PTF_MIRROR_X, my = flags & PTF_MIRROR_Y;
  // Strip order: the first two corners are the segment's near edge, the last two its far edge.
  float along[4] = {s, s, s + f, s + f};
  float across[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  if (alongU) {
    if (mx) std::swap(along[0], along[2]), std::swap(along[1], along[3]);
    // With the picture laid along u, the across direction flips when exactly one mirror flag is
    // set; both together cancel out.
    if (mx != my) std::swap(across[0], across[1]), std::swap(across[2], across[3]);
  } else {
    if (my) std::swap(along[0], along[2]), std::swap(along[1], along[3]);
    if (mx) std::swap(across[0], across[1]), std::swap(across[2], across[3]);
  }
  for (int i = 0; i < 4; ++i) {
    uv[i][0] = alongU ? along[i] : across[i];
    uv[i][1] = alongU ? across[i] : along[i];
  }
}

// The corners are already in the world, hence the identity matrix. The emitter's result is passed
// on, and the ribbon loops stop when it is 0.
int EffSegmentQuadEmit(EffParticle* p, int a, const Vec4 corners[4], int b, bool alongU, const uint8_t rgba[4],
                       uint16_t key) {
  float uv[4][2];
  EffSegmentQuadUV(p->flags, a, b, alongU, uv);
  return EffWorldQuadEmit(p, corners, eff::Identity(), rgba, EffParamGet(key), uv);
}

// ---- The trail buffer --------------------------------------------------------------------------

void EffPtTrailBuffer::Release() {
  // spare[0] tells the head from its chunks. Only the head kills others, so a chunk's own release
  // ends here; the live check skips chunks that were already killed.
  if (spare[0] != PT_TRAIL_HEAD) return;
  for (uint32_t i = 0; i < chunkCount && i < PT_TRAIL_CHUNKS; ++i)
    if (chunks[i] && (chunks[i]->state & PTS_LIVE)) EffParticleKill(chunks[i]);
}

EffSpawnHeader EffParticleHeader(const EffParticle* p) { return EffSpawnHeader{p->effId, p->group, p->bank, p->serial, p->tag}; }

// At 10 items to a chunk, 25 items take 3 chunks, and so do 20, since one is added even when the
// division is exact. On failure the result is 0 and *out stays null.
int EffTrailBufferAlloc(uint32_t itemSize, uint32_t count, EffPtTrailBuffer** out, const EffSpawnHeader& header) {
  *out = nullptr;
  // Also protects the division below: a size of 0 would divide by zero, and one larger than a
  // chunk would give 0 items per chunk.
  if (itemSize == 0 || itemSize > PT_TRAIL_CHUNK_BYTES) return 0;
  const uint32_t perChunk = PT_TRAIL_CHUNK_BYTES / itemSize, chunks = count / perChunk + 1;
  if (chunks > PT_TRAIL_CHUNKS) return 0;
  auto take = [&header](uint8_t role) -> EffPtTrailBuffer* {
    EffParticle* p = nullptr;
    if (!EffParticleCreate(&p, EFF_PT_TRAIL_BUFFER)) return nullptr;
    // The head and the chunks carry the identity of the particle that asked for them, as copied by
    // EffParticleHeader.
    p->effId = header.effId, p->group = header.group, p->bank = header.bank, p->serial = header.serial;
    p->tag = header.tag;
    p->spare[0] = role;
    return static_cast<EffPtTrailBuffer*>(p);
  };
  EffPtTrailBuffer* head = take(PT_TRAIL_HEAD);
  if (!head) return 0;
  head->perChunk = static_cast<uint8_t>(perChunk);
  for (uint32_t i = 0; i < chunks; ++i) {
    head->chunks[i] = take(PT_TRAIL_CHUNK);
    // Kept up to date within the loop because the head's Release walks chunkCount: if the third
    // chunk cannot be had the count is 2, which covers exactly those already taken.
    head->chunkCount = static_cast<uint8_t>(i + (head->chunks[i] ? 1 : 0));
    if (!head->chunks[i]) {
      EffParticleKill(head);
      return 0;
    }
  }
  *out = head;
  return 1;
}

// At 10 items to a chunk, item 23 is entry 3 of chunk 2. The test is against whole chunks, not the
// item count asked for, so callers must keep to their own number of points.
Vec4* EffTrailBufferItem(EffPtTrailBuffer* buffer, uint32_t i) {
  if (!buffer || buffer->perChunk == 0) return nullptr;
  const uint32_t chunk = i / buffer->perChunk;
  if (chunk >= buffer->chunkCount) return nullptr;
  return &buffer->chunks[chunk]->items[i % buffer->perChunk];
}

// ---- The streak --------------------------------------------------------------------------------

int EffPtStreak::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  start = pos;
  const int p = e.S8(EL_CLASS);
  // Bytes 0 to 12 give 15 down to 3 segments; any other value gives 2, so the draw has at least
  // two segments to work with.
  segments = static_cast<uint16_t>(p >= 0 && p < 13 ? 15 - p : 2);
  interval = e.S8(EL_CLASS + 1);
  return 1;
}

// No position is advanced here. The draw works out the flight from `start`, the velocity and the
// age, so the start is refreshed only when StepDetach reports a change.
int EffPtStreak::Move() {
  if (StepDetach()) start = pos;
  if (!StepScale() || !FadeColor() || !StepLife(true)) return 0;
  if (!AnimateTexture()) return Kill();
  drawFlags |= PDF_NO_NEAR_DROP;
  radius = kNeverCulled;
  return 1;
}

void EffPtStreakDraw(void* particle) {
  auto* p = static_cast<EffPtStreak*>(static_cast<EffParticle*>(particle));
  if (EffJointIsScreen(p->joint)) return (void)p->Kill();
  CamApplyProjection();
  const Mtx44 m = eff::Then(eff::WithTranslation(eff::Rot(p->rot), p->start), FrameWorld(p));
  const Vec4 v0 = eff::Dir(m, p->vel), g = eff::Dir(m, p->accel), origin = eff::Point(m, Vec4{0, 0, 0, 1});
  const int n = p->segments;
  std::vector<int> ages(static_cast<size_t>(n) + 1);
  // Each point is an earlier moment of the same flight. At age 10 with an interval of 2 the ages
  // are 10, 7, 4, 1, 0, 0 and so on; those that would fall before the start stay at 0.
  for (int j = 0; j <= n; ++j) ages[j] = std::max(0, static_cast<int>(p->age) - (p->interval + 1) * j);
  // The interval is signed, and a negative one can make the ages grow along the streak, so the
  // extremes are searched for instead of taken from the ends.
  const int oldest = *std::max_element(ages.begin(), ages.end()), youngest = *std::min_element(ages.begin(), ages.end());
  // Replays the flight one step at a time: the position takes the current velocity, and only then
  // is the velocity accelerated and damped. With a record, positions from step `from` up to and
  // including the last are kept.
  auto fly = [&](int steps, std::vector<Vec4>* record, int from) {
    Vec4 at = origin, v = v0;
    for (int t = 0;; ++t) {
      if (record && t >= from) record->push_back(at);
      if (t == steps) return at;
      at = eff::Add(at, v);
      v = eff::Mul(eff::Add(v, g), p->drag);
    }
  };
  std::vector<Vec4> points(static_cast<size_t>(n) + 1);
  // When the ages lie close together one flight is recorded and each point is looked up by its
  // offset from the youngest age. A wider spread flies each point separately and stores nothing.
  if (oldest - youngest >= static_cast<int>(PT_STREAK_TABLE)) {
    for (int j = 0; j <= n; ++j) points[j] = fly(ages[j], nullptr, 0);
  } else {
    std::vector<Vec4> record;
    fly(oldest, &record, youngest);
    for (int j = 0; j <= n; ++j) points[j] = record[static_cast<size_t>(ages[j] - youngest)];
  }
  uint8_t rgba[4];
  if (!p->GetDrawColor(rgba)) return;
  const Vec4 c = ViewBack();
  bool haveEdge = false;
  Vec4 edge[2];
  for (int j = 0; j < n; ++j) {
    const Vec4 side = eff::Unit(eff::Cross(c, eff::Sub(points[j], points[j + 1])));
    // Points that coincide, such as several still at age 0, give no direction, so the segment is
    // skipped.
    if (eff::IsZero(side)) continue;
    const float r = n > 1 ? static_cast<float>(j) / static_cast<float>(n - 1) : 0.0f;
    const float w = ((1.0f - r) * p->width + r * p->height) * p->scale;
    // Only the first drawn segment computes its near edge. Later ones reuse the previous far edge,
    // which leaves no cracks where the streak bends.
    if (!haveEdge) edge[0] = eff::Add(points[j], eff::Mul(side, w)), edge[1] = eff::Add(points[j], eff::Mul(side, -w));
    const Vec4 corners[4] = {edge[0], edge[1], eff::Add(points[j + 1], eff::Mul(side, w)),
                             eff::Add(points[j + 1], eff::Mul(side, -w))};
    if (!EffSegmentQuadEmit(p, j, corners, n, false, rgba, KeyOf(p))) return;
    edge[0] = corners[2], edge[1] = corners[3], haveEdge = true;
  }
}

// ---- The line ----------------------------------------------------------------------------------

int EffPtLine::Setup(const uint8_t*, uint32_t*) {
  start = pos;
  lineMtx = eff::Identity();
  return !EffJointIsScreen(joint);
}

// Local rotation and start first, then lineMtx, which is the identity until the line detaches and
// the frozen frame matrix afterwards.
Mtx44 EffPtLine::LineMatrix() const { return eff::Then(eff::WithTranslation(eff::Rot(rot), start), lineMtx); }

int EffPtLine::Move() {
  if (!InWorldFrame() && detachAge != PT_DETACH_NEVER && age >= detachAge) {
    // The frame's matrix must be copied before the frame is replaced; from then on the line stays
    // where it was at that moment.
    lineMtx = frame->world;
    frame = EffWorldFrame();
  }
  if (!StepScale() || !FadeColor() || !StepLife(true)) return 0;
  if (!AnimateTexture()) return Kill();
  drawMtx = LineMatrix();
  // The position follows the matrix without the frame's own transform, so it is relative to the
  // frame while the line is still attached.
  pos = eff::Translation(drawMtx);
  return 1;
}

void EffPtLineDraw(void* particle) {
  auto* p = static_cast<EffPtLine*>(static_cast<EffParticle*>(particle));
  if (EffJointIsScreen(p->joint)) return (void)p->Kill();
  p->drawMtx = eff::Then(p->LineMatrix(), FrameWorld(p));
  const Vec4 o = eff::Point(p->drawMtx, Vec4{0, 0, 0, 1});
  // The line reaches from its origin along the local negative x by the width; the height is its
  // full thickness, half on either side.
  const Vec4 e = eff::Add(o, eff::Dir(p->drawMtx, Vec4{-p->width, 0.0f, 0.0f, 0.0f}));
  const Vec4 along = eff::Sub(o, e);
  const Vec4 side = eff::Mul(eff::Unit(eff::Cross(along, eff::Sub(o, g_SystemWork->camera.eye))), p->height * 0.5f);
  // A line of no length, or one seen exactly end on, has no sideways direction and is not drawn.
  if (eff::IsZero(side)) return;
  // The alpha falls with the eighth power of the direction's world z: at 0.5 almost nothing is
  // lost, at 0.9 about 57 percent is left, and a line along z vanishes.
  const float z = std::fabs(eff::Unit(along).z), z2 = z * z, z4 = z2 * z2;
  const uint8_t rgba[4] = {static_cast<uint8_t>(EffColourByte(p->color[0]) / 2),
                           static_cast<uint8_t>(EffColourByte(p->color[1]) / 2),
                           static_cast<uint8_t>(EffColourByte(p->color[2]) / 2),
                           static_cast<uint8_t>(EffColourByte((1.0f - z4 * z4) * p->color[3]) / 2)};
  const Vec4 corners[4] = {eff::Add(e, side), eff::Add(e, eff::Mul(side, -1.0f)), eff::Add(o, side),
                           eff::Add(o, eff::Mul(side, -1.0f))};
  EffSegmentQuadEmit(p, 0, corners, 1, true, rgba, KeyOf(p));
}

// ---- The spark ---------------------------------------------------------------------------------

int EffPtSpark::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  head = 0, ring = 1;
  const int p = e.S8(EL_CLASS);
  // Apart from the diamond value, the byte is subtracted from 4 and held within 2 to 6. The draw
  // makes half that many segments, so 0 gives two and 1 gives one.
  sparkMode = static_cast<uint8_t>(p == PT_SPARK_DIAMOND ? PT_SPARK_DIAMOND : std::clamp(4 - p, 2, 6));
  collide = e.U8(EL_CLASS + 1);
  drawFlags |= PDF_NO_NEAR_DROP;
  radius = kNeverCulled;
  return collide <= 1;
}

int EffPtSpark::Move() {
  StepDetach();
  if (collide == 1) {
    // The coming step is tested before it is taken, using position plus offset without the
    // particle's rotation or frame.
    const Vec4 from = eff::Add(pos, history[head]), to = eff::Add(from, vel);
    Vec4 hit{}, n{};
    if (HitCheckLine(&HitSysEat, &from, &to, &hit, &n, 0, 0)) life = age = 1;
  }
  if (age >= moveDelay) {
    // The history holds offsets from the particle's position, not world points. The new offset
    // uses the velocity as it was before this move's acceleration and drag.
    history[ring] = eff::Add(history[head], vel);
    vel = eff::Mul(eff::Add(vel, accel), drag);
    head = ring;
  }
  if (!StepScale() || !FadeColor() || !StepLife(false)) return 0;
  ring = static_cast<uint8_t>((ring + 1) % 4);
  return 1;
}

void EffPtSparkDraw(void* particle) {
  auto* p = static_cast<EffPtSpark*>(static_cast<EffParticle*>(particle));
  if (EffJointIsScreen(p->joint)) return (void)p->Kill();
  p->drawMtx = eff::Then(eff::WithTranslation(eff::Rot(p->rot), p->pos), FrameWorld(p));
  uint8_t rgba[4];
  for (int c = 0; c < 4; ++c) rgba[c] = EffColourByte(p->color[c]);
  const CamBlock& cam = g_SystemWork->camera;
  if (p->sparkMode == PT_SPARK_DIAMOND) {
    // The console draws a camera-facing diamond through its packet; here it is one world quad.
    const Vec4 at = eff::Point(p->drawMtx, p->history[p->head]);
    // Half-diagonals of the diamond: one along the camera's up, the other square to it and to the
    // line of sight. The corners then go side, top, bottom, side to suit the strip order.
    const Vec4 u = eff::Mul(eff::Unit(cam.up), p->width * 0.5f);
    const Vec4 d = eff::Mul(eff::Unit(eff::Cross(u, eff::Sub(at, cam.eye))), p->width * 0.5f);
    const Vec4 corners[4] = {eff::Add(at, d), eff::Add(at, u), eff::Add(at, eff::Mul(u, -1.0f)),
                             eff::Add(at, eff::Mul(d, -1.0f))};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EffWorldQuadEmit(p, corners, eff::Identity(), rgba, nullptr, uv);
    return;
  }
  DwrPolygonNode* node = StripNode();
  if (!node) return;
  node->SetList(1);
  const Vec4 c = ViewBack();
  for (int k = 0; k < p->sparkMode / 2; ++k) {
    // Segment k joins the entries 2k and 2k + 1 steps behind the head; adding 8 keeps the index
    // from going negative before it is wrapped to the ring of four.
    const Vec4 a = eff::Point(p->drawMtx, p->history[(p->head + 8 - 2 * k) % 4]);
    const Vec4 b = eff::Point(p->drawMtx, p->history[(p->head + 8 - 2 * k - 1) % 4]);
    // The width grows with the distance from the eye: 1.3 units at a distance of 1000.
    const Vec4 side = eff::Mul(eff::Unit(eff::Cross(c, eff::Sub(a, b))), kSparkWidth * eff::Length(eff::Sub(cam.eye, a)));
    // Two separate triangles that share the diagonal from b to a + side.
    const Vec4 tri[6] = {a, eff::Add(a, side), b, eff::Add(b, side), b, eff::Add(a, side)};
    for (const Vec4& v : tri) {
      const int i = node->VertexCount();
      node->SetVertexPosition(i, v.x * kRenderUnits, v.y * kRenderUnits, v.z * kRenderUnits);
    }
  }
  EffNodeLookSet(node, p, rgba, nullptr);
  StripAdd(p, node);
}

// ---- The screen trail --------------------------------------------------------------------------

int EffPtScreenTrail::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  points = static_cast<uint8_t>(std::clamp(4 - e.S8(EL_CLASS), 2, 6));
  trailFlags = e.U8(EL_CLASS + 1);
  return 1;
}

// Gives a world point or, in screen mode, its projection with depth 0. The history therefore holds
// one kind of coordinate, depending on the trail flag.
Vec4 EffPtScreenTrail::Capture() const {
  const Vec4 at = joint < EFF_JOINT_WORLD ? WorldPosition() : pos;
  if (!(trailFlags & PT_TRAIL_SCREEN)) return at;
  Vec4 screen{};
  CamProjectPoint(&at, &screen);
  return Vec4{screen.x, screen.y, 0.0f, 1.0f};
}

int EffPtScreenTrail::Move() {
  if (!MoveBase()) return 0;
  const Vec4 now = Capture();
  // The first move fills the whole ring with the current point; otherwise the trail would start
  // out stretched to wherever the empty entries lie.
  if (spare[0] == 0) {
    hidden = 1;
    for (Vec4& h : history) h = now;
    spare[0] = 1;
    return 1;
  }
  // At half rate spare[1] alternates between 0 and 1, and the ring advances on every second move.
  // On the moves between, the newest entry is overwritten in place, so the tip still follows the
  // particle.
  const bool step = !(trailFlags & PT_TRAIL_HALF_RATE) || (spare[1] ^= 1) != 0;
  if (step) ring = static_cast<uint8_t>(ring + 1 >= Entries() ? 0 : ring + 1);
  history[ring] = now;
  if (!(trailFlags & PT_TRAIL_SCREEN)) return 1;
  bool out = now.x < 0.0f || now.x > kTrailScreenWidth - 1 || now.y < 0.0f || now.y > kTrailScreenHeight - 1;
  if (!out) {
    const Vec4 world = joint < EFF_JOINT_WORLD ? WorldPosition() : pos;
    Vec4 hit{};
    // A point within the screen bounds still counts as hidden when something blocks the line from
    // the eye to it.
    out = HitCheckLineNearest(&HitSysSat, &g_SystemWork->camera.eye, &world, &hit, nullptr, 0, kHiddenMask) != 0;
  }
  // On coming back into view the ring is refilled with the current point, so no streak is drawn
  // from where the trail was last seen.
  if (!out && hidden)
    for (Vec4& h : history) h = now;
  hidden = out ? 1 : 0;
  return 1;
}

void EffPtScreenTrailDraw(void* particle) {
  auto* p = static_cast<EffPtScreenTrail*>(static_cast<EffParticle*>(particle));
  uint8_t rgba[4];
  for (int c = 0; c < 4; ++c) rgba[c] = static_cast<uint8_t>(EffColourByte(p->color[c]) / 2);
  if (p->flags & PTF_DOUBLE_RGB)
    for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>(std::min(rgba[c] * 4, 255));
  // Untextured trails are console packets (screen mode) or a line strip (world mode), which no node
  // draws here; a textured screen trail only installs the 2D projection.
  if (p->texture == PT_UNTEXTURED) return;
  // The scale is reset because the loop below uses it as a running value along the trail, not as a
  // size kept between draws.
  p->scale = 1.0f;
  if (p->trailFlags & PT_TRAIL_SCREEN) return;
  const uint32_t n = p->points, entries = p->Entries();
  // Point j is j entries behind the newest. The added multiple of the entry count keeps the
  // unsigned subtraction from wrapping below zero.
  auto point = [&](uint32_t j) { return p->history[(p->ring + entries * 8 - j) % entries]; };
  const Vec4& eye = g_SystemWork->camera.eye;
  float grow = p->scaleSpeed;
  // Widths are worked out ahead because each segment also needs the next point's. With a scale
  // speed of 0.5 and a damping of 0.5 the scales run 1, 1.5, 1.75.
  std::vector<float> w(n);
  for (uint32_t j = 0; j < n; ++j) {
    w[j] = StripWidth(p, j, n) * 0.1f * p->scale;
    p->scale += grow;
    grow *= p->scaleDamp;
  }
  // Over the trail the alpha drops towards half: 120 with five points loses 15 per segment, giving
  // 120, 105, 90 and 75.
  const float fade = n > 1 ? rgba[3] / static_cast<float>(n - 1) / 2.0f : 0.0f;
  for (uint32_t j = 0; j + 1 < n; ++j) {
    const Vec4 a = point(j), b = point(j + 1);
    const Vec4 side = eff::Unit(eff::Cross(eff::Sub(eye, a), eff::Sub(b, a)));
    if (eff::IsZero(side)) continue;
    const uint8_t look[4] = {rgba[0], rgba[1], rgba[2], static_cast<uint8_t>(std::max(0.0f, rgba[3] - fade * j))};
    const Vec4 corners[4] = {eff::Add(a, eff::Mul(side, w[j])), eff::Add(a, eff::Mul(side, -w[j])),
                             eff::Add(b, eff::Mul(side, w[j + 1])), eff::Add(b, eff::Mul(side, -w[j + 1]))};
    const float v0 = static_cast<float>(j) / n, v1 = static_cast<float>(j + 1) / n;
    const float uv[4][2] = {{0, v0}, {0, v1}, {1, v0}, {1, v1}};
    if (!EffWorldQuadEmit(p, corners, eff::Identity(), look, EffParamGet(KeyOf(p)), uv)) return;
    if (p->scale < 0.0f) return;
  }
}

// ---- The trail ---------------------------------------------------------------------------------

int EffPtTrail::Setup(const uint8_t* element, uint32_t*) {
  const uint8_t n = EffElement{element}.U8(EL_CLASS);
  // The element byte is the number of points beyond two, so anything that would exceed the maximum
  // is refused before a buffer is taken.
  if (n > PT_TRAIL_POINTS_MAX - 2) return 0;
  points = n + 2u;
  if (!EffTrailBufferAlloc(PT_TRAIL_ITEM, points, &buffer, EffParticleHeader(this))) return 0;
  drawFlags |= PDF_NO_NEAR_DROP;
  radius = kNeverCulled;
  const Vec4 at = WorldPosition();
  // Starting with all points in one place keeps the ribbon free of stale positions until the
  // particle has moved.
  for (uint32_t i = 0; i < points; ++i) *EffTrailBufferItem(buffer, i) = at;
  return 1;
}

int EffPtTrail::Move() {
  if (!MoveCommon()) return 0;
  radius = kNeverCulled;
  // The copy runs from the tail to the head so that each point is read before it is overwritten;
  // going the other way would spread point 0 over the whole trail.
  for (uint32_t i = points - 1; i > 0; --i) *EffTrailBufferItem(buffer, i) = *EffTrailBufferItem(buffer, i - 1);
  *EffTrailBufferItem(buffer, 0) = WorldPosition();
  return 1;
}

void EffPtTrail::Release() {
  // The buffer is a particle in its own right and may already have been killed, hence the live
  // check.
  if (buffer && (buffer->state & PTS_LIVE)) EffParticleKill(buffer);
  buffer = nullptr;
}

void EffPtTrailDraw(void* particle) {
  auto* p = static_cast<EffPtTrail*>(static_cast<EffParticle*>(particle));
  // Only as many points as the particle has lived through are drawn: at age 3 that is four. Fewer
  // than two make no segment.
  const uint32_t m = std::min<uint32_t>(p->age + 1u, p->points);
  uint8_t rgba[4];
  if (!p->buffer || m < 2 || !p->GetDrawColor(rgba) || EffJointIsScreen(p->joint)) return;
  // The console hands the ribbon to its packet; here its segments are world quads.
  const Vec4& eye = g_SystemWork->camera.eye;
  Vec4 direction{}, edge[2];
  for (uint32_t i = 0; i < m; ++i) {
    const Vec4 at = *EffTrailBufferItem(p->buffer, i);
    // The last point has no successor and keeps the direction of the segment before it.
    if (i + 1 < m) direction = eff::Sub(*EffTrailBufferItem(p->buffer, i + 1), at);
    const Vec4 side = eff::Mul(eff::Unit(eff::Cross(direction, eff::Sub(at, eye))), StripWidth(p, i, m) * p->scale);
    const Vec4 next[2] = {eff::Add(at, side), eff::Add(at, eff::Mul(side, -1.0f))};
    if (i > 0) {
      const Vec4 corners[4] = {edge[0], edge[1], next[0], next[1]};
      // The segment count is that of the visible points, so the picture is stretched over the
      // ribbon's current length while it grows.
      if (!EffSegmentQuadEmit(p, static_cast<int>(i - 1), corners, static_cast<int>(m - 1), false, rgba, KeyOf(p))) return;
    }
    edge[0] = next[0], edge[1] = next[1];
  }
}

// ---- The strand --------------------------------------------------------------------------------

int EffPtStrand::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  points = static_cast<uint8_t>(e.U8(EL_CLASS) + 2);  // an 8-bit count: bytes 254 and 255 wrap to 0 and 1
  if (points < 2) return 0;
  const uint8_t tail = e.U8(EL_CLASS + 1);
  if (!InWorldFrame() && owner && (detachAge == PT_DETACH_NEVER || age >= detachAge) && tail != 0) {
    // The byte numbers the owner's parts from 1, with 0 for no tail: 3 means part 2. A number
    // beyond the owner's parts makes the setup fail.
    if (tail - 1 >= owner->partCount) return 0;
    tailPart = ModelGetPart(owner, tail - 1);
  }
  for (int i = 0; i < 3; ++i) gravity[i] = e.F32(0xE4 + 4 * i), jitter[i] = e.F32(0xF0 + 4 * i);
  maxSegment = e.F32(0xD8);
  damping = e.F32(0xDC) * 0.01f;
  stiffness = e.F32(0xE0) * 0.01f;
  const EffSpawnHeader header = EffParticleHeader(this);
  if (!EffTrailBufferAlloc(PT_TRAIL_ITEM, points, &posBuffer, header)) return 0;
  if (!EffTrailBufferAlloc(PT_TRAIL_ITEM, points, &velBuffer, header)) {
    // The first buffer is given back when the second cannot be had, and its pointer is cleared so
    // that Release does not kill it again.
    EffParticleKill(posBuffer);
    posBuffer = nullptr;
    return 0;
  }
  drawFlags |= PDF_NO_NEAR_DROP;
  radius = kNeverCulled;
  const Vec4 at = WorldPosition();
  for (uint32_t i = 0; i < points; ++i) *EffTrailBufferItem(posBuffer, i) = at, *EffTrailBufferItem(velBuffer, i) = Vec4{};
  return 1;
}

// Moves point i by its velocity and ties it to neighbour n. The neighbour's velocity changes too,
// so the order in which Move calls this affects the result.
void EffPtStrand::Link(uint32_t i, uint32_t n) {
  Vec4& p = *EffTrailBufferItem(posBuffer, i);
  Vec4& v = *EffTrailBufferItem(velBuffer, i);
  Vec4& vn = *EffTrailBufferItem(velBuffer, n);
  const Vec4& pn = *EffTrailBufferItem(posBuffer, n);
  p = eff::Add(p, v);
  Vec4 pull = eff::Sub(pn, p);
  // A link that is too long is cut to the limit: with a maximum of 10, a point 14 away is put back
  // to 10 from its neighbour. The pull then becomes the vector that cancels the velocity along the
  // link, leaving the sideways part.
  if (eff::Length(pull) > maxSegment) {
    const Vec4 u = eff::Unit(pull);
    p = eff::Add(pn, eff::Mul(u, -maxSegment));
    pull = eff::Mul(u, -eff::Dot(u, v));
    v = eff::Add(v, pull);
  }
  p.x += MathRandSF() * jitter[0], p.y += MathRandSF() * jitter[1], p.z += MathRandSF() * jitter[2];
  // The spring acts equally and in opposite directions on both ends of the link.
  const Vec4 s = eff::Mul(pull, stiffness);
  v = eff::Add(v, s);
  vn = eff::Add(vn, eff::Mul(s, -1.0f));
  v = eff::Mul(Vec4{v.x + gravity[0], v.y + gravity[1], v.z + gravity[2], 1.0f}, damping);
}

int EffPtStrand::Move() {
  if (!MoveCommon()) return 0;
  radius = kNeverCulled;
  const Vec4 h = WorldPosition();
  // The links are worked outward from the head. Point 0 still holds the previous move's position
  // here, as the new one is stored only after the loop.
  for (uint32_t i = 1; i < points; ++i) Link(i, i - 1);
  *EffTrailBufferItem(posBuffer, 0) = h;
  if (!tailPart) return 1;
  *EffTrailBufferItem(posBuffer, points - 1) = eff::Point(tailPart->world, kTipPoint);
  // With a tail part the chain is worked back from the pinned end, leaving points 0 and 1 out:
  // five points relink 3 and then 2, and three points relink none.
  for (uint32_t i = points - 2; i >= 2 && i < points; --i) Link(i, i + 1);
  return 1;
}

void EffPtStrand::Release() {
  for (EffPtTrailBuffer** b : {&posBuffer, &velBuffer}) {
    if (*b && ((*b)->state & PTS_LIVE)) EffParticleKill(*b);
    *b = nullptr;
  }
}

void EffPtStrandDraw(void* particle) {
  auto* p = static_cast<EffPtStrand*>(static_cast<EffParticle*>(particle));
  const uint32_t m = std::min<uint32_t>(p->age + 1u, p->points);
  uint8_t rgba[4];
  if (!p->posBuffer || m < 2 || !p->GetDrawColor(rgba) || EffJointIsScreen(p->joint)) return;
  DwrPolygonNode* node = StripNode();
  if (!node) return;
  const Vec4& eye = g_SystemWork->camera.eye;
  // Unlike the trail's, this step is based on the full point count, so the picture is uncovered as
  // the strand grows: with five points, three visible ones show half of it.
  const float step = 1.0f / static_cast<float>(p->points - 1);
  Vec4 direction{}, side{};
  for (uint32_t i = 0; i < m; ++i) {
    const Vec4 at = *EffTrailBufferItem(p->posBuffer, i);
    if (i + 1 < m) direction = eff::Sub(*EffTrailBufferItem(p->posBuffer, i + 1), at);
    const Vec4 turned = eff::Unit(eff::Cross(direction, eff::Sub(at, eye)));
    // Where the direction degenerates the last usable side is kept. The point must still add its
    // two vertices, because all points share one continuous strip.
    if (!eff::IsZero(turned)) side = turned;
    const float w = StripWidth(p, i, m) * p->scale;
    const float along = (p->flags & PTF_MIRROR_Y) ? 1.0f - step * i : step * i;
    const bool swap = p->flags & PTF_MIRROR_X;
    const Vec4 a = eff::Add(at, eff::Mul(side, w)), b = eff::Add(at, eff::Mul(side, -w));
    const int k = node->VertexCount();
    node->SetVertexPosition(k, a.x * kRenderUnits, a.y * kRenderUnits, a.z * kRenderUnits);
    node->SetVertexUV(k, swap ? 1.0f : 0.0f, along);
    node->SetVertexPosition(k + 1, b.x * kRenderUnits, b.y * kRenderUnits, b.z * kRenderUnits);
    node->SetVertexUV(k + 1, swap ? 0.0f : 1.0f, along);
  }
  EffNodeLookSet(node, p, rgba, EffParticleTexture(p));
  StripAdd(p, node);
}
