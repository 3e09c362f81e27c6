// The attack choice of the common family and its attack checks: which blow, throw or shot a hunting
// member starts, under the room's attack and throw tokens (shared values 6 and 8), the hold-back rule
// of the low ranks and the member's frame slot for throws.
#pragma once

#include <cstdint>

class EmCommon;

// The order of the checks; 1 when an attack (or a cooldown reaction) was chosen. With the flag the
// back-off test is skipped.
int EmCommonDecideAttack(int flag, EmCommon* unit);

int EmCommonCheckGuardBash(EmCommon* unit);
int EmCommonCheckSwing(EmCommon* unit);
int EmCommonCheckStab(EmCommon* unit);
int EmCommonCheckChop(EmCommon* unit);
int EmCommonCheckHeavySwing(EmCommon* unit);
int EmCommonCheckShoot(EmCommon* unit);
int EmCommonCheckThrowLit(EmCommon* unit);
int EmCommonCheckThrowSpear(EmCommon* unit);
int EmCommonCheckRangedThrow(EmCommon* unit);
int EmCommonCheckThrowFuse(EmCommon* unit);

// The member's throw slot: the low four bits of the frame counter equal those of its set number.
bool EmCommonThrowSlot(const EmCommon* unit);
