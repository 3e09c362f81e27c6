// Item areas (trigger areas of kind 3) and pickups: each shows a pickup model with a glint, offers the
// pickup prompt in its cylinder, runs the pickup dialogue as an event task and remembers in the room's
// persistent state (or in SystemWork's global item flags) that it was taken. The same machinery carries
// items dropped by enemies and placed by scripts at run time, items hidden in breakable props, items
// that fall or vanish after a while, and pseudo item ids that resolve to a random or scenario-dependent
// item. Dropped items are recorded in SystemWork's dropped-item table so they reappear on re-entry.
#pragma once

#include <cstdint>

struct Vec4;
struct AreaRecord;
class ModelObject;

// Item kind data (entry offsets).
enum : uint32_t {
  AREA_ITEM_POSITION = 0x60,
  AREA_ITEM_GLINT_OFFSET = 0x70,
  AREA_ITEM_ID = 0x84,
  AREA_ITEM_FLAG = 0x86,
  AREA_ITEM_COUNT = 0x88,
  AREA_ITEM_ROOM_BIT = 0x8A,
  AREA_ITEM_DISPLAY = 0x8C,
  AREA_ITEM_GLINT_GROUP = 0x8D,
  AREA_ITEM_SCENARIO = 0x8E,
  AREA_ITEM_RUN_BITS = 0x8F,
  AREA_ITEM_STATE = 0x90,
  AREA_ITEM_SECONDS = 0x91,
  AREA_ITEM_RECORD = 0x92,
  AREA_ITEM_RADIUS = 0x94,
  AREA_ITEM_ROTATION = 0x98,
  AREA_ITEM_ROTATION_GIVEN = 0xA0,
  AREA_ITEM_LAND_SOUND = 0xA4,
  AREA_ITEM_BREAK_SOUND = 0xA5,
};
// Item state bits (AREA_ITEM_STATE) and run-time bits (AREA_ITEM_RUN_BITS).
enum : uint8_t {
  AREA_ITEM_FIXED = 0x01,
  AREA_ITEM_KEEP_SHAPE = 0x02,
  AREA_ITEM_ALWAYS_VISIBLE = 0x04,
  AREA_ITEM_RECORDED = 0x08,
  AREA_ITEM_IN_PROP = 0x10,
  AREA_ITEM_TIMED = 0x20,
  AREA_ITEM_FALLING = 0x40,
  AREA_ITEM_ACTION_BUTTON = 0x80,
  AREA_ITEM_DIALOGUE_UNIT = 0x02,
  AREA_ITEM_DIALOGUE_SHOWN = 0x04,
  AREA_ITEM_PUT_ASIDE = 0x08,
};
enum : uint16_t {
  AREA_ITEM_PSEUDO_FIRST = 0x1000,
  AREA_ITEM_PSEUDO_ENEMY = 0x1000,  // no item: character 0x24 is placed instead
  AREA_ITEM_PSEUDO_LAST = 0x1005,
};
enum : uint32_t {
  AREA_ITEM_FLAG_NUMBERS = 96,  // SystemWork's global item flags (three words each)
  AREA_ITEM_ROOM_BITS = 128,    // a RoomState's item bits (four words each)
  AREA_ITEM_DISPLAY_KINDS = 10,
  AREA_DROP_RECORDS = 256,
  AREA_DROP_RECORD_SIZE = 16,
  AREA_ITEM_LIFE_SECONDS = 61,
  AREA_ITEM_VANISH_SECONDS = 6,
};

// ---- For the area pass (area.cpp) --------------------------------------------------------------------
bool AreaItemDataCheck(const AreaRecord* area, char* fault, uint32_t size);
// The kind-3 handler; 1.
int AreaItemPickup(AreaRecord* area, ModelObject* unit);
// Settles an item area at room start and whenever it is switched on.
void AreaItemSpawnModel(AreaRecord* area);
// Switched off: the glint killed and the pickup model hidden.
void AreaItemHide(AreaRecord* area);
// Whether the player can see the item (the extra hit test of kind 3).
bool AreaItemVisible(const AreaRecord* area);
// A disabled item area a wait releases: its display kind settled, and (unless persistent) taken at once
// with a life of 61 seconds.
void AreaItemWaitReleased(AreaRecord* area);
// An item area waiting for a live enemy hands the item to it as its drop item.
void AreaItemHandToWaiter(AreaRecord* area, ModelObject* enemy);
// The item position and glint offset made relative to a unit the area was attached to.
void AreaItemAttached(AreaRecord* area, ModelObject* unit);
void AreaItemDelayedFrees();
void AreaItemStep();

// ---- Queries and the drop table ------------------------------------------------------------------------
int AreaDropItem(const Vec4* position, int item, int count, int display, int record, ModelObject* unit, int part);
void AreaDropTableClear();
int AreaDropFind(int item, int room);
void AreaDropRestore();
int AreaItemDropRecord(ModelObject* unit, const Vec4* position, int item, int count, int display, int record);
void AreaItemForget(const ModelObject* unit);
int AreaIsItemTaken(int id);
int AreaItemFlag2(int id);
ModelObject* AreaGetItemUnit(int id);
int AreaGiveItemToUnit(ModelObject* unit, int id);
void AreaBindItemModel(int id, ModelObject* model);
void AreaClearTimedItems();
// The taken flags by their two numbers (global flag, room bit; 0 and 0: never marked).
void AreaItemMarkTaken(int flag, int roomBit);
int AreaItemTestTaken(int flag, int roomBit);
void AreaItemMarkFlag2(int flag, int roomBit);
int AreaItemTestFlag2(int flag, int roomBit);
// Pseudo item ids: 1 with the item and count that result (an id below 0x1000 stands for itself with
// count 0).
int AreaItemResolveId(int id, int* outId, int* outCount, const Vec4* position, const Vec4* rotation);
// The display kind by item (for stored kinds 0 and 6).
int AreaItemDisplayKind(int item);
