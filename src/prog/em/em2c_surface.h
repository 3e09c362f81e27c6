// Type 0x2C on walls and ceilings: the surface alignment that keeps the body on a surface, the righting
// while falling, the leaps onto the ceiling and the room's portal, and the clinging states (the leaps
// 16 to 18, the settle 27, cling 28, crawl 29, the bite from the surface 30, the turn 31 and the let-go
// fall 32).
#pragma once

#include "prog/em/em2c.h"

// The body turned by factor x the angle toward the mean normal of four rays under it and set onto the
// surface under it; true when a surface was under it. A turn axis too short to point anywhere (the up
// axis near but not at the opposite of the normal) is taken as (0, 0, 1).
bool Em2cSurfaceAlign(Em2c* unit, float factor);
// The turn of the body's up axis toward a normal by a factor of the angle between them.
void Em2cTurnUpToward(Em2c* unit, const Vec4& normal, float factor);
void Em2cRightUp(Em2c* unit);
bool Em2cAtEdge(const Em2c* unit);
float Em2cLocalBearing(const Em2c* unit, const Vec4& point);
bool Em2cNearNoGoPoint(const Em2c* unit);
bool Em2cCeilingJumpCheck(Em2c* unit);
bool Em2cPortalAmbush(Em2c* unit);
// The world matrix turned by an angle about one of the body's own axes ('x', 'y', 'z'), its translation
// the position.
void Em2cTurnBody(Em2c* unit, int axis, float angle);

void Em2cLeapFlip(Em2c* unit);
void Em2cLeapCeiling(Em2c* unit);
void Em2cLeapVanish(Em2c* unit);
void Em2cSettle(Em2c* unit);
void Em2cCling(Em2c* unit);
void Em2cCrawl(Em2c* unit);
void Em2cSurfaceBite(Em2c* unit);
void Em2cSurfaceTurn(Em2c* unit);
void Em2cLetGo(Em2c* unit);
