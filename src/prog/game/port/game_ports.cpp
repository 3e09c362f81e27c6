// The game states' answers to the layers below them: the game over, the timed combat mode's kills and
// the menus' restart from the room-entry snapshot.
// One form answers every port.
#include "prog/game/port/game_ports.h"

#include "prog/enemy/seam/em_game_port.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/game/states/gameover.h"
#include "prog/menu/seam/menu_game_port.h"
#include "prog/object/seam/obj_game_port.h"
#include "prog/player/seam/pl_game_port.h"

namespace {

class GamePorts final : public EmGamePort, public PlGamePort, public ObjGamePort, public MenuGamePort {
 public:
  void GameOverStart(uint32_t delay, uint32_t kind) override { ::GameOverStart(delay, kind); }
  void RaidKill(int kind, int32_t points) override { ::RaidKill(kind, points); }
  void GameContinue(int retry) override { ::GameContinue(retry); }
};

}  // namespace

void GameStatesPortsInstall() {
  static GamePorts ports;
  EmGamePortInstall(&ports);
  PlGamePortInstall(&ports);
  ObjGamePortInstall(&ports);
  MenuGamePortInstall(&ports);
}
