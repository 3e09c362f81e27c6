// ObjDevice, room-object kind 19: a leaning climbable device with rungs, placed by the scenery
// placements (types 6 and 8) and room scripts. Through action prompts the player climbs it from the
// bottom, pushes it over from the top and raises it again where it lies; the partner climbs it after
// the player. Its top lies 533.3329 units up and 194.1173 units back per rung from its base (1000 lower
// for sub-kind 1), turned by its yaw.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"
#include "prog/world/motion/motion_data.h"

class EnemyBase;
struct PlacementData;

enum : uint8_t { OBJ_KIND_DEVICE = 19 };
enum : int { OBJ_DEVICE_MOTIONS = 20, OBJ_DEVICE_STEPS = 6 };

// The device's states.
enum : int32_t {
  DEVICE_STANDING = 0,
  DEVICE_LYING = 1,
  DEVICE_PUSHED = 2,
  DEVICE_FALLING = 3,
  DEVICE_ANIMATING = 4,
};
// Its routines (the sub-state byte under main routine 1).
enum : uint8_t {
  DEVICE_ROUTINE_STAND = 0,
  DEVICE_ROUTINE_MOVING = 1,  // pushed or falling
  DEVICE_ROUTINE_LIE = 2,
  DEVICE_ROUTINE_SET = 3,     // a set animation
};
// The control word.
enum : uint32_t {
  DEVICE_MOTIONS_GIVEN = 0x1,
  DEVICE_HIDDEN = 0x2,
  DEVICE_NO_PROMPT = 0x4,     // for this frame
  DEVICE_SAVED_HIDDEN = 0x8,  // the hidden state kept by ObjDeviceAllHidden
};
// The motion slots.
enum : int {
  DEVICE_PL_CLIMB_START = 0,
  DEVICE_PL_CLIMB_LOOP = 1,
  DEVICE_PL_CLIMB_END = 2,
  DEVICE_PL_CLIMB_END_SUB1 = 3,
  DEVICE_PL_RAISE = 4,
  DEVICE_PL_PUSH_SUB1 = 5,
  DEVICE_SET2 = 6,
  DEVICE_PUSH_SUB1 = 7,
  DEVICE_SET1 = 8,
  DEVICE_PL_PUSH = 9,
  DEVICE_PUSH_FALL = 10,
  DEVICE_KEYS_SET2 = 11,
  DEVICE_KEYS_PUSH_SUB1 = 12,
  DEVICE_KEYS_SET1 = 13,
  DEVICE_KEYS_PUSH = 14,
  DEVICE_KEYS_FALL = 15,
  DEVICE_PARTNER_CLIMB_START = 16,
  DEVICE_PARTNER_CLIMB_LOOP = 17,
  DEVICE_PARTNER_CLIMB_END = 18,
  DEVICE_PARTNER_CLIMB_END_SUB1 = 19,
};

inline constexpr float kDeviceRaised = -1.9179f;  // the movable part's x rotation while it stands
inline constexpr float kDeviceRungUp = 533.3329f;
inline constexpr float kDeviceRungBack = 194.1173f;
inline constexpr float kDeviceSubKind1Drop = 1000.0f;

// The twenty blocks of the motion table (data, length; null when missing) and the names a refused
// block is reported by (null: "device motion").
struct ObjDeviceBlocks {
  const uint8_t* data[OBJ_DEVICE_MOTIONS] = {};
  uint32_t length[OBJ_DEVICE_MOTIONS] = {};
  const char* const* names = nullptr;
};

class ObjDevice : public RoomObject {
 public:
  void Move() override;

