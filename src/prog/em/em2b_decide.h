// Type 0x2B: its movement and decisions: the standing, roaring, walking, turning, recovering, posing
// and waiting states, the walk blend, the two decision routines every state ends in, the rule that only
// the nearest giant pursues, and the searches for poles, pick-up points and the player's point.
#pragma once

#include <cstdint>

class Em2b;

// The move sub-states of this file.
void Em2bStand(Em2b* unit);
void Em2bRoar(Em2b* unit);
void Em2bWalk(Em2b* unit);
void Em2bTurn(Em2b* unit);
void Em2bRecover(Em2b* unit);
void Em2bPose(Em2b* unit);
void Em2bWait(Em2b* unit);
// The move routine: the sub-state's entry of the type's table.
void Em2bRunMove(Em2b* unit);

// The walk blend of this frame: the main motion and the turn motion chosen by the sign of walkTurn
// restarted at walkFrame, the turn motion the blend layer weighted |walkTurn| / 256; the blend frames
// count down and the frame moves on (wrapping at the main motion's length); true at the wrap.
bool Em2bWalkBlend(Em2b* unit, uint32_t main, uint32_t mainKeys, uint32_t negative, uint32_t negativeKeys,
                   uint32_t positive, uint32_t positiveKeys, uint32_t flags);
// The turn weight toward the focus (limit `limit`): the yaw step x -162.33804, clamped to -255 .. 255.
float Em2bWalkTurn(float step);

// The decision at the end of most states, and the attack choice (true when it set a state).
void Em2bChooseAction(Em2b* unit);
bool Em2bChooseAttack(Em2b* unit);
// After a turn: the back sweep or the grab.
uint8_t Em2bBackOrGrab(Em2b* unit);
// Only the nearest giant pursues within 12,000 (in room 0x224 any within 4000 of the arena point).
bool Em2bMayPursue(const Em2b* unit);
// The player idle in front of the giant at rank 4 or more, with no other giant about.
bool Em2bPlayerIdleInReach(const Em2b* unit);
// The giant's root on screen.
bool Em2bOnScreen(Em2b* unit);

// The searches: a free pole and a pick-up point ahead (and whether one is in reach: its state set);
// room 0x119's breakable point near the player.
bool Em2bFindPole(Em2b* unit);
bool Em2bReachPole(Em2b* unit);
bool Em2bFindPickupPoint(Em2b* unit);
bool Em2bReachPickupPoint(Em2b* unit);
bool Em2bFindPlayerPoint(Em2b* unit);
