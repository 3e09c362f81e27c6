/*
 * Checks a room's camera block, converts its older area bytes in place and then answers reads of
 * areas, settings, keys and links by byte offset. CamDataInstall drives the order: CamDataCheck
 * fills the shared g_roomData, CamDataRelocate patches the block's own bytes, and the controller
 * then receives the pointer. Readers decode little-endian fields at each call and return copies,
 * so a state or flags byte written at run time shows in the next read. Bounds are tested at the
 * check and again at every access, where a field outside the block reads as zero.
 */
#include "prog/world/camera/cam_data.h"

#include <cstring>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"

namespace {

constexpr const char* kTag = "CAM";
// Written over the header's reserved bytes 12 to 15 once the area bytes are converted.
constexpr uint32_t kConvertedMark = 0x564E4F43u;  // "CONV"

// The stand-in of a room whose block was refused: the follow camera, as for "EMPT".
uint8_t g_emptyBlock[CAM_HEADER_SIZE] = {'E', 'M', 'P', 'T'};
// One record reused for every room: the pointer handed out stays the same across installs while
// its contents change.
CamData g_roomData;
bool g_roomHasData = false;

// The areas follow the entry table directly, so 3 entries put them at 16 + 16 * 3 = 64.
uint32_t AreasAt(const CamData* d) { return CAM_HEADER_SIZE + CAM_ENTRY_SIZE * d->entryCount; }

bool Fits(const CamData* d, uint32_t at, uint32_t size) { return RoomBlockFits(d->length, at, 1, size); }
uint8_t U8(const CamData* d, uint32_t at) { return Fits(d, at, 1) ? d->base[at] : 0; }
uint16_t U16(const CamData* d, uint32_t at) { return Fits(d, at, 2) ? DwrLoadLE16(d->base + at) : 0; }
uint32_t U32(const CamData* d, uint32_t at) { return Fits(d, at, 4) ? DwrLoadLE32(d->base + at) : 0; }
float F32(const CamData* d, uint32_t at) { return Fits(d, at, 4) ? RoomBlockLoadF32(d->base + at) : 0.0f; }
Vec4 V3(const CamData* d, uint32_t at, float w) { return Vec4{F32(d, at), F32(d, at + 4), F32(d, at + 8), w}; }

// Whether n records of a size from an offset lie in the block (n of 0 always does).
bool KeysFit(const CamData* d, uint32_t at, int64_t n, uint32_t size) {
  // Counts come signed from the block. A negative one must stop here, because the cast would turn
  // it into a huge unsigned count.
  return n <= 0 || RoomBlockFits(d->length, at, static_cast<uint64_t>(n), size);
}

// Every entry must name an area, so offset 0 is refused here, while CamDataCheck lets a setting
// offset of 0 pass as none.
int CheckArea(const CamData* d, uint32_t entry, uint32_t at) {
  if (at == 0 || !Fits(d, at, CAM_AREA_SIZE))
    return RoomBlockRefuse(kTag, "entry %u: area at %u lies outside the block of %u bytes", entry, at, d->length);
  const CamArea a = CamAreaRead(d, at);
  if (a.pointCount < 0 || a.pointCount == 2)
    return RoomBlockRefuse(kTag, "entry %u: an area of %d points (1 for any place, 3 or more for a shape)", entry,
                           a.pointCount);
  if (!KeysFit(d, a.points, a.pointCount, CAM_POINT_SIZE))
    return RoomBlockRefuse(kTag, "entry %u: %d points at %u lie outside the block of %u bytes", entry, a.pointCount,
                           a.points, d->length);
  return ROOM_BLOCK_TAKEN;
}

// Passes on the refusal from RoomBlockRefuse, so a caller can report and return in one statement.
int KeysOutside(const CamData* d, uint32_t entry, const char* what, uint32_t at, int64_t n) {
  return RoomBlockRefuse(kTag, "entry %u: %lld %s keys at %u lie outside the block of %u bytes", entry,
                         static_cast<long long>(n), what, at, d->length);
}

// The eye, target, roll and fov keys a mode reads.
int CheckKeys(const CamData* d, uint32_t entry, const CamSetting& s, int64_t eyes, int64_t others) {
  // Eye and target keys are four floats, roll and fov keys one. Eyes are counted apart because a
  // follow setting has twice as many of them as of the others.
  if (!KeysFit(d, s.eyeKeys, eyes, 16)) return KeysOutside(d, entry, "eye", s.eyeKeys, eyes);
  if (!KeysFit(d, s.targetKeys, others, 16)) return KeysOutside(d, entry, "target", s.targetKeys, others);
  if (!KeysFit(d, s.rollKeys, others, 4)) return KeysOutside(d, entry, "roll", s.rollKeys, others);
  if (!KeysFit(d, s.fovKeys, others, 4)) return KeysOutside(d, entry, "fov", s.fovKeys, others);
  return ROOM_BLOCK_TAKEN;
}

int CheckSetting(const CamData* d, uint32_t entry, uint32_t at) {
  if (!Fits(d, at, CAM_SETTING_SIZE))
    return RoomBlockRefuse(kTag, "entry %u: setting at %u lies outside the block of %u bytes", entry, at, d->length);
  const CamSetting s = CamSettingRead(d, at);
  const int32_t n = s.keyCount;
  if (n < 0) return RoomBlockRefuse(kTag, "entry %u: a setting of %d keys", entry, n);
  switch (s.type) {
    case CAM_TYPE_FIXED:
    case CAM_TYPE_TRACK:
      // These two types need at least one key; a rail or motion setting with 0 keys passes, since
      // an empty key range always fits.
      if (n < 1) return RoomBlockRefuse(kTag, "entry %u: a type %u setting without keys", entry, s.type);
      return CheckKeys(d, entry, s, n, n);
    case CAM_TYPE_RAIL:
    case CAM_TYPE_RAIL_LOOK:
    case CAM_TYPE_RAIL_FREE:
      if (n > CAM_SPLINE_MAX_KEYS)
        return RoomBlockRefuse(kTag, "entry %u: a rail of %d keys (at most %d)", entry, n, CAM_SPLINE_MAX_KEYS);
      return CheckKeys(d, entry, s, n, n);
    case CAM_TYPE_MOTION:
    case CAM_TYPE_MOTION_HELD:
      if (n > CAM_MOTION_MAX_KEYS)
        return RoomBlockRefuse(kTag, "entry %u: a camera motion of %d keys (at most %d)", entry, n,
                               CAM_MOTION_MAX_KEYS);
      // Without a time table CamKeyTime computes the times, so there is nothing to check.
      if (s.keyTimes != 0 && !KeysFit(d, s.keyTimes, n, 2)) return KeysOutside(d, entry, "time", s.keyTimes, n);
      return CheckKeys(d, entry, s, n, n);
    case CAM_TYPE_FOLLOW:
      if (n == 0) return ROOM_BLOCK_TAKEN;  // the built-in presets
      if (n < CAM_FOLLOW_ROWS)
        return RoomBlockRefuse(kTag, "entry %u: follow presets of %d keys (they need %d)", entry, n, CAM_FOLLOW_ROWS);
      // The sizes are fixed whatever n says: 24 eye keys (384 bytes) and 12 of each other kind.
      // Keys beyond the 12 rows are not checked.
      return CheckKeys(d, entry, s, 2 * CAM_FOLLOW_ROWS, CAM_FOLLOW_ROWS);
    default:
      return ROOM_BLOCK_TAKEN;  // orbit and unknown types read no keys
  }
}

}  // namespace

