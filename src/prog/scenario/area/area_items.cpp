/*
 * Runs the life of item areas, from settling an entry in a room to the moment its item is taken,
 * lost or carried over to the next visit. AreaItemSpawnModel settles an entry, AreaItemStep then
 * moves it and counts it down, and AreaItemPickup hands it to PickupTask, which asks the player
 * and closes through EndDialogue. Working state is written back into the entry's own bytes. What
 * must outlast the room goes into the item flags, the room's item bits and the dropped-item table,
 * from which AreaDropRestore rebuilds loose items. Removing a run-time area frees its record, so
 * such calls come last.
 */
#include "prog/scenario/area/area_items.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/c_task.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_objem_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/showcase/showcase.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint32_t kGlintEffect = 0xC00;
constexpr float kDefaultRadius = 1500.0f, kCylinderBelow = 2000.0f, kCylinderHeight = 3000.0f;
constexpr int kRoomSoundCategory = 6, kSystemSoundCategory = 0;
constexpr int kPickupLevel = EVT_LEVEL_FIRST, kPickupBucket = 15;
constexpr uint32_t kPickupGameFlag = 0x40000000u;
constexpr uint32_t kStatus2ItemView = 0x2u;
constexpr uint32_t kViewStopFlagsKept =
    STOP_ROOM_BUILDING | STOP_PARTICLES | STOP_ROOM_LOAD_CLEAR | STOP_COSTUME_QUESTION | STOP_FILTERS;
constexpr int kMessageWindow = 0, kMessageFont = 4, kMessageBase = 297;
// The pickup dialogue's window flags: the questions by item class and the plain notices.
constexpr uint32_t kAskItem = 0x111, kAskRounds = 0x211, kAskHealing = 0x411, kAskClass14 = 0x2011;
constexpr uint32_t kTell = 0x11, kTellMoney = 0x10000011;
// The kind decides how AreaDropRestore uses a record: a dropped one creates a new area at the
// stored position, a replaced one only puts a settled id and count back into the entry it names.
constexpr uint8_t kRecordDropped = 0, kRecordReplaced = 1;
// AreaDropItem treats this value like 0 and 6 and asks AreaItemDisplayKind instead.
constexpr uint8_t kDisplayByItem = 255;
constexpr int kDocumentWaitFrames = 90;
// The pickup's sub-screen requests: the case screen for an item that does not fit, the file screen
// for a document.
constexpr uint32_t kRequestCase = 0x4, kRequestFile = 0x40;

// Gives null outside the table, so a negative index can be passed in and the caller only has to
// test the pointer.
uint8_t* Record(int index) {
  return index >= 0 && index < static_cast<int>(AREA_DROP_RECORDS) ? g_SystemWork->game.droppedItems[index] : nullptr;
}
// A room word of zero marks a free record, which is why clearing a record with memset is enough to
// release it.
uint16_t RecordRoom(const uint8_t* r) { return DwrLoadLE16(r + 4); }

// A dropped-item record written for the current room.
void RecordWrite(uint8_t* r, uint8_t kind, uint8_t area, uint8_t display, int item, int count, const Vec4* position) {
  r[0] = kind, r[1] = area, r[2] = display, r[3] = 0;
  DwrStoreLE16(r + 4, g_SystemWork->game.currentRoom);
  DwrStoreLE16(r + 6, static_cast<uint16_t>(item));
  DwrStoreLE16(r + 8, static_cast<uint16_t>(count));
  const Vec4 p = position ? *position : Vec4{};
  // Coordinates are kept in tens in 16 bits: 12340 is stored as 1234 and AreaDropRestore
  // multiplies it back to 12340. Detail below ten units is lost.
  DwrStoreLE16(r + 10, AreaS16Bits(p.x / 10.0f));
  DwrStoreLE16(r + 12, AreaS16Bits(p.y / 10.0f));
  DwrStoreLE16(r + 14, AreaS16Bits(p.z / 10.0f));
}

// Takes the first free dropped-item record for the current room; its index, or -1 when the table is full.
int RecordTake(uint8_t kind, uint8_t area, uint8_t display, int item, int count, const Vec4* position) {
  for (int i = 0; i < static_cast<int>(AREA_DROP_RECORDS); ++i) {
    uint8_t* r = Record(i);
    if (RecordRoom(r)) continue;
    RecordWrite(r, kind, area, display, item, count, position);
    return i;
  }
  return -1;
}

int ClassOf(int item) { return SceItemPortGet().ItemClassGet(item); }

// Items for which this holds get a dropped-item record and survive leaving the room; the others
// can be put on the countdown that AreaItemStep runs.
bool Persistent(int item, int display) {
  const int c = ClassOf(item);
  return display == 7 || display == 8 || c == 5 || c == 7 || c == 14;
}

// ---- Taken flags ------------------------------------------------------------------------------------

uint32_t* FlagWord(uint32_t* global, int flag, bool second, int roomBit, bool* found) {
  *found = false;
  // A positive flag number selects the game-wide flags and the room bit is then ignored. Only a
  // flag of zero or less falls through to the room's own bits.
  if (flag > 0) {
    if (flag >= static_cast<int>(AREA_ITEM_FLAG_NUMBERS)) return nullptr;
    *found = true;
    // The word is the number divided by 32: flag 70 lies in word 2. Callers build the mask from
    // the same number that selected the word.
    return global + flag / 32;
  }
  // Bit 0 counts as no bit, so an entry with flag 0 and bit 0 has nowhere to be marked and keeps
  // testing as not taken.
  if (roomBit <= 0 || roomBit >= static_cast<int>(AREA_ITEM_ROOM_BITS)) return nullptr;
  // Room bits are looked up in the current room's state, so they can only be marked or tested for
  // the room the player is in.
  RoomState* state = RoomGetState(g_SystemWork->game.currentRoom);
  if (!state) return nullptr;
  *found = true;
  return (second ? state->itemBits2 : state->itemBits) + roomBit / 32;
}

// Does nothing when FlagWord finds no word, for example when both numbers are zero or the room has
// no state.
void Mark(bool second, int flag, int roomBit) {
  bool found;
  uint32_t* global = second ? g_SystemWork->game.itemFlags2 : g_SystemWork->game.itemFlags;
  if (uint32_t* w = FlagWord(global, flag, second, roomBit, &found)) *w |= FlagMask(flag > 0 ? flag : roomBit);
}

int Test(bool second, int flag, int roomBit) {
  bool found;
  uint32_t* global = second ? g_SystemWork->game.itemFlags2 : g_SystemWork->game.itemFlags;
  const uint32_t* w = FlagWord(global, flag, second, roomBit, &found);
  return w && (*w & FlagMask(flag > 0 ? flag : roomBit)) ? 1 : 0;
}

int FlagOf(const AreaRecord* a) { return AreaU16(a, AREA_ITEM_FLAG); }
int BitOf(const AreaRecord* a) { return AreaU16(a, AREA_ITEM_ROOM_BIT); }
void MarkTaken(const AreaRecord* a) { Mark(false, FlagOf(a), BitOf(a)); }
bool Taken(const AreaRecord* a) { return Test(false, FlagOf(a), BitOf(a)); }
void MarkFlag2(const AreaRecord* a) { Mark(true, FlagOf(a), BitOf(a)); }
bool Flag2(const AreaRecord* a) { return Test(true, FlagOf(a), BitOf(a)); }

uint8_t& StateOf(AreaRecord* a) { return a->bytes[AREA_ITEM_STATE]; }

// ---- Positions, glints and the cylinder -------------------------------------------------------------

Vec4 ItemPosition(const AreaRecord* a) { return AreaVec(a, AREA_ITEM_POSITION); }
void SetItemPosition(AreaRecord* a, const Vec4& p) { AreaSetVec3(a, AREA_ITEM_POSITION, p); }

