// The hit intake of the common family: at the top of every Move the alert events of the enemy's place
// (kinds 1, 4, 5 and 7), then the pending hit: its damage, the links that make any hit fatal, and the
// reaction chooser of its damage kind, which writes the damage (2) or death (3) routine or ignores the
// hit. Head destruction and the delayed revival of a headless body are decided here too.
#pragma once

#include <array>
#include <cstdint>

#include "prog/enemy/lib/em_damage.h"

class EmCommon;

// The intake (EmCommon::Move, every main routine but the set-up).
void EmCommonTakeHit(EmCommon* unit);

// The choosers of EmReactionTable (by damage kind; kinds above 48 are not dispatched).
void EmReactStrike(EmCommon* unit);
void EmReactShot(EmCommon* unit);
void EmReactRanged(EmCommon* unit);
void EmReactBlast(EmCommon* unit);
using EmReactChooser = void (*)(EmCommon* unit);
extern const std::array<EmReactChooser, EM_DAMAGE_KINDS> EmReactionTable;

// The struck joint: the joint of the record's shape when it is one of the unit's own chain, else the
// body (2).
enum : int { EM_JOINT_BODY = 2, EM_JOINT_HEAD = 5, EM_JOINT_CORE = 37 };
int EmReactHitJoint(const EmCommon* unit);

// Head destruction of kind 0 (a kill), 1 (a head kill of a chooser), 2 (the revival) or 3 (the
// player's throw); true when the head was destroyed (or the revival started).
bool EmHeadDestroy(EmCommon* unit, int kind, bool quiet);
// The revival chance of a dead body with placement flag 0x100000; true when it started one.
bool EmCommonMayRevive(EmCommon* unit);
// The burst of a dead enemy's head as the player's strike and finisher make it: the head destroyed
// without the revival path where the burst is allowed, else the voices stopped with the plain cry.
void EmHeadBurstByStrike(EmCommon* unit);
// Whether a head may burst (the gore byte, the room and the variant's stage rule).
bool EmHeadBurstAllowed(const EmCommon* unit);
// The hit's blood and impact effects (close: a near hit of kinds 7, 8 and 33).
void EmDamageEffects(EmCommon* unit, int close);
// The sense trace: true when it set lastSeenPoint from the player in sight or within 3000 (nothing
// while an order runs).
bool EmSenseTrace(EmCommon* unit);
// Shared counter 4: the revivals started in the room.
enum : int { EM_SHARED_REVIVALS = 4, EM_SHARED_BURST_PAUSE = 11 };
