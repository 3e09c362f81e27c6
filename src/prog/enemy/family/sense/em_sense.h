// Perception and the pursuit target of the common family: every frame, before its routine runs, a
// member refreshes what it knows of the player and the partner (sight, route distances, the next route
// point toward each) and decides where its movement routines head this frame (the move target): the
// player or a flanking point beside him, the front of the player while near, the partner when she is
// the nearer prey, home, a scripted goal, or away from the player while fleeing. Only the member the
// route planner picked this frame re-plans; the others keep the last frame's answers.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EmCommon;

void EmCommonUpdateTarget(EmCommon* unit);
// 1 when the member should chase the partner instead of the player.
int EmCommonPreferPartner(EmCommon* unit);
// 1 when the enemy-walls line (mask 0x404000) from 1500 above the member toward 1500 above the player
// is clear over its first 5000.
int EmPlayerInView(EmCommon* unit);
// 1 when the two segments 300 to either side, 500 up and 5000 ahead of the frame are clear on the
// enemy-walls system (mask 0x404000).
int EmCommonSideClear(const Vec4& at, float yaw);
// 1 when the member (else its part 4, part 2 for variant 24 with player kind 2) projects in front of
// the camera strictly inside the 512 x 448 screen.
int EmOnScreen(EmCommon* unit);
// 1 when all three probes (0 and +-300 to the side, 500 up, 800 ahead of the frame turned by yaw at
// the member) meet main-system triangles sharing a bit with mask.
int EmCommonWallProbe(EmCommon* unit, uint32_t mask, float yaw);

// The member's view of the player: turned away (90 degrees or more from his facing toward the
// member), facing it within a half-angle, the height difference (player minus member).
bool EmPlayerTurnedAway(const EmCommon* unit);
bool EmPlayerFaces(const EmCommon* unit, float halfAngle);
float EmPlayerHeightDiff(const EmCommon* unit);