// An attached item keeps its position in the space of its unit. This carries it through the world
// matrix of the named part, or of the unit itself when there is no such part, while a free item's
// position is already in world space.
Vec4 WorldItemPosition(const AreaRecord* a) {
  Vec4 p = ItemPosition(a);
  p.w = 1.0f;
  if (ModelObject* unit = a->unit.Get()) {
    Vec4 out{};
    const FrameObject* f = ModelGetPart(unit, AreaS16(a, AREA_PART));
    MtxApplyPoint(f ? &f->world : &unit->world, &p, &out);
    return out;
  }
  return p;
}

void RebuildCylinder(AreaRecord* a) {
  // Entries with this bit keep the trigger shape they already have, even when the item moves.
  if (StateOf(a) & AREA_ITEM_KEEP_SHAPE) return;
  const Vec4 p = ItemPosition(a);
  float radius = AreaF32(a, AREA_ITEM_RADIUS);
  if (radius == 0.0f) radius = kDefaultRadius;
  AreaShape s{};
  s.built = 1, s.type = AREA_SHAPE_CYLINDER;
  // The cylinder starts 2000 under the item and is 3000 high, so it reaches 1000 above it: an item
  // at height 500 is covered from -1500 to 1500. The centre comes from x and z alone.
  s.base = p.y - kCylinderBelow, s.height = kCylinderHeight, s.radius = radius;
  s.p[0] = p.x, s.p[1] = p.z;
  AreaShapeStore(a, s);
}

struct GlintChoice {
  int bank = 0;
  int first = 0, second = 0;  // 0 none
  float drop = 0.0f;          // placed lower by
};

// Picks the effects for an item that is not attached to a unit, by display kind. Kind 2 gives
// effect 51 with 33 beside it, and 52 alone when vanishing; kinds 0 and 6 give no glint.
GlintChoice FreeGlint(int display, bool vanishing) {
  static constexpr int kNormal[AREA_ITEM_DISPLAY_KINDS][2] = {{0, 0}, {33, 0}, {51, 33}, {44, 0}, {49, 0},
                                                               {47, 0}, {0, 0}, {70, 33}, {51, 33}, {77, 0}};
  static constexpr int kVanish[AREA_ITEM_DISPLAY_KINDS] = {0, 0, 52, 46, 50, 48, 0, 71, 52, 0};
  GlintChoice g;
  if (display < 0 || display >= static_cast<int>(AREA_ITEM_DISPLAY_KINDS)) return g;
  if (vanishing)
    g.first = kVanish[display];
  else
    g.first = kNormal[display][0], g.second = kNormal[display][1];
  // AreaDropItem lifts an item of display kind 8 by 1000, so the glint is brought down by 800 and
  // ends up 200 above the drop point.
  if (display == 8) g.drop = 800.0f;
  return g;
}

// Picks the effects for an item on a unit. The part and the room choose the column and the display
// kind chooses the row: kind 3 on part 2 in room 0x30F gives column 1, bank 1 and effect 28, or 32
// when vanishing. A part with no column in this room gets no glint.
GlintChoice AttachedGlint(int display, int part, bool vanishing) {
  GlintChoice g;
  const uint16_t room = g_SystemWork->game.currentRoom;
  int column;
  if (part <= 0)
    column = 0;
  else if (part == 2 && (room == 0x30F || room == 0x334))
    column = 1;
  else if ((part == 4 || part == 8) && room == 0x21B)
    column = part == 4 ? 2 : 3;
  else
    return g;
  static constexpr int kNormal[4][4] = {{75, 31, 0, 0}, {72, 28, 6, 12}, {74, 30, 10, 16}, {73, 29, 8, 14}};
  static constexpr int kVanish[4][4] = {{86, 35, 0, 0}, {83, 32, 7, 13}, {85, 34, 11, 17}, {84, 33, 9, 15}};
  // The tables have four rows, for display kinds 2 to 5, so the row is the kind less 2. Column 0
  // draws from bank 0 and the others from bank 1.
  if (display >= 2 && display <= 5) {
    g.bank = column > 0 ? 1 : 0;
    g.first = (vanishing ? kVanish : kNormal)[display - 2][column];
    if (display == 2 && !vanishing && column <= 1) g.second = 45;
  } else if (!vanishing && (display == 1 || display >= 7) && display <= 9) {
    g.first = 45;
  }
  return g;
}

// Group 0 means no glint is running. The byte is cleared afterwards so that AreaItemSpawnModel can
// tell it may start a new one.
void KillGlint(AreaRecord* a) {
  if (const uint8_t group = a->bytes[AREA_ITEM_GLINT_GROUP]) SceEffectPortGet().EffKill(kGlintEffect, group, nullptr);
  a->bytes[AREA_ITEM_GLINT_GROUP] = 0;
}

void StartGlint(AreaRecord* a, bool vanishing) {
  if (g_SystemWork->game.specialMode) return;
  // The entry has room for one group only, so the old glint has to end before its number is
  // overwritten; otherwise nothing could stop it later.
  KillGlint(a);
  ModelObject* unit = a->unit.Get();
  const int display = a->bytes[AREA_ITEM_DISPLAY];
  const int part = AreaS16(a, AREA_PART);
  const GlintChoice g = unit ? AttachedGlint(display, part, vanishing) : FreeGlint(display, vanishing);
  if (!g.first) return;
  // The group is cut to one byte because the entry stores one byte. The effects must be spawned
  // with the cut value, or KillGlint would ask for a different group.
  const uint32_t group = SceEffectPortGet().EffIdAlloc() & 0xFF;
  a->bytes[AREA_ITEM_GLINT_GROUP] = static_cast<uint8_t>(group);
  Vec4 at = ItemPosition(a);
  const Vec4 offset = AreaVec(a, AREA_ITEM_GLINT_OFFSET);
  at.x += offset.x, at.y += offset.y - g.drop, at.z += offset.z, at.w = 1.0f;
  const int joint = unit ? (part < 0 ? -1 : part) : 254;
  // Both effects are spawned under the same group, so a single kill ends them together.
  SceEffectPortGet().EffSpawn(unit, joint, &at, nullptr, g.bank, g.first, kGlintEffect, group, nullptr, nullptr);
  if (g.second)
    SceEffectPortGet().EffSpawn(unit, joint, &at, nullptr, g.bank, g.second, kGlintEffect, group, nullptr, nullptr);
}

// Visibility is this one flag on the model; the model itself stays. PickupTask reads the same flag
// to learn whether it has to show the item for the dialogue.
void ShowPickup(AreaRecord* a, bool on) {
  if (ModelObject* p = a->pickup.Get()) {
    if (on)
      p->flags |= UNIT_DATA_BOUND;
    else
      p->flags &= ~UNIT_DATA_BOUND;
  }
}

// Ties a free item to the first enabled carrier area whose shape contains it, so that it moves
// with the carrier's unit. An item that already has a unit is left alone, since its position is
// then local and could not be compared with world shapes.
void HookToCarrier(AreaRecord* a) {
  if (a->unit.Get()) return;
  const Vec4 item = ItemPosition(a);
  for (const AreaRecord* c = AreaFirst(); c; c = AreaNext(c)) {
    if (!AreaEnabled(c) || AreaKindOf(c) != AREA_KIND_CARRIER || !c->unit.Get()) continue;
    const AreaShape s = AreaWorldShape(c);
    if (AreaShapeContains(&s, &item)) {
      AreaAttach(AreaIdOf(a), c->unit.Get(), 0);
      return;
    }
  }
}

// Looks up to 100000 units down. The result is kHitNoFloor when there is no floor, and callers
// test for it before using the height.
float FloorBelow(const Vec4& p) {
  return HitGetFloorY(&HitSysEat, &p, nullptr, 0.0f, 100000.0f, 0);
}

