/*
 * Keeps particles in one array of equal slots and runs them through a move pass and a draw pass.
 * EffParticleCreate gets a particle from the type's create hook, marks it live and counts it;
 * EffParticleKill undoes both and runs Release. The draw pass does not draw: it files each
 * particle that passes its tests with DrawRegister, and EffParticleDrawRun calls the stored hook
 * later. Between the two, PTS_REGISTERED holds the slot, until EffParticleRegistrationsClear.
 * Creation that fails hands back one shared dummy particle instead of null.
 */
#include "prog/effect/particle/eff_pool.h"

#include <cmath>
#include <cstring>
#include <new>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_work.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kRadToDeg = 57.295776f;
constexpr float kNearLimit = 200.0f;

MemOwnedBlock g_poolBlock;
uint32_t g_cursor = 0;
EffCreateHook g_create[EFF_PARTICLE_TYPES] = {};
EffDrawHook g_draw[EFF_PARTICLE_TYPES] = {};

FrameObject& WorldFrame() {
  static FrameObject frame;
  return frame;
}

EffParticle& Dummy() {
  static EffParticle dummy;
  return dummy;
}

uint8_t* Slot(uint32_t i) { return g_EffWork->pool + size_t{i} * kEffParticleSlot; }
EffParticle* Particle(uint32_t i) { return std::launder(reinterpret_cast<EffParticle*>(Slot(i))); }
bool Live(const EffParticle* p) { return p->state & PTS_LIVE; }
bool Paused() { return StatFlagTest(STAT_FLAG_EFF_PAUSE) != 0; }

// The first slot of [from, to) that the test accepts, or -1.
template <typename Test>
int FindSlot(uint32_t from, uint32_t to, Test&& test) {
  for (uint32_t i = from; i < to; ++i)
    if (test(Particle(i))) return static_cast<int>(i);
  return -1;
}

}  // namespace

// The first matching test decides, so their order is the rule. A particle with PTF_SCREEN_LAYER on
// a screen joint gets table 12, priority 8, not its joint's own priority, and depth sorting is
// left for what matched nothing else. On false the outputs may be partly written and mean nothing.
bool EffParticleLayer(EffParticle* p, uint32_t* table, uint32_t* priority) {
  static constexpr uint8_t kScreenPriority[6] = {6, 4, 5, 1, 2, 3};
  p->layerArg = 0;
  const bool screen = EffJointIsScreen(p->joint);
  if (StatFlagTest(STAT_FLAG_EFF_PICKUP)) {
    if (!(p->effId & EFFID_PICKUP_RUN)) return false;
    *table = 14, p->layerArg = 1, *priority = 0;
  } else if (p->flags & PTF_RENDER_TEXTURE) {
    StatFlagSet(STAT_FLAG_EFF_SCREEN_LAYER);
    *table = 0;
    // The lowest layer bit set in the id picks the table: the first bit gives 0, the next 1. With
    // none set the table stays 0.
    for (uint32_t bit = EFFID_LAYER_FIRST, n = 0; bit <= EFFID_LAYER_LAST; bit <<= 1, ++n)
      if (p->effId & bit) {
        *table = n;
        break;
      }
    if (!screen) return false;
    *priority = kScreenPriority[p->joint - EFF_JOINT_SCREEN_FIRST];
  } else if (p->flags & PTF_SCREEN_LAYER) {
    *table = 12, *priority = screen ? 8 : 9;
  } else if (p->drawFlags & PDF_SCREEN_LAYER) {
    *table = 12, *priority = 6;
  } else if (p->flags & PTF_LAYER_FRONT) {
    const bool both = (p->flags & (PTF_LAYER_OVER | PTF_LAYER_UNDER)) == (PTF_LAYER_OVER | PTF_LAYER_UNDER);
    *table = both ? 4 : 9, *priority = both ? 3 : 4;
  } else if (p->flags & PTF_LAYER_OVER) {
    *table = 9, *priority = (p->flags & PTF_LAYER_UNDER) ? 3 : 2;
  } else if (p->flags & PTF_LAYER_UNDER) {
    *table = 9, *priority = 0;
  } else if (screen) {
    *table = 12, *priority = kScreenPriority[p->joint - EFF_JOINT_SCREEN_FIRST];
  } else if (p->drawFlags & PDF_FARTHEST) {
    *table = 11, *priority = 1023;
  } else {
    const Vec4 at = p->WorldPosition();
    const bool noNear = (p->drawFlags & PDF_NO_NEAR_DROP) || (p->flags & PTF_FRAME_ORIENTED);
    // The near limit drops to 0 just for a particle that has both an exempting flag and a radius;
    // with radius 0 the limit of 200 stays.
    const float nearLimit = noNear && p->radius != 0.0f ? 0.0f : kNearLimit;
    const int key = EffDepthKey(&at, p->radius, nearLimit);
    if (key < 0) return false;
    *table = 11, *priority = static_cast<uint32_t>(key);
  }
  return true;
}

