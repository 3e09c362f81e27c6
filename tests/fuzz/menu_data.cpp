// Fuzz target for the menus' readers of outside data: the first byte picks the reader, the rest is the
// block. Each must take it or refuse it, never read outside it; what is taken is then used throughout.
//   0  the inventory's save block (4,612 bytes; shorter inputs end in zeros): loaded, listed, saved
//      again, each entry queried, reloaded, fired, equipped, placed in the case and sent to the partner
//   1  a map's object pack: the first byte picks the map, the rest is the pack; every room's pieces
//      and its two floor meshes, the player carried across at a few places
//   2  two floor meshes: the first 32-bit word is the world mesh's size, then both meshes
//   3  a screen's file: the first byte picks the item, document, map or caps screen, the next 32 bytes
//      are eight frames of newly pressed pad words, the rest is the file as its loader leaves it in the
//      load buffer; the screen is entered over it, run for the eight frames and left, in a work memory
//      made afresh (the game's seams with their least bodies)
//   4  a sub-screen visit's own file: the first byte picks the case data, "ss_shop.dat", "ss_term.dat",
//      the stage's operator package, the call's conversation file or the equipped weapon's "ss_wep*.dat",
//      the next the communicator call, the next 32 bytes eight pad words (each pressed for one frame of
//      eight), the rest is the file; it is written into a data folder beside small valid others, the
//      visit (pause, shop or communicator) runs over them for 64 frames on task level 1 and is killed
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/sys_memory.h"
#include "dwr/dwr_temp_tree.h"
#include "fuzz/fuzz_seeds.h"
#include "menu/menu_fakes.h"
#include "menu/subscreen/ss_visit_buffers.h"
#include "kbn/kbn_endian.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/subscreen/ss_cap.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/menu/subscreen/ss_file.h"
#include "prog/menu/subscreen/ss_item.h"
#include "prog/menu/subscreen/ss_map.h"
#include "prog/menu/subscreen/ss_main.h"
#include "prog/menu/subscreen/ss_map_data.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_term.h"
#include "prog/menu/subscreen/ss_weapon_swap.h"
#include "dwr/files/dwr_path.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/game/boot/main.h"