void Sound(int category, int number, const Vec4& at) {
  SceSoundPortGet().SndSeRequest(category, number, &at.x, 0, 0, nullptr);
}

// The item's resolved id (a pseudo id settled once and kept in a kind-1 record).
bool Resolve(AreaRecord* a) {
  const int stored = AreaU16(a, AREA_ITEM_ID);
  const Vec4 position = ItemPosition(a);
  const Vec4 rotation = AreaVec(a, AREA_ITEM_ROTATION);
  int id = 0, count = 0;
  // The rotation is passed on only when the entry says it has one; AreaItemResolveId then gets
  // null and leaves the angles at zero.
  const bool rotated = AreaF32(a, AREA_ITEM_ROTATION_GIVEN) > 0.0f;
  if (!AreaItemResolveId(stored, &id, &count, &position, rotated ? &rotation : nullptr)) return false;
  // A changed id means a pseudo id was settled. The result replaces it in the entry and goes into
  // a record, so the next visit restores the same item and does not choose again.
  if (id != stored) {
    AreaSetU16(a, AREA_ITEM_ID, static_cast<uint16_t>(id));
    AreaSetU16(a, AREA_ITEM_COUNT, static_cast<uint16_t>(count));
    // No position is recorded, because the placed entry still has its own and the restore only
    // needs the area's id to find it.
    const int i = RecordTake(kRecordReplaced, static_cast<uint8_t>(AreaIdOf(a)), kDisplayByItem, id, count, nullptr);
    // With a full table the settled item still stands in the entry for this visit, but no record
    // number is set.
    if (i >= 0) {
      StateOf(a) |= AREA_ITEM_RECORDED;
      AreaSetU16(a, AREA_ITEM_RECORD, static_cast<uint16_t>(i));
    }
  }
  return true;
}

// The reference is emptied even if the model has already gone, so later code sees the area as
// having no model.
void ReleasePickup(AreaRecord* a) {
  if (ModelObject* p = a->pickup.Get()) SceEnemyPortGet().SceUnitRelease(p);
  a->pickup = AreaUnitRef{};
}

void RemoveArea(AreaRecord* a) {
  AreaSwitch(a, false);
  ReleasePickup(a);
  // Only areas created at run time are unlinked and freed; placed entries are just switched off.
  // The pointer must not be used after this, so callers fetch the next area beforehand.
  if (a->runtime) AreaUnlinkFree(a);
}

void ClearRecordOf(const AreaRecord* a) {
  // The bit must be tested first: record number 0 is valid, so an entry without a record would
  // otherwise name the first record in the table.
  if (!(a->bytes[AREA_ITEM_STATE] & AREA_ITEM_RECORDED)) return;
  if (uint8_t* r = Record(AreaS16(a, AREA_ITEM_RECORD))) std::memset(r, 0, AREA_DROP_RECORD_SIZE);
}

// Keeps a released model's data alive for a few more steps. A countdown of 3 is freed on the third
// call of AreaItemDelayedFrees, and 0 marks a free slot. When the slots are full both blocks are
// freed at once.
void DelayFree(void* a, void* b) {
  for (AreaDelayedFree& d : g_AreaSystem.delayed)
    if (d.countdown == 0) {
      d = AreaDelayedFree{3, {a, b}};
      return;
    }
  MemFree(a);
  MemFree(b);
}

// ---- The pickup dialogue ------------------------------------------------------------------------------

// An item's pickup model data from the room's item table, each block with its length.
struct ItemModelData {
  const uint8_t* model = nullptr;
  uint32_t modelLength = 0;
  const uint8_t* texture = nullptr;
  uint32_t textureLength = 0;
  // The binder takes writable blocks (it marks the texture pack).
  uint8_t* Model() const { return const_cast<uint8_t*>(model); }
  uint8_t* Texture() const { return const_cast<uint8_t*>(texture); }
};
ItemModelData ItemModel(int item) {
  ItemModelData d;
  RoomItmGet(static_cast<uint32_t>(item), &d.model, &d.texture, &d.modelLength, &d.textureLength);
  return d;
}

