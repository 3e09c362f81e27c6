// The layout managers by number, as the menus and sub-screens reach them: manager 0 is the game's main
// one (g_LayoutMain, the on-screen display is its set 33), 1 the sub-screens' screen layout (layout
// A: backgrounds, tabs, cursors, money) and 2 their panel layout (layout B: icon panels and count
// labels). Elements by (set, element id), each call on the element the manager's Find answers: one
// that is not loaded, or a manager number outside these, takes writes without effect and answers
// zeros.
#pragma once

#include <cstdint>

class LayoutManager;

enum : int { MENU_LAYOUT_MAIN = 0, MENU_LAYOUT_SCREEN = 1, MENU_LAYOUT_PANEL = 2, MENU_LAYOUTS = 3 };
// The room the boot gives layouts A and B: a pause visit's sizes (the communicator's are smaller).
enum : int { MENU_LAYOUT_SCREEN_ELEMENTS = 512, MENU_LAYOUT_PANEL_ELEMENTS = 434 };

extern LayoutManager g_SsScreenLayout;
extern LayoutManager g_SsPanelLayout;

// The manager of a number, or null.
LayoutManager* LayoutMgrGet(int manager);
// Room for `capacity` elements from the current memory area (the boot gives layouts A and B theirs),
// and the elements' block given back.
void LayoutMgrInit(int manager, int capacity);
void LayoutMgrRelease(int manager);

void LayoutMgrReset(int manager);
int LayoutMgrLoad(int manager, const void* block, uint32_t length, int filter, int set, int bucket, int priority);
void LayoutMgrUnload(int manager, int element, int set);
bool LayoutMgrIsLoaded(int manager, int set);
void LayoutMgrSetHidden(int manager, int set, int show);  // 0 hides, 1 shows
void LayoutMgrShow(int manager, int set, int element, int on);  // the drawn bit
bool LayoutMgrShown(int manager, int set, int element);
void LayoutMgrSetFrame(int manager, int set, int element, int frame);  // every track, descendants too
int LayoutMgrFrame(int manager, int set, int element);                 // the path track's
int LayoutMgrEndTime(int manager, int set, int element);  // the length of the last track present
uint8_t LayoutMgrEnded(int manager, int set, int element);  // the track-ended bits
void LayoutMgrSetTracks(int manager, int set, int element, uint8_t bits);  // the four loop bits
uint8_t LayoutMgrTracks(int manager, int set, int element);
void LayoutMgrSetReverse(int manager, int set, int element, uint8_t bits);  // the four reverse bits
void LayoutMgrSetActive(int manager, int set, int element, int on);  // the animated bit, descendants too
void LayoutMgrGetPosition(int manager, int set, int element, float* x, float* y);  // the base position
void LayoutMgrSetPosition(int manager, int set, int element, float x, float y);
void LayoutMgrGetSize(int manager, int set, int element, float* width, float* height);
void LayoutMgrSetSize(int manager, int set, int element, float width, float height);
// The colour as drawn (the current colour, R G B A), and a colour set as both the element's colour and
// its current one, so that it shows at once and stays through the updates.
void LayoutMgrGetColour(int manager, int set, int element, uint8_t rgba[4]);
void LayoutMgrSetColour(int manager, int set, int element, const uint8_t rgba[4]);
// The current picture, held against the flip-book, with the drawn bit set.
void LayoutMgrSetPicture(int manager, int set, int element, int picture);
// The turn in the screen's plane: the base rotation about z.
void LayoutMgrSetRotation(int manager, int set, int element, float degrees);
// The child made the parent's first child (both of the manager; nothing when either is not loaded).
void LayoutMgrAttach(int manager, int childSet, int child, int parentSet, int parent);
// The per-frame update and draw of a manager (the frame loop runs the main one's, a visit the two
// screen layouts').
void LayoutMgrUpdate(int manager);
void LayoutMgrDraw(int manager);
