// The room objects that effects create from their elements: effect debris (kind 4: a particle with a
// model, moving, spinning, scaling and fading, bouncing on the floor or the room and settling), a
// shattering model (kind 5: its parts fly apart from a growing sphere and bounce) and a rigid box
// (kind 9: a rigid body under gravity with contacts against the room, the other boxes and the player,
// water drag and damping). Each carries the three effect words (effect id, group, tag) by which the
// effect kills release it, and the fields the effect system's object spawner fills from the element.
//
// The factory builds them for their kinds (obj_factory.cpp) in the room-object pool.
#pragma once

#include <cstdint>

#include "prog/world/motion/motion_data.h"
#include "prog/object/pool/room_object.h"

// Object kinds of the effect objects.
enum : uint8_t { OBJ_KIND_EFFECT_DEBRIS = 4, OBJ_KIND_SHATTER = 5, OBJ_KIND_RIGID_BOX = 9 };
// Object flags the effect objects use.
enum : uint32_t {
  OBJ_FLAG_EFFECT_BOX = 0x10,
  OBJ_FLAG_SHATTER_READY = 0x1000,
  OBJ_FLAG_NO_VOLUME_FLAGS = 0x20000,
};

class ObjEffectBase : public RoomObject {
 public:
  // Whether a unit of the pool is one of the three kinds (and so an ObjEffectBase).
  static bool IsEffectKind(uint8_t kind);

  uint16_t effId = 0;
  uint8_t group = 0;
  const void* tag = nullptr;
  uint8_t greyTint[3] = {};
  uint8_t greyTintOn = 0;
  uint8_t renderLook[3] = {};  // the render-texture look's three drawing bytes
};

// Debris flags (the element's) the Move reads.
enum : uint32_t { OBJ_DEBRIS_FLOOR_BOUNCE = 0x1, OBJ_DEBRIS_ROOM_BOUNCE = 0x2, OBJ_DEBRIS_MOTION = 0x8 };
// Shatter element flags the Move reads.
enum : uint32_t {
  OBJ_SHATTER_FLOOR_BOUNCE = 0x1,
  OBJ_SHATTER_ROOM_BOUNCE = 0x2,
  OBJ_SHATTER_LAY_FLAT = 0x8,
  OBJ_SHATTER_ADDITIVE = 0x400000,  // the element forced the additive pass
};
// The draw-pass selector values the Moves set.
enum : uint8_t { OBJ_PASS_OPAQUE = 0, OBJ_PASS_ADDITIVE = 2, OBJ_PASS_TRANSLUCENT = 8 };

class ObjEffectDebris : public ObjEffectBase {
 public:
  void Move() override;

  Vec4 vel{};
  float drag = 0.0f;
  Vec4 accel{};
  Vec4 spin{};
  float width = 1.0f, height = 1.0f, scaleValue = 1.0f, scaleSpeed = 0.0f, scaleDamp = 0.0f;
  uint8_t baseColor[4] = {};
  float color[4] = {};
  float colorDecay[4] = {};
  uint16_t fadeIn = 0, fadeOutDelay = 0, moveDelay = 0, scaleDelay = 0, life = 0, age = 0;
  ModelObject* owner = nullptr;
  uint32_t ownerSerial = 0;
  FrameObject* frame = nullptr;
  uint8_t joint = 0;
  uint8_t detachAge = 0;
  uint8_t settled = 0;
  uint32_t debrisFlags = 0;  // the element's flags: 0x1 floor bounce, 0x2 collision bounce, 0x8 motion
  float floorOffset = 0.0f;
  float bounce[3] = {};  // horizontal bounce, vertical bounce and the third factor
  MotionData motionData{};
};

// A shatter's part: attached, flying or at rest. Its state, velocity, spin and world position are kept
// in the part's chain record (a shatter's model swings no chain): pin, velocity, target and position.
enum : uint8_t { OBJ_SHATTER_ATTACHED = 0, OBJ_SHATTER_FLYING = 1, OBJ_SHATTER_AT_REST = 2 };

class ObjShatter : public ObjEffectBase {
 public:
  void Move() override;

  Vec4 spin{};
  float widthFactor = 1.0f, heightFactor = 1.0f, scaleValue = 1.0f, scaleSpeed = 0.0f, scaleAccel = 0.0f;
  uint8_t baseColor[4] = {};
  float color[4] = {};
  float colorMul[4] = {};
  uint16_t fadeIn = 0, hold = 0, spare = 0, scaleStart = 0, life = 0, frameCounter = 0;
  uint32_t elementFlags = 0;
  Vec4 centreOffset{};
  uint8_t settings[4] = {};  // part speed, radius growth, speed spread, spin spread
  float gravity = 0.0f, damping = 1.0f;
  float floorOffset = 0.0f;
  float bounce[2] = {};  // horizontal, vertical
  uint32_t seed = 0;

 private:
  void Shatter(float radius, float baseSpeed, float speedSpread, float spinSpread);
  void MoveParts();
};

class ObjRigidBox : public ObjEffectBase {
 public:
  void Move() override;

  float mass = 0.0f;
  float inertia[3] = {};
  Vec4 prevCentre{};
  Vec4 centre{};
  Mtx44 orientation{};
  Vec4 linearVelocity{};
  Vec4 angularVelocity{};
  float size[3] = {};
  Vec4 force{};
  Vec4 torque{};
  Vec4 bodyAngularVelocity{};
  float drawScale[3] = {};

  // A contact: the box's point (a corner), the surface point it reached and the outward normal there.
  struct Contact {
    Vec4 point, hit, normal;
  };
  enum : uint32_t { CONTACTS_MAX = 5 };

 private:
  uint32_t FindContacts(Contact out[CONTACTS_MAX]) const;
  void Respond(const Contact& c);
  void ForceAt(const Vec4& force, const Vec4& point);
  void Integrate();
};

// Moves a shatter into a frame: position and rotation through the matrix, the centre offset as a
// direction.
void ObjShatterApplyFrame(ObjShatter* shatter, const Mtx44& matrix);
