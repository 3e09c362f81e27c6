/*
 * Starts and moves the child instances that shed particles: a burst emitter, one that scatters its
 * burst along a curve, and a lens flare. A start copies what it needs from the element bytes and
 * the sequence's place into the instance's record, and relies on that record being zeroed, since
 * it only adds flag bits. Both emitter moves run the same steps in the same order: pause test,
 * placing, life factors, countdown, burst, ageing. A step that returns early also skips the
 * ageing, so the life stands still. The flare has no countdown and no age; it spawns its row of
 * pieces anew on each move that finds the light bright enough.
 */
#include "prog/effect/instance/eff_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "prog/effect/data/eff_random.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/effect/particle/screen.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/curve/curve_path.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kRingStep = 6.28f;
constexpr float kHalfAngle = 0.008726646f;  // degrees to radians, halved
constexpr float kPathAngle = 6.2831855f / 256.0f;
constexpr float kScreenWidth = 512.0f, kScreenHeight = 448.0f;
constexpr float kFlareHeight = 1.3333334f;
constexpr uint32_t kFlareMask = 128;
constexpr uint32_t kPieceSeed = 0x12345678u;  // the pieces' spreads draw from a fixed seed every frame

// The change of one quantity over the life: a byte below 128 shrinks it, one above grows it tenfold.
float LifeFactor(int8_t v, float t) {
  // The signed byte counts in 128ths reached at the end of the life: 64 leaves half (1 - 0.5),
  // while -64 gives six times (1 + 0.5 * 10).
  if (v == 0) return 1.0f;
  return v > 0 ? 1.0f - t * v / 128.0f : 1.0f - t * v / 128.0f * 10.0f;
}

// Copies the values behind the pointers, which the sequence only lends for the length of the
// start. The world position is read back from the matrix's translation, so the two agree before
// the first move.
void CopyPlace(EffEmitter& e, const EffChildPlace& place) {
  e.joint = static_cast<uint8_t>(place.joint);
  e.offset = place.offset ? *place.offset : Vec4{0, 0, 0, 1};
  e.rotation = place.rotation ? *place.rotation : Vec4{};
  if (place.matrix) e.matrix = *place.matrix;
  e.worldPos = Vec4{e.matrix.m[12], e.matrix.m[13], e.matrix.m[14], 1.0f};
}


// The common start of both emitters (the change-over-life bytes are the caller's).
void StartCommon(EffInstance* r, EffElement el, const EffChildPlace& place) {
  EffEmitter& e = r->emit;
  r->source = el.p;
  r->owner = place.owner;
  // Kept beside the pointer so that EffOwnerGone can tell this owner from a later unit in the same
  // slot.
  r->ownerSerial = place.owner ? place.owner->slotSerial : 0;
  r->frameCount = 0;
  e.countdown = 0;
  e.lifetime = el.U16(EL_LIFETIME);
  e.interval = el.U8(EL_INTERVAL);
  e.burst = el.U8(EL_BURST);
  e.elementFlags = el.U8(EL_EMIT_FLAGS);
  e.jitter = el.U8(EL_JITTER);
  // A jitter of 5 adds 0 to 4 frames, once for the whole life; BurstDue adds its own spread at
  // each reload.
  if (e.jitter) e.interval = static_cast<uint8_t>(e.interval + MathRand() % e.jitter);
  if (EffDefinition{place.definition}.Flags() & EFF_DEF_FOLLOW_JOINT) e.place |= EFF_PLACE_FOLLOW;
  CopyPlace(e, place);
  // With bit 0x2 the seed depends on the element alone, so every run of the effect repeats the
  // same spread.
  e.seed = (e.elementFlags & 0x2) ? static_cast<uint32_t>(el.S8(EL_SEED) + 0x12345678) : EffRandomSeed();
}

