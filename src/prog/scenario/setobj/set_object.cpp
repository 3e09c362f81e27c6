/*
 * Turns a room's "SMD" placement block, with an optional shared block and an "SMX" block of extra
 * settings, into live set objects. SetObjLoad checks the blocks and keeps pointers into them, so
 * the caller's buffers must stay in place while the set is used. SetObjSetupAll then takes units
 * from the object port's pool and gives them model, motion, pose and extras. Everything shares
 * g_set, whose slots remember a unit by pointer and serial; the lookups and SetObjShow work from
 * those slots.
 */
#include "prog/scenario/setobj/set_object.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kHeader = 0x10, kPartList = 0x14;
// "SMX" entry offsets.
constexpr uint32_t kSmxHitKind = 1, kSmxState = 2, kSmxProperty = 3, kSmxValue = 4, kSmxOptions = 8, kSmxParams = 16;
// Blocks whose first byte is below 32 use motion index 0 for "no motion"; later ones use only 255
// (see HasMotion).
constexpr uint8_t kFlagPartList = 0x1, kVersionMotionZero = 32;
constexpr uint32_t kSharedModelFlag = 0x80000;
constexpr uint32_t kRoomFlagTableOpen = 0x2000000u;
constexpr int kSceneryCache = 1;

// A checked "SMD" block. A null base means absent or refused, and Entry then finds nothing in it.
struct Block {
  const uint8_t* base = nullptr;
  uint32_t length = 0;
  uint32_t tables[3] = {};  // model, texture, motion
  uint32_t records = 0, recordsAt = 0;
};

// A reference that notices when its unit is gone: Get gives null once the unit is dead or carries
// another serial, as when its place was taken by a new object. Set copies the serial, so the unit
// must already have its own.
struct Slot {
  ModelObject* unit = nullptr;
  uint32_t serial = 0;
  ModelObject* Get() const { return unit && UnitIsLive(unit) && unit->slotSerial == serial ? unit : nullptr; }
  void Set(ModelObject* u) { unit = u, serial = u ? u->slotSerial : 0; }
};

// The state of one placement record, at the same index as the record in the block. Group -2 marks
// a unit created but not yet set up; accepted is decided once, in SetObjLoad.
struct Part {
  Slot slot;
  int group = -2;
  uint8_t options = 0;
  bool accepted = false;
  MotionData motion{};
};

// smd[0] is the room's own block and smd[1] the shared one. An entry of extra counts only while
// its hasExtra is set, as a new load clears just the marks.
struct SetObjects {
  Block smd[2];
  const uint8_t* smx = nullptr;
  uint32_t smxCount = 0;
  uint32_t parts = 0;
  Slot table[SET_OBJ_TABLE];
  std::vector<Part> records;  // one per placement
  SetObjExtra extra[SET_OBJ_TABLE] = {};
  bool hasExtra[SET_OBJ_TABLE] = {};
};
SetObjects g_set;

// The entries of a table: its blocks follow it, so its first entry's offset is its size. An entry must
// point past the table and inside the block; its block runs to the block's end.
const uint8_t* Entry(const Block& b, int which, uint32_t index, uint32_t* length) {
  *length = 0;
  if (!b.base) return nullptr;
  const uint32_t table = b.tables[which];
  if (uint64_t{table} + 4 > b.length) return nullptr;
  // A first word of 12 means three entries, so index 3 is refused; a first word below 4 leaves the
  // table empty.
  const uint32_t count = DwrLoadLE32(b.base + table) / 4;
  if (index >= count || uint64_t{table} + 4ull * (index + 1) > b.length) return nullptr;
  const uint32_t relative = DwrLoadLE32(b.base + table + 4 * index);
  // Summed in 64 bits so that a huge relative offset cannot wrap round and pass the length test.
  const uint64_t offset = uint64_t{table} + relative;
  if (relative < 4ull * count || offset >= b.length) return nullptr;
  *length = b.length - static_cast<uint32_t>(offset);
  return b.base + offset;
}

