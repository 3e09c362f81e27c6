// The segment tests against bodies that the world's line tests (the unit bodies, the camera's line)
// and the enemy framework's shot tests share, with the two measures they are built on.
#pragma once

#include "prog/runtime/memory/vecmath.h"

// The squared distance of p to the segment a-b.
float SegPointDist2(const Vec4& a, const Vec4& b, const Vec4& p);
// A box's frame: the joint matrix with the offset's world point as its origin.
Mtx44 SegBoxFrame(const Mtx44& joint, const Vec4& offset);

// Against the box of a frame (x +-halfX, y 0 to height, z +-halfZ about the local point; a start
// inside is no entry), and against the capsule of a radius around top and base (the upright body; a
// start inside hits there). True with the entry point (out may be null).
bool EmSegHitsBox(const Vec4* from, const Vec4* to, const Mtx44* frame, const Vec4* centre, Vec4* out, float halfX,
                  float height, float halfZ);
bool EmSegHitsCapsule(const Vec4* from, const Vec4* to, const Vec4* top, const Vec4* base, Vec4* out, float radius);