// Steps 1 and 2 of both emitters: false when the instance was killed.
bool Place(EffInstance* r) {
  EffEmitter& e = r->emit;
  if (EffOwnerGone(r)) return EffInstanceKill(r), false;
  if (EffJointIsScreen(e.joint) || e.joint == EFF_JOINT_MATRIX) return EffInstanceKill(r), false;
  // A world emitter keeps the matrix its sequence handed over, and a fixed one the matrix of its
  // first placing.
  if (e.joint == EFF_JOINT_WORLD || (e.place & EFF_PLACE_FIXED)) return true;
  if (!EffPlaceAtJoint(r, e.joint, e.offset, e.rotation, &e.matrix, &e.worldPos)) return EffInstanceKill(r), false;
  // Without the follow flag the joint is read once, on the first move; the emitter then stays
  // there while the owner moves on.
  if (!(e.place & EFF_PLACE_FOLLOW)) e.place |= EFF_PLACE_FIXED;
  return true;
}

// An emitter without an owner is not held here. A held one is neither placed nor aged, so it
// resumes where it stopped.
bool OwnerPaused(const EffInstance* r) {
  return StatFlagTest(STAT_FLAG_EFF_PAUSE) && r->owner && !(r->owner->flags & UNIT_PAUSE_RUNNER);
}

struct LifeFactors {
  float size, speed, alpha;
  int interval;
};

// The age fraction stays below 1, because Age kills the instance once frameCount reaches the
// lifetime. A lifetime of 0 means endless: there is nothing to divide by, so the factors stay
// neutral.
LifeFactors Factors(const EffInstance* r) {
  const EffEmitter& e = r->emit;
  LifeFactors f{1.0f, 1.0f, 1.0f, 0};
  if (e.lifetime == 0) return f;
  const float t = static_cast<float>(r->frameCount) / e.lifetime;
  f.size = LifeFactor(e.change[0], t);
  f.speed = LifeFactor(e.change[1], t);
  f.alpha = LifeFactor(e.change[2], t);
  f.interval = static_cast<int>(e.change[3] * t);
  return f;
}

void ApplyFactors(EffParticle* p, const LifeFactors& f) {
  p->width *= f.size, p->height *= f.size;
  p->vel.x *= f.speed, p->vel.y *= f.speed, p->vel.z *= f.speed, p->vel.w *= f.speed;
  // The growth factor can reach almost 11, so the product is capped before it goes back into a
  // byte; the float alpha below is not capped.
  p->baseColor[3] = static_cast<uint8_t>(std::min(255.0f, p->baseColor[3] * f.alpha));
  p->color[3] *= f.alpha;
}

// Step 4's countdown: true when a burst is due this frame.
bool BurstDue(EffInstance* r, const LifeFactors& f) {
  // The countdown starts at 0, so the first move bursts at once. A reload of 3 puts three waiting
  // frames between bursts, which then fall on frames 0, 4 and 8.
  EffEmitter& e = r->emit;
  if (e.countdown > 0) {
    --e.countdown;
    return false;
  }
  const int changed = e.interval + f.interval;
  // A negative sum counts as 0, and only the low byte of a larger one is kept: 250 + 10 reloads 4.
  // A jitter of 3 then shifts the reload by -3 to 2 frames, and the clamp keeps it within the
  // countdown's byte.
  int reload = changed < 0 ? 0 : (changed & 0xFF);
  if (e.jitter) reload += static_cast<int>(MathRand() % (2u * e.jitter)) - e.jitter;
  e.countdown = static_cast<uint8_t>(std::clamp(reload, 0, 255));
  return true;
}

// Counts the frame after the burst, so a lifetime of 10 gives ten moves, with frameCount 0 to 9.
// The kill only marks the record; the table's next pass frees it.
void Age(EffInstance* r) {
  ++r->frameCount;
  if (r->emit.lifetime != 0 && r->frameCount >= r->emit.lifetime) EffInstanceKill(r);
}