bool LoadBlock(Block* b, const uint8_t* base, uint32_t length, const char* which) {
  *b = Block{};
  if (!base) return false;
  if (length < kHeader) {
    RoomBlockRefuse("SMD", "%s: %u bytes, too short for its header", which, length);
    return false;
  }
  for (int i = 0; i < 3; ++i) b->tables[i] = DwrLoadLE32(base + 4 + 4 * i);
  uint32_t at = kHeader;
  if (base[1] & kFlagPartList) {
    if (length < kPartList) return RoomBlockRefuse("SMD", "%s: the part-count list lies outside it", which) == 0;
    const uint32_t n = DwrLoadLE32(base + kHeader);
    // Tested before the offset is computed, so 4 * n below cannot overflow.
    if (!RoomBlockFits(length, kPartList, n, 4)) {
      RoomBlockRefuse("SMD", "%s: %u part counts do not fit its %u bytes", which, n, length);
      return false;
    }
    // The records start at the next multiple of 16 after the list: with 3 counts it ends at 32 and
    // they start there, with 4 it ends at 36 and they start at 48.
    at = (kPartList + 4 * n + 15) & ~15u;
  }
  const uint32_t count = DwrLoadLE16(base + 2);
  if (!RoomBlockFits(length, at, count, SET_OBJ_RECORD_SIZE)) {
    RoomBlockRefuse("SMD", "%s: %u records from offset %u do not fit its %u bytes", which, count, at, length);
    return false;
  }
  for (uint32_t t : b->tables)
    if (t > length) {
      RoomBlockRefuse("SMD", "%s: a table offset %u lies outside its %u bytes", which, t, length);
      return false;
    }
  // Filled in last, so a block refused on the way keeps its null base.
  b->base = base, b->length = length, b->records = count, b->recordsAt = at;
  return true;
}

// Needs instance 0 loaded and i below its record count; neither is checked here.
const uint8_t* RecordAt(uint32_t i) { return g_set.smd[0].base + g_set.smd[0].recordsAt + i * SET_OBJ_RECORD_SIZE; }

bool HasMotion(const uint8_t* r) {
  const uint8_t motion = r[SET_OBJ_MOTION];
  return motion != 255 && !(g_set.smd[0].base[0] < kVersionMotionZero && motion == 0);
}

// 255 stands for "none given" and selects entry 0 of the model or texture table.
uint8_t IndexOf(uint8_t v) { return v == 255 ? 0 : v; }

// Checks a record's indexes against its tables; the fault when it is refused.
bool RecordFits(const uint8_t* r, char* fault, uint32_t size) {
  const uint8_t table = r[SET_OBJ_INDEX];
  if (table >= SET_OBJ_TABLE && table < SET_OBJ_NO_TABLE) {
    std::snprintf(fault, size, "table index %u past the %u-slot table", table, SET_OBJ_TABLE);
    return false;
  }
  // Such a record is passed unchecked because SetObjSetupAll skips it before using its other
  // indexes.
  if (table == SET_OBJ_NOT_CREATED) return true;
  const uint8_t options = r[SET_OBJ_OPTIONS];
  const Block& models = (options & SET_OBJ_SHARED_MODEL) ? g_set.smd[1] : g_set.smd[0];
  const Block& motions = (options & SET_OBJ_SHARED_MOTION) ? g_set.smd[1] : g_set.smd[0];
  uint32_t length;
  if (!Entry(models, 0, IndexOf(r[SET_OBJ_MODEL]), &length)) {
    std::snprintf(fault, size, "model index %u past its model table", IndexOf(r[SET_OBJ_MODEL]));
    return false;
  }
  // A shared model's texture index is not tested, since Setup ignores it and takes texture entry 0
  // of the shared block.
  if (!(options & SET_OBJ_SHARED_MODEL) && !Entry(models, 1, IndexOf(r[SET_OBJ_TEXTURE]), &length)) {
    std::snprintf(fault, size, "texture index %u past its texture table", IndexOf(r[SET_OBJ_TEXTURE]));
    return false;
  }
  if (HasMotion(r) && !Entry(motions, 2, r[SET_OBJ_MOTION], &length)) {
    std::snprintf(fault, size, "motion index %u past its motion table", r[SET_OBJ_MOTION]);
    return false;
  }
  return true;
}

