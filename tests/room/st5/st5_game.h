// The second scenario's rooms in the real game loop: a room file's areas in a row at (6000 n, 20000)
// and flag areas, and on the stage-3 loop suite the room entered and run (a suite may give every frame
// a step of its own), areas touched, buttons pressed on the pad every other frame, the map screen
// closed and the hung props found, each case run twice from one random state.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "scenario/scene_builders.h"

namespace room_test {

// Every room's first area stands at (0, 20000), the next ones 6000 apart along x.
inline constexpr float kAreaRowZ = 20000.0f;
inline constexpr float kRowZ = kAreaRowZ;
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
// A flag area raising global flag `flag` while the player stands in it.
inline scene_test::AreaDef FlagAreaAt(uint32_t flag, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, static_cast<int>(flag - 24), x, z, 3000.0f);
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(static_cast<uint16_t>(flag))}};
  return a;
}

class St5Game : public St3Game {
 protected:
  // `play` run twice from the same random state (the rooms' draws come from it).
  void Runs(const char* testFile, std::initializer_list<const char*> rooms, uint32_t seed,
            const std::function<void()>& play) {
    TwoRuns(testFile, rooms, [&play, seed] {
      MathRandSeed(seed);
      play();
    });
  }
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
  // The map screen a scene asks for closed on the pad; whether the play lock was given back.
  static bool CloseMap() {
    Press(DWR_PAD_BUTTON_CROSS, 300, [] { return !Locked(); });
    return !Locked();
  }
  static EnemyBase* HungProp() {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (AnimPropOf(static_cast<EnemyBase*>(o))) return static_cast<EnemyBase*>(o);
    return nullptr;
  }
};

}  // namespace room_test
