// fuzz-link: demo_content
// Fuzz target for the room camera data: [pad byte] then the camera block. A block the reader takes is
// installed and the room camera runs on it for a walk of the player over every area's first point,
// with the settings chosen by id, a scope view and a look view on the way.
#include <cstdint>
#include <cstring>
#include <vector>

#include "demo_files.h"
#include "fuzz/world_fuzz.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/input/pad.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace {

using camtest::Keyed;
using camtest::P;

// Filled once in LLVMFuzzerInitialize and then only read, so each run sets up its player from the
// same bytes.
std::vector<uint8_t> g_model;
std::vector<uint8_t> g_pack;

std::vector<uint8_t> Input(uint8_t pad, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> in = {pad};
  in.insert(in.end(), block.begin(), block.end());
  return in;
}

void WriteSeeds(const char* folder) {
  camtest::Entry a, b, c;
  // The first two areas share the edge x = 2000, and the third overlaps the first with a
  // five-point outline.
  a.area.points = camtest::Square(0, -1000, 2000, 1000), a.area.id = 1, a.setting = 0;
  b.area.points = camtest::Square(2000, -1000, 4000, 1000), b.area.id = 2, b.setting = 1;
  c.area.points = {P(0, 0, 0), P(0, 0, 500), P(500, 0, 500), P(600, 0, 200), P(500, 0, 0)}, c.area.id = 3;
  c.area.flags = 0x21, c.setting = 2;
  camtest::Setting motion = Keyed(2, 6, 3, P(0, 1000, 0), P(0, 0, 0), P(500, 0, 0));
  motion.times = {0, 5, 9};
  camtest::Setting follow = Keyed(3, 8, 24, P(-500, 1700, -1200), P(0, 1300, 1500), P(0, 0, 0));
  // Targets, rolls and fovs are resized to 12 entries, the same number as keyCountOverride, though
  // Keyed is asked for 24.
  follow.targets.resize(12), follow.rolls.resize(12), follow.fovs.resize(12);
  follow.keyCountOverride = 12;
  const auto rooms = camtest::Block({a, b, c}, {Keyed(1, 2, 4, P(0, 1500, -2000), P(0, 0, 0), P(800, 0, 0)), motion,
                                                Keyed(4, 4, 3, P(0, 0, 0), P(0, 0, 0), P(900, 0, 300))},
                                    {{1, 0, 1, 0, 2, 8}});
  // 0x03 sets the two low bits, so Frames holds both sub stick axes over: X at 90 and Y at -90.
  worldfuzz::WriteSeed(folder, "rail_motion_railfree", Input(0x03, rooms));
  int n = 0;  // the demo rooms' camera areas
  for (const std::vector<uint8_t>& block : demo::RoomBlocks("CAM"))
    worldfuzz::WriteSeed(folder, ("demo" + std::to_string(n++)).c_str(), Input(0x01, block));
  camtest::Entry d = a;
  d.setting = 0;
  // 0x1C sets bits 4, 8 and 16: STICK_X at 60 with buttons 0x200 and 0x10 held.
  worldfuzz::WriteSeed(folder, "follow_orbit", Input(0x1C, camtest::Block({d, b}, {follow, Keyed(5, 5, 0, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0))}, {}, "B402")));
  // 0x40 sets none of the bits Frames tests, so the sticks stay at rest; it still moves the ids
  // given to CamSetById to 64 to 67.
  worldfuzz::WriteSeed(folder, "fixed_track", Input(0x40, camtest::Block({a, b}, {Keyed(6, 0, 1, P(0, 900, -900), P(0, 0, 0), P(0, 0, 0)), Keyed(7, 1, 2, P(0, 900, -900), P(0, 0, 0), P(1, 0, 0))}, {}, "B403")));
}

