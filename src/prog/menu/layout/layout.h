// The screen-layout manager: trees of layout elements loaded from layout data blocks into numbered
// sets (0 to 255), found by (element id, set), animated by their key tracks and texture flip-books
// and drawn every frame as 2D sprites. The main instance (g_LayoutMain) serves the whole game; the
// sub-screens keep two of their own (layout_mgr.h numbers the three).
//
// Blocks are checked whole against their length before anything is made of them: a block whose
// records or tracks leave it loads nothing and says so (RoomBlockLastError, "layout block: ...").
// Elements reference the block (it must outlive them); the fitted path curves are the manager's own.
#pragma once

#include <cstdint>

#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/seam/rt_menu_port.h"  // the element filter (LAYOUT_ALL) and the highlight flag
#include "prog/world/curve/curve_path.h"

class LayoutManager;

enum : uint32_t { LAYOUT_SETS = 256, LAYOUT_SET_WORDS = LAYOUT_SETS / 32, LAYOUT_ANY = 255 };

// The element's flags byte.
enum : uint8_t {
  LAYOUT_FREE = 255,
  LAYOUT_LIVE = 0x1,
  LAYOUT_LOADING = 0x2,   // made by the load that runs
  LAYOUT_ANIMATED = 0x4,
  LAYOUT_DRAWN = 0x8,
  LAYOUT_NEW_FLAGS = LAYOUT_LIVE | LAYOUT_ANIMATED | LAYOUT_DRAWN,
  LAYOUT_LOADED_FLAGS = LAYOUT_NEW_FLAGS | LAYOUT_LOADING,
};
// Kinds: groups carry their children, hidden placeholders draw nothing, every other kind is drawn.
enum : uint8_t { LAYOUT_KIND_GROUP = 1, LAYOUT_KIND_HIDDEN = 2 };
// Tracks by their loop and reverse bits, and the ended bits (the colour track's is both low bits).
enum : uint8_t {
  LAYOUT_LOOP_PATH = 0x1,
  LAYOUT_LOOP_SCALE = 0x2,
  LAYOUT_LOOP_COLOUR = 0x4,
  LAYOUT_LOOP_ROTATION = 0x8,
  LAYOUT_LOOP_ALL = 0xF,
  LAYOUT_ENDED_PATH = 0x1,
  LAYOUT_ENDED_SCALE = 0x2,
  LAYOUT_ENDED_COLOUR = 0x3,
  LAYOUT_ENDED_ROTATION = 0x4,
};
enum : uint8_t { LAYOUT_SCALE_X_ONLY = 0x10, LAYOUT_SCALE_Y_ONLY = 0x20 };
// Texture animation flags.
enum : uint8_t { LAYOUT_TEX_SECOND = 0x1, LAYOUT_TEX_HOLD_FIRST = 0x2, LAYOUT_TEX_HOLD_SECOND = 0x4 };
enum : uint8_t { LAYOUT_NO_TEXTURE = 255 };
// Draw modes (any other value is a textured quad) and the blend bytes that draw normally.
enum : uint8_t { LAYOUT_DRAW_CONSOLE_QUAD = 1, LAYOUT_DRAW_WARP = 2, LAYOUT_DRAW_WARP_SHIFTED = 3 };
enum : uint8_t { LAYOUT_BLEND_NORMAL = 0, LAYOUT_BLEND_NORMAL_TOO = 4 };
// Anchor modes of the corners: centred, and the four quadrants.
enum : uint8_t {
  LAYOUT_ANCHOR_CENTRE = 0,
  LAYOUT_ANCHOR_RIGHT_DOWN = 1,
  LAYOUT_ANCHOR_LEFT_DOWN = 2,
  LAYOUT_ANCHOR_LEFT_UP = 3,
  LAYOUT_ANCHOR_RIGHT_UP = 4,
};
enum : int { LAYOUT_FRAME_PATH = 0, LAYOUT_FRAME_SCALE = 1, LAYOUT_FRAME_COLOUR = 2, LAYOUT_FRAME_ROTATION = 3 };

