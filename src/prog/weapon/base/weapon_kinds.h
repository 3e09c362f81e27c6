// The weapons' built-in room-object kinds, whose constructor registers with the room-object factory
// from a static initializer of weapon_kinds.cpp.
#pragma once

// The registration's link anchor: the roof names it, so that the constructor is linked in.
void WeaponKindsAnchor();
