// Kind 22, ObjEnemyProp: a model an enemy carries on one of its body parts (a motorised tool, a swung
// weapon, a carried thing; the variant 1 to 17). It plays its own motions in step with its carrier's
// actions, keeps its effects and sounds going, tests attack records against the player and the
// partner while it swings, and shrinks and fades once its carrier is gone or lets it go. The carrier
// drives it through the state calls below and polls its two flags every frame.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/pool/room_object.h"

struct MotionData;

// Control bits.
enum : uint32_t {
  OBJ_PROP_DETACHED = 0x1,  // the fade delay runs
  OBJ_PROP_DROPPED = 0x2,
  OBJ_PROP_QUIET = 0x4,     // no periodic effects
};
// Sub-states of main routine 1.
enum : uint8_t {
  OBJ_PROP_REST = 0,
  OBJ_PROP_ACTIVE = 1,
  OBJ_PROP_STRIKE = 2,
  OBJ_PROP_SWING = 3,
  OBJ_PROP_RESET = 4,
  OBJ_PROP_DROP = 5,
};
// The eleven motions.
enum : uint32_t {
  OBJ_PROP_IDLE_A, OBJ_PROP_IDLE_B, OBJ_PROP_READY_IDLE, OBJ_PROP_SWING_A, OBJ_PROP_SWING_B, OBJ_PROP_FAR_SWING,
  OBJ_PROP_HIGH_SWING, OBJ_PROP_SPARE_A, OBJ_PROP_SPARE_B, OBJ_PROP_RESET_MOTION, OBJ_PROP_RECOVER,
  OBJ_PROP_MOTIONS,
};
enum : int32_t { OBJ_PROP_FADE_DELAY = 90, OBJ_PROP_COOLDOWN = 90 };

class ObjEnemyProp : public RoomObject {
 public:
  void Move() override;

  uint32_t control = 0;
  int32_t swingTimer = 0, window = 0;
  UnitRef<EnemyBase> owner;   // the character that carries it (its slot serial kept)
  UnitRef<ModelObject> holder;  // the unit whose part it hangs on
  int32_t holderPart = 0;
  int32_t loopCountdown = 0;
  uint32_t loopSound = 0;
  int32_t fadeDelay = 0;
  int32_t spare = 0;
  int32_t effectCountdown[2] = {};
  const MotionData* motions[OBJ_PROP_MOTIONS] = {};
  uintptr_t link[2] = {};  // link A non-zero allows the grab of attack 0
  const void* work = nullptr;
  int16_t cooldown = 0;
  uint8_t ready = 0;
  uint8_t byteCountdown = 0;
  uint8_t effectIds[2] = {};  // the groups the lasting effects run under
  uint8_t activeFlag = 0;
  uint8_t hitFlag = 0;
  Vec4 scaleTarget{1.0f, 1.0f, 1.0f, 1.0f};

  // Kills the two lasting effects and releases the prop.
  void Remove();

 private:
  bool Tool() const;    // variants 2 and 11
  bool Weapon() const;  // variants 3 and 13
  int Bank() const;     // 16, or 49 for the variants of the second effect set
  void Play(uint32_t motion, uint32_t blend, int start = 0);
  bool MotionEnded() const;
  void Place();
  void Fade();
  void Sounds();
  void PeriodicEffects();
  void GetReadyEffects();
  // The attack test of a part with the record (0 to 3; 4 the blade contact); true on a player hit.
  bool Attack(int part, int index);
  void Rest();
  void Active();
  void Strike();
  void Swing();
  void ResetStance();
  void Drop();
};

// A prop from the end of ObjPool carried by the owner on part `part` of the holder (both must exist
// and have parts): the model data bound, the drawing model of the choice modulo 9, no background
// collision or unit push, a 2000 unit cube volume, the variant, at the offset and rotation in the
// part's frame (zero when null). Null when a character is missing, the pool is full or the data are
// refused.
ObjEnemyProp* ObjCreateEnemyProp(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                 EnemyBase* owner, ModelObject* holder, int part, int variant, int modelChoice,
                                 const Vec4* position, const Vec4* rotation);
const char* ObjEnemyPropModelFile(int modelChoice);
// The eleven motions; the first idle starts and the weapons light their lasting effects.
void ObjEnemyPropSetMotions(ModelObject* prop, const MotionData* const motions[OBJ_PROP_MOTIONS]);
void ObjEnemyPropSetLink(ModelObject* prop, uintptr_t linkA, uintptr_t linkB);
// The strike with the argument (routine (1, 2)), the swing (1, 3), the reset stance (1, 4) and the drop
// (1, 5); the first two clear the hit flag.
void ObjEnemyPropSetState(ModelObject* prop, int argument);
void ObjEnemyPropRelease(ModelObject* prop);
void ObjEnemyPropFall(ModelObject* prop);
// Lets the prop go: it fades at once (ObjDetach) or after the frames (ObjEnemyPropDrop).
void ObjDetach(ModelObject* prop);
void ObjEnemyPropDrop(ModelObject* prop, int frames);
void ObjEnemyPropSetScale(ModelObject* prop, const Vec4* target);
// Flag A: the active routine ran this frame; flag B: the prop hit the player this frame.
bool ObjEnemyPropFlagA(ModelObject* prop);
bool ObjEnemyPropFlagB(ModelObject* prop);
// The prop darkened (ObjDarken): the names its callers give it.
inline void ObjEnemyPropDarken(ModelObject* prop) { ObjDarken(prop); }
inline void ObjEnemyPropTint(ModelObject* prop) { ObjDarken(prop); }
// A motion on any room object with 10 blend frames and no key table.
void ObjPlayMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags, int start);

// The prop from two blocks of an enemy's data package (the enemy code's form, through EmObjectPort).
ModelObject* ObjCreateEnemyProp(const EmBlock& model, const EmBlock& texture, EnemyBase* owner, ModelObject* holder,
                                int part, int variant, int modelChoice, const Vec4* position, const Vec4* rotation);
