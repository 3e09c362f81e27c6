// The files every enemy room suite writes into its data folder: the sound-link companions, the core
// and option packages a new game reads, the placement list, and the common family's package with its
// flinch and knock-down motions kept short (the family's motion n is slot 1024 + n).
#pragma once

#include <initializer_list>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "enemy/enemy_packs.h"
#include "prog/game/states/game.h"
#include "prog/scenario/data/read.h"
#include "scenario/scenario_fixtures.h"

namespace enemy_test {

inline void WriteRoomBasics(DwrTempTree* tree, std::initializer_list<const char*> companions, const Bytes& placements) {
  const Bytes link = scenario_test::EmptyLinkFile();
  for (const char* companion : companions) tree->File(companion, scenario_test::Text(link));
  std::vector<Bytes> core(12);
  core[CORE_SLOT_LIGHTS] = Bytes(16, 0);
  tree->File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
  std::vector<Bytes> option(15);
  option[OPTION_DATA_LOADING] = Bytes(16, 0);
  tree->File("SS/eng/option.dat", scenario_test::Text(scenario_test::DataPack(option)));
  tree->File("etc/embrek00.esl", scenario_test::Text(placements));
}

inline PackBuilder ReactingPack() {
  PackBuilder pack = CommonPack();
  for (uint32_t m : {37u, 39u, 43u, 45u, 47u, 49u, 52u, 54u, 56u, 58u, 62u, 64u, 66u, 68u, 70u, 74u, 76u, 86u, 88u})
    pack.Slot(1024 + m, StandMotion(4));
  return pack;
}

}  // namespace enemy_test