namespace {

volatile uint32_t g_sink;

void Within(const uint8_t* p, uint32_t n, const uint8_t* base, uint32_t size) {
  if (p < base || p + n > base + size) std::abort();
  for (uint32_t i = 0; i < n; ++i) g_sink = g_sink + p[i];
}

// ---- The inventory --------------------------------------------------------------------------------

void Inventory(const uint8_t* data, uint32_t size) {
  std::vector<uint8_t> block(ITEM_SAVE_SIZE, 0);
  if (size) std::memcpy(block.data(), data, size < ITEM_SAVE_SIZE ? size : ITEM_SAVE_SIZE);
  ItemInventoryClear();
  ItemLoad(block.data());
  static uint16_t list[ITEM_SLOTS];
  uint32_t keys = 0, valuables = 0;
  const uint32_t listed = ItemListForScreen(list, false, &keys, &valuables);
  for (uint32_t i = 0; i < listed; ++i)
    if (!ItemEntryPresent(ItemEntryAt(list[i]))) std::abort();
  std::vector<uint8_t> again(ITEM_SAVE_SIZE);
  ItemSave(again.data());
  // Each query scans the slots: the first 24 present entries are enough to reach every path.
  for (uint32_t i = 0, queried = 0; i < ITEM_SLOTS && queried < 24; ++i) {
    ItemEntry* e = ItemEntryAt(i);
    if (!ItemEntryPresent(e)) continue;
    ++queried;
    g_sink = g_sink + ItemEffectiveId(e) + ItemEntryCount(e) + ItemEntryShots(e) + ItemEntryCapacity(e);
    for (int stat = 0; stat < WEAPON_STATS; ++stat) g_sink = g_sink + static_cast<uint32_t>(ItemEntryLevel(e, stat));
    for (int n = 0; n < 4; ++n) g_sink = g_sink + (ItemAttachmentAt(e, n) != nullptr);
    (void)ItemReload(e, true);
  }
  (void)ItemFireOnce();
  (void)ItemReloadEquipped();
  (void)CaseAutoPlace(35, 1, g_ItemInventory.caseSize);
  (void)ItemTransferOwner();
  ItemDropUnplaced(nullptr);
  // What was loaded, saved and loaded again, saves the same.
  ItemInventoryClear();
  ItemLoad(again.data());
  std::vector<uint8_t> third(ITEM_SAVE_SIZE);
  ItemSave(third.data());
  if (third != again) std::abort();
}

// ---- The map's object pack -------------------------------------------------------------------------

void Meshes(const uint8_t* world, uint32_t worldSize, const uint8_t* map, uint32_t mapSize) {
  static const float kPlaces[][3] = {{0, 0, 0}, {500, 0, 500}, {-2000, 100, 3000}, {1e30f, 0, -1e30f}};
  for (const auto& p : kPlaces) {
    Vec4 out{};
    if (SsMapFloorPosition(world, worldSize, map, mapSize, p[0], p[1], p[2], 1000.0f, 1000.0f, &out))
      g_sink = g_sink + (out.x == out.x);
  }
}

void ObjectPack(const uint8_t* data, uint32_t size) {
  if (size < 1) return;
  const int map = data[0] % SS_MAPS;
  const uint8_t* pack = data + 1;
  const uint32_t packSize = size - 1;
  static SsMapRoom rooms[SS_MAP_ROOMS_MAX];
  int pieces = 0;
  uint8_t player = 0;
  const int count = SsMapBuildRoomList(map, pack, packSize, 0x120, rooms, &pieces, &player);
  if (count < 0 || count > SS_MAP_ROOMS_MAX) std::abort();
  for (int r = 0; r < count; ++r) {
    const SsMapRoom& room = rooms[r];
    Within(room.block, room.blockSize, pack, packSize);
    const uint32_t blocks = room.blockSize >= 4 ? KbnLoadU32(room.block) : 0;
    for (uint32_t j = 0; j < blocks && j < 64; ++j) {
      uint32_t length = 0;
      if (const uint8_t* piece = DataPackSlotSized(room.block, room.blockSize, j, &length))
        Within(piece, length, room.block, room.blockSize);
    }
    if (blocks < 2) continue;
    uint32_t worldSize = 0, mapSize = 0;
    const uint8_t* world = DataPackSlotSized(room.block, room.blockSize, blocks - 2, &worldSize);
    const uint8_t* mapMesh = DataPackSlotSized(room.block, room.blockSize, blocks - 1, &mapSize);
    Meshes(world, worldSize, mapMesh, mapSize);
  }
}

void TwoMeshes(const uint8_t* data, uint32_t size) {
  if (size < 4) return;
  const uint32_t first = KbnLoadU32(data);
  const uint32_t rest = size - 4;
  const uint32_t worldSize = first <= rest ? first : rest;
  Meshes(data + 4, worldSize, data + 4 + worldSize, rest - worldSize);
}

// ---- Seeds -------------------------------------------------------------------------------------------

void PutFloat(std::vector<uint8_t>& b, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const size_t at = b.size();
  b.resize(at + 4);
  KbnStoreU32(b.data() + at, bits);
}
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  const size_t at = b.size();
  b.resize(at + 4);
  KbnStoreU32(b.data() + at, v);
}

// A floor of two triangles over the square from -1000 to 1000, raised by `lift`.
std::vector<uint8_t> Floor(float lift) {
  std::vector<uint8_t> m;
  PutU32(m, 2);
  const float tri[2][3][3] = {{{-1000, 0, -1000}, {1000, 0, -1000}, {-1000, 0, 1000}},
                              {{1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000}}};
  for (const auto& t : tri)
    for (const auto& v : t) {
      PutFloat(m, v[0]);
      PutFloat(m, v[1] + lift);
      PutFloat(m, v[2]);
    }
  return m;
}