int CamDataVersion(const uint8_t* block, uint32_t length) {
  // The length test comes first so that memcmp never reads past a shorter block.
  if (!block || length < 4 || std::memcmp(block, "B40", 3) != 0) return -1;
  return block[3] >= '0' && block[3] <= '4' ? block[3] - '0' : -1;
}

int CamDataCheck(CamData* out, uint8_t* block, uint32_t length) {
  *out = CamData{};
  // Filled locally and copied to out only on success, so a refusal at any later step leaves out
  // cleared.
  CamData d;
  d.base = block;
  d.length = block ? length : 0;
  d.version = CamDataVersion(block, d.length);
  // "EMPT" and versions 0 and 1 leave here with all counts 0. They may be shorter than the header,
  // so later code must test the version before using the tables.
  if (d.version < 2) {
    if (d.version < 0 && !(d.length >= 4 && std::memcmp(block, "EMPT", 4) == 0)) {
      // Tested before the magic is reported, because that message reads four bytes.
      if (d.length < 4) return RoomBlockRefuse(kTag, "%u bytes hold no magic", d.length);
      return RoomBlockRefuse(kTag, "unknown magic %02x %02x %02x %02x", block[0], block[1], block[2], block[3]);
    }
    *out = d;
    return ROOM_BLOCK_TAKEN;
  }
  if (d.length < CAM_HEADER_SIZE)
    return RoomBlockRefuse(kTag, "%u bytes are shorter than the %u-byte header", d.length, CAM_HEADER_SIZE);
  d.settingCount = block[4], d.entryCount = block[5], d.linkCount = block[6];
  // Covers all four tables, which lets CamDataRelocate and CamLinkRead address records by
  // position. With 2 entries, 3 settings and 1 link: 16 + 64 * 2 + 52 * 3 + 16 = 316 bytes. The
  // sum is 64-bit, like the limit it guards.
  const uint64_t tables = CAM_HEADER_SIZE + uint64_t{CAM_ENTRY_SIZE + CAM_AREA_SIZE} * d.entryCount +
                          uint64_t{CAM_SETTING_SIZE} * d.settingCount + uint64_t{CAM_LINK_SIZE} * d.linkCount;
  if (tables > d.length)
    return RoomBlockRefuse(kTag, "%u entries, %u settings and %u links need %llu bytes, the block has %u",
                           d.entryCount, d.settingCount, d.linkCount, static_cast<unsigned long long>(tables), d.length);
  for (uint32_t i = 0; i < d.entryCount; ++i) {
    const uint32_t entry = CamEntryAt(&d, i);
    if (CheckArea(&d, i, CamEntryArea(&d, entry)) != ROOM_BLOCK_TAKEN) return ROOM_BLOCK_REFUSED;
    const uint32_t setting = CamEntrySetting(&d, entry);
    // The setting's type decides which keys are checked, so a type that starts reading keys needs
    // a case in CheckSetting too.
    if (setting != 0 && CheckSetting(&d, i, setting) != ROOM_BLOCK_TAKEN) return ROOM_BLOCK_REFUSED;
  }
  *out = d;
  return ROOM_BLOCK_TAKEN;
}

