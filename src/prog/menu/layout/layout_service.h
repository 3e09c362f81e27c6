// The main layout instance as the game states, the runtime's card screen and the world core's form
// reach it: elements by (set, element id); an element that is not loaded takes writes without effect
// and answers zeros.
#pragma once

#include <cstdint>

#include "prog/world/seam/world_menu_port.h"  // LayoutPlace

// Element flags (bit 8 highlight), frames and animations, the set's time, and the report viewer's flag.
void LayoutFlagSet(int set, int element, uint32_t mask, int on);
void LayoutFrameSet(int set, int element, int frame);
// The element shows picture `picture` of its texture set, held against its flip-book.
void LayoutPictureHold(int set, int element, int picture);
void LayoutAnimReset(int set, int element);
void LayoutAnimStart(int set, int element, int frame);
void LayoutSetTime(int set, int frame);
void LayoutViewerFlagSet(int on);
void LayoutElementShow(int set, int element, int on);
void LayoutElementPosSet(int set, int element, float x, float y);

// An element's place (LayoutPlace, the world's menu port), style, rotation, tracks, scroll, scale,
// size, reference, alpha and track frames.
LayoutPlace LayoutElementPlaceGet(int set, int element);
void LayoutElementPlaceSet(int set, int element, const LayoutPlace& place);

// Sets the style flag (0x02) and the style byte.
void LayoutElementStyleSet(int set, int element, int style);
void LayoutElementRotationSet(int set, int element, float x, float y, float z);  // degrees

// Drops animation track n (0 to 5) of the element.
void LayoutElementTrackDrop(int set, int element, int track);
void LayoutElementScrollSet(int set, int element, float first, float second);
void LayoutElementScaleSet(int set, int element, float x, float y);
void LayoutElementSizeGet(int set, int element, float* width, float* height);
void LayoutElementSizeSet(int set, int element, float width, float height);
float LayoutElementReference(int set, int element);
uint8_t LayoutElementAlpha(int set, int element);

// The first (0) or second (1) track frame counter.
uint16_t LayoutElementTrackFrame(int set, int element, int which);
void LayoutElementTrackFrameSet(int set, int element, int which, uint16_t frame);

// The layout state the HUD reads and writes; an element that is not loaded takes and answers
// nothing (zeros, not loaded, hidden).
bool LayoutIsLoaded(int set);
bool LayoutElementShown(int set, int element);
void LayoutElementTracksSet(int set, int element, uint8_t bits);  // the low four bits
uint8_t LayoutElementTracks(int set, int element);
int LayoutElementEndTime(int set, int element);  // the last key time of the element's last track
void LayoutElementImageFrameSet(int set, int element, int frame);
void LayoutElementColoursGet(int set, int element, uint8_t colours[2][4]);
void LayoutElementColoursSet(int set, int element, const uint8_t colours[2][4]);
int LayoutElementPatternGet(int set, int element);
void LayoutElementPatternSet(int set, int element, int pattern);  // and the element's flag bit 0x4
// The child element follows the parent element.
void LayoutAttachChild(int childSet, int child, int parentSet, int parent);
