// Type 0x2C on the floor: idle, walk, run, the turns, side-steps, roars and recoveries, the second
// form's own walk, idle and end, the two attack choices and the shared end choice.
#pragma once

#include "prog/em/em2c.h"

// Attack choice A (walk and run); true when it chose a sub-state.
bool Em2cChoiceA(Em2c* unit, bool run);
// Attack choice B; rule 1 (the roar when the player is helpless) and rule 3 (the roar or the crouch
// by draws) only where the state takes them. True when it chose.
bool Em2cChoiceB(Em2c* unit, bool rule1, bool rule3);
// The end choice: hanging back 3, else a coin and facing the route 2, else 1 (24 in second form with
// the form variant).
void Em2cEndChoice(Em2c* unit, bool formVariant);
// The run when B did not apply: a coin and facing the route.
bool Em2cRunOnCoin(Em2c* unit);
// The gait's walk steering (second form: the wider clamp and the slower factor).
void Em2cWalkSteer(Em2c* unit, bool second);

void Em2cIdle(Em2c* unit);
void Em2cWalk(Em2c* unit);
void Em2cRun(Em2c* unit);
void Em2cTurnAbout(Em2c* unit);
void Em2cAppear(Em2c* unit);
void Em2cSideStep(Em2c* unit);
void Em2cScuttle(Em2c* unit);
void Em2cRoar(Em2c* unit);
void Em2cCrouch(Em2c* unit);
void Em2cDuck(Em2c* unit);
void Em2cPause(Em2c* unit);
void Em2cRecover(Em2c* unit);
void Em2cLeapDown(Em2c* unit);
void Em2cFormIdle(Em2c* unit);
void Em2cFormWalk(Em2c* unit);
void Em2cFormEnds(Em2c* unit);
