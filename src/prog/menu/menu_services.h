// What the menus and sub-screens use of parts not built yet, as those parts will name it: the item
// showcase, the scenery pairs, the HUD's overlay, and the shares of the sub-screens that other modules
// own (the request and visit end, the case, shop and communicator screens, the figures).
// The screens reach all of it through their seams (prog/menu/seam); the least bodies live in the
// owners' pending.cpp.
#pragma once

#include <cstdint>

#include "prog/scenario/showcase/showcase.h"

class ModelObject;
struct SsContext;
struct ModuleRecord;

// ---- The item showcase (scenario/pending.cpp) -----------------------------------------------------
void ShowcaseDraw();

// ---- Scenery pairs (scenario/pending.cpp) ---------------------------------------------------------
// True when the visit value is 1 and neither scenery placement of collectible i has its state bit 0.
bool SceneryPairUnset(int visitValue, int collectible);


// ---- The HUD's overlay and animation (world/pending.cpp) ------------------------------------------
void HudOverlaySave();
void HudOverlayRestore();
void HudShowAnimated();

// ---- The other share of the sub-screens (menu/pending.cpp) ----------------------------------------
// The visit end the visit body chains its task into.
void SsVisitEnd(uint32_t argument);
// The weapon data file of the scenario kind for a weapon number; the three figures in screen model
// slots 0, 1 and 3.
void SsWeaponFileName(char* buffer, uint32_t size, int weaponNumber);
void SsFiguresBuild(int weaponNumber, int variant);
// The anchor element of a panel set's count label.
int SsCountAnchor(int panelSet);
// The last communicator call heard (24: none).
uint32_t SsCommLastCall();
