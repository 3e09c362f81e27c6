// fuzz-link: demo_content
// Fuzz target for the blocks that make a room playable: the first byte picks the reader, the rest is
// the block. Each must take it or refuse it and never read outside it; what is taken is then run.
//   0  "AEV" trigger areas: built, room start, three area passes with a player in the room, queries
//   1  "ITA" item areas: the same
//   2  "SMD" and "SMX" set objects (a u32 length of the "SMD" part first): loaded, set up, moved three
//      frames, every slot
//   3  "ESE" sound emitters: loaded and updated 200 frames
//   4  "EVS" embedded events: registered, each started and played 300 frames
//   5  a key stream: set on a channel, stepped and turned into morph weights
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/sys_assert.h"
#include "demo_files.h"
#include "dwr/render/model/dwr_model.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/states/game.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/event/key_stream.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"
#include "scenario/sce_ports_bind.h"
#include "scenario/scene_builders.h"
#include "scenario/scene_room.h"
#include "world/work_heap.h"
#include "world/world_fixtures.h"

namespace {

using scene_test::Bytes;

// The scenario ports' form of the fuzz target: sounds and windows answered quietly, no movie.
class Quiet : public ScePortsBind {
 public:
  uint32_t SndSeRequest(int, int, const float*, int, int32_t, const uint32_t*) override { return 1u; }
  int SndSeIsLooping(uint32_t) override { return 0; }
  void MesWindowOpen(int, int, int, uint32_t, int, int, int) override {}
  bool MovieStart(const char*, uint32_t) override { return false; }
};

// A fresh room in the room's memory area for every input.
void Room() {
  // The room's memory area (4, as the room load's), freed whole before every input.
  constexpr int kRoomArea = 4;
  static const bool ready = [] {
    worldtest::WorkHeapOnce(24u << 20);
    SysAssertSetHandler([](const char*, const char*) -> int { std::abort(); });
    static Quiet quiet;
    ScePortsBindAll(&quiet);
    TaskInit();
    return MemAreaDefine(kRoomArea, MemHeapStart(), 16u << 20) == 1;
  }();
  if (!ready) std::abort();
  MemAreaFreeAll(kRoomArea);
  MemSetArea(kRoomArea);
  scene_test::RoomPools(8, 64, 64, 8);
  AreaDropTableClear();
  if (auto* p = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER))) {
    p->id = EM_ID_PLAYER;
    p->Update();
    g_PlayerUnit = p;
  }
  GameStateSet(GAME_STATE_ROOM);
}

void Areas(uint8_t* data, uint32_t size, bool items) {
  if (items)
    AreaBuild(nullptr, 0, data, size);
  else
    AreaBuild(data, size, nullptr, 0);
  AreaRoomStart();
  for (int i = 0; i < 3; ++i) {
    ++g_SystemWork->game.frameCounter;
    AreaUpdate();
  }
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    const int id = AreaId(a);
    Vec4 centre{};
    AreaGetCentre(&centre, id);
    AreaContainsPoint(&centre, id);
    AreaIsItemTaken(id);
    AreaEnable(id, 1);
  }
  AreaUnitPass();
  AreaBuild(nullptr, 0, nullptr, 0);
}

void SetObjects(const uint8_t* data, uint32_t size) {
  if (size < 4) return;
  uint32_t smd = DwrLoadLE32(data);
  if (smd > size - 4) smd = size - 4;
  // Each part copied to a block of its own, so a read past either is caught.
  std::vector<uint8_t> a(data + 4, data + 4 + smd), b(data + 4 + smd, data + size);
  SetObjLoad(a.empty() ? nullptr : a.data(), smd, b.empty() ? nullptr : b.data(), static_cast<uint32_t>(b.size()),
             nullptr, 0);
  SetObjSetupAll(-1);
  for (int frame = 0; frame < 3; ++frame) SetObjPoolUpdate();  // the modes and words the entries gave
  for (int i = 0; i < 252; ++i) {
    SetObjShow(i, i & 1);
    SetObjGet(i);
    SetObjFindRecord(i);
  }
  SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
}

void Emitters(uint8_t* data, uint32_t size) {
  SndEmitterLoad(data, size);
  for (int i = 0; i < 200; ++i) SndEmitterUpdate();
  for (int id = 0; id < 8; ++id) SndEmitterPlay(id);
  SndEmitterLoad(nullptr, 0);
}