void CamDataRelocate(CamData* d) {
  // The version field is not changed by the conversion; the mark alone stops a second pass, which
  // would reset flags changed at run time in a version 2 block.
  if (d->version < 2 || U32(d, 12) == kConvertedMark) return;
  for (uint32_t i = 0; i < d->entryCount; ++i) {
    uint8_t* area = d->base + AreasAt(d) + CAM_AREA_SIZE * i;
    // Replaces the whole byte and must come before the one-shot test: the result 0x03 has no
    // one-shot bit, so version 2 areas never gain priority.
    if (d->version == 2) area[3] = CAM_AREA_CALM | CAM_AREA_ALERT;
    // Applies to version 3 and 4 blocks: flags 0x09 (calm, one-shot) become 0x29.
    if (area[3] & CAM_AREA_ONE_SHOT) area[3] |= CAM_AREA_PRIORITY;
    if (d->version < 4) area[8] = 1, area[9] = 0xFF;
  }
  DwrStoreLE32(d->base + 12, kConvertedMark);
}

void CamDataInstall(uint8_t* block, uint32_t length) {
  SystemWork& sw = *g_SystemWork;
  // With a null block g_roomData keeps its old contents; this flag is what makes CamRoomData
  // answer null.
  g_roomHasData = block != nullptr;
  if (!block) {
    sw.room.roomCamera = nullptr;
    CamControllerSetData(nullptr);
    return;
  }
  if (CamDataCheck(&g_roomData, block, length) != ROOM_BLOCK_TAKEN)
    CamDataCheck(&g_roomData, g_emptyBlock, sizeof g_emptyBlock);
  CamDataRelocate(&g_roomData);
  sw.room.roomCamera = block;  // the room's block, even when the camera runs on the stand-in
  CamControllerSetData(&g_roomData);
}

// Stored without a check and without a length.
void CamDataInstall2(uint8_t* block) { g_SystemWork->room.roomCamera2 = block; }

CamData* CamRoomData() { return g_roomHasData && g_SystemWork->room.roomCamera ? &g_roomData : nullptr; }

uint32_t CamEntryAt(const CamData*, uint32_t i) { return CAM_HEADER_SIZE + CAM_ENTRY_SIZE * i; }
uint32_t CamEntryArea(const CamData* d, uint32_t entry) { return U32(d, entry + 8); }
uint32_t CamEntrySetting(const CamData* d, uint32_t entry) { return U32(d, entry + 12); }

CamArea CamAreaRead(const CamData* d, uint32_t at) {
  CamArea a;
  a.at = at;
  a.state = U8(d, at), a.group = U8(d, at + 1), a.id = U8(d, at + 2), a.flags = U8(d, at + 3);
  a.yaw = F32(d, at + 4);
  a.modeMask = U8(d, at + 8);
  a.height = F32(d, at + 32);
  a.bottom = F32(d, at + 36);
  // Stored unsigned and read as signed: 0xFFFFFFFF becomes -1, which CheckArea refuses.
  a.pointCount = static_cast<int32_t>(U32(d, at + 40));
  a.points = U32(d, at + 44);
  return a;
}

CamAreaBits CamAreaBitsRead(const CamData* d, uint32_t at) {
  return CamAreaBits{U8(d, at), U8(d, at + 3), U8(d, at + 8)};
}

