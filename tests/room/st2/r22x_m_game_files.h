// Room 0x223's data file for the game-loop suites that pass through it (its own and r224's).
#pragma once

#include <vector>

#include "room/room_game_files.h"
#include "room/st2/r22x_m_files.h"

namespace room_test {

// Room 0x223's file: the lever's area 3 at (20000, 0), the lock's 4 at (-20000, 0), the director's
// points and the charge's areas far off, its set objects and blocks, and item 141's models.
inline Bytes R223GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 3, 20000.0f, 0.0f), AreaAt(AREA_KIND_SCRIPT, 4, -20000.0f, 0.0f)};
  areas.back().trigger = AREA_TRIGGER_TOUCH;
  areas.front().trigger = AREA_TRIGGER_TOUCH;
  for (int id : {5, 17}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (int id : {6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  const Bytes charge = scene_test::ItmBlock({{141, ChainModel(2), worldtest::TexturePack()}});
  return GameRoomFile(areas, {}, {10, 11, 12, 13, 22, 24, 25, 29, 91}, 34, R223Blocks(), {}, {}, charge);
}

}  // namespace room_test
