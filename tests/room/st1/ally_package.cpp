#include "room/ally_package.h"

#include "player/companion_packs.h"
#include "prog/player/ally/armed_ally.h"

namespace room_test {

scenario_test::Bytes ArmedAllyPackage() { return pltest::CompanionPackage(pltest::ArmedAllyDef()); }

bool IsArmedAlly(EnemyBase* unit) { return dynamic_cast<ArmedAlly*>(unit) != nullptr; }

scenario_test::Bytes PartnerPackage() { return pltest::CompanionPackage(pltest::PartnerDef()); }

}  // namespace room_test
