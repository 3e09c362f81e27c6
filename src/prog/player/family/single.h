// The single-shot family (the ordinary handguns: weapon modules wep01, wep02, wep04, wep05, wep06,
// wep15, wep38, wep43, wep44, wep54): one shot a press or, while fire is held, one each time the fire
// motion passes the fire-rate frame. It plays its poses from the handguns' slots of their packages
// (kWepSlotsHandgun); its aim-in, hold and reload pieces serve the throw, bolt-action and hand-reload
// families too, on the common slots unless given others.
#pragma once

#include <cstdint>

#include "prog/player/weapon/wep_data.h"

class PlayerBase;

void WepFamilySingle(PlayerBase* player);

// The aim-in start: lock-on, pitch, head look off, yaw offset 0, weapon raised, pending yaw from the
// camera and the aim-in poses with their keys (blend 3, the flags given).
void PlSingleAimInStart(PlayerBase* player, uint32_t flags, const WepFamilySlots& slots = kWepSlotsCommon);
// The aim-in turn: the cue at frame 2 (flag choose the turn cue), the turn, the motion, and at frame
// 4 the hold's finish (0, 6, 1, 4).
void PlSingleAimInTurn(PlayerBase* player, bool cue);
void PlSingleAimInSettle(PlayerBase* player);
// The hold's start (the hold poses), motion and finish sub-steps.
void PlSingleHoldStart(PlayerBase* player);
void PlSingleHoldStart(PlayerBase* player, const WepFamilySlots& slots);
void PlSingleHoldMotion(PlayerBase* player);
// The hold motion of the families with side steps: a side step (the layout's) starts while ON 0x4 or
// 0x8 is held.
void PlSingleHoldMotionSides(PlayerBase* player);
void PlSingleHoldMotionSides(PlayerBase* player, const WepFamilySlots& slots);
void PlSingleHoldFinish(PlayerBase* player);
// The reload's done rules once its motion plays (tilted: wait for the done frame, then aim again;
// level: play it out) with the released-ready exit; the re-aim sub-steps 2 and 3.
void PlSingleReloadDone(PlayerBase* player, uint16_t status, const WepFamilySlots& slots = kWepSlotsCommon);
void PlSingleReAimStart(PlayerBase* player);
void PlSingleReAimStart(PlayerBase* player, const WepFamilySlots& slots);
void PlSingleReAim(PlayerBase* player);