// Waits frame by frame with EvtWait, so it has to run inside an event task. The block is allocated
// by the read and belongs to the caller, who gives it back with MemFree; null means the read
// failed.
void* LoadNow(const char* name, uint32_t* length) {
  const int id = DvdReadName(name, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  void* data = nullptr;
  int result;
  *length = 0;
  while ((result = DvdPoll(id, length, nullptr, &data)) == DVD_PENDING) EvtWait(1);
  return result == DVD_DONE ? data : nullptr;
}

// The dialogue's own pickup model from the pickup-screen files; false when they cannot be had.
bool DialogueModel(AreaRecord* a, int item) {
  char model[32], texture[32];
  // Only the low byte of the id enters the name, as two hex digits: item 149 gives itm95, and 262
  // would give itm06.
  std::snprintf(model, sizeof model, "SS/cmn/itm%02x.bin", item & 0xFF);
  std::snprintf(texture, sizeof texture, "SS/cmn/itm%02x.tpl", item & 0xFF);
  uint32_t ml = 0, tl = 0;
  void* m = LoadNow(model, &ml);
  // The texture is read only once the model is there, and both blocks are freed below if either
  // the reads or the unit fail.
  void* t = m ? LoadNow(texture, &tl) : nullptr;
  ModelObject* unit = t ? SceObjectPortGet().ObjCreatePickupModel(static_cast<uint16_t>(item), static_cast<uint8_t*>(m),
                                                                  ml, static_cast<uint8_t*>(t), tl, nullptr, nullptr)
                        : nullptr;
  if (!unit) {
    if (m) MemFree(m);
    if (t) MemFree(t);
    return false;
  }
  a->pickup.Set(unit);
  a->dialogueData[0] = m, a->dialogueData[1] = t;
  // From here the area owns the unit and both blocks. This bit is what tells EndDialogue to
  // release them.
  a->bytes[AREA_ITEM_RUN_BITS] |= AREA_ITEM_DIALOGUE_UNIT;
  return true;
}

void OpenPickupMessage(int message, uint32_t flags) {
  SceMessagePortGet().MesWindowOpen(message, SCE_MESSAGE_X, AreaMessageY(kMessageBase), flags, kMessageWindow, 0,
                                    kMessageFont);
}

// Undoes what PickupTask set up, for both outcomes. The order matters: the dialogue's own model
// goes first, then the room's model comes back, and the area is removed last because that may free
// the record.
void EndDialogue(AreaRecord* a, bool taken) {
  SystemWork& sw = *g_SystemWork;
  uint8_t& run = a->bytes[AREA_ITEM_RUN_BITS];
  if (run & AREA_ITEM_DIALOGUE_UNIT) {
    if (ModelObject* p = a->pickup.Get()) SceEnemyPortGet().SceUnitRelease(p);
    a->pickup = AreaUnitRef{};
    // The unit has just been released, yet its model and texture are freed only some steps later
    // through the delayed list.
    DelayFree(a->dialogueData[0], a->dialogueData[1]);
    a->dialogueData[0] = a->dialogueData[1] = nullptr;
  }
  // The model set aside by AreaItemPickup returns to its place, so a refused item is still there;
  // if the item was taken, that model is released just below.
  if (run & AREA_ITEM_PUT_ASIDE) {
    a->pickup = a->setAside;
    a->setAside = AreaUnitRef{};
  }
  if (taken) {
    if (run & AREA_ITEM_PUT_ASIDE) ReleasePickup(a);
    // Must come while the area still exists, because the record number is read from its entry.
    // Without it AreaDropRestore would bring the taken item back.
    ClearRecordOf(a);
  } else if (run & AREA_ITEM_DIALOGUE_SHOWN) {
    ShowPickup(a, false);
  }
  // This is a reference into the entry, so it is cleared before the area can be freed.
  run = 0;
  sw.game.status2 &= ~kStatus2ItemView;
  sw.game.status3 |= STATUS3_PROMPT_REARM;
  g_EvtTasks.areaHold = 0;
  SceEventModeOff();
  // Returns to the mode that PickupTask had remembered when it switched to mode 13.
  RenderModeSet(0, RENDER_MODE_RETURN);
  if (taken) {
    AreaSwitch(a, false);
    ReleasePickup(a);
    if (a->runtime) AreaUnlinkFree(a);
  }
}

// The case screen with the item that did not fit: true when the player placed it.
bool CaseScreen(int item, int count) {
  // A request that is not accepted counts as not placed, so the item stays where it is.
  if (!SceItemPortGet().SsPickupRequest(kRequestCase, static_cast<uint16_t>(item), static_cast<uint16_t>(count)))
    return false;
  // A negative result means the screen is still open. Of the final answers only 1 means the item
  // was placed.
  int answer = -1;
  while ((answer = SceItemPortGet().SsPickupResult()) < 0) EvtWait(1);
  return answer == 1;
}

void PickupTask(uint32_t index) {
  // The task gets an index and looks the record up when it runs. If the area has gone by then, the
  // hold set by AreaItemPickup still has to be released here.
  AreaRecord* a = AreaRecordAt(index);
  if (!a) {
    g_EvtTasks.areaHold = 0;
    EvtTaskEnd();
    return;
  }
  SystemWork& sw = *g_SystemWork;
  const int item = AreaU16(a, AREA_ITEM_ID);
  // Without a model in the room, or with it put aside, the dialogue loads one of its own. If that
  // fails too, the pickup goes on without the item view.
  if (!a->pickup.Get()) DialogueModel(a, item);
  ModelObject* model = a->pickup.Get();
  RenderModeSet(13, RENDER_MODE_REMEMBER);
  // Kept from before the doubling for easy difficulty, so that an item left behind gets its old
  // count back.
  const uint16_t savedCount = AreaU16(a, AREA_ITEM_COUNT);
  SceEventModeOn();
  sw.room.gameFlags |= kPickupGameFlag;
  int defaultCount = 1, limit = 1;
  SceItemPortGet().ItemGetParam(item, &defaultCount, &limit);
  // A stored count of zero means the item's default amount.
  int count = savedCount ? savedCount : defaultCount;
  const int itemClass = ClassOf(item);
  bool question = false, added = false, notify = false, refused = false;
  const bool easy = sw.game.difficultyMode <= 1;
  // The questions and notices name the item.
  SceMessagePortGet().MesWindowSetItem(item, kMessageWindow);
  switch (itemClass) {
    case 1:
    case 9:
    case 3:
      OpenPickupMessage(17, kAskItem);
      question = true;
      // Remembers whether the held weapon must be rebound after the pickup: here when both the
      // item and the weapon are of class 3.
      notify = itemClass == 3 && ClassOf(sw.game.weaponId) == 3;
      break;
    case 2:
      // Easy difficulty doubles the rounds up to the item's limit: 10 with a limit of 15 becomes
      // 20 and is cut to 15.
      if (easy) {
        count *= 2;
        if (count > limit) count = limit;
      }
      AreaSetU16(a, AREA_ITEM_COUNT, static_cast<uint16_t>(count));
      SceMessagePortGet().MesWindowSetNumber(count, 3, kMessageWindow, 0);
      OpenPickupMessage(19, kAskRounds);
      question = true;
      break;
    case 6: {
      static constexpr int kHealing[] = {5, 6, 8, 9, 10, 18, 19, 20, 21, 149, 151};
      bool healing = false;
      for (int h : kHealing) healing |= item == h;
      // Message 18 is used only for an item in the list while the player is below full health;
      // otherwise the ordinary question 17 is asked.
      OpenPickupMessage(healing && sw.game.playerHp < sw.game.playerHpMax ? 18 : 17, kAskHealing);
      question = true;
      notify = ClassOf(sw.game.weaponId) == 6;
      break;
    }
    case 8:
      // Items of this class are added without a question, and the result decides whether the area
      // is removed.
      added = SceItemPortGet().ItemAdd(item, count) == 1;
      if (item == 115) {
        OpenPickupMessage(163, kTell);
        SceSoundPortGet().SndSeRequest(kSystemSoundCategory, 64, nullptr, 0, 0, nullptr);
      } else if (item == 117) {
        OpenPickupMessage(164, kTell);
        SceSoundPortGet().SndSeRequest(kSystemSoundCategory, 0, nullptr, 0, 0, nullptr);
      } else {
        SceSoundPortGet().SndSeRequest(kSystemSoundCategory, 16, nullptr, 0, 0, nullptr);
        SceMessagePortGet().MesWindowSetNumber(count, 6, kMessageWindow, 0);
        OpenPickupMessage(20, kTellMoney);
      }
      break;
    case 10: {
      int waited = 0;
      // The request is repeated each frame until it is accepted, for at most 90 waits after the
      // first try. If it never is, added stays false and the document remains in the room.
      while (!(added = SceItemPortGet().SsPickupRequest(kRequestFile, static_cast<uint16_t>(item),
                                                        static_cast<uint16_t>(count))) &&
             waited++ < kDocumentWaitFrames)
        EvtWait(1);
      while (added && SceItemPortGet().SsPickupResult() < 0) EvtWait(1);
      break;
    }
    case 14:
      OpenPickupMessage(17, kAskClass14);
      question = true;
      break;
    // Nothing is added or asked for these classes, so taken stays false and the area stays.
    case 11:
    case 13: break;
    default:
      added = SceItemPortGet().ItemAdd(item, count) == 1;
      if (itemClass == 5 || itemClass == 12 || itemClass == 7)
        SceSoundPortGet().SndSeRequest(kSystemSoundCategory, itemClass == 7 ? 0 : 19, nullptr, 0, 0, nullptr);
      OpenPickupMessage(21, kTell);
      break;
  }
  // The item view.
  if (model && !(model->flags & UNIT_DATA_BOUND)) {
    ShowPickup(a, true);
    a->bytes[AREA_ITEM_RUN_BITS] |= AREA_ITEM_DIALOGUE_SHOWN;
  }
  sw.game.status2 |= kStatus2ItemView;
  // Saved because the next line replaces the whole word; the old value is put back once the item
  // view has ended.
  const uint32_t savedStop = sw.stopFlags;
  sw.stopFlags = STOP_ALL & ~kViewStopFlagsKept;
  if (model) ShowcaseBegin(item, model, 0);
  bool taken = added;
  if (question) {
    uint8_t answer = 0;
    while ((answer = SceMessagePortGet().MesAnswerGet()) == 0) {
      // Cancel closes the messages and counts as answer 2, the refusal.
      if (g_PadWork.TRG & PADW_CANCEL) {
        SceMessagePortGet().MesCloseAll();
        answer = 2;
        break;
      }
      if (model) ShowcaseFrame();
      EvtWait(1);
    }
    if (answer == 1) {
      // Automatic placing is tried first, and the case screen opens only if that does not succeed.
      taken = SceItemPortGet().CaseAutoPlace(item, count, 0) == 1 || CaseScreen(item, count);
    } else if (answer == 2) {
      refused = true;
    } else {
      // An answer other than 1 or 2 uses the item on the spot, without it passing through the
      // case.
      SceItemPortGet().ItemUse(item, count);
      taken = true;
    }
  } else {
    // Notices need no answer; the item view just runs until the window has closed.
    while (SceMessagePortGet().MesWindowBusy(kMessageWindow)) {
      if (model) ShowcaseFrame();
      EvtWait(1);
    }
  }
  // The view must let go of the model before EndDialogue releases it.
  if (model) {
    ShowcaseEnd();
    ShowcaseRestore();
  }
  sw.stopFlags = savedStop;
  if (taken) {
    // The flag numbers are read from the entry, so this has to come before EndDialogue, which may
    // free the area.
    MarkTaken(a);
    if (notify) ScePlayerPortGet().PlWeaponRebind();
  } else if (easy || refused) {
    // Without this a second attempt would double the already doubled count: 10 would become 20 and
    // then 40, up to the limit.
    if (easy) AreaSetU16(a, AREA_ITEM_COUNT, savedCount);
  }
  // After a successful pickup the record may be freed here, so nothing may read it afterwards.
  EndDialogue(a, taken);
  EvtTaskEnd();
}

}  // namespace

