/*
 * Simulates and draws a field of drifting streaks that follows the camera. ParticleFieldStart
 * seeds the shared g_particles array and the field's settings, Run moves, wraps and fades the
 * streaks and registers the pass, and Draw builds two triangles for each streak that is far enough
 * away. Draw relies on the axes stored by Run. The count is the bound of every loop over the
 * array, and a count of 0 turns the field off.
 */
#include "prog/effect/filter/filter_field.h"

#include <algorithm>
#include <cmath>

#include "dwr/render/dwr_node_list.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr float kSpawnSpread = 50000.0f;
constexpr float kSpawnStep = 500.0f;
constexpr float kBaseAlpha = 128.0f;
constexpr float kDepthScale = 0.00125f;
constexpr float kRenderUnits = 0.01f;

FieldParticle g_particles[FIELD_PARTICLES];

FilterField* Field() { return FilterOf<FilterField>(FILTER_FIELD); }

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalise(float v[3]) {
  const float l = std::sqrt(Dot(v, v));
  // A zero vector stays zero instead of dividing by zero, as when the eye and target coincide.
  for (int k = 0; k < 3; ++k) v[k] = l > 0.0f ? v[k] / l : 0.0f;
}

// The result is brought to unit length, which Run needs because it uses the axes to measure
// distances.
void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
  Normalise(out);
}

void Xyz(const Vec4& v, float out[3]) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

}  // namespace

FieldParticle* FieldParticles() { return g_particles; }

void FilterField::Run() {
  if (!count) return;
  const SystemWork& sw = *g_SystemWork;
  const CamBlock& cam = sw.camera;
  float eye[3], target[3], camUp[3];
  Xyz(cam.eye, eye), Xyz(cam.target, target), Xyz(cam.up, camUp);
  float* right = axes[0];
  float* up = axes[1];
  float* view = axes[2];
  for (int k = 0; k < 3; ++k) view[k] = target[k] - eye[k];
  Normalise(view);
  Cross(view, camUp, right);
  Cross(right, view, up);
  // A freeze stops movement and fading only: the axes above are still rebuilt and the pass still
  // registers, so frozen streaks keep facing a turning camera.
  if (!(sw.room.gameFlags & GAME_FLAG_FREEZE_EFFECTS)) {
    const float half = kFieldBox / 2.0f;
    for (uint32_t i = 0; i < count; ++i) {
      FieldParticle& p = g_particles[i];
      float d[3];
      for (int k = 0; k < 3; ++k) {
        p.position[k] += p.velocity[k];
        d[k] = p.position[k] - eye[k];
      }
      for (const float* a : axes) {
        const float t = Dot(d, a);
        if (std::fabs(t) <= half) continue;
        // Whole box lengths are removed in one step, however far out the streak is. With t = 3000,
        // floor(5500 / 5000) = 1, so it moves back 5000 to -2000; t = -12600 gives -3 and ends at
        // 2400. d moves along with the position because the next axis and the depth fade use it.
        const float shift = std::floor((t + half) / kFieldBox) * kFieldBox;
        for (int k = 0; k < 3; ++k) {
          p.position[k] -= a[k] * shift;
          d[k] -= a[k] * shift;
        }
      }
      // Up to a depth of 800 the fade factor is capped at 255; at 1000 it is 255 / 1.25 = 204.
      // With base alpha 128 and field alpha 128 that gives 204 / 2 / 2 = 51. Behind the camera the
      // factor is negative, and for a positive field alpha the floor takes over.
      const float near = std::min(255.0f, 255.0f / (Dot(d, view) * kDepthScale));
      p.alpha = std::max(alphaFloor, near * p.baseAlpha / 256.0f * alpha / 256.0f);
    }
    // Closes a fixed share of the gap each run: towards 128 at speed 0.1, alpha goes 0, 12.8,
    // 24.32. It comes after the loop, so the streaks use the value from before this step.
    alpha += (static_cast<float>(targetAlpha) - alpha) * fadeSpeed;
  }
  if (FiltersOn() && SysInGameState() && !(sw.game.status2 & STATUS2_FIELD_OFF)) Register(FILTER_PRIORITY);
}

