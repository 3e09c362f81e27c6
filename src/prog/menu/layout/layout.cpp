/*
 * Keeps a fixed pool of screen elements, built from binary record blocks and linked into trees by
 * parent, child and sibling pointers. Load checks the block's offsets, then LoadRecords takes
 * slots from Alloc, fills them and joins them to parents made in the same load, which
 * LAYOUT_LOADING marks. Key tracks point into the block itself, so its bytes must stay in place
 * while the elements live. A slot is free when its flags equal LAYOUT_FREE, and the pool has to be
 * made by Init first. The plain functions at the end forward to g_LayoutMain.
 */
#include "prog/menu/layout/layout.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/menu/layout/layout_data.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"

LayoutManager g_LayoutMain;

namespace {

// Version-2 loads of one element's children follow no deeper than this (a tree of data that names
// itself through its links would otherwise fill the whole manager level by level).
constexpr int kMaxLoadDepth = 32;

// Stands in for an element that Find can't supply, so callers may write to the result without
// testing for null.
LayoutElement g_dummy;

// Sets are numbered from the top bit down: set 0 is 0x80000000 of word 0, and set 33 is 0x40000000
// of word 1.
uint32_t SetBit(int set) { return 0x80000000u >> (static_cast<uint32_t>(set) % 32); }
bool ValidSet(int set) { return set >= 0 && set < static_cast<int>(LAYOUT_SETS); }

Vec4 LoadVec4(const uint8_t* p) {
  return Vec4{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), RoomBlockLoadF32(p + 12)};
}

// The key tracks by their word (the curve words are checked apart).
const char* const kTrackNames[LAYOUT_TRACK_WORDS] = {"", "", "path time", "scale", "colour", "rotation"};

// A key track's word checked against the block: false with *bad for one whose keys leave it; true
// with the track (empty for offset 0, and for a path time track that counts -1).
bool TrackAt(const uint8_t* block, uint32_t length, uint32_t offset, bool absentAllowed, LayoutTrack* out) {
  *out = LayoutTrack{};
  if (offset == 0) return true;
  // The header has to fit before the count is read from it, and the count is then checked against
  // the block before a track is handed out.
  if (!RoomBlockFits(length, offset, 1, LAYOUT_TRACK_HEADER)) return false;
  const uint32_t count = DwrLoadLE32(block + offset);
  if (absentAllowed && count == LAYOUT_TRACK_ABSENT) return true;
  if (!RoomBlockFits(length, offset + LAYOUT_TRACK_HEADER, count, LAYOUT_KEY_SIZE)) return false;
  // The track borrows the block's bytes and copies no keys; a count of 0 is valid and leaves the
  // track empty.
  if (count) *out = LayoutTrack{block + offset + LAYOUT_TRACK_HEADER, count};
  return true;
}

}  // namespace

// Reads the leading digits of the version text and stops at the first other character: a text
// starting "2." gives 2. Numbers other than 1 and 2 give 0, which Load takes as nothing to load.
int LayoutDataVersion(const uint8_t* block, uint32_t length) {
  if (!block || length < LAYOUT_VERSION_TEXT) return 0;
  int whole = 0;
  for (uint32_t i = 0; i < LAYOUT_VERSION_TEXT && block[i] >= '0' && block[i] <= '9'; ++i) whole = whole * 10 + (block[i] - '0');
  return whole == 1 || whole == 2 ? whole : 0;
}

bool LayoutIsDummy(const LayoutElement* e) { return e == &g_dummy; }

void LayoutHoldPicture(LayoutElement* e, int picture) {
  e->textureFlags |= LAYOUT_TEX_HOLD_FIRST;
  // The number is cut to a byte, so 256 would become 0.
  e->picture = static_cast<uint8_t>(picture);
}

// Takes the first track that has keys, in the order rotation, colour, scale, path time, and not
// the longest of them; 0 when none has keys.
int LayoutEndTime(const LayoutElement* e) {
  for (const LayoutTrack* t : {&e->rotationTrack, &e->colourTrack, &e->scaleTrack, &e->pathTime})
    if (t->keys) return KeyTrackFrames(*t);
  return 0;
}

