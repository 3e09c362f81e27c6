// The carried prop's three room sequences, each taking over the player through his external routine:
// the rolling chase (sub-state 6, kind 1: a huge prop rolls down the room's course of kind-6 points
// after the player, who runs by mashing a button and must take the dodge prompt at the kind-7 point),
// the falling trap (7: triggered by the room, it falls for 37 frames and kills the player, the partner
// or an enemy 0x2B within reach) and the dodge trap (8: a 31-frame dodge prompt; a dodge plays the
// escape, a miss the kill). The rooms create the prop, hand it its motions and set its trigger bit.
#pragma once

#include <cstdint>

class EmCarriedProp;
class EnemyBase;
struct CarriedChaseMotions;
struct MotionData;

// EMI point kinds of the sequences and the state a passing prop leaves on a marker.
enum : uint8_t { CARRIED_EMI_MARKER = 3, CARRIED_EMI_COURSE = 6, CARRIED_EMI_DODGE = 7, CARRIED_EMI_START = 8 };
enum : uint8_t { CARRIED_MARKER_PASSED = 3 };
// The chase's mash: each press adds the frames since the last press or decay, at most 159 (speed level
// counter / 20, at most 7); the counter loses 5 every decay interval of the rank.
enum : int { CARRIED_MASH_CAP = 159, CARRIED_MASH_DECAY = 5, CARRIED_MASH_PER_LEVEL = 20, CARRIED_SPEED_LEVELS = 8 };
// The falling trap reaches for 37 frames; the dodge trap's prompt lasts 31.
enum : int { CARRIED_REACH_FRAMES = 37, CARRIED_DODGE_FRAMES = 31, CARRIED_CHASE_COUNTDOWN = 75 };

struct CarriedMash {
  int counter = 0;
  int level = 0;
  int frames = 0;
};
// The decay interval of a difficulty rank: 12 frames at ranks 0 and 1, 10 at 2 and 3, 8 at 4 to 6, 7 at
// 7 to 9, 5 at 10.
int EmCarriedPropDecayInterval(int rank);
// One frame of the mash (pressed: the button's fresh press); true when the speed level changed.
bool EmCarriedPropMashStep(CarriedMash* mash, int rank, bool pressed);

// The room's commands: the chase's sixteen motion words; the falling trap's prop idle and fall motions
// and the player's and partner's kill motions; the dodge trap's prop motion, the player's kill, dodge
// and start motions and the three enemy motions.
void EmCarriedPropSetChaseMotions(EnemyBase* prop, const CarriedChaseMotions* motions);
void EmCarriedPropStartTrap(EnemyBase* prop, const MotionData* idle, const MotionData* trap,
                            const MotionData* playerKill, const MotionData* partnerKill);
void EmCarriedPropStartDodgeTrap(EnemyBase* prop, const MotionData* trap, const MotionData* playerKill,
                                 const MotionData* playerDodge, const MotionData* playerStart,
                                 const MotionData* enemy1, const MotionData* enemy2, const MotionData* enemy3);

// What the prop's own move runs: the chase trigger of a waiting kind-1 prop, the three sequence
// sub-states, the markers a flying or rolling prop passes, and room 0x11E's two collision objects.
void EmCarriedPropChaseTrigger(EmCarriedProp* prop);
void EmCarriedPropChase(EmCarriedProp* prop);
void EmCarriedPropFallTrap(EmCarriedProp* prop);
void EmCarriedPropDodgeTrap(EmCarriedProp* prop);
void EmCarriedPropMarkPoints(EmCarriedProp* prop);
void EmCarriedPropUpdateColliders(EmCarriedProp* prop);

// The player's routines (the prop is his linked unit) and the dodge prompts' callbacks.
void EmCarriedPropChaseRoutine(EnemyBase* player);
void EmCarriedPropTrapRoutine(EnemyBase* player);
void EmCarriedPropDodgeRoutine(EnemyBase* player);
void EmCarriedPropPlayerKillRoutine(EnemyBase* player);
void EmCarriedPropPartnerKillRoutine(EnemyBase* partner);
void EmCarriedPropChaseDodgeCallback(void* player, int32_t user);
void EmCarriedPropDodgeCallback(void* prop, int32_t user);
