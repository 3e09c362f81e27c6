// Least bodies of the weapons' services (prog/weapon/weapon_services.h) until their owners are built:
// the room objects' casings and the object enemies' shot unit make nothing (the callers test the
// result, so a shot goes on without its casing or its flying unit).
#include "prog/weapon/weapon_services.h"

ModelObject* WeaponServices::ObjCreateCasing(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*,
                                             const Vec4*, float, float, int32_t, uint32_t, int) {
  return nullptr;
}
void WeaponServices::ObjCasingSetParams(ModelObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t) {}
EnemyBase* WeaponServices::Em5fCreate(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*, int) {
  return nullptr;
}
