// The object enemies' answers to the room objects: every object enemy the placements create, with its
// effect bank and parts, the vault panel's record, destruction and break, the hit-taking props and the
// held object placed at its holder, and the limbs' owner bytes (type 0x3F's own).
// The weapons' shot unit (id 0x5F) is the projectile's.
#include "prog/objem/port/objem_ports.h"

#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/breakprop/em_break_prop.h"
#include "prog/objem/door/em_door_barricade.h"
#include "prog/objem/em57/em57.h"
#include "prog/objem/em61/em61.h"
#include "prog/objem/explosive/em_explosive.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/itembox/em_item_box.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/weapon/seam/wep_objem_port.h"

namespace {

// Each override passes its arguments on to a free function and gives back what that returns, so
// the class keeps no state and one object can serve every caller. The leading :: matters: inside
// the class a plain EmDoorCreate would find the member itself, and the call would recurse without
// end instead of reaching the door code. Because each method is marked override, a signature that
// drifts from the port's stops the build.
class ObjemPorts final : public ObjObjemLeast {
 public:
  EnemyBase* EmDoorCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) override {
    return ::EmDoorCreate(d, p, r, variant, instance);
  }
  EnemyBase* EmTopplerCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) override {
    return ::EmTopplerCreate(d, p, r, variant, instance);
  }
  // The first number after the two vectors is a panel here, where a door or toppler takes a
  // variant. The package pointer and its byte length belong together and are passed on as a pair.
  EnemyBase* EmVaultPanelCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int panel, int instance,
                                const uint8_t* package, uint32_t packageLength) override {
    return ::EmVaultPanelCreate(d, p, r, panel, instance, package, packageLength);
  }
  void EmDoorSetEffectBank(EnemyBase* u, int bank) override { ::EmDoorSetEffectBank(u, bank); }
  void EmTopplerSetEffectBank(EnemyBase* u, int bank) override { ::EmTopplerSetEffectBank(u, bank); }
  void EmVaultPanelSetEffectBank(EnemyBase* u, int bank) override { ::EmVaultPanelSetEffectBank(u, bank); }
  // The second argument is the boards' own placement, not the one the door was made from, so the
  // door has to exist before this call.
  void EmDoorAddBoards(EnemyBase* door, const PlacementData& boards) override { ::EmDoorAddBoards(door, boards); }
  void EmDoorInitParts(EnemyBase* door) override { ::EmDoorInitParts(door); }
  uint16_t EmVaultPanelGetRecord(EnemyBase* panel) override { return ::EmVaultPanelGetRecord(panel); }
  void EmVaultPanelDestroy(EnemyBase* panel) override { ::EmVaultPanelDestroy(panel); }
  void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point) override { ::EmVaultPanelBreakFrom(panel, point); }
  void EmHeldObjectFollowHolder(ModelObject* object) override { ::EmHeldObjectFollowHolder(object); }
  EnemyBase* EmItemBoxCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) override {
    return ::EmItemBoxCreate(d, p, r, variant, instance);
  }
  EnemyBase* EmExplosiveCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                               int instance) override {
    return ::EmExplosiveCreate(d, p, r, variant, instance);
  }
  EnemyBase* EmBreakPropCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant,
                               int instance) override {
    return ::EmBreakPropCreate(d, p, r, variant, instance);
  }
  EnemyBase* Em57Create(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) override {
    return ::Em57Create(d, p, r, variant, instance);
  }
  // The instance comes before the variant here, the reverse of the door, toppler, item box,
  // explosive and breakable prop. Both are int, so a swapped pair still compiles: a gate of
  // variant 2 and instance 7 is asked for with 7, 2.
  EnemyBase* EmGateCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance, int variant) override {
    return ::EmGateCreate(d, p, r, instance, variant);
  }
  // A lever has no variant: the one number after the vectors is its instance, as for Em61Create
  // below.
  EnemyBase* EmLeverCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) override {
    return ::EmLeverCreate(d, p, r, instance);
  }
  EnemyBase* Em61Create(const PlacementData& d, const Vec4* p, const Vec4* r, int instance) override {
    return ::Em61Create(d, p, r, instance);
  }
  void EmItemBoxSetEffectBank(EnemyBase* u, int bank) override { ::EmItemBoxSetEffectBank(u, bank); }
  void EmExplosiveSetEffectBank(EnemyBase* u, int bank) override { ::EmExplosiveSetEffectBank(u, bank); }
  void EmGateSetEffectBank(EnemyBase* u, int bank) override { ::EmGateSetEffectBank(u, bank); }
  void EmBreakPropSetEffectBank(EnemyBase* u, int bank) override { ::EmBreakPropSetEffectBank(u, bank); }
  void Em61SetEffectBank(EnemyBase* u, int bank) override { ::Em61SetEffectBank(u, bank); }
  // The port's name is shorter than the function's, but the number is an effect bank as in the
  // setters above.
  void Em57SetEffect(EnemyBase* u, int bank) override { ::Em57SetEffectBank(u, bank); }
  void EmItemBoxSetModel(EnemyBase* box, const PlacementData& d, const char* drawing) override {
    ::EmItemBoxSetModel(box, d, drawing);
  }
  void Em61SetMotion(EnemyBase* u, const uint8_t* motion, uint32_t length) override {
    ::Em61SetActionMotion(u, motion, length);
  }
  // The last number is a kind, not an instance, so it can't be filled in by habit from the other
  // creators.
  EnemyBase* EmAnimPropCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int kind) override {
    return ::EmAnimPropCreate(d, p, r, kind);
  }
  void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keep) override {
    ::EmAnimPropAttach(prop, unit, joint, keep);
  }
  int EmAnimPropGetHitKind(EnemyBase* prop) override { return ::EmAnimPropGetHitKind(prop); }
  void EmAnimPropClearEvent(EnemyBase* prop) override { ::EmAnimPropClearEvent(prop); }
  void EmAnimPropSetDisabled(EnemyBase* prop, int disabled) override { ::EmAnimPropSetDisabled(prop, disabled); }
  // The function called has a name this class does not use, so it is found without the leading ::.
  EmLimbOwner* EmLimbOwnerOf(const EnemyBase* owner) override { return EmLimbOwnerFind(owner); }
};

// The weapons have a port interface of their own, so this answer is a separate class with a
// separate installer call.
class ObjemWeaponPort final : public WepObjemPort {
 public:
  // Model and textures come as two pairs of pointer and length with the same types, so the
  // compiler will not notice if the pairs are exchanged.
  EnemyBase* Em5fCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                        const Vec4* position, const Vec4* velocity, int kind) override {
    return ::Em5fCreate(model, modelLength, textures, textureLength, position, velocity, kind);
  }
};

}  // namespace

// Both ports are given the address of a function-local static, which stays valid until the program
// ends; an automatic object would leave them a dangling pointer. A second call hands over the same
// two objects again.
void ObjemPortsInstall() {
  static ObjemPorts ports;
  ObjObjemPortInstall(&ports);
  static ObjemWeaponPort weapons;
  WepObjemPortInstall(&weapons);
}
