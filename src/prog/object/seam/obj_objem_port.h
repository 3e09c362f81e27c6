// What the room objects ask of the object enemies above them: the object enemies the scenery
// placements create (doors, item boxes, topplers, the explosive, the break prop, gates, levers,
// objects 0x57 and 0x61, vault panels) with their effect banks and parts, the vault panel's record,
// its destruction and break, the hit-taking props (0x5D) of the room objects, the held object (0x52)
// placed at its holder, and the bytes of the limbs' owner (enemy type 0x3F). The object enemies
// install their form at start-up (ObjemPortsInstall); tests bind their own.
//
// The least form records every creation, effect bank and part it is given (ObjPendingCalls, below)
// and builds what lets the placements run: a creator takes a unit of its id
// from the character pool (a door from the end, the others from the front) at the position and
// rotation with one hit point and binds the model data; a null unit when that fails, and for a lever
// whose persistent word has bit 0x1. The object enemies' form answers for every one of them; the
// least form serves the room objects' own tests.
#pragma once

#include "prog/enemy/seam/em_blocks.h"

#include <cstdint>
#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"  // EmRoutine and the recorded places

class EnemyBase;
class ModelObject;
struct PlacementData;
struct Vec4;

class ObjObjemPort {
 public:
  virtual ~ObjObjemPort() = default;
  // ---- The placements' object enemies ----
  // Each made at the position and rotation with its variant and placement instance (null: none made).
  virtual EnemyBase* EmDoorCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                                  int instance) = 0;
  virtual EnemyBase* EmItemBoxCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                                     int instance) = 0;
  virtual EnemyBase* EmTopplerCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                                     int instance) = 0;
  virtual EnemyBase* EmExplosiveCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                       int variant, int instance) = 0;
  virtual EnemyBase* EmBreakPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                       int variant, int instance) = 0;
  virtual EnemyBase* Em57Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                                int instance) = 0;
  virtual EnemyBase* EmGateCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int instance,
                                  int variant) = 0;
  virtual EnemyBase* EmLeverCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                   int instance) = 0;
  virtual EnemyBase* Em61Create(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                int instance) = 0;
  virtual EnemyBase* EmVaultPanelCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                        int panel, int instance, const uint8_t* package, uint32_t packageLength) = 0;
  // The effect bank (255 none) each class spawns from; Em57SetEffect also starts its lasting effect.
  virtual void EmItemBoxSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void EmDoorSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void EmTopplerSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void EmExplosiveSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void EmGateSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void EmBreakPropSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void Em61SetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void EmVaultPanelSetEffectBank(EnemyBase* unit, int bank) = 0;
  virtual void Em57SetEffect(EnemyBase* unit, int bank) = 0;
  // A box's second model (types 46 and 47), a door's boards (type 9), a door's part boxes, object
  // 0x61's motion.
  virtual void EmItemBoxSetModel(EnemyBase* box, const PlacementData& data, const char* drawingModel) = 0;
  virtual void EmDoorAddBoards(EnemyBase* door, const PlacementData& boards) = 0;
  virtual void EmDoorInitParts(EnemyBase* door) = 0;
  virtual void Em61SetMotion(EnemyBase* unit, const uint8_t* motion, uint32_t length) = 0;
  // A vault panel: its persistent word (0 none), broken at once (its persistent word marked), broken
  // from a point.
  virtual uint16_t EmVaultPanelGetRecord(EnemyBase* panel) = 0;
  virtual void EmVaultPanelDestroy(EnemyBase* panel) = 0;
  virtual void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point) = 0;
  // ---- The hit-taking props (0x5D) and the held object (0x52) ----
  // The companion that takes hits for a room object: a prop unit with 1,000 hit points at the place.
  virtual EnemyBase* EmAnimPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                      int kind) = 0;
  // The prop follows joint n of the unit (keep: its orientation is kept).
  virtual void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepOrientation) = 0;
  // The damage kind of this frame's hit (0 none), and the event cleared.
  virtual int EmAnimPropGetHitKind(EnemyBase* prop) = 0;
  virtual void EmAnimPropClearEvent(EnemyBase* prop) = 0;
  // The disabled bit: a disabled prop takes no hits.
  virtual void EmAnimPropSetDisabled(EnemyBase* prop, int disabled) = 0;
  // A held object enemy placed again at its holder's joint (anything else is ignored).
  virtual void EmHeldObjectFollowHolder(ModelObject* object) = 0;
  // ---- The limbs' owner (enemy type 0x3F) ----
  // The bytes of the owner that the limbs read and write (null for no character of the pool).
  virtual EmLimbOwner* EmLimbOwnerOf(const EnemyBase* owner) = 0;
};

