// The frame the enemy-type modules build on: one class a type on EnemyBase (EmType with
// what every type keeps), the module's entries and its registration, the creation flags, the motions
// of the type's data package played through the one checked accessor, the routine and sub-state
// dispatchers, the frame timers, the init steps, the damage check's pieces, the body lean and the stuck
// test.
//
// A type's module registers its prolog under its file name ("rel\em22.rel") when the pool sets up its
// modules (EmTypeModuleAdd, prog/enemy/variants/em_variants.h); the prolog leaves the type's creator in
// EnemyCreateHook, which builds the class in the slot and applies the creation flags. The first Move
// runs the init routine.
//
// Package slots are read only through the checked accessor: a missing or refused model or texture
// slot fails the init (main routine 255, released in that Move) with one line naming the data file and
// the slot; a missing motion or key table is one line (once a unit and slot) and the motion counts as
// ended at once, so that no state waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion_data.h"

struct CamBlock;
class HitSystem;
class ModelData;
struct ModuleRecord;

enum : uint8_t { EM_TYPE_FIRST = 0x21, EM_TYPE_LAST = 0x2C };
// Sound category of the enemies; the common hit sound.
enum : int { EM_TYPE_SOUND_CATEGORY = 8, EM_TYPE_HIT_SOUND = 15 };
// No key table for a motion.
enum : uint32_t { EM_NO_KEYS = 0xFFFFFFFFu };
// The alert kinds that kill or alarm a type at once (explosions and blasts).
enum : uint32_t { EM_TYPE_NEAR_SHOT2 = 36000000u };  // a shot from within 6000 counts as near

// The status flags the types read and raise.
enum : uint32_t {
  EM_STAT_NOTICE_FAR = 8,      // enemies notice the player from farther away
  EM_STAT_PLAYER_AIMING = 32,  // the player aims
  EM_STAT_PLAYER_LOUD = 33,    // the player runs or shoots
  EM_STAT_ENEMY_ALERT = 34,    // the room's enemy alert (with its alert point)
  EM_STAT_DRAW_ALT = 37,       // the models' other draw kind
  EM_STAT_GRAB = 48,           // a grabbed-player routine runs this frame
};

// The creation flags a type's creator applies to its unit.
enum : uint8_t {
  EM_CREATE_CULL = 0x1,     // motion-state flags 0x2200000: view culling and the far test
  EM_CREATE_UNIFORM = 0x2,  // joints linked without parent-scale compensation
  EM_CREATE_RELINK = 0x4,   // motion-state flag 0x800000
};
// The flags of a type in a room (type 0x21 takes none in room 0x119); 0 outside the range.
uint8_t EmTypeCreationFlags(uint8_t type, uint16_t room);
// The module number of a type's module file (10526 + 4 x (type - 0x21)); 0 outside the range.
uint16_t EmTypeModuleNumber(uint8_t type);
// The effect bank a type registers its effect data under (type - 8).
int EmTypeBank(uint8_t type);

// ---- The class ---------------------------------------------------------------------------------------

enum : uint32_t { EM_TYPE_RING = 2, EM_TYPE_REPORT_WORDS = 10 };

class EmType : public EnemyBase {
 public:
  EmType() = default;

  uint32_t typeFlags = 0;
  // The motions playing: bound into a ring (the one playing stays bound while the next is started),
  // one ring for the unit's own model and one for a model it drives (the grabbed player).
  MotionData ownMotions[EM_TYPE_RING] = {};
  MotFrameTable ownKeys[EM_TYPE_RING] = {};
  MotionData otherMotions[EM_TYPE_RING] = {};
  MotFrameTable otherKeys[EM_TYPE_RING] = {};
  uint8_t ownNext = 0, otherNext = 0;
  uint8_t ownMissing = 0;    // the unit's own motion was missing: it counts as ended
  uint32_t ownSlot = 0;      // the slot of the unit's own motion
  uint8_t otherMissing = 0;  // the driven model's likewise
  uint32_t reported[EM_TYPE_REPORT_WORDS] = {};  // slots whose absence was reported (slots 0 to 319)
  uint8_t stateReported = 0;  // a sub-state past its table was reported
  uint64_t playerSlotsReported = 0;  // the player's package slots whose absence was reported (by number mod 64)
};