// ---- The manager -------------------------------------------------------------------------------

struct LayoutManager::Block {
  // A borrowed view of one block during a load. Record and Track do no checking of their own and
  // rely on the tests Load makes before it calls LoadRecords.
  const uint8_t* bytes;
  uint32_t length;
  uint32_t count;
  int version;
  const LayoutRecordForm* form;
  uint8_t set, bucket, priority;
  const uint8_t* Record(uint32_t r) const { return bytes + LAYOUT_HEADER_SIZE + form->stride * r; }
  uint32_t Track(uint32_t r, int word) const { return DwrLoadLE32(Record(r) + form->tracks + 4 * static_cast<uint32_t>(word)); }
};

void LayoutManager::Init(int capacity) {
  // Frees an earlier pool first, so Init may be called again; pointers to the old elements are
  // then dead.
  Release();
  // One slot more than asked: 10 gives 11, and 0 or less gives 1.
  const uint32_t n = capacity > 0 ? static_cast<uint32_t>(capacity) + 1 : 1;
  // Worked out in 64 bits, so that a huge capacity is refused below instead of wrapping to a small
  // allocation.
  const uint64_t bytes = uint64_t{n} * (sizeof(LayoutElement) + sizeof(CurveSpline));
  memory_ = bytes <= 0xFFFFFFFFu ? MemAlloc(static_cast<uint32_t>(bytes), "layout", 0, 0, MEM_AREA_CURRENT, 16) : nullptr;
  if (memory_) {
    elements_ = static_cast<LayoutElement*>(memory_);
    // The splines follow the elements in the same allocation, and spline i belongs to element i.
    // They stay unset until a load writes one.
    curves_ = reinterpret_cast<CurveSpline*>(elements_ + n);
    for (uint32_t i = 0; i < n; ++i) new (&elements_[i]) LayoutElement();
    // Set only when the memory was obtained; with capacity 0 the searches end at once and Alloc
    // returns null.
    capacity_ = n;
  }
  Reset();
}

// The loaded and hidden bits are left alone here; Init clears them through Reset.
void LayoutManager::Release() {
  if (memory_) MemFree(memory_);
  memory_ = nullptr;
  elements_ = nullptr;
  curves_ = nullptr;
  capacity_ = 0;
  live_ = 0;
  firstRoot_ = nullptr;
}

// Empties the pool but keeps its memory. The splines need no clearing, as no element points to one
// any more.
void LayoutManager::Reset() {
  for (uint32_t i = 0; i < capacity_; ++i) elements_[i] = LayoutElement();
  firstRoot_ = nullptr;
  live_ = 0;
  std::memset(loaded_, 0, sizeof loaded_);
  std::memset(hidden_, 0, sizeof hidden_);
}

bool LayoutManager::IsLoaded(int set) const { return ValidSet(set) && (loaded_[set / 32] & SetBit(set)); }
bool LayoutManager::IsHidden(int set) const { return ValidSet(set) && (hidden_[set / 32] & SetBit(set)); }

// 0 hides the set and 1 shows it; other values change nothing.
void LayoutManager::SetHidden(int set, int show) {
  if (!ValidSet(set)) return;
  if (show == 0) hidden_[set / 32] |= SetBit(set);
  if (show == 1) hidden_[set / 32] &= ~SetBit(set);
}

// Returns the first match in slot order, so with several copies of an element the lowest slot
// answers.
LayoutElement* LayoutManager::Find(int element, int set) {
  for (uint32_t i = 0; i < capacity_; ++i) {
    const LayoutElement& e = elements_[i];
    if (e.flags != LAYOUT_FREE && e.setId == set && e.elementId == element) return &elements_[i];
  }
  // Cleared on each miss, so values written through an earlier miss don't show in this one.
  // Pointers from two misses are the same element.
  g_dummy = LayoutElement();
  g_dummy.flags = 0;
  return &g_dummy;
}

