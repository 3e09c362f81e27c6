// The three endings' files for their tests: the core data with the HUD's layouts (so that the event
// lock's return shows the HUD instead of loading it again, which clears a running countdown) and the
// save question (system message 143, answered yes or no), and the screen packages the endings read
// (a texture pack in slot 3, layouts in slots 4 to 6). And what a save holds, read back.
#pragma once

#include <cstdint>
#include <vector>

#include "console/libmc.h"
#include "dwr/files/dwr_stream.h"
#include "menu/screen_data.h"
#include "prog/runtime/card/save_slot.h"
#include "prog/world/hud/hud.h"
#include "room/room_files.h"
#include "scenario/data_packs.h"
#include "world/world_fixtures.h"

namespace endings_test {

using scenario_test::Bytes;

enum : int { kSaveQuestion = 143 };

// The system messages: 143 the save question, the others empty.
inline Bytes SystemMessages() {
  std::vector<std::vector<uint16_t>> messages(kSaveQuestion + 1, menutest::Message({}));
  messages[kSaveQuestion] = menutest::Message(menutest::Question("Save?"));
  return menutest::LanguageBank(messages);
}

// The core data: the props' model (slots 7 and 8), the system messages (9), the HUD's textures,
// gauges and countdown (28, 30, 32).
inline std::vector<Bytes> Core() {
  std::vector<Bytes> core(40);
  core[7] = room_test::ChainModel(2);
  core[8] = worldtest::TexturePack();
  core[9] = SystemMessages();
  core[HUD_SLOT_TEXTURES] = menutest::HudTextures();
  core[HUD_SLOT_GAUGES] = menutest::HudLayout();
  core[HUD_SLOT_COUNTDOWN] = menutest::LayoutBlock(2, {menutest::Quad(16, 255, 0, 0, 10, 10)});
  return core;
}

// A screen package: the texture pack in slot 3 and a one-element layout in each of slots 4 to `last`.
inline Bytes ScreenPack(uint32_t last = 6) {
  std::vector<Bytes> slots(last + 1);
  slots[3] = worldtest::TexturePack();
  for (uint32_t n = 4; n <= last; ++n) slots[n] = menutest::LayoutBlock(2, {menutest::Quad(1, 255, 0, 0, 10, 10)});
  return scenario_test::DataPack(slots);
}

// The card as its file holds it: the options' completion bits (the system entry's option and progress
// words) and slot 1's count of completed games and room.
struct Saved {
  uint32_t optionBits = 0, progressBits = 0;
  uint16_t count = 0, room = 0;
};
inline Saved SavedOnCard() {
  McLoadImage();
  const uint8_t* image = McImage();
  Saved s;
  s.optionBits = DwrLoadLE32(image + MC_SYSTEM_FILE_OFFSET);
  s.progressBits = DwrLoadLE32(image + MC_SYSTEM_FILE_OFFSET + 4);
  s.count = DwrLoadLE16(image + MC_SLOT_FILE_OFFSET + SLOT_AT_PLAYTHROUGHS);
  s.room = DwrLoadLE16(image + MC_SLOT_FILE_OFFSET + SLOT_AT_ROOM);
  return s;
}

}  // namespace endings_test