// Builds the type's class in the slot and applies its creation flags; 0 for a null slot.
void EmTypeApplyCreationFlags(EmType* unit, uint8_t type);
template <class T>
T* EmTypeConstruct(void* slot) {
  static_assert(sizeof(T) <= ENEMY_UNIT_SIZE, "every class fits the pool's slot");
  if (!slot) return nullptr;
  T* unit = new (slot) T();
  EmTypeApplyCreationFlags(unit, T::kType);
  return unit;
}
template <class T>
int EmTypeCreate(void* slot) {
  return EmTypeConstruct<T>(slot) ? 1 : 0;
}

// The epilog and unresolved entries of every type's module: empty.
int EmTypeEmptyEntry(int argument, ModuleRecord* record);
// Registers a module's prolog under its file name with the module registry.
void EmTypeModuleRegister(const char* file, int (*prolog)(int, ModuleRecord*));
// A type's module functions (in the type's source file): T##Construct (the class in a slot with its
// creation flags), T##Create (the creator), T##Prolog (leaves T##Create in EnemyCreateHook),
// T##Register (the prolog under the module's file name), and the registration added to the enemy
// code's list at start-up.
#define EM_TYPE_MODULE(T, file)                                                \
  T* T##Construct(void* slot) { return EmTypeConstruct<T>(slot); }            \
  int T##Create(void* slot) { return T##Construct(slot) ? 1 : 0; }            \
  int T##Prolog(int, ModuleRecord*) {                                          \
    EnemyCreateHook = T##Create;                                               \
    return 1;                                                                  \
  }                                                                            \
  void T##Register() { EmTypeModuleRegister(file, T##Prolog); }               \
  [[maybe_unused]] static const bool g_##T##Added = EmTypeModuleAdd(T##Register)

// A mirror table (entry n: the joint that takes joint n's place in a mirrored motion) as the motion
// reads it, 16-bit little-endian: the given head, then every further joint its own.
template <size_t N>
struct EmMirrorTable {
  uint8_t bytes[2 * N] = {};
  constexpr EmMirrorTable(std::initializer_list<int> head) {
    size_t n = 0;
    for (int j : head) bytes[2 * n] = static_cast<uint8_t>(j), bytes[2 * n + 1] = 0, ++n;
    for (; n < N; ++n) bytes[2 * n] = static_cast<uint8_t>(n), bytes[2 * n + 1] = 0;
  }
  static constexpr size_t kJoints = N;
};
// Installs the table on the model (a unit's or a prop's) when it covers every joint (else none:
// mirrored motions play unmirrored).
template <size_t N>
void EmTypeSetMirror(ModelObject* unit, const EmMirrorTable<N>& table) {
  unit->mirrorTable = unit->partCount <= N ? table.bytes : nullptr;
}

// ---- The package --------------------------------------------------------------------------------------

// The data file the unit's package came from ("em/em22.das").
const char* EmTypeFileName(const EmType* unit);
// One line naming the data file, the slot and what is wrong, once a unit and slot.
void EmTypeReport(EmType* unit, uint32_t slot, const char* what);
// Binds the model data and textures of two slots and hangs the drawing model (null: none) on the
// first model-data node; false when a slot is missing or the model is refused: one line, and main
// routine 255 (the unit is released at the end of the same Move).
bool EmTypeSetBody(EmType* unit, uint32_t modelSlot, uint32_t textureSlot, const char* drawModel);
// A further model-data node from two slots appended to the unit's model with its drawing model linked to
// the main one; a missing slot is one line and the body goes without it.
ModelData* EmTypeAddModel(EmType* unit, uint32_t modelSlot, uint32_t textureSlot, const char* drawModel);
// A static room model of two slots at the origin that follows the unit's joint: its scale on every axis,
// its volume flags 0x80, its collision off. Null when a slot is missing (one line naming `what`) or the
// room's objects are full.
ModelObject* EmTypeJointModel(EmType* unit, uint32_t modelSlot, uint32_t textureSlot, int joint, float scale,
                              const char* what);
