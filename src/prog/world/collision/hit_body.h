// HitBody: the collision body every model object carries: an upright cylinder or box on the unit's
// origin or on one of its joints. Once per frame its owner pushes it apart from the other units
// (UnitPushApart) and sweeps it against the walls and floors of the room (HitBodyCheckBg). The body's
// flags double as the query flags of the background sweep.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class FrameObject;
class HitSystem;

enum : uint16_t {
  HIT_BODY_LINE_TESTS = 0x1,  // the sweep runs a line test before and after the sphere sweep
  HIT_BODY_BOX = 0x2,         // an upright box: radius = half size x, push radius = half size z
  HIT_BODY_RANK1 = 0x4,
  HIT_BODY_RANK2 = 0x8,
  HIT_BODY_RANK3 = 0x10,
  HIT_BODY_RANK_MASK = 0x1C,
  HIT_BODY_BACKGROUND = 0x100,  // background collision on
  HIT_BODY_PUSH = 0x200,        // unit pushing and line hits on units on
  HIT_BODY_ON = HIT_BODY_BACKGROUND | HIT_BODY_PUSH,
};
enum : uint16_t { HIT_BODY_STATE_NO_PREVIOUS = 0x1 };  // the stored previous centre is not valid

struct HitBody {
  float offset[4] = {};    // base point in the unit's frame (rotated by its Euler rotation)
  float radius = 0.0f;     // of the background sweep; a box's half size in x
  float pushRadius = 0.0f;  // of pushing and cylinder line hits; a box's half size in z; 0: no pushing
  float height = 0.0f;     // half height in pushes, line-hit cylinder height, a box's half height
  uint16_t joint = 0;      // joint number + 1 that carries the body, 0 the unit's position
  uint16_t flags = 0;
  // The centres follow the fields above in the same 64 bytes: a push pass reads all of them of every
  // member of a pool for every unit that pushes.
  Vec4 centre{};      // world centre, refreshed by every push pass
  Vec4 prevCentre{};  // at the end of the last push pass
  float targetRadius = 0.0f;
  float targetPushRadius = 0.0f;
  uint16_t changeFrames = 0;  // frames left in a size change
  uint16_t state = 0;
  ModelObject* linked = nullptr;  // a unit carried with every correction
  int32_t value = 0;
  HitBody* next = nullptr;  // further bodies of the same unit, tested before the main one
};

// ---- Operations -------------------------------------------------------------------------------------

// Fills the body: the targets equal the sizes, flags | 0x301, the previous centre marked not valid.
void HitBodyInit(HitBody* body, float ox, float oy, float oz, float radius, float pushRadius, int32_t value,
                 float height, uint16_t joint, uint16_t flags, uint16_t changeFrames);
// frames 0: at once; above 0: a change over that many HitBodySteps; below 0: from 100 over -frames.
void HitBodySetSize(HitBody* body, float radius, float pushRadius, int frames);
// One step of a size change; the frames left.
int HitBodyStep(HitBody* body);
// Rank 1, 2 or 3 (other values: none); the new flags.
uint16_t HitBodySetMode(HitBody* body, int mode);
int HitBodyRank(const HitBody* body);
// Background collision and pushing on or off together.
void HitBodySwitch(HitBody* body, bool on);
// Carries the unit with every correction (its own collision switched off), and lets it go again.
void HitBodyLink(HitBody* body, ModelObject* linked);
void HitBodyUnlink(ModelObject* unit);
// Fills a further body like HitBodyInit (flags | 0x300) and appends it to the chain.
void HitBodyAddChained(HitBody* main, HitBody* extra, float ox, float oy, float oz, float radius, float pushRadius,
                       float height, uint16_t joint, uint16_t flags);

// The body's world centre: its offset turned by the unit's rotation from the joint or the unit.
void HitBodyGetCentre(const HitBody* body, const ModelObject* unit, Vec4* out);
// The previous and current centres of the background sweep (raised by the radius).
void HitBodyGetCentres(const HitBody* body, const ModelObject* unit, Vec4* previous, Vec4* current);
// Sweeps the unit's bodies from where they were to where they are against the system's walls, moves
// the unit out and drops it onto a floor within 1000; non-zero when a body was moved.
int HitBodyCheckBg(HitSystem* system, ModelObject* unit, uint32_t mask);
// The same without the floor drop and the box probes.
int HitBodyCheckBgMask(HitSystem* system, ModelObject* unit, uint32_t mask);
// A box body's twelve probes against HitSysSat.
int HitBodyCheckBox(ModelObject* unit);
// One push pass of the unit against every other unit with pushing on (characters, then room objects).
void UnitPushApart(ModelObject* unit);
// Moves the unit, its joints and matrices by v.
void UnitShiftBy(ModelObject* unit, const Vec4* v);

// Segment against one unit's body (boxes with query flag 0x1, cylinders with 0x2); 1 with the point,
// else 0 and out = to.
int UnitLineHitBody(Vec4* out, ModelObject* unit, const Vec4* from, const Vec4* to, uint32_t flags);
// The nearest body hit among the characters (the player only with query flag 0x4) or the room
// objects (not those of id 2).
bool UnitsLineHitNearest(Vec4* out, Vec4* out2, const Vec4* from, const Vec4* to, uint32_t flags);
bool ObjsLineHitNearest(Vec4* out, Vec4* out2, const Vec4* from, const Vec4* to, uint32_t flags);
// Segment against the body's upright capsule (radius 0.75 x the body's).
int HitCapsuleLineTest(const ModelObject* unit, const HitBody* body, const Vec4* from, const Vec4* to, Vec4* out);

// ---- Shared geometric tests ---------------------------------------------------------------------

// On the inner side of all four edges in x-z (either winding).
bool HitPointInQuad(const Vec4 quad[4], const Vec4& p);
bool HitBoxesOverlap(const ModelObject* a, const ModelObject* b);
bool HitPointInHexahedron(const Vec4 corners[8], const Vec4* point, float tolerance);
bool HitSegmentInHexahedron(const Vec4 corners[8], const Vec4* a, const Vec4* b, float r);
bool HitSegmentNearSphere(const Vec4* centre, float r1, const Vec4* a, const Vec4* b, float r2);
// The yaw reduced to a quarter turn 0 to 3.
int HitQuarterTurn(float yaw);

