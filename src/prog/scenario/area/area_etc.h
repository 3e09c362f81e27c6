// Areas tied to a placed scenery object (an EtcModel instance): an item area behind a crate, a wall
// that stands until a panel breaks. AreaLinkEtc ties one; while it waits, the area pass looks at the
// instance's persistent word each frame, and once bit 0 (used up) is set it unties the area and
// switches it as the instance's end state asks.
#pragma once

#include <cstdint>

// Mode 1: the area is off while the instance stands and on once it is used up; any other mode the
// other way round. An instance already used up unties the area and switches it at once; nothing when
// the area or the instance is missing.
void AreaLinkEtc(int area, int instance, int mode);
// The pass over the tied areas (AreaUpdate runs it).
void AreaEtcLinksStep();
