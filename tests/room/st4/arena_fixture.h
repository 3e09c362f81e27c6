// The arenas' tests on the stage-3 fixture: the timed mode's port recorded (the start records handed
// over, the kills it answers), MathRand answering a given value, frames with wave flags held (the area
// pass clears flags 64 to 127 every frame), and common enemies counted live for entries.
#pragma once

#include <initializer_list>
#include <vector>

#include "prog/room/frame/room_common.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "room/st3/st3_fixture.h"
#include "scenario/scene_room.h"

namespace room_test {

class ArenaTest : public St3Test {
 protected:
  struct GameRecorder : SceGameLeast {
    void TimedModeStart(const TimedModeStartRecord& r) override { started.push_back(r); }
    uint32_t TimedModeKills() override { return kills; }
    std::vector<TimedModeStartRecord> started;
    uint32_t kills = 0;
  };

  // A character pool of 96 (the arenas' populations and their thresholds need more than the fixture's
  // 40), the player made again in it.
  void SetUp() override {
    St3Test::SetUp();
    scene_test::RoomPools(96, 40, 400, 32);
    player_ = Character(0, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    g_PlayerUnit = player_;
    SceGamePortBind(&game_);
  }
  void TearDown() override {
    SceGamePortBind(nullptr);
    MathRandSourceSet(nullptr);
    g_SystemWork->game.playerKind = 0;
    St3Test::TearDown();
  }
  // The arena's room with its placement list (11, or 12 for 0x403 and 0x404) current.
  static void InArena(uint16_t room) {
    InRoom(room);
    g_SystemWork->game.enemySetList = (room == 0x403 || room == 0x404) ? 12 : 11;
  }
  static void RandIs(uint32_t r) {
    Rand() = r;
    MathRandSourceSet([]() -> uint32_t { return Rand(); });
  }
  static uint32_t& Rand() {
    static uint32_t r = 0;
    return r;
  }
  // Room frames with game flags set before each (as the flag areas set them in the area pass).
  static void Frames(RoomFunction frame, int n, const std::vector<uint32_t>& flags = {}) {
    for (int i = 0; i < n; ++i) {
      for (uint32_t f : flags) FlagArraySet(f);
      frame();
      Frame();
    }
  }
  // Flag areas raising wave flags (64 and up) while the player stands at one spot, besides other areas:
  // the scripts that run after the area pass see them.
  void WaveAreas(const std::vector<uint32_t>& flags, std::vector<scene_test::AreaDef> others = {}) {
    for (uint32_t n : flags) {
      scene_test::AreaDef a = FlagArea(n);
      a.x = kWaveSpot.x, a.z = kWaveSpot.z;
      others.push_back(a);
    }
    Build(others);
  }
  void PlayerInWaves() { PlayerTo(kWaveSpot); }
  static constexpr Vec4 kWaveSpot{-30000.0f, 0.0f, 30000.0f, 1.0f};

  // Common enemies (id 0x11, active) placed for entries, as SceCountEnemies counts them.
  std::vector<EnemyBase*> LiveFor(std::initializer_list<int> entries) {
    std::vector<EnemyBase*> out;
    for (int n : entries) out.push_back(Placed(n, At(n % 40), 0x11));
    return out;
  }
  static void Kill(const std::vector<EnemyBase*>& units) {
    for (EnemyBase* u : units) g_EnemyPool.ReleaseNow(u);
  }
  // Placeholder entries of the current room for the entries a step may make.
  static void Entries(std::initializer_list<int> entries) {
    for (int n : entries) SetEntry(n);
  }
  static void EntriesRange(int first, int last) {
    for (int n = first; n <= last; ++n) SetEntry(n);
  }

  GameRecorder game_;
};

}  // namespace room_test