void Events(const uint8_t* data, uint32_t size) {
  EvtRegisterEmbedded(data, size);
  const EvtNameTable& files = g_EventSystem.data;
  for (uint32_t i = 0; i < files.count; ++i) {
    const EvtNameEntry e = files.entries[i];
    if (!(e.flags & EVT_ENTRY_USED)) continue;
    EventInstance* instance = nullptr;
    if (!EvtStart(e.data, e.length, &instance)) continue;
    for (int frame = 0; frame < 300 && EvtFindInstance(e.name); ++frame) EvtUpdateAll();
    EvtReleaseAll();
    EvtUpdateAll();
  }
}

void KeyStreams(const uint8_t* data, uint32_t size) {
  ModelData node;
  DwrModel model;
  node.drawModel = &model;
  if (MotChannelSet(&node, 0, data, size, static_cast<uint8_t>(size & 7)))
    for (int i = 0; i < 40; ++i) {
      MotChannelUpdate(&node);
      for (const ModelData::MorphSlot& m : node.morph)
        if (m.track) KeyStreamApplyMorph(&node, m.frame + (i & 3) * 0.25f, m.track);
    }
  node.drawModel = nullptr;
}

void WriteSeeds(const char* folder) {
  using namespace scene_test;
  auto with = [](uint8_t selector, Bytes b) {
    b.insert(b.begin(), selector);
    return b;
  };
  AreaDef door, flag, item;
  door.kind = AREA_KIND_DOOR, door.id = 1, door.data = {{0x70, U8(1)}, {0x71, U8(6)}};
  flag.kind = AREA_KIND_FLAG, flag.id = 2, flag.priority = 7, flag.data = {{0x62, U16(70)}};
  item.kind = AREA_KIND_ITEM, item.id = 3, item.data = {{0x84, U16(0x1003)}};
  FuzzWriteSeed(folder, "aev", with(0, AreaBlock(false, {door, flag})));
  FuzzWriteSeed(folder, "ita", with(1, AreaBlock(true, {item})));
  for (const Bytes& aev : demo::RoomBlocks("AEV")) FuzzWriteSeed(folder, "demo_aev", with(0, aev));  // r100's areas
  for (const Bytes& ita : demo::RoomBlocks("ITA")) FuzzWriteSeed(folder, "demo_ita", with(1, ita));
  SetRecord r;
  r.index = 4;
  const Bytes smd = SmdBlock({r}, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
  Bytes sets(4, 0);
  PutLE32(sets, 0, static_cast<uint32_t>(smd.size()));
  sets.insert(sets.end(), smd.begin(), smd.end());
  SetExtraDef sway;
  sway.index = 4, sway.hitKind = 1, sway.mode = SET_OBJ_SWAY, sway.params = {0, 0, 0, 0, 0.3f, 0.4f, 0.05f};
  const Bytes smx = SmxBlock({sway});
  sets.insert(sets.end(), smx.begin(), smx.end());
  FuzzWriteSeed(folder, "smd", with(2, sets));
  Bytes ese(16 + 48, 0);
  PutLE16(ese, 4, SND_EMITTER_VERSION), PutLE16(ese, 6, 1);
  ese[16 + SND_EMITTER_SWITCH] = 1, PutLE16(ese, 16 + SND_EMITTER_INTERVAL, 5), PutLE16(ese, 16 + SND_EMITTER_PLAYS, 3);
  FuzzWriteSeed(folder, "ese", with(3, ese));
  const Bytes event = EventFile("event/evd/r105s20.evd", {Cut(0, 30), Cut(0, 20), EvtCmd{6, 1, 0, U32(0)},
                                                           EvtCmd{17, 0, 5, U32(12)}},
                                {{"cam", {9, 0}}});
  Bytes evs(16, 0);
  PutLE32(evs, 0, 1), PutLE32(evs, 4, 8), PutLE32(evs, 8, 16);
  evs.insert(evs.end(), event.begin(), event.end());
  FuzzWriteSeed(folder, "evs", with(4, evs));
  worldtest::Track t;
  t.target = KEY_TRACK_IN_USE, t.joint = 3, t.channels[0] = {{0, 0.0f}, {10, 80.0f}};
  FuzzWriteSeed(folder, "keys", with(5, worldtest::Motion(10, {t})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  Room();
  uint8_t* p = in.data();
  const uint32_t n = in.size();
  switch (in.selector % 6) {
    case 0: Areas(p, n, false); break;
    case 1: Areas(p, n, true); break;
    case 2: SetObjects(p, n); break;
    case 3: Emitters(p, n); break;
    case 4: Events(p, n); break;
    case 5: KeyStreams(p, n); break;
  }
  return 0;
}