// A room model shown (drawn, lit as a model) or hidden (undrawn, its drawing option 1); nothing for null.
void EmTypeShowModel(ModelObject* object, bool shown);
// The world place of a joint (the unit's position without it), and a point in the joint's frame (in
// the unit's own frame without it).
Vec4 EmTypeJoint(ModelObject* unit, int joint);
Vec4 EmTypeJointPoint(ModelObject* unit, int joint, float x, float y, float z);
// A placement kind past the type's starts (above `last`): one line naming the data file, the kind and the
// placement's set number; the caller takes its default start.
void EmTypeReportKind(EmType* unit, uint8_t last);
// Registers the effect data of the slot under the type's bank (or the given one; a missing slot: one
// line, no effects).
void EmTypeRegisterEffects(EmType* unit, uint32_t slot, int bank = -1);

// Motion `motion` of the package (key table `keys`, or EM_NO_KEYS) started on the unit's main motion
// with the blend frames, play flags and start frame. A missing or refused motion: one line, and the
// next EmTypeStep reports the end.
void EmTypePlay(EmType* unit, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
// A motion the caller has bound (a room block's), started the same way; the caller keeps it while it plays.
void EmTypePlayData(EmType* unit, const MotionData* motion, uint32_t blend, uint32_t flags, int start = 0);
// The same on the main motion of a model the unit drives (a grabbed player), from the unit's package.
void EmTypePlayOn(EmType* unit, ModelObject* model, uint32_t motion, uint32_t keys, uint32_t blend,
                  uint32_t flags, int start = 0);
// One step of the unit's motion (MotUpdate); a missing motion: the end at once.
uint16_t EmTypeStep(EmType* unit);
// After the unit's Move: a place or yaw the package's motions made non-finite is put back to the last
// frame's (one line naming the motion's slot), so that no unit is left nowhere.
void EmTypeKeepFinite(EmType* unit);
// One step of the driven model's motion.
uint16_t EmTypeStepOn(EmType* unit, ModelObject* model);
// Slot `slot` of the player's data package (the items and remains the type makes of his models and
// textures), through the checked accessor; an absent one is one line naming the unit's file, the slot and
// what goes without it.
EmBlock EmTypePlayerSlot(EmType* unit, uint32_t slot, const char* without);
// Slot `slot`'s motion (or key table) bound into a record the caller keeps while it is used; null, with
// one line, when the slot is absent or refused.
const MotionData* EmTypeBindMotion(EmType* unit, uint32_t slot, MotionData* into);
const MotFrameTable* EmTypeBindKeys(EmType* unit, uint32_t slot, MotFrameTable* into);
// A layer of its own over the unit's pose: slot `slot` bound into `data` and started on `layer` with no
// blend (a missing motion: one line, and the layer rests without one). One frame of the layer at full
// weight over the parts its motion moves, the others keeping their pose; its status, the end at once
// without a motion.
void EmTypeLayerStart(EmType* unit, MotWork* layer, MotionData* data, uint32_t slot, uint32_t flags, int start = 0);
uint16_t EmTypeLayerRun(EmType* unit, MotWork* layer);
inline bool EmEnded(uint16_t status) { return (status & MOT_STATUS_AT_END) != 0; }
// The end of a one-shot motion or of a cycle of a looping one.
inline bool EmCycled(uint16_t status) { return (status & (MOT_STATUS_AT_END | MOT_STATUS_WRAPPED)) != 0; }
// The event bits of the motion's current key (0 without a motion).
uint8_t EmTypeEvents(const EmType* unit);
// The current play frame of the unit's motion (float), -1 without one.
float EmTypeFrame(const EmType* unit);
// Whether the play frame lies strictly between a and b.
bool EmTypeFrameWithin(const EmType* unit, float a, float b);

// ---- Routines, dispatchers and timers --------------------------------------------------------------

// The four routine bytes: main routine, sub-state, step and sub-step.
void EmSetRoutine(EnemyBase* unit, uint8_t main, uint8_t sub, uint8_t step = 0, uint8_t subStep = 0);
// Move sub-state `sub` (main routine 1) with step and sub-step 0.
void EmSetMoveState(EnemyBase* unit, uint8_t sub, uint8_t subStep = 0);
// The first frame of a sub-state (its step 0): the step becomes 1; true once.
bool EmEnterStep(EnemyBase* unit);

// The entry of the unit's main routine in the type's routine table (an entry past the table, or null,
// does nothing); false when the main routine is then 255: the unit is released at once and nothing of it
// may be touched after.
template <class T, size_t N>
bool EmRunRoutine(T* unit, void (*const (&table)[N])(T*)) {
  const uint8_t main = unit->routine[0];
  if (main < N && table[main]) table[main](unit);
  if (unit->routine[0] != EM_ROUTINE_REMOVE) return true;
  g_EnemyPool.ReleaseNow(unit);
  return false;
}
// Main routine 4 of the tables that have it: the motion only.
template <class T>
void EmTypeMotionOnly(T* unit) {
  EmRoutineMotionOnly(unit);
}

// A sub-state's pair: a pre function (null: none) and the main one.
template <class T>
struct EmStatePair {
  void (*pre)(T*);
  void (*main)(T*);
};
// A sub-state past its table: one line (once a unit) naming the type, the set and the routine bytes;
// nothing runs.
void EmTypeReportState(EmType* unit, size_t entries);
// Entry `sub-state` of a single table; a sub-state past the table runs nothing (one line).
template <class T, size_t N>
void EmDispatch(T* unit, void (*const (&table)[N])(T*)) {
  const uint8_t sub = unit->routine[1];
  if (sub >= N) return EmTypeReportState(unit, N);
  if (table[sub]) table[sub](unit);
}
// The status word's bit that the damage and die dispatchers set (typeFlags bit 3).
enum : uint32_t { EM_TYPE_STATUS_DAMAGED = 0x8 };
// The damage or die routine's dispatcher: status bit 3, then the single table's entry.
template <class T, size_t N>
void EmDispatchDamage(T* unit, void (*const (&table)[N])(T*)) {
  unit->typeFlags |= EM_TYPE_STATUS_DAMAGED;
  EmDispatch(unit, table);
}
// The pre function of the sub-state, then the main function of the sub-state it left (a pre that
// switches the sub-state has the new state's main run in the same frame); a sub-state past the table
// runs nothing (one line).
template <class T, size_t N>
void EmDispatchPairs(T* unit, const EmStatePair<T> (&table)[N]) {
  if (unit->routine[1] >= N) return EmTypeReportState(unit, N);
  if (table[unit->routine[1]].pre) table[unit->routine[1]].pre(unit);
  const uint8_t sub = unit->routine[1];
  if (sub >= N) return EmTypeReportState(unit, N);
  if (table[sub].main) table[sub].main(unit);
}

// A frame timer counted down by one in each frame that finds it above 0 (it stops at 0).
template <class V>
void EmTimerDown(V& timer) {
  if (timer > 0) --timer;
}
// A state timer: counted down, true in the frame it reaches (or is found at) 0; a timer set to n in
// a state's first frame answers true in the state's n-th frame.
template <class V>
bool EmTimerRun(V& timer) {
  if (timer > 0) --timer;
  return timer == 0;
}
// A repeating timer: found at 0 it restarts at `restart` and answers true (every (restart + 1)th
// frame), else it counts down.
template <class V>
bool EmTimerRepeat(V& timer, V restart) {
  if (timer == 0) {
    timer = restart;
    return true;
  }
  --timer;
  return false;
}

// ---- Damage and death ----------------------------------------------------------------------------

// An alert event of kind 1, 4, 5 or 7 at the unit's position (an explosion or a blast).
bool EmTypeAlertKills(const EnemyBase* unit);
// Whether an alert event of those kinds holds the point.
bool EmTypeAlertAt(const Vec4& point);
// Takes the pending hit: false without one; else the pending bit is cleared.
bool EmTypeTakeHit(EnemyBase* unit);
// EmTypeTakeHit for the types that kinds 25, 31 and 32 leave untouched: false for those too (their
// poster's hit time cleared); a taken hit keeps the no-hit time 1 (17 for kind 16).
bool EmTypeTakeHarmfulHit(EnemyBase* unit);
// Whether the hit's source is one of the unit's shapes met by a shot from within 6000.
bool EmTypeHitNear(const EnemyBase* unit);
// The hit's source when it is one of the unit's own shapes; null for none or a foreign one.
const HitShape* EmTypeHitShape(const EnemyBase* unit);
// The kill's bookkeeping of the damage path: the kill recorded for the placement and the drop item
// registered again.
void EmTypeRecordKill(EnemyBase* unit);
// Body collision (background and pushing) on or off.
void EmTypeCollision(EnemyBase* unit, bool on);
// The object flags the death leaves: undrawn (0x2 cleared) and inert (0x4000).
enum : uint32_t { EM_OBJ_DRAWN = 0x2, EM_OBJ_NO_DROP = 0x10000, EM_OBJ_INERT = 0x4000, EM_OBJ_ROOM_LIT = 0x10 };
void EmTypeLeaveInert(EnemyBase* unit);
// A death's fade, one frame: the counter's frames wait, then the opacity (the model's second factor)
// falls by 0.02 a frame; below 0 it is 0 and the body is undrawn. Nothing releases it.
void EmTypeFade(EnemyBase* unit, int32_t* counter);
// Every model-data node's colour bytes: the first drops by 32 while above 32 and the others take it
// (a burnt look); and all three set.
void EmTypeDarken(EnemyBase* unit);
void EmTypeSetColours(EnemyBase* unit, uint8_t value);
// Every joint matrix scaled by (1, squash, 1).
void EmTypeSquashJoints(EnemyBase* unit, float squash);

// The room's enemy alert: status flag 34 with the alert point (the point is the types' own record, read
// only while the flag is set; the flag is cleared at every room load).
void EmTypeAlertRaise(const Vec4& point);
bool EmTypeAlertRaised();
const Vec4& EmTypeAlertPoint();

// ---- Small shared helpers ------------------------------------------------------------------------

// A byte of the shared game random generator.
uint32_t EmTypeRand();
// A squared distance below d squared.
inline bool EmWithin(float dist2, float d) { return dist2 < d * d; }
// The player's unit (null when there is none).
EnemyBase* EmTypePlayer();

// ---- Presentation -------------------------------------------------------------------------------------

// Sound (8, index) of the type at the unit (or at a point), tracked by the unit; the handle.
uint32_t EmTypeSound(EnemyBase* unit, int index, const Vec4* at = nullptr);
// A sound of another category at a point (the player's sounds: category 1).
uint32_t EmTypeSoundOf(EnemyBase* unit, int category, int index, const Vec4* at);
void EmTypeSoundStop(uint32_t* handle);
// Effect n of a bank on the unit (joint -1: its own frame), or in the world at a point with a rotation.
void EmTypeEffect(EnemyBase* unit, int bank, int number, uint32_t effectId = 0, uint32_t group = 0);
void EmTypeEffectAt(EnemyBase* unit, int bank, int number, const Vec4& at, const Vec4* rotation = nullptr);
// Vibration pattern n of the core data's pattern table on port 1.
void EmTypeVibrate(int pattern);
// The event cameras of the grabs and dodges: the type's own record filled from the game's camera and made
// the current camera (nothing without a player). The dodge's looks from (-376, 575, -1831) at (-244, 809,
// 52.6), both in the player's frame, its eye pulled 250 short of a hit of the system's background on the
// line from the look-at point (at most onto that point). The follow camera's eye is (0, 3000, -3000) in
// the player's frame eased in from the game camera's eye by 0.1, its look-at point his joint 0 eased in by
// 0.3.
void EmTypeCameraDodge(CamBlock* record, HitSystem* system);
void EmTypeCameraFollow(CamBlock* record);
// The player's head thrown off as a body part: his package's slot 11 and his part model (slot 12 for
// player kind 2, 136 for kind 0 in costume 2, else 6), from the point (0, 68, 28) of his joint 3 with his
// rotation and the toss turned by his matrix, with the four parameters; its volume flags 1 and ending
// mode 4. The part, or null (no player, a slot absent from his package, no part made). A type may
// give its own point of joint 3.
ModelObject* EmTypeThrowHead(const Vec4& toss, const float parameters[4], const Vec4* offset = nullptr);
// The slot of the player's head part model in his package: 12 for player kind 2, 136 for kind 0 in the
// costume setting 2, else 6.
uint32_t EmTypeHeadPartSlot();

// ---- The routines a type runs on the player ----------------------------------------------------------

// The routine's frame on the holder's package: the holder (the unit that handed him the routine) lends
// him its package; without one his control is given back (a no-hit time of 30, his own package) and the
// answer is null.
EnemyBase* EmTypeLendPackage(EnemyBase* player, EnemyBase* holder);
template <class T>
T* EmTypeRoutineHolder(EnemyBase* player) {
  return static_cast<T*>(EmTypeLendPackage(player, dynamic_cast<T*>(player->linkedUnit.Get())));
}
// The player's own package back at the end of the routine's frame.
void EmTypeRoutineEnd(EnemyBase* player);
// The routine ended: his control back with a no-hit time of 30 and his own package.
void EmTypeRoutineRelease(EnemyBase* player);
// Whether a model's motion stands strictly within 0.3 of frame f (false without a motion).
bool EmTypeModelAt(const ModelObject* model, float f);

// ---- Movement --------------------------------------------------------------------------------------------

// The lean toward a turn: the target is -maxLean for a positive turn, +maxLean for a negative one, 0
// below the threshold; lean = 0.8 lean + 0.2 target; above 0.001 the world matrix is rebuilt from the
// position and rotation and rolled by the lean about the unit's forward axis (and kept by the motion).
void EmTypeLean(EnemyBase* unit, float* lean, float turn, float maxLean, float threshold);
// The planar distance between two points.
float EmPlanarDistance(const Vec4& a, const Vec4& b);
// The stuck test: the planar move after the collision response below half the move before it.
bool EmTypeBlocked(const EnemyBase* unit, const Vec4& beforeCollision);
// The floor under a point on the main collision system (from 600 above to 100,000 below), -100,000
// when none.
float EmTypeFloorAt(const Vec4& point);
enum : int { EM_TYPE_NO_FLOOR = -100000 };
// The unit's yaw turned toward a point by at most `max`; the turn made.
float EmTypeTurnTo(EnemyBase* unit, const Vec4& point, float max);
// On frames where the stuck count is 5 modulo 10 (EmTypeBashDoors): every live door (id 0x51, hit points left) within 2500
// that the unit meets face on (turned within pi/4 of it or beyond 3pi/4), on its near side within 800,
// within its half width and 500 in height, and free to open, is opened away from the unit.
void EmTypeBashDoors(EnemyBase* unit, int32_t stuckCount);
// The same on every frame.
void EmTypeBurstDoors(EnemyBase* unit);
// Whether the unit meets a live door face on as the bash does: within 2500, turned within pi/4 of it or
// beyond 3pi/4, on its near side within 800, within its half width and 500 in height.
bool EmTypeMeetsDoor(const EnemyBase* unit, EnemyBase* door);