// ---- The pool -----------------------------------------------------------------------------------

void EffParticleFrameSetup() {
  MtxUnit(&WorldFrame().world);
  Dummy().state = 0;
}

FrameObject* EffWorldFrame() { return &WorldFrame(); }
EffParticle* EffParticleDummyGet() { return &Dummy(); }

int EffPoolCreate(uint32_t n) {
  if (!g_EffWork) return 0;
  // The old pool goes before n is checked, so a failed call leaves an empty pool, not the previous
  // one. Release is not run here for particles still in it.
  MemOwnedFree(&g_poolBlock);
  g_EffWork->pool = nullptr;
  g_EffWork->capacity = 0;
  g_EffWork->liveCount = 0;
  g_cursor = 0;
  // Computed in 64 bits so that a huge n is refused below instead of wrapping to a small block.
  const uint64_t bytes = uint64_t{n} * kEffParticleSlot;
  if (n == 0 || bytes > UINT32_MAX) return 0;
  auto* block = static_cast<uint8_t*>(MemOwnedAlloc(&g_poolBlock, static_cast<uint32_t>(bytes), "EffParticle", true));
  if (!block) return 0;
  g_EffWork->pool = block;
  g_EffWork->capacity = n;
  // The passes read the state of each slot, used or not, so each starts as a base particle that is
  // not live.
  for (uint32_t i = 0; i < n; ++i) new (Slot(i)) EffParticle();
  return 1;
}

void EffPoolFree() {
  MemOwnedFree(&g_poolBlock);
  if (!g_EffWork) return;
  g_EffWork->pool = nullptr;
  g_EffWork->capacity = 0;
  g_EffWork->liveCount = 0;
}

uint32_t EffParticleCapacity() { return g_EffWork && g_EffWork->pool ? g_EffWork->capacity : 0; }
EffParticle* EffParticleAt(uint32_t index) { return index < EffParticleCapacity() ? Particle(index) : nullptr; }
uint32_t EffParticleLiveCount() { return g_EffWork ? g_EffWork->liveCount : 0; }
// A dead slot that still has PTS_REGISTERED counts as free here, although EffParticleSlotAlloc
// passes over it until the mark is cleared.
uint32_t EffParticleFreeCount() { return EffParticleCapacity() - EffParticleLiveCount(); }

// ---- Types --------------------------------------------------------------------------------------

void EffParticleDrawKill(void* particle) { EffParticleKill(static_cast<EffParticle*>(particle)); }

void EffParticleClearTypes() {
  for (uint32_t t = 0; t < EFF_PARTICLE_TYPES; ++t) g_create[t] = nullptr, g_draw[t] = EffParticleDrawKill;
}

void EffParticleRegisterType(uint32_t type, EffCreateHook create, EffDrawHook draw) {
  g_create[type & 0xFF] = create;
  g_draw[type & 0xFF] = draw;
}

EffCreateHook EffParticleCreateHookGet(uint32_t type) { return g_create[type & 0xFF]; }
EffDrawHook EffParticleDrawHookGet(uint32_t type) { return g_draw[type & 0xFF]; }

// ---- Creation and kill --------------------------------------------------------------------------

void* EffParticleSlotAlloc(uint32_t) {
  const uint32_t n = EffParticleCapacity();
  if (n == 0) return &Dummy();
  if (g_cursor >= n) g_cursor = 0;
  const uint32_t c = g_cursor;
  // A particle filed in this frame's tables keeps its slot until its hook has run: a hook that makes
  // particles (the arc preview's dots) would otherwise hand that registration a new particle.
  auto free = [](const EffParticle* p) { return !Live(p) && !(p->state & PTS_REGISTERED); };
  auto expendable = [](const EffParticle* p) {
    return Live(p) && (p->flags & PTF_RECYCLABLE) && !(p->state & PTS_REGISTERED);
  };
  // Free slots are tried first, from the cursor to the end and then from the start, and live
  // recyclable ones after that in the same order. With 4 slots and the cursor at 2 each round
  // tries 2, 3, 0, 1.
  int i = FindSlot(c, n, free);
  if (i < 0) i = FindSlot(0, c, free);
  if (i < 0) i = FindSlot(c, n, expendable);
  if (i < 0) i = FindSlot(0, c, expendable);
  if (i < 0) return &Dummy();
  // Does nothing for a free slot; for a recycled one it runs Release and lowers the live count,
  // which must happen before the wipe destroys the object. The create hook then has to construct a
  // particle in the slot before any virtual call on it.
  EffParticleKill(Particle(static_cast<uint32_t>(i)));
  std::memset(Slot(static_cast<uint32_t>(i)), 0, kEffParticleSlot);
  g_cursor = static_cast<uint32_t>(i) + 1;
  return Slot(static_cast<uint32_t>(i));
}

