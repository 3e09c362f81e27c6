/*
 * Runs a pool of small helper units that other code finds by type number and shares. Each pool
 * update first finishes pending deletions, then updates the live units, which counts their timers
 * down. The sound and shared helpers are created on first request. Their functions take the helper
 * pointer, check its type and do nothing, or return zero, false or null, when it does not fit.
 */
#include "prog/world/helper/helper_pool.h"

#include <algorithm>
#include <new>

#include "prog/world/helper/set_carrier.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/seam/world_sound_port.h"
#include "prog/world/target/render_tex.h"

namespace {

// Construct builds any of these classes in the same slot, so a slot has the size of the largest. A
// new helper class must be added here as well, or it could overrun its slot.
constexpr uint32_t kHelperUnitSize =
    std::max({sizeof(HelperObject), sizeof(EmSoundHelper), sizeof(EmSharedHelper), sizeof(SetCarrierHelper)});

constexpr int kSoundCategory = 8;
// The effects a shared helper's first two texture slots start.
constexpr int kTexAEffectBank = 1, kTexAEffectNumber = 66;
constexpr uint32_t kTexAEffectId = 0x1;
constexpr int kTexBEffectBank = 36, kTexBEffectNumber = 0;
constexpr uint32_t kTexBEffectId = 0x801;

// Zero stays zero; without the test an expired value would wrap to 65535.
void CountDown(uint16_t* values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (values[i]) --values[i];
}

EmSoundHelper* AsSound(EmSoundHelper* helper) {
  return helper && helper->type == HELPER_TYPE_EM_SOUND ? helper : nullptr;
}
EmSharedHelper* AsShared(EmSharedHelper* helper) {
  return helper && helper->type == HELPER_TYPE_EM_SHARED ? helper : nullptr;
}
bool SlotValid(int slot) { return slot >= 0 && slot < static_cast<int>(EM_SOUND_SLOTS); }

// The world position of the unit's first joint (the unit's own position without a skeleton).
Vec4 FirstJointPosition(ModelObject* unit) {
  // Elements 12 to 14 of the joint's world matrix are its translation. A null part, or the unit
  // itself as the part, means there is no separate joint to read.
  const FrameObject* joint = ModelGetPart(unit, 0);
  if (!joint || joint == unit) return unit->position;
  return Vec4{joint->world.m[12], joint->world.m[13], joint->world.m[14], 1.0f};
}

uint32_t Request(ModelObject* unit, int category, int sound, const Vec4& at) {
  // Only the low byte of the sound number is sent: 0x142 requests 0x42.
  const float position[4] = {at.x, at.y, at.z, at.w};
  return WorldSoundPortGet().SndSeRequest(category, sound & 0xFF, position, unit->id, 0, &unit->flags);
}

}  // namespace

HelperPool g_HelperPool;

HelperPool::HelperPool() : UnitPool(kHelperUnitSize, POOL_DELETE_DEFERRED) {}

// Only the low byte of the type chooses the class, and an unlisted number gives a plain
// HelperObject that carries it.
int HelperPool::Construct(void* slot, uintptr_t type) {
  const uint8_t t = static_cast<uint8_t>(type);
  switch (t) {
    case HELPER_TYPE_EM_SOUND: new (slot) EmSoundHelper(); break;
    case HELPER_TYPE_EM_SHARED: new (slot) EmSharedHelper(); break;
    case HELPER_TYPE_SET_CARRIER: new (slot) SetCarrierHelper(); break;
    default: new (slot) HelperObject(t); break;
  }
  return 1;
}

void EmSoundHelper::Update() { CountDown(hold, EM_SOUND_SLOTS); }

// The frame counter holds only what was added since the last update, while the numbered counters
// keep their values until cleared.
void EmSharedHelper::Update() {
  CountDown(timers, EM_SHARED_TIMERS);
  frameCounter = 0;
}

void HelperPoolFinishDeletions(HelperPool* pool) { pool->Sweep(); }

void HelperPoolUpdate(HelperPool* pool) {
  // The sweep comes first so that a helper released since the last update is gone before the loop.
  // One released inside the loop waits for the next update's sweep.
  HelperPoolFinishDeletions(pool);
  for (uint32_t i = 0; i < pool->Capacity(); ++i) {
    BaseObject* unit = pool->UnitAt(i);
    // A released helper runs until its deletion is finished.
    if (unit->flags & UNIT_LIVE) static_cast<HelperObject*>(unit)->Update();
  }
}

