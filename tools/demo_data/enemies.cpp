// The enemies: the placement list of stage 1's first rooms ("etc/embrek00.esl") with one common
// enemy (character 0x10) standing in r100 a few steps from the player's arrival, that character's
// data package (its body, pieces and motions) with its sound companion, and the packages of the
// modules r100 loads itself.
#include "demo_files.h"
#include "dwr/files/dwr_stream.h"
#include "effect/eff_blocks.h"
#include "enemy/enemy_packs.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/data_packs.h"

namespace demo {
namespace {

constexpr uint8_t kCommonEnemy = 0x10;
constexpr uint32_t kEntry = 0;  // not one of the entries r100's script binds or spawns itself
constexpr uint32_t kEm21Slots = 39;  // slots 0 to 38
constexpr uint32_t kEm2aSlots = 30;  // slots 0 to 29

std::vector<uint8_t> PlacementList() {
  std::vector<uint8_t> list(ENEMY_SET_LIST_SIZE, 0);
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * kEntry;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = kCommonEnemy;
  DwrStoreLE16(e + EM_SET_ENTRY_HP, 200);
  // (-101000, -520, -5000) in tenths, turned half round toward the arrival.
  const int16_t position[3] = {-10100, -52, -500};
  for (int k = 0; k < 3; ++k) DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * k, static_cast<uint16_t>(position[k]));
  DwrStoreLE16(e + EM_SET_ENTRY_ROTATION + 2, 16384);
  DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x100);
  return list;
}

}  // namespace

void AddEnemies(Files& files) {
  files.push_back({"etc/embrek00.esl", PlacementList()});
  // The modules r100 loads: 0x12 is a variant module of the common family and takes its package as
  // em10 does; 0x2A and 0x21 are enemy types not built yet, whose modules build no unit: their
  // packages carry the slot count of the type with every slot absent. None of their sounds is played.
  for (const char* pack : {"em/em10.dat", "em/em12.dat"})
    files.push_back({pack, enemy_test::CommonPack().Slot(EM_EFFECT_SLOT, efftest::EffBlock(efftest::Block{})).Build()});
  files.push_back({"em/em21.dat", enemy_test::PackBuilder(kEm21Slots).Build()});
  files.push_back({"em/em2a.dat", enemy_test::PackBuilder(kEm2aSlots).Build()});
  for (const char* set : {"em/em10.snd", "em/em12.snd", "em/em2a.snd", "em/em21.snd"})
    files.push_back({set, scenario_test::EmptyLinkFile()});
}

}  // namespace demo
