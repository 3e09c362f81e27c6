// The game states' answer to the scenario engine's game port, installed at start-up: the game over and
// the timed mode.
#include "prog/game/states/game_scenario_port.h"

#include "prog/game/modes/raidrunners.h"
#include "prog/game/states/gameover.h"
#include "prog/scenario/seam/sce_game_port.h"

namespace {

class GamePort final : public SceGamePort {
 public:
  void GameOverStart(uint32_t delay, uint32_t kind) override { ::GameOverStart(delay, kind); }
  void TimedModeStart(const TimedModeStartRecord& record) override { RaidStartFromRecord(record); }
  uint32_t TimedModeKills() override { return g_RaidWork.kills; }
};

}  // namespace

void GameScenarioPortInstall() {
  static GamePort port;
  SceGamePortInstall(&port);
}