// ---- Checks, taken flags and display kinds ----------------------------------------------------------

bool AreaItemDataCheck(const AreaRecord* a, char* fault, uint32_t size) {
  // The display kind indexes the glint tables, which have ten rows. Checking stops at the first
  // fault and writes its text into the buffer.
  const int display = a->bytes[AREA_ITEM_DISPLAY];
  if (display >= static_cast<int>(AREA_ITEM_DISPLAY_KINDS)) {
    std::snprintf(fault, size, "display kind %d past 9", display);
    return false;
  }
  if (FlagOf(a) >= static_cast<int>(AREA_ITEM_FLAG_NUMBERS)) {
    std::snprintf(fault, size, "taken flag %d past the %u global item flags", FlagOf(a), AREA_ITEM_FLAG_NUMBERS);
    return false;
  }
  if (BitOf(a) >= static_cast<int>(AREA_ITEM_ROOM_BITS)) {
    std::snprintf(fault, size, "room item bit %d past the %u of a room", BitOf(a), AREA_ITEM_ROOM_BITS);
    return false;
  }
  return true;
}

void AreaItemMarkTaken(int flag, int roomBit) { Mark(false, flag, roomBit); }
int AreaItemTestTaken(int flag, int roomBit) { return Test(false, flag, roomBit); }
void AreaItemMarkFlag2(int flag, int roomBit) { Mark(true, flag, roomBit); }
int AreaItemTestFlag2(int flag, int roomBit) { return Test(true, flag, roomBit); }

// An unknown id or an area of another kind gives 0, the same as an item that is still there.
int AreaIsItemTaken(int id) {
  const AreaRecord* a = AreaFind(id);
  return a && AreaKindOf(a) == AREA_KIND_ITEM && Taken(a) ? 1 : 0;
}

int AreaItemFlag2(int id) {
  const AreaRecord* a = AreaFind(id);
  return a && AreaKindOf(a) == AREA_KIND_ITEM && Flag2(a) ? 1 : 0;
}

// Chooses the display kind when an entry leaves it open. The tests run in order: item 140 gives 8,
// classes 1, 3 and 4 give 5, class 6 gives 4, classes from 8 up give 3, and the rest give 2.
int AreaItemDisplayKind(int item) {
  if (item == 140) return 8;
  const int c = ClassOf(item);
  if (c == 1 || c == 3 || c == 4) return 5;
  if (c == 6) return 4;
  if (c >= 8) return 3;
  return 2;
}

int AreaItemResolveId(int id, int* outId, int* outCount, const Vec4* position, const Vec4* rotation) {
  *outId = id, *outCount = 0;
  // Ordinary ids pass through unchanged with a count of 0; Resolve then leaves the entry's own
  // count in place.
  if (id < AREA_ITEM_PSEUDO_FIRST) return 1;
  const uint8_t kind = g_SystemWork->game.playerKind;
  auto pick = [&](int item, int count) {
    *outId = item, *outCount = count;
    return 1;
  };
  switch (id) {
    // This id places a character at the item's position and yields no item. The 0 makes
    // AreaItemSpawnModel switch the area off and mark it taken, so an entry with a flag or room
    // bit does this only once.
    case AREA_ITEM_PSEUDO_ENEMY: {
      uint8_t entry[32] = {};
      entry[1] = 0x24;
      DwrStoreLE32(entry + 4, 1);
      DwrStoreLE16(entry + 8, 1000);
      const Vec4 p = position ? *position : Vec4{};
      // The position goes in as tens in 16 bits, the same scale the dropped-item records use.
      DwrStoreLE16(entry + 0xC, AreaS16Bits(p.x / 10.0f));
      DwrStoreLE16(entry + 0xE, AreaS16Bits(p.y / 10.0f));
      DwrStoreLE16(entry + 0x10, AreaS16Bits(p.z / 10.0f));
      if (rotation) {
        // Turns radians into 16-bit angle units with 32768 to a full turn, so half a turn, about
        // 3.14159, becomes 16384.
        constexpr float kUnits = 32768.0f / 6.2831853f;
        DwrStoreLE16(entry + 0x12, AreaS16Bits(rotation->x * kUnits));
        DwrStoreLE16(entry + 0x14, AreaS16Bits(rotation->y * kUnits));
      }
      DwrStoreLE16(entry + 0x1A, 1);
      SceEnemyPortGet().ScePlaceCharacter(entry);
      return 0;
    }
    case 0x1001:
    case 0x1002: return SceEnemyPortGet().SceRandomDrop(16, id == 0x1002, outId, outCount) ? 1 : 0;
    // The result depends on the player kind: kind 2 gets 100 of item 32, kind 4 gets 20 of item
    // 114, and kinds not named get 15 of item 24.
    case 0x1003:
      if (kind == 2) return pick(32, 100);
      if (kind == 3 || kind == 5) return pick(1, 1);
      if (kind == 4) return pick(114, 20);
      return pick(24, 15);
    case 0x1004:
      if (kind == 2) return pick(7, 10);
      if (kind == 3) return pick(32, 50);
      if (kind == 4) return pick(114, 10);
      if (kind == 5) return pick(0, 5);
      return pick(24, 10);
    case 0x1005:
      if (kind == 3) return pick(32, 25);
      if (kind == 4) return pick(14, 1);
      return pick(4, 20);
    default: return 0;
  }
}

// ---- Settling, hiding and visibility ------------------------------------------------------------------

void AreaItemHide(AreaRecord* a) {
  // The model is only hidden, not released, so a later AreaItemSpawnModel can show it again
  // without creating it anew.
  KillGlint(a);
  ShowPickup(a, false);
}

// Tests lines against the collision from the player to the item; one clear line is enough. An item
// still inside a prop is never visible, and without a player unit it counts as visible.
bool AreaItemVisible(const AreaRecord* a) {
  const uint8_t state = a->bytes[AREA_ITEM_STATE];
  if (state & AREA_ITEM_IN_PROP) return false;
  if (state & AREA_ITEM_ALWAYS_VISIBLE) return true;
  const ModelObject* player = g_PlayerUnit;
  if (!player) return true;
  const Vec4 item = WorldItemPosition(a);
  const Vec4& p = player->position;
  auto clear = [](const Vec4& from, const Vec4& to) {
    return HitCheckLine(&HitSysEat, &from, &to, nullptr, nullptr, 0, 0) == 0;
  };
  // Two level lines at 200 and 600 above the item, both drawn at the item's own height, so they
  // can pass under or over something that blocks the third line.
  for (float up : {200.0f, 600.0f})
    if (clear(Vec4{p.x, item.y + up, p.z, 1.0f}, Vec4{item.x, item.y + up, item.z, 1.0f})) return true;
  // The last try runs from 1800 above the player's position down to 200 above the item.
  return clear(Vec4{p.x, p.y + 1800.0f, p.z, 1.0f}, Vec4{item.x, item.y + 200.0f, item.z, 1.0f});
}

