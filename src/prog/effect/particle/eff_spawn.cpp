/*
 * Turns an effect element into a live particle. EffParticleSpawnElement creates it by the
 * element's kind, fills the base fields with the element's values plus random spread, places it by
 * its joint, runs the class's Setup, then applies the caller's override and derives drawing flags.
 * The random numbers come from one seed, so adding, dropping or reordering a draw changes what
 * later ones yield. A failure after creation goes through Fail, which kills the particle and hands
 * back the dummy.
 */
#include "prog/effect/particle/eff_spawn.h"

#include <algorithm>

#include "prog/effect/data/eff_random.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint8_t kNoTextureTypes[] = {3, 9, 12};
constexpr uint8_t kNeverFromElements = 63, kTypeWithoutParticle = 17, kTypeWhenNotPickup = 11, kTypeSurface = 27;

bool IsZero3(const Vec4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Set, multiply and add run in that order and share one value per field: with both multiply and
// add on a width of 10 and an override of 2, the result is 10 x 2 + 2 = 22.
void ApplyOverride(EffParticle* p, const EffOverride& o, EffElement e, uint32_t* seed) {
  bool colour = false;
  if (o.setMask & EFF_OVERRIDE_VEL) {
    const Vec4 spread = e.V3(EL_VEL_SPREAD);
    p->vel = Vec4{o.vel[0], o.vel[1], o.vel[2], o.vel[3]};
    // A set velocity gets a fresh roll of the element's spread, and takes no ring turn.
    p->vel.x += MathRandLcgSF(seed) * spread.x;
    p->vel.y += MathRandLcgSF(seed) * spread.y;
    p->vel.z += MathRandLcgSF(seed) * spread.z;
  }
  if (o.setMask & EFF_OVERRIDE_SIZE_BIT) p->width = o.width, p->height = o.height;
  if (o.setMask & EFF_OVERRIDE_COLOUR) {
    for (int c = 0; c < 4; ++c) p->baseColor[c] = o.colour[c];
    colour = true;
  }
  if (o.mulMask & EFF_OVERRIDE_VEL) p->vel.x *= o.vel[0], p->vel.y *= o.vel[1], p->vel.z *= o.vel[2], p->vel.w *= o.vel[3];
  if (o.mulMask & EFF_OVERRIDE_SIZE_BIT) p->width *= o.width, p->height *= o.height;
  if (o.mulMask & EFF_OVERRIDE_COLOUR) {
    // 255 stands for 1: a base of 200 times 128 gives 100.
    for (int c = 0; c < 4; ++c) p->baseColor[c] = EffColourByte(o.colour[c] * p->baseColor[c] / 255.0f);
    colour = true;
  }
  if (o.addMask & EFF_OVERRIDE_VEL) p->vel.x += o.vel[0], p->vel.y += o.vel[1], p->vel.z += o.vel[2], p->vel.w += o.vel[3];
  if (o.addMask & EFF_OVERRIDE_SIZE_BIT) p->width += o.width, p->height += o.height;
  if (o.addMask & EFF_OVERRIDE_COLOUR) {
    for (int c = 0; c < 4; ++c) p->baseColor[c] = EffColourByte(static_cast<float>(p->baseColor[c]) + o.colour[c]);
    colour = true;
  }
  if (colour)
    for (int c = 0; c < 4; ++c) p->color[c] = p->baseColor[c];
}

// Draw kinds 3 and 4 keep their angles in tenths of degrees within one turn, kind 7 as whole units
// within 10; the element is left as loaded.
void StoreAngles(EffParticle* p, EffElement e) {
  auto number = [](float v) { return v == v ? v : 0.0f; };  // an angle that is not a number counts as 0
  const float a = number(e.F32(EL_ANGLE_A)), b = number(e.F32(EL_ANGLE_B));
  if (p->drawKind == 3 || p->drawKind == 4) {
    // Tenths up to one turn reach 3600, which fits 16 bits; 45.25 is kept as 452.
    p->angleA = static_cast<int16_t>(std::clamp(a, -360.0f, 360.0f) * 10.0f);
    p->angleB = static_cast<int16_t>(std::clamp(b, -360.0f, 360.0f) * 10.0f);
  } else if (p->drawKind == 7) {
    p->angleA = static_cast<int16_t>(std::clamp(a, -10.0f, 10.0f));
    p->angleB = static_cast<int16_t>(std::clamp(b, -10.0f, 10.0f));
  }
}

int Fail(EffParticle* p, EffParticle** out) {
  EffParticleKill(p);
  *out = EffParticleDummyGet();
  return 0;
}

}  // namespace