// Takes the lowest free slot, and null means the pool is full. Setting the flags is what marks the
// slot as taken.
LayoutElement* LayoutManager::Alloc() {
  for (uint32_t i = 0; i < capacity_; ++i) {
    LayoutElement& e = elements_[i];
    if (e.flags != LAYOUT_FREE) continue;
    e = LayoutElement();
    e.flags = LAYOUT_NEW_FLAGS;
    e.textureRect[1] = e.textureRect[3] = 1.0f;
    // LayoutAttachChild refuses an element without an owner, since it needs the manager's Detach.
    e.owner = this;
    ++live_;
    return &e;
  }
  return nullptr;
}

// Takes the element out of its sibling list and moves the parent's or the manager's first pointer
// on if it stood there. Its own children stay with it. The links are cleared last because the
// steps above read them.
void LayoutManager::Detach(LayoutElement* e) {
  if (e->prevSibling) e->prevSibling->nextSibling = e->nextSibling;
  if (e->nextSibling) e->nextSibling->prevSibling = e->prevSibling;
  if (e->parent && e->parent->firstChild == e) e->parent->firstChild = e->nextSibling;
  if (!e->parent && firstRoot_ == e) firstRoot_ = e->nextSibling;
  e->prevSibling = e->nextSibling = nullptr;
  e->parent = nullptr;
}

// Added at the end, so the roots keep the order in which they were loaded.
void LayoutManager::AppendRoot(LayoutElement* e) {
  e->parent = nullptr;
  e->nextSibling = nullptr;
  if (!firstRoot_) {
    firstRoot_ = e;
    e->prevSibling = nullptr;
    return;
  }
  LayoutElement* last = firstRoot_;
  while (last->nextSibling) last = last->nextSibling;
  last->nextSibling = e;
  e->prevSibling = last;
}

// The loop ends because freeing a child detaches it, which moves firstChild to the next one. The
// slot can be cleared only after Detach, which still needs its links.
void LayoutManager::FreeTree(LayoutElement* e) {
  while (e->firstChild) FreeTree(e->firstChild);
  Detach(e);
  *e = LayoutElement();
  if (live_) --live_;
}

void LayoutManager::Unload(int element, int set) {
  for (uint32_t i = 0; i < capacity_; ++i) {
    LayoutElement& e = elements_[i];
    if (e.flags == LAYOUT_FREE) continue;
    // LAYOUT_ANY matches any value in either place. Descendants go with their parent whatever
    // their own ids; the walk later finds their slots free and passes over them.
    if ((set == LAYOUT_ANY || e.setId == set) && (element == LAYOUT_ANY || e.elementId == element)) FreeTree(&e);
  }
  // The loaded bit goes even when a single element was named.
  if (set == LAYOUT_ANY)
    std::memset(loaded_, 0, sizeof loaded_);
  else if (ValidSet(set))
    loaded_[set / 32] &= ~SetBit(set);
}

// Only elements of the load in progress are searched, because link numbers may repeat from block
// to block. The except argument keeps a record that names its own link as parent from becoming its
// own child.
LayoutElement* LayoutManager::FindLoadingLink(uint8_t link, const LayoutElement* except) const {
  for (uint32_t i = 0; i < capacity_; ++i) {
    const LayoutElement& e = elements_[i];
    if (&e != except && e.flags != LAYOUT_FREE && (e.flags & LAYOUT_LIVE) && (e.flags & LAYOUT_LOADING) && e.linkId == link)
      return &elements_[i];
  }
  return nullptr;
}

