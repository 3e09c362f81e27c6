// The walk's table: every room of the stage tables with the file its tests build for the game loop, how
// it is entered and what else it needs of the data set (its scenes, placement lists, packages, host
// files).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "demo_files.h"

namespace walk {

using Bytes = std::vector<uint8_t>;

// The game a room is played in: started from the title as a player starts it.
enum class Mode { Main, Timed, Bonus, SideStory };

// A scene a room plays: its event file's name and the scene its header names (empty: its own), as
// "r500s10" played under r600s10's name.
struct Scene {
  std::string file, header;
  int promptCut = -1;  // the cut its prompt shows in (-1: none)
};

struct WalkRoom {
  uint16_t room = 0;
  Mode mode = Mode::Main;
  std::function<Bytes()> file;               // the room's data file
  std::vector<Scene> scenes;                 // the scenes it plays
  std::vector<std::function<Bytes()>> lists; // placement lists its tests give it (entries of its own)
  std::function<void(demo::Files&)> extras;  // what else it needs (null: nothing)
  // The room change into it: the room it comes from (0: the walk's last), the entrance, where the
  // player stands (on the floor) and faces, and the buttons held through the change.
  uint16_t from = 0;
  uint8_t entrance = 0;
  float x = 40000.0f, z = 40000.0f, yaw = 0.0f;
  uint16_t held = 0;
  // The buttons that take its scenes' prompts, each set pressed in turn now and then through its frames.
  std::vector<uint16_t> prompt;
  uint32_t sysFlags = 0;  // system flags on while it is played (the title's mode flags a room reads)
  bool plain = false;  // not in the walk's table (a row new to the stage table): a plain file
};

// The rows of the stage tables of stages 0 to 7 in order, each with its entry of the table.
const std::vector<WalkRoom>& WalkRooms();
// The rooms of one stage.
std::vector<WalkRoom> WalkRoomsOfStage(int stage);
// The whole data folder of the walk: the shared set, every room's file with its sound link, its scenes
// and its extras, and the placement lists (each room's entries in the list the game loads for it and
// in the later lists of its stage, which a walk in table order may have loaded already).
demo::Files WalkFiles();
// The room file's name under the data folder, without ".dat" ("st3/r327").
std::string WalkRoomName(uint16_t room);

}  // namespace walk
