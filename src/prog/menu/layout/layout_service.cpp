// The main layout instance as the game states, the runtime's card screen and the world core's form
// reach it: elements by (set, element id), each call on the element LayoutFind answers, so an element that
// is not loaded takes writes without effect and answers zeros. Calls the menus make of every manager
// are those of layout_mgr.h on the main one.
#include "prog/menu/layout/layout_service.h"

#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/world/seam/world_menu_port.h"

namespace {

LayoutElement* E(int set, int element) { return LayoutFind(element, set); }

}  // namespace

// ---- The game states' and the runtime's calls ---------------------------------------------------------

void LayoutFlagSet(int set, int element, uint32_t mask, int on) {
  LayoutElement* e = E(set, element);
  const auto bits = static_cast<uint8_t>(mask);
  e->flags = on ? static_cast<uint8_t>(e->flags | bits) : static_cast<uint8_t>(e->flags & ~bits);
}

void LayoutFrameSet(int set, int element, int frame) { LayoutSetFrame(E(set, element), frame); }

void LayoutPictureHold(int set, int element, int picture) {
  LayoutElement* e = E(set, element);
  if (!LayoutIsDummy(e)) LayoutHoldPicture(e, picture);
}

// Reset: held at frame 0; started: from the frame, animated again.
void LayoutAnimReset(int set, int element) {
  LayoutElement* e = E(set, element);
  LayoutSetActive(e, 0);
  LayoutSetFrame(e, 0);
}

void LayoutAnimStart(int set, int element, int frame) {
  LayoutElement* e = E(set, element);
  LayoutSetFrame(e, frame);
  LayoutSetActive(e, 1);
}

// Every tree of the set from its top (an element whose parent is not of the set) to the frame.
void LayoutSetTime(int set, int frame) {
  LayoutManager& m = g_LayoutMain;
  for (uint32_t i = 0; i < m.Capacity(); ++i) {
    LayoutElement* e = &m.Elements()[i];
    if (e->flags == LAYOUT_FREE || e->setId != set) continue;
    if (!e->parent || e->parent->setId != set) LayoutSetFrame(e, frame);
  }
}

void LayoutViewerFlagSet(int on) { g_LayoutMain.SetViewerFlag(on); }
void LayoutElementShow(int set, int element, int on) { LayoutMgrShow(MENU_LAYOUT_MAIN, set, element, on); }
void LayoutElementPosSet(int set, int element, float x, float y) { LayoutMgrSetPosition(MENU_LAYOUT_MAIN, set, element, x, y); }

// ---- The world core's form ---------------------------------------------------------------------------

LayoutPlace LayoutElementPlaceGet(int set, int element) {
  const Vec4& p = E(set, element)->basePosition;
  return LayoutPlace{p.x, p.y, {p.z, p.w}};
}

void LayoutElementPlaceSet(int set, int element, const LayoutPlace& place) {
  E(set, element)->basePosition = Vec4{place.x, place.y, place.extra[0], place.extra[1]};
}

// A style and an image frame are the picture shown, held against the flip-book.
void LayoutElementStyleSet(int set, int element, int style) { LayoutHoldPicture(E(set, element), style); }
void LayoutElementImageFrameSet(int set, int element, int frame) { LayoutHoldPicture(E(set, element), frame); }

void LayoutElementRotationSet(int set, int element, float x, float y, float z) {
  Vec4& r = E(set, element)->baseRotation;
  r.x = x, r.y = y, r.z = z;
}

void LayoutElementTrackDrop(int set, int element, int track) {
  LayoutElement* e = E(set, element);
  switch (track) {
    case 0:
    case 1: e->pathCurve = nullptr; break;
    case 2: e->pathTime = LayoutTrack{}; break;
    case 3: e->scaleTrack = LayoutTrack{}; break;
    case 4: e->colourTrack = LayoutTrack{}; break;
    case 5: e->rotationTrack = LayoutTrack{}; break;
    default: break;
  }
}

// The two scroll values are the texture rectangle's u range, the two scales its v range.
void LayoutElementScrollSet(int set, int element, float first, float second) {
  LayoutElement* e = E(set, element);
  e->textureRect[0] = first, e->textureRect[1] = second;
}

void LayoutElementScaleSet(int set, int element, float x, float y) {
  LayoutElement* e = E(set, element);
  e->textureRect[2] = x, e->textureRect[3] = y;
}

void LayoutElementSizeGet(int set, int element, float* width, float* height) {
  LayoutMgrGetSize(MENU_LAYOUT_MAIN, set, element, width, height);
}

void LayoutElementSizeSet(int set, int element, float width, float height) {
  LayoutMgrSetSize(MENU_LAYOUT_MAIN, set, element, width, height);
}

// The reference value of the zoom bar's marks: the element's own base y.
float LayoutElementReference(int set, int element) { return E(set, element)->basePosition.y; }

uint8_t LayoutElementAlpha(int set, int element) {
  const float a = E(set, element)->currentColour[3];
  return !(a > 0.0f) ? 0 : a >= 255.0f ? 255 : static_cast<uint8_t>(a);
}

uint16_t LayoutElementTrackFrame(int set, int element, int which) {
  return which >= 0 && which < 4 ? static_cast<uint16_t>(E(set, element)->frames[which]) : 0;
}

void LayoutElementTrackFrameSet(int set, int element, int which, uint16_t frame) {
  if (which >= 0 && which < 4) E(set, element)->frames[which] = static_cast<int16_t>(frame);
}

bool LayoutIsLoaded(int set) { return LayoutMgrIsLoaded(MENU_LAYOUT_MAIN, set); }
bool LayoutElementShown(int set, int element) { return LayoutMgrShown(MENU_LAYOUT_MAIN, set, element); }
void LayoutElementTracksSet(int set, int element, uint8_t bits) { LayoutMgrSetTracks(MENU_LAYOUT_MAIN, set, element, bits); }
uint8_t LayoutElementTracks(int set, int element) { return LayoutMgrTracks(MENU_LAYOUT_MAIN, set, element); }
int LayoutElementEndTime(int set, int element) { return LayoutMgrEndTime(MENU_LAYOUT_MAIN, set, element); }

void LayoutElementColoursGet(int set, int element, uint8_t colours[2][4]) {
  const LayoutElement* e = E(set, element);
  for (int c = 0; c < 4; ++c) colours[0][c] = e->colour[c], colours[1][c] = e->colour2[c];
}

void LayoutElementColoursSet(int set, int element, const uint8_t colours[2][4]) {
  LayoutElement* e = E(set, element);
  for (int c = 0; c < 4; ++c) e->colour[c] = colours[0][c], e->colour2[c] = colours[1][c];
}

// The pattern is the second picture, held against its flip-book.
int LayoutElementPatternGet(int set, int element) { return E(set, element)->picture2; }

void LayoutElementPatternSet(int set, int element, int pattern) {
  LayoutElement* e = E(set, element);
  e->picture2 = static_cast<uint8_t>(pattern);
  e->textureFlags |= LAYOUT_TEX_HOLD_SECOND;
}

void LayoutAttachChild(int childSet, int child, int parentSet, int parent) {
  LayoutMgrAttach(MENU_LAYOUT_MAIN, childSet, child, parentSet, parent);
}