// The key cursor starts from 0 on each call, because the emitter samples at random times and has
// no previous key to go on from.
bool CurvePoint(const CurvePath& path, ModelObject* owner, float t, Vec4* out) {
  uint16_t key = 0;
  return EffCurvePoint(path, owner, t, &key, out);
}

}  // namespace

// A curve with keys bound to joints needs an owner to resolve them; without one it is sampled as a
// plain linear curve.
bool EffCurvePoint(const CurvePath& path, ModelObject* owner, float t, uint16_t* key, Vec4* out) {
  if (owner && CurvePathIsBound(&path)) return CurveSample(&path, owner, t, key, out);
  return CurveSampleLinear(&path, t, key, out);
}

bool EffCurveBind(int bank, int number, CurvePath* path) {
  const uint8_t* end = nullptr;
  const uint8_t* block = EffCurveFind(bank, number, &end);
  // The block's length goes along so that the binder can check the curve against its end.
  return block && CurvePathBind(block, static_cast<uint32_t>(end - block), path);
}

bool EffOwnerGone(const EffInstance* r) {
  // The liveness test comes first, and the serial then catches a slot that was given to another
  // unit. An instance that never had an owner is not counted as gone.
  return r->owner && (!UnitIsLive(r->owner) || r->owner->slotSerial != r->ownerSerial);
}

bool EffPlaceAtJoint(const EffInstance* r, int joint, const Vec4& offset, const Vec4& rotation, Mtx44* matrix,
                     Vec4* worldPos) {
  if (!r->owner || joint < 0 || joint >= r->owner->partCount) return false;
  const FrameObject* part = ModelGetPart(r->owner, joint);
  if (!part) return false;
  // The angles are summed axis by axis, and of the joint only the translation is used: turning the
  // joint itself does not turn the effect, turning the owner does. On a false return the outputs
  // are left untouched.
  const Vec4 angles{rotation.x + r->owner->rotation.x, rotation.y + r->owner->rotation.y,
                    rotation.z + r->owner->rotation.z, 0.0f};
  MtxMakeRotXYZ(matrix, &angles);
  Vec4 turned;
  MtxApplyVector(matrix, &offset, &turned);
  *worldPos = Vec4{part->world.m[12] + turned.x, part->world.m[13] + turned.y, part->world.m[14] + turned.z, 1.0f};
  MtxSetTrans(matrix, worldPos);
  return true;
}

// ---- Emitters -----------------------------------------------------------------------------------

int EffEmitterStart(EffInstance* r, EffElement el, const EffChildPlace& place) {
  StartCommon(r, el, place);
  for (int i = 0; i < 4; ++i) r->emit.change[i] = el.S8(EL_LIFE_BYTES + i);
  // In this emitter the bit means that the offset is passed on to each particle; the path emitter
  // uses the same bit for its curve scale and has another one for the offset.
  if (place.positionGiven) r->emit.place |= EFF_PLACE_OFFSET;
  return 1;
}

int EffPathEmitterStart(EffInstance* r, EffElement el, const EffChildPlace& place) {
  StartCommon(r, el, place);
  EffEmitter& e = r->emit;
  for (int i = 0; i < 4; ++i) e.change[i] = el.S8(EL_LIFE_BYTES + i);
  if (place.positionGiven) e.place |= EFF_PLACE_PATH_OFFSET;
  e.curveBank = el.U8(EL_CURVE_BANK);
  e.curveNumber = el.U8(EL_CURVE_NUMBER);
  e.pathStart = el.U8(EL_PATH_START);
  e.pathRange = el.U8(EL_PATH_RANGE);
  e.angleX = el.U8(EL_PATH_ANGLES);
  e.angleY = el.U8(EL_PATH_ANGLES + 1);
  e.pathFlags = el.U8(EL_PATH_FLAGS);
  const float s[3] = {el.F32(EL_PATH_SCALE), el.F32(EL_PATH_SCALE + 4), el.F32(EL_PATH_SCALE + 8)};
  // The scale is stored as a change in tenths: 5 gives 1.5 and -10 flattens the axis to 0. When
  // all three are zero the bit stays clear and pathScale is not read.
  if (s[0] != 0.0f || s[1] != 0.0f || s[2] != 0.0f) {
    e.place |= EFF_PLACE_OFFSET;
    for (int i = 0; i < 3; ++i) e.pathScale[i] = 1.0f + 0.1f * s[i];
  }
  return 1;
}

