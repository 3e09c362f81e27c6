/*
 * Projects a character's points along each accepted light onto a horizontal plane and draws a
 * square for each, with interpolated squares between chained points. ShadowCastAll fetches the
 * light list and the game's sink for ShadowCastLights, which filters the lights, works out
 * direction and strength, and sends each square through ShadowQuadDrawTo. Floor queries, the
 * texture test and drawing go through the sink, so the projection does not depend on where the
 * quads end up. No result is carried from one call to the next.
 */
#include "prog/runtime/draw/shadow.h"

#include <cmath>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_effect_port.h"
#include "prog/runtime/seam/rt_world_port.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
// A light whose direction has less vertical component than this casts no floor shadow: the
// projection would divide by (nearly) zero.
constexpr float kMinVertical = 1e-4f;

float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

class GameSink final : public ShadowSink {
 public:
  bool TextureReady() override { return RtEffectPortGet().EffShadowTextureReady() != 0; }
  float FloorBelow(const Vec4& point) override { return RtWorldPortGet().WorldFloorHeight(&point, 600.0f, 100000.0f); }
  bool Quad(const Vec4 corners[4], uint32_t argb, float blend) override {
    return RtEffectPortGet().EffSpriteQuadAdd(corners, argb, SHADOW_TEXTURE_PARAM, blend) != 0;
  }
};

// The light's direction toward the floor; false when the light cannot cast one.
bool LightDirection(const ShadowLight& l, const Vec4& root, Vec4* d) {
  if (l.kind == SHADOW_LIGHT_POINT) {
    // A light exactly at the root has no direction; the zero vector then fails the vertical test
    // at the end.
    Vec4 v{root.x - l.position.x, root.y - l.position.y, root.z - l.position.z, 0.0f};
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    *d = len > 0.0f ? Vec4{v.x / len, v.y / len, v.z / len, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  } else {
    Mtx44 rx, ry, m;
    MtxMakeRotAxis(&rx, 'x', l.angleX * kDegToRad);
    MtxMakeRotAxis(&ry, 'y', l.angleY * kDegToRad);
    MtxMul(&ry, &rx, &m);  // about x, then about y
    const Vec4 down{0.0f, -1.0f, 0.0f, 0.0f};
    MtxApplyVector(&m, &down, d);
    d->w = 0.0f;
  }
  return std::fabs(d->y) >= kMinVertical;
}

bool InsideCone(const ShadowLight& l, const Vec4& d, const Vec4& root, const Vec4& ref) {
  // d has unit length, so t is the distance along the beam to the point nearest the root, and axis
  // is that point.
  const float t = (root.x - l.position.x) * d.x + (root.y - l.position.y) * d.y + (root.z - l.position.z) * d.z;
  const Vec4 axis{l.position.x + d.x * t, l.position.y + d.y * t, l.position.z + d.z * t, 1.0f};
  const float cone = (l.cone == 0 ? 90.0f : static_cast<float>(l.cone)) * kDegToRad;
  return Dist2(ref, axis) <= std::sin(cone) * t;
}

}  // namespace

ShadowSink& ShadowGameSink() {
  static GameSink sink;
  return sink;
}

// ShadowCastLights passes the squared radius as r, so q is a ratio of squared distances. At
// distance 50 with radius 100, q is 0.25 and the result 0.9375; at the radius itself it is 0.
float ShadowFalloff(float r, const Vec4* a, const Vec4* b) {
  const float q = Dist2(*a, *b) / r;
  return 1.0f - q * q;
}

void ShadowQuadDrawTo(ShadowSink& sink, const Vec4* p, float s, float alpha) {
  // Written as a negated comparison so that a NaN alpha is rejected too.
  if (!(alpha >= 2.0f)) return;
  // Saturates before the cast, since converting a float too large for an int is undefined.
  const int a = alpha >= 255.0f ? 255 : static_cast<int>(alpha);
  // Copies the value into all four bytes: 128 gives 0x80808080, so the colour fades together with
  // the alpha.
  const uint32_t argb = static_cast<uint32_t>(a) * 0x01010101u;
  const Vec4 corners[4] = {{p->x - s, p->y, p->z - s, 1.0f},
                           {p->x + s, p->y, p->z - s, 1.0f},
                           {p->x + s, p->y, p->z + s, 1.0f},
                           {p->x - s, p->y, p->z + s, 1.0f}};
  sink.Quad(corners, argb, kShadowBlend);
}

