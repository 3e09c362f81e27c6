// The room objects' answers to the partner (PartnerRoom: the climbable devices), bound at start-up.
#pragma once

void ObjPartnerRoomInstall();
