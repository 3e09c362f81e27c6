// EnemyBase: the base class of every character in the character pool (the player, the partner, the
// enemies and the object enemies). It adds to the world core's ModelObject (which carries the first
// damage shape) what all characters share: the hit record through which damage arrives, the aim point,
// the module data block, the link to another unit, the distance to the player, state bits, hit points,
// the drop item and the placement data. EmUpdate is the per-unit driver of the pool's per-frame pass.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/scenario/route/route.h"
#include "prog/world/objects/model_object.h"

// Flag bits of a character's flags word beyond the world core's.
enum : uint32_t {
  EM_FLAG_TINTED = 0x8,              // the tint bytes colour the unit (the room tints of the placements)
  EM_FLAG_BUILT = 0x40,              // set on every unit the factory builds
  EM_FLAG_BUILT_2 = 0x2000000,       // likewise; the kill record clears it
  EM_FLAG_ON_PLATFORM = 0x20000000,  // carried by a moving platform this frame
  EM_FLAGS_NEW = UNIT_LIVE | UNIT_ACTIVE,  // 0x21, what the constructor sets
};

// Main routine values shared by the character classes.
enum : uint8_t {
  EM_ROUTINE_INIT = 0,
  EM_ROUTINE_NORMAL = 1,
  EM_ROUTINE_DAMAGE = 2,
  EM_ROUTINE_DYING = 3,
  EM_ROUTINE_SHARED = 4,
  EM_ROUTINE_REMOVE = 255,
};

enum : uint8_t { EM_SET_NONE = 255 };
constexpr float EM_FAR_DISTANCE2 = 1.0e16f;

enum : uint8_t { EM_CHAIN_OVERRIDE = 0x1 };

class EnemyBase;
using EmRoutine = void (*)(EnemyBase* unit);

class EnemyBase : public ModelObject {
 public:
  EnemyBase();
  ~EnemyBase() override = default;

  // A cut-scene takes the character (mode 0, or 1 for an event that keeps it standing), and gives it
  // back.
  virtual void EventBegin(uintptr_t) {}
  virtual void EventEnd(uintptr_t) {}
  virtual void SetDropItem(int16_t item, int16_t count, int16_t flagA, int16_t flagB, uint8_t extra);
  virtual void ClearDropItem();
  // Whether the common family's throw window is open; 0 here.
  virtual int IsThrowWindow() { return 0; }

  // The script operations room scripts reach through actor handles (prog/enemy/actor). The character
  // classes that answer them override these; the base answers 0 and does nothing.
  virtual int ScriptQueryDone() { return 0; }
  virtual int ScriptQueryState() { return 0; }
  // Two records a script passes (a place and a rotation, either may be null).
  virtual int ScriptHoldTest(const Vec4*, const Vec4*) { return 0; }
  virtual void ScriptHoldSet() {}
  virtual void ScriptHoldClear() {}
  virtual int ScriptBusyTest() { return 0; }
  virtual uint32_t ScriptCommandGet() { return 0; }
  // Stores the command and its target point (moved onto the floor below it).
  virtual void ScriptCommandTo(const Vec4*, uint32_t) {}
  // Command 4 (flag 0) or 3 toward the point, or the unit's position when the point is null.
  virtual void ScriptCommandToUnit(ModelObject*, int, const Vec4*) {}
  virtual int ScriptBusyTest2() { return 0; }
  virtual void ScriptReset() {}
  virtual int ScriptWaitTest() { return 0; }

  uint32_t serial = 0;
  EmHitRecord hitRecord{};
  Vec4 homePosition{0.0f, 0.0f, 0.0f, 1.0f};  // where the placement put it
  float aimOffset[3] = {};
  Vec4 linkSlide{};
  Vec4 linkPos{};
  // Bit 0 (EM_CHAIN_OVERRIDE): the swinging chains follow chainMovement instead of the model's own
  // movement (EmChainMovement).
  uint8_t chainOverride = 0;
  Vec4 chainMovement{};
  uint8_t* dataBlock = nullptr;     // the module data block in use
  uint8_t* ownDataBlock = nullptr;  // the unit's own block, restores dataBlock after a lent motion
  uint32_t dataSize = 0;            // the bytes of the own block (0: not known, nothing is read)
  EmRoutine ownRoutine = nullptr;   // run by the shared main routine 4
  UnitRef<EnemyBase> linkedUnit;    // the other unit of a grab
  float playerDist2 = EM_FAR_DISTANCE2;
  float partnerDist2 = EM_FAR_DISTANCE2;
  float linkYaw = 0.0f;
  float territoryRadius = 0.0f;
  uint32_t stateBits = 0;  // bit n is 1 << n
  uint32_t placeFlags = 0;  // the placement's flags (set and tested by room scripts too)
  float scriptParam = 0.0f;  // set and read by room scripts
  int16_t hp = 0;
  int16_t hpMax = 0;
  int16_t dropItem[4] = {-1, 0, 0, 0};  // item (-1 none, 0 a random drop), count, two flag numbers
  uint8_t aimPart = 0;
  uint8_t unitClass = 0;      // 2 for the common family
  uint8_t startKind = 0;      // how the placement waits (the common family's move start reads it)
  uint8_t setNumber = EM_SET_NONE;
  uint8_t behaviourKind = 0;  // the placement's behaviour byte
  uint8_t dropExtra = 0;
  uint8_t tint[3] = {};  // read while EM_FLAG_TINTED is set
  RouteUnitState route{};
};

// The data block (and its size) the next EnemyBase constructor takes (the factory sets it around a
// module creator).
void EnemyBasePendingData(uint8_t* block, uint32_t size);

// Bit n (modulo 32) of a unit's state bits.
void EmFlagSet(EnemyBase* unit, uint32_t n);
void EmFlagClear(EnemyBase* unit, uint32_t n);
int EmFlagTest(const EnemyBase* unit, uint32_t n);
// The ids the common family's class serves: 0x10 to 0x20 and 0x40 to 0x4F but 0x4B and 0x4E.
bool EmIsCommonFamily(uint32_t id);
// Whether the trigger areas may count the unit: live, drawn and active, with hit points, not the
// player.
bool EvtUnitEligible(const EnemyBase* unit);
// The per-frame driver of one unit (the pause and player rules, the player distance, the hit timer,
// the unit's Move, and what follows a Move that left the unit live).
void EmUpdate(EnemyBase* unit);

struct Vec4;
class ModelObject;
// True with the character's explicit chain-movement vector while bit 0 of its chain-override byte is
// set (its swinging chains follow that vector, not the model's movement); false for a unit that is no
// character.
bool EmChainMovement(const ModelObject* unit, Vec4* movement);
