/*
 * Switches a room's effects on and off by where the player or the camera is. After EffAreaListSet
 * has taken the area list, EffAreaUpdate finds the areas that hold the tested point, adds the
 * forced groups and lets EffAreaGroupSwitch spawn or kill what changed. Two numberings meet here:
 * an area's group id picks the rows with that id, while a row's key must also be enabled in
 * areaGroupsEnabled before the row spawns. The state is shared through g_EffWork, and the entry
 * points do nothing or return 0 without it.
 */
#include "prog/effect/area/eff_area.h"

#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_pack.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/data/eff_work.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/effect/player/eff_player.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr uint32_t kGameFlagNoAreaEffects = 0x20;  // game flag 26: the area effects stand still
constexpr float kPlayerLift = 100.0f;
constexpr float kFloorNormal = 0.9f;
constexpr uint32_t kAllFloorUses = 0xFF;
constexpr int kAllAreaRows = 47;  // the rows' effect-area groups run to 47; only 0 to 31 are ever enabled

const uint8_t* Area(uint32_t i) { return g_EffWork->areaList + EFF_AREA_HEADER + EFF_AREA_SIZE * i; }
// A missing work block or list counts as 0 areas, which keeps the loops below from calling Area
// without a list.
uint32_t Areas() { return g_EffWork && g_EffWork->areaList ? g_EffWork->areaCount : 0; }
bool Holds(const uint8_t* area, const Vec4* p) { return RoomAreaContains(area + EFF_AREA_SHAPE, p) != 0; }
// Shifting a 32-bit value by 32 or more is undefined, so larger ids give an empty mask that passes
// no test.
uint32_t Bit(uint32_t areaGroup) { return areaGroup < EFF_AREA_GROUPS ? 1u << areaGroup : 0u; }

// The player's position lifted by 100; false without a player.
bool PlayerPoint(Vec4* out) {
  if (!PlPositionGet(out)) return false;
  out->y += kPlayerLift;
  out->w = 1.0f;
  return true;
}

}  // namespace

// The list is kept by pointer, not copied, so its memory must stay valid while it is set. A second
// list is refused while one is set.
int EffAreaListSet(const uint8_t* list, uint32_t length) {
  if (!g_EffWork || g_EffWork->areaList || !list) return 0;
  if (length < EFF_AREA_HEADER) {
    RoomBlockRefuse("EAR", "%u bytes hold no area count", length);
    return 0;
  }
  uint32_t count = DwrLoadLE32(list);
  // The length check above keeps this subtraction from wrapping. A count of 10 in a block with
  // room for 7 is reported and cut to 7, and the call still succeeds.
  const uint32_t fits = (length - EFF_AREA_HEADER) / EFF_AREA_SIZE;
  if (count > fits) {
    RoomBlockRefuse("EAR", "%u areas of %u bytes need %llu bytes, the block has %u: %u kept", count, EFF_AREA_SIZE,
                    static_cast<unsigned long long>(EFF_AREA_HEADER) + uint64_t{EFF_AREA_SIZE} * count, length, fits);
    count = fits;
  }
  g_EffWork->areaList = list;
  g_EffWork->areaCount = count;
  return 1;
}

uint32_t EffAreaCount() { return Areas(); }

int EffAreaSpawnGroup(int bank, uint32_t areaGroup, uint32_t group, int low, int high, int prerun) {
  if (!g_EffWork || bank < 0 || bank >= static_cast<int>(EFF_BANKS)) return 0;
  const EffBankSlot& slot = g_EffWork->areaLists[bank];
  if (!slot.index || slot.bank != static_cast<uint32_t>(bank)) return 0;
  int spawned = 0;
  for (uint32_t row = 0, rows = EffIndexRows(slot.index); row < rows; ++row) {
    const uint32_t k = EffIndexKey(slot.index, row);
    const uint16_t id = DwrLoadLE16(slot.index + 4 + EFF_ROW_SIZE * row + 2);
    // The key doubles as a bit number in the enabled mask, so keys 32 to 47 can pass the range
    // test but are dropped by their empty mask.
    if (static_cast<int>(k) < low || static_cast<int>(k) > high || !(g_EffWork->areaGroupsEnabled & Bit(k))) continue;
    if (id != (areaGroup & 0xFFFF)) continue;
    EffSpawnData(nullptr, -1, nullptr, nullptr, EffTableEntry(slot.table, row), EFF_AREA_EFFECT_ID, group, nullptr,
                 EFF_BANK_AREA, nullptr);
    ++spawned;
  }
  if (prerun) {
    EffSetPrewarmFrames(EFF_AREA_PRERUN);
    EffPrewarm();
  }
  return spawned;
}