Mtx44 EffOwnerPlacement(const ModelObject* owner, const FrameObject* part, const Vec4& place) {
  Mtx44 m;
  // The owner gives the rotation, the part just the position: with no rotation, place (0, 0, 5)
  // and a part at (10, 0, 0) give (10, 0, 5).
  MtxMakeRotXYZ(&m, &owner->rotation);
  Vec4 turned;
  MtxApplyVector(&m, &place, &turned);
  m.m[12] = turned.x + part->world.m[12];
  m.m[13] = turned.y + part->world.m[13];
  m.m[14] = turned.z + part->world.m[14];
  return m;
}

int EffParticleSpawnElement(EffElement e, const EffSpawnHeader& header, uint32_t* seed, ModelObject* owner,
                            const Mtx44& base, int ring, float ringAngle, EffParticle** out,
                            const EffOverride* override, const Vec4* offset) {
  *out = EffParticleDummyGet();
  const uint8_t kind = e.Kind();
  if (kind >= EFF_KIND_OBJECT_FIRST) {
    EffObjectSpawnElement(e, header, seed, owner, base, offset);
    // Counts as success with the dummy still in out.
    return 1;
  }
  if (kind == kNeverFromElements) return 0;
  if (std::find(std::begin(kNoTextureTypes), std::end(kNoTextureTypes), kind) == std::end(kNoTextureTypes) &&
      !EffEntryIsUsed(e.U8(EL_TEXTURE)))
    return 0;
  if (kind == kTypeWithoutParticle) return 1;
  EffParticle* p = nullptr;
  if (!EffParticleCreate(&p, kind)) return 0;
  p->effId = header.effId, p->group = header.group, p->bank = header.bank, p->serial = header.serial;
  p->tag = header.tag;
  p->type = kind;
  p->texture = e.U8(EL_TEXTURE);
  p->variant = e.U8(EL_VARIANT);
  p->joint = e.U8(EL_JOINT);
  // The owner byte is one-based: 0 keeps the caller's owner, 3 asks for set object 2. With
  // EFFID_EVENT_ACTORS in the id the byte is ignored.
  if (!(header.effId & EFFID_EVENT_ACTORS) && e.U8(EL_OWNER) != 0) {
    owner = SetObjGet(e.U8(EL_OWNER) - 1);
    if (!owner) return Fail(p, out);
  }
  p->flags = e.U32(EL_FLAGS);
  // The roll replaces the element's own mirror bit, set or clear.
  if (p->flags & PTF_RANDOM_MIRROR_X) {
    if (MathRandLcgSF(seed) > 0.0f)
      p->flags |= PTF_MIRROR_X;
    else
      p->flags &= ~PTF_MIRROR_X;
  }
  if (p->flags & PTF_RANDOM_MIRROR_Y) {
    if (MathRandLcgSF(seed) > 0.0f)
      p->flags |= PTF_MIRROR_Y;
    else
      p->flags &= ~PTF_MIRROR_Y;
  }
  const Vec4 posSpread = e.V3(EL_POS_SPREAD);
  p->pos = EffSpread3(seed, e.V3(EL_POS), posSpread, 1.0f);
  p->vel = EffSpread3(seed, e.V3(EL_VEL), e.V3(EL_VEL_SPREAD), 1.0f);
  if (ring) {
    Mtx44 turn;
    MtxMakeRotAxis(&turn, 'y', ringAngle);
    MtxApplyVector(&turn, &p->vel, &p->vel);
  }
  p->drag = e.F32(EL_DRAG);
  p->accel = EffSpread3(seed, e.V3(EL_ACCEL), e.V3(EL_ACCEL_SPREAD), 1.0f);
  p->rot = EffSpread3(seed, e.V3(EL_ROT), e.V3(EL_ROT_SPREAD), 1.0f);
  p->rot.x *= kEffDegToRad, p->rot.y *= kEffDegToRad, p->rot.z *= kEffDegToRad;
  p->spin = EffSpread3(seed, e.V3(EL_SPIN), e.V3(EL_SPIN_SPREAD), 1.0f);
  p->spin.x *= kEffDegToRad, p->spin.y *= kEffDegToRad, p->spin.z *= kEffDegToRad;
  p->width = e.F32(EL_WIDTH);
  p->height = e.F32(EL_HEIGHT);
  p->scale = 1.0f;
  // One roll serves both sides, so they change by the same amount: 10 by 20 with +2 becomes 12 by
  // 22.
  const float r = MathRandLcgSF(seed);
  p->width += r * e.F32(EL_SIZE_SPREAD);
  p->height += r * e.F32(EL_SIZE_SPREAD);
  p->scaleSpeed = e.F32(EL_SCALE_SPEED);
  p->scaleDamp = e.F32(EL_SCALE_DAMP);
  for (int c = 0; c < 4; ++c) {
    p->baseColor[c] = e.U8(EL_COLOUR + c);
    p->color[c] = p->baseColor[c];
    p->colorDecay[c] = e.F32(EL_DECAY + 4 * c);
  }
  p->blend = e.U8(EL_BLEND);
  if (p->blend > PT_BLEND_LAST) return Fail(p, out);
  if (p->blend == PT_BLEND_PREMULTIPLIED) p->drawFlags |= PDF_PREMULTIPLIED;
  // The order must match the element's run of 16-bit timers. Age is among them, so a particle can
  // start part way through its life.
  uint16_t* timers[6] = {&p->fadeIn, &p->fadeOutDelay, &p->moveDelay, &p->scaleDelay, &p->life, &p->age};
  for (int t = 0; t < 6; ++t) *timers[t] = e.U16(EL_TIMERS + 2 * t);
  p->texFrame = e.U8(EL_TEX_FRAME);
  // The sum wraps in a byte: 0 becomes 32, 240 becomes 16.
  p->texSpeed = static_cast<uint8_t>(e.U8(EL_TEX_SPEED) + 32);
  p->texClock = e.U16(EL_TEX_CLOCK);
  p->detachAge = e.U8(EL_DETACH);
  p->drawKind = e.U8(EL_DRAW_KIND);
  p->drawArg = e.U8(EL_DRAW_ARG);
  p->texture2 = e.U8(EL_TEXTURE2);
  p->fadeFar = static_cast<uint16_t>(e.U8(EL_FADE_FAR) * 10);
  p->fadeNear = static_cast<uint16_t>(e.U8(EL_FADE_NEAR) * 10);
  if (p->drawKind != 0) p->drawFlags |= PDF_NO_TINT;

  // The joint picks the space: a screen joint takes just the base's translation, a world joint
  // leaves pos as it is, a matrix joint goes through the whole base, and any other number is a
  // part of the owner.
  if (EffJointIsScreen(p->joint)) {
    p->frame = EffWorldFrame();
    p->pos.x += base.m[12], p->pos.y += base.m[13], p->pos.z += base.m[14];
  } else if (p->joint == EFF_JOINT_WORLD) {
    p->frame = EffWorldFrame();
  } else if (p->joint == EFF_JOINT_MATRIX) {
    p->frame = EffWorldFrame();
    p->ApplyFrame(base);
  } else {
    if (!owner || owner->partCount <= p->joint) return Fail(p, out);
    FrameObject* part = ModelGetPart(owner, p->joint);
    if (!part) return Fail(p, out);
    if (p->flags & PTF_WORLD_ONCE) {
      // The matrix already contains the element's position, so pos restarts at the origin and the
      // spread is rolled again around the placed point, along world axes. No owner is recorded, so
      // the particle does not die with it, and offset is not used.
      const Mtx44 m = EffOwnerPlacement(owner, part, e.V3(EL_POS));
      p->frame = EffWorldFrame();
      p->pos = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
      p->ApplyFrame(m);
      p->pos = EffSpread3(seed, p->pos, posSpread, 1.0f);
    } else {
      p->owner = owner;
      p->ownerSerial = owner->slotSerial;
      p->frame = part;
      if (offset) p->pos.x += offset->x, p->pos.y += offset->y, p->pos.z += offset->z;
    }
  }
  // Setup runs before the override so that the override has the last word on the fields both
  // write. Its result is checked at the end.
  const int setup = p->Setup(e.p, seed);
  if (override) ApplyOverride(p, *override, e, seed);
  // Derived after Setup and the override, as either can change the velocity.
  if (IsZero3(p->vel) && IsZero3(p->accel)) p->drawFlags |= PDF_STILL;
  if (IsZero3(p->spin)) p->drawFlags |= PDF_NO_SPIN;
  StoreAngles(p, e);
  const bool billboard = EffTypeUsesBillboard(kind) || (kind == kTypeWhenNotPickup && !(p->effId & EFFID_PICKUP_RUN));
  if (billboard && p->drawKind == 0 && !EffJointIsScreen(p->joint) && !(p->flags & PTF_RENDER_TEXTURE) &&
      kind != kTypeSurface)
    p->drawFlags |= PDF_BATCHED;
  if (p->flags & PTF_RENDER_TEXTURE) p->drawFlags |= PDF_CONSOLE_ASPECT;
  if (!setup) return Fail(p, out);
  *out = p;
  return setup;
}
