// The game booted on the null platform over a data folder a test writes, for the scenario engine's
// game-loop tests: empty sound companions for the core package and the rooms, the test's files, and
// the key press and room test the scripted rooms share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "null_game.h"
#include "scenario/scenario_fixtures.h"

class RoomGame : public NullGameOnTree {
 protected:
  using Files = std::vector<std::pair<std::string, scenario_test::Bytes>>;

  // The folder: "etc/core.snd" and each room's companion ("st1/r106.snd" for "st1/r106.dat"), then
  // the files; the game boots on it.
  static void BootOn(const Files& files) {
    TreeUp();
    const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
    tree_->File("etc/core.snd", link);
    for (const auto& [name, bytes] : files) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0 && name.rfind("st", 0) == 0)
        tree_->File(name.substr(0, name.size() - 4) + ".snd", link);
      tree_->File(name, scenario_test::Text(bytes));
    }
    NullGame::SetUpTestSuite();
  }

  // A key held for one frame.
  static void Press(int scancode) {
    host::NullSetKey(scancode, true);
    Frame();
    host::NullSetKey(scancode, false);
    Frame();
  }
  static bool InRoom(uint16_t room) { return NullGame::InRoom() && g_SystemWork->game.currentRoom == room; }

};
