/*
 * Draws and updates particles that work in screen space or feed the screen filters. The layer and
 * the wrapping sprite repeat a picture over the 512 by 448 screen. The lens flare and the flare
 * source project a world position to the screen and weaken with distance from the camera; the
 * flare's Move works out an intensity that its draw function then uses. The flare source and the
 * filter request emit no sprites here: their draw functions build a request from the particle's
 * state and pass it to the glare or colour filter.
 */
#include "prog/effect/particle/screen.h"

#include <algorithm>
#include <cmath>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/effect/filter/filter_colour.h"
#include "prog/effect/filter/filter_glare.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kScreenW = 512.0f, kScreenH = 448.0f;
// These offsets centre the screen on 2048 in both directions: 1792 + 512 / 2 and 1824 + 448 / 2.
constexpr float kConsoleLeft = 1792.0f, kConsoleTop = 1824.0f, kConsoleLimit = 4095.0f;
constexpr float kRenderUnits = 0.01f;
constexpr float kFixedDepth = 0.999f;
constexpr float kNoDepthTest = 2.0f;  // outside 0 to 1: the sprite takes the fixed depth without a test
constexpr float kWrapLeft = 32.0f, kWrapRight = 480.0f, kWrapSpan = 448.0f;
constexpr float kDegToRadExact = 0.017453292f;
// Turns a full cone angle in degrees into half of it in radians: 90 gives 0.785.
constexpr float kHalfDegToRad = 0.008726646f;
constexpr float kNoScaleEnd = 1.0e22f;
constexpr uint32_t kFlareSeed = 0x12345678u;
constexpr uint8_t kLargerBank = 87;
constexpr int32_t kLargerBankMode = 0x8000;

// The world position through the particle's joint, false (killed) for a joint past its owner's.
bool SourcePosition(EffParticle* p, Vec4* out, Mtx44* turn) {
  *turn = eff::Identity();
  if (p->InWorldFrame()) {
    *out = p->pos;
    return true;
  }
  // The joint number is checked before the frame is read, and a particle with a joint its owner
  // does not have is ended.
  if (p->owner && p->joint >= p->owner->partCount) return p->Kill();
  *turn = p->frame->world;
  *out = eff::Point(p->frame->world, p->pos);
  return true;
}

// x within [0, span) of the wrap: from span on it is brought below 0 by whole widths; below -width
// up to span - width.
float WrapLayer(float x, float width, float span) {
  // With width 256 and span 512, x = 520 moves back three widths to -248, and x = -300 moves on
  // three widths to 468. Moving by whole widths keeps a tiled picture in step.
  if (x >= span) return x - (std::floor(x / width) + 1.0f) * width;
  if (x < -width && x < span - width) return x + std::ceil((span - width - x) / width) * width;
  return x;
}

// Picks a new place around start on each call, so the shaking does not wander off: jitter 4 gives
// start - 4 to start + 3. jitter must not be 0, as the range is a divisor; its sign does not
// change the size of the range.
float Shake(float start, int jitter, float size, float span) {
  const int range = std::abs(2 * jitter);
  float v = start - jitter + static_cast<float>(MathRand() % static_cast<uint32_t>(range));
  if (v < -size) v += size + span;
  if (v > size + span) v -= size + span;
  return v;
}

}  // namespace

// Gives 1 when the source faces the eye and falls to 0 at the edge of the cone. With a half angle
// of 60 degrees the cosine is 0.5, so a facing of 0.75 gives 0.5. A cone of no width returns 0
// before the division.
float EffConeFactor(float halfAngle, const Vec4& position, const Vec4& axis) {
  const float c = std::cos(halfAngle);
  if (!(1.0f - c > 0.0f)) return 0.0f;
  const Vec4 d = eff::Unit(eff::Sub(position, g_SystemWork->camera.eye));
  return std::max(0.0f, (-eff::Dot(d, axis) - c) / (1.0f - c));
}

// Converts a view-space z, negative in front of the camera, to a depth of 0 at the near plane and
// 1 at the far plane. With near 1 and far 1000, a z of -200 is 2 render units and gives about 0.5.
// Points behind the eye, or a view without a valid near and far, give -1.
float EffViewDepthToBuffer(float viewDepth) {
  const RenderView& v = g_RenderViews[0];
  const float d = -viewDepth * kRenderUnits;
  return d > 0.0f && v.farZ > v.nearZ ? v.farZ / (v.farZ - v.nearZ) * (1.0f - v.nearZ / d) : -1.0f;
}

