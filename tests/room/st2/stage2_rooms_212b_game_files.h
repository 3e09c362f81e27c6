// Room 0x212's data file for the game loop (its suite's and the whole-game walk's): the plates, topplers
// and their effect models.
#pragma once

#include "room/room_game_files.h"
#include "room/st2/r212_files.h"
#include "effect/eff_blocks.h"

namespace room_test::stage2_212b {

constexpr uint16_t kEtcToppler = 4, kEtcDoor = 13;

// The plates' areas round the room's rest points of the topplers on them.
constexpr float kPlate[4][2] = {{2058.0f, 4099.0f}, {2058.0f, 11891.0f}, {-1739.0f, 11891.0f}, {-1739.0f, 4099.0f}};

// The room's effect data with the topplers' effect models (slots 0 and 3, where the etc objects take
// their textures), so that the room's topplers are made.
inline Bytes TopplerEffects() { return EffectModels({0, 3}); }

// Room 0x212's file: the plates' areas 2 to 5, the scene's area 1 at (0, -20000), the reunion's area 19
// at (-20000, 20000), the other areas far off; the ceiling, plates, shutters and roller set objects; the
// topplers at instances 5 and 6 with their effect models.
inline Bytes R212GameFile() {
  std::vector<scene_test::AreaDef> areas;
  const auto anybody = [](int id, float x, float z) {
    scene_test::AreaDef a = AreaAt(AREA_KIND_PRESENCE, id, x, z, 1000.0f);
    a.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS | AREA_CHECK_PARTNER;
    return a;
  };
  for (int k = 0; k < 4; ++k) areas.push_back(anybody(2 + k, kPlate[k][0], kPlate[k][1]));
  areas.push_back(AreaAt(AREA_KIND_SCRIPT, 1, 0.0f, -20000.0f));
  areas.push_back(anybody(19, -20000.0f, 20000.0f));
  for (int id : {0, 10}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 50000.0f, 500.0f));
  for (int id : {6, 7, 8, 9, 13, 14, 15, 22})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  const std::vector<etctest::Placement> topplers = {{kEtcToppler, 5, {40000.0f, 0.0f, -40000.0f, 1.0f}, {}},
                                                    {kEtcToppler, 6, {45000.0f, 0.0f, -40000.0f, 1.0f}, {}},
                                                    {kEtcDoor, 0, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return room_test::GameRoomFile(areas, {}, {0, 12, 13, 15, 16, 18, 21, 22, 26, 27, 34, 42, 43, 44, 50}, 37,
                                 room_test::R212Blocks(), topplers, {}, {}, TopplerEffects());
}

}  // namespace room_test::stage2_212b
