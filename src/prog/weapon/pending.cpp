// Least bodies of the weapons' services (prog/weapon/weapon_services.h) until their owners are built:
// the object enemies' shot unit makes nothing (the callers test the result, so a shot goes on without
// its flying unit).
#include "prog/weapon/weapon_services.h"

EnemyBase* WeaponServices::Em5fCreate(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*, int) {
  return nullptr;
}
