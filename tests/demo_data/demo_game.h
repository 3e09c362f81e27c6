// The game booted on the whole demo data set, headless (the null platform), for the suites that play
// it with the keys: the set written into a folder of its own, the movie decoder installed (r100 plays
// a movie on its first entry, as the program does), the keys released after every test.
#pragma once

#include <chrono>
#include <string>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "null_game.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/sound/movie/movie.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/scenario/command/sce_com.h"

class DemoGameOnData : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    for (const demo::File& f : demo::All()) tree_->File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    host::MovieUseFfmpeg();
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    host::NullInputReset();
    NullGame::TearDown();
  }

  // A new game into r100 (the test's room change) past its first-entry movie and call, until the
  // player stands free to move.
  static void DemoR100UnderControl();
};

// r100's first entry on the demo data, from the room change on: its movie plays out (timed by the
// clock, as on screen, ten seconds at most) and the communicator's call rings.
inline void DemoR100MovieThenCall() {
  ASSERT_TRUE(NullGame::RunUntil([] { return MoviePlaying() != 0; }, 300));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (MoviePlaying() && std::chrono::steady_clock::now() < deadline) ASSERT_EQ(NullGame::Frame(), 0);
  ASSERT_FALSE(MoviePlaying());
  ASSERT_TRUE(NullGame::RunUntil([] { return g_SsContext.request == SS_REQUEST_COMM; }, 300));
}


inline void DemoGameOnData::DemoR100UnderControl() {
  StartNewGame();
  EnterRoom(0x100);
  ASSERT_NO_FATAL_FAILURE(DemoR100MovieThenCall());
  ASSERT_TRUE(RunUntil([] {
    const PlayerBase* p = PlPlayer();
    return !g_SsContext.running && SceEventLockDepth() == 0 && p && p->routine[0] == 0 &&
           p->routine[1] == PL_NORMAL_IDLE;
  }, 600));
}
