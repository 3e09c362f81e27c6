// Enemy type 0x2A, module "rel\em2a.rel": a trap placed in a room, in two forms by its variant.
// - Variant 0, the spring trap: it lies open on the ground and snaps shut on the player (tested first) or
//   the partner who steps into it, hurts them and holds them; the partner stays caught until the player
//   frees her through an action prompt. Placed holding an animal (kind 1, a type 0x21) it closes fully
//   once the animal is freed (placement flag bit 0). A shot snaps an open trap shut and springs a
//   holding one open (then it has 1 hit point and catches like an open one). It writes its state into
//   byte 3 of its own placement entry (2 closed, 0 open), so that it is made again as it was left.
// - Variants 1 and 2, the trip wire between two posts: the player or a common enemy walking into it, or
//   a shot, sets off two blasts three frames later, 2000 from its ends toward its middle, and it
//   vanishes. The hit points of the placement set its length (2000 keeps the model's).
// It never moves by itself, has no collision and no damage or die routine.
//
// Its package: 3 and 4 the model data and textures of variant 0, 5 and 6 of variant 1, 7 and 8 of
// variant 2; motions 9 to 11, 15, 18, 20 to 23 and 25 to 29 (15 or 29 and 25 to 28 played by the player
// and the partner); key tables 12, 13, 14, 16, 19, 24; 17 the effect data (bank 34).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/runtime/memory/work.h"

struct ModuleRecord;

enum : uint8_t {
  EM2A_OPEN = 0, EM2A_CATCH_PLAYER = 1, EM2A_CATCH_PARTNER = 2, EM2A_SNAP = 3, EM2A_SPRING_OPEN = 4,
  EM2A_HOLD = 5, EM2A_WIRE_ARMED = 6, EM2A_FUSE = 7, EM2A_STATES = 8,
};
enum : uint8_t { EM2A_SPRING_TRAP = 0, EM2A_WIRE = 1, EM2A_WIRE_2 = 2, EM2A_VARIANTS = 3 };
// The placement kind byte it reads and writes back: open, holding an animal, closed.
enum : uint8_t { EM2A_KIND_OPEN = 0, EM2A_KIND_HOLDING = 1, EM2A_KIND_CLOSED = 2 };
// Placement flag bit 0: the held animal was freed.
enum : uint32_t { EM2A_PLACE_FREED = 0x1 };
// The effect group of the type's effects; status flag 66, which the caught partner sets every frame.
enum : uint32_t { EM2A_EFFECT_GROUP = 74, EM2A_STAT_PARTNER_CAUGHT = 66 };
enum : int { EM2A_MESSAGE_FREE_HER = 172, EM2A_PROMPT_FREE = 21, EM2A_PROMPT_KIND = 5 };
constexpr float EM2A_BLAST_OFFSET = 2000.0f, EM2A_BLAST_REACH = 3000.0f;
extern const char EM2A_MODULE_FILE[];

class Em2a : public EmType {
 public:
  static constexpr uint8_t kType = 0x2A;
  void Move() override;

  int16_t stateTimer = 0;   // the catch camera's frames (1); the fuse (7)
  int16_t stateTimer2 = 0;  // the slide of a catch (1 and 2)
  int16_t voiceTimer = 0, messageTimer = 0;  // of the caught partner
  uint8_t freeFrames = 0;   // the frames the player has been freeing her
  CamBlock catchCamera{};
  HitShape shapes[6];
};

// The wire's length from the placement's hit points (variant 2 at least 1, variant 1 at least 0): the
// factor on the local z of joints 1 and 2.
float Em2aWireScale(uint8_t variant, int16_t hp);
// Whether a point lies in the wire's box: in the trap's frame 0 <= z <= |joint 0 - joint 2| + 100,
// |x| <= 400, -2000 <= y <= 250.
bool Em2aInWire(const Em2a* unit, const Vec4& point);
// The player in the wire (the trap's hit points then 0); a live common enemy with hit points in it.
bool Em2aPlayerInWire(Em2a* unit);
bool Em2aEnemyInWire(const Em2a* unit);
// The two blast points: 2000 from joints 0 and 2 toward joint 1 (at the joint when they coincide).
void Em2aBlastPoints(const Em2a* unit, Vec4* first, Vec4* second);
// The placement kind byte: the unit's and byte 3 of its own placement entry.
void Em2aWriteKind(Em2a* unit, uint8_t kind);
// The end of the catch motion: motion 10 at its last frame, stepped.
void Em2aCatchMotionEnd(Em2a* unit);

Em2a* Em2aConstruct(void* slot);
int Em2aCreate(void* slot);
int Em2aProlog(int argument, ModuleRecord* record);
void Em2aRegister();