int LayoutManager::Load(const uint8_t* block, uint32_t length, int filter, int set, int bucket, int priority, int mode) {
  if (!ValidSet(set)) return 0;
  // Marked before the block is looked at, so IsLoaded is true for a valid set even after a null or
  // refused block.
  loaded_[set / 32] |= SetBit(set);
  if (!block) return 0;
  if (length < LAYOUT_HEADER_SIZE) {
    RoomBlockRefuse("layout", "set %d: %u bytes, shorter than the header", set, length);
    return 0;
  }
  const int version = LayoutDataVersion(block, length);
  if (version == 0) return 0;
  Block b{block, length, block[LAYOUT_COUNT_AT], version, version == 1 ? &kLayoutFormV1 : &kLayoutFormV2,
          static_cast<uint8_t>(set), static_cast<uint8_t>(bucket), static_cast<uint8_t>(priority)};
  if (!RoomBlockFits(length, LAYOUT_HEADER_SIZE, b.count, b.form->stride)) {
    RoomBlockRefuse("layout", "set %d: %u records of %u bytes leave the block's %u bytes", set, b.count,
                    b.form->stride, length);
    return 0;
  }
  // The records are checked in full, including those the filter will skip, before the first
  // element is made; a refused block therefore leaves no half-built tree.
  for (uint32_t r = 0; r < b.count; ++r) {
    const uint32_t curve = b.Track(r, LAYOUT_TRACK_CURVE);
    // Only the curve's header is tested here; CurveFit later gets the number of bytes left in the
    // block.
    if (curve != 0 && !RoomBlockFits(length, curve, 1, CURVE_POINTS_HEADER)) {
      RoomBlockRefuse("layout", "set %d record %u: the path curve at offset %u leaves the block's %u bytes", set, r,
                      curve, length);
      return 0;
    }
    for (int w = LAYOUT_TRACK_PATH_TIME; w < LAYOUT_TRACK_WORDS; ++w) {
      LayoutTrack track;
      if (!TrackAt(block, length, b.Track(r, w), w == LAYOUT_TRACK_PATH_TIME, &track)) {
        RoomBlockRefuse("layout", "set %d record %u: the %s track at offset %u leaves the block's %u bytes", set, r,
                        kTrackNames[w], b.Track(r, w), length);
        return 0;
      }
    }
  }
  return LoadRecords(b, filter, mode, 0);
}

