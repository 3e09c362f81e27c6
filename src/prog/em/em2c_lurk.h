// Type 0x2C above the player: hidden 4000 over him it follows him, sheds dust, offers a prompt and
// drops to bite, or sends its second body (variant 1, `partner`) to drop instead; the scripted
// entrance and the drop-in that waits for the room's release signal; and the second body's own two
// states.
#pragma once

#include "prog/em/em2c.h"

// The variant-1 unit of the room (live, with hit points), kept once found.
void Em2cFindPartner(Em2c* unit);
// A live door (id 0x51) or object enemy 0x5E with hit points within 2000.
bool Em2cDoorNear(const Em2c* unit);
// Inside none of room 0x221's three zones.
bool Em2cOutsideZones(const Em2c* unit);
// Over the player at height 4330, moved to the nearest drop point (EMI kind 18) at least 1000 from him.
void Em2cPlaceAbove(Em2c* unit);
// Over the player: his root point (at a scale), his height + the lift, the yaw turned to face him.
void Em2cAbovePlayer(Em2c* unit, float scale, float lift);

void Em2cLurk(Em2c* unit);
void Em2cSendPartner(Em2c* unit);
void Em2cDropToFloor(Em2c* unit);
void Em2cLurkAmbush(Em2c* unit);
void Em2cEntrance(Em2c* unit);
void Em2cDropIn(Em2c* unit);
void Em2cPartnerLurk(Em2c* unit);
void Em2cPartnerDrop(Em2c* unit);