void ShadowQuadDraw(const Vec4* point, float halfSize, float alpha) {
  ShadowQuadDrawTo(ShadowGameSink(), point, halfSize, alpha);
}

void ShadowCastLights(const ShadowCaster* c, const ShadowLight* lights, uint32_t lightCount, ShadowSink& sink) {
  const SystemWork& sw = *g_SystemWork;
  if ((sw.stopFlags & STOP_SHADOWS) || c->darkness == 255) return;
  // ref sets the height of the plane the points land on and is also the point measured against
  // each light's radius and cone. With the status bit set it becomes the floor under the root.
  Vec4 ref = c->position;
  if (sw.game.status1 & STATUS1_ROOT_SHADOWS) {
    ref = c->rootPosition;
    ref.y = sink.FloorBelow(c->rootPosition);
  }
  for (uint32_t li = 0; li < lightCount; ++li) {
    const ShadowLight& l = lights[li];
    if ((l.onFlags & 3) != 3 || l.lightClass != 4 || !(l.groupMask & c->groupMask) || l.shadowMode != 5) continue;
    if ((sw.game.status1 & STATUS1_HIGH_LIGHTS_NO_SHADOW) && l.priority > 0x7F) continue;
    const float radius = l.radius == 0.0f ? 1e9f : l.radius;
    // Besides skipping distant lights, this keeps the falloff below from going negative.
    if (Dist2(l.position, ref) > radius * radius) continue;
    Vec4 d;
    if (!LightDirection(l, c->rootPosition, &d)) continue;
    if (l.kind == SHADOW_LIGHT_SPOT && !InsideCone(l, d, c->rootPosition, ref)) continue;
    // The answer does not depend on the light, so the whole call ends here; it is asked only once
    // a light has passed every test.
    if (!sink.TextureReady()) return;
    // Darkness 51 and intensity 128 give 0.8 x 0.502, about 0.40.
    const float strength = (255 - c->darkness) / 255.0f * (l.intensity / 255.0f);
    const float falloff = ShadowFalloff(radius * radius, &ref, &l.position);
    // Raises the quads above the plane: height 0 lifts them by 50, and -5 by nothing.
    const float lift = l.height * 10.0f + 50.0f;

    // Chains start afresh for each light. prevPoint is read only while prevChain is true, which
    // means a point has been stored.
    bool prevChain = false;
    Vec4 prev{};
    const ShadowPoint* prevPoint = nullptr;
    for (uint32_t i = 0; i < c->pointCount; ++i) {
      const ShadowPoint& sp = c->points[i];
      if (sp.part >= c->partCount) {
        // Breaks the chain, so that no fill quads bridge the skipped point.
        prevChain = false;
        continue;
      }
      const Vec4& p = c->partPositions[sp.part];
      // Solves p.y + d.y * k = ref.y. A part 900 above the plane with d.y = -0.6 gives k = 1500.
      // LightDirection has already turned away lights with d.y near zero.
      const float k = -(p.y - ref.y) / d.y;
      const Vec4 q{p.x + d.x * k, p.y + d.y * k + lift, p.z + d.z * k, 1.0f};
      ShadowQuadDrawTo(sink, &q, sp.halfSize, falloff * sp.opacity * strength);
      if (prevChain && sp.fill > 0) {
        const int n = sp.fill;
        for (int j = 1; j <= n; ++j) {
          // Dividing by n + 1 leaves out both ends, which have quads of their own: three fills sit
          // at 0.25, 0.5 and 0.75.
          const float t = static_cast<float>(j) / static_cast<float>(n + 1);
          const Vec4 f{prev.x + (q.x - prev.x) * t, prev.y + (q.y - prev.y) * t, prev.z + (q.z - prev.z) * t, 1.0f};
          const float size = prevPoint->halfSize + (sp.halfSize - prevPoint->halfSize) * t;
          const float opacity = prevPoint->opacity + (sp.opacity - prevPoint->opacity) * t;
          ShadowQuadDrawTo(sink, &f, size, falloff * opacity * strength);
        }
      }
      prevChain = (sp.chain & 1) != 0;
      prev = q;
      prevPoint = &sp;
    }
  }
}

void ShadowCastAll(const ShadowCaster* c) {
  uint32_t count = 0;
  const ShadowLight* lights = RtEffectPortGet().LightShadowList(&count);
  ShadowCastLights(c, lights, count, ShadowGameSink());
}
