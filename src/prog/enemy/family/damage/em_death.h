// Two deaths of the common family (main routine 3): the dissolve, in which the body sinks, fades and
// vanishes, and the burst, in which it is blown apart; and the head prop that grows on a headless
// member that revives, with its loss and removal.
#pragma once

class EmCommon;
class EnemyBase;

// Dying sub-states 3 and 5.
void EmCommonDieDissolve(EnemyBase* unit);
void EmCommonDieBurst(EnemyBase* unit);

void EmCommonGrowHeadProp(EmCommon* unit);
void EmCommonLoseHeadProp(int mode, EmCommon* unit, int dropFlag);
void EmDetachProp(EmCommon* unit);
// Both voices stopped; a random voice 20 to 39 of the head-prop bank started, the idle voice 120 to
// 239 frames off.
void EmCommonStopVoices(EmCommon* unit);
void EmCommonRestartHeadVoice(EmCommon* unit);