// Applies the first "SMX" entry whose leading byte equals the table index; later entries with the
// same index are ignored. Without a match the object keeps the still mode and zero words
// SetObjSetupAll gave it.
void ApplyExtra(ModelObject* o, int index) {
  if (!g_set.smx) return;
  for (uint32_t i = 0; i < g_set.smxCount; ++i) {
    const uint8_t* e = g_set.smx + kHeader + i * SET_OBJ_SMX_SIZE;
    if (e[0] != index) continue;
    SetObjExtra& x = g_set.extra[index];
    x.hitKind = e[kSmxHitKind], x.state = e[kSmxState], x.property = e[kSmxProperty];
    x.value = DwrLoadLE32(e + kSmxValue), x.options = DwrLoadLE32(e + kSmxOptions);
    std::memcpy(x.params, e + kSmxParams, sizeof x.params);
    g_set.hasExtra[index] = true;
    if (x.hitKind) o->body.flags |= HIT_BODY_PUSH;
    // The parameter words and the motion mode (the property byte) of the set object.
    SceObjectPortGet().SetObjSetParams(o, x.params, sizeof x.params, x.property);
    return;
  }
}

// Binds one record's data to its unit, in the order model, draw data, motion, pose. It relies on
// RecordFits having accepted the record. On false the unit has gone back to the pool and must not
// be touched.
bool Setup(uint32_t i, ModelObject* o, uint16_t room) {
  const uint8_t* r = RecordAt(i);
  Part& p = g_set.records[i];
  const uint8_t options = r[SET_OBJ_OPTIONS];
  p.options = options;
  o->flags |= UNIT_DATA_BOUND;
  o->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  const bool shared = options & SET_OBJ_SHARED_MODEL;
  const Block& models = shared ? g_set.smd[1] : g_set.smd[0];
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = Entry(models, 0, IndexOf(r[SET_OBJ_MODEL]), &modelLength);
  const uint8_t* texture = shared ? nullptr : Entry(models, 1, IndexOf(r[SET_OBJ_TEXTURE]), &textureLength);
  if (shared) {
    o->flags |= kSharedModelFlag;
    texture = Entry(g_set.smd[1], 1, 0, &textureLength);
  }
  if (!ModelSetData(o, const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength)) {
    SceObjectPortGet().SetObjPoolRelease(o);
    return false;
  }
  char name[48];
  // Room 0x300 with record 7 gives xScr\r300\r300_007.pmd. The room is the one SetObjSceneryRoom
  // returned, so 0x405 builds the same name.
  std::snprintf(name, sizeof name, "xScr\\r%03x\\r%03x_%03u.pmd", room, room, i);
  ModelPmdAttach(name, o, nullptr, kSceneryCache);  // on its first data node, which the draw walks
  // With a shared block loaded, its first texture entry is also given to the model's first data
  // node as a second pack, even when the model is the room's own.
  if (g_set.smd[1].base && o->dataList) {
    uint32_t packLength = 0;
    if (uint8_t* pack = const_cast<uint8_t*>(Entry(g_set.smd[1], 1, 0, &packLength)))
      ModelDataSetTexPack2(o->dataList, pack, packLength);
  }
  if (HasMotion(r)) {
    const Block& motions = (options & SET_OBJ_SHARED_MOTION) ? g_set.smd[1] : g_set.smd[0];
    uint32_t length = 0;
    const uint8_t* block = Entry(motions, 2, r[SET_OBJ_MOTION], &length);
    // MotSet receives the address of the record's own MotionData, which stays put because the
    // vector is sized only in SetObjLoad.
    if (block && MotionDataBind(&p.motion, block, length, "SMD motion"))
      MotSet(o, &o->motion, &p.motion, nullptr, 0, 5, 0);
  }
  auto load = [r](uint32_t at) {
    return Vec4{RoomBlockLoadF32(r + at), RoomBlockLoadF32(r + at + 4), RoomBlockLoadF32(r + at + 8), 1.0f};
  };
  const Vec4 position = load(0), scale = load(0x20);
  Vec4 rotation = load(0x10);
  rotation.w = 0.0f;
  ModelSetPos(o, &position);
  ModelSetRot(o, &rotation);
  ModelSetScale(o, &scale);
  return true;
}

}  // namespace