// The seed lives in the record and is passed by address, so successive bursts continue one random
// sequence instead of repeating the same spread.
void EffEmitterMove(EffInstance* r) {
  if (OwnerPaused(r) || !Place(r)) return;
  EffEmitter& e = r->emit;
  const LifeFactors f = Factors(r);
  if (BurstDue(r, f)) {
    // The byte holds one less than the burst, so 0 sheds one particle. The burst goes out whole or
    // not at all.
    const uint32_t count = e.burst + 1u;
    if (EffParticleFreeCount() < count) {
      e.countdown = 0;  // the burst waits for free slots; the frame is not counted
      return;
    }
    const EffElement el{r->source};
    const bool ring = e.elementFlags & 0x1;
    for (uint32_t i = 0; i < count; ++i) {
      EffParticle* p = nullptr;
      // Spreads the burst around the circle: four particles get the angles 0, 1.57, 3.14 and 4.71.
      const float angle = ring ? kRingStep / static_cast<float>(count) * static_cast<float>(i) : 0.0f;
      if (EffParticleSpawnElement(el, r->head, &e.seed, r->owner, e.matrix, ring, angle, &p, r->override,
                                  (e.place & EFF_PLACE_OFFSET) ? &e.offset : nullptr) &&
          p != EffParticleDummyGet())
        ApplyFactors(p, f);
    }
  }
  Age(r);
}

// Works like EffEmitterMove, but each particle gets its own frame on the curve. The curve is bound
// again on each move, and a move on which it does not bind neither sheds nor ages.
void EffPathEmitterMove(EffInstance* r) {
  if (OwnerPaused(r) || !Place(r)) return;
  EffEmitter& e = r->emit;
  CurvePath path;
  if (!EffCurveBind(e.curveBank, e.curveNumber, &path)) return;
  const LifeFactors f = Factors(r);
  if (BurstDue(r, f)) {
    const uint32_t count = e.burst + 1u;
    if (EffParticleFreeCount() < count) {
      e.countdown = 0;
      return;
    }
    const EffElement el{r->source};
    const float endTime = CurveGetEndTime(&path);
    Mtx44 identity;
    MtxUnit(&identity);
    for (uint32_t i = 0; i < count; ++i) {
      // Start and range are percentages of the curve, and the result wraps around its ends: start
      // 90, range 20 and a draw of 0.75 give 1.05, which becomes 0.05.
      float t = (MathRandLcgF(&e.seed) * e.pathRange + e.pathStart) * 0.01f;
      while (t > 1.0f) t -= 1.0f;
      while (t < 0.0f) t += 1.0f;
      // Leaves room for the second sample one time unit ahead: with an end time of 100 the latest
      // pair is 98.99 and 99.99, still inside the curve. For a very short curve the upper bound
      // stays at 0, as the clamp needs it not to be below the lower one.
      const float at = std::clamp(t * endTime, 0.0f, std::max(0.0f, endTime - 1.01f));
      Vec4 point{}, ahead{};
      CurvePoint(path, r->owner, at, &point);
      CurvePoint(path, r->owner, at + 1.0f, &ahead);
      // Both points are scaled, and later turned, alike, so the direction between them follows the
      // curve in its final shape. Scaling comes first and so acts along the curve's own axes.
      if (e.place & EFF_PLACE_OFFSET) {
        point.x *= e.pathScale[0], point.y *= e.pathScale[1], point.z *= e.pathScale[2];
        ahead.x *= e.pathScale[0], ahead.y *= e.pathScale[1], ahead.z *= e.pathScale[2];
      }
      Mtx44 turn;
      // A byte is a 256th of a full turn, so 64 is a quarter turn.
      const Vec4 angles{e.angleX * kPathAngle, e.angleY * kPathAngle, 0.0f, 0.0f};
      MtxMakeRotXYZ(&turn, &angles);
      MtxApplyPoint(&turn, &point, &point);
      MtxApplyPoint(&turn, &ahead, &ahead);
      Mtx44 place;
      MtxUnit(&place);
      // Either bit turns the particle along the curve; bit 0x1 takes +Y as up and wins when both
      // are set. With neither, only the position comes from the curve.
      if (e.pathFlags & 0x3) {
        const Vec4 dir{ahead.x - point.x, ahead.y - point.y, ahead.z - point.z, 0.0f};
        const Vec4 up{0.0f, (e.pathFlags & 0x1) ? 1.0f : -1.0f, 0.0f, 0.0f};
        MtxMakeFromDir(&dir, &up, &place);
      }
      point.w = 1.0f;
      MtxSetTrans(&place, &point);
      Mtx44 placed;
      MtxMul(&e.matrix, &place, &placed);  // the curve's place, then the emitter's
      EffParticle* p = nullptr;
      if (!EffParticleSpawnElement(el, r->head, &e.seed, r->owner, identity, 0, 0.0f, &p, r->override,
                                   (e.place & EFF_PLACE_PATH_OFFSET) ? &e.offset : nullptr) ||
          p == EffParticleDummyGet())
        continue;
      // The particle was spawned at the identity, so its whole place comes from this frame. The
      // factors follow, to scale the finished speed and size.
      p->ApplyFrame(placed);
      ApplyFactors(p, f);
    }
  }
  Age(r);
}

