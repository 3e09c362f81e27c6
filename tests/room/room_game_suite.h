// The rooms' game-loop suites: the game booted on a data folder of the suite's own, the room files'
// outside calls traced by name for each test.
#pragma once

#include <algorithm>
#include <string>

#include "null_game.h"
#include "prog/room/frame/room_frame.h"
#include "room/room_fixture.h"

namespace room_test {

class RoomGameSuite : public NullGameOnTree {
 protected:
  void SetUp() override {
    Trace().clear();
    RoomTraceSet([](const char* line) { Trace().push_back(line); });
  }
  void TearDown() override {
    RoomTraceSet(nullptr);
    NullGame::TearDown();
  }
  static bool Traced(const std::string& line) { return std::find(Trace().begin(), Trace().end(), line) != Trace().end(); }
  static bool InRoomNumber(uint16_t room) { return NullGame::InRoom() && g_SystemWork->game.currentRoom == room; }
};

}  // namespace room_test
