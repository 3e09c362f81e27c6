// Least bodies of the services the room objects call, until their subsystems are built; each records
// its call (prog/object/pending.h).
#include "prog/object/pending.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_data.h"

std::vector<ObjPendingCall>& ObjPendingCalls() {
  static auto* calls = new std::vector<ObjPendingCall>();
  return *calls;
}

namespace {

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

// ---- The hit-taking props and the held object ------------------------------------------------------

EnemyBase* EmAnimPropCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int kind) {
  EnemyBase* prop = Make("EmAnimPropCreate", OBJEM_ANIM_PROP, d, p, r, kind, -1);
  if (prop) prop->hp = prop->hpMax = OBJEM_ANIM_PROP_HP;
  return prop;
}

void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keep) {
  ObjPendingCall& c = Record("EmAnimPropAttach", prop);
  c.variant = joint, c.instance = keep;
  if (!prop || !unit) return;
  const ModelPart* part = ModelGetJoint(unit, joint);
  const Mtx44& m = part ? part->world : unit->world;
  prop->position = Vec4{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f};
  prop->CalcMatrix();
}

int EmAnimPropGetHitKind(EnemyBase* prop) {
  return prop && (prop->hitRecord.state & EM_HIT_PENDING) ? prop->hitRecord.kind : 0;
}

void EmAnimPropClearEvent(EnemyBase* prop) {
  if (prop) EmHitClear(&prop->hitRecord);
}

void EmAnimPropSetDisabled(EnemyBase* prop, int disabled) {
  Record("EmAnimPropSetDisabled", prop).variant = disabled;
  for (HitShape* s = prop ? &prop->hitShape : nullptr; s; s = s->next)
    s->kind = static_cast<uint16_t>(disabled ? s->kind & ~HIT_SHAPE_ACTIVE : s->kind | HIT_SHAPE_ACTIVE);
}

// ---- The owners' bytes ---------------------------------------------------------------------------

EmLimbOwner* EmLimbOwnerOf(const EnemyBase* owner) {
  static auto* records = new std::vector<std::pair<uint32_t, EmLimbOwner>>(1024);
  uint32_t index = 0;
  if (!owner || !g_EnemyPool.Holds(owner, &index) || index >= records->size()) return nullptr;
  auto& r = (*records)[index];
  if (r.first != owner->slotSerial) r = {owner->slotSerial, EmLimbOwner{}};
  return &r.second;
}

EnemyBase* EmItemBoxCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("EmItemBoxCreate", OBJEM_ITEM_BOX, d, p, r, variant, instance);
}
EnemyBase* EmExplosiveCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("EmExplosiveCreate", OBJEM_EXPLOSIVE, d, p, r, variant, instance);
}
EnemyBase* EmBreakPropCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("EmBreakPropCreate", OBJEM_BREAK_PROP, d, p, r, variant, instance);
}
EnemyBase* Em57Create(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("Em57Create", OBJEM_57, d, p, r, variant, instance);
}
EnemyBase* EmGateCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance, int variant) {
  return Make("EmGateCreate", OBJEM_GATE, d, p, r, variant, instance);
}
EnemyBase* EmLeverCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) {
  const uint16_t* word = RoomGetEtcWord(instance, g_SystemWork->game.currentRoom);
  if (word && (*word & ETC_WORD_USED_UP)) {
    Record("EmLeverCreate", nullptr).instance = instance;
    return nullptr;
  }
  return Make("EmLeverCreate", OBJEM_LEVER, d, p, r, -1, instance);
}
EnemyBase* Em61Create(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) {
  return Make("Em61Create", OBJEM_61, d, p, r, -1, instance);
}

void EmItemBoxSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmItemBoxSetEffectBank", u, bank); }
void EmExplosiveSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmExplosiveSetEffectBank", u, bank); }
void EmGateSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmGateSetEffectBank", u, bank); }
void EmBreakPropSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmBreakPropSetEffectBank", u, bank); }
void Em61SetEffectBank(EnemyBase* u, int bank) { RecordBank("Em61SetEffectBank", u, bank); }
void Em57SetEffect(EnemyBase* u, int bank) { RecordBank("Em57SetEffect", u, bank); }

void EmItemBoxSetModel(EnemyBase* box, const PlacementData& d, const char* drawingModel) {
  ObjPendingCall& c = Record("EmItemBoxSetModel", box);
  c.model = d.model, c.texture = d.texture, c.text = drawingModel ? drawingModel : "";
}
void Em61SetMotion(EnemyBase* u, const uint8_t* motion, uint32_t) { Record("Em61SetMotion", u).model = motion; }