int EffParticleCreate(EffParticle** out, uint32_t type) {
  *out = &Dummy();
  const EffCreateHook hook = g_create[type & 0xFF];
  if (!hook || !g_EffWork) return 0;
  EffParticle* p = hook();
  // The dummy is shared and lies outside the pool, so it must not be marked live or counted.
  if (p == &Dummy()) return 0;
  p->state |= PTS_LIVE;
  ++g_EffWork->liveCount;
  p->type = static_cast<uint8_t>(type);
  *out = p;
  return 1;
}

void EffParticleKill(EffParticle* p) {
  // The live test keeps a repeated kill from lowering the count or running Release twice. The bit
  // is cleared before Release, so a kill made from inside it returns here too. PTS_REGISTERED
  // stays as it was, so a filed particle's slot is still held.
  if (!p || !Live(p)) return;
  p->state &= static_cast<uint8_t>(~(PTS_LIVE | PTS_DYING));
  if (g_EffWork && g_EffWork->liveCount) --g_EffWork->liveCount;
  p->Release();
}

// ---- The passes ---------------------------------------------------------------------------------

bool EffParticleMayMove(const EffParticle* p) {
  if (!Paused()) return true;
  return (p->effId & EFFID_PAUSE_RUN) && (p->InWorldFrame() || !p->owner || (p->owner->flags & UNIT_PAUSE_RUNNER));
}

// The capacity is read once, so visit must not replace the pool; it may kill particles, and one
// created in a later slot can be visited in the same pass.
void EffParticleForEach(void (*visit)(EffParticle* particle, void* context), void* context) {
  for (uint32_t i = 0, n = EffParticleCapacity(); i < n; ++i) {
    EffParticle* p = Particle(i);
    if (Live(p) && EffParticleMayMove(p)) visit(p, context);
  }
}

int EffParticleUpdateAll() {
  if (!g_EffWork) return 1;
  const CamBlock& cam = g_SystemWork->camera;
  g_EffWork->cameraForward = Vec4{-cam.back.x, -cam.back.y, -cam.back.z, 0.0f};
  const bool pickup = StatFlagTest(STAT_FLAG_EFF_PICKUP) != 0;
  for (uint32_t i = 0, n = EffParticleCapacity(); i < n; ++i) {
    EffParticle* p = Particle(i);
    if (!Live(p) || !EffParticleMayMove(p)) continue;
    // A live owner is not enough: its slot may have gone to another unit, which the serial shows.
    // Particles already in the world frame no longer depend on the owner and live on.
    if (!p->InWorldFrame() && p->owner && (!UnitIsLive(p->owner) || p->owner->slotSerial != p->ownerSerial)) {
      EffParticleKill(p);
      continue;
    }
    if (pickup && !(p->effId & EFFID_PICKUP_RUN)) continue;
    p->Move();
  }
  return 1;
}