int LayoutManager::LoadRecords(const Block& b, int filter, int mode, int depth) {
  int handled = 0;
  for (uint32_t r = 0; r < b.count; ++r) {
    const uint8_t* rec = b.Record(r);
    const uint8_t link = rec[LAYOUT_REC_LINK], parentLink = rec[LAYOUT_REC_PARENT];
    if (filter != LAYOUT_ANY) {
      // In mode 1 a version-2 filter is compared with the parent link, otherwise with the element
      // id. Filter 7 first finds the record of element 7; if its link is 3, the call below then
      // collects the records whose parent link is 3.
      const bool byParent = mode == 1 && b.version == 2;
      if ((byParent ? parentLink : rec[LAYOUT_REC_ELEMENT]) != filter) continue;
      // A child this load has made already (data whose links lead back to themselves) is not made
      // again.
      if (byParent && FindLoadingLink(link, nullptr)) continue;
    }
    LayoutElement* e = Alloc();
    // With a full pool the record is passed over and not counted.
    if (!e) continue;
    const LayoutRecordForm& f = *b.form;
    // The record's flags byte with the four load bits; the top bit is dropped, so that no loaded
    // element reads as free (255).
    e->flags = static_cast<uint8_t>((rec[LAYOUT_REC_FLAGS] & 0x7F) | LAYOUT_LOADED_FLAGS);
    e->elementId = rec[LAYOUT_REC_ELEMENT];
    e->linkId = link;
    e->userA = rec[LAYOUT_REC_USER_A];
    e->parentLink = parentLink;
    e->userB = rec[LAYOUT_REC_USER_B];
    e->kind = rec[LAYOUT_REC_KIND];
    e->textureSet = rec[LAYOUT_REC_TEXTURE_SET];
    e->anchor = rec[LAYOUT_REC_ANCHOR] & 0xF;
    e->loopBits = rec[LAYOUT_REC_LOOP];
    e->scaleMode = rec[LAYOUT_REC_SCALE_MODE];
    e->rotationAxis = rec[LAYOUT_REC_ROTATION_AXIS];
    e->basePosition = LoadVec4(rec + LAYOUT_REC_POSITION);
    for (int c = 0; c < 4; ++c) e->corners[c] = LoadVec4(rec + LAYOUT_REC_CORNERS + 16 * c);
    e->width = RoomBlockLoadF32(rec + LAYOUT_REC_WIDTH);
    e->height = RoomBlockLoadF32(rec + LAYOUT_REC_HEIGHT);
    std::memcpy(e->colour, rec + LAYOUT_REC_COLOUR, 4);
    if (b.version == 2) std::memcpy(e->colour2, rec + LAYOUT_REC_COLOUR2, 4);
    // Until its first update the element shows (and answers) its loaded colour.
    for (int c = 0; c < 4; ++c) e->currentColour[c] = e->colour[c];
    e->baseRotation = LoadVec4(rec + LAYOUT_REC_ROTATION);
    if (b.version == 1) e->baseRotation.w = 1.0f;
    e->blend = rec[f.blend];
    e->reverseBits = rec[f.reverse];
    e->drawMode = rec[f.drawMode];
    e->textureSet2 = rec[f.textureSet2];
    e->textureFlags = rec[f.textureFlags];
    e->drawSubMode = rec[f.drawSubMode];
    // The results can be ignored, as Load has already passed these same tracks.
    TrackAt(b.bytes, b.length, b.Track(r, LAYOUT_TRACK_PATH_TIME), true, &e->pathTime);
    TrackAt(b.bytes, b.length, b.Track(r, LAYOUT_TRACK_SCALE), false, &e->scaleTrack);
    TrackAt(b.bytes, b.length, b.Track(r, LAYOUT_TRACK_COLOUR), false, &e->colourTrack);
    TrackAt(b.bytes, b.length, b.Track(r, LAYOUT_TRACK_ROTATION), false, &e->rotationTrack);

    if (parentLink == LAYOUT_ANY) {
      AppendRoot(e);
    } else if (LayoutElement* parent = FindLoadingLink(parentLink, e)) {
      e->parent = parent;
      LayoutAppendChild(e);
    }
    if (const uint32_t curve = b.Track(r, LAYOUT_TRACK_CURVE)) {
      // The element's index picks its spline, so no separate allocation is needed. The pointer is
      // set only when the fit succeeds.
      CurveSpline* spline = &curves_[e - elements_];
      *spline = CurveSpline{};
      if (CurveFit(b.bytes + curve, b.length - curve, spline)) e->pathCurve = spline;
    }
    e->setId = b.set;
    e->bucket = b.bucket;
    e->priority = b.priority;
    // A running maximum over loads; Reset and Unload don't lower it.
    if (e->userA > userAMax_) userAMax_ = e->userA;
    ++handled;
    // An unfiltered load already visits the whole block, so only a filtered one goes down to
    // children. A link of LAYOUT_ANY is left out because it would match the roots' parent links.
    if (b.version == 2 && filter != LAYOUT_ANY && link != LAYOUT_ANY && depth < kMaxLoadDepth)
      handled += LoadRecords(b, link, 1, depth + 1);
  }
  // The nested calls run in mode 1 and keep the loading marks, which their children need to find
  // their parents; the outer call clears them when its mode isn't 1.
  if (mode != 1)
    for (uint32_t i = 0; i < capacity_; ++i)
      if (elements_[i].flags != LAYOUT_FREE) elements_[i].flags &= static_cast<uint8_t>(~LAYOUT_LOADING);
  return handled;
}

void LayoutManager::SetFrameAll(int frame) {
  for (LayoutElement* e = firstRoot_; e; e = e->nextSibling) LayoutSetFrame(e, frame);
}

// ---- Elements ----------------------------------------------------------------------------------

