// The armed ally's package ("em/pl14.das") and class test for the room suites, built apart from them: the
// companions' package builder reaches the enemy family's headers, which the room fixtures' own
// declarations clash with.
#pragma once

#include "scenario/tag_file.h"

class EnemyBase;

namespace room_test {

scenario_test::Bytes ArmedAllyPackage();
// True when the unit is of the armed ally's class.
bool IsArmedAlly(EnemyBase* unit);
// The escorted partner's package ("em/pl11.das", id 3) for the suites that need her in the loop.
scenario_test::Bytes PartnerPackage();
// Player kind 2's companion's package ("em/pl1a.das", id 2), and whether a unit is of its class.
scenario_test::Bytes GunnerPackage();
bool IsGunner(EnemyBase* unit);

}  // namespace room_test
