// The thrown objects: what the player's throwing family makes when a throwable leaves his hand. One
// flight for the four kinds (gravity, spin, bounces off walls and floors, water and the surfaces that
// stop them); each kind has its own blast and its own end of fuse.
//   kind 26 ThrownGrenade19 (variant 0): bounces, explodes at its 45-frame fuse (an area shot of kind
//           19, 6000); sunk in water it waits for its fuse and still explodes;
//   kind 41 ThrownGrenade22 (variant 1) and 42 ThrownGrenade23 (variant 2): explode on a floor (41 a
//           noise alert, 42 an area shot of kind 23, 15000); fizzle in water or on a stopping surface;
//   kind 58 ThrownImpact25 (variants 3 to 5): hit characters in flight, break on a floor or a wall.
// Variants 1 to 5 have a 300-frame fuse that ends without a blast.
#pragma once

#include <cstdint>

#include "prog/object/pool/room_object.h"

struct HitSurfaceRow;

class ThrownObject : public RoomObject {
 public:
  ThrownObject();
  void Move() override;
  // A cut-scene lock releases every thrown object.
  void OnEventLock(int) override;
  virtual void Blast() = 0;
  virtual void FuseEnd() = 0;

  // The surface met last: its blast effect (bank 214 with number 1: none) and attribute word (bit 31
  // set when it came from a contact).
  int32_t blastBank = 0;
  uint8_t blastNumber = 0;
  uint32_t surfaceWord = 0;
  float spin[4] = {};
  Vec4 velocity{};
  float gravity = 20.0f;
  float contactRadius = 50.0f;
  int32_t fuse = 10;
  uint8_t spareByte3 = 3;
  uint8_t floorSounds = 0, wallSounds = 0;
  uint8_t classFlags = 0;  // THROWN_*
  Vec4 lastNormal{};       // of the last contact

 protected:
  bool UnderWater(float* height) const;
  // The stored blast effect, when it came from a contact and names one.
  bool StoredEffect(int* bank, int* number) const;
  // The blast's shared part: the noise and impact flags and the blast record the enemies read.
  void BlastMark();
  // The segment 1000 above to 3000 below meets a floor (normal y > 0.9, not flagged 0x40); its height.
  bool FloorUnder(float* height) const;
  void Release();

 private:
  void Flight();
  void Resting();
  void Bounce(const Vec4& normal);
  void WallProbe();
  void Stop(const HitSurfaceRow* row, bool water);
  void Splash(float strength);
};

// classFlags bits.
enum : uint8_t { THROWN_FLOOR_BLAST = 0x1, THROWN_STRUCK_WALL = 0x10, THROWN_STRUCK_UNIT = 0x20 };
enum : uint8_t { THROWN_ROUTINE_FLIGHT = 0, THROWN_ROUTINE_RESTING = 1 };
enum : int32_t { THROWN_NO_EFFECT_BANK = 214 };

class ThrownGrenade19 : public ThrownObject {
 public:
  void Blast() override;
  void FuseEnd() override;
};
class ThrownGrenade22 : public ThrownObject {
 public:
  ThrownGrenade22() { classFlags |= THROWN_FLOOR_BLAST; }
  void Blast() override;
  void FuseEnd() override;
};
class ThrownGrenade23 : public ThrownObject {
 public:
  ThrownGrenade23() { classFlags |= THROWN_FLOOR_BLAST; }
  void Blast() override;
  void FuseEnd() override;
};
class ThrownImpact25 : public ThrownObject {
 public:
  ThrownImpact25() { classFlags |= THROWN_FLOOR_BLAST; }
  void Blast() override;
  void FuseEnd() override {}
};

// The throw velocity of a throw strength for the current weapon number, in the player's frame before
// his world turn (the random side drift included).
Vec4 ThrownVelocityLocal(float strength);
// The model of a variant: mesh and texture slots of the player's package and the drawing model.
struct ThrownModel {
  uint16_t mesh, texture;
  const char* file;
};
ThrownModel ThrownModelOf(uint8_t variant);
// Launches a thrown object just made with the thrower's rotation and the throw pitch (the player's
// throw reaches it through PlWeaponPort).
void ThrownObjectLaunch(ModelObject* object, const Vec4* rotation, float pitch);
