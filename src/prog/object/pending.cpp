// Least bodies of the services the room objects call, until their subsystems are built; each records
// its call (prog/object/pending.h).
#include "prog/object/pending.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_data.h"

// Returns the one call log that the functions below share. It is made on first use and never
// deleted, so it stays usable during static construction and shutdown. Callers get the live vector
// and can read or clear it.
std::vector<ObjPendingCall>& ObjPendingCalls() {
  static auto* calls = new std::vector<ObjPendingCall>();
  return *calls;
}

namespace {

// Appends an entry and returns a reference to it so that the caller can fill in more fields. The
// reference holds only until the next entry is added, because push_back may move the vector's
// storage; fill it in at once and do not keep it.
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
  // A full pool skips this block but not the record after it, so a failed creation still leaves an
  // entry, with a null unit.
  if (unit) {
    // A null position or rotation leaves the value the unit got from the pool.
    if (position) unit->position = *position;
    if (rotation) unit->rotation = *rotation;
    // Intact until its class says otherwise.
    unit->hp = unit->hpMax = 1;
    if (!ModelSetData(unit, data.model, data.modelLength, data.texture, data.textureLength)) {
      g_EnemyPool.Release(unit);
      // Set to null after the release, so that neither the log entry nor the caller gets a unit
      // whose slot has been given back.
      unit = nullptr;
    }
  }
  // Recorded only after the binding, so the entry holds the final result rather than a unit that
  // was then refused.
  ObjPendingCall& c = Record(name, unit);
  c.model = data.model, c.texture = data.texture, c.variant = variant, c.instance = instance;
  if (position) c.position = *position;
  if (rotation) c.rotation = *rotation;
  return unit;
}

// Shared by the effect setters below: the bank goes into the log and the unit itself is not
// touched, so a null unit is accepted and recorded as well.
void RecordBank(const char* name, EnemyBase* unit, int bank) { Record(name, unit).bank = bank; }

}  // namespace

// The only creator here that takes its unit from the end of the pool.
EnemyBase* EmDoorCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("EmDoorCreate", OBJEM_DOOR, d, p, r, variant, instance, true);
}
EnemyBase* EmItemBoxCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("EmItemBoxCreate", OBJEM_ITEM_BOX, d, p, r, variant, instance);
}
EnemyBase* EmTopplerCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) {
  return Make("EmTopplerCreate", OBJEM_TOPPLER, d, p, r, variant, instance);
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
// Instance comes before variant here, the reverse of the creators above; the call to Make puts
// them back in its own order. Both are ints, so a mix-up would compile without complaint.
EnemyBase* EmGateCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance, int variant) {
  return Make("EmGateCreate", OBJEM_GATE, d, p, r, variant, instance);
}
EnemyBase* EmLeverCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) {
  const uint16_t* word = RoomGetEtcWord(instance, g_SystemWork->game.currentRoom);
  // A lever marked as used up in the current room is not made again. A null word counts as not
  // used up, so the lever is then created as usual.
  if (word && (*word & ETC_WORD_USED_UP)) {
    // Only the instance is filled in, and the model data are left out, although a creation that
    // fails inside Make does record them.
    Record("EmLeverCreate", nullptr).instance = instance;
    return nullptr;
  }
  // There is no variant to pass, so the entry carries -1, as it does for Em61Create.
  return Make("EmLeverCreate", OBJEM_LEVER, d, p, r, -1, instance);
}
EnemyBase* Em61Create(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) {
  return Make("Em61Create", OBJEM_61, d, p, r, -1, instance);
}
// The panel number is kept in the entry's variant field. The last two parameters are unnamed and
// have no effect here.
EnemyBase* EmVaultPanelCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int panel, int instance,
                              const uint8_t*, uint32_t) {
  return Make("EmVaultPanelCreate", OBJEM_VAULT_PANEL, d, p, r, panel, instance);
}

// The entries of these setters differ only in name, unit and bank, so a reader of the log has to
// tell them apart by the name.
void EmItemBoxSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmItemBoxSetEffectBank", u, bank); }
void EmDoorSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmDoorSetEffectBank", u, bank); }
void EmTopplerSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmTopplerSetEffectBank", u, bank); }
void EmExplosiveSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmExplosiveSetEffectBank", u, bank); }
void EmGateSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmGateSetEffectBank", u, bank); }
void EmBreakPropSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmBreakPropSetEffectBank", u, bank); }
void Em61SetEffectBank(EnemyBase* u, int bank) { RecordBank("Em61SetEffectBank", u, bank); }
void EmVaultPanelSetEffectBank(EnemyBase* u, int bank) { RecordBank("EmVaultPanelSetEffectBank", u, bank); }
void Em57SetEffect(EnemyBase* u, int bank) { RecordBank("Em57SetEffect", u, bank); }

void EmItemBoxSetModel(EnemyBase* box, const PlacementData& d, const char* drawingModel) {
  ObjPendingCall& c = Record("EmItemBoxSetModel", box);
  // A null name is stored as empty text, so that the field is never given a null pointer.
  c.model = d.model, c.texture = d.texture, c.text = drawingModel ? drawingModel : "";
}
void EmDoorSetBar(EnemyBase* door, const PlacementData& bar) {
  ObjPendingCall& c = Record("EmDoorSetBar", door);
  c.model = bar.model, c.texture = bar.texture;
}
void EmDoorInitParts(EnemyBase* door) { Record("EmDoorInitParts", door); }
// The side is kept in the entry's variant field.
void EmDoorSetOpen(EnemyBase* door, int side) { Record("EmDoorSetOpen", door).variant = side; }
void EmDoorClose(EnemyBase* door) { Record("EmDoorClose", door); }
// Only logged: the unit keeps its slot in g_EnemyPool, and the caller's pointer is not changed.
void EmDoorRelease(EnemyBase* door) { Record("EmDoorRelease", door); }
void EmVaultPanelAllow(EnemyBase* panel, int front, int back) {
  ObjPendingCall& c = Record("EmVaultPanelAllow", panel);
  // The two values borrow the variant and instance fields, so what these fields mean depends on
  // the entry's name.
  c.variant = front, c.instance = back;
}
// The motion pointer is kept in the model field, and the unnamed number after it is ignored.
void Em61SetMotion(EnemyBase* u, const uint8_t* motion, uint32_t) { Record("Em61SetMotion", u).model = motion; }

uint16_t EmVaultPanelGetRecord(EnemyBase* panel) {
  Record("EmVaultPanelGetRecord", panel);
  // The answer is 0 for every panel, null included; the panel is not read.
  return 0;
}

// As with EmDoorRelease, the call is logged and the unit stays in its pool.
void EmVaultPanelDestroy(EnemyBase* panel) { Record("EmVaultPanelDestroy", panel); }
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point) {
  ObjPendingCall& c = Record("EmVaultPanelBreakFrom", panel);
  // Without a point the entry keeps its initial position, and the call is still recorded.
  if (point) c.position = *point;
}

