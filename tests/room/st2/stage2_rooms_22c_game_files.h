// Room 0x22c's data file for the game loop (its suite's and the whole-game walk's), the range's data and
// the keeper's package.
#pragma once

#include "enemy/enemy_packs.h"
#include "menu/menu_fixtures.h"
#include "room/room_game_files.h"
#include "room/st2/r22c_files.h"
#include "scenario/data_packs.h"

namespace room_test::stage2_22c {

// The read-out layout (block 29): the root, the four digits and the two marks.
inline Bytes PopupLayout() {
  std::vector<menutest::Rec> records;
  for (uint8_t e : {0, 1, 2, 3, 4, 253, 254}) {
    menutest::Rec r;
    r.flags = 1, r.element = e, r.link = static_cast<uint8_t>(e + 1);
    records.push_back(r);
  }
  return menutest::LayoutBlock(2, records);
}

// Room 0x22c's file: the counter's area 0 at (0, 20000), the keeper's area 1 at (-20000, 0), the exit's
// area 2 at (20000, 0), the others far off; the hidden and panel scenery and the two lights.
inline Bytes R22cGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 0, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, -20000.0f, 0.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 2, 20000.0f, 0.0f, 800.0f)};
  for (auto& a : areas) a.trigger = AREA_TRIGGER_TOUCH;
  for (int id : {3, 4, 5, 6, 7, 8, 9, 10})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 2000.0f * id - 60000.0f, 400.0f));
  return GameRoomFile(areas, {}, {0, 1, 2, 3, 5, 6, 42, 43, 51, 52, 53, 54}, 31, R22cBlocks(PopupLayout()));
}

// The range data: textures in slots 3 and 7, one-element layouts in slots 4, 5 and 6.
inline Bytes RangeData() {
  menutest::Rec r;
  r.flags = 1;
  const Bytes layout = menutest::LayoutBlock(2, {r});
  std::vector<Bytes> slots(8);
  slots[3] = worldtest::TexturePack(), slots[7] = worldtest::TexturePack();
  slots[4] = slots[5] = slots[6] = layout;
  return scenario_test::DataPack(slots);
}

// The keeper's package (character 0x18): its body, parts, textures and four motions.
inline Bytes KeeperPack() {
  enemy_test::PackBuilder p(30);
  p.Slot(3, Bytes(16, 1));
  for (uint32_t n : {4u, 6u, 10u, 11u, 12u, 13u, 17u, 18u}) p.Slot(n, n == 4 ? enemy_test::BodyModel() : enemy_test::PieceModel());
  for (uint32_t n : {5u, 7u, 14u}) p.Slot(n, worldtest::TexturePack());
  for (uint32_t n : {19u, 20u, 22u, 23u}) p.Slot(n, enemy_test::StandMotion(60));
  return p.Build();
}

}  // namespace room_test::stage2_22c