// Gives the room whose scenery a room reuses, or the room itself when it is not listed: 0x504
// gives 0x101, 0x300 stays 0x300.
uint16_t SetObjSceneryRoom(uint16_t room) {
  static constexpr uint16_t kReuse[][2] = {{0x405, 0x300}, {0x40E, 0x30A}, {0x40F, 0x30B}, {0x500, 0x101}, {0x504, 0x101},
                                           {0x50C, 0x206}, {0x517, 0x317}, {0x519, 0x321}, {0x51A, 0x325}};
  for (const auto& r : kReuse)
    if (r[0] == room) return r[1];
  return room;
}

// Forgets the previous set, then checks the new blocks. Only instance 0 is required: without it
// the result is 0 and the set stays empty, while a refused shared or "SMX" block is just left out.
// Units of the old set are not released here, only dropped from the slots.
uint32_t SetObjLoad(const uint8_t* smd0, uint32_t smd0Length, const uint8_t* smx0, uint32_t smx0Length,
                    const uint8_t* smd1, uint32_t smd1Length) {
  SetObjects& s = g_set;
  s.smd[0] = s.smd[1] = Block{};
  s.smx = nullptr, s.smxCount = 0;
  s.parts = 0;
  s.records.clear();
  for (Slot& slot : s.table) slot = Slot{};
  for (bool& b : s.hasExtra) b = false;
  if (!LoadBlock(&s.smd[0], smd0, smd0Length, "instance 0")) return 0;
  LoadBlock(&s.smd[1], smd1, smd1Length, "instance 1");
  if (smx0) {
    // The entry count is the block's second byte, read only when the block is long enough to have
    // one.
    const uint32_t count = smx0Length >= 2 ? smx0[1] : 0;
    if (smx0Length < kHeader || !RoomBlockFits(smx0Length, kHeader, count, SET_OBJ_SMX_SIZE))
      RoomBlockRefuse("SMX", "%u entries of %u bytes from offset %u do not fit its %u bytes", count, SET_OBJ_SMX_SIZE,
                      kHeader, smx0Length);
    else
      s.smx = smx0, s.smxCount = count;
  }
  const Block& b = s.smd[0];
  s.records.resize(b.records);
  // The total is the record count plus every listed part count: 10 records with counts 2 and 3
  // give 15. Refused records are still counted.
  uint32_t parts = b.records;
  if (b.base[1] & kFlagPartList) {
    const uint32_t n = DwrLoadLE32(b.base + kHeader);
    for (uint32_t k = 0; k < n; ++k) parts += DwrLoadLE32(b.base + kPartList + 4 * k);
  }
  // A refused record keeps its place in the vector, so indexes go on matching the block.
  for (uint32_t i = 0; i < b.records; ++i) {
    char fault[96];
    s.records[i].accepted = RecordFits(RecordAt(i), fault, sizeof fault);
    if (!s.records[i].accepted) RoomBlockRefuse("SMD", "record %u: %s; it is not created", i, fault);
  }
  s.parts = parts;
  return parts;
}

uint32_t SetObjPartCount() { return g_set.parts; }

// Creates missing units and sets up those that are new or belong to the given group. After a first
// call with group 1, a call with group 2 leaves these units alone and only replaces dead ones,
// which then join group 2. It returns -1 at the first failure, leaving the earlier records' units
// in place.
int SetObjSetupAll(int group) {
  SetObjects& s = g_set;
  if (!s.smd[0].base) return 0;
  const uint16_t room = SetObjSceneryRoom(g_SystemWork->game.currentRoom);
  for (uint32_t i = 0; i < s.records.size(); ++i) {
    Part& p = s.records[i];
    const uint8_t* r = RecordAt(i);
    const uint8_t index = r[SET_OBJ_INDEX];
    if (!p.accepted || index == SET_OBJ_NOT_CREATED) continue;
    if (!p.slot.Get()) {
      ModelObject* o = SceObjectPortGet().SetObjPoolCreate();
      if (!o) return -1;
      o->SetPauseRun(1);
      o->id = 2;
      o->routine[0] = 2, o->routine[1] = 0, o->routine[2] = 3;
      p.group = -2;
      // The first live unit keeps the table slot when several records share an index; the others
      // are reached only through their records.
      if (index != SET_OBJ_NO_TABLE && !s.table[index].Get()) s.table[index].Set(o);
      p.slot.Set(o);
    }
    ModelObject* o = p.slot.Get();
    if (p.group != -2 && p.group != group) continue;
    p.group = group;
    if (!Setup(i, o, room)) return -1;
    // Must come before ApplyExtra, which would otherwise have its parameters and mode overwritten.
    SceObjectPortGet().SetObjSetParams(o, nullptr, 0, SET_OBJ_STILL);  // unless its "SMX" entry gives a mode
    if (index != SET_OBJ_NO_TABLE) ApplyExtra(o, index);
    // The fallback to 0 only keeps the subscript in range; for an index past the table the second
    // test clears the flag anyway.
    if (!s.hasExtra[index < SET_OBJ_TABLE ? index : 0] || index >= SET_OBJ_TABLE)
      o->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    o->Update();
  }
  return 0;
}

