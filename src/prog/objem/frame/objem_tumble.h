// Three points held at rigid distances that fall onto a floor plane and bounce: the tumble of the held
// object, the board and the projectile. The class draws its bounce factors and plays its landing; the
// points, the relaxation and the matrix they give are kept here.
#pragma once

#include "prog/runtime/memory/vecmath.h"

struct ObjemTumble {
  Vec4 point[3]{};
  Vec4 previous[3]{};
  Vec4 velocity[3]{};
  float rest[3] = {};  // lengths 0-1, 1-2, 2-0
};

// The local triangle through the matrix, and its rest lengths.
void ObjemTumbleStart(ObjemTumble* t, const Mtx44& world, const float local[3][3]);
// A launch's velocities: point 0 the velocity, points 1 and 2 it turned about the vertical by its yaw
// plus and minus a right angle (yaw 0 when it has no level part).
void ObjemTumbleSpread(ObjemTumble* t, const Vec4& velocity);
// One frame: each point loses the gravity and moves; 30 passes over the edges move both ends by half
// the length error (a pair on one point has no direction and is left alone), and an end below the floor
// is put on it and marked in contact.
void ObjemTumbleMove(ObjemTumble* t, float gravity, float floor, bool contact[3]);
// Point i's velocity after the move: in contact x and z times keep and y reversed times bounce (an
// upward speed not above the gravity stops); otherwise its displacement; then all times 0.999.
void ObjemTumbleVelocity(ObjemTumble* t, int i, bool contact, float keep, float bounce, float gravity);
// The matrix the points give: z along 0 - 1, y along (0 - 1) x (2 - 1), x = y x z (a zero axis stays
// zero), placed so that local point 0 lies on point 0.
void ObjemTumbleMatrix(const ObjemTumble& t, const float local0[3], Mtx44* world);
// The sum of the squared velocity components: below 25 the tumble is at rest.
float ObjemTumbleEnergy(const ObjemTumble& t);
constexpr float OBJEM_TUMBLE_REST = 25.0f;