  int32_t state = DEVICE_STANDING;
  int32_t steps = OBJ_DEVICE_STEPS;
  Vec4 home{};
  float homeYaw = 0.0f;
  int32_t promptDelay = 0;
  int32_t raiseDelay = 0;
  int32_t pushTimer = 0;
  HitBody* secondBody = nullptr;  // kept in step with the own body's unit-push flag
  int32_t camera = -1;            // -1: its own camera presets
  uint32_t control = 0;
  uint8_t record = 0;             // the placement's instance (its persistent word)
  UnitRef<EnemyBase> user;        // the enemy it is kept for
  uint8_t userFromTop = 0;
  // The motion table: the motions bound, the key tables bound, by slot.
  MotionData motions[OBJ_DEVICE_MOTIONS] = {};
  MotFrameTable keys[OBJ_DEVICE_MOTIONS] = {};

  // The motion of a slot, or null when it was not given.
  const MotionData* Motion(int slot) const;
  const MotFrameTable* Keys(int slot) const;
};

// The device of a placement or a room script; null (nothing made) when the placement's persistent
// word has bit 0 set, when the pool is full or the model data cannot be bound.
ObjDevice* ObjCreateDevice(const PlacementData& data, const Vec4* position, const Vec4* rotation, uint32_t record);
void ObjDeviceSetMotions(ObjDevice* device, const ObjDeviceBlocks& blocks);
void ObjDeviceSetSteps(ObjDevice* device, int steps, int subKind);
void ObjDeviceSetCamera(ObjDevice* device, int camera);
int ObjDeviceGetState(const ObjDevice* device);
int ObjDeviceGetSubKind(const ObjDevice* device);
int ObjDeviceGetSteps(const ObjDevice* device);
// Lying: the movable part flat, no unit pushing.
void ObjDeviceReset(ObjDevice* device);
void ObjDeviceStand(ObjDevice* device);
// Pushed over with the motion and key table of the slots; 17 frames later it falls.
void ObjDevicePush(ObjDevice* device, int motion, int keys);
// The fall motion from the start frame the movable part's x angle gives (ObjDeviceFallStartFrame).
void ObjDeviceFall(ObjDevice* device);
int ObjDeviceFallStartFrame(float angle);
// Set 1 (set == 1) or set 2.
void ObjDevicePlay(ObjDevice* device, int set);
void ObjDeviceHide(ObjDevice* device);
void ObjDeviceShow(ObjDevice* device);
void ObjDeviceSetDelay(ObjDevice* device);       // prompt delay 90
void ObjDeviceSetRaiseDelay(ObjDevice* device);  // raise delay 60
// For enemies: standing with no prompt delay and not hidden; lying with no raise delay; not hidden.
bool ObjDeviceCanBeClimbed(const ObjDevice* device);
bool ObjDeviceIsLyingFree(const ObjDevice* device);
bool ObjDeviceIsVisible(const ObjDevice* device);
// An enemy's use from below (0) or the top (1): climbable and kept for no other live enemy; kept for
// the user (the side it came from recorded); given back (the clinging enemy hit, or done).
bool ObjDeviceUsableByEnemy(const ObjDevice* device, int fromTop);
void ObjDeviceReserve(ObjDevice* device, int fromTop, EnemyBase* user);
void ObjDeviceRelease(ObjDevice* device);
// Every live device: flag 1 restores each hidden state from bit 0x8, any other value saves it there
// and hides them all.
void ObjDeviceAllHidden(int flag);
// False when a standing, visible device's top lies within 2000 units of the point, else true.
bool ObjDeviceNearTop(const Vec4* point);
// The device's top point in the world.
Vec4 ObjDeviceTop(const ObjDevice* device);
// Whether a device that is not standing lies within 1000 units of the unit (at most 40000 off in height).
bool ObjDeviceAnyLying(const ModelObject* unit);
// Whether a standing, visible device within 1000 units and 45 degrees of the unit's facing has its top at
// least 45 degrees above the unit.
bool ObjDeviceRaisedAhead(const ModelObject* unit);
// The partner's climb: hands her to a near standing device she faces (ObjDevicePartner); 1 when found.
int ObjDeviceFindForPartner(ModelObject* partner);