// The recording bodies (prog/object/seam/obj_objem_port.cpp), for the tests; each names the object
// enemy's function it stands for.
class ObjObjemLeast : public ObjObjemPort {
 public:
  EnemyBase* EmDoorCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                          int instance) override;
  EnemyBase* EmItemBoxCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                             int instance) override;
  EnemyBase* EmTopplerCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                             int instance) override;
  EnemyBase* EmExplosiveCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                               int instance) override;
  EnemyBase* EmBreakPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                               int instance) override;
  EnemyBase* Em57Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                        int instance) override;
  EnemyBase* EmGateCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int instance,
                          int variant) override;
  EnemyBase* EmLeverCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                           int instance) override;
  EnemyBase* Em61Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int instance) override;
  EnemyBase* EmVaultPanelCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int panel,
                                int instance, const uint8_t* package, uint32_t packageLength) override;
  void EmItemBoxSetEffectBank(EnemyBase* unit, int bank) override;
  void EmDoorSetEffectBank(EnemyBase* unit, int bank) override;
  void EmTopplerSetEffectBank(EnemyBase* unit, int bank) override;
  void EmExplosiveSetEffectBank(EnemyBase* unit, int bank) override;
  void EmGateSetEffectBank(EnemyBase* unit, int bank) override;
  void EmBreakPropSetEffectBank(EnemyBase* unit, int bank) override;
  void Em61SetEffectBank(EnemyBase* unit, int bank) override;
  void EmVaultPanelSetEffectBank(EnemyBase* unit, int bank) override;
  void Em57SetEffect(EnemyBase* unit, int bank) override;
  void EmItemBoxSetModel(EnemyBase* box, const PlacementData& data, const char* drawingModel) override;
  void EmDoorAddBoards(EnemyBase* door, const PlacementData& boards) override;
  void EmDoorInitParts(EnemyBase* door) override;
  void Em61SetMotion(EnemyBase* unit, const uint8_t* motion, uint32_t length) override;
  uint16_t EmVaultPanelGetRecord(EnemyBase* panel) override;
  void EmVaultPanelDestroy(EnemyBase* panel) override;
  void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point) override;
  EnemyBase* EmAnimPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind) override;
  void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepOrientation) override;
  int EmAnimPropGetHitKind(EnemyBase* prop) override;
  void EmAnimPropClearEvent(EnemyBase* prop) override;
  void EmAnimPropSetDisabled(EnemyBase* prop, int disabled) override;
  void EmHeldObjectFollowHolder(ModelObject* object) override;
  EmLimbOwner* EmLimbOwnerOf(const EnemyBase* owner) override;
};

// The form in use: a test's bound one, else the installed owner's, else the least.
ObjObjemPort& ObjObjemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
ObjObjemPort& ObjObjemPortInstalled();
void ObjObjemPortInstall(ObjObjemPort* owner);
// A test's form; null: the installed one again.
void ObjObjemPortBind(ObjObjemPort* port);

// A placement's console model data and texture pack, each with the bytes it may use (null: missing).
struct PlacementData {
  uint8_t* model = nullptr;
  uint32_t modelLength = 0;
  uint8_t* texture = nullptr;
  uint32_t textureLength = 0;
};

// Object-enemy ids.
enum : uint8_t {
  OBJEM_DOOR = 0x51,
  OBJEM_ITEM_BOX = 0x53,
  OBJEM_TOPPLER = 0x55,
  OBJEM_VAULT_PANEL = 0x56,
  OBJEM_57 = 0x57,
  OBJEM_EXPLOSIVE = 0x58,
  OBJEM_LEVER = 0x5B,
  OBJEM_BREAK_PROP = 0x5C,
  OBJEM_GATE = 0x5E,
  OBJEM_61 = 0x61,
};
// The hit-taking props (their companion takes hits for a room object with 1,000 hit points) and the
// held object.
enum : uint8_t { OBJEM_ANIM_PROP = 0x5D, OBJEM_HELD_OBJECT = 0x52 };
enum : int16_t { OBJEM_ANIM_PROP_HP = 1000 };


// What the least form recorded: each creation, effect bank and part it was given.
struct ObjPendingCall {
  std::string name;        // the function's name
  EnemyBase* unit = nullptr;  // the unit made or given
  const uint8_t* model = nullptr;
  const uint8_t* texture = nullptr;
  int variant = -1, instance = -1, bank = -1;
  Vec4 position{}, rotation{};
  std::string text;        // a drawing-model name
  EmRoutine routine = nullptr;
};
std::vector<ObjPendingCall>& ObjPendingCalls();
