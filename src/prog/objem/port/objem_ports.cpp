// The object enemies' answers to the room objects: the doors, the topplers and the vault panels the
// placements create, with their effect banks and parts, the vault panel's record, destruction and
// break, and the held object placed at its holder. The item boxes, the explosive, the break prop,
// the gates, the levers, objects 0x57 and 0x61, the hit-taking props and the limbs' owner keep the
// least form's bodies until they are built. The weapons' shot unit (id 0x5F) is the projectile's.
#include "prog/objem/port/objem_ports.h"

#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/door/em_door_barricade.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/weapon/seam/wep_objem_port.h"

namespace {

class ObjemPorts final : public ObjObjemLeast {
 public:
  EnemyBase* EmDoorCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) override {
    return ::EmDoorCreate(d, p, r, variant, instance);
  }
  EnemyBase* EmTopplerCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int variant, int instance) override {
    return ::EmTopplerCreate(d, p, r, variant, instance);
  }
  EnemyBase* EmVaultPanelCreate(const PlacementData& d, const Vec4* p, const Vec4* r, int panel, int instance,
                                const uint8_t* package, uint32_t packageLength) override {
    return ::EmVaultPanelCreate(d, p, r, panel, instance, package, packageLength);
  }
  void EmDoorSetEffectBank(EnemyBase* u, int bank) override { ::EmDoorSetEffectBank(u, bank); }
  void EmTopplerSetEffectBank(EnemyBase* u, int bank) override { ::EmTopplerSetEffectBank(u, bank); }
  void EmVaultPanelSetEffectBank(EnemyBase* u, int bank) override { ::EmVaultPanelSetEffectBank(u, bank); }
  void EmDoorAddBoards(EnemyBase* door, const PlacementData& boards) override { ::EmDoorAddBoards(door, boards); }
  void EmDoorInitParts(EnemyBase* door) override { ::EmDoorInitParts(door); }
  uint16_t EmVaultPanelGetRecord(EnemyBase* panel) override { return ::EmVaultPanelGetRecord(panel); }
  void EmVaultPanelDestroy(EnemyBase* panel) override { ::EmVaultPanelDestroy(panel); }
  void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point) override { ::EmVaultPanelBreakFrom(panel, point); }
  void EmHeldObjectFollowHolder(ModelObject* object) override { ::EmHeldObjectFollowHolder(object); }
};

class ObjemWeaponPort final : public WepObjemPort {
 public:
  EnemyBase* Em5fCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                        const Vec4* position, const Vec4* velocity, int kind) override {
    return ::Em5fCreate(model, modelLength, textures, textureLength, position, velocity, kind);
  }
};

}  // namespace

void ObjemPortsInstall() {
  static ObjemPorts ports;
  ObjObjemPortInstall(&ports);
  static ObjemWeaponPort weapons;
  WepObjemPortInstall(&weapons);
}