int EffParticleDrawAll() {
  if (!g_EffWork) return 0;
  EffWork& w = *g_EffWork;
  LightCollect(&w.lights, LIGHT_MASK_PARTICLES);
  if (g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_EFFECTS) {
    const CamBlock& cam = g_SystemWork->camera;
    w.cameraForward = Vec4{-cam.back.x, -cam.back.y, -cam.back.z, 0.0f};
  }
  const Vec4& f = w.cameraForward;
  // Yaw is measured from +z towards +x: a forward of (1, 0, 0) gives 90. Looking straight up or
  // down gives 0.
  w.cameraYaw = (f.x == 0.0f && f.z == 0.0f) ? 0.0f : std::atan2(f.x, f.z) * kRadToDeg;
  w.cameraPitch = f.y == 0.0f ? 0.0f : -std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) * kRadToDeg;
  const bool paused = Paused(), lookup = StatFlagTest(STAT_FLAG_EFF_LOOKUP) != 0;
  const bool side = StatFlagTest(STAT_FLAG_EFF_SCREEN_SIDE) != 0;
  const bool batching = !(g_SystemWork->stopFlags & STOP_NO_BATCHED_BILLBOARDS);
  for (uint32_t i = 0, n = EffParticleCapacity(); i < n; ++i) {
    EffParticle* p = Particle(i);
    if (!Live(p) || (paused && !EffParticleMayMove(p))) continue;
    if (p->owner && !(p->owner->flags & UNIT_DATA_BOUND) && p->detachAge == PT_DETACH_NEVER) continue;
    EffDrawHook hook = g_draw[p->type];
    if (!hook || ((p->effId & EFFID_HIDE_IN_LOOKUP) && lookup)) continue;
    if (((p->flags & PTF_SCREEN_SIDE_CLEAR) && side) || ((p->flags & PTF_SCREEN_SIDE_SET) && !side)) continue;
    uint32_t table = 0, priority = 0;
    if (!EffParticleLayer(p, &table, &priority)) continue;
    p->layer = table;
    if ((p->drawFlags & PDF_BATCHED) && batching) hook = EffBillboardBatch;
    EffParticleDrawRegister(p, hook, table, priority);
  }
  return 1;
}

void EffParticleDrawRegister(EffParticle* p, EffDrawHook hook, uint32_t table, uint32_t priority) {
  p->drawHook = hook;
  p->state |= PTS_REGISTERED;
  DrawRegister(p, EffParticleDrawRun, table, priority);
}

void EffParticleDrawRun(void* particle) {
  auto* p = static_cast<EffParticle*>(particle);
  if (Live(p) && p->drawHook) p->drawHook(p);
}

void EffParticleRegistrationsClear() {
  for (uint32_t i = 0, n = EffParticleCapacity(); i < n; ++i) Particle(i)->state &= static_cast<uint8_t>(~PTS_REGISTERED);
}

int EffDepthKey(const Vec4* position, float radius, float nearLimit) {
  if (radius != 0.0f && !CamSphereInView(position, radius, CamGetFrustum())) return -1;
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4& f = g_EffWork ? g_EffWork->cameraForward : Vec4{-cam.back.x, -cam.back.y, -cam.back.z, 0.0f};
  float d = (position->x - cam.eye.x) * f.x + (position->y - cam.eye.y) * f.y + (position->z - cam.eye.z) * f.z;
  // The sphere's far edge is what counts: with limit 200, a centre 150 ahead with radius 30
  // reaches 180 and is dropped, with radius 60 it reaches 210 and gets slot 1. With limit 0, one
  // wholly behind the eye is moved to slot 0 instead.
  if (d + radius < nearLimit) {
    if (nearLimit != 0.0f) return -1;
    d = 0.0f;
  }
  // Far beyond the last bucket (or not a number) a slot far past it; far behind, none.
  constexpr float kFarSlot = 2.0e9f;
  const float slot = d * 0.01f;
  if (!(slot < kFarSlot)) return static_cast<int>(kFarSlot);
  return slot > -kFarSlot ? static_cast<int>(slot) : -1;
}

// ---- Kills --------------------------------------------------------------------------------------

uint32_t EffKillParticles(uint32_t effId, uint32_t group, const void* tag, const ModelObject* owner) {
  const uint32_t n = EffParticleCapacity();
  for (uint32_t i = 0; i < n; ++i) {
    EffParticle* p = Particle(i);
    if (!Live(p) || !EffKillMatches(p->effId, p->group, p->tag, effId, group, tag)) continue;
    if (owner && (p->owner != owner || p->ownerSerial != owner->slotSerial)) continue;
    EffParticleKill(p);
  }
  // The pool's capacity, not the number killed.
  return n;
}

void EffKillParticlesAll() {
  for (uint32_t i = 0, n = EffParticleCapacity(); i < n; ++i) {
    EffParticle* p = Particle(i);
    if (Live(p) && !EffKillAllSpares(p->effId)) EffParticleKill(p);
  }
}

void EffParticlesKillAll() {
  for (uint32_t i = 0, n = EffParticleCapacity(); i < n; ++i) EffParticleKill(Particle(i));
}

// Written by EffParticleDrawAll, so between draw passes these are the last pass's angles.
float EffCameraYawGet() { return g_EffWork ? g_EffWork->cameraYaw : 0.0f; }
float EffCameraPitchGet() { return g_EffWork ? g_EffWork->cameraPitch : 0.0f; }
