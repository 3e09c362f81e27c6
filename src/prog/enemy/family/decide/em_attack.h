// The attack choice of the common family and its attack checks: which blow, throw or shot a hunting
// member starts, under the room's attack and throw tokens (shared values 6 and 8), the hold-back rule
// of the low ranks and the member's frame slot for throws.
#pragma once

#include <cstdint>

class EmCommon;

// The order of the checks; 1 when an attack (or a cooldown reaction) was chosen. With the flag the
// back-off test is skipped.
int EmCommonDecideAttack(int flag, EmCommon* unit);

int EmTrySwingAttackB(EmCommon* unit);
int EmTrySwingAttack(EmCommon* unit);
int EmTryHeld1Attack(EmCommon* unit);
int EmTryHeld6Attack(EmCommon* unit);
int EmTryHeld4Attack(EmCommon* unit);
int EmTryShoot(EmCommon* unit);
int EmTryHeld8Attack(EmCommon* unit);
int EmTryHeld12Attack(EmCommon* unit);
int EmTryLeapAttack(EmCommon* unit);
int EmTryRushAttack(EmCommon* unit);

// The member's throw slot: the low four bits of the frame counter equal those of its set number.
bool EmCommonThrowSlot(const EmCommon* unit);