void AreaItemSpawnModel(AreaRecord* a) {
  const SystemWork& sw = *g_SystemWork;
  const uint8_t placement = a->bytes[AREA_PLACEMENT];
  // Bit 0x1 keeps the entry out of the alternate placement and bit 0x2 out of the normal one.
  if (placement & (sw.alternatePlacement ? 0x1 : 0x2)) {
    AreaSwitch(a, false);
    return;
  }
  uint8_t& state = StateOf(a);
  const bool fixed = state & AREA_ITEM_FIXED;
  const uint8_t wait = a->bytes[AREA_WAIT_KIND];
  const int number = a->bytes[AREA_WAIT_NUMBER];
  bool waitHolds = true;
  if (wait == AREA_WAIT_ENEMY) {
    // The item waits until the enemy with this number has been killed. Unless it is fixed, it
    // takes over the enemy's position, so it lies where the enemy is.
    waitHolds = AreaSetEntryKilled(number);
    if (!fixed)
      if (const ModelObject* enemy = AreaFindBySetNo(number)) SetItemPosition(a, enemy->position);
  } else if (wait == AREA_WAIT_OBJECT) {
    const uint16_t* word = RoomGetEtcWord(number, sw.game.currentRoom);
    ModelObject* object = nullptr;
    // The object must exist and bit 0 of its stored word must be set before the item appears.
    waitHolds = SceObjectPortGet().EtcGetAnyUnit(number, &object) && word && (*word & 1u);
    uint8_t& display = a->bytes[AREA_ITEM_DISPLAY];
    if ((sw.sysFlags & SYS_FLAG_NO_PARTNER) && display >= 3 && display <= 6) display = 2;
    if (!fixed && object) {
      Vec4 p = object->position;
      p.y += 50.0f;
      SetItemPosition(a, p);
      // An entry without a rotation of its own is turned from the object toward the player.
      if (!(AreaF32(a, AREA_ITEM_ROTATION_GIVEN) > 0.0f) && g_PlayerUnit)
        AreaSetF32(a, AREA_ITEM_ROTATION + 4, MathYawTo(&object->position, &g_PlayerUnit->position));
    }
  }
  // An item that is still waiting is hidden, but its wait kind is kept, so a later call can test
  // it again.
  if (Taken(a) || !waitHolds) {
    AreaItemHide(a);
    return;
  }
  const uint8_t scenario = a->bytes[AREA_ITEM_SCENARIO];
  // Zero shows the item to every player kind; otherwise bit 0x1 stands for player kind 0 and bit
  // 0x2 for the other kinds.
  const bool shown = scenario == 0 || (scenario & (sw.game.playerKind == 0 ? 0x1 : 0x2));
  if (!shown) {
    AreaItemHide(a);
    return;
  }
  // No item came out of the id. Marking it taken keeps a random drop that gave nothing, or an
  // enemy already placed, from being tried again on the next visit.
  if (!Resolve(a)) {
    AreaSwitch(a, false);
    MarkTaken(a);
    return;
  }
  // Cleared once the item has settled, so later calls no longer depend on the enemy or object it
  // waited for.
  a->bytes[AREA_WAIT_KIND] = AREA_WAIT_NONE;
  uint8_t& bits = a->bytes[AREA_TRIGGER];
  if (state & AREA_ITEM_ACTION_BUTTON) {
    bits = AREA_TRIGGER_ACTION;
  } else if (bits & AREA_TRIGGER_PROMPT) {
    bits &= static_cast<uint8_t>(~AREA_TRIGGER_ONCE);
  } else {
    bits = AREA_TRIGGER_PROMPT;
    a->bytes[AREA_LABEL] = 40;
  }
  if (!fixed) {
    ModelObject* pickup = a->pickup.Get();
    if ((state & AREA_ITEM_IN_PROP) && pickup) {
      Vec4 p = pickup->position;
      // The second flag is set when the item lands, so here the prop was already broken earlier:
      // the item is put on the floor below it and drawn as a loose one.
      if (Flag2(a)) {
        state &= static_cast<uint8_t>(~AREA_ITEM_IN_PROP);
        const float floor = FloorBelow(p);
        if (floor != kHitNoFloor) p.y = floor;
        AreaSetF32(a, AREA_ITEM_ROTATION_GIVEN, 0.0f);
        a->bytes[AREA_ITEM_DISPLAY] = 2;
      }
      SetItemPosition(a, p);
    } else if ((state & AREA_ITEM_FALLING) && Flag2(a)) {
      Vec4 p = ItemPosition(a);
      const float floor = FloorBelow(p);
      if (floor != kHitNoFloor) p.y = floor;
      SetItemPosition(a, p);
      a->bytes[AREA_ITEM_DISPLAY] = 2;
    }
  }
  // Comes after the position changes above, because the trigger cylinder is built around the
  // stored position.
  RebuildCylinder(a);
  const int item = AreaU16(a, AREA_ITEM_ID);
  if (a->bytes[AREA_ITEM_DISPLAY] == 6) a->bytes[AREA_ITEM_DISPLAY] = static_cast<uint8_t>(AreaItemDisplayKind(item));
  // On a repeated call the model exists already: it is shown again, and a new glint starts only if
  // none is running.
  if (a->pickup.Get()) {
    ShowPickup(a, true);
    if (!a->bytes[AREA_ITEM_GLINT_GROUP]) StartGlint(a, false);
    HookToCarrier(a);
    return;
  }
  ItemModelData d;
  // These five ids share one model and texture from the common data and have no lookup in the
  // room's item table.
  if (item >= 262 && item <= 266) {
    d.model = CoreDataSlot(CORE_SLOT_COMMON_MODEL, &d.modelLength);
    d.texture = CoreDataSlot(CORE_SLOT_COMMON_TEXTURE, &d.textureLength);
  } else {
    d = ItemModel(item);
  }
  // Display kind 0 has no glint of its own, so without a model the item would be invisible; kind 1
  // gives it one.
  if ((!d.model || !d.texture) && a->bytes[AREA_ITEM_DISPLAY] == 0) a->bytes[AREA_ITEM_DISPLAY] = 1;
  const Vec4 position = ItemPosition(a);
  const Vec4 rotation{AreaF32(a, AREA_ITEM_ROTATION), AreaF32(a, AREA_ITEM_ROTATION + 4), 0.0f, 0.0f};
  ModelObject* unit = nullptr;
  // A prop is created even when the item has no model data, while a plain pickup needs both
  // blocks.
  if (state & AREA_ITEM_IN_PROP)
    unit = SceObjectPortGet().ObjCreateItemProp(static_cast<uint16_t>(item), d.Model(), d.modelLength, d.Texture(),
                                                d.textureLength, &position, &rotation);
  else if (d.model && d.texture)
    unit = SceObjectPortGet().ObjCreatePickupModel(static_cast<uint16_t>(item), d.Model(), d.modelLength, d.Texture(),
                                                   d.textureLength, &position, &rotation);
  if (unit) a->pickup.Set(unit);
  if (!a->bytes[AREA_ITEM_GLINT_GROUP]) StartGlint(a, false);
  HookToCarrier(a);
}

void AreaItemWaitReleased(AreaRecord* a) {
  const int item = AreaU16(a, AREA_ITEM_ID);
  uint8_t& display = a->bytes[AREA_ITEM_DISPLAY];
  if (display == 0 || display == 6) display = static_cast<uint8_t>(AreaItemDisplayKind(item));
  if (!Persistent(item, display)) {
    // Marked taken as soon as it is released, so an item that is not kept will not return on a
    // later visit even if the player leaves it. The countdown then removes it from this room.
    MarkTaken(a);
    StateOf(a) |= AREA_ITEM_TIMED;
    a->bytes[AREA_ITEM_SECONDS] = AREA_ITEM_LIFE_SECONDS;
  }
}

