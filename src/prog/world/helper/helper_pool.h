// The helper-object pool: small per-room services with no model and no place in the character pool
// that live exactly as long as the room and run every frame: the sound slots a room's enemies share
// (type 17), their shared timers and counters (type 18), the scenery carrier (type 20, set_carrier.h)
// and plain helpers. They are BaseObject units
// in their own UnitPool (deferred deletion), created on first demand by type, updated once per frame
// from the room state and dropped with the room.
#pragma once

#include <cstdint>

#include "prog/world/objects/unit_pool.h"

class ModelObject;
struct RenderTexSlot;

enum : uint8_t {
  HELPER_TYPE_PLAIN = 0,  // 0, 1, 16 and any type without a class of its own
  HELPER_TYPE_EM_SOUND = 17,
  HELPER_TYPE_EM_SHARED = 18,
  HELPER_TYPE_SET_CARRIER = 20,  // set_carrier.h
};
enum : uint32_t { HELPER_POOL_DEFAULT = 10 };

class HelperObject : public BaseObject {
 public:
  explicit HelperObject(uint8_t helperType) : BaseObject(UNIT_LIVE), type(helperType) {}
  // Once per frame while the helper lives.
  virtual void Update() {}

  uint8_t type;
};

enum : uint32_t { EM_SOUND_SLOTS = 15 };

class EmSoundHelper : public HelperObject {
 public:
  EmSoundHelper() : HelperObject(HELPER_TYPE_EM_SOUND) {}
  // Every running hold counter falls by one.
  void Update() override;

  uint16_t hold[EM_SOUND_SLOTS] = {};
  uint32_t handles[EM_SOUND_SLOTS] = {};
  uint32_t extraHandle = 0;
};

enum : uint32_t { EM_SHARED_TIMERS = 13, EM_SHARED_COUNTERS = 6, EM_SHARED_TEX_SLOTS = 3 };

class EmSharedHelper : public HelperObject {
 public:
  EmSharedHelper() : HelperObject(HELPER_TYPE_EM_SHARED) {}
  // Every running timer falls by one; the frame counter starts again at 0.
  void Update() override;

  uint16_t timers[EM_SHARED_TIMERS] = {};
  uint16_t counters[EM_SHARED_COUNTERS] = {};
  uint16_t frameCounter = 0;
  RenderTexSlot* texSlots[EM_SHARED_TEX_SLOTS] = {};
};

class HelperPool : public UnitPool {
 public:
  HelperPool();
  // Builds the class of the type (any other type: a plain helper) with flags 0x1; always accepts.
  int Construct(void* slot, uintptr_t type) override;
};

extern HelperPool g_HelperPool;

// Deferred deletions finished: 0x400 destroyed, 0x200 gains 0x400 (destroyed at the next update).
void HelperPoolFinishDeletions(HelperPool* pool);
// Once per frame from the room state: the deletions, then every live helper's update in pool order.
void HelperPoolUpdate(HelperPool* pool);
// The pool's release by its delete mode; null and invalid pointers are ignored.
int HelperPoolRelease(HelperPool* pool, BaseObject* helper);
// The first live helper of the type in slot order, else a new one from the end of the pool (null when
// the pool is full).
HelperObject* HelperFindOrCreate(uint8_t type);

// ---- Type 17: the shared sound slots (a null helper, a helper of another type or a slot outside 0
// to 14: nothing happens and the result is 0) --------------------------------------------------------

EmSoundHelper* EmSoundHelperGet();
// When the slot's hold counter is 0: sound effect (category 8, the number's low byte) at the unit's
// position, the unit's id as sub-bank and the unit as owner; handle and hold stored; the handle.
uint32_t EmSoundHelperPlay(EmSoundHelper* helper, ModelObject* unit, uint16_t hold, int sound, int slot);
// Whatever the counter: at the unit's first joint with the category.
uint32_t EmSoundHelperPlayAt(EmSoundHelper* helper, ModelObject* unit, uint16_t hold, int sound, int slot,
                             int category);
// The slot's sound stopped, then category 8 at the first joint.
uint32_t EmSoundHelperReplay(EmSoundHelper* helper, ModelObject* unit, uint16_t hold, int sound, int slot);
// The same on the extra handle, without a counter.
uint32_t EmSoundHelperReplayExtra(EmSoundHelper* helper, ModelObject* unit, int sound);

// ---- Type 18: shared timers (0 to 12), counters (0 to 5) and the frame counter (0); a null helper,
// another type or an index out of range does nothing and answers false or 0 ------------------------

EmSharedHelper* EmSharedGet();
void EmSharedSet(EmSharedHelper* helper, int timer, uint16_t value);
void EmSharedClear(EmSharedHelper* helper, int timer);
bool EmSharedTest(const EmSharedHelper* helper, int timer);
void EmSharedAdd(EmSharedHelper* helper, int counter, uint16_t value);
bool EmSharedAtLeast(const EmSharedHelper* helper, int counter, uint16_t value);
uint16_t EmSharedGetCount(const EmSharedHelper* helper, int counter);
void EmSharedClearCount(EmSharedHelper* helper, int counter);
void EmSharedFrameAdd(EmSharedHelper* helper, int index, uint16_t value);
bool EmSharedFrameAtLeast(const EmSharedHelper* helper, int index, uint16_t value);
uint16_t EmSharedFrameGet(const EmSharedHelper* helper, int index);
void EmSharedFrameClear(EmSharedHelper* helper, int index);
// The helper's render-texture slots, taken on first use (the first two start their effect); null when
// none is free.
RenderTexSlot* EmSharedTexSlotA(EmSharedHelper* helper);
RenderTexSlot* EmSharedTexSlotB(EmSharedHelper* helper);
RenderTexSlot* EmSharedTexSlotC(EmSharedHelper* helper);

// The world's unit pool cleared (a soft reset).
void WorldUnitPoolClear();

// The room's support objects, resized to count units from the current memory area, and stepped.
void SupportPoolInit(uint32_t count);
void SupportPoolUpdate();
