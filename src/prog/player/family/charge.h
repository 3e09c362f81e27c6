// The charge family ("rel/wep51.rel", weapon 46): a weapon of the charging kind charges while fire is
// held and fires on release; with its variant's bit 0 the camera takes a charged view once charged. A
// weapon without the charging flag fires on a press. Its poses are the charge gun's slots of its
// package (kWepSlotsChargeGun).
#pragma once

class PlayerBase;

void WepFamilyCharge(PlayerBase* player);
