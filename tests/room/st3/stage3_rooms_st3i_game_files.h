// Rooms 0x317 and 0x318's data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"
#include "room/st3/st3i_files.h"

namespace room_test::stage3_317 {

// Room 0x317's file: the chain's area 8 at (0, 20000), the lift's areas 6 and 7 and the checkpoint's 9
// far off; the lift and its gears (set objects 42, 25 and 26).
inline Bytes R317GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 8, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 6, 40000.0f, -40000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 7, 40000.0f, -30000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 9, 40000.0f, -20000.0f, 800.0f)};
  areas[1].trigger = areas[2].trigger = AREA_TRIGGER_TOUCH;
  return room_test::GameRoomFile(areas, {}, {25, 26, 42}, 30, {});
}

// A flag area raising game flag n while the player stands in it, at (x, z).
inline scene_test::AreaDef FlagAreaAt(uint32_t n, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, static_cast<int>(n - 24), x, z, 800.0f);
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(static_cast<uint16_t>(n))}};
  return a;
}

// Room 0x318's file: the scene's area 8 at (0, 20000), the stage-4 area 9, the lift's area 1 and the
// scene's area 14 far off; stage 2's request (flag 69) far west and stage 3's (flag 70) beside the beams;
// the lift and the door leaves; the emitters' and beams' blocks, and 30-frame motions for the scenes'
// and the evasions' steps; further set-object records given (of no object: SET_OBJ_NOT_CREATED) make
// room for more emitters (the set-object pool holds the file's records and ten more).
inline Bytes R318GameFile(const std::vector<uint8_t>& moreSetObjects = {}) {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 8, 0.0f, 20000.0f, 800.0f),
                                            FlagAreaAt(69, -60000.0f, -20000.0f), FlagAreaAt(70, 1000.0f, 50000.0f)};
  for (int id : {1, 9, 14})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 3000.0f * static_cast<float>(id) - 40000.0f, 400.0f));
  std::map<int, Bytes> blocks = room_test::R318Blocks();
  const Bytes shortMotion = worldtest::Motion(30, {});
  for (int b = 27; b <= 134; ++b)
    if (b != 29 && b != 30 && !blocks.count(b)) blocks[b] = shortMotion;
  std::vector<uint8_t> setObjects = {3, 12, 13, 14, 15, 16, 17};
  setObjects.insert(setObjects.end(), moreSetObjects.begin(), moreSetObjects.end());
  return room_test::GameRoomFile(areas, {}, setObjects, 135, blocks);
}

}  // namespace room_test::stage3_317
