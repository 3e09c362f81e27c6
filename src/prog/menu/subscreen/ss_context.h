// SsContext: the one record of a sub-screen visit, shared by the request and visit code, the graph
// runner and every screen node. One field per thing, whichever part names it: the context callback is
// `closeCallback`, the no-model-draw byte `hideModels`, the result bits `status`, the shared-data bits
// hold `poolsLive` as bit 0, the model fade is `dimFlag` with `dimCounter`, the menu bar's entries are
// the tab fields, the examine item and model `viewEntry` and `viewModel`, layouts A and B are the
// screen and panel layout managers (MENU_LAYOUT_SCREEN, MENU_LAYOUT_PANEL), and the draw buffer is the
// two-half arena of SsDrawBufFlip and SsDrawBufAlloc. The common data ("ss_cmmn.dat") is
// `commonData`, the case data ("ss_pzzl.dat" or "omk_pzzl.dat") `caseData`, both in the sub-screen
// region.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/work.h"

struct CaseBoard;
struct ItemEntry;
class ModelObject;
struct ModuleRecord;
struct SsContext;

// Request flags (their low byte picks the graph; tested in the order shop, communicator, map, case,
// items, files; anything else opens the case screen).
enum : uint32_t {
  SS_REQUEST_PAUSE = 0x1,     // the pause button in the field: the case screen
  SS_REQUEST_MAP = 0x2,
  SS_REQUEST_CASE = 0x4,
  SS_REQUEST_SHOP = 0x10,
  SS_REQUEST_COMM = 0x20,
  SS_REQUEST_FILE = 0x40,     // a document opened from the field
  SS_REQUEST_ITEMS = 0x80,    // an items-only visit
  SS_REQUEST_CAP_VIEW = 0x100,  // the caps screen straight at the model view
};
// Status (result) bits the screens set when they pass on or close.
enum : uint32_t {
  SS_STATUS_ITEMS = 0x2,
  SS_STATUS_MAP = 0x4,
  SS_STATUS_COMM = 0x8,
  SS_STATUS_FILES = 0x10,
  SS_STATUS_SHOP = 0x10000,
  SS_STATUS_CAPS = 0x80000,
};
// Request mode bits.
enum : uint32_t {
  SS_MODE_EVENT = 0x1,            // the requester holds the scene play lock instead of the game flags
  SS_MODE_NO_WEAPON_CHANGE = 0x2,
  SS_MODE_SPARE_NOTICE = 0x4,     // the case screen gives its notice when the spare area holds pieces
};
// The case screen's result bit: the player left the board for the menu bar or closed.
enum : uint32_t { SS_STATUS_CASE = 0x2 };
enum : uint32_t { SS_SHARED_POOLS_LIVE = 0x1 };
// Tabs of the tab bar.
enum : uint8_t { SS_TAB_ITEMS = 0, SS_TAB_CASE = 1, SS_TAB_MAP = 2, SS_TAB_FILES = 3, SS_TAB_CLOSE = 4 };

enum : uint32_t {
  SS_PATH_SIZE = 40,
  SS_LIGHTS = 8,
  SS_SCREEN_UNITS = 8,
  SS_DRAW_HALF_SIZE = 0x10000,
  SS_REGION_SIZE = 0x1A8000,
  SS_WEAPON_DATA_AT = 0x182000,
};

// The draw-command buffer: two halves, one filled while the other is drawn.
struct SsDrawArena {
  uint8_t* base = nullptr;
  uint8_t* cursor = nullptr;
  uint8_t half = 0;
  uint32_t halfSize = SS_DRAW_HALF_SIZE;
};

// Returns 1 once the screen that left has finished its own closing animation.
using SsCloseCallback = int (*)(SsContext* context);

