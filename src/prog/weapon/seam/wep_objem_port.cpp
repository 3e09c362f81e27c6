// Least body of the weapons' services (prog/weapon/weapon_services.h) whose owner is not built: the
// object enemies' shot unit (id 0x5F, the flying unit weapon 14, wep28 and wep50 launch) belongs to the
// object enemies, and this body stays until the object-enemy issue builds that unit. It makes nothing;
// the callers test the result, so a shot goes on without its flying unit.
#include "prog/weapon/weapon_services.h"

EnemyBase* WeaponServices::Em5fCreate(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*, int) {
  return nullptr;
}