// Falls evenly from 1 at the eye to 0 at range: 250 away with a range of 1000 gives 0.75. A range
// of 0 means no limit.
float EffRangeFactor(float range, const Vec4& position) {
  if (range == 0.0f) return 1.0f;
  const float c = eff::Length(eff::Sub(position, g_SystemWork->camera.eye)) / range;
  return c > 1.0f ? 0.0f : 1.0f - std::max(c, 0.0f);
}

// ---- The screen layer --------------------------------------------------------------------------

int EffPtScreenLayer::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  tileFlags = e.U8(EL_CLASS);
  jitterX = e.S8(EL_CLASS + 1), jitterY = e.S8(EL_CLASS + 2);
  alphaDelay = e.U8(EL_CLASS + 3);
  alphaStep = e.S8(EL_CLASS + 4);
  // Sizes are kept above 0 because WrapLayer divides by them.
  width = std::max(width, 0.1f), height = std::max(height, 0.1f);
  return 1;
}

int EffPtScreenLayer::Move() {
  if (!FadeColor() || !StepLife(false)) return 0;
  // The first move only records the starting position, before any wrapping, as the centre that the
  // shaking uses; spare[0] marks that this is done.
  if (spare[0] == 0) {
    startPos = pos;
    spare[0] = 1;
    return 1;
  }
  pos.x = WrapLayer(pos.x, width, kScreenW);
  pos.y = WrapLayer(pos.y, height, kScreenH);
  // On an axis with jitter the shaken place replaces the wrapped one. The test also keeps a zero
  // range from reaching Shake.
  if (jitterX) pos.x = Shake(startPos.x, jitterX, width, kScreenW);
  if (jitterY) pos.y = Shake(startPos.y, jitterY, height, kScreenH);
  // The alpha starts to change once the delay has run out, by a signed step that is held within 0
  // to 255.
  if (alphaDelay > 0)
    --alphaDelay;
  else
    color[3] = std::clamp(color[3] + alphaStep, 0.0f, 255.0f);
  if (!AnimateTexture()) return Kill();
  return 1;
}

void EffPtScreenLayerDraw(void* particle) {
  auto* p = static_cast<EffPtScreenLayer*>(static_cast<EffParticle*>(particle));
  EffAnchor anchor;
  uint8_t rgba[4];
  if (!EffTexAnchor(p->texture, &anchor) || !p->GetDrawColor(rgba)) return;
  // Tiles are cut to whole pixels. One smaller than a pixel is not drawn, as the tile counts below
  // divide by the size.
  const float a = std::floor(p->width), b = std::floor(p->height);
  if (!(a >= 1.0f) || !(b >= 1.0f)) return;  // also a size that is not a number
  // Brings the first tile to the left or top edge or just outside it, so no strip is left bare: a
  // start of 100 with size 256 becomes -156.
  auto first = [](float at, float size) { return at > 0.0f ? at - std::ceil(at / size) * size : at; };
  const bool across = p->tileFlags & PT_TILE_ACROSS, down = p->tileFlags & PT_TILE_DOWN;
  // Two extra tiles cover the part lost at each end. For size 256 that makes 4 columns, at -156,
  // 100, 356 and 612, and the last is skipped as off screen.
  const int columns = across ? static_cast<int>(kScreenW / a) + 2 : 1, rows = down ? static_cast<int>(kScreenH / b) + 2 : 1;
  const float x0 = across ? first(p->pos.x, a) : p->pos.x, y0 = down ? first(p->pos.y, b) : p->pos.y;
  DwrTexture* texture = EffParticleTexture(p);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float x = x0 + c * a, y = y0 + r * b;
      if (x + a < 0.0f || x > kScreenW || y + b < 0.0f || y > kScreenH) continue;
      // Console corners, clipped to its coordinate limit with the picture cut by the same share.
      float X0 = x + kConsoleLeft, X1 = X0 + a, Y0 = y + kConsoleTop, Y1 = Y0 + b;
      float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
      // The picture cut must be worked out before the corner moves: X0 = -64 on a tile 256 wide
      // gives u0 = 0.25, and then X0 becomes 0.
      if (X0 < 0.0f) u0 = -X0 / a, X0 = 0.0f;
      if (X1 > kConsoleLimit) u1 = 1.0f - (X1 - kConsoleLimit) / a, X1 = kConsoleLimit;
      if (Y0 < 0.0f) v0 = -Y0 / b, Y0 = 0.0f;
      if (Y1 > kConsoleLimit) v1 = 1.0f - (Y1 - kConsoleLimit) / b, Y1 = kConsoleLimit;
      X0 -= kConsoleLeft, X1 -= kConsoleLeft, Y0 -= kConsoleTop, Y1 -= kConsoleTop;
      const Vec4 pts[4] = {{X0, Y0, 0, 1}, {X0, Y1, 0, 1}, {X1, Y0, 0, 1}, {X1, Y1, 0, 1}};
      const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
      // A failed emit ends the whole layer for this frame, not just this tile.
      if (!EffScreenSpriteEmit(p, pts, kFixedDepth, rgba, texture, uv)) return;
    }
}

