// Services of subsystems not built yet that the room objects call, with least bodies in pending.cpp:
// the object enemies that scenery placements create (doors, item boxes, toppling props, gates, levers,
// vault panels, the explosive, the break prop and objects 0x57 and 0x61, kept in the character pool),
// and the player's and partner's hand-overs to an object's own routine.
//
// The least bodies record every call (ObjPendingCalls) and build what lets the placements run: a
// creator takes a unit of its id from the character pool (a door from the end, the others from the
// front) at the position and rotation with one hit point and binds the model data; a null unit when that fails, and for
// a lever whose persistent word has bit 0x1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"

struct Vec4;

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

// ---- Object enemies ----------------------------------------------------------------------------
// The door, the toppler and the vault panel (their creators, effect banks, the door's boards and part
// shapes, the panel's record word, destroy and break) are defined by the object enemies (prog/objem);
// the others keep their least bodies here.

EnemyBase* EmDoorCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant, int instance);
EnemyBase* EmItemBoxCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                           int instance);
EnemyBase* EmTopplerCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                           int instance);
EnemyBase* EmExplosiveCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                             int instance);
EnemyBase* EmBreakPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant,
                             int instance);
EnemyBase* Em57Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant, int instance);
EnemyBase* EmGateCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int instance, int variant);
EnemyBase* EmLeverCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int instance);
EnemyBase* Em61Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int instance);
EnemyBase* EmVaultPanelCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int panel,
                              int instance, const uint8_t* package, uint32_t packageLength);

// The effect bank (255 none) each class spawns from; Em57SetEffect also starts its lasting effect.
void EmItemBoxSetEffectBank(EnemyBase* unit, int bank);
void EmDoorSetEffectBank(EnemyBase* unit, int bank);
void EmTopplerSetEffectBank(EnemyBase* unit, int bank);
void EmExplosiveSetEffectBank(EnemyBase* unit, int bank);
void EmGateSetEffectBank(EnemyBase* unit, int bank);
void EmBreakPropSetEffectBank(EnemyBase* unit, int bank);
void Em61SetEffectBank(EnemyBase* unit, int bank);
void EmVaultPanelSetEffectBank(EnemyBase* unit, int bank);
void Em57SetEffect(EnemyBase* unit, int bank);

// A box's second model (types 46 and 47), a door's boards (type 9), a door's part boxes, object 0x61's
// motion.
void EmItemBoxSetModel(EnemyBase* box, const PlacementData& data, const char* drawingModel);
void EmDoorAddBoards(EnemyBase* door, const PlacementData& boards);
void EmDoorInitParts(EnemyBase* door);
void Em61SetMotion(EnemyBase* unit, const uint8_t* motion, uint32_t length);
// A vault panel: its persistent word (0 none), broken at once (its persistent word marked), broken
// from a point.
uint16_t EmVaultPanelGetRecord(EnemyBase* panel);
void EmVaultPanelDestroy(EnemyBase* panel);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point);
// What room scripts command of a door and of a vault panel: held open toward a side, closed (each
// frame until shut), given back to its own rest; vaulting allowed (allow 1) or forbidden for the
// player and the partner (which 1), the enemies (which 2) or both (which 0).
void EmDoorSetOpen(EnemyBase* door, int side);
void EmDoorClose(EnemyBase* door);
void EmDoorRelease(EnemyBase* door);
void EmVaultPanelAllow(EnemyBase* panel, int allow, int which);

// ---- The hit-taking props and the held object (id 0x5D, 0x52) ------------------------------------------

enum : uint8_t { OBJEM_ANIM_PROP = 0x5D, OBJEM_HELD_OBJECT = 0x52 };
enum : int16_t { OBJEM_ANIM_PROP_HP = 1000 };
// The companion that takes hits for a room object: a prop unit with 1,000 hit points at the place.
// Least: a unit of the pool with the model data bound (null when either fails).
EnemyBase* EmAnimPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind);
// The prop follows joint n of the unit (keep: its orientation is kept). Least: placed there now.
void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepOrientation);
// The damage kind of this frame's hit (0 none), and the event cleared. Least: the pending hit of its
// record, and the record cleared.
int EmAnimPropGetHitKind(EnemyBase* prop);
void EmAnimPropClearEvent(EnemyBase* prop);
// The disabled bit: a disabled prop takes no hits. Least: its shapes switched off and on.
void EmAnimPropSetDisabled(EnemyBase* prop, int disabled);
// A held object enemy placed again at its holder's joint (anything else is ignored); defined by the
// object enemies (prog/objem/held).
void EmHeldObjectFollowHolder(ModelObject* object);

// ---- What the room objects read of the limbs' owners ------------------------------------------------

// The bytes of the limbs' owner (enemy type 0x3F) that the limbs read and write, with its effect bank
// and group and its model package. Least: a record per character slot, zero until the owner fills it.
struct EmLimbOwner {
  uint8_t seizeReady = 0, seized = 0, phase = 0, hitReaction = 0;
  uint8_t effectBank = 0, effectGroup = 0;
  uint8_t soundBank = 0;
};
EmLimbOwner* EmLimbOwnerOf(const EnemyBase* owner);

// ---- Player and partner --------------------------------------------------------------------------

// The player's own (prog/player): the player (partner) runs the routine as its main routine, driven by
// the object, until it is given back its own routines.
void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine);
void PlClearExtRoutine();
void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine);
void PartnerClearExtRoutine();

// ---- What the least bodies recorded ------------------------------------------------------------------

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