int HelperPoolRelease(HelperPool* pool, BaseObject* helper) { return pool->Release(helper); }

// Returns the first live unit of the type, so callers share one helper; only when none is found is
// a new one made. The creation result is passed on unchecked, and the helper functions below
// accept null.
HelperObject* HelperFindOrCreate(uint8_t type) {
  HelperPool& pool = g_HelperPool;
  for (uint32_t i = 0; i < pool.Capacity(); ++i) {
    BaseObject* unit = pool.UnitAt(i);
    if (UnitIsLive(unit) && static_cast<HelperObject*>(unit)->type == type) return static_cast<HelperObject*>(unit);
  }
  return static_cast<HelperObject*>(pool.CreateFromEnd(type));
}

// The room state's calls.
void SupportPoolInit(uint32_t count) { g_HelperPool.Init(count); }
void SupportPoolUpdate() { HelperPoolUpdate(&g_HelperPool); }
// The soft reset drops the array with the room's memory.
void WorldUnitPoolClear() { g_HelperPool.Forget(); }

// ---- Type 17 ---------------------------------------------------------------------------------------

EmSoundHelper* EmSoundHelperGet() { return static_cast<EmSoundHelper*>(HelperFindOrCreate(HELPER_TYPE_EM_SOUND)); }

// Plays only when the slot's hold has run out, otherwise returns 0 and leaves the slot alone. With
// a hold of 30 the slot refuses further calls until 30 updates have passed; a hold of 0 refuses
// none.
uint32_t EmSoundHelperPlay(EmSoundHelper* helper, ModelObject* unit, uint16_t hold, int sound, int slot) {
  EmSoundHelper* h = AsSound(helper);
  if (!h || !unit || !SlotValid(slot) || h->hold[slot] != 0) return 0;
  h->handles[slot] = Request(unit, kSoundCategory, sound, unit->position);
  h->hold[slot] = hold;
  return h->handles[slot];
}

// Ignores a running hold and replaces it. The slot's earlier sound is not stopped, and its handle
// is overwritten.
uint32_t EmSoundHelperPlayAt(EmSoundHelper* helper, ModelObject* unit, uint16_t hold, int sound, int slot,
                             int category) {
  EmSoundHelper* h = AsSound(helper);
  if (!h || !unit || !SlotValid(slot)) return 0;
  h->handles[slot] = Request(unit, category, sound, FirstJointPosition(unit));
  h->hold[slot] = hold;
  return h->handles[slot];
}

uint32_t EmSoundHelperReplay(EmSoundHelper* helper, ModelObject* unit, uint16_t hold, int sound, int slot) {
  EmSoundHelper* h = AsSound(helper);
  if (!h || !unit || !SlotValid(slot)) return 0;
  // The stop must come before the new request, which overwrites the only handle kept for this
  // slot.
  WorldSoundPortGet().SndSeStop(h->handles[slot]);
  h->handles[slot] = Request(unit, kSoundCategory, sound, FirstJointPosition(unit));
  h->hold[slot] = hold;
  return h->handles[slot];
}

// The extra sound has its own handle outside the slots and no hold, so each valid call restarts it
// and no slot is affected.
uint32_t EmSoundHelperReplayExtra(EmSoundHelper* helper, ModelObject* unit, int sound) {
  EmSoundHelper* h = AsSound(helper);
  if (!h || !unit) return 0;
  WorldSoundPortGet().SndSeStop(h->extraHandle);
  h->extraHandle = Request(unit, kSoundCategory, sound, FirstJointPosition(unit));
  return h->extraHandle;
}

// ---- Type 18 ---------------------------------------------------------------------------------------

EmSharedHelper* EmSharedGet() { return static_cast<EmSharedHelper*>(HelperFindOrCreate(HELPER_TYPE_EM_SHARED)); }