Vec4 CamAreaPoint(const CamData* d, const CamArea& a, int32_t i) {
  // Points are three floats, 12 bytes apart, so point 2 starts at a.points + 24. The index is not
  // compared with pointCount; that is up to the caller.
  return V3(d, a.points + CAM_POINT_SIZE * static_cast<uint32_t>(i), 1.0f);
}

void CamAreaWriteState(CamData* d, uint32_t at, uint8_t state) {
  // The whole 48-byte record must fit, not just this byte; otherwise the write is dropped
  // silently. The byte changes in the room's own buffer.
  if (Fits(d, at, CAM_AREA_SIZE)) d->base[at] = state;
}

void CamAreaWriteFlags(CamData* d, uint32_t at, uint8_t flags) {
  if (Fits(d, at, CAM_AREA_SIZE)) d->base[at + 3] = flags;
}

CamSetting CamSettingRead(const CamData* d, uint32_t at) {
  CamSetting s;
  s.at = at;
  s.id = U8(d, at + 1), s.type = U8(d, at + 2), s.flags = U8(d, at + 3);
  s.look = V3(d, at + 4, 0.0f);
  s.keyTimes = U32(d, at + 16);
  s.value = F32(d, at + 20);
  s.targetOffset[0] = F32(d, at + 24), s.targetOffset[1] = F32(d, at + 28);
  // Signed for the same reason as an area's point count: CheckSetting has to see a negative value.
  s.keyCount = static_cast<int32_t>(U32(d, at + 32));
  s.eyeKeys = U32(d, at + 36), s.targetKeys = U32(d, at + 40);
  s.rollKeys = U32(d, at + 44), s.fovKeys = U32(d, at + 48);
  return s;
}

Vec4 CamKeyEye(const CamData* d, const CamSetting& s, int32_t k) {
  // Key k lies 16 * k bytes in, so key 2 is at eyeKeys + 32. The index is not limited by keyCount,
  // as follow settings read eye keys 12 to 23 for their pivots.
  const uint32_t at = s.eyeKeys + 16u * static_cast<uint32_t>(k);
  return Vec4{F32(d, at), F32(d, at + 4), F32(d, at + 8), F32(d, at + 12)};
}
Vec4 CamKeyTarget(const CamData* d, const CamSetting& s, int32_t k) {
  const uint32_t at = s.targetKeys + 16u * static_cast<uint32_t>(k);
  return Vec4{F32(d, at), F32(d, at + 4), F32(d, at + 8), F32(d, at + 12)};
}
float CamKeyRoll(const CamData* d, const CamSetting& s, int32_t k) { return F32(d, s.rollKeys + 4u * k); }
float CamKeyFov(const CamData* d, const CamSetting& s, int32_t k) { return F32(d, s.fovKeys + 4u * k); }
uint16_t CamKeyTime(const CamData* d, const CamSetting& s, int32_t k) {
  // Without a table key 3 gets time 90. The largest motion index, 63, gives 1890, well within 16
  // bits.
  return s.keyTimes ? U16(d, s.keyTimes + 2u * k) : static_cast<uint16_t>(30 * k);
}

CamLink CamLinkRead(const CamData* d, uint32_t i) {
  // Links are the last table. With 2 entries and 3 settings: areas at 48, settings at 144, link 0
  // at 300.
  const uint32_t at = AreasAt(d) + CAM_AREA_SIZE * d->entryCount + CAM_SETTING_SIZE * d->settingCount +
                      CAM_LINK_SIZE * i;
  CamLink l;
  l.kind = U8(d, at), l.fromGroup = U8(d, at + 1), l.fromId = U8(d, at + 2);
  l.toGroup = U8(d, at + 3), l.toId = U8(d, at + 4);
  l.frames = static_cast<int32_t>(U32(d, at + 8));
  return l;
}

bool CamFindLink(const CamData* d, uint8_t fromGroup, uint8_t fromId, uint8_t toGroup, uint8_t toId, CamLink* out) {
  if (!d || d->version < 2) return false;
  for (uint32_t i = 0; i < d->linkCount; ++i) {
    const CamLink l = CamLinkRead(d, i);
    // Links have a direction: one from A to B does not serve B to A. Of duplicates the first wins.
    if (l.fromGroup == fromGroup && l.fromId == fromId && l.toGroup == toGroup && l.toId == toId) {
      *out = l;
      return true;
    }
  }
  // Here out is left as the caller passed it.
  return false;
}

void CamRoomDataSet(const uint8_t* block, uint32_t length) {
  // The room's data buffer belongs to the room: its area bytes change at run time.
  CamDataInstall(const_cast<uint8_t*>(block), length);
}

// The cast only suits the type of the stored pointer; CamDataInstall2 writes nothing through it.
void CamCoreDataSet(const uint8_t* block) { CamDataInstall2(const_cast<uint8_t*>(block)); }
