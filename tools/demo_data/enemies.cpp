// The enemies: the placement list of stage 1's first rooms ("etc/embrek00.esl") with one common
// enemy (character 0x10) standing in r100 a few steps from the player's arrival, and that
// character's data package (its body, pieces and motions) with its sound companion.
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
  files.push_back({"em/em10.dat", enemy_test::CommonPack().Slot(EM_EFFECT_SLOT, efftest::EffBlock(efftest::Block{})).Build()});
  files.push_back({"em/em10.snd", scenario_test::EmptyLinkFile()});
  // The sound sets of the modules r100 loads (0x12, 0x2A, 0x21): none of their sounds is played here.
  // The sound sets of the modules r100 loads (0x12, 0x2A, 0x21). Their packages are left out: the
  // modules have no code yet, and a package would stop the game at the module's lookup.
  for (const char* set : {"em/em12.snd", "em/em2a.snd", "em/em21.snd"}) files.push_back({set, scenario_test::EmptyLinkFile()});
}

}  // namespace demo