// Passes the item with its count, flags and display kind to the enemy, so that taking it later can
// mark the same flags. The area stops waiting because the enemy now carries it; a fixed item stays
// with its area.
void AreaItemHandToWaiter(AreaRecord* a, ModelObject* enemy) {
  if (StateOf(a) & AREA_ITEM_FIXED) return;
  SceEnemyPortGet().SceUnitSetDropItem(enemy, AreaU16(a, AREA_ITEM_ID), AreaU16(a, AREA_ITEM_COUNT), FlagOf(a),
                                       BitOf(a), a->bytes[AREA_ITEM_DISPLAY]);
  a->bytes[AREA_WAIT_KIND] = AREA_WAIT_NONE;
}

// Converts the item from world space into the space of its new unit, the form WorldItemPosition
// expects of an attached item.
void AreaItemAttached(AreaRecord* a, ModelObject* unit) {
  const Vec4& p = unit->position;
  const Vec4& k = unit->scale;
  const Vec4 item = ItemPosition(a);
  SetItemPosition(a, Vec4{AreaToLocal(item.x, p.x, k.x), AreaToLocal(item.y, p.y, k.y), AreaToLocal(item.z, p.z, k.z),
                          1.0f});
  const Vec4 glint = AreaVec(a, AREA_ITEM_GLINT_OFFSET);
  // The glint offset is divided by the unit's scale so it keeps its size in the world: 100 on a
  // unit of scale 2 becomes 50. A scale of zero gives 0 and avoids the division.
  auto scaled = [](float v, float scale) { return scale == 0.0f ? 0.0f : v / scale; };
  AreaSetVec3(a, AREA_ITEM_GLINT_OFFSET, Vec4{scaled(glint.x, k.x), scaled(glint.y, k.y), scaled(glint.z, k.z), 0.0f});
  // Restarted so that the effects are spawned on the unit and no longer at a free point.
  StartGlint(a, false);
  if (ModelObject* pickup = a->pickup.Get()) {
    Vec4 relative{};
    VecSub(&pickup->position, &p, &relative);
    ModelSetPos(pickup, &relative);
  }
}

// ---- The per-frame step ----------------------------------------------------------------------------

void AreaItemDelayedFrees() {
  for (AreaDelayedFree& d : g_AreaSystem.delayed) {
    // Skips free slots and those still counting. A slot that reaches 0 is freed in this same call
    // and can be reused, since its pointers are cleared.
    if (d.countdown == 0 || --d.countdown > 0) continue;
    for (void*& block : d.blocks) {
      if (block) MemFree(block);
      block = nullptr;
    }
  }
}

void AreaItemStep() {
  const SystemWork& sw = *g_SystemWork;
  for (AreaRecord* a = AreaFirst(); a;) {
    // Taken before the area is handled, because an expired item may free its own record below.
    AreaRecord* next = AreaNext(a);
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_ITEM) {
      a = next;
      continue;
    }
    uint8_t& state = StateOf(a);
    ModelObject* pickup = a->pickup.Get();
    // Shared end of a fall and of a broken prop. The second flag makes the landing last beyond
    // this visit, and the cylinder, rotation and glint are set up for an item lying on the ground.
    // The item position must already be stored.
    auto landed = [&](const Vec4& at) {
      MarkFlag2(a);
      Sound(kRoomSoundCategory, a->bytes[AREA_ITEM_LAND_SOUND], at);
      RebuildCylinder(a);
      if (pickup) {
        const Vec4 zero{};
        ModelSetRot(pickup, &zero);
      }
      a->bytes[AREA_ITEM_DISPLAY] = 2;
      StartGlint(a, false);
    };
    if ((state & AREA_ITEM_IN_PROP) && pickup) {
      const int prop = SceObjemPortGet().SceBreakPropState(pickup);
      const Vec4 p = pickup->position;
      // State 3 can last several frames, so breakSounded lets the sound play once. In state 1 the
      // item leaves the prop and becomes a loose one.
      if (prop == 3 && !a->breakSounded) {
        a->breakSounded = true;
        Sound(kRoomSoundCategory, a->bytes[AREA_ITEM_BREAK_SOUND], Vec4{p.x, p.y - 300.0f, p.z, 1.0f});
      } else if (prop == 1) {
        state &= static_cast<uint8_t>(~AREA_ITEM_IN_PROP);
        SetItemPosition(a, Vec4{p.x, p.y + 100.0f, p.z, 1.0f});
        landed(Vec4{p.x, p.y + 300.0f, p.z, 1.0f});
        HookToCarrier(a);
      }
    } else if ((state & AREA_ITEM_FALLING) && pickup) {
      float& speed = a->fallSpeed;
      // The speed grows by 10 each frame, so the item drops 10, then 20, then 30, which is 60
      // after three frames.
      speed += 10.0f;
      Vec4 p = pickup->position;
      // The floor is looked up from the position before the move, so a fast fall cannot skip past
      // it. With no floor below, the item goes on falling.
      const float floor = FloorBelow(p);
      p.y -= speed;
      if (floor != kHitNoFloor && p.y <= floor) {
        p.y = floor;
        state &= static_cast<uint8_t>(~AREA_ITEM_FALLING);
        ModelSetPos(pickup, &p);
        // Stored before landed runs, because the cylinder and the glint are placed from it.
        SetItemPosition(a, p);
        landed(p);
      } else {
        ModelSetPos(pickup, &p);
      }
    }
    // The timer byte loses one each time the frame counter reaches a multiple of 30, so the first
    // step may come early.
    if ((state & AREA_ITEM_TIMED) && sw.game.frameCounter % 30 == 0) {
      uint8_t& seconds = a->bytes[AREA_ITEM_SECONDS];
      if (seconds) --seconds;
      // Swaps the normal glint for the vanishing one shortly before the item goes.
      if (seconds == AREA_ITEM_VANISH_SECONDS) StartGlint(a, true);
      if (seconds == 0) {
        state &= static_cast<uint8_t>(~AREA_ITEM_TIMED);
        // The area may be freed here, so only the saved next pointer is used afterwards.
        RemoveArea(a);
      }
    }
    a = next;
  }
}

// ---- The pickup handler ------------------------------------------------------------------------------

