// Camera area selection: every frame, unless area selection is off, the controller decides which camera
// area of the room's data holds the player and applies the setting of that area's entry. Areas count
// by their state, their set (calm or alert), the game-mode mask and the area test; priority areas win
// every frame, the current area holds while it still contains the player (hysteresis), and leaving
// every area returns to the follow camera.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/camera/cam_data.h"

// The mode-mask bits the present player kind and partner state stand for.
uint8_t CamModeMask();
// The whole test: never-areas, facing within 3 pi / 4, the height window [bottom, bottom + height)
// at y + 100, then the shape in x-z.
bool CamAreaTest(const CamData* d, const CamArea& area, const Vec4* position, float yaw);
// 1 to 4 points: the convex shape checked from two opposite corners (one point takes every place).
bool CamAreaTestQuad(const CamData* d, const CamArea& area, const Vec4* position);
// 5 or more points: the even-odd count of crossings of the line x - z = const toward growing x,
// each edge taken half-open by the side of the line its ends lie on.
bool CamAreaTestPolygon(const CamData* d, const CamArea& area, const Vec4* position);
// Writes the state byte / ORs or clears flag bits of the first area with this group and id.
void CamAreaSetState(uint8_t group, uint8_t id, uint8_t state);
void CamAreaSetFlags(uint8_t group, uint8_t id, uint8_t bits);
void CamAreaClearFlags(uint8_t group, uint8_t id, uint8_t bits);
