// The main layout instance as the game states, the runtime's card screen and the world core's form
// reach it: elements by (set, element id); an element that is not loaded takes writes without effect
// and answers zeros.
#pragma once

#include <cstdint>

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
