// The sub-screens' files: the common screen data and the case data of the language folder, the
// communicator's screen data, stage 1's operator package and the conversation of call 101 that r100
// rings, the map screen's data and stage 1's map objects, and the item screen's figure of the weapon a
// new game holds: their slots are empty, so the screens open on them and show nothing of their own.
// And the pickup dialogue's model of r100's item and its texture pack.
#include "demo_files.h"

#include <cstdio>

#include "scenario/data_packs.h"
#include "world/world_fixtures.h"

namespace demo {
namespace {

std::vector<uint8_t> EmptyPack(size_t slots) { return scenario_test::DataPack(std::vector<std::vector<uint8_t>>(slots)); }

}  // namespace

void AddSubScreens(Files& files) {
  files.push_back({"SS/eng/ss_cmmn.dat", EmptyPack(20)});
  files.push_back({"SS/eng/ss_pzzl.dat", EmptyPack(16)});
  files.push_back({"SS/eng/ss_term.dat", EmptyPack(16)});
  files.push_back({"op/op01.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/ss_oc101.dat", EmptyPack(4)});
  files.push_back({"SS/eng/ss_map.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/map_obj1.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/ss_wep02.dat", EmptyPack(16)});
  char model[32], texture[32];
  std::snprintf(model, sizeof model, "SS/cmn/itm%02x.bin", unsigned{kR100ItemId});
  std::snprintf(texture, sizeof texture, "SS/cmn/itm%02x.tpl", unsigned{kR100ItemId});
  files.push_back({model, worldtest::ModelBin({{255, 0, 0, 0}})});
  files.push_back({texture, worldtest::TexturePack()});
}

}  // namespace demo
