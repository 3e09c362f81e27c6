// The game states' answer to the scenario engine's game port, installed at start-up: the game over,
// the timed mode, the side story's chapter title card and the side modes' closing screens.
#include "prog/game/states/game_scenario_port.h"

#include "prog/game/modes/eye_of_ysa.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/game/states/gameover.h"
#include "prog/scenario/seam/sce_game_port.h"

namespace {

class GamePort final : public SceGamePort {
 public:
  void GameOverStart(uint32_t delay, uint32_t kind) override { ::GameOverStart(delay, kind); }
  bool ChapterCardLoad() override {
    YsaTitleCardLoad();
    return YsaTitleCardLoaded();
  }
  void ChapterCardShow(int code) override { YsaTitleCardOpen(code); }
  bool ChapterCardStep() override { return YsaTitleCardRun(); }
  void ChapterCardFree() override { YsaTitleCardFree(); }
  void TimedModeStart(const TimedModeStartRecord& record) override { RaidStartFromRecord(record); }
  uint32_t TimedModeKills() override { return g_RaidWork.kills; }
  void ResultsFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hide32) override {
    YsaFinalOpen(pack, size, variant, hide32);
  }
  int ResultsFinalCount() override { return YsaFinalCount(); }
  int ResultsFinalWait() override { return YsaFinalWait(); }
  void ChapterStatsShow() override { YsaStatsDisplay(); }
  void BonusNotice(int message) override { RaidMessageScreen(message); }
};

}  // namespace

void GameScenarioPortInstall() {
  static GamePort port;
  SceGamePortInstall(&port);
}
