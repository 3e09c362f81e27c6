// The least form of the room objects' port to the object enemies: recording bodies that build what
// lets the placements run (prog/object/seam/obj_objem_port.h).
#include "prog/object/seam/obj_objem_port.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/port_slot.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_data.h"

std::vector<ObjPendingCall>& ObjPendingCalls() {
  static auto* calls = new std::vector<ObjPendingCall>();
  return *calls;
}

namespace {

constinit PortSlot<ObjObjemPort, ObjObjemLeast> g_slot;

ObjPendingCall& Record(const char* name, EnemyBase* unit) {
  ObjPendingCall c;
  c.name = name;
  c.unit = unit;
  ObjPendingCalls().push_back(c);
  return ObjPendingCalls().back();
}

// A unit of the id from the character pool (from the end for a door) at the place, with the data
// bound; null (the slot released) when it cannot be had or bound.
EnemyBase* Make(const char* name, uint8_t id, const PlacementData& data, const Vec4* position, const Vec4* rotation,
                int variant, int instance, bool fromEnd = false) {
  auto* unit = static_cast<EnemyBase*>(fromEnd ? g_EnemyPool.CreateFromEnd(id) : g_EnemyPool.Create(id));
  if (unit) {
    if (position) unit->position = *position;
    if (rotation) unit->rotation = *rotation;
    // Intact until its class says otherwise.
    unit->hp = unit->hpMax = 1;
    if (!ModelSetData(unit, data.model, data.modelLength, data.texture, data.textureLength)) {
      g_EnemyPool.Release(unit);
      unit = nullptr;
    }
  }
  ObjPendingCall& c = Record(name, unit);
  c.model = data.model, c.texture = data.texture, c.variant = variant, c.instance = instance;
  if (position) c.position = *position;
  if (rotation) c.rotation = *rotation;
  return unit;
}

void RecordBank(const char* name, EnemyBase* unit, int bank) { Record(name, unit).bank = bank; }

}  // namespace

// ---- The placements' object enemies ----------------------------------------------------------------

// Without the door (0x51).
EnemyBase* ObjObjemLeast::EmDoorCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                                       int instance) {
  return Make("EmDoorCreate", OBJEM_DOOR, d, p, r, variant, instance, true);
}
// Without the item box (0x53).
EnemyBase* ObjObjemLeast::EmItemBoxCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                                          int instance) {
  return Make("EmItemBoxCreate", OBJEM_ITEM_BOX, d, p, r, variant, instance);
}
// Without the toppler (0x55).
EnemyBase* ObjObjemLeast::EmTopplerCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                                          int instance) {
  return Make("EmTopplerCreate", OBJEM_TOPPLER, d, p, r, variant, instance);
}
// Without the explosive (0x58).
EnemyBase* ObjObjemLeast::EmExplosiveCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                                            int instance) {
  return Make("EmExplosiveCreate", OBJEM_EXPLOSIVE, d, p, r, variant, instance);
}
// Without the break prop (0x5C).
EnemyBase* ObjObjemLeast::EmBreakPropCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                                            int instance) {
  return Make("EmBreakPropCreate", OBJEM_BREAK_PROP, d, p, r, variant, instance);
}
// Without object 0x57.
EnemyBase* ObjObjemLeast::Em57Create(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("Em57Create", OBJEM_57, d, p, r, variant, instance);
}
// Without the gate (0x5E).
EnemyBase* ObjObjemLeast::EmGateCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance,
                                       int variant) {
  return Make("EmGateCreate", OBJEM_GATE, d, p, r, variant, instance);
}
// Without the lever (0x5B): a lever whose persistent word is used up is not made.
EnemyBase* ObjObjemLeast::EmLeverCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) {
  const uint16_t* word = RoomGetEtcWord(instance, g_SystemWork->game.currentRoom);
  if (word && (*word & ETC_WORD_USED_UP)) {
    Record("EmLeverCreate", nullptr).instance = instance;
    return nullptr;
  }
  return Make("EmLeverCreate", OBJEM_LEVER, d, p, r, -1, instance);
}
// Without object 0x61.
EnemyBase* ObjObjemLeast::Em61Create(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) {
  return Make("Em61Create", OBJEM_61, d, p, r, -1, instance);
}
// Without the vault panel (0x56).
EnemyBase* ObjObjemLeast::EmVaultPanelCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int panel,
                                             int instance, const uint8_t*, uint32_t) {
  return Make("EmVaultPanelCreate", OBJEM_VAULT_PANEL, d, p, r, panel, instance);
}

// Each records the call under the name of the object enemy's function.
void ObjObjemLeast::EmItemBoxSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmItemBoxSetEffectBank", u, bank); }
void ObjObjemLeast::EmDoorSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmDoorSetEffectBank", u, bank); }
void ObjObjemLeast::EmTopplerSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmTopplerSetEffectBank", u, bank); }
void ObjObjemLeast::EmExplosiveSetEffectBank(EnemyBase* u, int bank) {
  RecordBank("EmExplosiveSetEffectBank", u, bank);
}
void ObjObjemLeast::EmGateSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmGateSetEffectBank", u, bank); }
void ObjObjemLeast::EmBreakPropSetEffectBank(EnemyBase* u, int bank) {
  RecordBank("EmBreakPropSetEffectBank", u, bank);
}
void ObjObjemLeast::Em61SetEffectBank(EnemyBase* u, int bank) { RecordBank("Em61SetEffectBank", u, bank); }
void ObjObjemLeast::EmVaultPanelSetEffectBank(EnemyBase* u, int bank) {
  RecordBank("EmVaultPanelSetEffectBank", u, bank);
}
void ObjObjemLeast::Em57SetEffect(EnemyBase* u, int bank) { RecordBank("Em57SetEffect", u, bank); }

