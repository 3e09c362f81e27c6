/*
 * Builds each companion's package from its pltest definition and tells unit classes apart by
 * dynamic_cast, so a null unit gives false and a derived class counts as its base.
 */
#include "room/ally_package.h"

#include "player/companion_packs.h"
#include "prog/player/ally/ally_gunner.h"
#include "prog/player/ally/armed_ally.h"

namespace room_test {

scenario_test::Bytes ArmedAllyPackage() { return pltest::CompanionPackage(pltest::ArmedAllyDef()); }

bool IsArmedAlly(EnemyBase* unit) { return dynamic_cast<ArmedAlly*>(unit) != nullptr; }

scenario_test::Bytes PartnerPackage() { return pltest::CompanionPackage(pltest::PartnerDef()); }

scenario_test::Bytes GunnerPackage() { return pltest::CompanionPackage(pltest::GunnerDef()); }

bool IsGunner(EnemyBase* unit) { return dynamic_cast<AllyGunner*>(unit) != nullptr; }

}  // namespace room_test