// ---- The screen wrap ---------------------------------------------------------------------------

void EffPtScreenWrapDraw(void* particle) {
  auto* p = static_cast<EffParticle*>(particle);
  EffAnchor anchor;
  if (!EffTexAnchor(p->texture, &anchor)) return;
  while (p->pos.x < kWrapLeft) p->pos.x += kWrapSpan;
  while (p->pos.x > kWrapRight) p->pos.x -= kWrapSpan;
  while (p->pos.y < 0.0f) p->pos.y += kWrapSpan;
  while (p->pos.y > kScreenH) p->pos.y -= kWrapSpan;
  // The wrapped position is saved here because the extra copies are drawn by moving the particle
  // itself; it is put back at the end.
  const Vec4 at = p->pos;
  EffBillboardDraw(p);
  const float ex = anchor.x * p->width * p->scale, ey = anchor.y * p->height * p->scale;
  // A sprite that reaches over one edge is drawn again one span away, so the cut-off part shows at
  // the opposite edge. At x = 40 with a reach of 20 it passes the left limit of 32, and the copy
  // goes to 488.
  const float dx = at.x + ex < kWrapLeft ? kWrapSpan : at.x - ex > kWrapRight ? -kWrapSpan : 0.0f;
  const float dy = at.y + ey < 0.0f ? kWrapSpan : at.y - ey > kScreenH ? -kWrapSpan : 0.0f;
  auto copy = [&](float x, float y) {
    p->pos.x = at.x + x, p->pos.y = at.y + y;
    EffBillboardDraw(p);
  };
  if (dx != 0.0f) copy(dx, 0.0f);
  if (dy != 0.0f) copy(0.0f, dy);
  // A sprite over a corner needs a third copy, for the corner diagonally opposite.
  if (dx != 0.0f && dy != 0.0f) copy(dx, dy);
  p->pos = at;
}

// ---- The lens flare ----------------------------------------------------------------------------