void EffAreaGroupSwitch(uint32_t i, int on) {
  if (!g_EffWork || i >= EFF_AREA_GROUPS) return;
  const bool now = (g_EffWork->areaGroupsOn & Bit(i)) != 0;
  // EffAreaUpdate calls this for every group each time; without this test a group that stays on
  // would be spawned again at each update.
  if (now == (on != 0)) return;
  const uint32_t group = i + EFF_AREA_GROUP_BASE;
  if (on) {
    EffAreaSpawnGroup(EFF_BANK_ROOM, i, group, 0, kAllAreaRows, 0);
    g_EffWork->areaGroupsOn |= Bit(i);
  } else {
    EffKillParticles(0, group, nullptr, nullptr);
    EffKill(0, group, nullptr);
    EffKillObjects(0, group, nullptr);
    g_EffWork->areaGroupsOn &= ~Bit(i);
  }
}

int EffAreaGroupIsOn(uint32_t i) { return g_EffWork && (g_EffWork->areaGroupsOn & Bit(i)) ? 1 : 0; }

void EffAreaUpdate() {
  if (!g_EffWork) return;
  // The sheltered flag is rebuilt from the room's flag at each call, before the early return; the
  // areas below can only set it.
  if (StatFlagTest(STAT_FLAG_EFF_ROOM_SHELTERED))
    StatFlagSet(STAT_FLAG_EFF_SHELTERED);
  else
    StatFlagClear(STAT_FLAG_EFF_SHELTERED);
  // Returning here leaves the groups as they are, running ones included.
  if ((g_SystemWork->room.gameFlags & kGameFlagNoAreaEffects) || !g_EffWork->areaList) return;
  Vec4 at{};
  // The comma expression copies the camera's eye and yields true. With no player to test, point is
  // false and only the forced groups stay on.
  const bool point = StatFlagTest(STAT_FLAG_EFF_AREA_BY_CAMERA) ? (at = g_SystemWork->camera.eye, true) : PlayerPoint(&at);
  uint32_t holding = 0;
  for (uint32_t i = 0, n = Areas(); point && i < n; ++i) {
    const uint8_t* area = Area(i);
    if (!Holds(area, &at)) continue;
    holding |= Bit(area[EFF_AREA_GROUP]);  // ids of 32 and more name no group
    if (area[EFF_AREA_FLAGS] & EFF_AREA_SHELTERED) StatFlagSet(STAT_FLAG_EFF_SHELTERED);
  }
  const uint32_t on = holding | g_EffWork->areaGroupsForced;
  for (uint32_t i = 0; i < EFF_AREA_GROUPS; ++i) EffAreaGroupSwitch(i, (on & Bit(i)) != 0);
}

void EffAreaGroupSet(uint32_t g, int on) {
  if (!g_EffWork || g >= EFF_AREA_GROUPS) return;
  // Only the value 1 enables. Clearing the bit stops later spawns of these rows but does not kill
  // effects already running.
  if (on != 1) {
    g_EffWork->areaGroupsEnabled &= ~Bit(g);
    return;
  }
  if (g_EffWork->areaGroupsEnabled & Bit(g)) return;
  g_EffWork->areaGroupsEnabled |= Bit(g);
  Vec4 at{};
  if (!PlayerPoint(&at)) return;
  for (uint32_t i = 0, n = Areas(); i < n; ++i) {
    const uint8_t* area = Area(i);
    // The area's id picks the rows, while the range g to g limits the spawn to the key just
    // enabled, so rows of other keys are not spawned again.
    const uint32_t id = area[EFF_AREA_GROUP];
    if (Bit(id) && Holds(area, &at))
      EffAreaSpawnGroup(EFF_BANK_ROOM, id, id + EFF_AREA_GROUP_BASE, static_cast<int>(g), static_cast<int>(g), 0);
  }
}

// The mask takes effect at the next EffAreaUpdate that gets as far as switching groups.
void EffAreaForceGroups(uint32_t mask) {
  if (g_EffWork) g_EffWork->areaGroupsForced = mask;
}

void EffWeatherFollowSet(int on) {
  if (g_EffWork) g_EffWork->weatherFollow = on ? 1 : 0;
}
int EffWeatherExposed(const Vec4* position) {
  return StatFlagTest(STAT_FLAG_EFF_WEATHER) && !EffAreaSheltered(position) ? 1 : 0;
}

// Tests the position as given, without the player's lift, and looks at the areas only, not at the
// room-wide sheltered flag.
int EffAreaSheltered(const Vec4* position) {
  for (uint32_t i = 0, n = Areas(); i < n; ++i)
    if ((Area(i)[EFF_AREA_FLAGS] & EFF_AREA_SHELTERED) && Holds(Area(i), position)) return 1;
  return 0;
}

int EffAreaGroupContains(const Vec4* position, uint32_t areaGroup) {
  for (uint32_t i = 0, n = Areas(); i < n; ++i)
    if (Area(i)[EFF_AREA_GROUP] == areaGroup && Holds(Area(i), position)) return 1;
  return 0;
}

int EffFloorIsWater(const Vec4* position, const Vec4* normal) {
  // For a unit normal, 0.9 admits floors tilted up to about 25 degrees; steeper ones are turned
  // away before the floor search.
  if (!(normal->y > kFloorNormal)) return 0;
  const FseEntry* floor = RoomFseFind(FSE_FLOOR, position, kAllFloorUses);
  return floor && floor->material == FSE_MATERIAL_WATER ? 1 : 0;
}