// Without the item box (0x53).
void ObjObjemLeast::EmItemBoxSetModel(EnemyBase* box, const PlacementData& d, const char* drawingModel) {
  ObjPendingCall& c = Record("EmItemBoxSetModel", box);
  c.model = d.model, c.texture = d.texture, c.text = drawingModel ? drawingModel : "";
}
// Without the door (0x51).
void ObjObjemLeast::EmDoorAddBoards(EnemyBase* door, const PlacementData& d) {
  ObjPendingCall& c = Record("EmDoorAddBoards", door);
  c.model = d.model, c.texture = d.texture;
}
// Without the door (0x51).
void ObjObjemLeast::EmDoorInitParts(EnemyBase* door) { Record("EmDoorInitParts", door); }
// Without object 0x61.
void ObjObjemLeast::Em61SetMotion(EnemyBase* u, const uint8_t* motion, uint32_t) {
  Record("Em61SetMotion", u).model = motion;
}
// Without the vault panel (0x56): no persistent word.
uint16_t ObjObjemLeast::EmVaultPanelGetRecord(EnemyBase*) { return 0; }
// Without the vault panel (0x56).
void ObjObjemLeast::EmVaultPanelDestroy(EnemyBase* panel) { Record("EmVaultPanelDestroy", panel); }
// Without the vault panel (0x56).
void ObjObjemLeast::EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point) {
  ObjPendingCall& c = Record("EmVaultPanelBreakFrom", panel);
  if (point) c.position = *point;
}

// ---- The hit-taking props and the held object ------------------------------------------------------

// Without the hit-taking prop (0x5D): a unit of the pool with the model data bound.
EnemyBase* ObjObjemLeast::EmAnimPropCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int kind) {
  EnemyBase* prop = Make("EmAnimPropCreate", OBJEM_ANIM_PROP, d, p, r, kind, -1);
  if (prop) prop->hp = prop->hpMax = OBJEM_ANIM_PROP_HP;
  return prop;
}

// Without the hit-taking prop (0x5D): placed at the joint now.
void ObjObjemLeast::EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keep) {
  ObjPendingCall& c = Record("EmAnimPropAttach", prop);
  c.variant = joint, c.instance = keep;
  if (!prop || !unit) return;
  const ModelPart* part = ModelGetJoint(unit, joint);
  const Mtx44& m = part ? part->world : unit->world;
  prop->position = Vec4{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f};
  prop->CalcMatrix();
}

// Without the hit-taking prop (0x5D): the pending hit of its record.
int ObjObjemLeast::EmAnimPropGetHitKind(EnemyBase* prop) {
  return prop && (prop->hitRecord.state & EM_HIT_PENDING) ? prop->hitRecord.kind : 0;
}

// Without the hit-taking prop (0x5D): the record cleared.
void ObjObjemLeast::EmAnimPropClearEvent(EnemyBase* prop) {
  if (prop) EmHitClear(&prop->hitRecord);
}

// Without the hit-taking prop (0x5D): its shapes switched off and on.
void ObjObjemLeast::EmAnimPropSetDisabled(EnemyBase* prop, int disabled) {
  Record("EmAnimPropSetDisabled", prop).variant = disabled;
  for (HitShape* s = prop ? &prop->hitShape : nullptr; s; s = s->next)
    s->kind = static_cast<uint16_t>(disabled ? s->kind & ~HIT_SHAPE_ACTIVE : s->kind | HIT_SHAPE_ACTIVE);
}

// Without the held object (0x52): it stays where it is.
void ObjObjemLeast::EmHeldObjectFollowHolder(ModelObject*) {}

// ---- The limbs' owner ------------------------------------------------------------------------------

// The owner's own bytes (enemy type 0x3F); for another unit a record per character slot, zero until
// filled (the limbs' own tests drive them from plain owners).
EmLimbOwner* ObjObjemLeast::EmLimbOwnerOf(const EnemyBase* owner) {
  if (EmLimbOwner* own = EmLimbOwnerFind(owner)) return own;
  static auto* records = new std::vector<std::pair<uint32_t, EmLimbOwner>>(1024);
  uint32_t index = 0;
  if (!owner || !g_EnemyPool.Holds(owner, &index) || index >= records->size()) return nullptr;
  auto& r = (*records)[index];
  if (r.first != owner->slotSerial) r = {owner->slotSerial, EmLimbOwner{}};
  return &r.second;
}

ObjObjemPort& ObjObjemPortGet() { return g_slot.Get(); }
ObjObjemPort& ObjObjemPortInstalled() { return g_slot.Installed(); }
void ObjObjemPortInstall(ObjObjemPort* owner) { g_slot.Install(owner); }
void ObjObjemPortBind(ObjObjemPort* port) { g_slot.Bind(port); }
