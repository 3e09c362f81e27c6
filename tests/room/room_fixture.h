// The rooms' tests: the scenario engine's room (pools, areas, event tasks) entered as a room file's
// room, the room file's outside calls traced by name, the object enemies' least bodies recording, and
// a room data file built by code whose blocks the room takes by index.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "prog/object/seam/obj_objem_port.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "scenario/scene_fixture.h"

namespace room_test {

using scenario_test::Bytes;

inline std::vector<std::string>& Trace() {
  static std::vector<std::string> lines;
  return lines;
}

class RoomTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Trace().clear();
    ObjPendingCalls().clear();
    RoomTraceSet([](const char* line) { Trace().push_back(line); });
  }
  void TearDown() override {
    RoomTraceSet(nullptr);
    if (g_SystemWork) g_SystemWork->roomData = nullptr;
    TagBlockFileForget(file_.data());
    SceneTest::TearDown();
  }

  // The room selected (its state block in use) with the room data file.
  void Enter(uint16_t room, const Bytes& file = {}) {
    file_ = file;
    g_SystemWork->game.currentRoom = room;
    RoomSelect(room);
    if (!file_.empty()) TagBlockFileRegister(file_.data(), static_cast<uint32_t>(file_.size()), "st1/test.dat");
    g_SystemWork->roomData = file_.empty() ? nullptr : file_.data();
  }
  // The room's set-up as the scenario set-up calls it: the event tasks of the last room killed, the
  // set-up, one step of what it started.
  static void Init(RoomFunction init) {
    EvtTaskKillAll();
    EvtWatchClear();
    init();
    EvtRunTasks();
  }
  // Room frames: the room's per-frame function, then the scenario frame.
  static void RoomFrames(RoomFunction frame, int n) {
    for (int i = 0; i < n; ++i) {
      frame();
      Frame();
    }
  }
  static bool Traced(const std::string& line) {
    return std::find(Trace().begin(), Trace().end(), line) != Trace().end();
  }
  static int Position(const std::string& line) {
    auto it = std::find(Trace().begin(), Trace().end(), line);
    return it == Trace().end() ? -1 : static_cast<int>(it - Trace().begin());
  }
  static int Count(const std::string& line) {
    return static_cast<int>(std::count(Trace().begin(), Trace().end(), line));
  }

  Bytes file_;
};

}  // namespace room_test