namespace {

// Both tests are needed: the free value 255 has every bit set, so the live bit alone would also
// accept a free slot.
bool LiveElement(const LayoutElement* e) { return e->flags != LAYOUT_FREE && (e->flags & LAYOUT_LIVE); }

template <typename Visit>
void EachLiveDescendant(LayoutElement* e, Visit&& visit) {
  // Children are visited before their parent, and e itself is left to the caller. A child that
  // isn't live hides its whole subtree from the walk.
  for (LayoutElement* c = e->firstChild; c; c = c->nextSibling) {
    if (!LiveElement(c)) continue;
    EachLiveDescendant(c, visit);
    visit(c);
  }
}

}  // namespace

// The element passed in is changed whether or not it is live; that test applies to its descendants
// alone.
void LayoutSetActive(LayoutElement* e, int on) {
  if (!e) return;
  auto set = [on](LayoutElement* x) {
    x->flags = on ? static_cast<uint8_t>(x->flags | LAYOUT_ANIMATED) : static_cast<uint8_t>(x->flags & ~LAYOUT_ANIMATED);
  };
  EachLiveDescendant(e, set);
  set(e);
}

void LayoutSetFrame(LayoutElement* e, int frame) {
  // Null stands for the main manager's whole tree, starting from its roots.
  if (!e) {
    g_LayoutMain.SetFrameAll(frame);
    return;
  }
  auto set = [frame](LayoutElement* x) {
    // The frame is cut to 16 bits and written to all of the element's frame counters.
    for (int16_t& f : x->frames) f = static_cast<int16_t>(frame);
  };
  EachLiveDescendant(e, set);
  set(e);
}

// Puts the element in front of the parent's other children, while LayoutAppendChild puts it behind
// them.
void LayoutAttachChild(LayoutElement* parent, LayoutElement* e) {
  if (!parent || !e || LayoutIsDummy(parent) || LayoutIsDummy(e) || !e->owner) return;
  // Refuses a parent that is the element itself or lies beneath it, which would close the tree
  // into a loop.
  for (const LayoutElement* p = parent; p; p = p->parent)
    if (p == e) return;
  // Has to come before the new links are written, since Detach clears the parent and sibling
  // pointers.
  e->owner->Detach(e);
  e->parent = parent;
  e->prevSibling = nullptr;
  e->nextSibling = parent->firstChild;
  if (parent->firstChild) parent->firstChild->prevSibling = e;
  parent->firstChild = e;
}

// The caller sets e->parent first and must not have linked the element yet, as nothing is detached
// here.
void LayoutAppendChild(LayoutElement* e) {
  if (!e || !e->parent) return;
  LayoutElement* parent = e->parent;
  e->nextSibling = nullptr;
  if (!parent->firstChild) {
    parent->firstChild = e;
    e->prevSibling = nullptr;
    return;
  }
  LayoutElement* last = parent->firstChild;
  while (last->nextSibling) last = last->nextSibling;
  last->nextSibling = e;
  e->prevSibling = last;
}

// ---- The main instance ---------------------------------------------------------------------------

void LayoutInit(int count) { g_LayoutMain.Init(count); }
void LayoutReset() { g_LayoutMain.Reset(); }
void LayoutRelease() { g_LayoutMain.Release(); }
void LayoutUpdate() { g_LayoutMain.Update(); }
void LayoutDraw() { g_LayoutMain.Draw(); }
void LayoutUnload(int filter, int set) { g_LayoutMain.Unload(filter, set); }
void LayoutSetHidden(int set, int show) { g_LayoutMain.SetHidden(set, show); }
LayoutElement* LayoutFind(int element, int set) { return g_LayoutMain.Find(element, set); }

int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority, int mode) {
  return g_LayoutMain.Load(static_cast<const uint8_t*>(block), length, filter, set, bucket, priority, mode);
}

// Without a length the offsets can't be checked, so this form logs the set and loads nothing; the
// set isn't marked as loaded either. A null block passes silently.
void LayoutLoad(const void* block, int, int set, int, int, int) {
  if (block) SysLogPrint("LayoutLoad: the block for set %d comes without its length; not loaded\n", set);
}