// A DataPack of the blocks: a count, then each block's offset from the pack's start.
std::vector<uint8_t> Pack(const std::vector<std::vector<uint8_t>>& blocks) {
  std::vector<uint8_t> p;
  PutU32(p, static_cast<uint32_t>(blocks.size()));
  uint32_t at = 4 + 4 * static_cast<uint32_t>(blocks.size());
  for (const auto& b : blocks) {
    PutU32(p, at);
    at += static_cast<uint32_t>(b.size());
  }
  for (const auto& b : blocks) p.insert(p.end(), b.begin(), b.end());
  return p;
}

std::vector<uint8_t> Selected(uint8_t selector, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> s{selector};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

// ---- The screens' files ------------------------------------------------------------------------------

// The work memory's heap made again (whatever the last input left in it is gone) with its areas, an
// idle reader and an empty inventory.
bool FreshMemory() {
  DvdInit();
  SysHeapReset();
  SysHeapInit(g_WorkMemory, g_WorkMemorySize);
  MemSystemClear();
  MemBootMap();
  g_SystemWork->game.difficultyMode = 3;
  return ItemInventoryInit();
}

// A fresh work memory with the inventory, the visit's pools and a context over the file.
bool FreshVisit(const uint8_t* file, uint32_t size) {
  if (!FreshMemory()) return false;
  static menu_test::SsVisitBuffers buffers = [] {
    menu_test::SsVisitBuffers b;
    b.commonData = Pack(std::vector<std::vector<uint8_t>>(20, std::vector<uint8_t>(16, 0)));
    return b;
  }();
  if (size > buffers.load.size()) return false;
  if (size) std::memcpy(buffers.load.data(), file, size);
  SsContext& c = g_SsContext;
  buffers.Fill(&c);
  c.screenData = buffers.load.data();
  c.screenDataSize = size;
  c.running = 1;
  SsPoolsCreate(&c);
  return true;
}

template <typename Screen>
void RunScreen(uint32_t request, const uint8_t* pads) {
  SsContext* c = &g_SsContext;
  c->request = request;
  Screen* screen = SsNodeCreate<Screen>();
  if (!screen) return;
  screen->Enter(c);
  for (int f = 0; f < 8; ++f) {
    g_PadWork.TRG = g_PadWork.REP = KbnLoadU32(pads + 4 * f);
    SsDrawBufFlip(&c->draw);
    screen->Run(c);
    DvdService();
  }
  g_PadWork.TRG = g_PadWork.REP = 0;
  screen->Leave(c);
  SsNodeDestroy(screen);
}

void ScreenFile(const uint8_t* data, uint32_t size) {
  if (size < 33) return;
  const uint8_t which = data[0] % 4;
  if (!FreshVisit(data + 33, size - 33)) return;
  // Items of every screen's lists: firearms with an attachment, recovery, a key item, documents, caps.
  for (uint16_t item : {35, 63, 6, 11, 172, 176, 162}) ItemAdd(item, 1);
  switch (which) {
    case 0: RunScreen<SsItemScreen>(SS_REQUEST_PAUSE, data + 1); break;
    case 1: RunScreen<SsFileScreen>(SS_REQUEST_PAUSE, data + 1); break;
    case 2: RunScreen<SsMapScreen>(SS_REQUEST_MAP, data + 1); break;
    default: RunScreen<SsCapScreen>(SS_REQUEST_PAUSE, data + 1); break;
  }
  SsPoolsRelease(&g_SsContext);
  g_SsContext = SsContext{};
  if (!FreshMemory()) std::abort();  // what the other readers run on
}

// ---- A visit's own files ---------------------------------------------------------------------------

enum : uint8_t { VISIT_CASE, VISIT_SHOP, VISIT_TERM, VISIT_OPERATOR, VISIT_TALK, VISIT_WEAPON, VISIT_FILES };
constexpr uint16_t kVisitRoom = 0x105;  // the stage of "op/op01.dat"
enum : uint32_t { STAT_SHOP_GREETED = 77 };

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
std::vector<uint8_t> Slots(uint32_t count, uint32_t fill) {
  return Pack(std::vector<std::vector<uint8_t>>(count, std::vector<uint8_t>(fill, 0)));
}

// The data folder of the visits, the game's base directory from the first visit input on.
DwrTempTree& VisitTree() {
  static DwrTempTree* tree = [] {
    auto* t = new DwrTempTree();
    DwrSetBaseDirectory(t->Root());
    return t;
  }();
  return *tree;
}

void Visit(const uint8_t* data, uint32_t size) {
  if (size < 34) return;
  const uint8_t which = data[0] % VISIT_FILES;
  const uint32_t call = data[1] % SS_COMM_CALL_COUNT;
  const uint8_t* pads = data + 2;
  const std::string file(reinterpret_cast<const char*>(data + 34), size - 34);

  WorkRecordsClear();
  DataCtrlInit();
  AuxMemorySetSize(AUX_MEMORY_SIZE_DEFAULT);
  if (!FreshMemory()) return;
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  for (uint16_t item : {35, 63, 6, 88}) CaseAutoPlace(item, 1, 0);
  ItemEquip(ItemFind(35));
  SystemWork& sw = *g_SystemWork;
  sw.game.currentRoom = kVisitRoom;
  sw.game.money = 1000000;

  // The files: small valid ones, the fed one over its own.
  char weapon[SS_PATH_SIZE] = "SS/cmn/ss_wep00.dat";
  SsWeaponDataName(weapon, sizeof weapon, WeaponGetNumber(35));
  char talk[SS_PATH_SIZE] = {};
  std::snprintf(talk, sizeof talk, "SS/cmn/ss_oc%s.dat", SsCommCallCode(call) ? SsCommCallCode(call) : "101");
  std::vector<std::vector<uint8_t>> op(32, std::vector<uint8_t>(16, 0));
  op[SsCommTimelineSlot(call)].clear();
  for (int32_t w : {0, 0, 0, 40, 0, 30, -1, 10}) PutU32(op[SsCommTimelineSlot(call)], static_cast<uint32_t>(w));
  const struct {
    const char* name;
    std::string bytes;
  } files[VISIT_FILES] = {{"SS/eng/ss_pzzl.dat", Text(Slots(411, 16))}, {"SS/eng/ss_shop.dat", Text(Slots(9, 16))},
                          {"SS/eng/ss_term.dat", Text(Slots(16, 16))},  {"op/op01.dat", Text(Pack(op))},
                          {talk, Text(Slots(4, 16))},                   {weapon, Text(Slots(40, 16))}};
  DwrTempTree& tree = VisitTree();
  tree.File("SS/eng/ss_cmmn.dat", Text(Slots(20, 16)));
  for (uint8_t k = 0; k < VISIT_FILES; ++k) tree.File(files[k].name, k == which ? file : files[k].bytes);

  static menu_test::SsVisitBuffers buffers;
  menu_test::BoundFakes fakes;
  SsContext& c = g_SsContext;
  buffers.Fill(&c);
  SsLoadCommon(0);
  ShopStockReset();
  const ShopItemRow stock[] = {{35, 1, {}}, {6, 3, {}}, {SHOP_EMPTY, 0, {}}};
  ShopStockAddItems(&g_ShopStock, stock, SHOP_ADD_PLAIN);
  StatFlagSet(STAT_SHOP_GREETED);
  c.currentCall = call;
  c.callMusic = 5;
  c.request = which == VISIT_SHOP ? SS_REQUEST_SHOP
              : (which == VISIT_TERM || which == VISIT_OPERATOR || which == VISIT_TALK) ? SS_REQUEST_COMM
                                                                                        : SS_REQUEST_PAUSE;
  c.running = 1;
  TaskCreate(1, [](uint32_t) { SsBuildGraph(&g_SsContext); }, 0);
  for (int f = 0; f < 64; ++f) {
    g_PadWork.TRG = g_PadWork.REP = f % 8 == 0 ? KbnLoadU32(pads + 4 * (f / 8)) : 0;
    TaskRunFrame();
    DvdService();
  }
  g_PadWork.TRG = g_PadWork.REP = 0;
  TaskKill(1);
  TaskKill(SS_SWAP_TASK_LEVEL);
  g_SsCommFiles = SsCommFiles{};
  g_SsContext = SsContext{};
  if (!FreshMemory()) std::abort();
}

void WriteSeeds(const char* folder) {
  // An inventory of a few items, one attached, one equipped.
  std::vector<uint8_t> block(ITEM_SAVE_SIZE, 0);
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) KbnStoreU16(block.data() + ITEM_SAVE_RECORDS_AT + i * ITEM_SAVE_RECORD, 0xFFFF);
  const uint16_t records[][3] = {{35, 0x0000, 10 * 8}, {63, 0x0001, 0}, {4, 30, 0}, {176, 1, 0}, {88 | 0x8000, 7, 0}};
  for (uint32_t i = 0; i < 5; ++i) {
    uint8_t* r = block.data() + ITEM_SAVE_RECORDS_AT + i * ITEM_SAVE_RECORD;
    KbnStoreU16(r, records[i][0]);
    KbnStoreU16(r + 2, records[i][1]);
    KbnStoreU16(r + 4, records[i][2]);
    r[8] = static_cast<uint8_t>(2 * i);
    r[11] = 1;
  }
  KbnStoreU16(block.data(), 35);
  KbnStoreU16(block.data() + 2, 0);
  FuzzWriteSeed(folder, "inventory", Selected(0, block));
  // Map 1's pack: ten leading slots, then rooms of a piece and the two meshes.
  std::vector<std::vector<uint8_t>> slots(10, std::vector<uint8_t>(4, 0));
  for (int r = 0; r < 4; ++r) slots.push_back(Pack({std::vector<uint8_t>(16, 0), Floor(0), Floor(-500)}));
  std::vector<uint8_t> map{1};
  const std::vector<uint8_t> pack = Pack(slots);
  map.insert(map.end(), pack.begin(), pack.end());
  FuzzWriteSeed(folder, "map_pack", Selected(1, map));
  std::vector<uint8_t> two;
  const std::vector<uint8_t> world = Floor(0), onMap = Floor(100);
  PutU32(two, static_cast<uint32_t>(world.size()));
  two.insert(two.end(), world.begin(), world.end());
  two.insert(two.end(), onMap.begin(), onMap.end());
  FuzzWriteSeed(folder, "meshes", Selected(2, two));
  // Each screen over a file of 40 slots of 16 bytes, with a press of confirm, a move and cancel.
  const std::vector<uint8_t> file = Pack(std::vector<std::vector<uint8_t>>(40, std::vector<uint8_t>(16, 7)));
  for (uint8_t screen = 0; screen < 4; ++screen) {
    std::vector<uint8_t> body{screen};
    for (uint32_t pad : {0u, uint32_t{PADW_CONFIRM}, 0u, uint32_t{PADW_MENU_DOWN}, 0u, uint32_t{PADW_CONFIRM}, 0u,
                         uint32_t{PADW_CANCEL}}) PutU32(body, pad);
    body.insert(body.end(), file.begin(), file.end());
    const char* names[] = {"item_screen", "file_screen", "map_screen", "cap_screen"};
    FuzzWriteSeed(folder, names[screen], Selected(3, body));
  }
  // Each visit file: 40 slots of 16 bytes, call 0, with confirm, a move, confirm and cancel.
  for (uint8_t which = 0; which < VISIT_FILES; ++which) {
    std::vector<uint8_t> body{which, 0};
    for (uint32_t pad : {uint32_t{PADW_CONFIRM}, uint32_t{PADW_MENU_DOWN}, uint32_t{PADW_CONFIRM}, 0u, uint32_t{PADW_CANCEL},
                         0u, uint32_t{PADW_MENU_CLOSE}, 0u}) PutU32(body, pad);
    body.insert(body.end(), file.begin(), file.end());
    const char* names[] = {"visit_case", "visit_shop", "visit_term", "visit_operator", "visit_talk", "visit_weapon"};
    FuzzWriteSeed(folder, names[which], Selected(4, body));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  SysPs2MemoryInit();
  TaskInit();
  if (!FreshMemory()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  switch (in.selector % 5) {
    case 0: Inventory(in.data(), in.size()); break;
    case 1: ObjectPack(in.data(), in.size()); break;
    case 2: TwoMeshes(in.data(), in.size()); break;
    case 3: ScreenFile(in.data(), in.size()); break;
    default: Visit(in.data(), in.size()); break;
  }
  return 0;
}
