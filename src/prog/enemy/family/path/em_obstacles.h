// What stands in a walking member's way: doors (id 0x51), topplers (id 0x55) and vault panels (id
// 0x56). A door or toppler that blocks the way is opened, pushed or waited at (sub-state 61, one
// climber at a time near each other); a carrying member opens, breaks and pushes instead of waiting.
// And the door and toppler operations the door-bashing routines call.
#pragma once

#include <cstdint>

class EmCommon;

// 1 when a routine was set (or a carrying member opened or pushed its way).
int EmTryBashDoor(EmCommon* unit, int flag);
int EmTryBashToppler(EmCommon* unit);
// The vault probe: 0 none, 1 vault, 2 jump down behind, 3 climb through a broken panel, 4 wait.
int EmCommonVaultProbe(EmCommon* unit);
int EmVaultAhead(EmCommon* unit);

int EmDoorAhead(EmCommon* unit);
// Acts on the doors in front by mode (0 strike, 1 strike or open, 2 force); 2 when one was forced, 1
// when doors were struck or opened, else 0.
int EmStrikeDoors(EmCommon* unit, int mode);
int EmTopplerAhead(EmCommon* unit);
void EmPushTopplers(EmCommon* unit, int mode);