// ---- The lens flare -----------------------------------------------------------------------------

int EffFlareStart(EffInstance* r, EffElement el, const EffChildPlace& place) {
  EffFlare& f = r->flare;
  r->source = el.p;
  r->owner = place.owner;
  r->ownerSerial = place.owner ? place.owner->slotSerial : 0;
  f.lightOffset = el.V3(EL_POS);
  f.pieceBank = el.U8(EL_FLARE_PIECE_BANK);
  f.pieceNumber = el.U8(EL_FLARE_PIECE_NUMBER);
  f.joint = static_cast<uint16_t>(place.joint);
  f.elementJoint = el.U8(EL_JOINT);
  const float cone = el.F32(EL_FLARE_CONE);
  if (cone != 0.0f) {
    // Set only for a nonzero cone; without the bit the flare shines in all directions and the move
    // skips the cone factor.
    f.flags |= EFF_FLARE_DIRECTIONAL;
    // A wrapped angle of 90 degrees is stored as a half-angle of 0.785 radians.
    f.coneHalf = MathWrapAngle(cone) * kHalfAngle;
    Mtx44 m;
    const Vec4 angles{el.F32(EL_FLARE_ANGLE_X) * kEffDegToRad, el.F32(EL_FLARE_ANGLE_Y) * kEffDegToRad, 0.0f, 0.0f};
    MtxMakeRotXYZ(&m, &angles);
    const Vec4 z{0.0f, 0.0f, 1.0f, 0.0f};
    MtxApplyVector(&m, &z, &f.direction);
    VecNormalizeOrZero(&f.direction, &f.direction);
  }
  // A percentage taken off the reach: 30 gives 0.7. The cap keeps a negative value from widening
  // the reach beyond 1.
  f.falloff = std::min(1.0f, 1.0f - el.F32(EL_FLARE_FALLOFF) * 0.01f);
  f.coupling = el.F32(EL_FLARE_COUPLING) * 0.01f;
  f.range = el.F32(EL_FLARE_RANGE);
  if (el.F32(EL_FLARE_OCCLUSION) != 0.0f) f.flags |= EFF_FLARE_OCCLUSION;
  return 1;
}

