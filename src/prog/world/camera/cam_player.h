// The player as the camera reads it (g_PlayerUnit): its position, yaw, world matrix and the world
// positions and matrices of its parts. A missing player or part reads as the identity at the origin
// (or the player itself), so the camera runs in rooms without one.
#pragma once

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

ModelObject* CamPlayer();
Vec4 CamPlayerPosition();
float CamPlayerYaw();
Mtx44 CamPlayerMatrix();
// Part n's world matrix (the unit's when it has no such part) and its position.
Mtx44 CamPartMatrix(const ModelObject* unit, int n);
Vec4 CamPartPosition(const ModelObject* unit, int n);
// The midpoint of the player's parts 32 and 33 (the head), with w 0.5.
Vec4 CamPlayerHead();
// A point and a direction through a matrix (w 1), and back through its inverse.
Vec4 CamToWorld(const Mtx44& m, const Vec4& local);
Vec4 CamToLocal(const Mtx44& m, const Vec4& world);
Vec4 CamDirToWorld(const Mtx44& m, const Vec4& local);
Vec4 CamDirToLocal(const Mtx44& m, const Vec4& world);
