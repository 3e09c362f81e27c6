// The knife family: normal sub-state 11 and the weapon-ready hook of the knife's own modules ("rel/
// wep16.rel", "rel/wep26.rel"). It readies the knife (handing the held weapon over when it came from
// it), holds it, slashes with a swept blade test and puts it away.
#pragma once

#include <cstdint>

class PlayerBase;

void WepFamilyKnife(PlayerBase* player);

// The blade of a player kind: the hand point (on the hand joint's x axis) and the tip (the reach along
// the tip joint's negative x axis), the slash frames in which the blade is live, and those in which it
// strikes at full force (the others pass the spread flag).
struct PlKnifeReach {
  int handJoint;
  float handOffset;
  int tipJoint;
  float reach;
  float firstLive, lastLive;
  float fullFrom, fullTo;
};
PlKnifeReach PlKnifeReachOf(uint8_t kind);
