// The player's data: the package of player kind 0 ("em/pl00.dat": a jointed figure, its texture packs
// and its motions, the walks and runs travelling by their root) with its sound companion. The weapon
// a new game holds has no package here: its code module is not built yet, and a package without it
// would stop the game at the module's lookup.
#include "demo_files.h"
#include "effect/eff_blocks.h"
#include "player/player_blocks.h"
#include "scenario/scenario_fixtures.h"

namespace demo {

constexpr size_t kEffectSlot = 25;  // the package's effect data (bank 3)

void AddPlayer(Files& files) {
  std::vector<std::vector<uint8_t>> slots = pltest::PackageSlots(0);
  slots[kEffectSlot] = efftest::EffBlock(efftest::Block{});
  files.push_back({"em/pl00.dat", pltest::Package(slots)});
  files.push_back({"em/pl00.snd", scenario_test::EmptyLinkFile()});
}

}  // namespace demo