int AreaItemPickup(AreaRecord* a, ModelObject*) {
  PadSetMask(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  const int item = AreaU16(a, AREA_ITEM_ID);
  // For these two items the room's model is set aside, which makes PickupTask load the
  // pickup-screen model. EndDialogue brings the first one back.
  if ((item == 149 || item == 151) && a->pickup.Get()) {
    a->setAside = a->pickup;
    a->pickup = AreaUnitRef{};
    a->bytes[AREA_ITEM_RUN_BITS] |= AREA_ITEM_PUT_ASIDE;
  }
  EventTaskSlot* slot = EvtTaskStart(kPickupLevel, PickupTask, AreaRecordIndex(a), 0, kPickupBucket, 0);
  // Set here and cleared in EndDialogue, or by PickupTask itself when the area has gone.
  g_EvtTasks.areaHold = 1;
  if (slot) Task::SetSystemPauseRun(slot->control, 1);
  if (ModelObject* p = a->pickup.Get()) p->SetPauseRun(1);
  return 1;
}

// ---- Drops -------------------------------------------------------------------------------------------

int AreaDropItem(const Vec4* position, int item, int count, int display, int record, ModelObject* unit, int part) {
  AreaRecord* a = AreaNew(AREA_ITEM_ENTRY_SIZE, AREA_KIND_ITEM, 8);
  if (!a) return -1;
  if (display == 0 || display == 6 || display == kDisplayByItem) display = AreaItemDisplayKind(item);
  uint8_t& state = StateOf(a);
  // AreaDropRestore passes the record the item came from, so it is reused and no second one is
  // taken.
  if (record >= 0) {
    state |= AREA_ITEM_RECORDED;
    AreaSetU16(a, AREA_ITEM_RECORD, static_cast<uint16_t>(record));
  } else if (Persistent(item, display)) {
    const int i = RecordTake(kRecordDropped, 0, static_cast<uint8_t>(display), item, count, position);
    if (i >= 0) {
      state |= AREA_ITEM_RECORDED;
      AreaSetU16(a, AREA_ITEM_RECORD, static_cast<uint16_t>(i));
    }
  } else if (record == -1) {
    // Only -1 asks for the countdown; another negative number leaves the item in place without a
    // time limit.
    state |= AREA_ITEM_TIMED;
    a->bytes[AREA_ITEM_SECONDS] = AREA_ITEM_LIFE_SECONDS;
  }
  a->bytes[AREA_OPTIONS] = AREA_OPTION_LOOK_AHEAD;
  a->bytes[AREA_TRIGGER] = AREA_TRIGGER_PROMPT;
  a->bytes[AREA_CHECKER] = AREA_CHECK_PLAYER;
  a->bytes[AREA_LABEL] = 40;
  AreaSetU16(a, AREA_PART, static_cast<uint16_t>(static_cast<int16_t>(part)));
  a->unit.Set(unit);
  AreaSetU16(a, AREA_ITEM_ID, static_cast<uint16_t>(item));
  AreaSetU16(a, AREA_ITEM_COUNT, static_cast<uint16_t>(count));
  a->bytes[AREA_ITEM_DISPLAY] = static_cast<uint8_t>(display);
  Vec4 p = *position;
  p.y += display == 8 ? 1000.0f : 100.0f;
  SetItemPosition(a, p);
  RebuildCylinder(a);
  ItemModelData d = ItemModel(item);
  const Vec4 rotation{};
  if (d.model && d.texture)
    if (ModelObject* pickup = SceObjectPortGet().ObjCreatePickupModel(
            static_cast<uint16_t>(item), d.Model(), d.modelLength, d.Texture(), d.textureLength, &p, &rotation)) {
      a->pickup.Set(pickup);
      // Most drops show only their glint on the ground and their model appears in the pickup view;
      // kinds 7 and 8 show the model at once.
      ShowPickup(a, display == 7 || display == 8);
    }
  HookToCarrier(a);
  StartGlint(a, false);
  return AreaIdOf(a);
}

void AreaDropTableClear() { std::memset(g_SystemWork->game.droppedItems, 0, sizeof g_SystemWork->game.droppedItems); }

// A room of -1 searches the records of all rooms.
int AreaDropFind(int item, int room) {
  for (int i = 0; i < static_cast<int>(AREA_DROP_RECORDS); ++i) {
    const uint8_t* r = Record(i);
    if (!RecordRoom(r) || DwrLoadLE16(r + 6) != item) continue;
    if (room == -1 || RecordRoom(r) == room) return 1;
  }
  return 0;
}

void AreaDropRestore() {
  const uint16_t room = g_SystemWork->game.currentRoom;
  for (int i = 0; i < static_cast<int>(AREA_DROP_RECORDS); ++i) {
    const uint8_t* r = Record(i);
    if (RecordRoom(r) != room) continue;
    const int item = DwrLoadLE16(r + 6), count = DwrLoadLE16(r + 8);
    if (r[0] == kRecordDropped) {
      // The words are read as signed, so places left of or below the origin survive: a stored -50
      // gives -500.
      const Vec4 p{static_cast<int16_t>(DwrLoadLE16(r + 10)) * 10.0f, static_cast<int16_t>(DwrLoadLE16(r + 12)) * 10.0f,
                   static_cast<int16_t>(DwrLoadLE16(r + 14)) * 10.0f, 1.0f};
      AreaDropItem(&p, item, count, r[2], i, nullptr, -1);
    } else if (r[0] == kRecordReplaced) {
      // The settled id goes back into the placed entry, so this has to run before
      // AreaItemSpawnModel sees the pseudo id and settles it afresh.
      if (AreaRecord* a = AreaFind(r[1])) {
        AreaSetU16(a, AREA_ITEM_ID, static_cast<uint16_t>(item));
        AreaSetU16(a, AREA_ITEM_COUNT, static_cast<uint16_t>(count));
        StateOf(a) |= AREA_ITEM_RECORDED;
        AreaSetU16(a, AREA_ITEM_RECORD, static_cast<uint16_t>(i));
      }
    }
  }
}

int AreaItemDropRecord(ModelObject* unit, const Vec4* position, int item, int count, int display, int record) {
  // Items that are not kept need no record, and a record already assigned is passed back as it is.
  if (!Persistent(item, display) || record >= 0) return record;
  // A unit registered again (its carried item is renewed every time it is kept) keeps its one pair
  // and record: a second pair would restore the item twice.
  for (AreaDropPair& pair : g_AreaSystem.dropPairs)
    if (unit && pair.unit.Get() == unit)
      if (uint8_t* r = Record(pair.record)) {
        RecordWrite(r, kRecordDropped, 0, static_cast<uint8_t>(display), item, count, position);
        return pair.record;
      }
  for (AreaDropPair& pair : g_AreaSystem.dropPairs) {
    // A pair whose unit no longer exists counts as free and is taken over; the record it named
    // stays in the table.
    if (pair.unit.Get()) continue;
    const int i = RecordTake(kRecordDropped, 0, static_cast<uint8_t>(display), item, count, position);
    // With the table full, or no free pair left, the caller gets its own negative number back and
    // the item is not recorded.
    if (i < 0) return record;
    pair.unit.Set(unit);
    pair.record = static_cast<int16_t>(i);
    return i;
  }
  return record;
}

void AreaItemForget(const ModelObject* unit) {
  for (AreaDropPair& pair : g_AreaSystem.dropPairs) {
    // The test for null matters because empty pairs also give null and would otherwise match.
    if (pair.unit.Get() != unit || !unit) continue;
    if (uint8_t* r = Record(pair.record)) std::memset(r, 0, AREA_DROP_RECORD_SIZE);
    pair = AreaDropPair{};
  }
}

ModelObject* AreaGetItemUnit(int id) {
  const AreaRecord* a = AreaFind(id);
  return a && AreaKindOf(a) == AREA_KIND_ITEM ? a->pickup.Get() : nullptr;
}

int AreaGiveItemToUnit(ModelObject* unit, int id) {
  AreaRecord* a = AreaFind(id);
  if (!a || !unit || AreaKindOf(a) != AREA_KIND_ITEM) return 0;
  // The area itself stays and only stops waiting; the unit gets the same flag and room bit to mark
  // the item by.
  SceEnemyPortGet().SceUnitSetDropItem(unit, AreaU16(a, AREA_ITEM_ID), AreaU16(a, AREA_ITEM_COUNT), FlagOf(a), BitOf(a),
                                       a->bytes[AREA_ITEM_DISPLAY]);
  a->bytes[AREA_WAIT_KIND] = AREA_WAIT_NONE;
  return 1;
}

void AreaBindItemModel(int id, ModelObject* model) {
  if (AreaRecord* a = AreaFind(id))
    if (AreaKindOf(a) == AREA_KIND_ITEM) a->pickup.Set(model);
}

void AreaClearTimedItems() {
  for (AreaRecord* a = AreaFirst(); a;) {
    // Fetched first because RemoveArea may free the current record.
    AreaRecord* next = AreaNext(a);
    if (AreaEnabled(a) && AreaKindOf(a) == AREA_KIND_ITEM && (StateOf(a) & AREA_ITEM_TIMED)) RemoveArea(a);
    a = next;
  }
}
