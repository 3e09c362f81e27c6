// fuzz-link: demo_content
// Fuzz target for the scenery placements: the input's first two bytes split it into a named package
// ("ETM") and placement records ("ETS"); the package is checked and set, every record creates its
// placement, every instance is asked for by each accessor, every name of the device table is looked up,
// and the devices made run a few frames.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo_files.h"
#include "console/sys_assert.h"
#include "fuzz/world_fuzz.h"
#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_create.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_data.h"
#include "prog/effect/data/eff_system.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/named_pack.h"

namespace {

using etctest::NamedEntry;

std::vector<uint8_t> Input(const std::vector<uint8_t>& package, const std::vector<uint8_t>& ets) {
  std::vector<uint8_t> in = {static_cast<uint8_t>(package.size()), static_cast<uint8_t>(package.size() >> 8)};
  in.insert(in.end(), package.begin(), package.end());
  in.insert(in.end(), ets.begin(), ets.end());
  return in;
}

void WriteSeeds(const char* folder) {
  std::vector<NamedEntry> entries;
  for (uint32_t t : {0u, 6u, 13u, 14u, 20u, 46u, 66u}) {
    auto more = etctest::TypeEntries(t);
    entries.insert(entries.end(), more.begin(), more.end());
  }
  entries.push_back({"et06000.fcv", worldtest::Motion(10, {})});
  entries.push_back({"et060000.seq", worldtest::FrameTable({{0, 0}, {0, 64}})});
  const std::vector<uint8_t> package = etctest::NamedPack(entries);
  worldfuzz::WriteSeed(folder, "placements",
                       Input(package, etctest::Ets({{0, 1}, {6, 2}, {13, 3}, {14, 4}, {20, 5}, {46, 6}, {66, 7}, {6, 2}})));
  worldfuzz::WriteSeed(folder, "overlong", Input(package, etctest::Ets({{13, 1}, {20, 70}}, 200)));
  // r100's door, vault panels and toppler with their package.
  const std::vector<std::vector<uint8_t>> etm = demo::RoomBlocks("ETM"), ets = demo::RoomBlocks("ETS");
  if (!etm.empty() && !ets.empty()) worldfuzz::WriteSeed(folder, "demo", Input(etm[0], ets[0]));
  std::vector<uint8_t> broken = package;
  broken[32] = 8;  // the first entry's size below 64
  worldfuzz::WriteSeed(folder, "broken", Input(broken, etctest::Ets({{13, 1}})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  SysAssertSetHandler([](const char*, const char* text) -> int { std::fputs(text, stderr); std::abort(); });
  RoomDataInit();
  g_SystemWork->game.currentRoom = 0x103;
  g_SystemWork->motionScale = 1.0f;
  EffSoftReset();
  ModelPoolsSelect(0);
  EnemyPoolInit(24);  // once: its buffer stays for the run; each run releases its units
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const size_t split = std::min<size_t>(size - 2, data[0] | data[1] << 8);
  // Exact copies: reads past either are caught.
  const std::vector<uint8_t> package(data + 2, data + 2 + split);
  const std::vector<uint8_t> ets(data + 2 + split, data + size);
  g_PartPools[0].Init(256);
  g_DataPools[0].Init(64);
  ObjPoolInit(12);
  EffSystemInit();
  EtcReset();
  ObjPendingCalls().clear();
  const uint8_t* pack = package.empty() ? nullptr : package.data();
  EtcSetPackage(pack, static_cast<uint32_t>(package.size()));
  for (const char* name : kEtcDeviceMotionNames) PackFindEntry(pack, static_cast<uint32_t>(package.size()), name);
  EtcCreateAll(ets.empty() ? nullptr : ets.data(), static_cast<uint32_t>(ets.size()));
  for (int n = 0; n < 66; ++n) {
    EnemyBase* unit = nullptr;
    ObjDevice* device = nullptr;
    ModelObject* model = nullptr;
    EtcGetAnyUnit(n, &model);
    EtcGetLever(n, &unit);
    EtcGetGate(n, &unit);
    EtcGetBreakProp(n, &unit);
    EtcGetUnitOfType(n, n, &model);
    EtcUnitDead(n);
    if (EtcGetDevice(n, &device)) {
      for (int frame = 0; frame < 4; ++frame) device->Move();
      ObjDevicePlay(device, 1 + n % 2);
      for (int frame = 0; frame < 4; ++frame) device->Move();
      ObjDeviceFall(device);
      device->Move();
    }
  }
  EtcReset();
  g_EnemyPool.ReleaseAllButPlayer();
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  return 0;
}
