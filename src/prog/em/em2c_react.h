// Type 0x2C's nine damage sub-states (main routine 2) and five die sub-states (main routine 3). Every
// death path ends in die 0, where the kill record, the one drop and the removal of the body effects
// happen.
#pragma once

#include "prog/em/em2c.h"

void Em2cFlinch(Em2c* unit);
void Em2cStagger(Em2c* unit);
void Em2cKnockedDown(Em2c* unit);
void Em2cThrownOff(Em2c* unit);
void Em2cLightFlinch(Em2c* unit);
void Em2cFormBegins(Em2c* unit);
void Em2cFormDrop(Em2c* unit);
void Em2cFormFlinch(Em2c* unit);
void Em2cKickedDown(Em2c* unit);

void Em2cDead(Em2c* unit);
void Em2cDeath(Em2c* unit);
void Em2cBurst(Em2c* unit);
void Em2cCollapse(Em2c* unit);
void Em2cFallsDead(Em2c* unit);
