// The tests of the second scenario's middle rooms (0x504 to 0x50b): the stage-3 rooms' fixture with the
// placements the rooms bind by entry, characters of a type counted live, and the later layout's
// progress flag.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "room/st3/st3_fixture.h"

namespace room_test {

// The game port recorded: the game overs and the chapter card's calls ("GameOverStart 0 0", "Load",
// "Show 21", "Free"); the card's data load when `loads`, and its steps answer true `steps` times.
class St5GamePort final : public SceGameLeast {
 public:
  void GameOverStart(uint32_t delay, uint32_t kind) override {
    calls.push_back("GameOverStart " + std::to_string(delay) + " " + std::to_string(kind));
  }
  bool ChapterCardLoad() override {
    calls.push_back("Load");
    return loads;
  }
  void ChapterCardShow(int code) override { calls.push_back("Show " + std::to_string(code)); }
  bool ChapterCardStep() override { return steps-- > 0; }
  void ChapterCardFree() override { calls.push_back("Free"); }
  void TimedModeStart(const TimedModeStartRecord&) override {}
  uint32_t TimedModeKills() override { return 0; }
  std::vector<std::string> calls;
  bool loads = true;
  int steps = 5;
};

class St5MidTest : public St3Test {
 protected:
  void TearDown() override {
    GameProgressFlagClear(ST5_PROGRESS_GATE_EVENT);
    for (uint32_t n = 0; n < 16; ++n) FlagArrayClear(n);
    St3Test::TearDown();
  }
  // Entries enabled in the current room (the pool's placeholder made for each when bound).
  static void Entries(std::initializer_list<int> entries) {
    for (int n : entries) SetEntry(n);
  }
  static void EntryRange(int first, int last) {
    for (int n = first; n <= last; ++n) SetEntry(n);
  }
  // Whether entry n's character has been made in this visit (its created bit).
  static bool Created(int n) { return (g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] & EM_SET_STATE_CREATED) != 0; }
  static std::vector<int> CreatedOf(std::initializer_list<int> entries) {
    std::vector<int> out;
    for (int n : entries)
      if (Created(n)) out.push_back(n);
    return out;
  }
  // n live, active characters of a type, far from everything.
  static void LiveOfType(uint8_t id, int n) {
    for (int i = 0; i < n; ++i) {
      EnemyBase* e = Character(id, Vec4{-60000.0f + 100.0f * static_cast<float>(i), 0.0f, 60000.0f, 1.0f});
      if (e) e->stateBits |= 1u << 5;
    }
  }
  static bool Killed(int n) { return EmSetIsKilled(n, g_SystemWork->game.enemySetList) != 0; }
};

}  // namespace room_test