int EffPtLensFlare::Setup(const uint8_t* data, uint32_t*) {
  const EffElement e{data};
  drawFlags |= PDF_SCREEN_LAYER;
  flareFlags = 0;
  // A cone of 0 leaves the flare visible from any direction. Otherwise its axis is +z turned by
  // the two element angles, still in the joint's space; Move turns it into the world.
  if (e.F32(EL_FLARE_CONE) != 0.0f) {
    const Mtx44 turn = eff::Rot(MathWrapAngle(e.F32(EL_FLARE_ANGLE_X) * kDegToRadExact),
                                MathWrapAngle(e.F32(EL_FLARE_ANGLE_Y) * kDegToRadExact), 0.0f);
    axis = eff::Dir(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    coneHalf = MathWrapAngle(e.F32(EL_FLARE_CONE) * kHalfDegToRad);
    flareFlags |= PT_FLARE_DIRECTIONAL;
  }
  // A percentage taken off the reach: 20 gives 0.8. Negative values are capped at 1 and do not
  // enlarge it.
  sizeFactor = std::min(1.0f, 1.0f - e.F32(0xD8) * 0.01f);
  alphaFall = e.F32(0xDC) * 0.01f;
  range = e.F32(0xE0);
  if (e.F32(0xE4) != 0.0f) flareFlags |= PT_FLARE_DEPTH_TESTED;
  // The flare shakes from a seed of its own, so its draws while drawing leave the spawner's seed
  // alone.
  seed = kFlareSeed;
  // The draw function reads the spreads from this pointer, so the element record must stay in
  // memory as long as the flare.
  element = data;
  // On a joint, a detach age of 0 is taken as no detaching at all, so the flare stays with its
  // source.
  if (joint != EFF_JOINT_WORLD && detachAge == 0) detachAge = PT_DETACH_NEVER;
  effId |= EFFID_HIDE_IN_LOOKUP;
  return 1;
}

int EffPtLensFlare::Move() {
  if (!MoveCommon()) return 0;
  Mtx44 turn;
  if (!SourcePosition(this, &screenPos, &turn)) return 0;
  const Vec4 worldAxis = eff::Unit(eff::Dir(turn, axis));
  Vec4 screen{};
  CamProjectPoint(&screenPos, &screen);
  // The last values are kept before the new ones overwrite them.
  prevX = screenX, prevY = screenY, prevDepth = viewDepth;
  screenX = screen.x, screenY = screen.y;
  viewDepth = eff::Point(g_SystemWork->camera.view, screenPos).z;
  sourceDepth = EffViewDepthToBuffer(viewDepth);
  // A source behind the camera still projects to some screen point, so its intensity is set to 0
  // rather than worked out from it. The particle lives on and can show again.
  if (!(viewDepth < 0.0f)) {
    intensity = 0.0f;
    return 1;
  }
  // The flare is strongest at the screen's centre. With sizeFactor 1 the reach is 313.6 pixels: at
  // half of that w is 1 - 0.25 = 0.75, and halving gives an intensity of 0.375 before the cone and
  // range factors. Beyond the reach it goes negative, which the draw function skips.
  const float reach = kScreenH * sizeFactor * 0.7f;
  const float d = reach != 0.0f ? std::hypot(screenX - kScreenW / 2, screenY - kScreenH / 2) / reach : 1.0f;
  float w = 1.0f - d * d;
  if (flareFlags & PT_FLARE_DIRECTIONAL) w *= EffConeFactor(coneHalf, screenPos, worldAxis);
  intensity = EffRangeFactor(range, screenPos) * w * 0.5f;
  return 1;
}

void EffPtLensFlareDraw(void* particle) {
  auto* f = static_cast<EffPtLensFlare*>(static_cast<EffParticle*>(particle));
  if (!(f->intensity > 0.01f) || !f->element) return;
  // The sprite is drawn from a temporary clone, so scaling its colour and size by the intensity
  // does not build up in the flare.
  EffParticle copy;
  copy.Clone(*f);
  copy.type = 0, copy.owner = nullptr, copy.joint = EFF_JOINT_SCREEN_FIRST, copy.life = 1;
  copy.frame = EffWorldFrame();
  // While effects are frozen the shake is 0 and the seed is not advanced, so the picture stands
  // still.
  const bool still = g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_EFFECTS;
  const float jx = still ? 0.0f : MathRandLcgSF(&f->seed), jy = still ? 0.0f : MathRandLcgSF(&f->seed);
  const EffElement e{f->element};
  copy.pos.x = jx * e.F32(EL_POS_SPREAD) + f->screenX;
  copy.pos.y = jy * e.F32(EL_POS_SPREAD + 4) + f->screenY;
  copy.color[3] *= f->intensity;
  if (f->flareFlags & PT_FLARE_DEPTH_TESTED) {
    copy.drawFlags |= PDF_DEPTH_TESTED;
    copy.pos.z = f->sourceDepth;  // tested at its source's depth: nearer geometry hides it
  } else {
    copy.pos.z = kNoDepthTest;
  }
  if (f->alphaFall != 0.0f) {
    // Shrinks the sprite as it dims: with alphaFall 0.5 and intensity 0.5 the factor is 1 - 0.5 +
    // 0.25 = 0.75. At intensity 1 it would keep its full size.
    const float k = std::max(0.0f, 1.0f - f->alphaFall + f->alphaFall * f->intensity);
    copy.width *= k, copy.height *= k;
  }
  copy.height *= 1.3333334f;
  copy.drawFlags |= PDF_CONSOLE_ASPECT;
  copy.extra = f->screenPos;
  EffBillboardDraw(&copy);
}

// ---- The flare source --------------------------------------------------------------------------

int EffPtFlareSource::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  filterId = e.U8(EL_CLASS);
  filterArg = e.U8(EL_BLEND);
  alphaByte = EffColourByte(color[3]);
  // scaleSpeed carries the glare's spread for this particle instead of a growth rate, and Move
  // copies it again after each base step.
  spread = scaleSpeed;
  range = e.F32(0xE0);
  if (e.F32(0xE4) != 0.0f) visFlags |= PT_VIS_SMOOTHED;
  visSpeed = 0.0f;
  return 1;
}