struct SsContext {
  char path[SS_PATH_SIZE] = {};  // the folder prefix, then the file of the current load
  uint8_t running = 0;
  uint32_t request = 0;
  uint32_t requestMode = 0;  // bit 0 event mode, bit 1 no weapon change
  uint32_t status = 0;       // result bits
  uint32_t shared = 0;       // SS_SHARED_POOLS_LIVE
  int32_t openDelay = 0;
  uint8_t resultByte = 0;
  uint8_t hideModels = 0;
  uint32_t screenWord = 0;
  SsCloseCallback closeCallback = nullptr;
  uint32_t savedGameFlags = 0, savedStopFlags = 0;
  CamBlock camera{};
  Mtx44 playerMatrix{}, partnerMatrix{};
  uint8_t progressStage = 0;
  uint16_t mapRoom = 0;      // the current room as the map reads it
  uint8_t eventCamera = 0, areaCamera = 0, weaponRefresh = 0, item254Held = 0;
  uint8_t* regionBase = nullptr;
  uint32_t bytesLoaded = 0, screenAreaStart = 0, commonOffset = 0, caseOffset = 0;
  uint8_t* commonData = nullptr;  // a DataPack: the screens' shared layouts, lights, fonts and texts
  uint32_t commonDataSize = 0;
  uint8_t* caseData = nullptr;    // a DataPack: the case screen's models, textures and panel
  uint32_t caseDataSize = 0;
  uint32_t caseCapacity = 0;      // the bytes the case data's place holds
  uint8_t* screenData = nullptr;  // the current screen's DataPack
  uint32_t screenDataSize = 0;
  uint8_t* weaponData = nullptr;  // the pause menu's weapon figure data
  uint32_t weaponDataCapacity = 0;
  const void* areaCameraValues[2] = {};  // the look view's overlay record and data
  void* screenUnits[SS_SCREEN_UNITS] = {};
  uint8_t* workBuffer = nullptr;
  uint8_t paneValues[2] = {};
  uint8_t dimFlag = 0;
  int16_t dimCounter = 0;    // 0 to 10
  int8_t caseSize[2] = {};
  uint16_t pickupItem = 0, pickupCount = 0;
  ItemEntry* pickupEntry = nullptr;
  uint32_t currentCall = 0;
  int32_t callMusic = -1;
  void* deviceUnit = nullptr;
  Vec4 savedPlayerPosition{}, savedPlayerRotation{};
  ModuleRecord* moduleRecord = nullptr;
  uint32_t mapWord = 0;      // bits 0 to 3: the map's hidden layers, kept across visits
  SsDrawArena draw{};
  // The screens' own.
  uint8_t* loadBuffer = nullptr;  // where a loader puts its file
  uint32_t loadCapacity = 0;
  void* lights[SS_LIGHTS] = {};
  uint8_t* modelBuffer = nullptr;  // the model view's files
  uint32_t modelCapacity = 0;
  const ItemEntry* viewEntry = nullptr;
  ModelObject* viewModel = nullptr;
  uint8_t tabSelected = 0, tabCursor = 0, tabPrevious = 0;
  uint8_t itemMode = 0, listMoved = 0, hudState = 0, hudTimer = 0, menuCursor = 0;
  uint8_t fileValue = 0;      // the new-document value of the visit (category + 1)
  uint8_t room1289Flag = 0;   // the map's state of room 1289 beside room 1287
  uint8_t playerFloor = 0;    // the map's floor level of the player
  uint8_t returningFromCaps = 0;
  void* itemWork = nullptr;
  void* fileWork = nullptr;
  void* mapWork = nullptr;
  void* capWork = nullptr;
  // The case and shop screens'.
  CaseBoard* board = nullptr;
  uint8_t highlightMode = 0;     // 0 none, 1 browse cursor, 2 combine cursor
  uint8_t highlightRestart = 0;  // bit 0 the cursor moved, bit 1 the phase changed
  uint8_t commandCursor = 0;
  int8_t partnerUse = -1;        // -1 no partner to give an item, 0 refused now, 1 allowed
  uint8_t usedOnSelf = 0, usedOnPartner = 0;
  void* shopWork = nullptr;
};
extern SsContext g_SsContext;

// The draw-command buffer: Init puts the arena over `storage` (two halves of halfSize bytes, zeroed)
// with the second half current; Flip makes the other half current from its start; Alloc hands out n
// bytes of the current half, null when they would pass its end.
void SsDrawArenaInit(SsDrawArena* arena, uint8_t* storage, uint32_t halfSize);
void SsDrawBufFlip(SsDrawArena* arena);
void* SsDrawBufAlloc(SsDrawArena* arena, uint32_t bytes);

// Writes `name` behind the last '/' of a path of SS_PATH_SIZE characters; false (the path unchanged)
// when it does not fit.
bool SsPathSetFile(char* path, const char* name);