// A key track of a checked block: its first key and count; no keys: absent.
struct LayoutTrack {
  const uint8_t* keys = nullptr;
  uint32_t count = 0;
};
// Cubic Hermite value of the track at time t between the first pair of keys around it; 0 outside
// them or with fewer than two keys.
float KeyTrackEval(const LayoutTrack& track, float t);
// The time of its last key (0 without keys).
float KeyTrackLength(const LayoutTrack& track);
// That time in whole frames as the 16-bit frame counters hold them (0 to 32,767; 0 for no number).
int KeyTrackFrames(const LayoutTrack& track);

struct alignas(16) LayoutElement {
  uint8_t flags = LAYOUT_FREE;
  uint8_t linkId = 0, setId = 0, elementId = 0, kind = 0, userA = 0, parentLink = 0, userB = 0;
  Mtx44 world{}, local{};
  LayoutElement* parent = nullptr;
  LayoutElement* firstChild = nullptr;
  LayoutElement* prevSibling = nullptr;
  LayoutElement* nextSibling = nullptr;
  uint8_t textureSet = 0, textureSet2 = 0, picture = 0, picture2 = 0, pictureCounter = 0, pictureCounter2 = 0;
  int16_t frames[4] = {};  // path, scale, colour, rotation
  uint8_t anchor = 0, loopBits = 0, scaleMode = 0, rotationAxis = 0, reverseBits = 0, textureFlags = 0;
  uint8_t bucket = 0, priority = 0;
  uint8_t drawMode = 0, drawSubMode = 0, blend = 0, endedBits = 0;
  Vec4 basePosition{}, position{};
  Vec4 corners[4]{};
  float width = 0.0f, height = 0.0f;
  uint8_t colour[4] = {}, colour2[4] = {};  // R, G, B, A
  float currentColour[4] = {};              // 0 to 255
  Vec4 baseRotation{}, rotation{};          // degrees
  float textureRect[4] = {};                // left u, right u, top v, bottom v
  DrawPacket packet{};
  // The fitted path curve (the manager's), or null; the tracks point into the loaded block.
  const CurveSpline* pathCurve = nullptr;
  LayoutTrack pathTime, scaleTrack, colourTrack, rotationTrack;
  LayoutManager* owner = nullptr;
};

class LayoutManager {
 public:
  // Room for n + 1 elements (and their curves) from the current memory area; capacity 0 when the
  // allocation fails. Then Reset.
  void Init(int capacity);
  // Every element free, no root, live count 0, every loaded and hidden bit clear.
  void Reset();
  // The elements' block back to the memory area; capacity 0.
  void Release();
  // Loads the records of the block (length bytes) that pass the filter (255 every record; else those
  // with that element id, or in mode 1 of version 2 those whose parent link id is the filter) into
  // the set, drawn in the bucket at the priority: the records handled. The set is marked loaded even
  // when the block loads nothing (another version, or a refused block).
  int Load(const uint8_t* block, uint32_t length, int filter, int set, int bucket, int priority, int mode);
  // Frees the set's elements (set 255: every set's) with the element id (255: all), descendants
  // first, and clears the set's loaded bit (set 255: every bit).
  void Unload(int element, int set);
  bool IsLoaded(int set) const;
  // 0 hides the set (it still updates), 1 shows it; other values do nothing.
  void SetHidden(int set, int show);
  bool IsHidden(int set) const;
  // The first element in array order with the set and element id; else the dummy element, zeroed
  // again at every miss, which takes writes without effect.
  LayoutElement* Find(int element, int set);
  // Once a frame: the tracks and flip-books of every animated tree (nothing while game flag 0x40 is
  // set), then the layout frame counter.
  void Update();
  // Once a frame: every drawn element of a shown set registered in its bucket (nothing while stop
  // flag 0x2000 is set; bucket 13 not while stop flag 0x10000 is).
  void Draw();
  // All four track frames of every root tree.
  void SetFrameAll(int frame);

