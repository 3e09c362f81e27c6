// The 44 weapon modules, each defined in its own file of this folder (wepNN.cpp).
#pragma once

#include "prog/weapon/modules/wep_modules.h"

extern const WepModule kWep00, kWep01, kWep02, kWep03, kWep04, kWep05, kWep06, kWep07, kWep08, kWep09, kWep10;
extern const WepModule kWep11, kWep12, kWep13, kWep14, kWep15, kWep16, kWep17, kWep19, kWep26, kWep27, kWep28;
extern const WepModule kWep29, kWep30, kWep33, kWep34, kWep35, kWep36, kWep37, kWep38, kWep39, kWep40, kWep41;
extern const WepModule kWep42, kWep43, kWep44, kWep45, kWep46, kWep47, kWep48, kWep49, kWep50, kWep51, kWep54;