// Leaving early for a dim, hidden or unprojectable light only skips this frame's pieces. The flare
// is killed here only when its piece definition or its joint is missing.
void EffFlareMove(EffInstance* r) {
  EffFlare& f = r->flare;
  const uint8_t* pieces = EffDataFind(f.pieceBank, f.pieceNumber);
  if (!pieces) return EffInstanceKill(r);
  Vec4 light = f.lightOffset, direction = f.direction;
  if (r->owner && f.elementJoint != EFF_JOINT_WORLD) {
    if (f.elementJoint >= r->owner->partCount) return EffInstanceKill(r);
    const FrameObject* part = ModelGetPart(r->owner, f.elementJoint);
    MtxApplyPoint(&part->world, &f.lightOffset, &light);
    MtxApplyVector(&part->world, &f.direction, &direction);
  }
  light.w = 1.0f;
  Vec4 screen;
  if (!CamProjectPoint(&light, &screen)) return;
  f.screen = screen;
  const float cx = kScreenWidth / 2, cy = kScreenHeight / 2;
  const float d = std::hypot(screen.x - cx, screen.y - cy);
  // At falloff 1 the brightness reaches zero 313.6 units from the screen centre (0.7 * 448); at
  // half that distance it is 0.75.
  const float q = d / (f.falloff * 0.7f * kScreenHeight);
  float brightness = 1.0f - q * q;
  if (f.flags & EFF_FLARE_DIRECTIONAL) brightness *= EffConeFactor(f.coneHalf, light, direction);
  brightness *= EffRangeFactor(f.range, light);
  if (f.flags & EFF_FLARE_OCCLUSION) {
    // The line test runs only for a light that would show, and without a player there is no start
    // point for the line, so nothing is drawn.
    if (!(brightness > 0.01f) || !g_PlayerUnit) return;
    Vec4 hit{}, normal{};
    if (HitCheckLine(&HitSysSat, &g_PlayerUnit->position, &light, &hit, &normal, 0, kFlareMask)) return;
  }
  // Written as "not greater" so that a NaN stops here too, such as the 0/0 of a falloff of 0 with
  // the light exactly at the centre.
  if (!(brightness > 0.01f)) return;
  const EffDefinition def{pieces};
  const float x0 = def.ElementCount() ? def.Element(0).F32(EL_POS) : 0.0f;
  Mtx44 identity;
  MtxUnit(&identity);
  uint32_t seed = kPieceSeed;
  for (uint32_t i = 0; i < def.ElementCount(); ++i) {
    const EffElement piece = def.Element(i);
    const float span = cx - x0;
    // The pieces' X positions in the definition give their places on the row from the light (0)
    // through the centre (1). With the first at 56 and the centre at 256, a piece at 156 gets 0.5
    // and one at 456 gets 2, as far beyond the centre as the light is before it.
    const float along = i == 0 || span == 0.0f ? 0.0f : (piece.F32(EL_POS) - x0) / span;
    EffParticle* p = nullptr;
    if (!EffParticleSpawnElement(piece, r->head, &seed, nullptr, identity, 0, 0.0f, &p, nullptr, nullptr) ||
        p == EffParticleDummyGet())
      return;
    p->joint = EFF_JOINT_SCREEN_FIRST;
    p->frame = EffWorldFrame();
    p->pos = Vec4{screen.x + (cx - screen.x) * along, screen.y + (cy - screen.y) * along, 0.0f, 1.0f};
    p->color[3] *= brightness;
    p->baseColor[3] = static_cast<uint8_t>(p->baseColor[3] * brightness);
    if (f.coupling != 0.0f) {
      // The coupling sets how much of the size follows the brightness: brightness 0.5 and coupling
      // 0.4 give 0.2 + 0.6 = 0.8.
      const float s = brightness * f.coupling + (1.0f - f.coupling);
      p->width *= s, p->height *= s;
    }
    p->height *= kFlareHeight;
  }
}
