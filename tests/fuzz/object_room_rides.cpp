// Fuzz target for the room data blocks the rides read by their place in the room file's offset table:
// the input is the room data file; the ridden vehicle (boarded), the room vehicle (through its
// routines), the four carrier platforms and both turrets are made from it and run 60 frames with the
// fire button pressed and held in turn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/sys_assert.h"
#include "fuzz/object_fuzz.h"
#include "object/kinds/kind_blocks.h"
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/object/rides/obj_room_vehicle.h"
#include "prog/object/rides/obj_turret.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/script/room_script.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

void WriteSeeds(const char* folder) {
  worldfuzz::WriteSeed(folder, "rides", kindblocks::RidesRoomFile());
  std::vector<uint8_t> cut = kindblocks::RidesRoomFile();
  cut.resize(cut.size() / 2);
  worldfuzz::WriteSeed(folder, "cut", cut);
}

std::vector<uint8_t> g_model, g_texture, g_floor;
PlacementData g_data;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  g_model = kindblocks::ChainModel(23);
  g_texture = kindblocks::NoTextures();
  g_data = PlacementData{g_model.data(), static_cast<uint32_t>(g_model.size()), g_texture.data(),
                         static_cast<uint32_t>(g_texture.size())};
  ObjDummyModelReplace(&g_data);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);  // an exact copy: reads past it are caught
  objectfuzz::Room(0x334);
  TagBlockFilesClear();
  g_SystemWork->roomData = nullptr;
  if (!file.empty() && TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "st3/r334.dat"))
    g_SystemWork->roomData = file.data();
  RoomFlagSet(9, 0x334);
  ObjVehicle* vehicle = ObjCreateVehicle(g_data, nullptr, nullptr, static_cast<int>(size % 5));
  ObjRoomVehicle* roomVehicle = ObjCreateRoomVehicle(g_data, nullptr, nullptr);
  for (int i = 0; i < CARRIER_PLATFORMS; ++i) ObjPlatformSetRun(ObjCreateCarrierPlatform(g_data, nullptr, nullptr, i), 1);
  ObjCreateTurret(g_data, nullptr, nullptr, 0);
  ObjCreateTurret(g_data, nullptr, nullptr, 1);
  ObjVehicleBoard(vehicle, 1);
  for (int frame = 0; frame < 60; ++frame) {
    if (frame == 20) FlagArraySet(4);
    if (frame == 30) FlagArraySet(9);
    if (roomVehicle && frame % 10 == 9) ObjSetRoutine(roomVehicle, static_cast<uint8_t>(1 + frame / 10 % 7), 0);
    g_PadWork.TRG = frame % 7 == 0 ? uint64_t{PADW_CONFIRM} : 0;
    g_PadWork.ON = frame % 14 < 9 ? uint64_t{PADW_CONFIRM} : 0;
    ObjUpdateAll(&g_ObjPool);
    EvtRunTasks();
  }
  g_PadWork = PadWork{};
  std::fill(std::begin(g_SystemWork->room.roomFlagBits), std::end(g_SystemWork->room.roomFlagBits), 0u);
  TagBlockFilesClear();
  g_SystemWork->roomData = nullptr;
  return 0;
}
