// The matrix steps several room-object kinds share: hanging from a joint of another unit, the spin of
// part 0 of a small thrown model, and the random tumble its creator gives it.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

// The world matrix of the unit's joint (joint < 0 or past its parts: the unit's own), with its three
// axis rows made unit length when asked (an all-zero row becomes its own unit axis), so that a
// joint's scale does not reach what hangs from it.
Mtx44 ObjJointFrame(ModelObject* unit, int joint, bool normalise);
// The object's world matrix = its own matrix (the local one CalcMatrix builds) x the frame.
void ObjPlaceInFrame(ModelObject* object, const Mtx44& frame);
// Part 0's rotation turned by the spin (each angle wrapped to [-pi, pi]) and its local matrix rebuilt.
void ObjSpinPart0(ModelObject* object, const Vec4& spin);

// The control bits of a thrown small model (a casing, a flying model) from its creator's flags, and its
// spin: flag 0x1 collides (control 0x4); 0x2 tumbles about x and z at random (x from baseX up by
// pi/16, z from pi/32 up by pi/32, each sign at random); 0x4 spins backward about x by pi/16 to 5pi/64;
// with fixedBackSpin, 0x10 spins backward about x by pi/12. Later flags win.
enum : uint32_t { OBJ_TOSS_COLLIDE = 0x4, OBJ_TOSS_SPIN = 0x8 };
uint32_t ObjTossControl(uint32_t flags, float baseX, bool fixedBackSpin, Vec4* spin);