void FilterField::Draw() {
  DwrNodeList* list = DrawRunNodeList();
  if (!list || !count) return;
  DwrPolygonNode* node = EffLargeNodeTake();
  if (!node) return;
  float eye[3];
  Xyz(g_SystemWork->camera.eye, eye);
  float across[3];
  // Half the width to each side, already in render units, so it is added after the positions are
  // scaled by 0.01.
  for (int k = 0; k < 3; ++k) across[k] = axes[0][k] * kFieldWidth / 2.0f;
  node->SetList(1);
  int v = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const FieldParticle& p = g_particles[i];
    float d[3], a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      d[k] = p.position[k] - eye[k];
      a[k] = p.position[k] * kRenderUnits;
      b[k] = (p.position[k] + p.velocity[k] * streakLength) * kRenderUnits;
    }
    // A skipped streak does not advance v, so the vertices stay contiguous, six for each streak
    // drawn.
    if (Dot(d, d) < kFieldNearest * kFieldNearest) continue;
    // Two triangles: a - across, a + across, b + across; a - across, b + across, b - across.
    const float* ends[6] = {a, a, b, a, b, b};
    const float sides[6] = {-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    const float alphaUnit = std::clamp(p.alpha / 255.0f, 0.0f, 1.0f);
    for (int c = 0; c < 6; ++c) {
      const float* e = ends[c];
      node->SetVertexPosition(v, e[0] + sides[c] * across[0], e[1] + sides[c] * across[1], e[2] + sides[c] * across[2]);
      node->SetVertexColor(v, 1.0f, 1.0f, 1.0f, alphaUnit);
      ++v;
    }
  }
  if (!v) return;
  node->SetColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
  node->SetTexture(nullptr);
  node->SetBlend(DWR_BLEND_DEFAULT);
  node->SetCull(DWR_CULL_NONE);
  node->SetZTest(1);
  node->SetZWrite(0);
  list->Add(0, node);
}

void ParticleFieldStart(uint32_t count, int r, int g, int b, int targetAlpha, float fadeSpeed, float startAlpha,
                        const Vec4* baseVelocity, const Vec4* spread, float streakLength, float alphaFloor) {
  FilterField* f = Field();
  if (!f) return;
  // The clamp keeps every index below within g_particles.
  f->count = std::min<uint32_t>(count, FIELD_PARTICLES);
  f->rgb[0] = static_cast<uint8_t>(r), f->rgb[1] = static_cast<uint8_t>(g), f->rgb[2] = static_cast<uint8_t>(b);
  f->targetAlpha = static_cast<uint8_t>(targetAlpha);
  f->fadeSpeed = fadeSpeed;
  f->alpha = startAlpha;
  f->baseVelocity = baseVelocity ? *baseVelocity : Vec4{};
  f->streakLength = streakLength;
  f->alphaFloor = alphaFloor;
  float eye[3], base[3], range[3];
  Xyz(g_SystemWork->camera.eye, eye);
  Xyz(f->baseVelocity, base);
  Xyz(spread ? *spread : Vec4{}, range);
  for (uint32_t i = 0; i < f->count; ++i) {
    FieldParticle& p = g_particles[i];
    for (int k = 0; k < 3; ++k) {
      // Streaks start far outside the box, and the first unfrozen Run folds them into it.
      p.position[k] = eye[k] + MathRandSF() * kSpawnSpread + kSpawnStep * static_cast<float>(i);
      p.velocity[k] = base[k] + MathRandSF() * range[k];
    }
    p.baseAlpha = kBaseAlpha;
    p.alpha = 0.0f;
  }
}

void ParticleFieldClear() {
  if (FilterField* f = Field()) f->count = 0;
}
