// What the menus and sub-screens use of parts not built yet, as those parts will name it: the three
// layout managers by number, the message windows beyond svc_menu.h, the light manager's table lights,
// the 2D sprite list, the item showcase and the HUD's overlay.
// The screens reach all of it through their seams (prog/menu/seam); the least bodies live in the
// owners' pending.cpp.
#pragma once

#include <cstdint>

#include "prog/scenario/showcase/showcase.h"

class ModelObject;
struct SsContext;
struct ModuleRecord;

// ---- Layout managers (menu/pending.cpp) --------------------------------------------------------
// Manager 0 is the game's main one (the on-screen display is its set 33), 1 the sub-screens' screen
// layout (layout A), 2 their panel layout (layout B). Elements by (set, element id); one that is not
// loaded takes and answers nothing.
enum : int { MENU_LAYOUT_MAIN = 0, MENU_LAYOUT_SCREEN = 1, MENU_LAYOUT_PANEL = 2, MENU_LAYOUTS = 3 };
void LayoutMgrReset(int manager);
int LayoutMgrLoad(int manager, const void* block, uint32_t length, int filter, int set, int bucket, int priority);
void LayoutMgrUnload(int manager, int element, int set);
bool LayoutMgrIsLoaded(int manager, int set);
void LayoutMgrSetHidden(int manager, int set, int show);
void LayoutMgrShow(int manager, int set, int element, int on);
bool LayoutMgrShown(int manager, int set, int element);
void LayoutMgrSetFrame(int manager, int set, int element, int frame);  // every track, descendants too
int LayoutMgrFrame(int manager, int set, int element);                 // the first track's
int LayoutMgrEndTime(int manager, int set, int element);
uint8_t LayoutMgrEnded(int manager, int set, int element);  // the track-ended bits
void LayoutMgrSetTracks(int manager, int set, int element, uint8_t bits);  // the loop bits
uint8_t LayoutMgrTracks(int manager, int set, int element);
void LayoutMgrSetReverse(int manager, int set, int element, uint8_t bits);
void LayoutMgrSetActive(int manager, int set, int element, int on);
void LayoutMgrGetPosition(int manager, int set, int element, float* x, float* y);  // the base position
void LayoutMgrSetPosition(int manager, int set, int element, float x, float y);
void LayoutMgrGetSize(int manager, int set, int element, float* width, float* height);
void LayoutMgrSetSize(int manager, int set, int element, float width, float height);
void LayoutMgrGetColour(int manager, int set, int element, uint8_t rgba[4]);  // the current colour
void LayoutMgrSetColour(int manager, int set, int element, const uint8_t rgba[4]);
// The current picture, held (flip-book hold) with the drawn bit set.
void LayoutMgrSetPicture(int manager, int set, int element, int picture);
void LayoutMgrSetRotation(int manager, int set, int element, float degrees);
void LayoutMgrAttach(int manager, int childSet, int child, int parentSet, int parent);
// The per-frame update and draw of a manager (the frame loop runs the main one's).
void LayoutMgrUpdate(int manager);
void LayoutMgrDraw(int manager);

// ---- Message windows (menu/pending.cpp) -----------------------------------------------------------
void MesResume(int window);
// A question's cursor on answer n (from 0).
void MesSetCursor(int window, int answer);
uint8_t MesRunFlags(int window);  // 0x1 running, 0x2 finished
// Points message bank n at a screen's table (null: the core's again).
void MesLangReplace(int type, int kind);
// Entry n of the message colour table (the screens set entries 8 and 9).
void MesColourTableSet(int index, const uint8_t rgba[4]);

// ---- The 2D sprite list (effect/pending.cpp) ------------------------------------------------------
void Sprite2DLoadFile(int slot, const char* name);

// ---- The item showcase (scenario/pending.cpp) -----------------------------------------------------
void ShowcaseDraw();

// ---- Scenery pairs (scenario/pending.cpp) ---------------------------------------------------------
// True when the visit value is 1 and neither scenery placement of collectible i has its state bit 0.
bool SceneryPairUnset(int visitValue, int collectible);


// ---- The HUD's overlay and animation (world/pending.cpp) ------------------------------------------
void HudOverlaySave();
void HudOverlayRestore();
void HudShowAnimated();