int EffPtFlareSource::Move() {
  // scale is set afresh before the base step, so whatever scaleSpeed does to it cannot build up
  // over the frames.
  scale = kNoScaleEnd;
  if (!MoveBase()) return 0;
  alphaByte = EffColourByte(color[3]);
  spread = scaleSpeed;
  // Shelter clears only this frame's alpha byte; the colour is kept, so the glare returns once the
  // flag is off.
  if ((flags & PTF_SHELTER_DARK) && StatFlagTest(STAT_FLAG_EFF_SHELTERED)) alphaByte = 0;
  viewDepth = eff::Point(g_SystemWork->camera.view, worldPos).z;
  return 1;
}

// Fills the glare request and also advances the particle's smoothing and stored screen position,
// so it should run once a frame. It returns false when the source's joint is gone and the particle
// has been killed.
bool EffFlareSourceRequest(EffPtFlareSource* p, EffGlareRequest* out) {
  auto byte = [](float c) { return EffColourByte(c); };
  *out = EffGlareRequest{p->filterId, 1, byte(p->color[0]), byte(p->color[1]), byte(p->color[2]), 0, p->filterArg,
                         0.0f, 0.0f, p->spread, 1.0f};
  if (EffJointIsScreen(p->joint)) {
    out->alpha = static_cast<uint8_t>(p->alphaByte / 2);
    out->x = p->pos.x / kScreenW, out->y = -p->pos.y / kScreenW;
    return true;
  }
  Mtx44 turn;
  if (!SourcePosition(p, &p->worldPos, &turn)) return false;
  Vec4 screen{};
  CamProjectPoint(&p->worldPos, &screen);
  const float u = screen.x / kScreenW, v = -(screen.y / kScreenH);
  float alpha = 0.0f;
  if (p->visFlags & PT_VIS_SMOOTHED) {
    // Brings the glare in over several frames. The first call only sets the speed; the next ones
    // raise visibility by 0.6, 0.24, 0.096 and so on, which adds up towards 1 because each step is
    // 0.4 of the one before.
    if (p->visSpeed != 0.0f) {
      p->visibility += p->visSpeed;
      p->visSpeed *= 0.4f;
    } else if (p->visibility < 0.5f) {
      p->visSpeed = 0.6f;
    }
    alpha = (u < -1.0f || u > 1.0f) ? 0.0f : p->alphaByte * p->visibility * EffRangeFactor(p->range, p->worldPos);
  } else if (p->alphaByte != 0) {
    alpha = p->alphaByte * EffRangeFactor(p->range, p->worldPos);
  }
  // The alpha is clamped to a byte before halving, so the request holds 127 at most.
  out->alpha = static_cast<uint8_t>(EffColourByte(alpha) / 2);
  out->x = u, out->y = v;
  p->prevX = p->screenX, p->prevY = p->screenY, p->prevDepth = p->viewDepth;
  p->screenX = screen.x, p->screenY = screen.y;
  return true;
}

void EffPtFlareSourceDraw(void* particle) {
  EffGlareRequest r{};
  if (!EffFlareSourceRequest(static_cast<EffPtFlareSource*>(static_cast<EffParticle*>(particle)), &r)) return;
  FilterGlareSet(r.id, r.on, r.r, r.g, r.b, r.alpha, r.argument, r.x, r.y, r.spread, r.final);
}

// ---- The filter request ------------------------------------------------------------------------

int EffPtFilterRequest::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  filterParam = e.S8(EL_CLASS);
  filterPriority = e.U8(EL_CLASS + 1);
  // Values above 1 are replaced by 0, while negative ones pass through.
  filterFlag = e.S8(EL_CLASS + 2) <= 1 ? e.S8(EL_CLASS + 2) : 0;
  // The request has no place in the world, so it is put on a screen joint whatever the element
  // asked for.
  joint = EFF_JOINT_SCREEN_FIRST;
  return 1;
}

int EffPtFilterRequest::Move() {
  scale = kNoScaleEnd;
  return MoveBase();
}

EffColorRequest EffPtFilterRequest::Request() const {
  const float a = std::clamp(color[3], 0.0f, 255.0f) / 255.0f;
  const int32_t mode = filterParam | (bank == kLargerBank ? kLargerBankMode : 0);
  return EffColorRequest{mode, color[0] * a, color[1] * a, color[2] * a, filterPriority, filterFlag};
}

void EffPtFilterRequestDraw(void* particle) {
  const EffColorRequest r = static_cast<EffPtFilterRequest*>(static_cast<EffParticle*>(particle))->Request();
  FilterColorSet(r.mode, r.r, r.g, r.b, r.priority, r.flag);
}
