// The one road of every ray or blast shot in the game, the player's and the enemies': WepShoot finds
// the characters a shot reaches (the enemy framework's hit tests), posts a hit into each, spawns the
// impact where it meets the scenery, reports misses to the adaptive difficulty and counts the player's
// shots and hits. WepHitArea is the plain form for blasts and swings that only posts hits. The code below
// the player reaches both through the enemy code's shot port (EmShotPort), which the weapons fill.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach);

// How many characters a shot of the kind may pass through (the firepower level counts for kind 1).
int WepPierceCount(int kind, int firepowerLevel);
// Whether the kind's target search is the area test (kind 46 only while the line switch is off).
bool WepAreaKind(int kind, bool kind46Line);
// The rank event a miss of the kind reports, 0 for none (kinds 11 and 12 only at a multiple of 5
// rounds left).
int WepMissEvent(int kind, int roundsLeft);
// Whether the weapon's shots count in the results statistics (the spread pellets' flag leaves out
// weapons 7, 8 and 33).
bool WepShotCounted(uint32_t weapon, bool spread);

// Every character the area test finds within reach of the centre (at most max, at most 20) gets the
// hit; the number found.
int WepHitArea(const Vec4* centre, int kind, float reach, int max);
// A shot's splash where its segment crosses a water surface in sight.
void WepShotWaterSplash(const Vec4* from, const Vec4* to, int kind);
