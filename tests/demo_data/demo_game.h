// The game booted on the whole demo data set, headless (the null platform), for the suites that play
// it with the keys: the set written into a folder of its own, the movie decoder installed (r100 plays
// a movie on its first entry, as the program does), the keys released after every test.
#pragma once

#include <string>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "null_game.h"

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
};
