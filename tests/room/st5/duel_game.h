// The second scenario's game-loop suites (the middle rooms' and the duel's): the stage-3 suite with a
// row of areas at (6000 n, 20000), a room visit sampled before and after its frames, the play lock,
// the player sent into the row's n-th area and out again, and buttons pressed on the pad every other
// frame. A suite may give every frame a step of its own (`Step`, run by `Frames`).
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/scenario/event/evt_task.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"

namespace room_test {

constexpr float kAreaRowZ = 20000.0f;  // the row's areas stand along (6000 n, 20000)

// Areas of (kind, id) along the row, 1200 round.
inline std::vector<scene_test::AreaDef> AreaRow(std::initializer_list<std::pair<uint8_t, int>> areas) {
  std::vector<scene_test::AreaDef> out;
  float x = 0.0f;
  for (const auto& [kind, id] : areas) {
    out.push_back(AreaAt(kind, id, x, kAreaRowZ, 1200.0f));
    x += 6000.0f;
  }
  return out;
}

class St5Game : public St3Game {
 protected:
  // The suite's own step of every frame Frames runs (nothing by default).
  virtual void Step() {}
  // Frames until `done` (at most `limit`), each with the suite's step; whether it came.
  bool Frames(const std::function<bool()>& done, int limit) {
    return RunUntil(
        [&] {
          Step();
          return done();
        },
        limit);
  }
  // The room entered from another, sampled, `frames` frames run and sampled again.
  void Visit(uint16_t room, uint16_t from, int frames = 300) {
    Enter(room, from, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(room));
    Frames([] { return false; }, frames);
    golden_.Sample();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Locked() { return g_EvtTasks.eventLock != 0; }
  // The player into the area n-th along the row and out again.
  void Touch(int n, int frames = 5) {
    PlayerTo(6000.0f * static_cast<float>(n), kAreaRowZ);
    Frames([] { return false; }, frames);
    Away();
  }
  // A pad script of `frames` frames holding the buttons every other frame, run while `until` is false.
  static void Press(uint16_t buttons, int frames, const std::function<bool()>& until) {
    DwrPadScript pad;
    for (int i = 0; i < frames; ++i) pad.Add(1, i % 2 ? buttons : 0);
    DwrPadScriptInstall(&pad);
    RunUntil(until, frames);
    DwrPadScriptInstall(nullptr);
  }
};

}  // namespace room_test
