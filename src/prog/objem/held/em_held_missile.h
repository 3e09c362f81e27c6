// The held object's missiles and charges (sub-states 5 to 12): an enemy that holds an EmHeldObject
// launches it as an arcing missile, a straight missile that sticks, a sticky bomb, a rocket, a bouncing
// fuse bomb, a spinning blade, a flash charge or a stick of dynamite the player may dodge. Each launcher
// takes a velocity (null: (20, 75, 350) +-10 turned by the holder's matrix, or the object's own) and
// puts the object into its flight from where it is; the flight strikes the player and partner on its
// own, sticks, bounces, splashes or explodes.
#pragma once

#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
class EmHeldObject;
class ModelObject;
struct MotionData;
struct MotFrameTable;

// The record a launcher given none deals: reach 200, damage 400.
extern const EmAttackParam EmHeldDefaultAttack;
// The sticky bomb's fuse and first beep interval, the strike's shared counters.
enum : int { HELD_STICKY_FUSE = 63, HELD_STICKY_BEEP = 15 };
// The dynamite's prompt: offered while its fuse is below 25 and the player is within 6000.
enum : int { HELD_DYNAMITE_PROMPT_FUSE = 25 };
constexpr float HELD_DYNAMITE_PROMPT_REACH = 6000.0f;
constexpr float HELD_ROCKET_REACH = 500.0f;

// The launchers (an attack of null deals the default record). The straight missile and the rocket keep
// their holder: they show and hide with it and go when it dies.
void EmHeldObjectLaunchArc(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack, float gravity);
void EmHeldObjectLaunchStraight(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack);
void EmHeldObjectLaunchSticky(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack);
void EmHeldObjectLaunchRocket(ModelObject* object, EnemyBase* thrower, const Vec4* velocity,
                              const EmAttackParam* attack);
void EmHeldObjectLaunchFuseBomb(ModelObject* object, const Vec4* velocity, int fuse);
void EmHeldObjectLaunchBlade(ModelObject* object, const Vec4* velocity, const EmAttackParam* attack);
void EmHeldObjectLaunchFlash(ModelObject* object, const Vec4* velocity, int fuse);
void EmHeldObjectLaunchDynamite(ModelObject* object, const Vec4* velocity, int fuse, const MotionData* back,
                                const MotFrameTable* backTable, const MotionData* front, const MotionData* side);

// One frame of a missile state (the object's dispatch for sub-states 5 to 12).
void EmHeldMissileStep(EmHeldObject* object);
// A shot that reached a charge (sticky bomb, rocket, fuse bomb, dynamite): it goes off; false for the
// other states, which the object's own hit intake answers.
bool EmHeldMissileShot(EmHeldObject* object);

// The dynamite's prompt callback (the object as target) and the player's three dodges of it, run as
// his external routine.
void EmHeldObjectDodgePrompt(void* object, int32_t user);
void EmHeldObjectDodgeFront(EnemyBase* player);
void EmHeldObjectDodgeSide(EnemyBase* player);
void EmHeldObjectDodgeBack(EnemyBase* player);