// Holds the player at (x, z) for n camera frames. The position and pad are written again each
// frame, and the player is updated before CamUpdate runs.
void Frames(ModelObject* player, float x, float z, uint8_t pad, int n) {
  for (int i = 0; i < n; ++i) {
    player->position = Vec4{x, 0.0f, z, 1.0f};
    player->rotation.y = static_cast<float>(pad & 7) * 0.9f;
    player->Update();
    PadChannel& p = g_PadChannels[0];
    p.SUB_STICK_X = static_cast<int8_t>((pad & 1) ? 90 : 0);
    p.SUB_STICK_Y = static_cast<int8_t>((pad & 2) ? -90 : 0);
    p.STICK_X = static_cast<int8_t>((pad & 4) ? 60 : 0);
    // 0x800000 goes down on odd frames, with its TRG bit, and up on even ones. A call with n = 3
    // presses it once, in the middle frame.
    p.button = ((pad & 8) ? 0x200u : 0u) | ((pad & 16) ? 0x10u : 0u) | ((i & 1) ? 0x800000u : 0u);
    p.TRG = (i & 1) ? 0x800000u : 0u;
    CamUpdate();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  std::vector<worldtest::Joint> joints(34, worldtest::Joint{0, 0, 0, 0});
  joints[0] = {255, 0, 0, 0};
  joints[1] = {0, 0, 1200, 0};
  joints[2] = {0, 0, 1300, 0};
  g_model = worldtest::ModelBin(joints);
  g_pack = worldtest::TexturePack();
  // Both collision systems start with no block, so no room mesh is supplied to them.
  HitSystemInit(0, 2, nullptr, 0);
  HitSystemInit(1, 2, nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 13)) return 0;  // room-sized blocks keep the runs quick
  const uint8_t pad = data[0];
  // An exact copy, so that any access past the block is caught.
  std::vector<uint8_t> block(data + 1, data + size);
  // The check comes before any global is changed, so a refused block can return with nothing to
  // undo.
  CamData checked;
  if (CamDataCheck(&checked, block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size())) !=
      ROOM_BLOCK_TAKEN)
    return 0;

  ModelPoolsSelect(0);
  // The pools are set up afresh for each input, before ModelSetData; 40 parts is above the 34
  // joints of g_model.
  g_PartPools[0].Init(40);
  g_DataPools[0].Init(2);
  ModelObject player;
  if (!ModelSetData(&player, g_model.data(), static_cast<uint32_t>(g_model.size()), g_pack.data(),
                    static_cast<uint32_t>(g_pack.size())))
    return 0;
  // This points at a local, so it must be cleared before the function returns.
  g_PlayerUnit = &player;
  // A fresh controller keeps camera state from an earlier input out of this run.
  g_CamController = CamController{};
  CamDataInstall(block.data(), static_cast<uint32_t>(block.size()));
  CamInitRoom();
  const CamData* d = CamRoomData();
  // The entry walk needs version 2 or later and stops at eight entries: an entryCount of 200 gives
  // 8 stops of 2 frames.
  const uint32_t entries = d && d->version >= 2 ? (d->entryCount < 8 ? d->entryCount : 8) : 0;
  for (uint32_t i = 0; i < entries; ++i) {
    const CamArea a = CamAreaRead(d, CamEntryArea(d, CamEntryAt(d, i)));
    // An area without points is visited at the origin, as it has no point 0 to read.
    const Vec4 at = a.pointCount > 0 ? CamAreaPoint(d, a, 0) : Vec4{0, 0, 0, 1};
    // The offset of 10 steps off the corner: the five-point seed area starts at (0, 0), and (10,
    // 10) lies inside it.
    Frames(&player, at.x + 10.0f, at.z + 10.0f, pad, 2);
  }
  for (uint8_t id = 0; id < 4; ++id) {
    // The cast wraps the id: a pad of 0xFE asks for 254, 255, 0 and 1.
    CamSetById(static_cast<uint8_t>(pad + id));
    Frames(&player, 100.0f * id, 0.0f, pad, 2);
  }
  CamReturnToArea(0);
  CamEventStart(nullptr, nullptr);
  // Or-ing in 16 holds button 0x10 for these frames whatever the input's pad byte says.
  Frames(&player, 0.0f, 0.0f, pad | 16, 3);
  CamReturnIfOverride();
  CamStartOverlayView(nullptr, nullptr, nullptr, nullptr);
  Frames(&player, 0.0f, 0.0f, pad, 3);
  CamReturnToAreaClear();
  Frames(&player, 50.0f, 50.0f, pad, 2);
  CamMoverDestroy();
  // The installed data is dropped while the local block still exists, so no later run starts with
  // it.
  CamDataInstall(nullptr, 0);
  g_PlayerUnit = nullptr;
  // Released sticks and buttons, so the last frame's pad does not carry over to the next input.
  g_PadChannels[0] = PadChannel{};
  return 0;
}