namespace {

// Null stands for a missing helper, a wrong type or an index out of range, so the public functions
// need only this one test.
uint16_t* Timer(EmSharedHelper* helper, int n) {
  EmSharedHelper* h = AsShared(helper);
  return h && n >= 0 && n < static_cast<int>(EM_SHARED_TIMERS) ? &h->timers[n] : nullptr;
}
uint16_t* Counter(EmSharedHelper* helper, int n) {
  EmSharedHelper* h = AsShared(helper);
  return h && n >= 0 && n < static_cast<int>(EM_SHARED_COUNTERS) ? &h->counters[n] : nullptr;
}
uint16_t* Frame(EmSharedHelper* helper, int n) {
  EmSharedHelper* h = AsShared(helper);
  return h && n == 0 ? &h->frameCounter : nullptr;
}
// The read-only callers share the lookups.
EmSharedHelper* Mutable(const EmSharedHelper* helper) { return const_cast<EmSharedHelper*>(helper); }

// Returns the cached slot, or allocates it on first use. The effects start only on that
// allocation, so later calls do not spawn them again. The index is not checked; the callers below
// pass 0 to 2.
RenderTexSlot* TexSlot(EmSharedHelper* helper, int n) {
  EmSharedHelper* h = AsShared(helper);
  if (!h) return nullptr;
  RenderTexSlot*& slot = h->texSlots[n];
  if (slot) return slot;
  // The reference makes the allocation write straight into the helper's own entry, where the next
  // call finds it.
  if (!RenderTexSlotAlloc(&slot)) return nullptr;
  if (n == 0)
    WorldEffectPortGet().EffSpawn(nullptr, -1, nullptr, nullptr, kTexAEffectBank, kTexAEffectNumber,
                                  slot->mask | kTexAEffectId, 0, nullptr, nullptr);
  else if (n == 1)
    WorldEffectPortGet().EffSpawn(nullptr, -1, nullptr, nullptr, kTexBEffectBank, kTexBEffectNumber,
                                  slot->mask | kTexBEffectId, 0, nullptr, nullptr);
  return slot;
}

}  // namespace

// A value of 5 makes EmSharedTest true until the fifth update after this call has run.
void EmSharedSet(EmSharedHelper* helper, int timer, uint16_t value) {
  if (uint16_t* t = Timer(helper, timer)) *t = value;
}
void EmSharedClear(EmSharedHelper* helper, int timer) {
  if (uint16_t* t = Timer(helper, timer)) *t = 0;
}
bool EmSharedTest(const EmSharedHelper* helper, int timer) {
  const uint16_t* t = Timer(Mutable(helper), timer);
  return t && *t != 0;
}
// The sum is kept in 16 bits: 65530 plus 10 leaves 4.
void EmSharedAdd(EmSharedHelper* helper, int counter, uint16_t value) {
  if (uint16_t* c = Counter(helper, counter)) *c = static_cast<uint16_t>(*c + value);
}
// A threshold of 0 is met by any valid counter, but a bad helper or index still gives false.
bool EmSharedAtLeast(const EmSharedHelper* helper, int counter, uint16_t value) {
  const uint16_t* c = Counter(Mutable(helper), counter);
  return c && *c >= value;
}
uint16_t EmSharedGetCount(const EmSharedHelper* helper, int counter) {
  const uint16_t* c = Counter(Mutable(helper), counter);
  return c ? *c : 0;
}
void EmSharedClearCount(EmSharedHelper* helper, int counter) {
  if (uint16_t* c = Counter(helper, counter)) *c = 0;
}
// Index 0 is the only frame counter. Since the helper's update zeroes it, the total depends on
// whether the adds come before or after the pool update.
void EmSharedFrameAdd(EmSharedHelper* helper, int index, uint16_t value) {
  if (uint16_t* f = Frame(helper, index)) *f = static_cast<uint16_t>(*f + value);
}
bool EmSharedFrameAtLeast(const EmSharedHelper* helper, int index, uint16_t value) {
  const uint16_t* f = Frame(Mutable(helper), index);
  return f && *f >= value;
}
uint16_t EmSharedFrameGet(const EmSharedHelper* helper, int index) {
  const uint16_t* f = Frame(Mutable(helper), index);
  return f ? *f : 0;
}
void EmSharedFrameClear(EmSharedHelper* helper, int index) {
  if (uint16_t* f = Frame(helper, index)) *f = 0;
}
RenderTexSlot* EmSharedTexSlotA(EmSharedHelper* helper) { return TexSlot(helper, 0); }
RenderTexSlot* EmSharedTexSlotB(EmSharedHelper* helper) { return TexSlot(helper, 1); }
// The third slot is allocated like the others but starts no effect.
RenderTexSlot* EmSharedTexSlotC(EmSharedHelper* helper) { return TexSlot(helper, 2); }