// An index outside the table falls back to slot 0, so -1 can give a real object. Null comes back
// instead when the room has ROOM_FLAG_PERSISTENT without the table-open bit.
ModelObject* SetObjGet(int index) {
  const uint32_t flags = g_SystemWork->roomFlags;
  if (index < 0 || index >= static_cast<int>(SET_OBJ_TABLE)) {
    if ((flags & ROOM_FLAG_PERSISTENT) && !(flags & kRoomFlagTableOpen)) return nullptr;
    index = 0;
  }
  return g_set.table[index].Get();
}

// Returns the stored pointer without the live and serial tests of Slot::Get, so it may name a unit
// that has since been released.
ModelObject* SetObjGetRaw(int index) {
  return index >= 0 && index < static_cast<int>(SET_OBJ_TABLE) ? g_set.table[index].unit : nullptr;
}

ModelObject* SetObjGetInRange(int index) { return SetObjGetRaw(index); }

// Finds the first record with this index, whether or not it was accepted or has a unit. The
// pointer leads into the loaded block.
const uint8_t* SetObjFindRecord(int index) {
  for (uint32_t i = 0; i < g_set.records.size(); ++i)
    if (RecordAt(i)[SET_OBJ_INDEX] == index) return RecordAt(i);
  return nullptr;
}

// Gives the unit of the record just before the object's own, if the object's record is marked as
// linked. Record 0 has no predecessor, hence the start at 1.
ModelObject* SetObjGetPrevPart(const ModelObject* object) {
  for (uint32_t i = 1; i < g_set.records.size(); ++i)
    if (g_set.records[i].slot.Get() == object && (g_set.records[i].options & SET_OBJ_LINKED_PART))
      return g_set.records[i - 1].slot.Get();
  return nullptr;
}

// Walks back along the linked parts: if the index names record 6, and 6 and 5 are linked, then 6,
// 5 and 4 all change. Any value of on other than 1 hides them.
void SetObjShow(int index, int on) {
  for (ModelObject* o = SetObjGet(index); o; o = SetObjGetPrevPart(o)) {
    if (on == 1)
      o->flags |= UNIT_DATA_BOUND;
    else
      o->flags &= ~UNIT_DATA_BOUND;
  }
}

// Makes an object outside the placement records: it enters neither the table nor the records, so
// SetObjGet and SetObjShow will not find it and the caller must keep the pointer. A null position,
// rotation or scale leaves that part of the pose untouched.
ModelObject* SetObjCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                          const Vec4* position, const Vec4* rotation, const Vec4* scale, int) {
  ModelObject* o = SceObjectPortGet().SetObjPoolCreate();
  if (!o) return nullptr;
  o->id = 2;
  if (!ModelSetData(o, model, modelLength, textures, textureLength)) {
    SceObjectPortGet().SetObjPoolRelease(o);
    return nullptr;
  }
  if (position) ModelSetPos(o, position);
  if (rotation) ModelSetRot(o, rotation);
  if (scale) ModelSetScale(o, scale);
  o->Update();
  return o;
}

// Works through the record slots, so it has to run before the next SetObjLoad empties them;
// afterwards the old units can no longer be reached here.
void SetObjDropMotions() {
  for (Part& p : g_set.records)
    if (ModelObject* o = p.slot.Get()) o->motion.data = nullptr;
}

// Null until SetObjSetupAll has applied an "SMX" entry for the index; loading alone does not fill
// it.
const SetObjExtra* SetObjExtraGet(int index) {
  return index >= 0 && index < static_cast<int>(SET_OBJ_TABLE) && g_set.hasExtra[index] ? &g_set.extra[index] : nullptr;
}