  uint32_t Capacity() const { return capacity_; }
  uint32_t LiveCount() const { return live_; }
  uint8_t UserAMax() const { return userAMax_; }
  uint32_t FrameCounter() const { return frameCounter_; }
  LayoutElement* FirstRoot() const { return firstRoot_; }
  LayoutElement* Elements() const { return elements_; }
  // The report viewer's flag (set while it runs; nothing here reads it).
  void SetViewerFlag(int on) { viewerFlag_ = on != 0; }

  // Takes the element out of its sibling list (the root list for a root).
  void Detach(LayoutElement* e);
  void AppendRoot(LayoutElement* e);

 private:
  struct Block;
  LayoutElement* Alloc();
  void FreeTree(LayoutElement* e);
  int LoadRecords(const Block& b, int filter, int mode, int depth);
  LayoutElement* FindLoadingLink(uint8_t link, const LayoutElement* except) const;

  LayoutElement* elements_ = nullptr;
  CurveSpline* curves_ = nullptr;
  void* memory_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t live_ = 0;
  uint8_t userAMax_ = 0;
  bool viewerFlag_ = false;
  uint32_t frameCounter_ = 0;
  uint32_t loaded_[LAYOUT_SET_WORDS] = {};
  uint32_t hidden_[LAYOUT_SET_WORDS] = {};
  LayoutElement* firstRoot_ = nullptr;
};

extern LayoutManager g_LayoutMain;

// The element interface (any instance's elements).
// Sets (1) or clears (0) the animated bit of the element's live descendants and then of the element.
void LayoutSetActive(LayoutElement* e, int on);
// All four track frames of the element's live descendants and then of the element; null: every root
// tree of the main instance.
void LayoutSetFrame(LayoutElement* e, int frame);
// Moves the element to the head of the parent's children. Nothing for a null or dummy element, nor
// when the parent is the element or one of its descendants (the tree would close on itself).
void LayoutAttachChild(LayoutElement* parent, LayoutElement* e);
// Appends the element as the last child of the parent it names.
void LayoutAppendChild(LayoutElement* e);
// The path step of the element and its live descendants (between frames, the document screen).
void LayoutUpdateSubtree(LayoutElement* e);
// The draw callback of a registered element.
void LayoutElementDraw(void* element);
// True for the dummy element that Find answers on a miss.
bool LayoutIsDummy(const LayoutElement* e);
// The current picture held against the flip-book (texture flag 0x2).
void LayoutHoldPicture(LayoutElement* e, int picture);
// The length in frames of the element's last track present (rotation, colour, scale, path time); 0
// without one.
int LayoutEndTime(const LayoutElement* e);

// The main instance's operations under their interface names (LayoutInit, LayoutReset, LayoutLoad,
// LayoutUnload, LayoutUpdate, LayoutDraw below).
void LayoutRelease();
void LayoutSetHidden(int set, int show);
LayoutElement* LayoutFind(int element, int set);

// The main layout instance: made with room for `count` sets, reset, and updated and drawn once a frame.
void LayoutInit(int count);
void LayoutReset();
void LayoutUpdate();
void LayoutDraw();

// The sets the game state machine and the game over load into.
enum : uint32_t {
  LAYOUT_SET_HUD = 0x20,
  LAYOUT_SET_ROOM_SCREEN = 0x21,
  LAYOUT_SET_LOADING = 0x2D,  // also the game-over picture
  LAYOUT_SET_CONTINUE = 0x2E,
};

// A block of `length` bytes loaded into a set (filter: an element id or 255), drawn in the bucket at
// the priority; mode 0 (1 is the loader's own). The records handled; a block that does not hold what
// it announces loads nothing and says so.
int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority, int mode);

// The form without a length loads nothing: a block that cannot be checked is not taken.
void LayoutLoad(const void* block, int filter, int set, int bucket, int priority, int mode);
void LayoutUnload(int filter, int set);
