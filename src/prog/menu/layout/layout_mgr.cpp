/*
 * Routes calls made by manager number, set and element id to one of three LayoutManager instances.
 * Calls on a whole manager get theirs from LayoutMgrGet and do nothing for an unknown number.
 * Calls on an element look it up afresh through E, where a miss gives the dummy element, so plain
 * reads and writes need no test. Those that walk or relink a tree test for the dummy first.
 */
#include "prog/menu/layout/layout_mgr.h"

#include "prog/menu/layout/layout.h"

LayoutManager g_SsScreenLayout;
LayoutManager g_SsPanelLayout;

namespace {

// Holds nothing: the elements of a manager number outside the three are its misses (the dummy).
LayoutManager g_none;

// Init and Load go through LayoutMgrGet instead, so neither can reach g_none and it stays empty.
LayoutManager& M(int manager) {
  LayoutManager* m = LayoutMgrGet(manager);
  return m ? *m : g_none;
}

// Find takes the element before the set, the reverse of the order here; both are int, so a swap
// would compile.
LayoutElement* E(int manager, int set, int element) { return M(manager).Find(element, set); }

void SetFlag(LayoutElement* e, uint8_t mask, bool on) {
  e->flags = on ? static_cast<uint8_t>(e->flags | mask) : static_cast<uint8_t>(e->flags & ~mask);
}

// The negated test also turns NaN into 0. Clamping comes before the cast because converting an
// out-of-range float is undefined; fractions are cut, so 254.9 gives 254.
uint8_t ColourByte(float v) { return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v); }

}  // namespace

LayoutManager* LayoutMgrGet(int manager) {
  switch (manager) {
    case MENU_LAYOUT_MAIN: return &g_LayoutMain;
    case MENU_LAYOUT_SCREEN: return &g_SsScreenLayout;
    case MENU_LAYOUT_PANEL: return &g_SsPanelLayout;
    default: return nullptr;
  }
}

void LayoutMgrInit(int manager, int capacity) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->Init(capacity);
}

void LayoutMgrRelease(int manager) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->Release();
}

void LayoutMgrReset(int manager) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->Reset();
}

// Mode is fixed at 0, so a filter other than 255 selects by element id, not by parent link.
int LayoutMgrLoad(int manager, const void* block, uint32_t length, int filter, int set, int bucket, int priority) {
  LayoutManager* m = LayoutMgrGet(manager);
  return m ? m->Load(static_cast<const uint8_t*>(block), length, filter, set, bucket, priority, 0) : 0;
}

void LayoutMgrUnload(int manager, int element, int set) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->Unload(element, set);
}

bool LayoutMgrIsLoaded(int manager, int set) { return M(manager).IsLoaded(set); }

void LayoutMgrSetHidden(int manager, int set, int show) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->SetHidden(set, show);
}

// Changes this element's bit alone, but the draw walk does not enter a group without it, so
// clearing it on a group hides the whole subtree.
void LayoutMgrShow(int manager, int set, int element, int on) { SetFlag(E(manager, set, element), LAYOUT_DRAWN, on != 0); }

// Reads the bit alone: an element of a hidden set can still answer true.
bool LayoutMgrShown(int manager, int set, int element) { return E(manager, set, element)->flags & LAYOUT_DRAWN; }

void LayoutMgrSetFrame(int manager, int set, int element, int frame) {
  LayoutElement* e = E(manager, set, element);
  if (!LayoutIsDummy(e)) LayoutSetFrame(e, frame);
}

// 0 is the answer both for a miss and for a track at frame 0.
int LayoutMgrFrame(int manager, int set, int element) { return E(manager, set, element)->frames[LAYOUT_FRAME_PATH]; }

int LayoutMgrEndTime(int manager, int set, int element) { return LayoutEndTime(E(manager, set, element)); }

// An ended colour track sets both low bits, so 3 can also mean that path and scale have ended.
uint8_t LayoutMgrEnded(int manager, int set, int element) { return E(manager, set, element)->endedBits; }

// Replaces the four loop bits together and keeps the upper four: 0xA5 with bits 0x02 becomes 0xA2.
void LayoutMgrSetTracks(int manager, int set, int element, uint8_t bits) {
  LayoutElement* e = E(manager, set, element);
  e->loopBits = static_cast<uint8_t>((e->loopBits & ~LAYOUT_LOOP_ALL) | (bits & LAYOUT_LOOP_ALL));
}

uint8_t LayoutMgrTracks(int manager, int set, int element) { return E(manager, set, element)->loopBits & LAYOUT_LOOP_ALL; }

void LayoutMgrSetReverse(int manager, int set, int element, uint8_t bits) {
  LayoutElement* e = E(manager, set, element);
  e->reverseBits = static_cast<uint8_t>((e->reverseBits & ~LAYOUT_LOOP_ALL) | (bits & LAYOUT_LOOP_ALL));
}

void LayoutMgrSetActive(int manager, int set, int element, int on) {
  LayoutElement* e = E(manager, set, element);
  if (!LayoutIsDummy(e)) LayoutSetActive(e, on);
}

void LayoutMgrGetPosition(int manager, int set, int element, float* x, float* y) {
  const LayoutElement* e = E(manager, set, element);
  if (x) *x = e->basePosition.x;
  if (y) *y = e->basePosition.y;
}

void LayoutMgrSetPosition(int manager, int set, int element, float x, float y) {
  LayoutElement* e = E(manager, set, element);
  e->basePosition.x = x;
  e->basePosition.y = y;
}

void LayoutMgrGetSize(int manager, int set, int element, float* width, float* height) {
  const LayoutElement* e = E(manager, set, element);
  if (width) *width = e->width;
  if (height) *height = e->height;
}

// The corners, which the draw projects, are not touched here.
void LayoutMgrSetSize(int manager, int set, int element, float width, float height) {
  LayoutElement* e = E(manager, set, element);
  e->width = width;
  e->height = height;
}

// Unlike the position and size getters, this needs a non-null array.
void LayoutMgrGetColour(int manager, int set, int element, uint8_t rgba[4]) {
  const LayoutElement* e = E(manager, set, element);
  for (int c = 0; c < 4; ++c) rgba[c] = ColourByte(e->currentColour[c]);
}

void LayoutMgrSetColour(int manager, int set, int element, const uint8_t rgba[4]) {
  LayoutElement* e = E(manager, set, element);
  for (int c = 0; c < 4; ++c) {
    e->colour[c] = rgba[c];
    e->currentColour[c] = rgba[c];
  }
}

void LayoutMgrSetPicture(int manager, int set, int element, int picture) {
  LayoutElement* e = E(manager, set, element);
  LayoutHoldPicture(e, picture);
  e->flags |= LAYOUT_DRAWN;
}

void LayoutMgrSetRotation(int manager, int set, int element, float degrees) {
  E(manager, set, element)->baseRotation.z = degrees;
}

// The child is tested before the parent is looked up, since a second miss would answer the dummy
// again. A missing parent is left to LayoutAttachChild, which ignores the dummy.
void LayoutMgrAttach(int manager, int childSet, int child, int parentSet, int parent) {
  LayoutElement* c = E(manager, childSet, child);
  if (LayoutIsDummy(c)) return;
  LayoutAttachChild(E(manager, parentSet, parent), c);
}

void LayoutMgrUpdate(int manager) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->Update();
}

// Only registers the elements; the sprites are made when LayoutElementDraw is called for each.
void LayoutMgrDraw(int manager) {
  if (LayoutManager* m = LayoutMgrGet(manager)) m->Draw();
}
